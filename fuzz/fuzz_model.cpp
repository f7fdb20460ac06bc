// Fuzz target: the input bytes as a description, and the tool's one model of each processor's
// map held against what lint and gen make of the same bytes. For every input that loads:
// - the model's conflicts (relateRanges, what memmap, its pictures and the report show) are the
//   pairs that the one rule (relationOf) finds among the map's valid ranges, and lint's
//   overlapping-ranges reports exactly those pairs (all of them where its caps are not reached);
// - gen either refuses (lint's errors in what it writes, or a name collision) or writes a header
//   whose every macro is one the plan holds, each range's base, high address and size those of
//   the model's range (which is valid), and each parameter's value the number the library
//   answers for it. A map with a conflict or an invalid range is always refused.
// It replays the load corpus too: every description there is one for this.
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "MemoryFile.h"
#include "commands/Command.h"
#include "design/DesignModel.h"
#include "design/LoadDiagnostics.h"
#include "gen/CHeaderWriter.h"
#include "gen/ExportModel.h"
#include "gen/GenRefusals.h"
#include "gen/HeaderPlan.h"
#include "lint/CheckCatalog.h"
#include "lint/LintDesign.h"
#include "lint/Linter.h"
#include "output/NumberNotation.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::Tool;

namespace {

// Beyond these lint stops comparing or reporting (its open ranges, its overlaps at one range),
// so that a hostile map costs no more than a real one: there its findings are a part of the
// model's. The brute-force pairs of a larger map are not worked out.
const std::size_t LINT_OPEN_RANGES = 256;
const std::size_t LINT_OVERLAPS_AT_A_RANGE = 4;
const std::size_t MAX_COMPARED_RANGES = 512;

// A range as lint's overlap message names it: "range 0x...-0x... of 'uart0'".
std::string lintSide(const MapRange& r) {
    return "range " + hex32(r.base) + "-" + hex32(r.high) + " " +
           (r.module.empty() ? std::string("without INSTANCE") : "of " + quoted(r.module.c_str()));
}

// The model's conflicts against the one rule over every pair of valid ranges, and lint's
// overlapping-ranges of the same map against both.
void checkConflicts(const MemoryMap& map, const std::vector<Diagnostic>& lint, bool uniqueName) {
    std::size_t valid = 0;
    while (valid < map.ranges.size() && map.ranges[valid].valid) ++valid;
    for (std::size_t i = valid; i < map.ranges.size(); ++i) FUZZ_CHECK(!map.ranges[i].valid);
    if (valid > MAX_COMPARED_RANGES) return;

    // Each conflict by lint's two texts of it (the side later in the file comes first), and
    // the unordered pair of sides it stands for.
    std::map<std::string, std::pair<std::string, std::string> > byMessage;
    std::set<std::pair<std::string, std::string> > pairs;
    const std::string mapName = " in the memory map of " + quoted(map.processor.c_str());
    std::size_t most = 0;
    for (std::size_t i = 0; i < valid; ++i) {
        const MapRange& a = map.ranges[i];
        std::size_t count = 0;
        for (std::size_t j = 0; j < valid; ++j) {
            if (i == j) continue;
            const MapRange& b = map.ranges[j];
            const bool conflict = relationOf(extentOf(a), extentOf(b)) == RangeRelation::Conflict;
            FUZZ_CHECK(conflict ==
                       (relationOf(extentOf(b), extentOf(a)) == RangeRelation::Conflict));
            if (!conflict) continue;
            ++count;
            const std::string sa = lintSide(a), sb = lintSide(b);
            const std::pair<std::string, std::string> pair =
                sa < sb ? std::make_pair(sa, sb) : std::make_pair(sb, sa);
            pairs.insert(pair);
            byMessage[sa + " overlaps " + sb + mapName] = pair;
        }
        // The model lists the first of them and counts them all.
        FUZZ_CHECK(a.conflictCount == count);
        FUZZ_CHECK(a.overlaps.size() ==
                   std::min(count, std::size_t(MapRange::MAX_LISTED_CONFLICTS)));
        for (std::size_t o : a.overlaps)
            FUZZ_CHECK(o < valid &&
                       relationOf(extentOf(a), extentOf(map.ranges[o])) == RangeRelation::Conflict);
        most = std::max(most, count);
    }

    if (!uniqueName) return;  // lint also checks the map of the second module of that name
    std::set<std::pair<std::string, std::string> > reported;
    for (const Diagnostic& d : lint) {
        if (d.check != checkInfo(CheckId::OverlappingRanges).name) continue;
        const std::string& m = d.message;
        if (m.size() < mapName.size() ||
            m.compare(m.size() - mapName.size(), mapName.size(), mapName) != 0)
            continue;  // another map's
        const auto found = byMessage.find(m);
        FUZZ_CHECK(found != byMessage.end());  // lint reports no conflict the model lacks
        reported.insert(found->second);
    }
    if (valid <= LINT_OPEN_RANGES && most <= LINT_OVERLAPS_AT_A_RANGE)
        FUZZ_CHECK(reported == pairs);
}

bool hasConflictOrInvalid(const MemoryMap& map) {
    for (const MapRange& r : map.ranges)
        if (!r.valid || r.conflictCount) return true;
    return false;
}

// "0x0000FFFF", "115200", "(-5)", each as a number; a size's comment after it is left out.
ParsedNumber literalValue(std::string text) {
    const std::size_t comment = text.find(" /* ");
    if (comment != std::string::npos) text.resize(comment);
    ParsedNumber n;
    const bool negative = text.size() > 3 && text.compare(0, 2, "(-") == 0 && text.back() == ')';
    const std::string digits = negative ? text.substr(2, text.size() - 3) : text;
    n.valid = !digits.empty() && digits != "0x" && readUnsigned64(digits.c_str(), &n.magnitude);
    n.negative = negative;
    return n;
}

// name -> value of every #define of the header but the guard.
std::map<std::string, std::string> definesOf(const std::string& header) {
    std::map<std::string, std::string> defines;
    std::istringstream lines(header);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 8, "#define ") != 0) continue;
        const std::size_t blank = line.find(' ', 8);
        if (blank == std::string::npos) continue;  // the guard
        const std::size_t value = line.find_first_not_of(' ', blank);
        FUZZ_CHECK(value != std::string::npos);
        FUZZ_CHECK(defines.emplace(line.substr(8, blank - 8), line.substr(value)).second);
    }
    return defines;
}

// An instance-by-type macro: the count of the type's instances, or the base, high address or
// size of the instance's first range, which is of that type's module.
void checkByType(const ExportProcessor& p, const HeaderSection& section, const PlannedMacro& macro,
                 std::map<std::string, std::string>::const_iterator found) {
    const TypeInstances& t = p.byType[section.module];
    const ParsedNumber written = literalValue(found->second);
    FUZZ_CHECK(written.valid && !written.negative);
    if (macro.detail == 0) {
        FUZZ_CHECK(written.magnitude == t.ranges.size());
        return;
    }
    const MapRange& r = p.map.ranges[t.ranges[macro.item]];
    const std::uint64_t value = macro.detail == 1 ? r.base : macro.detail == 2 ? r.high : r.size;
    FUZZ_CHECK(written.magnitude == value);
}

// Every macro the plan holds stands in the header with the model's value; nothing else does.
void checkHeaderValues(const LoadResult& loaded, const ExportModel& model, const HeaderPlan& plan,
                       const std::string& header) {
    std::map<std::string, std::string> defines = definesOf(header);
    std::size_t planned = 0;
    for (const HeaderBlock& block : plan.blocks) {
        const ExportProcessor& p = model.processors[block.processor];
        // The model as memmap gathers it, apart from gen's own.
        const MemoryMap map = gatherMemoryMap(loaded, p.row.instance, RangeFilter());
        FUZZ_CHECK(map.ranges.size() == p.map.ranges.size());
        auto check = [&](const HeaderSection& section, const PlannedMacro& macro) {
            std::string name = section.stem + "_";
            appendMacroTail(name, plan, block, section, macro);
            const auto found = defines.find(name);
            if (macro.kind == MacroSource::PARAMETER) {
                const ExportModule& m = model.modules[section.module];
                const ExportParameter& param = m.parameters[macro.item];
                const std::string answer(
                    loaded.db
                        ->GetParameterStrValue(m.instance.c_str(), std::string(param.name).c_str())
                        .c_str());
                const ParsedNumber expected = parseNumber(answer.c_str());
                if (!expected.valid) {  // said in a comment, never a macro
                    FUZZ_CHECK(found == defines.end());
                    return;
                }
                FUZZ_CHECK(found != defines.end());
                const ParsedNumber written = literalValue(found->second);
                FUZZ_CHECK(written.valid && written.negative == expected.negative &&
                           written.magnitude == expected.magnitude);
            } else {
                FUZZ_CHECK(found != defines.end());
            }
            ++planned;
            if (macro.kind == MacroSource::BY_TYPE) return checkByType(p, section, macro, found);
            if (macro.kind != MacroSource::RANGE) return;
            const MapRange& r = map.ranges[macro.item];
            FUZZ_CHECK(r.valid);
            const std::uint64_t value = macro.detail == 0   ? r.base
                                        : macro.detail == 1 ? r.high
                                                            : r.size;
            const ParsedNumber written = literalValue(found->second);
            FUZZ_CHECK(written.valid && !written.negative && written.magnitude == value);
        };
        forEachMacro(model, block.fpga, [&](const PlannedMacro& m) { check(block.fpga, m); });
        for (const HeaderSection& s : block.sections)
            forEachMacro(model, s, [&](const PlannedMacro& m) { check(s, m); });
        for (const HeaderSection& s : block.typeSections)
            forEachMacro(model, s, [&](const PlannedMacro& m) { check(s, m); });
    }
    FUZZ_CHECK(defines.size() == planned);
}

// gen over every processor: refused, or a header of the model's values.
void checkGen(const LoadResult& loaded, const std::string& path,
              const std::vector<MemoryMap>& maps) {
    const bool mustRefuse = [&] {
        for (const MemoryMap& map : maps)
            if (hasConflictOrInvalid(map)) return true;
        return false;
    }();
    if (!lintRefusals(loaded, path, {}).empty()) return;
    FUZZ_CHECK(!mustRefuse);
    const ExportModel model = gatherExport(loaded, path, {});
    HeaderPlan plan;
    try {
        plan = planCHeader(model, HeaderOptions());
    } catch (const ToolError& e) {
        // Only a name the header cannot hold; lint's checks stopped every range it cannot.
        const std::string message = e.what();
        FUZZ_CHECK(message.find(" stands for both ") != std::string::npos ||
                   message.find(" is no C identifier ") != std::string::npos);
        return;
    }
    std::string header;
    StringSink sink(header);
    writeCHeader(plan, sink);
    checkHeaderValues(loaded, model, plan, header);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file("fuzz-model");
    file.write(data, size);
    const LoadResult loaded = loadDescription(file.path());
    if (!loaded.db) return 0;

    const std::vector<Diagnostic> lint = lintLoaded(*loaded.view, CheckSettings());
    std::multiset<std::string> names;
    for (const DescriptionModule& m : loaded.view->modules()) names.insert(m.instance);
    std::vector<MemoryMap> maps;
    for (const StringBase& p : loaded.db->GetProcessors()) {
        const std::string name(p.c_str(), p.length());
        maps.push_back(gatherMemoryMap(loaded, name, RangeFilter()));
        if (isQueryableName(name)) checkConflicts(maps.back(), lint, names.count(name) == 1);
    }
    checkGen(loaded, file.path(), maps);
    return 0;
}
