// Gathering the rows that the tool shows, through the public API (and the one layout rule); the
// texts of a map's ranges and of modules without a name come from the tree
// (DescriptionElements.h).
#include "design/DesignModel.h"

#include <algorithm>
#include <cstdio>

#include "design/DescriptionElements.h"
#include "hwdb/DescriptionView.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// Turns the library's records into the rows and maps the tool prints, and decides how address
// ranges relate to one another. For a map, records and tree elements are read in the same order
// and joined by position, valid rows are sorted by address, and then a sweep links them by index.
// Those indices (behind, pairedWith, overlaps) tie the rows to their final order, so sorting must
// come first. The formatting helpers at the end turn the same rows into cells and notes, where
// indices are shown counting from 1.
std::string text(const StringBase& s) {
    return std::string(s.c_str(), s.length());
}

std::vector<std::string> texts(const StringList& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const StringBase& s : list) out.push_back(text(s));
    return out;
}

const char* const PASSED_OVER_REASON =
    "has a list of slave interfaces: not part of the processor's address map";

// Reads one address text as written; false, with the reason in problem, when it is no address.
bool readAddress(const char* attribute, const char* written, std::uint32_t* value,
                 std::string& problem) {
    // The value is stored whatever the outcome; the return value says whether it may be compared.
    const UnsignedValue read = unsignedValueOf(readNumberText(written));
    *value = read.value;
    const NumberKind kind = read.kind;
    if (kind == NumberKind::Number) return true;
    // Problems add up over the two calls for one range: a missing base and a high of "xyz" give:
    // no BASEVALUE; HIGHVALUE "xyz" is not a number.
    if (!problem.empty()) problem += "; ";
    // A null text is handled apart because it cannot be appended to a std::string.
    if (!written)
        problem += std::string("no ") + attribute;
    else
        problem += std::string(attribute) + " \"" + written + "\"" +
                   (kind == NumberKind::TooLarge ? " does not fit in 32 bits" : " is not a number");
    return false;
}

// The record's codes and names, the element's texts.
MapRange makeRange(const AddrRange& record, const char* baseText, const char* highText) {
    MapRange r;
    r.module = text(record.GetPeriph());
    r.rangeId = text(record.GetRangeId());
    r.rangeType = record.GetRangeType();
    r.accessType = record.GetAccessType();
    r.accessPerm = record.GetAccessPerm();
    r.baseText = baseText ? baseText : "";
    r.highText = highText ? highText : "";
    // Both reads stand in statements of their own, so a bad base does not keep the high text's
    // problem from being recorded.
    const bool base = readAddress("BASEVALUE", baseText, &r.base, r.problem);
    const bool high = readAddress("HIGHVALUE", highText, &r.high, r.problem);
    // The order is checked only when both texts were read. Equal base and high pass: that is a
    // range of one address.
    if (base && high && r.base > r.high)
        r.problem = "base " + hex32(r.base) + " is above high " + hex32(r.high);
    // The record's addresses are what the library reads, whatever the texts say: the same as
    // the texts' for a valid range; an invalid one is never shown by them.
    r.setBounds(record.GetBaseAddr(), record.GetHighAddr());
    // Any problem text makes the range invalid. gatherMemoryMap then places it after the valid
    // rows and relateRanges never compares it.
    if (!r.problem.empty()) {
        r.valid = false;
        r.size = 0;
    }
    return r;
}

bool sameRecord(const AddrRange& a, const AddrRange& b) {
    return a.GetBaseAddr() == b.GetBaseAddr() && a.GetHighAddr() == b.GetHighAddr() &&
           a.GetRangeType() == b.GetRangeType() && a.GetAccessType() == b.GetAccessType() &&
           a.GetAccessPerm() == b.GetAccessPerm() && a.GetPeriph() == b.GetPeriph() &&
           a.GetRangeId() == b.GetRangeId();
}

// Which of the unfiltered records pass the filter, as the library's filtered answer says: that
// answer is the unfiltered one with some records left out, so a walk along both finds them.
std::vector<bool> passingFilter(const HwDb& db, const std::string& processor,
                                const RangeFilter& filter, const AddrRangeList& all) {
    std::vector<bool> passes(all.size(), true);
    // A filter of zeros leaves nothing out, so the second query is skipped.
    if (filter.rangeType == 0 && filter.accessType == 0 && filter.accessPerm == 0) return passes;
    const AddrRangeList kept = db.GetAddressRanges(processor.c_str(), filter.rangeType,
                                                   filter.accessType, filter.accessPerm);
    std::size_t next = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // With all = A, B, C and kept = A, C: A matches kept[0], B differs from C and fails, C
        // matches kept[1], giving true, false, true. Records alike in every compared field also
        // have the same three filtered codes, so taking the first match cannot pick the wrong one.
        passes[i] = next < kept.size() && sameRecord(*all[i], *kept[next]);
        if (passes[i]) ++next;
    }
    return passes;
}

// Keeps the smallest window seen so far, whatever order the windows come in: a range inside a 64
// KiB window that lies in a 1 MiB one ends up behind the 64 KiB one. The outer window is then
// reached through the inner one's own behind. On equal sizes the first one noted stays.
void noteBehind(std::vector<MapRange>& rows, std::size_t range, std::size_t window) {
    std::size_t& behind = rows[range].behind;
    if (behind == MapRange::NONE || rows[window].size < rows[behind].size) behind = window;
}

// The list stops growing at its limit but the count goes on, which lets overlapList say how many
// conflicts are not listed.
void noteConflict(MapRange& r, std::size_t other) {
    if (r.overlaps.size() < MapRange::MAX_LISTED_CONFLICTS) r.overlaps.push_back(other);
    ++r.conflictCount;
}

// The one rule (relationOf), over the valid rows (the first count, sorted by base): each pair
// that shares an address is behind a bridge window, one memory through two ports, one module's
// two names for one range, or a conflict.
void relateRanges(std::vector<MapRange>& rows, std::size_t count) {
    // Rows come by rising base, so an earlier row shares an address with the current one exactly
    // when its high reaches the current base. Only such rows are compared, not every pair.
    std::vector<std::size_t> open;  // rows whose high address reaches the current base
    for (std::size_t i = 0; i < count; ++i) {
        // A row ending at 0x1FFF is dropped at base 0x2000 but kept at base 0x1FFF. Dropping it is
        // final, since later bases are never lower; with unsorted rows, overlaps would be missed.
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [&](std::size_t o) { return rows[o].high < rows[i].base; }),
                   open.end());
        for (std::size_t o : open) {
            switch (relationOf(extentOf(rows[o]), extentOf(rows[i]))) {
                case RangeRelation::Behind: noteBehind(rows, i, o); break;
                // Happens although o comes first: on equal bases the lower high sorts first, so a
                // memory at 0x0000-0x0FFF precedes the bridge window 0x0000-0xFFFF that holds it.
                case RangeRelation::Holds: noteBehind(rows, o, i); break;
                case RangeRelation::PortPair:
                    // The first partner found stays, on each side separately, so a further
                    // matching range does not replace it.
                    if (rows[o].pairedWith == MapRange::NONE) rows[o].pairedWith = i;
                    if (rows[i].pairedWith == MapRange::NONE) rows[i].pairedWith = o;
                    break;
                case RangeRelation::Conflict:
                    noteConflict(rows[o], i);
                    noteConflict(rows[i], o);
                    break;
                case RangeRelation::SameRange:
                case RangeRelation::Apart: break;
            }
        }
        // Added only after the comparisons, so a row is never compared with itself.
        open.push_back(i);
    }
    for (MapRange& row : rows) std::sort(row.overlaps.begin(), row.overlaps.end());
}

}  // namespace

// Tells whether a name can be handed to the library's queries. They are given C strings in places,
// where an embedded null would cut the name short and could make it another module's. Rows whose
// name fails are still listed, with fewer details.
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

// Only an empty format version is replaced by "-"; the other texts are passed on as they are, even
// when empty.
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

// A null type means every module. Named modules are asked about by name; the others are matched to
// the tree's elements by position.
std::vector<ModuleRow> gatherModules(const LoadResult& loaded, const std::string* type) {
    const HwDb& db = *loaded.db;
    std::vector<ModuleRow> rows;
    StringList names = type ? db.GetComponents(type->c_str()) : db.GetComponents();
    std::vector<ModuleElement> elements;  // read only when some module has no name to ask by
    for (const StringBase& name : names) {
        ModuleRow row;
        row.instance = text(name);
        if (isQueryableName(row.instance)) {
            row.type = text(db.GetComponentType(name));
            row.version = text(db.GetComponentVersion(name));
            row.moduleClass = text(db.GetComponentClass(name));
            row.memoryClass = text(db.ClassifyMemory(row.type.c_str()));
        } else {
            if (elements.empty()) elements = moduleElements(loaded, type);
            // The same modules, in the same order; listed as written, never looked up by name.
            if (elements.size() == names.size()) {
                // rows.size() is the position of the current name, because each turn of the loop
                // adds exactly one row. Equal list sizes keep the index in range; if they differ,
                // the row keeps only its instance text.
                const ModuleElement& e = elements[rows.size()];
                row.type = e.type;
                row.version = e.version;
                row.moduleClass = e.moduleClass;
                row.memoryClass = text(db.ClassifyMemory(e.type));
            }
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
        // Without a usable name the row has no processors, so gatherProcessors never lists it as a
        // debugger.
        if (isQueryableName(row.instance)) {
            row.type = text(db.GetComponentType(name));
            row.version = text(db.GetComponentVersion(name));
            row.processors = texts(db.GetDebugConnectedProcessors(name));
        }
        rows.push_back(row);
    }
    return rows;
}

// Turns the debug rows around: each of them names the processors it reaches, and here each
// processor collects the debug modules that reach it. The debug rows must therefore be gathered
// first.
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
            // Two debug rows with the same instance name are listed once.
            bool listed = std::find(row.debuggedBy.begin(), row.debuggedBy.end(), d.instance) !=
                          row.debuggedBy.end();
            if (reaches && !listed) row.debuggedBy.push_back(d.instance);
        }
        rows.push_back(row);
    }
    return rows;
}

MapRanges readMapRanges(const LoadResult& loaded, const std::string& processor,
                        const RangeFilter& filter) {
    MapRanges out;
    if (!isQueryableName(processor)) return out;
    const HwDb& db = *loaded.db;
    // Asks for all ranges, with the filter applied afterwards through passes, because the records
    // can be matched to the tree's elements by position only while none is left out.
    const AddrRangeList records = db.GetAddressRanges(processor.c_str(), 0, 0, 0);
    const std::vector<bool> passes = passingFilter(db, processor, filter, records);
    std::vector<RangeElement> elements = rangeElements(loaded, processor);
    std::size_t read = 0;
    // Counts the elements that should have a record; each comparison adds 0 or 1.
    for (const RangeElement& e : elements) read += !e.passedOver;
    if (read != records.size()) {  // never: the same elements, in the same order
        // Without a match by position, the texts are made from the record's own numbers and no
        // passed-over ranges are reported. The temporary strings last until makeRange has copied
        // them.
        for (std::size_t k = 0; k < records.size(); ++k)
            if (passes[k])
                out.ranges.push_back(makeRange(*records[k],
                                               hex32(records[k]->GetBaseAddr()).c_str(),
                                               hex32(records[k]->GetHighAddr()).c_str()));
        return out;
    }
    std::size_t next = 0;
    for (const RangeElement& e : elements) {
        auto written = [](const char* t) { return std::string(t ? t : ""); };
        // Passed-over elements have no record, so they leave next alone, and they are reported
        // whatever the filter. Each other element advances next even when the filter rejects it:
        // for R0, a passed-over one and R1 with passes false, true, R0 moves next to 1, the second
        // leaves it, and R1 takes passes[1] and records[1].
        if (e.passedOver)
            out.passedOver.push_back({written(e.instance), written(e.baseName),
                                      written(e.baseValue), written(e.highValue),
                                      PASSED_OVER_REASON});
        else if (passes[next++])
            out.ranges.push_back(makeRange(*records[next - 1], e.baseValue, e.highValue));
    }
    return out;
}

// Relations are found only among the rows that pass the filter: a bridge window that is filtered
// out is not noted as standing before its ranges.
MemoryMap gatherMemoryMap(const LoadResult& loaded, const std::string& processor,
                          const RangeFilter& filter) {
    MemoryMap map;
    map.processor = processor;
    MapRanges read = readMapRanges(loaded, processor, filter);
    map.passedOver = std::move(read.passedOver);
    // Valid ranges by address, then the invalid ones as written.
    const auto invalid = std::stable_partition(read.ranges.begin(), read.ranges.end(),
                                               [](const MapRange& r) { return r.valid; });
    // The number of valid rows, which is how far relateRanges may go.
    const std::size_t count = std::size_t(invalid - read.ranges.begin());
    // Only the valid part is sorted, by base and then by high; ranges with equal bounds stay in
    // document order. relateRanges depends on the rising bases.
    std::stable_sort(read.ranges.begin(), invalid, [](const MapRange& a, const MapRange& b) {
        return a.base != b.base ? a.base < b.base : a.high < b.high;
    });
    map.ranges = std::move(read.ranges);
    const HwDb& db = *loaded.db;
    for (MapRange& r : map.ranges)
        if (isQueryableName(r.module))
            r.memoryClass = text(db.ClassifyMemory(db.GetComponentType(r.module.c_str())));
    // Comes after the last reordering, since it stores row indices; moving rows later would make
    // them point at the wrong ranges.
    relateRanges(map.ranges, count);
    return map;
}

DesignReport gatherReport(const LoadResult& loaded, const std::string& file) {
    const HwDb& db = *loaded.db;
    DesignReport report;
    report.info = gatherInfo(db, file);
    report.modules = gatherModules(loaded, nullptr);
    report.debugModules = gatherDebugModules(db);
    report.processors = gatherProcessors(db, report.debugModules);
    // Adds one map per processor row, so memoryMaps[i] belongs to processors[i]. A processor whose
    // name cannot be queried gets an empty map, which keeps the two in step.
    for (const ProcessorRow& p : report.processors)
        report.memoryMaps.push_back(gatherMemoryMap(loaded, p.instance, RangeFilter()));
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

// Anything but read-only or write-only is shown as "rw", unlike the two functions above, which
// answer "unknown" for codes they do not list.
const char* accessPermName(unsigned accessPerm) {
    switch (accessPerm) {
        case AddrRange::ACCESS_PERM_RONLY: return "ro";
        case AddrRange::ACCESS_PERM_WONLY: return "wo";
    }
    return "rw";
}

// Overlaps {0, 2} with a conflictCount of 5 give "#1, #3 and 3 more".
std::string overlapList(const MapRange& row) {
    std::string out;
    for (std::size_t i : row.overlaps) out += (out.empty() ? "#" : ", #") + std::to_string(i + 1);
    if (row.conflictCount > row.overlaps.size())
        out += " and " + std::to_string(row.conflictCount - row.overlaps.size()) + " more";
    return out;
}

// A row paired with index 1 and behind index 0 reads "one memory with #2; behind #1" and then the
// window's module name. An invalid row has only its problem, as it takes no part in relations.
std::string rangeNote(const MemoryMap& map, std::size_t row) {
    const MapRange& r = map.ranges[row];
    if (!r.valid) return "invalid: " + r.problem;
    std::string note;
    auto add = [&note](const std::string& part) { note += (note.empty() ? "" : "; ") + part; };
    if (r.pairedWith != MapRange::NONE) add("one memory with #" + std::to_string(r.pairedWith + 1));
    if (r.behind != MapRange::NONE)
        add("behind #" + std::to_string(r.behind + 1) + " " + map.ranges[r.behind].module);
    return note;
}

// An invalid range shows its text as written, not the number the library read from it; "-" stands
// for a missing or empty text.
std::string baseCell(const MapRange& r) {
    return r.valid ? hex32(r.base) : r.baseText.empty() ? "-" : r.baseText;
}

std::string highCell(const MapRange& r) {
    return r.valid ? hex32(r.high) : r.highText.empty() ? "-" : r.highText;
}

// A set of bits, 1 for instructions and 2 for data, so that two ranges share a bus when the
// bitwise AND is not zero. Every other code counts as both buses.
unsigned busesOf(unsigned accessType) {
    switch (accessType) {
        case AddrRange::ACCESS_TYPE_INSTR: return 1;
        case AddrRange::ACCESS_TYPE_DATA: return 2;
        default: return 3;
    }
}

RangeExtent extentOf(const MapRange& r) {
    RangeExtent e;
    e.setBounds(r.base, r.high);
    e.rangeType = r.rangeType;
    e.accessType = r.accessType;
    e.module = r.module;
    return e;
}

// The order of the tests matters: containment in a bridge window comes first, so a range inside a
// window is never called a conflict with it. Behind means that b lies in a, Holds that a lies in
// b.
RangeRelation relationOf(const RangeExtent& a, const RangeExtent& b) {
    if (a.high < b.base || b.high < a.base) return RangeRelation::Apart;
    // The window must contain the whole range, ends included. A bridge that only partly overlaps a
    // range goes on to the later tests and may be a conflict.
    auto holds = [](const RangeExtent& window, const RangeExtent& r) {
        return window.rangeType == AddrRange::RANGE_TYPE_BRIDGE && window.base <= r.base &&
               r.high <= window.high;
    };
    // Two bridge windows with the same bounds hold each other. Testing a first settles on Behind,
    // so the pair is linked in one direction only.
    if (holds(a, b)) return RangeRelation::Behind;
    if (holds(b, a)) return RangeRelation::Holds;
    const bool same = a.base == b.base && a.high == b.high;
    const unsigned ports = a.accessType | b.accessType;
    // Takes equal bounds and different access types that together make exactly the instruction and
    // data bits. The module names are not compared.
    if (same && a.accessType != b.accessType &&
        ports == (AddrRange::ACCESS_TYPE_INSTR | AddrRange::ACCESS_TYPE_DATA))
        return RangeRelation::PortPair;
    // Also the answer when a range that is not a bridge is compared with itself, as relateHolders
    // does, so it is not listed as its own conflict.
    if (same && a.module == b.module) return RangeRelation::SameRange;
    // Ranges that share addresses but no bus count as Apart: instr and data give 1 & 2 = 0, while
    // instr and instr-data give 1 & 3 = 1, a conflict.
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
    // 49152 is divided once to 48 and prints as "48 KiB". A size of 0 stays "0 B", and the bound
    // on unit keeps the index inside units.
    while (unit + 1 < 5 && exact >= 1024 && exact % 1024 == 0) {
        exact /= 1024;
        ++unit;
    }
    if (exact < 1024) return std::to_string(exact) + " " + units[unit];
    // Starts again from the full size, because the loop above may have stopped partway: 1572864
    // becomes 1536 KiB, which 1024 does not divide, and is printed here as "1.5 MiB".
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
