// Every parameter of one module. The public API reads a parameter only by name, so the listing
// walks the loaded description's view itself.
#ifndef TARVOHWDB_TOOLS_PARAMETERLISTING_H
#define TARVOHWDB_TOOLS_PARAMETERLISTING_H

#include <string>
#include <utility>
#include <vector>

#include "hwdb/DescriptionView.h"

namespace TarvoHwDb {
namespace Tool {

typedef std::vector<std::pair<std::string, std::string> > ParameterList;  // (NAME, VALUE)

// The parameters of the first module named instance in a loaded description, in document
// order, repeated names included; empty when no module has that name.
ParameterList listParameters(const DescriptionView& view, const std::string& instance);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
