#include "design/AddressLookup.h"

#include <algorithm>

#include "output/NumberNotation.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

bool holdsAddress(const AddressSpan& span, std::uint32_t address) {
    return span.valid && span.base <= address && address <= span.high;
}

// How many bridge windows stand around each row, by its chain of MapRange::behind: found once
// per row, so deep chains of windows cost no more than the map's size.
std::vector<std::size_t> windowDepths(const MemoryMap& map) {
    const std::size_t UNKNOWN = std::size_t(-1);
    std::vector<std::size_t> depth(map.ranges.size(), UNKNOWN);
    std::vector<std::size_t> chain;
    for (std::size_t i = 0; i < map.ranges.size(); ++i) {
        std::size_t at = i;
        while (at != MapRange::NONE && depth[at] == UNKNOWN && chain.size() <= map.ranges.size()) {
            chain.push_back(at);
            at = map.ranges[at].behind;
        }
        std::size_t known = at == MapRange::NONE || depth[at] == UNKNOWN ? 0 : depth[at] + 1;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) depth[*it] = known++;
        chain.clear();
    }
    return depth;
}

// The innermost MAX_LISTED_BRIDGES windows a range stands behind, outermost first.
std::vector<std::size_t> wayTo(const MemoryMap& map, std::size_t row) {
    std::vector<std::size_t> way;
    for (std::size_t at = map.ranges[row].behind;
         at != MapRange::NONE && way.size() < AddressHolder::MAX_LISTED_BRIDGES;
         at = map.ranges[at].behind)
        way.push_back(at);
    std::reverse(way.begin(), way.end());
    return way;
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

bool holdsRow(const std::vector<AddressHolder>& holders, std::size_t row) {
    auto at = std::lower_bound(holders.begin(), holders.end(), row,
                               [](const AddressHolder& h, std::size_t r) { return h.row < r; });
    return at != holders.end() && at->row == row;
}

// The conflicts and port pairs among the holders (in row order). Few holders are compared
// pairwise; many (a hostile map) only with the conflicts the map lists for each range.
void relateHolders(const MemoryMap& map, std::vector<AddressHolder>& holders) {
    const std::size_t PAIRWISE = 64;
    for (AddressHolder& h : holders) {
        const MapRange& r = map.ranges[h.row];
        h.pairHolds = r.pairedWith != MapRange::NONE && holdsRow(holders, r.pairedWith);
        if (holders.size() > PAIRWISE) {
            for (std::size_t other : r.overlaps)
                if (holdsRow(holders, other)) h.conflicts.push_back(other);
            continue;
        }
        for (const AddressHolder& other : holders) {
            if (h.conflicts.size() == MapRange::MAX_LISTED_CONFLICTS) break;
            if (relationOf(extentOf(r), extentOf(map.ranges[other.row])) == RangeRelation::Conflict)
                h.conflicts.push_back(other.row);
        }
    }
}

}  // namespace

AddressAnswer lookUpAddress(const MemoryMap& map, std::uint32_t address) {
    AddressAnswer answer;
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < map.ranges.size(); ++i)
        if (holdsAddress(map.ranges[i], address)) rows.push_back(i);
    // A window on the way to another holder is that holder's step, not an answer of its own;
    // every window around a holder holds the address too, so the windows on the way are those
    // that some holder stands directly behind.
    std::vector<bool> onTheWay(map.ranges.size(), false);
    for (std::size_t row : rows)
        if (map.ranges[row].behind != MapRange::NONE) onTheWay[map.ranges[row].behind] = true;
    std::vector<std::size_t> depths;
    for (std::size_t row : rows) {
        if (onTheWay[row]) continue;
        if (depths.empty()) depths = windowDepths(map);
        AddressHolder holder;
        holder.row = row;
        holder.offset = address - map.ranges[row].base;
        holder.through = wayTo(map, row);
        holder.bridgeCount = depths[row];
        answer.holders.push_back(holder);
    }
    relateHolders(map, answer.holders);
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
