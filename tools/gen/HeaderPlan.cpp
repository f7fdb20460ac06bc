#include "gen/HeaderPlan.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string_view>

#include "commands/Command.h"
#include "gen/ExportNames.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

const char* const FPGA_FIELDS[] = {"architecture", "device", "package", "speed grade"};
const char* const FPGA_TAILS[] = {"ARCHITECTURE", "DEVICE", "PACKAGE", "SPEED_GRADE"};
const char* const RANGE_PARTS[] = {"base", "high address", "size"};
const char* const RANGE_TAILS[] = {"BASE", "HIGH", "SIZE"};

MacroSource sourceOf(MacroSource::Kind kind, std::uint32_t cpu, std::uint32_t module = 0,
                     std::uint32_t item = 0, std::uint8_t detail = 0) {
    MacroSource s;
    s.kind = kind;
    s.processor = cpu;
    s.module = module;
    s.item = item;
    s.detail = detail;
    return s;
}

PlannedMacro plannedOf(const MacroSource& s) {
    PlannedMacro m;
    m.item = s.item;
    m.kind = s.kind;
    m.detail = s.detail;
    return m;
}

// "the count of type wharf_gpio", "the base of instance 1 (gpio_b) of type wharf_gpio".
std::string describeByType(const ExportModel& model, const MacroSource& s) {
    const ExportProcessor& p = model.processors[s.processor];
    const TypeInstances& t = p.byType[s.module];
    if (s.detail == 0) return "the count of type " + commentText(t.type);
    return std::string("the ") + RANGE_PARTS[s.detail - 1] + " of instance " +
           std::to_string(s.item) + " (" + commentText(p.map.ranges[t.ranges[s.item]].module) +
           ") of type " + commentText(t.type);
}

std::string describe(const ExportModel& model, const MacroSource& s) {
    std::string what;
    switch (s.kind) {
        case MacroSource::GUARD: return "the include guard";
        case MacroSource::FPGA: what = std::string("the FPGA ") + FPGA_FIELDS[s.detail]; break;
        case MacroSource::RANGE:
            what = std::string("the ") + RANGE_PARTS[s.detail] + " of range " +
                   rangeLabel(model.processors[s.processor].map.ranges[s.item]);
            break;
        case MacroSource::EXISTS:
        case MacroSource::MEMORY_CLASS:
            what =
                std::string(s.kind == MacroSource::EXISTS ? "the presence" : "the memory class") +
                " of module " + commentText(model.modules[s.module].instance);
            break;
        case MacroSource::PARAMETER: {
            const ExportModule& m = model.modules[s.module];
            what = "parameter " + commentText(m.instance) + "." +
                   commentText(std::string(m.parameters[s.item].name));
            break;
        }
        case MacroSource::BY_TYPE: what = describeByType(model, s); break;
    }
    return what + " of " + commentText(model.processors[s.processor].row.instance);
}

[[noreturn]] void collision(const ExportModel& model, std::string_view name,
                            const MacroSource& first, const MacroSource& second) {
    throw ToolError(EXIT_FAILED, model.inputName + ": header name " + std::string(name) +
                                     " stands for both " + describe(model, first) + " and " +
                                     describe(model, second));
}

// Every name is a stem checked here followed by "_" and upper-case letters, digits and "_".
void checkSymbol(const ExportModel& model, const std::string& name, const MacroSource& source) {
    if (!isSymbolName(name))
        throw ToolError(EXIT_FAILED, model.inputName + ": header name '" + commentText(name) +
                                         "' for " + describe(model, source) +
                                         " is no C identifier (give --prefix a leading letter)");
}

// The index in model.modules (by instance name, byte order) of the module named instance, or
// NO_MODULE.
const std::size_t NO_MODULE = std::size_t(-1);
std::size_t moduleIndex(const ExportModel& model, const std::string& instance) {
    const auto at = std::lower_bound(
        model.modules.begin(), model.modules.end(), instance,
        [](const ExportModule& m, const std::string& name) { return m.instance < name; });
    if (at == model.modules.end() || at->instance != instance) return NO_MODULE;
    return static_cast<std::size_t>(at - model.modules.begin());
}

// Whether the range behind note's bridge gives the same macros as the one before it in notes:
// the same module's range id at the same addresses (one memory through two ports), whose
// macros the header gives once. Equal addresses lie side by side in the map's order.
bool repeatsEarlierNote(const MemoryMap& map, const std::vector<HeaderNote>& notes,
                        const MapRange& r) {
    for (auto n = notes.rbegin(); n != notes.rend(); ++n) {
        const MapRange& other = map.ranges[n->item];
        if (other.base != r.base || other.high != r.high) return false;
        if (other.module == r.module && other.rangeId == r.rangeId) return true;
    }
    return false;
}

// The block's notes (HeaderNote), once its sections are planned: a note stands in the section
// of its range's module when that section has macros.
void planNotes(const ExportModel& model, HeaderBlock& block) {
    const MemoryMap& map = model.processors[block.processor].map;
    std::vector<std::pair<std::size_t, std::uint32_t> > sectionOf;  // (module, section)
    for (std::size_t s = 0; s < block.sections.size(); ++s)
        if (block.sections[s].count > 0)
            sectionOf.emplace_back(block.sections[s].module, static_cast<std::uint32_t>(s));
    std::sort(sectionOf.begin(), sectionOf.end());
    auto sectionFor = [&](const std::string& instance) {
        const std::size_t m = moduleIndex(model, instance);
        const auto at = std::lower_bound(sectionOf.begin(), sectionOf.end(),
                                         std::make_pair(m, std::uint32_t(0)));
        return m != NO_MODULE && at != sectionOf.end() && at->first == m ? at->second
                                                                         : HeaderNote::NO_SECTION;
    };
    for (std::size_t i = 0; i < map.ranges.size(); ++i) {
        const MapRange& r = map.ranges[i];
        if (r.behind == MapRange::NONE || repeatsEarlierNote(map, block.notes, r)) continue;
        HeaderNote note;
        note.section = sectionFor(r.module);
        note.item = static_cast<std::uint32_t>(i);
        note.kind = HeaderNote::BEHIND_BRIDGE;
        block.notes.push_back(note);
    }
    for (std::size_t i = 0; i < map.passedOver.size(); ++i) {
        HeaderNote note;
        note.section = sectionFor(map.passedOver[i].module);
        note.item = static_cast<std::uint32_t>(i);
        note.kind = HeaderNote::PASSED_OVER;
        block.notes.push_back(note);
    }
    std::stable_sort(
        block.notes.begin(), block.notes.end(),
        [](const HeaderNote& a, const HeaderNote& b) { return a.section < b.section; });
}

// A module's sections as blockOf finds them, before their macros are planned.
struct SectionDraft {
    std::vector<std::uint32_t> ranges;  // indexes into the processor's map.ranges
    bool shared = false;                // another section's names may equal some of these
    bool own = false;  // the processor's own section, whose stem is the block's prefix itself
};

class HeaderPlanner {
public:
    HeaderPlanner(const ExportModel& model, const HeaderOptions& options)
        : m_model(model), m_options(options) {}

    HeaderPlan plan() {
        HeaderPlan plan;
        plan.model = &m_model;
        plan.guard = joinSymbol(guardPrefix(), symbolText(stem(m_model.source))) + "_H";
        checkSymbol(m_model, plan.guard, MacroSource());
        std::vector<std::vector<SectionDraft> > drafts(m_model.processors.size());
        std::vector<bool> fpgaShared(m_model.processors.size());
        for (std::size_t i = 0; i < m_model.processors.size(); ++i)
            plan.blocks.push_back(blockOf(i, drafts[i]));
        const bool guardShared = markSharedStems(plan.blocks, drafts, fpgaShared, plan.guard);

        // Each section's own names, in the order the header gives them; the names of shared
        // sections are claimed once every section is planned, in that order too.
        if (guardShared) pend(plan.guard, "", MacroSource());
        for (HeaderBlock& block : plan.blocks) {
            planFpga(plan, block, fpgaShared[block.processor]);
            for (std::size_t s = 0; s < block.sections.size(); ++s)
                planSection(plan, block, block.sections[s], drafts[block.processor][s]);
            for (std::size_t t = 0; t < block.typeSections.size(); ++t)
                planTypeSection(plan, block, block.typeSections[t],
                                drafts[block.processor][block.sections.size() + t].shared);
        }
        claimShared();
        for (HeaderBlock& block : plan.blocks) planNotes(m_model, block);
        return plan;
    }

private:
    static std::string stem(const std::string& file) {
        std::size_t dot = file.find_last_of('.');
        return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
    }

    bool several() const { return m_model.processors.size() > 1; }

    std::string guardPrefix() const {
        if (m_options.prefixGiven) return symbolText(m_options.prefix);
        return m_model.processors.empty() ? "" : symbolText(m_model.processors[0].row.instance);
    }

    // Whether the block's prefix carries the processor's name, so that the processor's own
    // macros take it as their stem (KV_CPU0_USE_FPU, not KV_CPU0_KV_CPU0_USE_FPU).
    bool prefixNamesProcessor() const { return !m_options.prefixGiven || several(); }

    std::string blockPrefix(const ExportProcessor& p) const {
        std::string cpu = symbolText(p.row.instance);
        if (!m_options.prefixGiven) return cpu;
        std::string given = symbolText(m_options.prefix);
        return several() ? joinSymbol(given, cpu) : given;
    }

    // One section per module, by the name its macros carry; a range repeated with the same id
    // and addresses (the same memory through two ports) gives its macros once.
    HeaderBlock blockOf(std::size_t index, std::vector<SectionDraft>& drafts) const {
        const ExportProcessor& p = m_model.processors[index];
        HeaderBlock block;
        block.processor = static_cast<std::uint32_t>(index);
        const std::string prefix = blockPrefix(p);
        block.fpga.stem = joinSymbol(prefix, "FPGA");
        block.macros = 4 + 3 * p.map.ranges.size();
        block.rangeKeys = rangeKeys(p.map);
        std::vector<HeaderSection> sections;
        std::vector<SectionDraft> unsorted;
        std::map<std::string, std::size_t> byInstance;
        for (std::size_t m : p.modules) {
            const ExportModule& module = m_model.modules[m];
            byInstance[module.instance] = sections.size();
            sections.emplace_back();
            const bool own = prefixNamesProcessor() && module.instance == p.row.instance;
            sections.back().stem = own ? prefix : joinSymbol(prefix, symbolText(module.instance));
            sections.back().module = static_cast<std::uint32_t>(m);
            unsorted.emplace_back();
            unsorted.back().own = own;
            block.macros += 2 + module.parameters.size();
        }
        for (std::size_t i = 0; i < p.map.ranges.size(); ++i) {
            const MapRange& r = p.map.ranges[i];
            SectionDraft& d = unsorted[byInstance[r.module]];
            bool repeated = std::any_of(d.ranges.begin(), d.ranges.end(), [&](std::uint32_t o) {
                const MapRange& other = p.map.ranges[o];
                return other.rangeId == r.rangeId && other.base == r.base && other.high == r.high;
            });
            if (!repeated) d.ranges.push_back(static_cast<std::uint32_t>(i));
        }
        std::vector<std::size_t> order(sections.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return sections[a].stem < sections[b].stem;
        });
        for (std::size_t i : order) {
            block.sections.push_back(std::move(sections[i]));
            drafts.push_back(std::move(unsorted[i]));
        }
        addTypeSections(block, prefix, drafts);
        return block;
    }

    // A section for each module type of the map, after the modules' own; their drafts follow
    // the modules' in drafts.
    void addTypeSections(HeaderBlock& block, const std::string& prefix,
                         std::vector<SectionDraft>& drafts) const {
        const std::vector<TypeInstances>& types = m_model.processors[block.processor].byType;
        for (std::size_t t = 0; t < types.size(); ++t) {
            block.typeSections.emplace_back();
            block.typeSections.back().stem = joinSymbol(prefix, symbolText(types[t].type));
            block.typeSections.back().module = static_cast<std::uint32_t>(t);
            drafts.emplace_back();
            block.macros += 1 + 3 * types[t].ranges.size();
        }
    }

    // Names of two sections can be equal only when the stems are equal or one stem and "_"
    // begin the other ("UART" and "UART_0"); only such sections (and the guard, when a stem
    // and "_" begin it) have their names claimed. The names within a section are compared
    // when it is planned. The processor's own stem begins every other stem of its block, so its
    // section is judged by its names instead: those that another stem and "_" begin. Returns
    // whether the guard must be claimed.
    bool markSharedStems(const std::vector<HeaderBlock>& blocks,
                         std::vector<std::vector<SectionDraft> >& drafts,
                         std::vector<bool>& fpgaShared, const std::string& guard) const {
        std::vector<std::pair<std::string_view, std::pair<std::size_t, std::size_t> > > stems;
        const std::size_t NONE = std::size_t(-1);
        stems.push_back({guard, {NONE, 0}});
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            stems.push_back({blocks[b].fpga.stem, {b, NONE}});
            for (std::size_t s = 0; s < blocks[b].sections.size(); ++s)
                stems.push_back({blocks[b].sections[s].stem, {b, s}});
            const std::size_t modules = blocks[b].sections.size();
            for (std::size_t t = 0; t < blocks[b].typeSections.size(); ++t)
                stems.push_back({blocks[b].typeSections[t].stem, {b, modules + t}});
        }
        std::sort(stems.begin(), stems.end());
        bool guardShared = false;
        auto mark = [&](const std::pair<std::size_t, std::size_t>& at) {
            if (at.first == NONE)
                guardShared = true;
            else if (at.second == NONE)
                fpgaShared[at.first] = true;
            else
                drafts[at.first][at.second].shared = true;
        };
        auto own = [&](const std::pair<std::size_t, std::size_t>& at) {
            return at.first != NONE && at.second != NONE && drafts[at.first][at.second].own;
        };
        for (std::size_t i = 0; i < stems.size(); ++i) {
            std::string_view stem = stems[i].first;
            // Whatever stem begins (or equals) follows it in order, before anything else.
            for (std::size_t j = i + 1; j < stems.size(); ++j) {
                std::string_view other = stems[j].first;
                if (other.compare(0, stem.size(), stem) != 0) break;
                if (other.size() == stem.size() ||
                    (other[stem.size()] == '_' && !own(stems[i].second))) {
                    mark(stems[i].second);
                    mark(stems[j].second);
                }
            }
        }
        for (std::size_t b = 0; b < blocks.size(); ++b)
            for (std::size_t s = 0; s < blocks[b].sections.size(); ++s) {
                if (!drafts[b][s].own) continue;
                const std::pair<std::size_t, std::size_t> self(b, s);
                const std::string& stem = blocks[b].sections[s].stem;
                forEachOwnTail(
                    blocks[b], blocks[b].sections[s], drafts[b][s], [&](std::string_view tail) {
                        std::string name = stem + "_";
                        name.append(tail.data(), tail.size());
                        if (name == guard) {
                            mark({NONE, 0});
                            mark(self);
                        }
                        for (std::size_t k = stem.size() + 1; k < name.size(); ++k) {
                            if (name[k] != '_') continue;
                            const std::string_view head(name.data(), k);
                            auto at = std::lower_bound(
                                stems.begin(), stems.end(), head,
                                [](const std::pair<std::string_view,
                                                   std::pair<std::size_t, std::size_t> >& e,
                                   std::string_view h) { return e.first < h; });
                            for (; at != stems.end() && at->first == head; ++at) {
                                mark(at->second);
                                mark(self);
                            }
                        }
                    });
            }
        return guardShared;
    }

    // f(tail) for each macro the section will hold: its parameters, its presence and memory
    // class, its ranges.
    template <class F>
    void forEachOwnTail(const HeaderBlock& block, const HeaderSection& section,
                        const SectionDraft& draft, F f) const {
        const ExportModule& m = m_model.modules[section.module];
        for (std::uint32_t i : m.macroParameters) f(parameterTail(m, i));
        f("EXISTS");
        f("MEMORY_CLASS");
        for (std::uint32_t r : draft.ranges)
            for (const char* part : RANGE_TAILS) {
                const std::string& key = block.rangeKeys[r];
                f(key.empty() ? std::string(part) : key + "_" + part);
            }
    }

    void planFpga(const HeaderPlan& plan, HeaderBlock& block, bool shared) {
        for (std::uint8_t i = 0; i < 4; ++i) {
            const MacroSource source = sourceOf(MacroSource::FPGA, block.processor, 0, 0, i);
            std::string name = block.fpga.stem + "_" + FPGA_TAILS[i];
            checkSymbol(m_model, name, source);
            m_sources.push_back(source);
        }
        finishSection(plan, block, block.fpga, shared);
    }

    void planSection(const HeaderPlan& plan, HeaderBlock& block, HeaderSection& section,
                     const SectionDraft& draft) {
        const std::uint32_t cpu = block.processor;
        const ExportProcessor& p = m_model.processors[cpu];
        for (std::uint32_t r : draft.ranges) {
            const MapRange& range = p.map.ranges[r];
            if (range.module.empty())
                throw ToolError(EXIT_FAILED,
                                m_model.inputName + ": range " + rangeLabel(range) + " of " +
                                    commentText(p.row.instance) +
                                    " names no module, so it has no name in the header");
            if (range.high < range.base)
                throw ToolError(EXIT_FAILED, m_model.inputName + ": range " + rangeLabel(range) +
                                                 " of " + commentText(p.row.instance) +
                                                 " ends at " + hex32(range.high) +
                                                 ", below its base " + hex32(range.base));
            checkSymbol(m_model, joinSymbol(section.stem, block.rangeKeys[r]),
                        sourceOf(MacroSource::RANGE, cpu, 0, r));
            for (std::uint8_t part = 0; part < 3; ++part)
                m_sources.push_back(sourceOf(MacroSource::RANGE, cpu, section.module, r, part));
        }
        const ExportModule& m = m_model.modules[section.module];
        if (m.exists) {
            const MacroSource exists = sourceOf(MacroSource::EXISTS, cpu, section.module);
            checkSymbol(m_model, section.stem, exists);
            m_sources.push_back(exists);
            if (m.memoryClass != "OTHER" || m.moduleClass == "MEMORY_CNTLR")
                m_sources.push_back(sourceOf(MacroSource::MEMORY_CLASS, cpu, section.module));
        }
        finishSection(plan, block, section, draft.shared, m.exists ? &m : nullptr);
    }

    void planTypeSection(const HeaderPlan& plan, HeaderBlock& block, HeaderSection& section,
                         bool shared) {
        const std::uint32_t cpu = block.processor;
        checkSymbol(m_model, section.stem, sourceOf(MacroSource::BY_TYPE, cpu, section.module));
        forEachTypeMacro(m_model, block, section, [&](const PlannedMacro& m) {
            m_sources.push_back(sourceOf(m.kind, cpu, section.module, m.item, m.detail));
        });
        finishSection(plan, block, section, shared);
    }

    // Puts the section's macros in name order; two equal names are a collision. Every name is
    // the stem, "_" and a tail, so the tails alone decide. The macros of m_sources are sorted
    // here; the parameters of module (when given) come sorted by tail from the model and are
    // merged in, a macro of m_sources first where tails are equal. The names of a shared
    // section are noted for claiming.
    void finishSection(const HeaderPlan& plan, const HeaderBlock& block, HeaderSection& section,
                       bool shared, const ExportModule* module = nullptr) {
        m_names.clear();
        std::vector<Named>& named = m_named;
        named.clear();
        for (const MacroSource& source : m_sources) {
            const std::size_t offset = m_names.size();
            appendMacroTail(m_names, plan, block, section, plannedOf(source));
            named.push_back(Named{offset, m_names.size() - offset, source});
        }
        auto text = [this](const Named& n) {
            return std::string_view(m_names).substr(n.offset, n.length);
        };
        std::sort(named.begin(), named.end(),
                  [&](const Named& a, const Named& b) { return text(a) < text(b); });

        // The parameters come in order from the model; each other macro is placed among them
        // by a binary search, so a parameter's name is read only where another lies near it.
        const ItemSpan<std::uint32_t> params =
            module ? module->macroParameters : ItemSpan<std::uint32_t>();
        bool repeated = module && module->tailRepeated;
        for (std::size_t i = 1; i < named.size(); ++i)
            repeated = repeated || text(named[i]) == text(named[i - 1]);
        section.withParameters = module != nullptr;
        section.others.clear();
        section.others.reserve(named.size());
        std::size_t longest = module ? module->longestTail : 0;
        std::size_t from = 0;
        for (const Named& n : named) {
            const std::string_view tail = text(n);
            const std::size_t at = static_cast<std::size_t>(
                std::lower_bound(params.begin() + static_cast<std::ptrdiff_t>(from), params.end(),
                                 tail,
                                 [module](std::uint32_t p, std::string_view t) {
                                     return parameterTail(*module, p) < t;
                                 }) -
                params.begin());
            repeated =
                repeated || (at < params.size() && parameterTail(*module, params[at]) == tail);
            from = at;
            OtherMacro other;
            other.macro = plannedOf(n.source);
            other.parametersBefore = static_cast<std::uint32_t>(at);
            section.others.push_back(other);
            longest = std::max(longest, tail.size());
        }
        section.count = named.size() + params.size();
        if (repeated) reportCollision(plan, block, section, module);
        m_sources.clear();

        const std::string head = section.stem + "_";
        section.width = head.size() + longest;
        if (!shared) return;
        forEachMacro(m_model, section, [&](const PlannedMacro& m) {
            const MacroSource source =
                sourceOf(m.kind, block.processor, section.module, m.item, m.detail);
            const std::size_t at = m_names.size();
            appendMacroTail(m_names, plan, block, section, m);
            pend(head, std::string_view(m_names).substr(at), source);
        });
    }

    // Throws the collision of a section that has one: the first two equal names once all its
    // macros are sorted together, in the order they were listed (m_sources, then the
    // parameters in document order).
    [[noreturn]] void reportCollision(const HeaderPlan& plan, const HeaderBlock& block,
                                      const HeaderSection& section, const ExportModule* module) {
        std::vector<MacroSource> all = m_sources;
        for (std::uint32_t i = 0; module && i < module->parameters.size(); ++i)
            if (givesMacro(*module, i))
                all.push_back(sourceOf(MacroSource::PARAMETER, block.processor, section.module, i));
        std::string names;
        std::vector<Named> named;
        for (const MacroSource& source : all) {
            const std::size_t offset = names.size();
            appendMacroTail(names, plan, block, section, plannedOf(source));
            named.push_back(Named{offset, names.size() - offset, source});
        }
        auto text = [&names](const Named& n) {
            return std::string_view(names).substr(n.offset, n.length);
        };
        std::sort(named.begin(), named.end(),
                  [&](const Named& x, const Named& y) { return text(x) < text(y); });
        for (std::size_t i = 1; i < named.size(); ++i)
            if (text(named[i]) == text(named[i - 1]))
                collision(m_model, section.stem + "_" + std::string(text(named[i])),
                          named[i - 1].source, named[i].source);
        throw std::logic_error("a repeated macro name that sorting does not find");
    }

    void pend(std::string_view head, std::string_view tail, const MacroSource& source) {
        m_pending.push_back(Pending{m_claimed.size(), head.size() + tail.size(), source});
        m_claimed += head;
        m_claimed += tail;
    }

    void claimShared() {
        NameRegistry names(m_claimed, m_pending.size());
        for (std::size_t i = 0; i < m_pending.size(); ++i) {
            const Pending& c = m_pending[i];
            const std::uint32_t held =
                names.claim(c.offset, c.length, static_cast<std::uint32_t>(i));
            if (held != NameRegistry::FREE)
                collision(m_model, std::string_view(m_claimed).substr(c.offset, c.length),
                          m_pending[held].source, c.source);
        }
    }

    struct Pending {
        std::size_t offset, length;  // in m_claimed
        MacroSource source;
    };

    // A macro of the section being planned, its name in m_names.
    struct Named {
        std::size_t offset, length;
        MacroSource source;
    };

    const ExportModel& m_model;
    const HeaderOptions& m_options;
    std::string m_names;  // the names of the section being planned
    std::vector<Named> m_named;
    std::vector<MacroSource> m_sources;  // the macros of the section being planned, but for
                                         // its parameters
    std::string m_claimed;
    std::vector<Pending> m_pending;
};

}  // namespace

bool isUsablePrefix(const std::string& prefix) {
    return prefix.empty() || isSymbolName(symbolText(prefix));
}

HeaderPlan planCHeader(const ExportModel& model, const HeaderOptions& options) {
    return HeaderPlanner(model, options).plan();
}

void appendMacroTail(std::string& out, const HeaderPlan& plan, const HeaderBlock& block,
                     const HeaderSection& section, const PlannedMacro& source) {
    switch (source.kind) {
        case MacroSource::GUARD: break;
        case MacroSource::FPGA: out += FPGA_TAILS[source.detail]; break;
        case MacroSource::RANGE: {
            const std::string& key = block.rangeKeys[source.item];
            if (!key.empty()) {
                out += key;
                out += '_';
            }
            out += RANGE_TAILS[source.detail];
            break;
        }
        case MacroSource::EXISTS: out += "EXISTS"; break;
        case MacroSource::MEMORY_CLASS: out += "MEMORY_CLASS"; break;
        case MacroSource::PARAMETER:
            out += parameterTail(plan.model->modules[section.module], source.item);
            break;
        case MacroSource::BY_TYPE:
            if (source.detail == 0) {
                out += "COUNT";
                break;
            }
            out += "INST_";
            appendDecimal(out, source.item);
            out += '_';
            out += RANGE_TAILS[source.detail - 1];
            break;
    }
}

std::vector<std::size_t> pieceCuts(const std::vector<HeaderBlock>& blocks) {
    const std::size_t PIECE_MACROS = 8192;  // about half a megabyte of header text
    std::vector<std::size_t> cuts(1, 0);
    std::size_t sum = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        sum += blocks[i].macros;
        if (sum >= PIECE_MACROS && i + 1 < blocks.size()) {
            cuts.push_back(i + 1);
            sum = 0;
        }
    }
    cuts.push_back(blocks.size());
    return cuts;
}

}  // namespace Tool
}  // namespace TarvoHwDb
