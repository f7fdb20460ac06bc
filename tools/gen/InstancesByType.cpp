/*
 * Joins a processor's modules to the ranges of its map by instance name, then groups them by type,
 * so that an instance's place in its group is its number in both exports.
 */
#include "gen/InstancesByType.h"

#include <algorithm>
#include <map>

#include "gen/ExportModel.h"
#include "output/NaturalOrder.h"

namespace TarvoHwDb {
namespace Tool {

std::vector<TypeInstances> instancesByType(const ExportModel& model, const ExportProcessor& p) {
    // The first range of each module: the map is sorted by base address.
    std::map<std::string_view, std::uint32_t> firstRange;
    // emplace leaves a key that is already there alone: a module owning ranges 2 and 5 keeps 2.
    for (std::size_t i = 0; i < p.map.ranges.size(); ++i)
        firstRange.emplace(p.map.ranges[i].module, static_cast<std::uint32_t>(i));
    std::map<std::string_view, std::vector<const ExportModule*> > byType;
    // A module without a range is dropped here, so the firstRange[] lookup below finds an entry
    // and never inserts a 0.
    for (std::size_t m : p.modules) {
        const ExportModule& module = model.modules[m];
        if (module.exists && !module.type.empty() && firstRange.count(module.instance))
            byType[module.type].push_back(&module);
    }
    std::vector<TypeInstances> types;
    for (auto& entry : byType) {
        std::vector<const ExportModule*>& modules = entry.second;
        std::sort(modules.begin(), modules.end(), [](const ExportModule* a, const ExportModule* b) {
            return naturalLess(a->instance, b->instance);
        });
        types.emplace_back();
        // The map's keys are only views, so the type is copied into the result.
        types.back().type = std::string(entry.first);
        for (const ExportModule* module : modules)
            types.back().ranges.push_back(firstRange[module->instance]);
    }
    return types;
}

}  // namespace Tool
}  // namespace TarvoHwDb
