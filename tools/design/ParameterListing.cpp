#include "design/ParameterListing.h"

#include "hwdb/ModuleElements.h"
#include "hwdb/QuillonHwDbImp.h"

namespace TarvoHwDb {
namespace Tool {

ParameterList moduleParameters(const XmlElement& module, bool flatLayout) {
    ParameterList out;
    forEachParameterElement(module, flatLayout, [&](const XmlElement& p) {
        out.emplace_back(attributeOrEmpty(p, "NAME"), attributeOrEmpty(p, "VALUE"));
    });
    return out;
}

ParameterList listParameters(const QuillonHwDbImp& db, const std::string& instance) {
    const XmlElement* root = db.documentElement();
    const XmlElement* module = root ? findModuleElement(*root, instance) : nullptr;
    return module ? moduleParameters(*module, db.isFlatLayout()) : ParameterList();
}

}  // namespace Tool
}  // namespace TarvoHwDb
