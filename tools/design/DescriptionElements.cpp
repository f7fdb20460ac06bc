#include "design/DescriptionElements.h"

#include "hwdb/ModuleElements.h"
#include "hwdb/QuillonHwDbImp.h"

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
    const XmlElement* root = loaded.imp ? loaded.imp->documentElement() : nullptr;
    if (!root || instance.empty()) return out;
    const char* slaveList = loaded.imp->isFlatLayout() ? "SLVINTERFACES" : "SLAVES";
    // The library's own path for the map, run on the same tree: the same elements, in order.
    XmlElementListPtr ranges =
        root->query("MODULES/MODULE[@INSTANCE = %s]/MEMORYMAP/MEMRANGE", {instance.c_str()});
    out.reserve(ranges->size());
    for (const XmlElement* range : *ranges)
        out.push_back({range->getAttribute("INSTANCE"), range->getAttribute("BASENAME"),
                       range->getAttribute("BASEVALUE"), range->getAttribute("HIGHVALUE"),
                       hasChildNamed(*range, slaveList)});
    return out;
}

std::vector<ModuleElement> moduleElements(const LoadResult& loaded, const std::string* type) {
    std::vector<ModuleElement> out;
    const XmlElement* root = loaded.imp ? loaded.imp->documentElement() : nullptr;
    if (!root) return out;
    XmlElementListPtr modules =
        root->query("MODULES/MODULE[@MODTYPE = %s]", {type ? type->c_str() : "*"});
    out.reserve(modules->size());
    for (const XmlElement* m : *modules)
        out.push_back({attributeOrEmpty(*m, "INSTANCE"), attributeOrEmpty(*m, "MODTYPE"),
                       attributeOrEmpty(*m, "HWVERSION"), attributeOrEmpty(*m, "MODCLASS")});
    return out;
}

}  // namespace Tool
}  // namespace TarvoHwDb
