// gen's linker regions: a GNU ld MEMORY block of each processor's memory ranges, by origin,
// and PROVIDE'd start and size symbols for every region, for a linker script to INCLUDE.
#ifndef TARVOHWDB_TOOLS_LINKERREGIONSWRITER_H
#define TARVOHWDB_TOOLS_LINKERREGIONSWRITER_H

#include <string>

#include "gen/ExportModel.h"

namespace TarvoHwDb {
namespace Tool {

// Throws ToolError(1) when memory ranges overlap (but for one memory seen through an
// instruction and a data port, which gives one region), when two regions would get the same
// name, when a name is no symbol, or when a memory range ends below its base.
std::string renderLinkerRegions(const ExportModel& model);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
