// Where an attribute's name stands in its start tag. The load records where each start tag
// begins; the few diagnostics about one attribute are moved to its name afterwards, from the
// file's bytes, so that no load pays for positions of attributes.
#ifndef TARVOHWDB_TOOLS_LINT_ATTRIBUTEPOSITIONS_H
#define TARVOHWDB_TOOLS_LINT_ATTRIBUTEPOSITIONS_H

#include <string>
#include <vector>

#include "lint/Diagnostic.h"

namespace TarvoHwDb {
namespace Tool {

// Moves every location of diagnostics (and their related notes) that names an attribute to
// that attribute's name in the start tag at its line and column, counted as editors count
// (UTF-8, UTF-16 with or without a byte-order mark, ISO-8859-1 and US-ASCII). A location whose
// tag does not hold the attribute as written (a default from the DTD) stays at the tag's "<".
// bytes are the file's, as read by its one load.
void pointAtAttributes(const std::string& bytes, std::vector<Diagnostic>& diagnostics);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
