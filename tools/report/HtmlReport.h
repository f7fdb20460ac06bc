// The whole design as one self-contained HTML page: the tables of every command and a memory-map
// picture per processor. Well-formed XML too (XHTML syntax), so any XML parser can check it.
#ifndef TARVOHWDB_TOOLS_HTMLREPORT_H
#define TARVOHWDB_TOOLS_HTMLREPORT_H

#include <string>
#include <vector>

#include "design/DesignModel.h"
#include "design/ParameterListing.h"

namespace TarvoHwDb {
namespace Tool {

// The page, with each module's parameters (one list per row of report.modules, in order; fewer
// lists, or none, leave the rest without parameters).
std::string renderHtmlReport(const DesignReport& report,
                             const std::vector<ParameterList>& parameters = {});

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
