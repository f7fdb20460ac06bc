// Every parameter of one module. The public API reads a parameter only by name, so the listing
// walks the element tree itself.
#ifndef TARVOHWDB_TOOLS_PARAMETERLISTING_H
#define TARVOHWDB_TOOLS_PARAMETERLISTING_H

#include <string>
#include <utility>
#include <vector>

namespace TarvoHwDb {
namespace Tool {

typedef std::vector<std::pair<std::string, std::string> > ParameterList;  // (NAME, VALUE)

// The parameters of the first module whose INSTANCE is exactly instance, in document order,
// from the layout that the format version selects (flat: PARAMETER under MODULE; grouped:
// PARAMETER under PARAMETERS). The instance name is compared, never put into a path, so any
// text is safe. Empty when the file does not parse or no module has that name.
ParameterList listParameters(const std::string& path, const std::string& instance);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
