// The ranges of every memory map: numbers that read as addresses, ranges a bus decoder can
// decode, and ranges that claim the same addresses.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "design/DesignModel.h"
#include "hwdb/DescriptionView.h"
#include "lint/Checks.h"
#include "output/TextOutput.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

const unsigned INSTRUCTION_SIDE = 1, DATA_SIDE = 2;

// A range of a map where it stands in the file: the tool's one address record (valid when its
// addresses read as numbers and its base is at or below its high address) and what the overlap
// check needs besides.
struct Span : AddressSpan {
    const XmlElement* element = nullptr;
    const char* instance = "";
    unsigned sides = 0;   // the buses that see it: instruction, data or (access unknown) both
    bool bridge = false;  // MEMTYPE "BRIDGE": a window onto the ranges behind a bridge
};

std::string valueText(const char* text) {
    std::string t = cell(text);
    if (t.size() > 64) {
        std::size_t cut = 61;
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
        t = t.substr(0, cut) + "...";  // never inside a character
    }
    return "\"" + t + "\"";
}

std::string rangeOwner(const char* instance) {
    return *instance ? "of " + quoted(instance) : "without INSTANCE";
}

std::string spanText(const Span& s) {
    return "range " + hex32(s.base) + "-" + hex32(s.high) + " " + rangeOwner(s.instance);
}

bool isTrue(const XmlElement& e, const char* name) {
    return std::strcmp(attributeOrEmpty(e, name), "TRUE") == 0;
}

unsigned sidesOf(const XmlElement& range) {
    unsigned sides = (isTrue(range, "IS_INSTRUCTION") ? INSTRUCTION_SIDE : 0) |
                     (isTrue(range, "IS_DATA") ? DATA_SIDE : 0);
    return sides ? sides : INSTRUCTION_SIDE | DATA_SIDE;
}

class MapChecker {
public:
    MapChecker(const LintDesign& design, Reporter& reporter)
        : m_design(design), m_reporter(reporter) {}

    void check(const LintModule& owner) {
        std::vector<const XmlElement*> ranges = m_design.memoryRanges(owner);
        if (ranges.empty() && !owner.processor) return;
        m_mapName = "in the memory map of " + quoted(owner.instance);
        bool memory = false;  // a memory range in the map, valid or not
        std::vector<Span> spans;
        for (const XmlElement* range : ranges) {
            Span s;
            s.element = range;
            s.instance = attributeOrEmpty(*range, "INSTANCE");
            std::uint32_t first = 0, last = 0;
            const bool base = readAddress(*range, "BASEVALUE", "base", &first);
            const bool high = readAddress(*range, "HIGHVALUE", "high", &last);
            s.setBounds(first, last);
            const LintModule* module = rangeModule(*range, s.instance);
            checkNamedParameter(*range, module, "BASENAME", "base", base ? &first : nullptr);
            checkNamedParameter(*range, module, "HIGHNAME", "high", high ? &last : nullptr);
            const bool passedOver = m_design.passedOver(*range);
            if (passedOver) reportPassedOver(*range, s.instance);
            const char* type = attributeOrEmpty(*range, "MEMTYPE");
            if (!passedOver && std::strcmp(type, "MEMORY") == 0) memory = true;
            if (!base || !high || !checkShape(s) || passedOver) continue;  // not in the map
            s.sides = sidesOf(*range);
            s.bridge = std::strcmp(type, "BRIDGE") == 0;
            spans.push_back(s);
        }
        if (owner.processor && !memory)
            m_reporter.report(CheckId::ProcessorWithoutMemory, m_design.at(*owner.element),
                              "processor " + quoted(owner.instance) +
                                  " has no memory range in its memory map; a program for it " +
                                  "has nowhere to live");
        if (m_reporter.wants(CheckId::OverlappingRanges)) checkOverlaps(spans);
    }

private:
    // Whether the attribute reads as an address; reports why not.
    bool readAddress(const XmlElement& range, const char* attribute, const char* role,
                     std::uint32_t* value) {
        const char* text = range.getAttribute(attribute);
        const UnsignedValue read = unsignedValueOf(readNumberText(text));
        *value = read.value;
        const NumberKind kind = read.kind;
        if (kind == NumberKind::Number) return true;
        const char* instance = attributeOrEmpty(range, "INSTANCE");
        std::string subject = "the " + std::string(role) + " address of the range " +
                              rangeOwner(instance) + " " + m_mapName;
        std::string message;
        if (!text)
            message = subject + " is missing (no " + attribute + "); the library reads 0";
        else if (kind == NumberKind::TooLarge)
            message = std::string(attribute) + " " + valueText(text) + ", " + subject +
                      ", does not fit in 32 bits; the library reads 0xFFFFFFFF";
        else
            message = std::string(attribute) + " " + valueText(text) + ", " + subject +
                      ", is not a number; the library reads 0";
        m_reporter.report(CheckId::NonNumericAddress, m_design.at(range, attribute), message);
        return false;
    }

    // The module the range names; null (and said) when it names none.
    const LintModule* rangeModule(const XmlElement& range, const char* instance) {
        const LintModule* module = *instance ? m_design.findModule(instance) : nullptr;
        if (!module)
            m_reporter.report(CheckId::RangeNamesNoModule, m_design.at(range, "INSTANCE"),
                              "the range " + rangeOwner(instance) + " " + m_mapName +
                                  " names no module of the design");
        return module;
    }

    void reportPassedOver(const XmlElement& range, const char* instance) {
        m_reporter.report(CheckId::RangePassedOver, m_design.at(range),
                          "the range " + rangeOwner(instance) + " " + m_mapName +
                              " has a list of slave interfaces: not part of the processor's " +
                              "address map");
    }

    // The module's own parameter that the range names as its base or high address: there, a
    // number, and (when the range's own value is one) the same number.
    void checkNamedParameter(const XmlElement& range, const LintModule* module,
                             const char* nameAttribute, const char* role,
                             const std::uint32_t* rangeValue) {
        const char* name = attributeOrEmpty(range, nameAttribute);
        if (!module || !*name) return;
        const XmlElement* parameter = parameterOf(*module, name);
        if (!parameter) {
            m_reporter.report(CheckId::MissingAddressParameter, m_design.at(range, nameAttribute),
                              "the range of " + quoted(module->instance) + " " + m_mapName +
                                  " names parameter " + cell(name) + " (" + nameAttribute +
                                  ") as its " + role + " address, which " +
                                  quoted(module->instance) + " does not have");
            return;
        }
        const char* text = parameter->getAttribute("VALUE");
        const UnsignedValue read = unsignedValueOf(readNumberText(text));
        if (read.kind != NumberKind::Number) {
            if (!m_reportedParameters.insert(parameter).second) return;
            m_reporter.report(
                CheckId::NonNumericAddress, m_design.at(*parameter, "VALUE"),
                "parameter " + cell(name) + " of " + quoted(module->instance) +
                    (text ? " is " + valueText(text) : std::string(" has no VALUE")) +
                    (read.kind == NumberKind::TooLarge ? ", which does not fit in 32 bits"
                                                       : ", not a number") +
                    "; it is the " + role + " address of a range " + m_mapName);
            return;
        }
        if (!rangeValue || read.value == *rangeValue) return;
        const char* valueAttribute = nameAttribute[0] == 'B' ? "BASEVALUE" : "HIGHVALUE";
        m_reporter.report(
            CheckId::ParameterDisagreesWithRange, m_design.at(range, valueAttribute),
            "the " + std::string(role) + " address " + hex32(*rangeValue) + " of the range of " +
                quoted(module->instance) + " " + m_mapName + " disagrees with parameter " +
                cell(name) + " of " + quoted(module->instance) + ", which holds " +
                hex32(read.value),
            {{m_design.at(*parameter, "VALUE"),
              "parameter " + cell(name) + " of " + quoted(module->instance) + " is here"}});
    }

    // The module's first parameter of that name. Many ranges name parameters of one module
    // (one per processor that sees it), so each module's parameters are listed once; a
    // module's few parameters are searched in order, cheaper than hashing every name, and
    // their names are read only as far as a search has gone (the address parameters come early
    // in a long list).
    const XmlElement* parameterOf(const LintModule& module, const char* name) {
        auto cached = m_parameters.find(&module);
        if (cached == m_parameters.end())
            cached = m_parameters.emplace(&module, ParameterIndex{m_design.parameters(module), {}})
                         .first;
        ParameterIndex& index = cached->second;
        for (std::size_t i = 0; i < index.elements.size(); ++i) {
            if (i == index.names.size())
                index.names.push_back(attributeOrEmpty(*index.elements[i], "NAME"));
            if (std::strcmp(index.names[i], name) == 0) return index.elements[i];
        }
        return nullptr;
    }

    // Base at or below high, a power-of-two size, aligned to it. False for a range that
    // cannot take part in the overlap check.
    bool checkShape(const Span& s) {
        if (!s.valid) {
            m_reporter.report(CheckId::RangeBaseAboveHigh, m_design.at(*s.element),
                              "the range " + rangeOwner(s.instance) + " " + m_mapName +
                                  " has its base " + hex32(s.base) + " above its high address " +
                                  hex32(s.high));
            return false;
        }
        const std::uint64_t size = s.size;
        if (size & (size - 1)) {
            m_reporter.report(CheckId::RangeNotPowerOfTwo, m_design.at(*s.element),
                              spanText(s) + " " + m_mapName + " spans " + humanSize(size) +
                                  ", not a power of two");
        } else if (s.base % size) {
            m_reporter.report(CheckId::RangeMisaligned, m_design.at(*s.element),
                              spanText(s) + " " + m_mapName + " does not start at a multiple " +
                                  "of its size (" + humanSize(size) + ")");
        }
        return true;
    }

    // What the tool's one rule needs of a span; the buses of merged names as one access.
    static RangeExtent extentOf(const Span& s) {
        RangeExtent e;
        e.setBounds(s.base, s.high);
        e.rangeType = s.bridge ? AddrRange::RANGE_TYPE_BRIDGE : AddrRange::RANGE_TYPE_MEMORY;
        e.accessType = s.sides == INSTRUCTION_SIDE ? AddrRange::ACCESS_TYPE_INSTR
                       : s.sides == DATA_SIDE      ? AddrRange::ACCESS_TYPE_DATA
                                                   : AddrRange::ACCESS_TYPE_INSTR_DATA;
        e.module = s.instance;
        return e;
    }

    // One module's names for one range are one range: the first stands for all, seen by the
    // buses of any of them.
    static void mergeAliases(std::vector<Span>& spans) {
        std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
            if (a.base != b.base) return a.base < b.base;
            if (a.high != b.high) return a.high > b.high;  // a window before what it holds
            return std::strcmp(a.instance, b.instance) < 0;
        });
        std::vector<Span> merged;
        for (const Span& s : spans) {
            Span* last = merged.empty() ? nullptr : &merged.back();
            if (last && last->base == s.base && last->high == s.high &&
                std::strcmp(last->instance, s.instance) == 0) {
                last->sides |= s.sides;
                last->bridge = last->bridge || s.bridge;
            } else {
                merged.push_back(s);
            }
        }
        spans.swap(merged);
    }

    // A sweep by base address: a range is compared only with the ranges still open at its base,
    // never with all others, by the tool's one rule (relationOf).
    void checkOverlaps(std::vector<Span>& spans) {
        mergeAliases(spans);
        std::vector<const Span*> open;
        for (const Span& s : spans) {
            open.erase(std::remove_if(open.begin(), open.end(),
                                      [&](const Span* o) { return o->high < s.base; }),
                       open.end());
            const RangeExtent extent = extentOf(s);
            for (auto o = open.rbegin(); o != open.rend(); ++o)
                if (relationOf(extentOf(**o), extent) == RangeRelation::Conflict)
                    reportOverlap(**o, s);
            open.push_back(&s);
            if (open.size() > MAX_OPEN) dropOldest(open);
        }
    }

    // Keeps the open list short on a hostile map of thousands of ranges over one another: the
    // oldest range goes, unless it reaches furthest (a window or memory over many others).
    static void dropOldest(std::vector<const Span*>& open) {
        std::size_t widest = 0;
        for (std::size_t i = 1; i < open.size(); ++i)
            if (open[i]->high > open[widest]->high) widest = i;
        open.erase(open.begin() + (widest == 0 ? 1 : 0));
    }

    void reportOverlap(const Span& a, const Span& b) {
        // At the range that comes later in the file, the note at the earlier one.
        const Span& first = a.element < b.element ? a : b;
        const Span& second = a.element < b.element ? b : a;
        if (++m_reportedAt[second.element] > MAX_REPORTED) return;
        m_reporter.report(CheckId::OverlappingRanges, m_design.at(*second.element),
                          spanText(second) + " overlaps " + spanText(first) + " " + m_mapName,
                          {{m_design.at(*first.element), "the other range is here"}});
    }

    // Real maps nest a few ranges deep. These bound the work and the output on a hostile
    // description of thousands of ranges over one another: the ranges still open that a new one
    // is compared with, and the conflicts reported at one range.
    static const std::size_t MAX_OPEN = 256;
    static const std::size_t MAX_REPORTED = 4;

    const LintDesign& m_design;
    Reporter& m_reporter;
    std::string m_mapName;
    std::unordered_set<const XmlElement*> m_reportedParameters;
    std::unordered_map<const XmlElement*, std::size_t> m_reportedAt;  // overlaps said at a range
    struct ParameterIndex {
        std::vector<const XmlElement*> elements;  // every PARAMETER, in document order
        std::vector<const char*> names;           // the NAMEs of the first of them
    };
    std::unordered_map<const LintModule*, ParameterIndex> m_parameters;
};

}  // namespace

void checkAddressRanges(const LintDesign& design, Reporter& reporter) {
    MapChecker checker(design, reporter);
    for (const LintModule& m : design.modules())
        if (isNamed(m) && design.checksMapOf(m)) checker.check(m);
}

}  // namespace Tool
}  // namespace TarvoHwDb
