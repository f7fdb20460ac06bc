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
    NonNumericCount,
    UnconnectedBus,
    UnconnectedDebugPort,
    UndebuggedProcessor,
};

struct CheckInfo {
    CheckId id;
    const char* name;     // kebab-case, stable: -W<name>, JSON, SARIF rule id
    Severity severity;    // by default
    bool canDisable;      // a file that does not load is always reported
    const char* summary;  // one line, for --list-checks and SARIF
};

// Every check, in the order --list-checks shows them.
const std::vector<CheckInfo>& allChecks();
const CheckInfo& checkInfo(CheckId id);
// Null when no check has that name.
const CheckInfo* findCheck(const std::string& name);

// Which checks run, and how severe each one's diagnostics are.
class CheckSettings {
public:
    CheckSettings();
    // One -W option without its "-W": NAME, no-NAME, error, no-error, error=NAME or
    // no-error=NAME. Later options override earlier ones, as compilers take them. Returns false
    // (and why in *problem) for an option that names no check or a check that cannot be off.
    bool apply(const std::string& option, std::string* problem);

    bool enabled(CheckId id) const { return m_state[index(id)].enabled; }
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
