// What the tool shows about a description, gathered once into plain rows that every output (text,
// JSON, SVG, HTML) renders the same way, and every command that shows or compares a memory map
// reads: the one picture of each processor's map (MapRange, MemoryMap).
#ifndef TARVOHWDB_TOOLS_DESIGNMODEL_H
#define TARVOHWDB_TOOLS_DESIGNMODEL_H

#include <TarvoHwDb/HwDb.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design/LoadDiagnostics.h"

namespace TarvoHwDb {
namespace Tool {

// Whether a name can be queried by name: the library's queries take every name as a value, but
// "*" is their wildcard (every module), an empty name answers nothing, and a text ends at its
// first NUL, so the tool queries no such name.
bool isQueryableName(const std::string& name);

struct DesignInfo {
    std::string file;
    std::string formatVersion;
    std::string layout;  // "flat" or "grouped"
    std::string architecture, device, package, speedGrade;
    std::size_t moduleCount = 0;
    std::size_t processorCount = 0;
};

struct ModuleRow {
    std::string instance, type, version, moduleClass;
    std::string memoryClass;  // ClassifyMemory of the type
};

struct RangeFilter {
    unsigned rangeType = AddrRange::RANGE_TYPE_ALL;
    unsigned accessType = AddrRange::ACCESS_TYPE_ALL;
    unsigned accessPerm = AddrRange::ACCESS_PERM_RW;
};

// The tool's one record of where an address range lies, which every command that shows, checks,
// writes or compares ranges reads (memmap and its pictures, the report, gen, lint, diff): valid
// when both addresses read as 32-bit numbers and the base is at or below the high address; the
// size is then high - base + 1 (a one-address range is 1 byte, the whole space 4 GiB), else 0.
struct AddressSpan {
    std::uint32_t base = 0, high = 0;
    std::uint64_t size = 0;
    bool valid = false;

    // Both addresses as numbers: valid when base is at or below high, with the size that follows.
    void setBounds(std::uint32_t first, std::uint32_t last) {
        base = first;
        high = last;
        valid = first <= last;
        size = valid ? std::uint64_t(last) - first + 1 : 0;
    }
};

// One address range of a processor's memory map as users think of it; every command that shows
// or compares a map reads these. Valid when both addresses are numbers that fit 32 bits and the
// base is at or below the high address; an invalid range keeps its texts and why it is invalid,
// and is never drawn or exported as the numbers the library's conversion gives for it.
struct MapRange : AddressSpan {
    static const std::size_t NONE = std::size_t(-1);
    // Real maps give a range a conflict or two; a hostile one of thousands of ranges over one
    // another would otherwise list millions.
    static const std::size_t MAX_LISTED_CONFLICTS = 8;

    std::string module, rangeId;     // the owning instance as written; the library's range id
    std::string baseText, highText;  // BASEVALUE and HIGHVALUE as written; "" when absent
    std::string problem;  // why it is not valid: 'BASEVALUE "0x4O600000" is not a number'
    // base and high of an invalid range are only what the library's conversion reads, which no
    // output shows (gen's own checks still look at them).
    unsigned rangeType = 0, accessType = 0, accessPerm = 0;
    std::string memoryClass;  // of the owning module's type; "" when not queryable
    // Rows of the same map (indexes), by the tool's one rule:
    std::vector<std::size_t> overlaps;  // the first MAX_LISTED_CONFLICTS ranges it conflicts with
    std::size_t conflictCount = 0;      // all the ranges it conflicts with
    std::size_t pairedWith = NONE;      // the other port of one memory (instruction / data)
    std::size_t behind = NONE;          // the smallest bridge window that holds it wholly
};

// A range the library's map passes over, named beside the map with the reason.
struct PassedOverRange {
    std::string module, baseName, baseText, highText;  // as written
    std::string reason;
};

struct MemoryMap {
    std::string processor;
    // Valid ranges by base, then high address, then the invalid ones in document order.
    std::vector<MapRange> ranges;
    std::vector<PassedOverRange> passedOver;  // in document order
};

struct ProcessorRow {
    std::string instance, type, version;
    std::vector<std::string> peripherals;
    std::vector<std::string> debuggedBy;  // debug modules that reach it
};

struct DebugRow {
    std::string instance, type, version;
    std::vector<std::string> processors;
};

struct DesignReport {
    DesignInfo info;
    std::vector<ModuleRow> modules;
    std::vector<ProcessorRow> processors;
    std::vector<MemoryMap> memoryMaps;  // one per processor, in processor order
    std::vector<DebugRow> debugModules;
};

DesignInfo gatherInfo(const HwDb& db, const std::string& file);
// The rows that info shows, (label, text) in order: "" where the description gives nothing.
std::vector<std::pair<std::string, std::string> > infoFields(const DesignInfo& info);
// Every module, or those of one type.
// A module without a name a query can take (isQueryableName) is listed with its attributes as
// written; nothing is asked by its name.
std::vector<ModuleRow> gatherModules(const LoadResult& loaded, const std::string* type);
std::vector<DebugRow> gatherDebugModules(const HwDb& db);
std::vector<ProcessorRow> gatherProcessors(const HwDb& db, const std::vector<DebugRow>& debug);
// The ranges of a processor's map that pass the filter, in the library's order, each with its
// texts and validity (no memory class, no relations), and the ranges the library passes over.
struct MapRanges {
    std::vector<MapRange> ranges;
    std::vector<PassedOverRange> passedOver;
};
MapRanges readMapRanges(const LoadResult& loaded, const std::string& processor,
                        const RangeFilter& filter);
// A processor's map by the tool's rules (see MapRange): conflicts, port pairs and bridge windows
// among the ranges that pass the filter, the ranges the library passes over beside them.
MemoryMap gatherMemoryMap(const LoadResult& loaded, const std::string& processor,
                          const RangeFilter& filter);
DesignReport gatherReport(const LoadResult& loaded, const std::string& file);

// Texts of the range codes: "memory", "instr-data", "ro" and so on.
const char* rangeTypeName(unsigned rangeType);
const char* accessTypeName(unsigned accessType);
const char* accessPermName(unsigned accessPerm);
// The table numbers of the rows that a range conflicts with: "#2, #5", "#2, ... #9 and 7 more".
std::string overlapList(const MapRange& row);
// What else the map says of a range, "" for nothing: "one memory with #2", "behind #6
// periph_bridge", "invalid: BASEVALUE ... is not a number".
std::string rangeNote(const MemoryMap& map, std::size_t row);
// "0x40000000" for a valid range's base; the text as written otherwise.
std::string baseCell(const MapRange& r);
std::string highCell(const MapRange& r);
// The tool's one rule for two ranges of one map, which every command that relates ranges
// follows (memmap and its pictures, the report, lint's overlapping-ranges, gen's refusal): what a
// range needs for it.
struct RangeExtent : AddressSpan {  // a valid range
    unsigned rangeType = 0, accessType = 0;
    std::string_view module;
};
enum class RangeRelation {
    Apart,      // no address in common, or no bus sees both (instruction-only beside data-only)
    Behind,     // the second lies wholly inside the first, a bridge's window
    Holds,      // the first lies wholly inside the second, a bridge's window
    PortPair,   // an instruction-only and a data-only range at the same addresses: one memory
    SameRange,  // one module's two names (range ids) for the same addresses
    Conflict,   // they share an address on a bus that sees both
};
RangeRelation relationOf(const RangeExtent& a, const RangeExtent& b);
// What the one rule reads of a valid row of a map.
RangeExtent extentOf(const MapRange& r);
// Which buses see a range: 1 instruction, 2 data, 3 both (an access that is neither: both).
unsigned busesOf(unsigned accessType);

// "0x0000FFFF"-style eight-digit hex, and "64 KiB"-style sizes.
std::string hex32(std::uint32_t value);
std::string humanSize(std::uint64_t size);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
