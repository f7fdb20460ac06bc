#include "lint/LintDesign.h"

#include "output/TextOutput.h"

namespace TarvoHwDb {
namespace Tool {

std::string quoted(const char* name) {
    return "'" + cell(name) + "'";
}

}  // namespace Tool
}  // namespace TarvoHwDb
