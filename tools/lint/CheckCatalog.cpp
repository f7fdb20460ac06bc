/*
 * Holds the fixed table of lint checks and works out, from the command line's -W options, which
 * checks run and how severe their findings are. The table is copied once into a vector, and a
 * check's id serves as its index both there and in the per-check state of CheckSettings. Lookups
 * by name scan that vector. Options are applied one at a time to that state, so for one check a
 * later option overrides an earlier one that sets the same field. Severity is worked out only when
 * asked for, from the check's own override first, then the table's value and the global
 * warnings-as-errors switch.
 */
#include "lint/CheckCatalog.h"

#include <iterator>

#include "output/DidYouMean.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

using F = CheckFamily;
using S = Severity;

// The check table.
constexpr CheckInfo CHECKS[] = {
    {CheckId::LoadError, "load-error", S::Error,
     "the file does not load (not well-formed, unsupported version, no SYSTEMINFO, HAS_ERRORS)",
     F::Load, false, false},
    {CheckId::DuplicateInstance, "duplicate-instance", S::Error,
     "two modules share one instance name; every query answers for the first", F::Modules, true,
     false},
    {CheckId::UnknownPeripheral, "unknown-peripheral", S::Error,
     "a peripheral list names a module that does not exist", F::Modules, true, false},
    {CheckId::RangeBaseAboveHigh, "range-base-above-high", S::Error,
     "a memory-map range whose base address is above its high address", F::AddressRanges, true,
     true},
    {CheckId::RangeNotPowerOfTwo, "range-not-power-of-two", S::Warning,
     "a memory-map range whose size is not a power of two", F::AddressRanges, true, false},
    {CheckId::RangeMisaligned, "range-misaligned", S::Warning,
     "a memory-map range whose base is not a multiple of its size", F::AddressRanges, true, false},
    {CheckId::OverlappingRanges, "overlapping-ranges", S::Error,
     "two ranges of one memory map share addresses on the same side (instruction or data)",
     F::AddressRanges, true, true},
    {CheckId::NonNumericAddress, "non-numeric-address", S::Error,
     "a range's base or high address (or the parameter it names) is not a 32-bit number",
     F::AddressRanges, true, true},
    {CheckId::ParameterDisagreesWithRange, "parameter-disagrees-with-range", S::Error,
     "the parameter a range names as its base or high address holds another value",
     F::AddressRanges, true, true},
    {CheckId::MissingAddressParameter, "missing-address-parameter", S::Warning,
     "a range names a base or high address parameter that its module does not have",
     F::AddressRanges, true, false},
    {CheckId::RangeNamesNoModule, "range-names-no-module", S::Error,
     "a memory-map range whose INSTANCE names no module of the design", F::AddressRanges, true,
     true},
    {CheckId::RangePassedOver, "range-passed-over", S::Note,
     "a range with a list of slave interfaces, which the library leaves out of the map",
     F::AddressRanges, true, false},
    {CheckId::ProcessorWithoutMemory, "processor-without-memory", S::Warning,
     "a processor whose memory map holds no memory range", F::AddressRanges, true, false},
    {CheckId::NonNumericCount, "non-numeric-count", S::Error,
     "a debug module's port count (C_KV_DBG_PORTS, C_NUM_TSR_USED) is not a number",
     F::DebugTopology, true, false},
    {CheckId::UnconnectedBus, "unconnected-bus", S::Warning,
     "a bus interface on a bus that no other module connects", F::Buses, true, false},
    {CheckId::UnconnectedDebugPort, "unconnected-debug-port", S::Note,
     "a debug module's port that reaches no processor", F::DebugTopology, true, false},
    {CheckId::UndebuggedProcessor, "undebugged-processor", S::Note,
     "a processor that no debug module reaches", F::DebugTopology, true, false},
    {CheckId::UnnamedModule, "unnamed-module", S::Warning,
     "a module with an empty or no INSTANCE: no query reaches it, and no check looks into it",
     F::Modules, true, false},
    {CheckId::UnmappedModuleType, "unmapped-module-type", S::Note,
     "with --type-map: a type of a device-tree node that the type map lacks (gen --dts disables "
     "the node)",
     F::TypeMap, true, false},
};

// Row i of the table is the check whose id is i, so checkInfo is one index.
constexpr bool inIdOrder() {
    for (std::size_t i = 0; i < sizeof CHECKS / sizeof CHECKS[0]; ++i)
        if (static_cast<std::size_t>(CHECKS[i].id) != i) return false;
    return true;
}
// Evaluated at compile time, so a row inserted or moved out of place stops the build instead of
// giving checks each other's names and severities.
static_assert(inIdOrder(), "the check table lists the checks in the order of CheckId");

}  // namespace

const std::vector<CheckInfo>& allChecks() {
    // Built on the first call and never changed afterwards, so references and pointers into it
    // that checkInfo and findCheck hand out stay good while the program runs.
    static const std::vector<CheckInfo> checks(std::begin(CHECKS), std::end(CHECKS));
    return checks;
}

const CheckInfo& checkInfo(CheckId id) {
    // The index is not range-checked: each CheckId needs its row in the table.
    return allChecks()[static_cast<std::size_t>(id)];
}

// The match is exact and case-sensitive; null means that no check has the name.
const CheckInfo* findCheck(const std::string& name) {
    for (const CheckInfo& c : allChecks())
        if (name == c.name) return &c;
    return nullptr;
}

CheckSettings::CheckSettings() : m_state(allChecks().size()) {}

CheckSettings CheckSettings::genRefusals() {
    CheckSettings settings;
    for (const CheckInfo& c : allChecks()) {
        // Both fields are set for every check, so nothing of the default settings remains: a check
        // is on exactly when its row has stopsGen, and whatever is on reports as an error.
        State& s = settings.m_state[index(c.id)];
        s.enabled = c.stopsGen;
        s.error = 1;
    }
    return settings;
}

bool CheckSettings::anyEnabled(CheckFamily family) const {
    for (const CheckInfo& c : allChecks())
        if (c.family == family && enabled(c.id)) return true;
    return false;
}

Severity CheckSettings::severity(CheckId id) const {
    const Severity normal = checkInfo(id).severity;
    const State& s = m_state[index(id)];
    // The check's own override wins over the global switch, in whatever order the options came:
    // after "error" and "no-error=range-misaligned", that check stays a warning while other
    // warnings become errors. The switch raises warnings only; a note stays a note unless its own
    // "error=" is given.
    if (s.error == 1) return Severity::Error;
    if (s.error == 0) return normal;
    return m_warningsAreErrors && normal == Severity::Warning ? Severity::Error : normal;
}

namespace {

bool startsWith(const std::string& text, const char* prefix, std::string* rest) {
    const std::string p(prefix);
    // A text shorter than the prefix compares unequal, so it needs no length test. On a mismatch
    // rest is left untouched, which lets apply try one prefix after another with the same string.
    if (text.compare(0, p.size(), p) != 0) return false;
    *rest = text.substr(p.size());
    return true;
}

}  // namespace

// Takes the option without its "-W". On false, problem holds the message and the settings are
// unchanged.
bool CheckSettings::apply(const std::string& option, std::string* problem) {
    if (option == "error" || option == "no-error") {
        m_warningsAreErrors = option == "error";
        return true;
    }
    std::string name;
    // -1 means that the option says nothing about severity.
    int error = -1;
    bool enable = true;
    // "no-error=" has to be tried before "no-", or "no-error=unconnected-bus" would be read as
    // turning off a check named "error=unconnected-bus".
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
        std::vector<std::string> names;
        for (const CheckInfo& c : allChecks()) names.push_back(c.name);
        *problem = "-W" + option + ": no check is named '" + name + "'" + didYouMean(name, names) +
                   " (see --list-checks)";
        return false;
    }
    if (!enable && !check->canDisable) {
        *problem = "-W" + option + ": '" + name + "' cannot be turned off";
        return false;
    }
    State& s = m_state[index(check->id)];
    // "error=" also turns the check on, even after an earlier "no-" for it. "no-error=" changes
    // the severity alone, and a plain name or "no-" changes only whether the check runs.
    if (error == 1) s.enabled = true;
    if (error >= 0)
        s.error = error;
    else
        s.enabled = enable;
    return true;
}

}  // namespace Tool
}  // namespace TarvoHwDb
