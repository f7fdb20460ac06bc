// What each diagnostic is about by meaning (Diagnostic::subject): the instances, ranges and
// names of the elements it points at, found from their places in the loaded description. A
// baseline and a suppression file name diagnostics so, never by line or column.
#ifndef TARVOHWDB_TOOLS_LINT_DIAGNOSTICSUBJECTS_H
#define TARVOHWDB_TOOLS_LINT_DIAGNOSTICSUBJECTS_H

#include <vector>

#include "hwdb/DescriptionView.h"
#include "lint/Diagnostic.h"

namespace TarvoHwDb {
namespace Tool {

// Fills in the subject of each diagnostic, whose places must still be its elements' start tags
// (as the checks report them, before the attribute positions move them). A place that is no
// module, parameter, bus interface, port, peripheral entry or memory range of the view keeps
// the message as its subject (a load error).
void nameSubjects(const DescriptionView& view, std::vector<Diagnostic>& diagnostics);

// The same for diagnostics of a file that did not load: their message is all they are about.
void nameUnplacedSubjects(std::vector<Diagnostic>& diagnostics);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
