/*
 * Copies the NAME and VALUE of each parameter of one module into strings that stay valid after the
 * view is gone.
 */
#include "design/ParameterListing.h"

namespace TarvoHwDb {
namespace Tool {

ParameterList listParameters(const DescriptionView& view, const std::string& instance) {
    ParameterList out;
    const DescriptionModule* module = view.findModule(instance);
    if (!module) return out;
    for (const XmlElement* p : view.parameters(*module))
        out.emplace_back(attributeOrEmpty(*p, "NAME"), attributeOrEmpty(*p, "VALUE"));
    return out;
}

}  // namespace Tool
}  // namespace TarvoHwDb
