// The whole design as one self-contained HTML page: the tables of every command and a memory-map
// picture per processor. Well-formed XML too (XHTML syntax), so any XML parser can check it.
#ifndef TARVOHWDB_TOOLS_HTMLREPORT_H
#define TARVOHWDB_TOOLS_HTMLREPORT_H

#include <string>

#include "design/DesignModel.h"

namespace TarvoHwDb {
namespace Tool {

std::string renderHtmlReport(const DesignReport& report);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
