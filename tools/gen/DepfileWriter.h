// gen's depfile: one Make rule, as compilers write with -MD -MF, that makes every generated
// file depend on the description, so make and ninja regenerate only when it changes.
#ifndef TARVOHWDB_TOOLS_DEPFILEWRITER_H
#define TARVOHWDB_TOOLS_DEPFILEWRITER_H

#include <string>
#include <vector>

namespace TarvoHwDb {
namespace Tool {

// "out.h out.ld: design.xml" with blanks, "#" and "$" escaped as Make reads them. Throws
// ToolError(2) for a path that no depfile can hold (a line break in it).
std::string renderDepfile(const std::vector<std::string>& targets, const std::string& source);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
