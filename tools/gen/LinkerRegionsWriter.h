// gen's linker regions: a GNU ld MEMORY block of each processor's memory ranges, by origin,
// and PROVIDE'd start and size symbols for every region, for a linker script to INCLUDE.
#ifndef TARVOHWDB_TOOLS_LINKERREGIONSWRITER_H
#define TARVOHWDB_TOOLS_LINKERREGIONSWRITER_H

#include <string>
#include <vector>

#include "gen/ExportModel.h"

namespace TarvoHwDb {
namespace Tool {

// One region of a MEMORY block.
struct Region {
    std::string name;
    std::uint32_t origin = 0;
    std::uint64_t length = 0;
    std::string attributes;                // "rwx" as GNU ld reads them
    std::string note;                      // "" or why two ranges make this one region
    std::vector<const MapRange*> sources;  // one range, or the instruction and the data side
};

// The regions of every processor, by origin, named and checked before anything is written.
struct LinkerPlan {
    const ExportModel* model = nullptr;
    std::vector<std::vector<Region> > regions;  // in the order of model->processors
};

// The plan of model's regions. Throws ToolError(1) when memory ranges overlap (but for one
// memory seen through an instruction and a data port, which gives one region), when two
// regions would get the same name, when a name is no symbol, or when a memory range ends below
// its base or names no module. The plan refers to model.
LinkerPlan planLinkerRegions(const ExportModel& model);
// The linker script a plan describes; it only formats.
std::string renderLinkerRegions(const LinkerPlan& plan);
// planLinkerRegions, then renderLinkerRegions.
std::string renderLinkerRegions(const ExportModel& model);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
