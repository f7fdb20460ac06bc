#include "lint/CheckCatalog.h"

#include <iterator>

namespace TarvoHwDb {
namespace Tool {

namespace {

using F = CheckFamily;
using S = Severity;

// The check table.
constexpr CheckInfo CHECKS[] = {
    {CheckId::LoadError, "load-error", S::Error,
     "the file does not load (not well-formed, unsupported version, no SYSTEMINFO, HAS_ERRORS)",
     F::Load, false},
    {CheckId::DuplicateInstance, "duplicate-instance", S::Error,
     "two modules share one instance name; every query answers for the first", F::Modules, true},
    {CheckId::UnknownPeripheral, "unknown-peripheral", S::Error,
     "a peripheral list names a module that does not exist", F::Modules, true},
    {CheckId::RangeBaseAboveHigh, "range-base-above-high", S::Error,
     "a memory-map range whose base address is above its high address", F::AddressRanges, true},
    {CheckId::RangeNotPowerOfTwo, "range-not-power-of-two", S::Warning,
     "a memory-map range whose size is not a power of two", F::AddressRanges, true},
    {CheckId::RangeMisaligned, "range-misaligned", S::Warning,
     "a memory-map range whose base is not a multiple of its size", F::AddressRanges, true},
    {CheckId::OverlappingRanges, "overlapping-ranges", S::Error,
     "two ranges of one memory map share addresses on the same side (instruction or data)",
     F::AddressRanges, true},
    {CheckId::NonNumericAddress, "non-numeric-address", S::Error,
     "a range's base or high address (or the parameter it names) is not a 32-bit number",
     F::AddressRanges, true},
    {CheckId::NonNumericCount, "non-numeric-count", S::Error,
     "a debug module's port count (C_KV_DBG_PORTS, C_NUM_TSR_USED) is not a number",
     F::DebugTopology, true},
    {CheckId::UnconnectedBus, "unconnected-bus", S::Warning,
     "a bus interface on a bus that no other module connects", F::Buses, true},
    {CheckId::UnconnectedDebugPort, "unconnected-debug-port", S::Note,
     "a debug module's port that reaches no processor", F::DebugTopology, true},
    {CheckId::UndebuggedProcessor, "undebugged-processor", S::Note,
     "a processor that no debug module reaches", F::DebugTopology, true},
};

// Row i of the table is the check whose id is i, so checkInfo is one index.
constexpr bool inIdOrder() {
    for (std::size_t i = 0; i < sizeof CHECKS / sizeof CHECKS[0]; ++i)
        if (static_cast<std::size_t>(CHECKS[i].id) != i) return false;
    return true;
}
static_assert(inIdOrder(), "the check table lists the checks in the order of CheckId");

}  // namespace

const std::vector<CheckInfo>& allChecks() {
    static const std::vector<CheckInfo> checks(std::begin(CHECKS), std::end(CHECKS));
    return checks;
}

const CheckInfo& checkInfo(CheckId id) {
    return allChecks()[static_cast<std::size_t>(id)];
}

const CheckInfo* findCheck(const std::string& name) {
    for (const CheckInfo& c : allChecks())
        if (name == c.name) return &c;
    return nullptr;
}

CheckSettings::CheckSettings() : m_state(allChecks().size()) {}

bool CheckSettings::anyEnabled(CheckFamily family) const {
    for (const CheckInfo& c : allChecks())
        if (c.family == family && enabled(c.id)) return true;
    return false;
}

Severity CheckSettings::severity(CheckId id) const {
    const Severity normal = checkInfo(id).severity;
    const State& s = m_state[index(id)];
    if (s.error == 1) return Severity::Error;
    if (s.error == 0) return normal;
    return m_warningsAreErrors && normal == Severity::Warning ? Severity::Error : normal;
}

namespace {

bool startsWith(const std::string& text, const char* prefix, std::string* rest) {
    const std::string p(prefix);
    if (text.compare(0, p.size(), p) != 0) return false;
    *rest = text.substr(p.size());
    return true;
}

}  // namespace

bool CheckSettings::apply(const std::string& option, std::string* problem) {
    if (option == "error" || option == "no-error") {
        m_warningsAreErrors = option == "error";
        return true;
    }
    std::string name;
    int error = -1;
    bool enable = true;
    if (startsWith(option, "error=", &name))
        error = 1;
    else if (startsWith(option, "no-error=", &name))
        error = 0;
    else if (startsWith(option, "no-", &name))
        enable = false;
    else
        name = option;
    const CheckInfo* check = findCheck(name);
    if (!check) {
        *problem = "-W" + option + ": no check is named '" + name + "' (see --list-checks)";
        return false;
    }
    if (!enable && !check->canDisable) {
        *problem = "-W" + option + ": '" + name + "' cannot be turned off";
        return false;
    }
    State& s = m_state[index(check->id)];
    if (error == 1) s.enabled = true;
    if (error >= 0)
        s.error = error;
    else
        s.enabled = enable;
    return true;
}

}  // namespace Tool
}  // namespace TarvoHwDb
