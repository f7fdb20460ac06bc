// The families of checks, one file each, and the reporter they write their findings to.
#ifndef TARVOHWDB_TOOLS_LINT_CHECKS_H
#define TARVOHWDB_TOOLS_LINT_CHECKS_H

#include <string>
#include <vector>

#include "lint/CheckCatalog.h"
#include "lint/Diagnostic.h"
#include "lint/LintDesign.h"

namespace TarvoHwDb {
namespace Tool {

// Collects the diagnostics of the checks that the settings turn on, at their severity.
class Reporter {
public:
    Reporter(const CheckSettings& settings, std::vector<Diagnostic>& out)
        : m_settings(settings), m_out(out) {}
    bool wants(CheckId id) const { return m_settings.enabled(id); }
    void report(CheckId id, Location at, std::string message,
                std::vector<Related> related = std::vector<Related>());

private:
    const CheckSettings& m_settings;
    std::vector<Diagnostic>& m_out;
};

// duplicate-instance, unknown-peripheral, unnamed-module (ModuleChecks.cpp).
void checkModules(const LintDesign& design, Reporter& reporter);
// range-base-above-high, range-not-power-of-two, range-misaligned, overlapping-ranges,
// non-numeric-address, parameter-disagrees-with-range, missing-address-parameter,
// range-names-no-module, range-passed-over, processor-without-memory (AddressChecks.cpp).
void checkAddressRanges(const LintDesign& design, Reporter& reporter);
// unconnected-bus (BusChecks.cpp).
void checkBuses(const LintDesign& design, Reporter& reporter);
// non-numeric-count, unconnected-debug-port, undebugged-processor (DebugChecks.cpp).
void checkDebugTopology(const LintDesign& design, Reporter& reporter);
// unmapped-module-type, when the design has a type map (TypeMapChecks.cpp).
void checkTypeMap(const LintDesign& design, Reporter& reporter);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
