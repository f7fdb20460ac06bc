// gen's C header: the base, high address and size of every range of each processor's memory
// map, the numeric parameters of its modules, their presence and memory class, and the FPGA
// part, as macros that C, C++, the assembler and a preprocessed linker script all read.
#ifndef TARVOHWDB_TOOLS_CHEADERWRITER_H
#define TARVOHWDB_TOOLS_CHEADERWRITER_H

#include <string>

#include "gen/HeaderPlan.h"
#include "output/TextSink.h"

namespace TarvoHwDb {
namespace Tool {

// The header a plan describes, written into sink as it is rendered; it only formats (the plan
// raised every refusal), so it throws nothing but running out of memory and what sink throws.
void writeCHeader(const HeaderPlan& plan, TextSink& sink);
// The whole header of model: planCHeader, then writeCHeader into one string.
std::string renderCHeader(const ExportModel& model, const HeaderOptions& options);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
