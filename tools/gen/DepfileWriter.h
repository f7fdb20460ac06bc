// gen's depfile: one Make rule, as compilers write with -MD -MF, that makes every generated
// file depend on the description, so make and ninja regenerate only when it changes.
#ifndef TARVOHWDB_TOOLS_DEPFILEWRITER_H
#define TARVOHWDB_TOOLS_DEPFILEWRITER_H

#include <string>
#include <vector>

namespace TarvoHwDb {
namespace Tool {

// "out.h out.ld: design.xml", each name written so that make and ninja both read it back as
// it stands: blanks, "#" and ":" after a backslash (and the backslashes before a blank
// doubled), "$" as "$$". Throws ToolError(2), saying why, for a name that one of them cannot
// read so: a line break or a tab, "=", "[" (make's wildcard), "%" in an output (make's
// pattern), a backslash before "#" or ":" or at the end, NAME(MEMBER) (make's archive member),
// and the characters that end a name for ninja (quotes, ";", "|", "*", "?", "&", ...).
std::string renderDepfile(const std::vector<std::string>& targets, const std::string& source);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
