// The source lines that diagnostics point at, taken from the bytes the load read.
#ifndef TARVOHWDB_TOOLS_LINT_SOURCELINES_H
#define TARVOHWDB_TOOLS_LINT_SOURCELINES_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace TarvoHwDb {
namespace Tool {

// The lines of bytes numbered in wanted (from 1). Lines end as XML ends them (LF, CR LF or a
// lone CR). Nothing is given for a file in UTF-16, after a NUL byte or for a line that is not
// UTF-8; a UTF-8 byte-order mark is not part of the first line.
std::map<std::uint32_t, std::string> sourceLines(std::string_view bytes,
                                                 const std::set<std::uint32_t>& wanted);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
