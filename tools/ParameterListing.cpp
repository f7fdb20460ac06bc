#include "ParameterListing.h"

#include <cstring>

#include "platform/XmlReader.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

bool named(const XmlElement& e, const char* name) {
    return std::strcmp(e.getName(), name) == 0;
}

const char* attribute(const XmlElement& e, const char* name) {
    const char* value = e.getAttribute(name);
    return value ? value : "";
}

const XmlElement* findModule(const XmlElement& root, const std::string& instance) {
    for (const XmlElement* modules : root.getChildren()) {
        if (!named(*modules, "MODULES")) continue;
        for (const XmlElement* module : modules->getChildren()) {
            const char* name = module->getAttribute("INSTANCE");
            if (named(*module, "MODULE") && name && instance == name) return module;
        }
    }
    return nullptr;
}

void appendParameters(const XmlElement& parent, ParameterList& out) {
    for (const XmlElement* p : parent.getChildren())
        if (named(*p, "PARAMETER")) out.emplace_back(attribute(*p, "NAME"), attribute(*p, "VALUE"));
}

}  // namespace

ParameterList listParameters(const std::string& path, const std::string& instance) {
    ParameterList out;
    boost::shared_ptr<XmlElement> root =
        XmlReader::readFile(path.c_str(), false, XmlReadOptions(), nullptr);
    if (!root) return out;
    const XmlElement* module = findModule(*root, instance);
    if (!module) return out;
    bool flat = std::strcmp(attribute(*root, "QLNVERSION"), "1.1") == 0;
    if (flat) {
        appendParameters(*module, out);
    } else {
        for (const XmlElement* group : module->getChildren())
            if (named(*group, "PARAMETERS")) appendParameters(*group, out);
    }
    return out;
}

}  // namespace Tool
}  // namespace TarvoHwDb
