// gen's C header: the base, high address and size of every range of each processor's memory
// map, the numeric parameters of its modules, their presence and memory class, and the FPGA
// part, as macros that C, C++, the assembler and a preprocessed linker script all read.
#ifndef TARVOHWDB_TOOLS_CHEADERWRITER_H
#define TARVOHWDB_TOOLS_CHEADERWRITER_H

#include <string>

#include "gen/ExportModel.h"
#include "output/TextPieces.h"

namespace TarvoHwDb {
namespace Tool {

struct HeaderOptions {
    bool prefixGiven = false;  // --prefix was given (possibly empty)
    std::string prefix;        // as given; upper-cased like every other name
};

// Whether --prefix text can begin macro names (empty, or a letter first once upper-cased).
bool isUsablePrefix(const std::string& prefix);

// The whole header. Throws ToolError(1) when two macros would get the same name, when a name
// is no C identifier, or when a range ends below its base; nothing is written then.
std::string renderCHeader(const ExportModel& model, const HeaderOptions& options);
// The same in the pieces it is rendered in.
TextPieces renderCHeaderPieces(const ExportModel& model, const HeaderOptions& options);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
