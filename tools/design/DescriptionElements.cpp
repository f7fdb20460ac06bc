#include "design/DescriptionElements.h"

#include "hwdb/DescriptionView.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

bool hasChildNamed(const XmlElement& e, const char* name) {
    for (const XmlElement* child : e.getChildren())
        if (isNamed(*child, name)) return true;
    return false;
}

}  // namespace

std::vector<RangeElement> rangeElements(const LoadResult& loaded, const std::string& instance) {
    std::vector<RangeElement> out;
    if (!loaded.view || instance.empty()) return out;
    const char* slaveList = loaded.view->flatLayout() ? "SLVINTERFACES" : "SLAVES";
    // The library's own path for the map, run on the same tree: the same elements, in order.
    const std::vector<const XmlElement*> ranges = loaded.view->addressMapRanges(instance);
    out.reserve(ranges.size());
    for (const XmlElement* range : ranges)
        out.push_back({range->getAttribute("INSTANCE"), range->getAttribute("BASENAME"),
                       range->getAttribute("BASEVALUE"), range->getAttribute("HIGHVALUE"),
                       hasChildNamed(*range, slaveList)});
    return out;
}

std::vector<ModuleElement> moduleElements(const LoadResult& loaded, const std::string* type) {
    std::vector<ModuleElement> out;
    if (!loaded.view || !loaded.view->loaded()) return out;
    // Every module in document order, as GetComponents lists them; "*" is every type.
    const bool everyType = !type || *type == "*";
    for (const DescriptionModule& m : loaded.view->modules())
        if (everyType || *type == m.type) out.push_back(m);
    return out;
}

}  // namespace Tool
}  // namespace TarvoHwDb
