// A loaded description as lint reads it: the modules and their families of child elements,
// found in the tree by the same layout rules the library's queries follow, with the start-tag
// position of any element. Read once; the checks only look.
#ifndef TARVOHWDB_TOOLS_LINT_LINTDESIGN_H
#define TARVOHWDB_TOOLS_LINT_LINTDESIGN_H

#include <string>
#include <unordered_map>
#include <vector>

#include "hwdb/ModuleElements.h"
#include "lint/Diagnostic.h"
#include "platform/XmlDocument.h"
#include "platform/XmlPositions.h"

namespace TarvoHwDb {

class QuillonHwDbImp;

namespace Tool {

struct LintModule {
    const XmlElement* element;
    const char* instance;  // INSTANCE, MODTYPE, HWVERSION, IPTYPE; "" when absent
    const char* type;
    const char* version;
    bool processor;  // IPTYPE is exactly "PROCESSOR"
};

class LintDesign {
public:
    LintDesign(const QuillonHwDbImp& db, const XmlPositions& positions);

    const QuillonHwDbImp& db() const { return m_db; }
    bool flatLayout() const { return m_flat; }
    // Every MODULE under every MODULES, in document order.
    const std::vector<LintModule>& modules() const { return m_modules; }
    // The first module of that instance name in document order (the one queries answer for);
    // null when none.
    const LintModule* findModule(const std::string& instance) const;

    // A module's families, in document order, by the layout of the description.
    std::vector<const XmlElement*> parameters(const LintModule& m) const;
    std::vector<const XmlElement*> busInterfaces(const LintModule& m) const;
    std::vector<const XmlElement*> ports(const LintModule& m) const;
    std::vector<const XmlElement*> peripheralEntries(const LintModule& m) const;
    // MEMRANGE children of the module's MEMORYMAP elements, those behind a bridge included.
    std::vector<const XmlElement*> memoryRanges(const LintModule& m) const;
    // Whether the library's map passes over the range: it has a list of slave interfaces
    // (SLAVES in the grouped layout, SLVINTERFACES in the flat one).
    bool passedOver(const XmlElement& range) const;
    // The first PARAMETER of the module named name; null when none.
    const XmlElement* parameter(const LintModule& m, const char* name) const;

    Location at(const XmlElement& e) const;
    // At one attribute of e: its name in the start tag once lintFile has placed it (the tag's
    // "<" when e lacks the attribute).
    Location at(const XmlElement& e, const char* attribute) const;

    // The memory maps the checks look at: those of the modules named (gen's processors), or
    // (null, the default) every module's.
    void limitMapsTo(const std::vector<std::string>* owners) { m_mapOwners = owners; }
    bool checksMapOf(const LintModule& m) const;

private:
    const QuillonHwDbImp& m_db;
    const XmlElement& m_root;
    const XmlPositions& m_positions;
    bool m_flat;
    std::vector<LintModule> m_modules;
    std::unordered_map<std::string, std::size_t> m_firstByInstance;
    const std::vector<std::string>* m_mapOwners = nullptr;
};

// A name from the description for a message: in single quotes, tabs and line breaks as blanks.
std::string quoted(const char* name);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
