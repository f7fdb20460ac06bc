// What the tool shows about a description, gathered once through the public API into plain rows
// that every output (text, JSON, SVG, HTML) renders the same way.
#ifndef TARVOHWDB_TOOLS_DESIGNMODEL_H
#define TARVOHWDB_TOOLS_DESIGNMODEL_H

#include <TarvoHwDb/HwDb.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

struct RangeRow {
    std::string module, rangeId;
    std::uint32_t base = 0, high = 0;
    std::uint64_t size = 0;  // high - base + 1 when base <= high (4 GiB for the whole space)
    unsigned rangeType = 0, accessType = 0, accessPerm = 0;
    std::string memoryClass;            // of the owning module's type; "" when not queryable
    std::vector<std::size_t> overlaps;  // indexes of the other rows it overlaps
};

struct MemoryMap {
    std::string processor;
    std::vector<RangeRow> ranges;  // sorted by base, then high address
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
std::vector<ModuleRow> gatherModules(const HwDb& db, const std::string* type);
std::vector<DebugRow> gatherDebugModules(const HwDb& db);
std::vector<ProcessorRow> gatherProcessors(const HwDb& db, const std::vector<DebugRow>& debug);
MemoryMap gatherMemoryMap(const HwDb& db, const std::string& processor, const RangeFilter& filter);
DesignReport gatherReport(const HwDb& db, const std::string& file);

// Texts of the range codes: "memory", "instr-data", "ro" and so on.
const char* rangeTypeName(unsigned rangeType);
const char* accessTypeName(unsigned accessType);
const char* accessPermName(unsigned accessPerm);
// The table numbers of the rows that a range overlaps: "#2, #5".
std::string overlapList(const RangeRow& row);
// "0x0000FFFF"-style eight-digit hex, and "64 KiB"-style sizes.
std::string hex32(std::uint32_t value);
std::string humanSize(std::uint64_t size);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
