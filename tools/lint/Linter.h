// Lints one description: one load with positions, then every check the settings turn on.
#ifndef TARVOHWDB_TOOLS_LINT_LINTER_H
#define TARVOHWDB_TOOLS_LINT_LINTER_H

#include <string>
#include <vector>

#include "gen/TypeMap.h"
#include "hwdb/DescriptionView.h"
#include "lint/CheckCatalog.h"
#include "lint/Diagnostic.h"

namespace TarvoHwDb {
namespace Tool {

// The diagnostics of the file at path ("-": standard input), sorted by position, and with
// withSourceLines the lines they point at. The file is read once, as every command reads it
// (a regular file is read once more, after its tree is gone, when a diagnostic is placed at an
// attribute or a source line is shown, as compilers read a source file again for carets). A
// file that does not load gives one load-error diagnostic (at the parse error, or at the element
// that made the load fail). Never throws for anything the file holds.
// With maps, only the memory maps of the modules it names are checked; with types, the module
// types of device-tree nodes are looked up in that type map. With withSubjects, each diagnostic
// says what it is about by meaning (DiagnosticSubjects.h).
FileDiagnostics lintFile(const std::string& path, const CheckSettings& settings,
                         bool withSourceLines = false,
                         const std::vector<std::string>* maps = nullptr,
                         const TypeMap* types = nullptr, bool withSubjects = false);

// The diagnostics of a description already loaded, unsorted, at the start tags' positions the
// view holds (line 0 for a view loaded without them).
std::vector<Diagnostic> lintLoaded(const DescriptionView& view, const CheckSettings& settings,
                                   const std::vector<std::string>* maps = nullptr,
                                   const TypeMap* types = nullptr);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
