// A processor's memory map as an SVG picture: an address bar whose blocks are numbered as in the
// memmap table, each labelled level with itself (module, range id, addresses, size, access), the
// base and inclusive high address of every block on the axis; conflicts outlined and marked.
// Heights follow a log scale that a bar on each block shows exactly; blocks stretch to hold their
// labels and the ranges behind a bridge, and a larger range is never drawn shorter than a smaller
// one. Every gap is drawn one height under a zigzag, with its size.
#ifndef TARVOHWDB_TOOLS_MEMORYMAPSVG_H
#define TARVOHWDB_TOOLS_MEMORYMAPSVG_H

#include <string>

#include "design/DesignModel.h"

namespace TarvoHwDb {
namespace Tool {

struct SvgOptions {
    // A whole SVG file (with the XML declaration) rather than an element to embed.
    bool standalone = true;
    // When set (embedded in a page), block N gets the id PREFIX-block-N and links to the table
    // row PREFIX-row-N, which the page provides; its label gets the id PREFIX-label-N.
    std::string anchorPrefix;
};

struct SvgPicture {
    std::string svg;
    double width = 0, height = 0;  // in pixels
};

// The picture and its size. Its data-cuts attribute lists the heights (ascending) where a page
// may end without cutting a text in two.
SvgPicture drawMemoryMap(const MemoryMap& map, const SvgOptions& options);
std::string renderMemoryMapSvg(const MemoryMap& map, const SvgOptions& options);
// A picture without links: a whole file when standalone, else an element to embed.
std::string renderMemoryMapSvg(const MemoryMap& map, bool standalone);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
