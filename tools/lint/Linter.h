// Lints one description: one load with positions, then every check the settings turn on.
#ifndef TARVOHWDB_TOOLS_LINT_LINTER_H
#define TARVOHWDB_TOOLS_LINT_LINTER_H

#include <string>

#include "lint/CheckCatalog.h"
#include "lint/Diagnostic.h"

namespace TarvoHwDb {
namespace Tool {

// The diagnostics of the file at path ("-": standard input), sorted by position, and with
// withSourceLines the lines they point at. The file is read once, as every command reads it. A
// file that does not load gives one load-error diagnostic (at the parse error, or at the element
// that made the load fail). Never throws for anything the file holds.
FileDiagnostics lintFile(const std::string& path, const CheckSettings& settings,
                         bool withSourceLines = false);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
