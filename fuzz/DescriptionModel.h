// Plain walks of an element tree that say what the module queries must answer, written without
// the path language so that a fuzz target can hold the queries to them.
#ifndef TARVOHWDB_FUZZ_DESCRIPTIONMODEL_H
#define TARVOHWDB_FUZZ_DESCRIPTIONMODEL_H

#include <TarvoHwDb/FormatVersion.h>
#include <TarvoHwDb/HwDb.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/NumberConversion.h"
#include "platform/XmlDocument.h"

namespace TarvoHwDb {
namespace fuzz {

typedef std::vector<std::string> Texts;

// A missing attribute and an empty one look the same in the result; use hasAttribute where the
// difference matters.
inline std::string attributeOrEmpty(const XmlElement* e, const char* name) {
    const char* value = e->getAttribute(name);
    return value ? value : "";
}

// A missing attribute matches nothing, not even an empty value.
inline bool hasAttribute(const XmlElement* e, const char* name, const std::string& value) {
    const char* stored = e->getAttribute(name);
    return stored && value == stored;
}

// The children named name of every element of parents, in document order.
inline XmlElementList childrenNamed(const XmlElementList& parents, const char* name) {
    XmlElementList out;
    for (const XmlElement* parent : parents)
        for (const XmlElement* child : parent->getChildren())
            if (std::strcmp(child->getName(), name) == 0) out.push_back(child);
    return out;
}

// Keeps document order, so front() of a result is the first match in the file.
inline XmlElementList keepWith(const XmlElementList& elements, const char* attr,
                               const std::string& value) {
    XmlElementList out;
    for (const XmlElement* e : elements)
        if (hasAttribute(e, attr, value)) out.push_back(e);
    return out;
}

inline Texts texts(const StringList& list) {
    Texts out;
    for (const StringBase& s : list) out.emplace_back(s.c_str(), s.length());
    return out;
}

inline std::string text(const StringBase& s) {
    return std::string(s.c_str(), s.length());
}

// A text that the queries match exactly as it stands: no NUL (a text ends there) and not the
// wildcard "*"; any other character, ")", "]" and quotes included, is part of the value.
inline bool isPlainValue(const std::string& value) {
    return value.find('\0') == std::string::npos && value != "*";
}

// One address range as GetAddressRanges must report it.
struct RangeRecord {
    std::string periph, id;
    // type is 1 for MEMORY, 2 for REGISTER and 4 for BRIDGE; access is 1 for instruction, 2 for
    // data and 4 for both; perm is 1 for read only, 2 for write only and 0 otherwise. An unmatched
    // type or access is 0x80000000.
    unsigned base, high, type, access, perm;
    bool operator==(const RangeRecord& o) const {
        return periph == o.periph && id == o.id && base == o.base && high == o.high &&
               type == o.type && access == o.access && perm == o.perm;
    }
};

inline std::vector<RangeRecord> records(const AddrRangeList& list) {
    std::vector<RangeRecord> out;
    for (const auto& r : list)
        out.push_back({text(r->GetPeriph()), text(r->GetRangeId()), r->GetBaseAddr(),
                       r->GetHighAddr(), r->GetRangeType(), r->GetAccessType(),
                       r->GetAccessPerm()});
    return out;
}

// What the load and the queries must give for the tree of root.
class DescriptionModel {
public:
    explicit DescriptionModel(const XmlElement* root) : m_root(root) {
        // Takes only MODULE elements directly under the root's MODULES, so the MODULE entries that
        // a flat description nests under PERIPHERALS are not counted as modules.
        m_modules = childrenNamed(childrenNamed(XmlElementList(1, root), "MODULES"), "MODULE");
        m_flat = IsFlatLayoutVersion(root->getAttribute("QLNVERSION"));
    }

    // The order of the checks decides which code wins: an unsupported version is reported even if
    // SYSTEMINFO is missing too.
    unsigned loadCode() const {
        const std::string version = attributeOrEmpty(m_root, "QLNVERSION");
        // The dot is part of the test: "1.2" passes while "10.2" does not, and a missing version
        // reads as empty and is refused.
        if (version.compare(0, 2, "1.") != 0) return HwDb::ERROR_UNSUPPORTED_VERSION;
        const XmlElementList info = childrenNamed(XmlElementList(1, m_root), "SYSTEMINFO");
        if (info.empty()) return HwDb::ERROR_NOT_WELL_FORMED;
        // Only the first SYSTEMINFO is looked at, and only the exact text TRUE counts as an error.
        if (attributeOrEmpty(info.front(), "HAS_ERRORS") == "TRUE")
            return HwDb::ERROR_DESIGN_HAS_ERRORS;
        return HwDb::ERROR_NONE;
    }

    std::string systemInfo(const char* attr) const {
        const XmlElementList info = childrenNamed(XmlElementList(1, m_root), "SYSTEMINFO");
        return info.empty() ? "" : attributeOrEmpty(info.front(), attr);
    }

    // Modules without an INSTANCE appear here as empty texts, whereas the processor lists leave
    // them out.
    Texts allComponents() const { return instances(m_modules, true); }
    Texts allProcessors() const {
        return instances(keepWith(m_modules, "IPTYPE", "PROCESSOR"), false);
    }
    Texts processors(const std::string& type) const {
        return instances(keepWith(keepWith(m_modules, "IPTYPE", "PROCESSOR"), "MODTYPE", type),
                         false);
    }
    Texts components(const std::string& type) const {
        // An empty type finds nothing, even if a module carries an empty MODTYPE.
        if (type.empty()) return Texts();
        return instances(keepWith(m_modules, "MODTYPE", type), true);
    }
    bool hasComponent(const std::string& instance) const {
        return !instance.empty() && !keepWith(m_modules, "INSTANCE", instance).empty();
    }
    std::string moduleAttribute(const std::string& instance, const char* attr) const {
        if (instance.empty()) return "";
        // When several modules share the instance name, the first in the document answers.
        const XmlElementList found = keepWith(m_modules, "INSTANCE", instance);
        return found.empty() ? "" : attributeOrEmpty(found.front(), attr);
    }
    Texts peripherals(const std::string& instance) const {
        const XmlElementList owners =
            childrenNamed(keepWith(m_modules, "INSTANCE", instance), "PERIPHERALS");
        Texts names = instances(childrenNamed(owners, m_flat ? "MODULE" : "PERIPHERAL"), true);
        // Sorting brings equal names together so that unique can drop them; the result is in byte
        // order, not document order.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }
    std::string parameter(const std::string& instance, const std::string& name) const {
        if (instance.empty()) return "";
        XmlElementList owners = keepWith(m_modules, "INSTANCE", instance);
        // A grouped description keeps its parameters one level deeper, under PARAMETERS; a flat
        // one has them directly in the module.
        if (!m_flat) owners = childrenNamed(owners, "PARAMETERS");
        const XmlElementList found = keepWith(childrenNamed(owners, "PARAMETER"), "NAME", name);
        return found.empty() ? "" : attributeOrEmpty(found.front(), "VALUE");
    }

    // Builds the expected list in document order. A filter of 0 lets everything through; otherwise
    // it is a bit mask, so a type filter of 3 accepts MEMORY and REGISTER but not BRIDGE.
    std::vector<RangeRecord> ranges(const std::string& instance, unsigned typeFilter,
                                    unsigned accessFilter, unsigned permFilter) const {
        std::vector<RangeRecord> out;
        if (instance.empty()) return out;
        const XmlElementList all = childrenNamed(
            childrenNamed(keepWith(m_modules, "INSTANCE", instance), "MEMORYMAP"), "MEMRANGE");
        for (const XmlElement* r : all) {
            // A range that has the layout's slave element as a child is left out, whatever the
            // filters say.
            if (!childrenNamed(XmlElementList(1, r), m_flat ? "SLVINTERFACES" : "SLAVES").empty())
                continue;
            RangeRecord rec;
            const std::string memType = attributeOrEmpty(r, "MEMTYPE");
            rec.type = memType == "MEMORY"     ? 1u
                       : memType == "REGISTER" ? 2u
                       : memType == "BRIDGE"   ? 4u
                                               : 0x80000000u;
            const bool instr = attributeOrEmpty(r, "IS_INSTRUCTION") == "TRUE";
            const bool data = attributeOrEmpty(r, "IS_DATA") == "TRUE";
            // Both flags give the separate value 4 and not 1 | 2, so an access filter of 1 does
            // not accept a range that serves instructions and data.
            rec.access = instr && data ? 4u : instr ? 1u : data ? 2u : 0x80000000u;
            const std::string access = attributeOrEmpty(r, "ACCESS");
            rec.perm = access == "READ_ONLY" ? 1u : access == "WRITE_ONLY" ? 2u : 0u;
            if (typeFilter && !(typeFilter & rec.type)) continue;
            // A range with neither flag passes any access filter, whereas an unknown type passes a
            // type filter only if that has the top bit set.
            if (accessFilter && rec.access != 0x80000000u && !(accessFilter & rec.access)) continue;
            // A perm of 0 shares no bit with any mask, so a nonzero filter drops every range that
            // is neither READ_ONLY nor WRITE_ONLY.
            if (permFilter && !(permFilter & rec.perm)) continue;
            rec.periph = attributeOrEmpty(r, "INSTANCE");
            // Up to two prefixes go: C_C_BASE becomes BASE, while C_S_BASE stops at S_BASE.
            rec.id = withoutPrefix(withoutPrefix(attributeOrEmpty(r, "BASENAME")));
            rec.base = Str2UInt(r->getAttribute("BASEVALUE"));
            rec.high = Str2UInt(r->getAttribute("HIGHVALUE"));
            out.push_back(rec);
        }
        return out;
    }

private:
    // Removes one leading "C_" or "c_"; the text "C_" alone becomes empty.
    static std::string withoutPrefix(const std::string& name) {
        const bool prefixed =
            name.size() >= 2 && (name[0] == 'C' || name[0] == 'c') && name[1] == '_';
        return prefixed ? name.substr(2) : name;
    }

    static Texts instances(const XmlElementList& modules, bool keepEmpty) {
        Texts out;
        for (const XmlElement* m : modules) {
            std::string name = attributeOrEmpty(m, "INSTANCE");
            if (keepEmpty || !name.empty()) out.push_back(name);
        }
        return out;
    }

    // The model owns no elements, so the tree must outlive it.
    const XmlElement* m_root;
    XmlElementList m_modules;
    bool m_flat;
};

}  // namespace fuzz
}  // namespace TarvoHwDb

#endif
