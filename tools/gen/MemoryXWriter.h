// gen's memory.x: one processor's memories as the linker MEMORY block that Rust's embedded
// runtimes INCLUDE, with the regions FLASH and RAM they place code and data in given as
// REGION_ALIASes of the design's regions: FLASH the executable read-only memory, RAM the
// largest writable memory, unless the user names them.
#ifndef TARVOHWDB_TOOLS_GEN_MEMORYXWRITER_H
#define TARVOHWDB_TOOLS_GEN_MEMORYXWRITER_H

#include <string>

#include "gen/LinkerRegionsWriter.h"

namespace TarvoHwDb {
namespace Tool {

struct MemoryXChoice {
    std::string flash, ram;  // region names as the user gives them; "" for the rule's choice
};

struct MemoryXPlan {
    const LinkerPlan* regions = nullptr;
    std::size_t processor = 0;       // index into the model's processors
    std::size_t flash = 0, ram = 0;  // indexes into regions->regions[processor]
};

// The choice of FLASH and RAM among the regions of processor. Throws ToolError(2) when a name
// given is no region (naming the regions), ToolError(1) when the rule finds none or more than
// one (naming the candidates), or when a region of the design is itself called FLASH or RAM
// but is not the one chosen for it.
MemoryXPlan planMemoryX(const LinkerPlan& regions, std::size_t processor,
                        const MemoryXChoice& choice);
// The memory.x of a plan; it only formats.
std::string renderMemoryX(const MemoryXPlan& plan);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
