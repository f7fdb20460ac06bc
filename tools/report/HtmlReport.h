// The whole design as one self-contained HTML page: the tables of every command and a memory-map
// picture per processor. Well-formed XML too (XHTML syntax), so any XML parser can check it.
#ifndef TARVOHWDB_TOOLS_HTMLREPORT_H
#define TARVOHWDB_TOOLS_HTMLREPORT_H

#include <cstddef>

#include "design/DesignModel.h"
#include "design/ParameterListing.h"
#include "output/TextSink.h"

namespace TarvoHwDb {
namespace Tool {

// Each module's parameters, asked for by the module's place in DesignReport::modules, so that a
// page of a large design never holds all of them at once.
class ParameterSource {
public:
    virtual ~ParameterSource() = default;
    // How many parameters module i has; 0 when none (or no name a query can take).
    virtual std::size_t count(std::size_t i) const = 0;
    // Module i's (NAME, VALUE) pairs in document order; empty when count(i) is 0.
    virtual ParameterList list(std::size_t i) const = 0;
};

// The page, written into sink as it is made, with each module's parameters.
void writeHtmlReport(const DesignReport& report, const ParameterSource& parameters, TextSink& sink);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
