#include "design/AddressLookup.h"

#include <algorithm>

#include "output/NumberNotation.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

bool holdsAddress(const AddressSpan& span, std::uint32_t address) {
    return span.valid && span.base <= address && address <= span.high;
}

// The bridge windows a range stands behind, outermost first.
std::vector<std::size_t> wayTo(const MemoryMap& map, std::size_t row) {
    std::vector<std::size_t> way;
    for (std::size_t at = map.ranges[row].behind;
         at != MapRange::NONE && way.size() < map.ranges.size(); at = map.ranges[at].behind)
        way.push_back(at);
    std::reverse(way.begin(), way.end());
    return way;
}

bool contains(const std::vector<std::size_t>& rows, std::size_t row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// A passed-over range whose texts are 32-bit numbers around the address.
bool passedOverHolds(const PassedOverRange& p, std::uint32_t address) {
    const ParsedNumber base = parseNumber(p.baseText.c_str());
    const ParsedNumber high = parseNumber(p.highText.c_str());
    const std::uint64_t limit = 0xFFFFFFFFu;
    if (!base.valid || !high.valid || base.negative || high.negative) return false;
    if (base.magnitude > limit || high.magnitude > limit) return false;
    return base.magnitude <= address && address <= high.magnitude;
}

RangeExtent extentOf(const MapRange& r) {
    RangeExtent e;
    e.setBounds(r.base, r.high);
    e.rangeType = r.rangeType;
    e.accessType = r.accessType;
    e.module = r.module;
    return e;
}

}  // namespace

AddressAnswer lookUpAddress(const MemoryMap& map, std::uint32_t address) {
    AddressAnswer answer;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < map.ranges.size(); ++i)
        if (holdsAddress(map.ranges[i], address)) rows.push_back(i);
    // A window on the way to another holder is that holder's step, not an answer of its own.
    std::vector<std::vector<std::size_t> > ways;
    for (std::size_t row : rows) ways.push_back(wayTo(map, row));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        bool onTheWay = false;
        for (const std::vector<std::size_t>& way : ways)
            onTheWay = onTheWay || contains(way, rows[k]);
        if (onTheWay) continue;
        AddressHolder holder;
        holder.row = rows[k];
        holder.offset = address - map.ranges[rows[k]].base;
        holder.through = ways[k];
        answer.holders.push_back(holder);
    }
    for (AddressHolder& h : answer.holders)
        for (const AddressHolder& other : answer.holders)
            if (relationOf(extentOf(map.ranges[h.row]), extentOf(map.ranges[other.row])) ==
                RangeRelation::Conflict)
                h.conflicts.push_back(other.row);
    for (std::size_t i = 0; i < map.passedOver.size(); ++i)
        if (passedOverHolds(map.passedOver[i], address)) answer.passedOver.push_back(i);
    return answer;
}

bool AddressReport::held(std::size_t a) const {
    for (const AddressAnswer& answer : answers[a])
        if (!answer.holders.empty()) return true;
    return false;
}

AddressReport lookUpAddresses(std::vector<MemoryMap> maps, std::vector<AddressQuery> addresses) {
    AddressReport report;
    report.maps = std::move(maps);
    report.addresses = std::move(addresses);
    for (const AddressQuery& query : report.addresses) {
        report.answers.emplace_back();
        for (const MemoryMap& map : report.maps)
            report.answers.back().push_back(lookUpAddress(map, query.address));
    }
    return report;
}

}  // namespace Tool
}  // namespace TarvoHwDb
