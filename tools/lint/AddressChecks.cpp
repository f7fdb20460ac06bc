// The ranges of every memory map: numbers that read as addresses, ranges a bus decoder can
// decode, and ranges that claim the same addresses.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "design/DesignModel.h"
#include "lint/Checks.h"
#include "output/TextOutput.h"
#include "platform/NumberConversion.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

const unsigned INSTRUCTION_SIDE = 1, DATA_SIDE = 2;

// A range whose addresses read as numbers and whose base is at or below its high address.
struct Span {
    const XmlElement* element;
    const char* instance;
    std::uint32_t base, high;
    unsigned sides;  // the buses that see it: instruction, data or (access unknown) both
    bool bridge;     // MEMTYPE "BRIDGE": a window onto the ranges behind a bridge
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
        if (ranges.empty()) return;
        m_mapName = "in the memory map of " + quoted(owner.instance);
        std::vector<Span> spans;
        for (const XmlElement* range : ranges) {
            Span s;
            s.element = range;
            s.instance = attributeOrEmpty(*range, "INSTANCE");
            const bool base = readAddress(*range, "BASEVALUE", "base", &s.base);
            const bool high = readAddress(*range, "HIGHVALUE", "high", &s.high);
            checkNamedParameter(*range, "BASENAME", "base");
            checkNamedParameter(*range, "HIGHNAME", "high");
            if (!base || !high || !checkShape(s)) continue;
            s.sides = sidesOf(*range);
            s.bridge = std::strcmp(attributeOrEmpty(*range, "MEMTYPE"), "BRIDGE") == 0;
            spans.push_back(s);
        }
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
        m_reporter.report(CheckId::NonNumericAddress, m_design.at(range), message);
        return false;
    }

    // The module's own parameter that the range names as its base or high address.
    void checkNamedParameter(const XmlElement& range, const char* nameAttribute, const char* role) {
        if (!m_reporter.wants(CheckId::NonNumericAddress)) return;
        const char* name = attributeOrEmpty(range, nameAttribute);
        const LintModule* module =
            *name ? m_design.findModule(attributeOrEmpty(range, "INSTANCE")) : nullptr;
        const XmlElement* parameter = module ? parameterOf(*module, name) : nullptr;
        if (!parameter || !m_reportedParameters.insert(parameter).second) return;
        const char* text = parameter->getAttribute("VALUE");
        const NumberKind kind = unsignedValueOf(readNumberText(text)).kind;
        if (kind == NumberKind::Number) return;
        m_reporter.report(CheckId::NonNumericAddress, m_design.at(*parameter),
                          "parameter " + cell(name) + " of " + quoted(module->instance) +
                              (text ? " is " + valueText(text) : std::string(" has no VALUE")) +
                              (kind == NumberKind::TooLarge ? ", which does not fit in 32 bits"
                                                            : ", not a number") +
                              "; it is the " + role + " address of a range " + m_mapName);
    }

    // The module's first parameter of that name. Many ranges name parameters of one module
    // (one per processor that sees it), so each module's parameters are read once.
    const XmlElement* parameterOf(const LintModule& module, const char* name) {
        auto cached = m_parameters.find(&module);
        if (cached == m_parameters.end()) {
            cached = m_parameters.emplace(&module, ParameterIndex()).first;
            for (const XmlElement* p : m_design.parameters(module))
                cached->second.emplace(attributeOrEmpty(*p, "NAME"), p);  // the first one stays
        }
        auto found = cached->second.find(name);
        return found == cached->second.end() ? nullptr : found->second;
    }

    // Base at or below high, a power-of-two size, aligned to it. False for a range that
    // cannot take part in the overlap check.
    bool checkShape(const Span& s) {
        if (s.base > s.high) {
            m_reporter.report(CheckId::RangeBaseAboveHigh, m_design.at(*s.element),
                              "the range " + rangeOwner(s.instance) + " " + m_mapName +
                                  " has its base " + hex32(s.base) + " above its high address " +
                                  hex32(s.high));
            return false;
        }
        const std::uint64_t size = std::uint64_t(s.high) - s.base + 1;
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

    static bool exempt(const Span& earlier, const Span& later) {
        // A bridge's window holds the ranges behind the bridge.
        if (earlier.bridge && earlier.high >= later.high) return true;
        return later.bridge && later.base == earlier.base && later.high >= earlier.high;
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

    // A sweep by base address over each side's ranges: a range is compared only with the
    // ranges still open at its base, never with all others.
    void checkOverlaps(std::vector<Span>& spans) {
        mergeAliases(spans);
        for (unsigned side : {INSTRUCTION_SIDE, DATA_SIDE}) {
            std::vector<const Span*> open;
            for (const Span& s : spans) {
                if (!(s.sides & side)) continue;
                open.erase(std::remove_if(open.begin(), open.end(),
                                          [&](const Span* o) { return o->high < s.base; }),
                           open.end());
                std::size_t reported = 0;
                for (auto o = open.rbegin(); o != open.rend() && reported < MAX_REPORTED; ++o) {
                    // Ranges on both buses conflict on the instruction side already.
                    if (side == DATA_SIDE && ((*o)->sides & s.sides & INSTRUCTION_SIDE)) continue;
                    if (exempt(**o, s)) continue;
                    reportOverlap(**o, s);
                    ++reported;
                }
                open.push_back(&s);
                if (open.size() > MAX_OPEN) dropOldest(open);
            }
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
        m_reporter.report(CheckId::OverlappingRanges, m_design.at(*second.element),
                          spanText(second) + " overlaps " + spanText(first) + " " + m_mapName,
                          {{m_design.at(*first.element), "the other range is here"}});
    }

    // Real maps nest a few ranges deep. These bound the work and the output on a hostile
    // description of thousands of ranges over one another: the ranges still open that a new one
    // is compared with, and the conflicts reported for one range.
    static const std::size_t MAX_OPEN = 256;
    static const std::size_t MAX_REPORTED = 4;

    const LintDesign& m_design;
    Reporter& m_reporter;
    std::string m_mapName;
    std::unordered_set<const XmlElement*> m_reportedParameters;
    typedef std::unordered_map<std::string_view, const XmlElement*> ParameterIndex;
    std::unordered_map<const LintModule*, ParameterIndex> m_parameters;
};

}  // namespace

void checkAddressRanges(const LintDesign& design, Reporter& reporter) {
    MapChecker checker(design, reporter);
    for (const LintModule& m : design.modules()) checker.check(m);
}

}  // namespace Tool
}  // namespace TarvoHwDb
