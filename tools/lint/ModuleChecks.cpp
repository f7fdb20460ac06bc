// Modules and the names that refer to them: duplicate-instance, unknown-peripheral,
// unnamed-module.
#include <unordered_map>
#include <unordered_set>

#include "lint/Checks.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// Every query selects a module by its instance name and answers for the first match, so a
// second module of that name is out of reach.
void checkDuplicateInstances(const LintDesign& design, Reporter& reporter) {
    std::unordered_map<std::string, const LintModule*> first;
    for (const LintModule& m : design.modules()) {
        if (!*m.instance) continue;  // no name to share; nothing finds it anyway
        auto inserted = first.emplace(m.instance, &m);
        if (inserted.second) continue;
        reporter.report(CheckId::DuplicateInstance, design.at(*m.element),
                        "module " + quoted(m.instance) +
                            " has the instance name of another "
                            "module; every query answers for the first",
                        {{design.at(*inserted.first->second->element),
                          "the first module named " + quoted(m.instance) + " is here"}});
    }
}

void checkPeripheralLists(const LintDesign& design, Reporter& reporter) {
    std::unordered_set<std::string> instances;
    for (const LintModule& m : design.modules()) instances.insert(m.instance);
    for (const LintModule& m : design.modules()) {
        if (!isNamed(m)) continue;  // listed, never looked into
        for (const XmlElement* entry : design.peripheralEntries(m)) {
            const char* name = attributeOrEmpty(*entry, "INSTANCE");
            if (!*name) {
                reporter.report(CheckId::UnknownPeripheral, design.at(*entry, "INSTANCE"),
                                "an entry of the peripheral list of " + quoted(m.instance) +
                                    " has no INSTANCE");
            } else if (!instances.count(name)) {
                reporter.report(CheckId::UnknownPeripheral, design.at(*entry, "INSTANCE"),
                                "the peripheral list of " + quoted(m.instance) + " names " +
                                    quoted(name) + ", which is no module of the design");
            }
        }
    }
}

// A module no query can name is listed like every other, and said once here; the other checks
// look into none of it (its parameters, memory map, peripheral list or bus interfaces).
void checkUnnamedModules(const LintDesign& design, Reporter& reporter) {
    for (const LintModule& m : design.modules()) {
        if (isNamed(m)) continue;
        const bool written = m.element->getAttribute("INSTANCE") != nullptr;
        reporter.report(CheckId::UnnamedModule, design.at(*m.element, "INSTANCE"),
                        "a module of type " + quoted(m.type) +
                            (written ? " has an empty INSTANCE" : " has no INSTANCE") +
                            ": no query reaches it, and lint checks nothing of it");
    }
}

}  // namespace

void checkModules(const LintDesign& design, Reporter& reporter) {
    if (reporter.wants(CheckId::DuplicateInstance)) checkDuplicateInstances(design, reporter);
    if (reporter.wants(CheckId::UnknownPeripheral)) checkPeripheralLists(design, reporter);
    if (reporter.wants(CheckId::UnnamedModule)) checkUnnamedModules(design, reporter);
}

}  // namespace Tool
}  // namespace TarvoHwDb
