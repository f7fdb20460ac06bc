// A loaded description as lint reads it: the tools' view of it (hwdb/DescriptionView.h), loaded
// with positions. Read once; the checks only look.
#ifndef TARVOHWDB_TOOLS_LINT_LINTDESIGN_H
#define TARVOHWDB_TOOLS_LINT_LINTDESIGN_H

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "gen/TypeMap.h"
#include "hwdb/DescriptionView.h"
#include "lint/Diagnostic.h"

namespace TarvoHwDb {
namespace Tool {

typedef DescriptionModule LintModule;

// The view with diagnostics' locations.
class LintDesign {
public:
    explicit LintDesign(const DescriptionView& view) : m_view(view) {}

    const DescriptionView& view() const { return m_view; }
    const HwDb& db() const { return *m_view.db(); }
    bool flatLayout() const { return m_view.flatLayout(); }
    const std::vector<LintModule>& modules() const { return m_view.modules(); }
    const LintModule* findModule(const std::string& instance) const {
        return m_view.findModule(instance);
    }
    std::vector<const XmlElement*> parameters(const LintModule& m) const {
        return m_view.parameters(m);
    }
    std::vector<const XmlElement*> busInterfaces(const LintModule& m) const {
        return m_view.busInterfaces(m);
    }
    std::vector<const XmlElement*> ports(const LintModule& m) const { return m_view.ports(m); }
    std::vector<const XmlElement*> peripheralEntries(const LintModule& m) const {
        return m_view.peripheralEntries(m);
    }
    std::vector<const XmlElement*> memoryRanges(const LintModule& m) const {
        return m_view.memoryRanges(m);
    }
    const XmlElement* parameter(const LintModule& m, const char* name) const {
        return m_view.parameter(m, name);
    }
    Location at(const XmlElement& e) const {
        const XmlPosition p = m_view.at(e);
        Location l;
        l.line = p.line;
        l.column = p.column;
        return l;
    }
    // At one attribute of e: its name in the start tag once lintFile has placed it (the tag's
    // "<" when e lacks the attribute).
    Location at(const XmlElement& e, const char* attribute) const;
    // Whether the library's map passes over the range: it has a list of slave interfaces
    // (SLAVES in the grouped layout, SLVINTERFACES in the flat one).
    bool passedOver(const XmlElement& range) const;

    // The memory maps the checks look at: those of the modules named (gen's processors), or
    // (null, the default) every module's.
    void limitMapsTo(const std::vector<std::string>* owners);
    bool checksMapOf(const LintModule& m) const;

    // The type map gen --dts would use (the default one with the user's over it), or null.
    void useTypeMap(const TypeMap* types) { m_types = types; }
    const TypeMap* typeMap() const { return m_types; }

private:
    const DescriptionView& m_view;
    // The names of limitMapsTo, hashed: gen names every processor and every module is asked
    // after, so comparing each module with every name grew with modules times processors.
    std::unordered_set<std::string_view> m_mapOwners;
    bool m_mapsLimited = false;
    const TypeMap* m_types = nullptr;
};

// Whether the module has a name (a non-empty INSTANCE): one without is listed, never queried,
// and no check looks into it.
inline bool isNamed(const LintModule& m) {
    return *m.instance != '\0';
}

// A name from the description for a message: in single quotes, tabs and line breaks as blanks.
std::string quoted(const char* name);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
