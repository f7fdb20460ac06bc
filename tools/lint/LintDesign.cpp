#include "lint/LintDesign.h"

#include <cstring>

#include "output/TextOutput.h"

namespace TarvoHwDb {
namespace Tool {

std::string quoted(const char* name) {
    return "'" + cell(name) + "'";
}

Location LintDesign::at(const XmlElement& e, const char* attribute) const {
    Location l = at(e);
    if (e.getAttribute(attribute)) l.attribute = attribute;
    return l;
}

bool LintDesign::passedOver(const XmlElement& range) const {
    const char* list = flatLayout() ? "SLVINTERFACES" : "SLAVES";
    for (const XmlElement* child : range.getChildren())
        if (std::strcmp(child->getName(), list) == 0) return true;
    return false;
}

bool LintDesign::checksMapOf(const LintModule& m) const {
    if (!m_mapOwners) return true;
    for (const std::string& owner : *m_mapOwners)
        if (owner == m.instance) return true;
    return false;
}

}  // namespace Tool
}  // namespace TarvoHwDb
