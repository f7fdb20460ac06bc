// Every parameter of one module. The public API reads a parameter only by name, so the listing
// walks the loaded element tree itself.
#ifndef TARVOHWDB_TOOLS_PARAMETERLISTING_H
#define TARVOHWDB_TOOLS_PARAMETERLISTING_H

#include <string>
#include <utility>
#include <vector>

namespace TarvoHwDb {

class XmlElement;
class QuillonHwDbImp;

namespace Tool {

typedef std::vector<std::pair<std::string, std::string> > ParameterList;  // (NAME, VALUE)

// The parameters of one MODULE element in document order, from the layout given (flat:
// PARAMETER under MODULE; grouped: PARAMETER under PARAMETERS).
ParameterList moduleParameters(const XmlElement& module, bool flatLayout);

// The parameters of the first module named instance in a loaded description; empty when no
// module has that name.
ParameterList listParameters(const QuillonHwDbImp& db, const std::string& instance);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
