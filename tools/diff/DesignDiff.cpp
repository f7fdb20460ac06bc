// The comparison behind `diff`. Each side is read into sorted lists and the two are walked
// together, so the cost grows as n log n in the size of the descriptions, never pairwise (debug
// reach costs what the library's own query for it costs).
//
// What each kind holds (kind, instance, field: old and new):
//   fpga     -, format_version|architecture|device|package|speed_grade: text
//   modules  module, "" (added or removed): MODULE;  type|version|class: text
//   params   module, parameter name: text (modules that both sides hold)
//   memmap   processor, peripherals: text;  ranges: RANGE;  "" (a processor on one side): MAP
//            module, memory_class: text
//   debug    debug module, "" (added or removed): LIST of the processors it reaches;
//            reaches: text (one processor more or less)
//
// Modules are read from the loaded tree, as the library answers: of modules that share a
// name, the first in document order. Peripherals, ranges, memory classes and debug reach come
// from the library's own queries, so the layout (and everything else that is form) drops out.
#include "diff/DesignDiff.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include "design/DesignModel.h"
#include "design/ParameterListing.h"
#include "output/NumberNotation.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

const char* const KIND_NAMES[DIFF_KIND_COUNT] = {"fpga", "modules", "params", "memmap", "debug"};

std::string text(const StringBase& s) {
    return std::string(s.c_str(), s.length());
}

bool textLess(const char* a, const char* b) {
    return std::strcmp(a, b) < 0;
}

// ---- numbers --------------------------------------------------------------------------------

// The value of text when it is blanks, "0x"/"0X" and hex digits or decimal digits, blanks, and
// fits in 64 bits.
bool readNumber(const char* s, std::uint64_t& value) {
    return readUnsigned64(s, &value);
}

// ---- modules --------------------------------------------------------------------------------

struct ModuleRef {
    const char* instance;
    const XmlElement* element;
};

// Every MODULE under a MODULES child of the document element, sorted by name; of modules that
// share a name only the first in document order.
std::vector<ModuleRef> sortedModules(const DescriptionView& view) {
    std::vector<ModuleRef> modules;
    modules.reserve(view.modules().size());
    for (const DescriptionModule& m : view.modules()) modules.push_back({m.instance, m.element});
    std::stable_sort(modules.begin(), modules.end(), [](const ModuleRef& a, const ModuleRef& b) {
        return textLess(a.instance, b.instance);
    });
    modules.erase(std::unique(modules.begin(), modules.end(),
                              [](const ModuleRef& a, const ModuleRef& b) {
                                  return std::strcmp(a.instance, b.instance) == 0;
                              }),
                  modules.end());
    return modules;
}

ModuleFacts factsOf(const XmlElement& module) {
    return {attributeOrEmpty(module, "MODTYPE"), attributeOrEmpty(module, "HWVERSION"),
            attributeOrEmpty(module, "MODCLASS")};
}

typedef std::vector<std::pair<const char*, const char*> > ParameterRefs;  // (NAME, VALUE)

// A module's parameters by name; of parameters that share a name only the first, which is the
// one GetParameterStrValue reads.
ParameterRefs sortedParameters(const XmlElement& module, bool flat) {
    ParameterRefs refs;
    forEachParameterElement(module, flat, [&refs](const XmlElement& p) {
        refs.emplace_back(attributeOrEmpty(p, "NAME"), attributeOrEmpty(p, "VALUE"));
    });
    auto byName = [](const ParameterRefs::value_type& a, const ParameterRefs::value_type& b) {
        return textLess(a.first, b.first);
    };
    std::stable_sort(refs.begin(), refs.end(), byName);
    refs.erase(
        std::unique(refs.begin(), refs.end(),
                    [](const ParameterRefs::value_type& a, const ParameterRefs::value_type& b) {
                        return std::strcmp(a.first, b.first) == 0;
                    }),
        refs.end());
    return refs;
}

// ---- memory maps ----------------------------------------------------------------------------

auto rangeKey(const MapRange& r) -> decltype(std::tie(r.module, r.rangeId)) {
    return std::tie(r.module, r.rangeId);
}

// The text of an invalid range's address as written: valid ranges compare by their numbers
// (the notation is form), invalid ones by what is written.
const std::string& writtenIfInvalid(const MapRange& r, const std::string& text) {
    static const std::string none;
    return r.valid ? none : text;
}

auto rangeTuple(const MapRange& r) {
    return std::forward_as_tuple(r.module, r.rangeId, r.valid, r.base, r.high,
                                 writtenIfInvalid(r, r.baseText), writtenIfInvalid(r, r.highText),
                                 r.rangeType, r.accessType, r.accessPerm);
}

bool rangeLess(const MapRange& a, const MapRange& b) {
    return rangeTuple(a) < rangeTuple(b);
}

// Every range of a processor's map, as the tool's model reads it, sorted by module, range name
// and address.
std::vector<MapRange> sortedRanges(const LoadResult& loaded, const std::string& processor) {
    std::vector<MapRange> ranges = readMapRanges(loaded, processor, RangeFilter()).ranges;
    std::sort(ranges.begin(), ranges.end(), rangeLess);
    return ranges;
}

std::vector<std::string> sortedTexts(const StringList& list, bool unique) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const StringBase& s : list) out.push_back(text(s));
    std::sort(out.begin(), out.end());
    if (unique) out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<std::string> peripheralsOf(const HwDb& db, const std::string& processor) {
    if (!isQueryableName(processor)) return {};
    return sortedTexts(db.GetPeripherals(processor.c_str()), true);
}

// Walks two sorted lists together: both(a, b) for items that compare equal, onlyOld(a) and
// onlyNew(b) for the rest, in sorted order.
template <class T, class Less, class Both, class OnlyOld, class OnlyNew>
void mergeWalk(const std::vector<T>& a, const std::vector<T>& b, Less less, Both both,
               OnlyOld onlyOld, OnlyNew onlyNew) {
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && less(a[i], b[j]))) {
            onlyOld(a[i++]);
        } else if (i == a.size() || less(b[j], a[i])) {
            onlyNew(b[j++]);
        } else {
            both(a[i++], b[j++]);
        }
    }
}

DiffValue textValue(const std::string& s) {
    DiffValue v;
    v.shape = DiffValue::TEXT;
    v.text = s;
    return v;
}

DiffValue rangeValue(const MapRange& r) {
    DiffValue v;
    v.shape = DiffValue::RANGE;
    v.range = r;
    return v;
}

// ---- the walk -------------------------------------------------------------------------------

struct Side {
    const LoadResult* load;
    const HwDb& db() const { return *load->db; }
    bool flat() const { return load->view->flatLayout(); }
    std::vector<ModuleRef> modules;
    std::vector<std::string> processors;
};

class Differ {
public:
    Differ(const LoadResult& oldSide, const LoadResult& newSide, const DiffOptions& options,
           ChangeSink& sink)
        : m_options(options), m_sink(sink) {
        m_old.load = &oldSide;
        m_new.load = &newSide;
    }

    DiffCounts run() {
        for (Side* side : {&m_old, &m_new}) {
            side->modules = sortedModules(*side->load->view);
            side->processors = sortedTexts(side->db().GetProcessors(), true);
        }
        if (wants(DIFF_FPGA)) diffFpga();
        if (wants(DIFF_MODULES)) diffModules();
        if (wants(DIFF_PARAMS)) diffParameters();
        if (wants(DIFF_MEMMAP)) diffMemoryMaps();
        if (wants(DIFF_DEBUG)) diffDebugModules();
        return m_counts;
    }

private:
    bool wants(DiffKind kind) const { return m_options.kinds[kind]; }

    void emit(const Change& change) {
        switch (change.type) {
            case CHANGE_ADDED: ++m_counts.added; break;
            case CHANGE_REMOVED: ++m_counts.removed; break;
            default: ++m_counts.changed; break;
        }
        m_sink.add(change);
    }

    static Change make(DiffKind kind, ChangeType type, const std::string& instance,
                       const std::string& field) {
        Change c;
        c.kind = kind;
        c.type = type;
        c.instance = instance;
        c.field = field;
        return c;
    }

    // hasInstance is false for what belongs to the whole design (the FPGA).
    void emitText(DiffKind kind, const std::string& instance, const std::string& field,
                  const std::string& before, const std::string& after, bool hasInstance = true) {
        if (before == after) return;
        Change c = make(kind, CHANGE_CHANGED, instance, field);
        c.hasInstance = hasInstance;
        c.oldValue = textValue(before);
        c.newValue = textValue(after);
        emit(c);
    }

    void diffFpga() {
        const HwDb& a = m_old.db();
        const HwDb& b = m_new.db();
        const std::pair<const char*, StringBase (HwDb::*)() const> fields[] = {
            {"format_version", &HwDb::GetHwSpecVersion},
            {"architecture", &HwDb::GetFPGAArchitecture},
            {"device", &HwDb::GetFPGADevice},
            {"package", &HwDb::GetFPGAPackage},
            {"speed_grade", &HwDb::GetFPGASpeedGrade}};
        for (const auto& field : fields)
            emitText(DIFF_FPGA, "", field.first, text((a.*field.second)()),
                     text((b.*field.second)()), false);
    }

    static bool refLess(const ModuleRef& a, const ModuleRef& b) {
        return textLess(a.instance, b.instance);
    }

    template <class Both, class OnlyOld, class OnlyNew>
    void walkModules(Both both, OnlyOld onlyOld, OnlyNew onlyNew) {
        mergeWalk(m_old.modules, m_new.modules, refLess, both, onlyOld, onlyNew);
    }

    void diffModules() {
        std::map<std::string, std::string> partners = likelyRenames();
        m_counts.renames = partners.size() / 2;
        auto comeOrGo = [&](const ModuleRef& m, ChangeType type) {
            Change c = make(DIFF_MODULES, type, m.instance, "");
            DiffValue& v = type == CHANGE_ADDED ? c.newValue : c.oldValue;
            v.shape = DiffValue::MODULE;
            v.module = factsOf(*m.element);
            auto partner = partners.find(c.instance);
            if (partner != partners.end()) c.renamePartner = partner->second;
            emit(c);
        };
        walkModules(
            [&](const ModuleRef& a, const ModuleRef& b) {
                ModuleFacts before = factsOf(*a.element), after = factsOf(*b.element);
                emitText(DIFF_MODULES, a.instance, "type", before.type, after.type);
                emitText(DIFF_MODULES, a.instance, "version", before.version, after.version);
                emitText(DIFF_MODULES, a.instance, "class", before.moduleClass, after.moduleClass);
            },
            [&](const ModuleRef& a) { comeOrGo(a, CHANGE_REMOVED); },
            [&](const ModuleRef& b) { comeOrGo(b, CHANGE_ADDED); });
    }

    // What a renamed module keeps: its type and the ranges that processors see of it. A
    // module that no processor sees has nothing but its type to go by, so for it the version,
    // the class and the parameters (numbers by value) must be the same as well.
    struct Signature {
        std::string type;
        std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t> > ranges;
        std::vector<std::string> details;
        bool operator<(const Signature& o) const {
            return std::tie(type, ranges, details) < std::tie(o.type, o.ranges, o.details);
        }
    };

    static std::vector<std::string> detailsOf(const XmlElement& module, bool flat) {
        std::vector<std::string> details{attributeOrEmpty(module, "HWVERSION"),
                                         attributeOrEmpty(module, "MODCLASS")};
        for (const auto& p : sortedParameters(module, flat)) {
            std::uint64_t number = 0;
            details.push_back(std::string(p.first) + "=" +
                              (readNumber(p.second, number) ? "#" + std::to_string(number)
                                                            : std::string("'") + p.second));
        }
        return details;
    }

    // The signatures of the named modules of one side, from every processor's map.
    std::map<std::string, Signature> signatures(const Side& side,
                                                const std::vector<const ModuleRef*>& modules) {
        std::map<std::string, Signature> out;
        for (const ModuleRef* m : modules)
            out[m->instance].type = attributeOrEmpty(*m->element, "MODTYPE");
        for (const std::string& processor : side.processors)
            for (const MapRange& r : sortedRanges(*side.load, processor)) {
                auto found = out.find(r.module);
                if (found != out.end())
                    found->second.ranges.emplace_back(r.rangeId, r.base, r.high);
            }
        for (const ModuleRef* m : modules) {
            Signature& signature = out[m->instance];
            std::sort(signature.ranges.begin(), signature.ranges.end());
            if (signature.ranges.empty()) signature.details = detailsOf(*m->element, side.flat());
        }
        return out;
    }

    // A module removed and one added whose signatures match each other and no other module
    // removed or added: each name mapped to the other.
    std::map<std::string, std::string> likelyRenames() {
        std::vector<const ModuleRef*> gone, come;
        walkModules([](const ModuleRef&, const ModuleRef&) {},
                    [&](const ModuleRef& a) { gone.push_back(&a); },
                    [&](const ModuleRef& b) { come.push_back(&b); });
        std::map<std::string, std::string> partners;
        if (gone.empty() || come.empty()) return partners;
        std::map<Signature, std::vector<std::string> > before, after;
        for (const auto& entry : signatures(m_old, gone))
            before[entry.second].push_back(entry.first);
        for (const auto& entry : signatures(m_new, come))
            after[entry.second].push_back(entry.first);
        for (const auto& entry : before) {
            auto match = after.find(entry.first);
            if (entry.second.size() != 1 || match == after.end() || match->second.size() != 1)
                continue;
            partners[entry.second[0]] = match->second[0];
            partners[match->second[0]] = entry.second[0];
        }
        return partners;
    }

    void diffParameters() {
        walkModules(
            [&](const ModuleRef& a, const ModuleRef& b) {
                diffModuleParameters(a.instance, sortedParameters(*a.element, m_old.flat()),
                                     sortedParameters(*b.element, m_new.flat()));
            },
            [](const ModuleRef&) {}, [](const ModuleRef&) {});
    }

    void diffModuleParameters(const std::string& instance, const ParameterRefs& before,
                              const ParameterRefs& after) {
        typedef ParameterRefs::value_type Ref;
        auto one = [&](const Ref& p, ChangeType type) {
            Change c = make(DIFF_PARAMS, type, instance, p.first);
            (type == CHANGE_ADDED ? c.newValue : c.oldValue) = textValue(p.second);
            emit(c);
        };
        mergeWalk(
            before, after, [](const Ref& a, const Ref& b) { return textLess(a.first, b.first); },
            [&](const Ref& a, const Ref& b) {
                if (sameParameterValue(a.second, b.second)) return;
                Change c = make(DIFF_PARAMS, CHANGE_CHANGED, instance, a.first);
                c.oldValue = textValue(a.second);
                c.newValue = textValue(b.second);
                emit(c);
            },
            [&](const Ref& a) { one(a, CHANGE_REMOVED); },
            [&](const Ref& b) { one(b, CHANGE_ADDED); });
    }

    void diffMemoryMaps() {
        std::vector<Change> changes;
        auto keep = [&changes](Change c) { changes.push_back(std::move(c)); };
        mergeWalk(
            m_old.processors, m_new.processors, std::less<std::string>(),
            [&](const std::string& p, const std::string&) {
                diffPeripherals(p, keep);
                diffRanges(p, keep);
            },
            [&](const std::string& p) { keep(processorComesOrGoes(m_old, p, CHANGE_REMOVED)); },
            [&](const std::string& p) { keep(processorComesOrGoes(m_new, p, CHANGE_ADDED)); });
        walkModules(
            [&](const ModuleRef& a, const ModuleRef& b) {
                // The class follows from the type alone.
                if (std::strcmp(attributeOrEmpty(*a.element, "MODTYPE"),
                                attributeOrEmpty(*b.element, "MODTYPE")) == 0)
                    return;
                std::string before =
                    text(m_old.db().ClassifyMemory(attributeOrEmpty(*a.element, "MODTYPE")));
                std::string after =
                    text(m_new.db().ClassifyMemory(attributeOrEmpty(*b.element, "MODTYPE")));
                if (before == after) return;
                Change c = make(DIFF_MEMMAP, CHANGE_CHANGED, a.instance, "memory_class");
                c.oldValue = textValue(before);
                c.newValue = textValue(after);
                keep(c);
            },
            [](const ModuleRef&) {}, [](const ModuleRef&) {});
        std::stable_sort(changes.begin(), changes.end(),
                         [](const Change& a, const Change& b) { return a.instance < b.instance; });
        for (const Change& c : changes) emit(c);
    }

    Change processorComesOrGoes(const Side& side, const std::string& processor, ChangeType type) {
        Change c = make(DIFF_MEMMAP, type, processor, "");
        DiffValue& v = type == CHANGE_ADDED ? c.newValue : c.oldValue;
        v.shape = DiffValue::MAP;
        v.peripheralCount = peripheralsOf(side.db(), processor).size();
        v.rangeCount = sortedRanges(*side.load, processor).size();
        return c;
    }

    template <class Keep>
    void diffPeripherals(const std::string& processor, Keep keep) {
        auto one = [&](const std::string& name, ChangeType type) {
            Change c = make(DIFF_MEMMAP, type, processor, "peripherals");
            (type == CHANGE_ADDED ? c.newValue : c.oldValue) = textValue(name);
            keep(c);
        };
        mergeWalk(
            peripheralsOf(m_old.db(), processor), peripheralsOf(m_new.db(), processor),
            std::less<std::string>(), [](const std::string&, const std::string&) {},
            [&](const std::string& n) { one(n, CHANGE_REMOVED); },
            [&](const std::string& n) { one(n, CHANGE_ADDED); });
    }

    template <class Keep>
    void diffRanges(const std::string& processor, Keep keep) {
        const std::vector<MapRange> before = sortedRanges(*m_old.load, processor);
        const std::vector<MapRange> after = sortedRanges(*m_new.load, processor);
        auto one = [&](const MapRange& r, ChangeType type) {
            Change c = make(DIFF_MEMMAP, type, processor, "ranges");
            (type == CHANGE_ADDED ? c.newValue : c.oldValue) = rangeValue(r);
            keep(c);
        };
        // Ranges of one module and name are matched as whole records first; what is left is
        // paired in address order, and the pairs moved, resized or otherwise changed.
        std::size_t i = 0, j = 0;
        while (i < before.size() || j < after.size()) {
            std::size_t iEnd = i, jEnd = j;
            const MapRange& lead =
                j == after.size() ||
                        (i < before.size() && !(rangeKey(after[j]) < rangeKey(before[i])))
                    ? before[i]
                    : after[j];
            while (iEnd < before.size() && rangeKey(before[iEnd]) == rangeKey(lead)) ++iEnd;
            while (jEnd < after.size() && rangeKey(after[jEnd]) == rangeKey(lead)) ++jEnd;
            std::vector<MapRange> gone, come;
            std::set_difference(before.begin() + i, before.begin() + iEnd, after.begin() + j,
                                after.begin() + jEnd, std::back_inserter(gone), rangeLess);
            std::set_difference(after.begin() + j, after.begin() + jEnd, before.begin() + i,
                                before.begin() + iEnd, std::back_inserter(come), rangeLess);
            const std::size_t pairs = std::min(gone.size(), come.size());
            for (std::size_t k = 0; k < pairs; ++k) keep(rangeChange(processor, gone[k], come[k]));
            for (std::size_t k = pairs; k < gone.size(); ++k) one(gone[k], CHANGE_REMOVED);
            for (std::size_t k = pairs; k < come.size(); ++k) one(come[k], CHANGE_ADDED);
            i = iEnd;
            j = jEnd;
        }
    }

    static Change rangeChange(const std::string& processor, const MapRange& a, const MapRange& b) {
        // Addresses as numbers where both are valid, as written where one is not.
        const bool numbers = a.valid && b.valid;
        const bool moved = numbers ? a.base != b.base : a.baseText != b.baseText;
        const bool resized = numbers ? a.high != b.high : a.highText != b.highText;
        ChangeType type = moved ? CHANGE_MOVED : resized ? CHANGE_RESIZED : CHANGE_CHANGED;
        Change c = make(DIFF_MEMMAP, type, processor, "ranges");
        c.oldValue = rangeValue(a);
        c.newValue = rangeValue(b);
        return c;
    }

    // Debug modules by name, each with the processors it reaches, sorted (a processor on
    // several ports appears once per port).
    typedef std::pair<std::string, std::vector<std::string> > DebugReach;

    static std::vector<DebugReach> debugReach(const HwDb& db) {
        std::vector<DebugReach> out;
        for (const std::string& name : sortedTexts(db.GetDebugComponents(), true)) {
            std::vector<std::string> reached;
            if (isQueryableName(name))
                reached = sortedTexts(db.GetDebugConnectedProcessors(name.c_str()), false);
            out.emplace_back(name, std::move(reached));
        }
        return out;
    }

    void diffDebugModules() {
        auto byName = [](const DebugReach& a, const DebugReach& b) { return a.first < b.first; };
        auto comeOrGo = [&](const DebugReach& d, ChangeType type) {
            Change c = make(DIFF_DEBUG, type, d.first, "");
            DiffValue& v = type == CHANGE_ADDED ? c.newValue : c.oldValue;
            v.shape = DiffValue::LIST;
            v.list = d.second;
            emit(c);
        };
        mergeWalk(
            debugReach(m_old.db()), debugReach(m_new.db()), byName,
            [&](const DebugReach& a, const DebugReach& b) {
                auto one = [&](const std::string& processor, ChangeType type) {
                    Change c = make(DIFF_DEBUG, type, a.first, "reaches");
                    (type == CHANGE_ADDED ? c.newValue : c.oldValue) = textValue(processor);
                    emit(c);
                };
                std::vector<std::string> gone, come;
                std::set_difference(a.second.begin(), a.second.end(), b.second.begin(),
                                    b.second.end(), std::back_inserter(gone));
                std::set_difference(b.second.begin(), b.second.end(), a.second.begin(),
                                    a.second.end(), std::back_inserter(come));
                // One sorted walk, so a processor gone and one come stay in name order.
                mergeWalk(
                    gone, come, std::less<std::string>(),
                    [&](const std::string&, const std::string&) {},
                    [&](const std::string& p) { one(p, CHANGE_REMOVED); },
                    [&](const std::string& p) { one(p, CHANGE_ADDED); });
            },
            [&](const DebugReach& a) { comeOrGo(a, CHANGE_REMOVED); },
            [&](const DebugReach& b) { comeOrGo(b, CHANGE_ADDED); });
    }

    Side m_old, m_new;
    const DiffOptions& m_options;
    ChangeSink& m_sink;
    DiffCounts m_counts;
};

}  // namespace

const char* diffKindName(DiffKind kind) {
    return kind < DIFF_KIND_COUNT ? KIND_NAMES[kind] : "";
}

bool diffKindFromName(const std::string& word, DiffKind& kind) {
    for (int k = 0; k < DIFF_KIND_COUNT; ++k)
        if (word == KIND_NAMES[k]) {
            kind = DiffKind(k);
            return true;
        }
    return false;
}

const char* changeTypeName(ChangeType type) {
    switch (type) {
        case CHANGE_ADDED: return "added";
        case CHANGE_REMOVED: return "removed";
        case CHANGE_CHANGED: return "changed";
        case CHANGE_MOVED: return "moved";
        case CHANGE_RESIZED: return "resized";
    }
    return "changed";
}

bool sameParameterValue(const char* a, const char* b) {
    if (std::strcmp(a, b) == 0) return true;
    std::uint64_t x = 0, y = 0;
    return readNumber(a, x) && readNumber(b, y) && x == y;
}

DiffCounts diffDescriptions(const LoadResult& oldSide, const LoadResult& newSide,
                            const DiffOptions& options, ChangeSink& sink) {
    return Differ(oldSide, newSide, options, sink).run();
}

}  // namespace Tool
}  // namespace TarvoHwDb
