// What stops gen before it writes anything: the errors lint finds in what gen would write (the
// memory maps of the processors it writes for), found by lint's own checks so that the two can
// never disagree.
#ifndef TARVOHWDB_TOOLS_GEN_GENREFUSALS_H
#define TARVOHWDB_TOOLS_GEN_GENREFUSALS_H

#include <string>
#include <vector>

#include "design/LoadDiagnostics.h"

namespace TarvoHwDb {
namespace Tool {

// "" when lint finds no such error in the maps of processors (every processor when empty) of the
// description loaded from path; otherwise the diagnostics as lint prints them, one a line
// (FILE:LINE:COLUMN: error: message [check], notes after them). Warnings never stop gen.
std::string lintRefusals(const LoadResult& loaded, const std::string& path,
                         const std::vector<std::string>& processors);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
