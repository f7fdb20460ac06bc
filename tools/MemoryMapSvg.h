// A processor's memory map as an SVG picture: an address bar to scale, with gaps that are large
// against the ranges cut short by a break mark; ranges coloured by kind, numbered as in the
// memmap table, labelled with module, range id and addresses; overlaps outlined and marked.
#ifndef TARVOHWDB_TOOLS_MEMORYMAPSVG_H
#define TARVOHWDB_TOOLS_MEMORYMAPSVG_H

#include <string>

#include "DesignModel.h"

namespace TarvoHwDb {
namespace Tool {

// standalone: a whole SVG file (with the XML declaration) rather than an element to embed.
std::string renderMemoryMapSvg(const MemoryMap& map, bool standalone);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
