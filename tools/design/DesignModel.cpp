// Gathering the rows that the tool shows, through the public API (and the one layout rule).
#include "design/DesignModel.h"

#include <algorithm>
#include <cstdio>

#include "hwdb/DescriptionView.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

std::string text(const StringBase& s) {
    return std::string(s.c_str(), s.length());
}

std::vector<std::string> texts(const StringList& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const StringBase& s : list) out.push_back(text(s));
    return out;
}

// The bytes a range spans: one for a range whose base is its high address.
std::uint64_t displaySize(std::uint32_t base, std::uint32_t high) {
    return base <= high ? std::uint64_t(high) - base + 1 : 0;
}

RangeRow makeRow(const HwDb& db, const AddrRange& range) {
    RangeRow row;
    row.module = text(range.GetPeriph());
    row.rangeId = text(range.GetRangeId());
    row.base = range.GetBaseAddr();
    row.high = range.GetHighAddr();
    row.size = displaySize(row.base, row.high);
    row.rangeType = range.GetRangeType();
    row.accessType = range.GetAccessType();
    row.accessPerm = range.GetAccessPerm();
    if (isQueryableName(row.module))
        row.memoryClass = text(db.ClassifyMemory(db.GetComponentType(row.module.c_str())));
    return row;
}

// rows must be sorted by base address.
void markOverlaps(std::vector<RangeRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        AddrPair a(rows[i].base, rows[i].high);
        // Rows are sorted by base: once a base reaches this high address nothing later overlaps.
        for (std::size_t j = i + 1; j < rows.size() && rows[j].base < rows[i].high; ++j) {
            if (!AddrPair::DoAddrPairsOverlap(a, AddrPair(rows[j].base, rows[j].high))) continue;
            rows[i].overlaps.push_back(j);
            rows[j].overlaps.push_back(i);
        }
    }
    for (RangeRow& row : rows) std::sort(row.overlaps.begin(), row.overlaps.end());
}

}  // namespace

bool isQueryableName(const std::string& name) {
    return !name.empty() && name != "*" && name.find('\0') == std::string::npos;
}

DesignInfo gatherInfo(const HwDb& db, const std::string& file) {
    DesignInfo info;
    info.file = file;
    StringBase version = db.GetHwSpecVersion();
    info.formatVersion = text(version);
    info.layout = isFlatLayoutVersion(version.c_str()) ? "flat" : "grouped";
    info.architecture = text(db.GetFPGAArchitecture());
    info.device = text(db.GetFPGADevice());
    info.package = text(db.GetFPGAPackage());
    info.speedGrade = text(db.GetFPGASpeedGrade());
    info.moduleCount = db.GetComponents().size();
    info.processorCount = db.GetProcessors().size();
    return info;
}

std::vector<std::pair<std::string, std::string> > infoFields(const DesignInfo& info) {
    std::string version = info.formatVersion.empty() ? "-" : info.formatVersion;
    return {{"file", info.file},
            {"format version", version + " (" + info.layout + " layout)"},
            {"architecture", info.architecture},
            {"device", info.device},
            {"package", info.package},
            {"speed grade", info.speedGrade},
            {"modules", std::to_string(info.moduleCount)},
            {"processors", std::to_string(info.processorCount)}};
}

std::vector<ModuleRow> gatherModules(const HwDb& db, const std::string* type) {
    std::vector<ModuleRow> rows;
    StringList names = type ? db.GetComponents(type->c_str()) : db.GetComponents();
    for (const StringBase& name : names) {
        ModuleRow row;
        row.instance = text(name);
        if (isQueryableName(row.instance)) {
            row.type = text(db.GetComponentType(name));
            row.version = text(db.GetComponentVersion(name));
            row.moduleClass = text(db.GetComponentClass(name));
            row.memoryClass = text(db.ClassifyMemory(row.type.c_str()));
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<DebugRow> gatherDebugModules(const HwDb& db) {
    std::vector<DebugRow> rows;
    for (const StringBase& name : db.GetDebugComponents()) {
        DebugRow row;
        row.instance = text(name);
        if (isQueryableName(row.instance)) {
            row.type = text(db.GetComponentType(name));
            row.version = text(db.GetComponentVersion(name));
            row.processors = texts(db.GetDebugConnectedProcessors(name));
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<ProcessorRow> gatherProcessors(const HwDb& db, const std::vector<DebugRow>& debug) {
    std::vector<ProcessorRow> rows;
    for (const StringBase& name : db.GetProcessors()) {
        ProcessorRow row;
        row.instance = text(name);
        if (isQueryableName(row.instance)) {
            row.type = text(db.GetProcessorType(name));
            row.version = text(db.GetProcessorVersion(name));
            row.peripherals = texts(db.GetPeripherals(name));
        }
        for (const DebugRow& d : debug) {
            bool reaches = std::find(d.processors.begin(), d.processors.end(), row.instance) !=
                           d.processors.end();
            bool listed = std::find(row.debuggedBy.begin(), row.debuggedBy.end(), d.instance) !=
                          row.debuggedBy.end();
            if (reaches && !listed) row.debuggedBy.push_back(d.instance);
        }
        rows.push_back(row);
    }
    return rows;
}

MemoryMap gatherMemoryMap(const HwDb& db, const std::string& processor, const RangeFilter& filter) {
    MemoryMap map;
    map.processor = processor;
    if (!isQueryableName(processor)) return map;
    for (const boost::shared_ptr<AddrRange>& range : db.GetAddressRanges(
             processor.c_str(), filter.rangeType, filter.accessType, filter.accessPerm))
        map.ranges.push_back(makeRow(db, *range));
    std::stable_sort(map.ranges.begin(), map.ranges.end(),
                     [](const RangeRow& a, const RangeRow& b) {
                         return a.base != b.base ? a.base < b.base : a.high < b.high;
                     });
    markOverlaps(map.ranges);
    return map;
}

DesignReport gatherReport(const HwDb& db, const std::string& file) {
    DesignReport report;
    report.info = gatherInfo(db, file);
    report.modules = gatherModules(db, nullptr);
    report.debugModules = gatherDebugModules(db);
    report.processors = gatherProcessors(db, report.debugModules);
    for (const ProcessorRow& p : report.processors)
        report.memoryMaps.push_back(gatherMemoryMap(db, p.instance, RangeFilter()));
    return report;
}

const char* rangeTypeName(unsigned rangeType) {
    switch (rangeType) {
        case AddrRange::RANGE_TYPE_MEMORY: return "memory";
        case AddrRange::RANGE_TYPE_REGISTER: return "register";
        case AddrRange::RANGE_TYPE_BRIDGE: return "bridge";
    }
    return "unknown";
}

const char* accessTypeName(unsigned accessType) {
    switch (accessType) {
        case AddrRange::ACCESS_TYPE_INSTR: return "instr";
        case AddrRange::ACCESS_TYPE_DATA: return "data";
        case AddrRange::ACCESS_TYPE_INSTR_DATA: return "instr-data";
    }
    return "unknown";
}

const char* accessPermName(unsigned accessPerm) {
    switch (accessPerm) {
        case AddrRange::ACCESS_PERM_RONLY: return "ro";
        case AddrRange::ACCESS_PERM_WONLY: return "wo";
    }
    return "rw";
}

std::string overlapList(const RangeRow& row) {
    std::string out;
    for (std::size_t i : row.overlaps) out += (out.empty() ? "#" : ", #") + std::to_string(i + 1);
    return out;
}

unsigned busesOf(unsigned accessType) {
    switch (accessType) {
        case AddrRange::ACCESS_TYPE_INSTR: return 1;
        case AddrRange::ACCESS_TYPE_DATA: return 2;
        default: return 3;
    }
}

RangeRelation relationOf(const RangeExtent& a, const RangeExtent& b) {
    if (a.high < b.base || b.high < a.base) return RangeRelation::Apart;
    auto holds = [](const RangeExtent& window, const RangeExtent& r) {
        return window.rangeType == AddrRange::RANGE_TYPE_BRIDGE && window.base <= r.base &&
               r.high <= window.high;
    };
    if (holds(a, b)) return RangeRelation::Behind;
    if (holds(b, a)) return RangeRelation::Holds;
    const bool same = a.base == b.base && a.high == b.high;
    const unsigned ports = a.accessType | b.accessType;
    if (same && a.accessType != b.accessType &&
        ports == (AddrRange::ACCESS_TYPE_INSTR | AddrRange::ACCESS_TYPE_DATA))
        return RangeRelation::PortPair;
    if (same && a.module == b.module) return RangeRelation::SameRange;
    return busesOf(a.accessType) & busesOf(b.accessType) ? RangeRelation::Conflict
                                                         : RangeRelation::Apart;
}

std::string hex32(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", value);
    return buffer;
}

// Exact in the largest binary unit that divides the size ("48 KiB"); otherwise one decimal in
// the largest unit the size reaches ("1023.9 MiB").
std::string humanSize(std::uint64_t size) {
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    std::uint64_t exact = size;
    while (unit + 1 < 5 && exact >= 1024 && exact % 1024 == 0) {
        exact /= 1024;
        ++unit;
    }
    if (exact < 1024) return std::to_string(exact) + " " + units[unit];
    double value = double(size);
    unit = 0;
    while (unit + 1 < 5 && value >= 1024) {
        value /= 1024;
        ++unit;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %s", value, units[unit]);
    return buffer;
}

}  // namespace Tool
}  // namespace TarvoHwDb
