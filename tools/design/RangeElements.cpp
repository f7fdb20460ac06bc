/*
 * Walks the loaded tree for the MEMRANGE elements of one named module and returns a record for
 * each, in visiting order; without a document element the list is empty.
 */
#include "design/RangeElements.h"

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
    if (!root) return out;
    const char* slaveList = loaded.imp->isFlatLayout() ? "SLVINTERFACES" : "SLAVES";
    forEachModuleElement(*root, [&](const XmlElement& module) {
        const char* name = module.getAttribute("INSTANCE");
        // The null check must come before the comparison. Returning ends only this module's visit,
        // so modules that share the name all contribute ranges.
        if (!name || instance != name) return;
        for (const XmlElement* map : module.getChildren()) {
            if (!isNamed(*map, "MEMORYMAP")) continue;
            for (const XmlElement* range : map->getChildren()) {
                if (!isNamed(*range, "MEMRANGE")) continue;
                // The last field records only that the layout's list element exists, so an empty
                // list still gives true.
                out.push_back({range->getAttribute("INSTANCE"), range->getAttribute("BASENAME"),
                               range->getAttribute("BASEVALUE"), range->getAttribute("HIGHVALUE"),
                               hasChildNamed(*range, slaveList)});
            }
        }
    });
    return out;
}

}  // namespace Tool
}  // namespace TarvoHwDb
