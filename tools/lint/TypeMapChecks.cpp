// The module types of device-tree nodes and the type map gen --dts reads them with:
// unmapped-module-type. Runs only when lint is given the map (--type-map).
#include <cstring>
#include <set>

#include "gen/DeviceTreeWriter.h"
#include "lint/Checks.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// The modules that get a node of their own type in a processor's device tree: the processor
// (its cpu node) and the owners of its ranges but memories and bridges, which gen writes
// without the map.
std::vector<const LintModule*> nodeModules(const LintDesign& design, const LintModule& cpu) {
    std::vector<const LintModule*> found(1, &cpu);
    for (const XmlElement* range : design.memoryRanges(cpu)) {
        if (design.passedOver(*range)) continue;
        const char* kind = attributeOrEmpty(*range, "MEMTYPE");
        if (std::strcmp(kind, "MEMORY") == 0 || std::strcmp(kind, "BRIDGE") == 0) continue;
        const LintModule* owner = design.findModule(attributeOrEmpty(*range, "INSTANCE"));
        if (owner && isNamed(*owner)) found.push_back(owner);
    }
    return found;
}

}  // namespace

void checkTypeMap(const LintDesign& design, Reporter& reporter) {
    const TypeMap* types = design.typeMap();
    if (!types || !reporter.wants(CheckId::UnmappedModuleType)) return;
    std::set<const LintModule*> noted;
    for (const LintModule& cpu : design.modules()) {
        // An unnamed module is looked into by no check (unnamed-module says so once).
        if (!cpu.processor || !isNamed(cpu) || !design.checksMapOf(cpu)) continue;
        for (const LintModule* m : nodeModules(design, cpu)) {
            if (types->find(m->type, m->version) || !noted.insert(m).second) continue;
            reporter.report(CheckId::UnmappedModuleType, design.at(*m->element),
                            "module " + quoted(m->instance) + " of type " + quoted(m->type) +
                                " has no entry in the type map: gen --dts gives its " +
                                (m == &cpu ? "cpu node" : "node") + " the compatible \"" +
                                genericCompatible(m->type) + "\"" +
                                (m == &cpu ? "" : " and status \"disabled\""));
        }
    }
}

}  // namespace Tool
}  // namespace TarvoHwDb
