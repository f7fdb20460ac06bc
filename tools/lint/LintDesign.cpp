#include "lint/LintDesign.h"

#include <cstring>

#include "hwdb/ModuleElements.h"
#include "hwdb/QuillonHwDbImp.h"
#include "output/TextOutput.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// Children named name, or in the grouped layout the name children of every group child.
std::vector<const XmlElement*> family(const XmlElement& module, bool flat, const char* group,
                                      const char* name) {
    std::vector<const XmlElement*> out;
    forEachGroupedChild(module, flat, group, name,
                        [&out](const XmlElement& child) { out.push_back(&child); });
    return out;
}

}  // namespace

std::string quoted(const char* name) {
    return "'" + cell(name) + "'";
}

LintDesign::LintDesign(const QuillonHwDbImp& db, const XmlPositions& positions)
    : m_db(db), m_root(*db.documentElement()), m_positions(positions), m_flat(db.isFlatLayout()) {
    forEachModuleElement(m_root, [this](const XmlElement& e) {
        LintModule m;
        m.element = &e;
        m.instance = attributeOrEmpty(e, "INSTANCE");
        m.type = attributeOrEmpty(e, "MODTYPE");
        m.version = attributeOrEmpty(e, "HWVERSION");
        m.processor = std::strcmp(attributeOrEmpty(e, "IPTYPE"), "PROCESSOR") == 0;
        m_firstByInstance.emplace(m.instance, m_modules.size());
        m_modules.push_back(m);
    });
}

const LintModule* LintDesign::findModule(const std::string& instance) const {
    auto found = m_firstByInstance.find(instance);
    return found == m_firstByInstance.end() ? nullptr : &m_modules[found->second];
}

std::vector<const XmlElement*> LintDesign::parameters(const LintModule& m) const {
    return family(*m.element, m_flat, "PARAMETERS", "PARAMETER");
}

std::vector<const XmlElement*> LintDesign::busInterfaces(const LintModule& m) const {
    return family(*m.element, m_flat, "BUSINTERFACES", "BUSINTERFACE");
}

std::vector<const XmlElement*> LintDesign::ports(const LintModule& m) const {
    return family(*m.element, m_flat, "PORTS", "PORT");
}

std::vector<const XmlElement*> LintDesign::peripheralEntries(const LintModule& m) const {
    return family(*m.element, false, "PERIPHERALS", m_flat ? "MODULE" : "PERIPHERAL");
}

std::vector<const XmlElement*> LintDesign::memoryRanges(const LintModule& m) const {
    return family(*m.element, false, "MEMORYMAP", "MEMRANGE");
}

bool LintDesign::passedOver(const XmlElement& range) const {
    const char* list = m_flat ? "SLVINTERFACES" : "SLAVES";
    for (const XmlElement* child : range.getChildren())
        if (isNamed(*child, list)) return true;
    return false;
}

const XmlElement* LintDesign::parameter(const LintModule& m, const char* name) const {
    for (const XmlElement* p : parameters(m))
        if (std::strcmp(attributeOrEmpty(*p, "NAME"), name) == 0) return p;
    return nullptr;
}

Location LintDesign::at(const XmlElement& e, const char* attribute) const {
    Location l = at(e);
    if (e.getAttribute(attribute)) l.attribute = attribute;
    return l;
}

bool LintDesign::checksMapOf(const LintModule& m) const {
    if (!m_mapOwners) return true;
    for (const std::string& owner : *m_mapOwners)
        if (owner == m.instance) return true;
    return false;
}

Location LintDesign::at(const XmlElement& e) const {
    const XmlPosition p = m_positions.of(m_root, e);
    Location l;
    l.line = p.line;
    l.column = p.column;
    return l;
}

}  // namespace Tool
}  // namespace TarvoHwDb
