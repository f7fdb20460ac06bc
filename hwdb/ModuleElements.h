// The module elements of a loaded description, walked by the same layout rules as the queries,
// for the library's own tools and bindings: the public API reads parameters, bus interfaces and
// ports only by name. Not installed.
#ifndef TARVOHWDB_HWDB_MODULEELEMENTS_H
#define TARVOHWDB_HWDB_MODULEELEMENTS_H

#include <cstring>
#include <string>

#include "platform/XmlDocument.h"

namespace TarvoHwDb {

// Whether the element's name is exactly name.
inline bool isNamed(const XmlElement& e, const char* name) {
    return std::strcmp(e.getName(), name) == 0;
}

// The attribute's value; "" when the element lacks it.
inline const char* attributeOrEmpty(const XmlElement& e, const char* name) {
    const char* value = e.getAttribute(name);
    return value ? value : "";
}

// Calls visit(module) for every MODULE under a MODULES child of root, in document order.
template <class Visit>
void forEachModuleElement(const XmlElement& root, Visit visit) {
    for (const XmlElement* group : root.getChildren()) {
        if (!isNamed(*group, "MODULES")) continue;
        for (const XmlElement* module : group->getChildren())
            if (isNamed(*module, "MODULE")) visit(*module);
    }
}

// The first MODULE whose INSTANCE is exactly instance, as the queries find it; null when none.
// The name is compared, never put into a path, so any text is safe.
inline const XmlElement* findModuleElement(const XmlElement& root, const std::string& instance) {
    const XmlElement* found = nullptr;
    forEachModuleElement(root, [&](const XmlElement& module) {
        const char* name = module.getAttribute("INSTANCE");
        if (!found && name && instance == name) found = &module;
    });
    return found;
}

// Calls visit(child) for every child of module named name in the flat layout, or for every such
// child of its group elements (PARAMETERS, BUSINTERFACES, PORTS) in the grouped one.
template <class Visit>
void forEachGroupedChild(const XmlElement& module, bool flat, const char* group, const char* name,
                         Visit visit) {
    auto children = [&](const XmlElement& parent) {
        for (const XmlElement* child : parent.getChildren())
            if (isNamed(*child, name)) visit(*child);
    };
    if (flat) return children(module);
    for (const XmlElement* g : module.getChildren())
        if (isNamed(*g, group)) children(*g);
}

// Calls visit(parameter) for every PARAMETER element of module, in document order.
template <class Visit>
void forEachParameterElement(const XmlElement& module, bool flat, Visit visit) {
    forEachGroupedChild(module, flat, "PARAMETERS", "PARAMETER", visit);
}

}  // namespace TarvoHwDb

#endif
