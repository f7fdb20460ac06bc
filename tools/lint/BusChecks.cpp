// Bus interfaces and the buses they name: unconnected-bus.
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "hwdb/DescriptionView.h"
#include "lint/Checks.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// A debug module's numbered ports are judged by unconnected-debug-port, which knows what they
// should reach.
bool isDebugPort(const LintModule& m, const char* name) {
    auto startsWith = [name](const char* prefix) {
        return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
    };
    return (std::strcmp(m.type, Debug::KVDM_TYPE) == 0 && startsWith(Debug::KVDM_PORT_PREFIX)) ||
           (std::strcmp(m.type, Debug::JTAG_TYPE) == 0 && startsWith(Debug::JTAG_PORT_PREFIX));
}

struct BusUse {
    const LintModule* module;  // the first module on the bus
    bool shared;               // another module is on it too
};

}  // namespace

void checkBuses(const LintDesign& design, Reporter& reporter) {
    if (!reporter.wants(CheckId::UnconnectedBus)) return;
    // Bus names point into the tree, which outlives the check.
    std::unordered_map<std::string_view, BusUse> buses;
    std::vector<std::pair<const LintModule*, const XmlElement*> > interfaces;
    for (const LintModule& m : design.modules()) {
        for (const XmlElement* bi : design.busInterfaces(m)) {
            const char* bus = attributeOrEmpty(*bi, "BUSNAME");
            if (!Debug::connects(bus)) continue;  // "__NOC__" and "" name no bus
            // An unnamed module's interfaces connect the buses they are on; they are not judged.
            if (isNamed(m) && !isDebugPort(m, attributeOrEmpty(*bi, "NAME")))
                interfaces.emplace_back(&m, bi);
            auto inserted = buses.emplace(bus, BusUse{&m, false});
            if (!inserted.second && inserted.first->second.module != &m)
                inserted.first->second.shared = true;
        }
    }
    for (const auto& entry : interfaces) {
        const XmlElement& bi = *entry.second;
        const char* bus = attributeOrEmpty(bi, "BUSNAME");
        if (buses.find(bus)->second.shared) continue;
        // A bus that is a module of its own (a bus core's instance) has its other end there.
        if (design.findModule(bus)) continue;
        reporter.report(CheckId::UnconnectedBus, design.at(bi, "BUSNAME"),
                        "bus interface " + quoted(attributeOrEmpty(bi, "NAME")) + " of " +
                            quoted(entry.first->instance) + " is on bus " + quoted(bus) +
                            ", which no other module connects");
    }
}

}  // namespace Tool
}  // namespace TarvoHwDb
