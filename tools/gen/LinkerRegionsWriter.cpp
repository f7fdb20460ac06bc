#include "gen/LinkerRegionsWriter.h"

#include <algorithm>
#include <map>

#include "commands/Command.h"
#include "gen/ExportNames.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

struct Candidate {
    const MapRange* range;
    std::string name;
};

bool instructionAccess(unsigned access) {
    return access == AddrRange::ACCESS_TYPE_INSTR || access == AddrRange::ACCESS_TYPE_INSTR_DATA;
}

// Instruction access gives x, read-only drops w (and write-only r).
std::string attributesOf(const std::vector<const MapRange*>& sides) {
    bool r = false, w = false, x = false;
    for (const MapRange* s : sides) {
        r = r || s->accessPerm != AddrRange::ACCESS_PERM_WONLY;
        w = w || s->accessPerm != AddrRange::ACCESS_PERM_RONLY;
        x = x || instructionAccess(s->accessType);
    }
    return std::string(r ? "r" : "") + (w ? "w" : "") + (x ? "x" : "");
}

std::string span(const MapRange& r) {
    return rangeLabel(r) + " (" + hex32(r.base) + "-" + hex32(r.high) + ")";
}

// The same memory through separate ports: equal addresses, one side instruction-only, the
// other data-only.
bool portPair(const MapRange& a, const MapRange& b) {
    return a.base == b.base && a.high == b.high &&
           ((a.accessType == AddrRange::ACCESS_TYPE_INSTR &&
             b.accessType == AddrRange::ACCESS_TYPE_DATA) ||
            (a.accessType == AddrRange::ACCESS_TYPE_DATA &&
             b.accessType == AddrRange::ACCESS_TYPE_INSTR));
}

class RegionBuilder {
public:
    RegionBuilder(const ExportModel& model, const ExportProcessor& p, bool several)
        : m_model(model), m_cpu(p.row.instance) {
        std::vector<std::string> stems = rangeStems(p.map);
        m_prefix = several ? symbolText(m_cpu) : std::string();
        for (std::size_t i = 0; i < p.map.ranges.size(); ++i) {
            const MapRange& r = p.map.ranges[i];
            if (r.rangeType != AddrRange::RANGE_TYPE_MEMORY) continue;
            if (r.high < r.base) fail("memory range " + span(r) + " ends below its base");
            if (r.module.empty()) fail("memory range " + span(r) + " names no module");
            m_candidates.push_back(Candidate{&r, stems[i]});
        }
        std::stable_sort(m_candidates.begin(), m_candidates.end(),
                         [](const Candidate& a, const Candidate& b) {
                             if (a.range->base != b.range->base)
                                 return a.range->base < b.range->base;
                             if (a.range->high != b.range->high)
                                 return a.range->high < b.range->high;
                             return a.name < b.name;
                         });
    }

    std::vector<Region> regions() {
        std::vector<Region> out;
        for (std::size_t i = 0; i < m_candidates.size();) {
            const Candidate& c = m_candidates[i];
            std::size_t next = i + 1;
            while (next < m_candidates.size() && sameRange(c, m_candidates[next])) ++next;
            Region region = regionOf(c);
            if (next < m_candidates.size() && portPair(*c.range, *m_candidates[next].range)) {
                region = joinPorts(c, m_candidates[next]);
                ++next;
                while (next < m_candidates.size() &&
                       sameRange(m_candidates[next - 1], m_candidates[next]))
                    ++next;
            }
            if (next < m_candidates.size() && m_candidates[next].range->base <= c.range->high)
                fail("memory ranges " + span(*c.range) + " and " + span(*m_candidates[next].range) +
                     " overlap");
            region.name = joinSymbol(m_prefix, region.name);
            out.push_back(std::move(region));
            i = next;
        }
        return out;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw ToolError(EXIT_FAILED, m_model.inputName + ": " + what + " in the memory map of " +
                                         commentText(m_cpu));
    }

    // A range listed again with the same id, addresses, access and permission.
    static bool sameRange(const Candidate& a, const Candidate& b) {
        const MapRange& x = *a.range;
        const MapRange& y = *b.range;
        return x.module == y.module && x.rangeId == y.rangeId && x.base == y.base &&
               x.high == y.high && x.accessType == y.accessType && x.accessPerm == y.accessPerm;
    }

    static Region regionOf(const Candidate& c) {
        Region region;
        region.name = c.name;
        region.origin = c.range->base;
        region.length = c.range->size;
        region.sources.push_back(c.range);
        region.attributes = attributesOf(region.sources);
        return region;
    }

    // One region for the instruction and the data side, named after both (instruction side
    // first) unless both are one module's range.
    static Region joinPorts(const Candidate& first, const Candidate& second) {
        bool firstIsInstr = first.range->accessType == AddrRange::ACCESS_TYPE_INSTR;
        const Candidate& instr = firstIsInstr ? first : second;
        const Candidate& data = firstIsInstr ? second : first;
        Region region = regionOf(instr);
        if (data.name != instr.name) region.name = instr.name + "_" + data.name;
        region.sources.push_back(data.range);
        region.attributes = attributesOf(region.sources);
        region.note = rangeLabel(*instr.range) + " (instruction port) and " +
                      rangeLabel(*data.range) + " (data port): one memory";
        return region;
    }

    const ExportModel& m_model;
    const std::string& m_cpu;
    std::string m_prefix;  // the processor's name when one file holds several processors
    std::vector<Candidate> m_candidates;
};

std::string memoryBlock(const ExportProcessor& p, const std::vector<Region>& regions) {
    std::string out =
        "\n/* Memory of " + commentText(p.row.instance) + ", by origin */\nMEMORY\n{\n";
    for (const Region& r : regions) {
        if (!r.note.empty()) out += "  /* " + r.note + " */\n";
        out += "  " + r.name + " (" + r.attributes + ") : ORIGIN = " + hexLiteral(r.origin) +
               ", LENGTH = " + hexLiteral(r.length) + " /* " + humanSize(r.length) + " */\n";
    }
    out += "}\n\n";
    for (const Region& r : regions) {
        out += "PROVIDE(__" + r.name + "_start = ORIGIN(" + r.name + "));\n";
        out += "PROVIDE(__" + r.name + "_size = LENGTH(" + r.name + "));\n";
    }
    return out;
}

}  // namespace

LinkerPlan planLinkerRegions(const ExportModel& model) {
    LinkerPlan plan;
    plan.model = &model;
    std::map<std::string, const MapRange*> owner;
    bool several = model.processors.size() > 1;
    for (const ExportProcessor& p : model.processors) {
        std::vector<Region> regions = RegionBuilder(model, p, several).regions();
        for (const Region& r : regions) {
            if (!isSymbolName(r.name))
                throw ToolError(EXIT_FAILED,
                                model.inputName + ": region name '" + commentText(r.name) +
                                    "' of range " + rangeLabel(*r.sources[0]) + " of " +
                                    commentText(p.row.instance) + " does not begin with a letter");
            auto held = owner.emplace(r.name, r.sources[0]);
            if (!held.second)
                throw ToolError(EXIT_FAILED, model.inputName + ": region name " + r.name +
                                                 " stands for both " + span(*held.first->second) +
                                                 " and " + span(*r.sources[0]) + " of " +
                                                 commentText(p.row.instance));
        }
        plan.regions.push_back(std::move(regions));
    }
    return plan;
}

std::string renderLinkerRegions(const LinkerPlan& plan) {
    const ExportModel& model = *plan.model;
    std::string out =
        "/* Generated by tarvo-hwdb gen from " + commentText(model.source) + ". Do not edit. */\n";
    for (std::size_t i = 0; i < model.processors.size(); ++i)
        out += memoryBlock(model.processors[i], plan.regions[i]);
    return out;
}

std::string renderLinkerRegions(const ExportModel& model) {
    return renderLinkerRegions(planLinkerRegions(model));
}

}  // namespace Tool
}  // namespace TarvoHwDb
