#include "lint/CheckCatalog.h"

#include "output/DidYouMean.h"

namespace TarvoHwDb {
namespace Tool {

const std::vector<CheckInfo>& allChecks() {
    static const std::vector<CheckInfo> checks = {
        {CheckId::LoadError, "load-error", Severity::Error, false,
         "the file does not load (not well-formed, unsupported version, no SYSTEMINFO, "
         "HAS_ERRORS)"},
        {CheckId::DuplicateInstance, "duplicate-instance", Severity::Error, true,
         "two modules share one instance name; every query answers for the first"},
        {CheckId::UnknownPeripheral, "unknown-peripheral", Severity::Error, true,
         "a peripheral list names a module that does not exist"},
        {CheckId::RangeBaseAboveHigh, "range-base-above-high", Severity::Error, true,
         "a memory-map range whose base address is above its high address"},
        {CheckId::RangeNotPowerOfTwo, "range-not-power-of-two", Severity::Warning, true,
         "a memory-map range whose size is not a power of two"},
        {CheckId::RangeMisaligned, "range-misaligned", Severity::Warning, true,
         "a memory-map range whose base is not a multiple of its size"},
        {CheckId::OverlappingRanges, "overlapping-ranges", Severity::Error, true,
         "two ranges of one memory map share addresses on the same side (instruction or "
         "data)"},
        {CheckId::NonNumericAddress, "non-numeric-address", Severity::Error, true,
         "a range's base or high address (or the parameter it names) is not a 32-bit number"},
        {CheckId::NonNumericCount, "non-numeric-count", Severity::Error, true,
         "a debug module's port count (C_KV_DBG_PORTS, C_NUM_TSR_USED) is not a number"},
        {CheckId::UnconnectedBus, "unconnected-bus", Severity::Warning, true,
         "a bus interface on a bus that no other module connects"},
        {CheckId::UnconnectedDebugPort, "unconnected-debug-port", Severity::Note, true,
         "a debug module's port that reaches no processor"},
        {CheckId::UndebuggedProcessor, "undebugged-processor", Severity::Note, true,
         "a processor that no debug module reaches"},
    };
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
    if (error == 1) s.enabled = true;
    if (error >= 0)
        s.error = error;
    else
        s.enabled = enable;
    return true;
}

}  // namespace Tool
}  // namespace TarvoHwDb
