/*
 * Finds a module in the parsed element tree by its instance name and copies out its PARAMETER
 * names and values. The tree is only read, and the format's layout decides where the parameters
 * are looked for.
 */
#include "ParameterListing.h"

#include <cstring>

#include "hwdb/QuillonHwDbImp.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

bool named(const XmlElement& e, const char* name) {
    return std::strcmp(e.getName(), name) == 0;
}

// A std::string must not be built from null, so a missing attribute reads as empty.
const char* attribute(const XmlElement& e, const char* name) {
    const char* value = e.getAttribute(name);
    return value ? value : "";
}

void appendParameters(const XmlElement& parent, ParameterList& out) {
    for (const XmlElement* p : parent.getChildren())
        if (named(*p, "PARAMETER")) out.emplace_back(attribute(*p, "NAME"), attribute(*p, "VALUE"));
}

}  // namespace

// Returns the first match in document order, or null; the pointer is into the caller's tree and
// lives no longer than that.
const XmlElement* findModuleElement(const XmlElement& root, const std::string& instance) {
    for (const XmlElement* modules : root.getChildren()) {
        if (!named(*modules, "MODULES")) continue;
        for (const XmlElement* module : modules->getChildren()) {
            const char* name = module->getAttribute("INSTANCE");
            if (named(*module, "MODULE") && name && instance == name) return module;
        }
    }
    return nullptr;
}

ParameterList moduleParameters(const XmlElement& module, bool flatLayout) {
    ParameterList out;
    if (flatLayout) {
        appendParameters(module, out);
    } else {
        for (const XmlElement* group : module.getChildren())
            if (named(*group, "PARAMETERS")) appendParameters(*group, out);
    }
    return out;
}

// A missing document element and an unknown instance both give an empty list.
ParameterList listParameters(const QuillonHwDbImp& db, const std::string& instance) {
    const XmlElement* root = db.documentElement();
    const XmlElement* module = root ? findModuleElement(*root, instance) : nullptr;
    return module ? moduleParameters(*module, db.isFlatLayout()) : ParameterList();
}

}  // namespace Tool
}  // namespace TarvoHwDb
