// Which ranges of a processor's map hold one address, read from the map the tool shows
// (MemoryMap), so the answer never differs from memmap's table: the ranges, the offset into
// each, and the bridges an access goes through to reach it.
#ifndef TARVOHWDB_TOOLS_ADDRESSLOOKUP_H
#define TARVOHWDB_TOOLS_ADDRESSLOOKUP_H

#include <cstdint>
#include <string>
#include <vector>

#include "design/DesignModel.h"

namespace TarvoHwDb {
namespace Tool {

// One range of the map that holds the address.
struct AddressHolder {
    // Real maps nest a bridge or two; a hostile one of thousands of windows in one another
    // would list millions.
    static const std::size_t MAX_LISTED_BRIDGES = 16;

    std::size_t row = 0;               // index into MemoryMap::ranges (memmap's #row + 1)
    std::uint32_t offset = 0;          // address - base
    std::vector<std::size_t> through;  // the innermost MAX_LISTED_BRIDGES bridge windows on
                                       // the way, outermost first
    std::size_t bridgeCount = 0;       // all the windows on the way
    // Other holders it conflicts with, by the map's rule: at most MapRange::MAX_LISTED_CONFLICTS
    // (a hostile map of thousands of ranges over one address would list millions).
    std::vector<std::size_t> conflicts;
    bool pairHolds = false;  // the other port of its memory (MapRange::pairedWith) holds it too
};

// What one map says of one address. The holders are the innermost valid ranges that hold it: a
// bridge window is listed only where no range behind it holds the address, else it is a step
// of that range's way (through). Several holders are one memory's two ports, or a conflict.
struct AddressAnswer {
    std::vector<AddressHolder> holders;   // in the map's order; empty: in no range
    std::vector<std::size_t> passedOver;  // MemoryMap::passedOver entries whose texts hold it
};

AddressAnswer lookUpAddress(const MemoryMap& map, std::uint32_t address);

// An address as the user wrote it, and its value.
struct AddressQuery {
    std::string text;
    std::uint32_t address = 0;
};

// Every address on every map asked about: answers[a][m] is addresses[a] on maps[m].
struct AddressReport {
    std::vector<MemoryMap> maps;  // in processor order
    std::vector<AddressQuery> addresses;
    std::vector<std::vector<AddressAnswer> > answers;

    // Whether some map holds address a.
    bool held(std::size_t a) const;
};

AddressReport lookUpAddresses(std::vector<MemoryMap> maps, std::vector<AddressQuery> addresses);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
