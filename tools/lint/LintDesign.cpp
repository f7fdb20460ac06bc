/*
 * Adds to the description view what lint needs of its own: attribute locations, the test for
 * ranges the map passes over, and the limit on whose maps are checked.
 */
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

void LintDesign::limitMapsTo(const std::vector<std::string>* owners) {
    m_mapsLimited = owners != nullptr;
    m_mapOwners.clear();
    // The set holds views, so the strings in owners must outlive their use here. An empty list
    // checks no map, while null checks all.
    if (owners) m_mapOwners.insert(owners->begin(), owners->end());
}

bool LintDesign::checksMapOf(const LintModule& m) const {
    return !m_mapsLimited || m_mapOwners.count(m.instance) > 0;
}

}  // namespace Tool
}  // namespace TarvoHwDb
