// The checks lint knows, their stable names and default severities, and the -W options that
// turn them on and off or make them errors.
#ifndef TARVOHWDB_TOOLS_LINT_CHECKCATALOG_H
#define TARVOHWDB_TOOLS_LINT_CHECKCATALOG_H

#include <cstddef>
#include <string>
#include <vector>

#include "lint/Diagnostic.h"

namespace TarvoHwDb {
namespace Tool {

enum class CheckId {
    LoadError,
    DuplicateInstance,
    UnknownPeripheral,
    RangeBaseAboveHigh,
    RangeNotPowerOfTwo,
    RangeMisaligned,
    OverlappingRanges,
    NonNumericAddress,
    ParameterDisagreesWithRange,
    MissingAddressParameter,
    RangeNamesNoModule,
    RangePassedOver,
    ProcessorWithoutMemory,
    NonNumericCount,
    UnconnectedBus,
    UnconnectedDebugPort,
    UndebuggedProcessor,
    UnnamedModule,
    UnmappedModuleType,
};

// The families of checks: each is one function over the loaded design (Checks.h, one file
// each) that the linter runs when any of its checks is on.
enum class CheckFamily {
    Load,           // the load itself (Linter.cpp)
    Modules,        // ModuleChecks.cpp
    AddressRanges,  // AddressChecks.cpp
    Buses,          // BusChecks.cpp
    DebugTopology,  // DebugChecks.cpp
    TypeMap,        // TypeMapChecks.cpp: only with a type map (lint --type-map)
};

// One row of the check table. A new check is a row here (and its CheckId) and its family's
// code; --list-checks, -W, JSON, SARIF and docs/checks.md's test all read the table.
struct CheckInfo {
    CheckId id;
    const char* name;     // kebab-case, stable: -W<name>, JSON, SARIF rule id
    Severity severity;    // by default
    const char* summary;  // one line, for --list-checks and SARIF
    CheckFamily family;   // the code that finds it
    bool canDisable;      // a file that does not load is always reported
    bool stopsGen;        // an error in what gen writes: gen runs the check and refuses
};

// Every check, in the order --list-checks shows them (the order of CheckId).
const std::vector<CheckInfo>& allChecks();
const CheckInfo& checkInfo(CheckId id);
// Null when no check has that name.
const CheckInfo* findCheck(const std::string& name);

// Which checks run, and how severe each one's diagnostics are.
class CheckSettings {
public:
    CheckSettings();
    // Only the checks that stop gen, each an error.
    static CheckSettings genRefusals();
    // One -W option without its "-W": NAME, no-NAME, error, no-error, error=NAME or
    // no-error=NAME. Later options override earlier ones, as compilers take them. Returns false
    // (and why in *problem) for an option that names no check or a check that cannot be off.
    bool apply(const std::string& option, std::string* problem);

    bool enabled(CheckId id) const { return m_state[index(id)].enabled; }
    // Whether any check of the family is on.
    bool anyEnabled(CheckFamily family) const;
    Severity severity(CheckId id) const;

private:
    static std::size_t index(CheckId id) { return static_cast<std::size_t>(id); }
    struct State {
        bool enabled = true;
        int error = -1;  // -Werror=NAME (1), -Wno-error=NAME (0), unset (-1)
    };
    std::vector<State> m_state;
    bool m_warningsAreErrors = false;
};

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
