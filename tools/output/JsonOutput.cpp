/*
 * Builds JSON documents from the tool's report structures and writes them as text. The toJson
 * overloads nest: the design report is put together from the overloads for its parts, and a memory
 * map from rangeJson for each of its ranges. Ranges refer to one another by index into their map's
 * vector, and rangeRef replaces such an index with a short object that can be read without it. A
 * value that does not apply is written as null, with its key kept, so readers find the same keys
 * in every object of a kind.
 */
#include "output/JsonOutput.h"

namespace TarvoHwDb {
namespace Tool {

using nlohmann::json;

namespace {

// Another range of the map, by name and addresses; null for none.
json rangeRef(const std::vector<MapRange>& all, std::size_t i) {
    // NONE is no row, so it must be caught before all is indexed. The short form leaves out the
    // target's own overlaps; two ranges that overlap each other would otherwise nest without end.
    if (i == MapRange::NONE) return nullptr;
    return {{"module", all[i].module},
            {"range", all[i].rangeId},
            {"base", all[i].base},
            {"high", all[i].high}};
}

// A number of a valid range; null for an invalid one, whose texts say what is written.
template <class T>
json ifValid(const MapRange& r, T value) {
    // Both branches are made json because the conditional needs one common type.
    return r.valid ? json(value) : json(nullptr);
}

// The indices in r count rows of all, so all must be the vector of the map that r belongs to. For
// an invalid range base, high and size are null, while base_text and high_text still show what is
// written and problem says why. overlap_count is taken from conflictCount, not from the length of
// the overlaps array.
json rangeJson(const MapRange& r, const std::vector<MapRange>& all) {
    // Starts as an array because a default json is null: a range without overlaps must give [] and
    // not null.
    json overlaps = json::array();
    for (std::size_t i : r.overlaps) overlaps.push_back(rangeRef(all, i));
    return {{"module", r.module},
            {"range", r.rangeId},
            {"base", ifValid(r, r.base)},
            {"high", ifValid(r, r.high)},
            {"size", ifValid(r, r.size)},
            {"base_text", r.baseText},
            {"high_text", r.highText},
            {"valid", r.valid},
            {"problem", r.valid ? json(nullptr) : json(r.problem)},
            {"kind", rangeTypeName(r.rangeType)},
            {"access", accessTypeName(r.accessType)},
            {"permission", accessPermName(r.accessPerm)},
            {"memory_class", r.memoryClass},
            {"overlaps", overlaps},
            {"overlap_count", r.conflictCount},
            {"paired_with", rangeRef(all, r.pairedWith)},
            {"behind", rangeRef(all, r.behind)}};
}

// One range that holds the address asked for. The row is written from 1, so index 0 becomes row 1,
// while the other ranges appear as references. base, high and size are written without ifValid, so
// h.row must be a valid range. paired_with is given only when pairHolds is set, even if the range
// itself has a partner.
json holderJson(const MemoryMap& map, const AddressHolder& h) {
    const MapRange& r = map.ranges[h.row];
    json through = json::array();
    for (std::size_t row : h.through) through.push_back(rangeRef(map.ranges, row));
    json conflicts = json::array();
    for (std::size_t row : h.conflicts) conflicts.push_back(rangeRef(map.ranges, row));
    return {{"row", h.row + 1},
            {"module", r.module},
            {"range", r.rangeId},
            {"base", r.base},
            {"high", r.high},
            {"size", r.size},
            {"offset", h.offset},
            {"kind", rangeTypeName(r.rangeType)},
            {"access", accessTypeName(r.accessType)},
            {"permission", accessPermName(r.accessPerm)},
            {"memory_class", r.memoryClass},
            {"through", through},
            {"through_count", h.bridgeCount},
            {"paired_with", h.pairHolds ? rangeRef(map.ranges, r.pairedWith) : json(nullptr)},
            {"conflicts", conflicts}};
}

// Gives the same five keys as the passed_over entries of a whole memory map, which toJson(const
// MemoryMap&) builds itself; a change of keys belongs in both places.
json passedOverJson(const PassedOverRange& p) {
    return {{"module", p.module},
            {"base_name", p.baseName},
            {"base_text", p.baseText},
            {"high_text", p.highText},
            {"reason", p.reason}};
}

}  // namespace

// The two counts are taken ready from info, not counted from the module and processor lists.
json toJson(const DesignInfo& info) {
    return {{"file", info.file},
            {"format_version", info.formatVersion},
            {"layout", info.layout},
            {"architecture", info.architecture},
            {"device", info.device},
            {"package", info.package},
            {"speed_grade", info.speedGrade},
            {"module_count", info.moduleCount},
            {"processor_count", info.processorCount}};
}

// Keeps the order of the rows; no rows give [].
json toJson(const std::vector<ModuleRow>& rows) {
    json out = json::array();
    for (const ModuleRow& m : rows)
        out.push_back({{"instance", m.instance},
                       {"type", m.type},
                       {"version", m.version},
                       {"class", m.moduleClass},
                       {"memory_class", m.memoryClass}});
    return out;
}

json toJson(const std::vector<ProcessorRow>& rows) {
    json out = json::array();
    for (const ProcessorRow& p : rows)
        out.push_back({{"instance", p.instance},
                       {"type", p.type},
                       {"version", p.version},
                       {"peripherals", p.peripherals},
                       {"debugged_by", p.debuggedBy}});
    return out;
}

// Invalid ranges stay in ranges, marked by valid, and passed_over is a list of its own. The whole
// vector goes along with each range because references may point forward as well as back.
json toJson(const MemoryMap& map) {
    json ranges = json::array();
    for (const MapRange& r : map.ranges) ranges.push_back(rangeJson(r, map.ranges));
    json passedOver = json::array();
    for (const PassedOverRange& p : map.passedOver)
        passedOver.push_back({{"module", p.module},
                              {"base_name", p.baseName},
                              {"base_text", p.baseText},
                              {"high_text", p.highText},
                              {"reason", p.reason}});
    return {{"processor", map.processor}, {"ranges", ranges}, {"passed_over", passedOver}};
}

json toJson(const std::vector<DebugRow>& rows) {
    json out = json::array();
    for (const DebugRow& d : rows)
        out.push_back({{"instance", d.instance},
                       {"type", d.type},
                       {"version", d.version},
                       {"processors", d.processors}});
    return out;
}

// The maps need a loop of their own, as there is an overload for one MemoryMap but none for a
// vector of them.
json toJson(const DesignReport& report) {
    json maps = json::array();
    for (const MemoryMap& m : report.memoryMaps) maps.push_back(toJson(m));
    return {{"info", toJson(report.info)},
            {"modules", toJson(report.modules)},
            {"processors", toJson(report.processors)},
            {"memory_maps", maps},
            {"debug_modules", toJson(report.debugModules)}};
}

// Nests three levels: addresses, then the processors' maps, then the ranges that hold the address.
json toJson(const AddressReport& report) {
    json addresses = json::array();
    for (std::size_t a = 0; a < report.addresses.size(); ++a) {
        json processors = json::array();
        for (std::size_t m = 0; m < report.maps.size(); ++m) {
            const MemoryMap& map = report.maps[m];
            // answers is indexed by address first and map second, so it needs a row for every
            // address and in it an entry for every map, in the order of maps.
            const AddressAnswer& answer = report.answers[a][m];
            json ranges = json::array();
            for (const AddressHolder& h : answer.holders) ranges.push_back(holderJson(map, h));
            json passedOver = json::array();
            for (std::size_t i : answer.passedOver)
                passedOver.push_back(passedOverJson(map.passedOver[i]));
            // Counts over the whole map, whatever the address: a map with one invalid range among
            // five gives 1 under each address.
            std::size_t invalid = 0;
            for (const MapRange& r : map.ranges) invalid += !r.valid;
            processors.push_back({{"processor", map.processor},
                                  {"held", !answer.holders.empty()},
                                  {"invalid_ranges", invalid},
                                  {"ranges", ranges},
                                  {"passed_over", passedOver}});
        }
        // This held is the report's answer for the address as a whole; the one inside processors
        // is for a single map.
        addresses.push_back({{"text", report.addresses[a].text},
                             {"address", report.addresses[a].address},
                             {"held", report.held(a)},
                             {"processors", processors}});
    }
    return {{"schema_version", 1}, {"addresses", addresses}};
}

// present runs parallel to params but may be shorter, and parameters past its end count as
// present. With three parameters and present {true, false}, the second value is null and the third
// is written. The result is an array of name and value pairs because a JSON object here would sort
// the names and merge repeated ones.
json parametersToJson(const std::string& instance, const ParameterList& params,
                      const std::vector<bool>& present) {
    json list = json::array();
    for (std::size_t i = 0; i < params.size(); ++i) {
        bool missing = i < present.size() && !present[i];
        list.push_back({{"name", params[i].first},
                        {"value", missing ? json(nullptr) : json(params[i].second)}});
    }
    return {{"instance", instance}, {"parameters", list}};
}

// An indent of -1 puts the document on one line, 2 spreads it out. Text that is not valid UTF-8
// gets replacement characters; the default error handler would throw in the middle of the output.
void writeJson(std::ostream& out, const json& document, bool pretty) {
    out << document.dump(pretty ? 2 : -1, ' ', false, json::error_handler_t::replace) << "\n";
}

}  // namespace Tool
}  // namespace TarvoHwDb
