// Debug topology: the debug modules and the processors each of them reaches.
//
// Connections are found by name: a bus interface names its bus, a port its signal, and two
// sides connect when they carry the same name. An empty name and "__NOC__" connect nothing.
//
// Every query costs about the bus interfaces and ports that the modules involved really have
// plus the processors of the design, whatever a count parameter claims: the numbered debug ports
// are enumerated from the module itself, each processor's side is read once per query, and the
// JTAG chain walk ends at the first processor it would list twice.
#include <TarvoHwDb/BusIf.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "hwdb/QuillonHwDbImp.h"
#include "platform/NumberConversion.h"

namespace TarvoHwDb {

namespace {

const StringBase NO_CONNECTION("__NOC__");

const char* const FLAT_BUS_INTERFACE =
    "MODULES/MODULE[@INSTANCE = %s]/BUSINTERFACE[(@NAME = %s) and (@TYPE = %s)]";
const char* const GROUPED_BUS_INTERFACE =
    "MODULES/MODULE[@INSTANCE = %s]/BUSINTERFACES/BUSINTERFACE[(@NAME = %s) and (@TYPE = %s)]";
const char* const FLAT_PORT = "MODULES/MODULE[(@INSTANCE = %s)]/PORT[(@NAME = %s)]";
const char* const GROUPED_PORT = "MODULES/MODULE[(@INSTANCE = %s)]/PORTS/PORT[(@NAME = %s)]";
// The path language's wildcard: in the name's place it selects every interface or port whose
// other conditions hold, exactly the union of what each numbered name would select.
const char* const ANY_NAME = "*";

const char* const SOFT_PROCESSOR_TYPE = "kelvane";
const char* const KVDM_TYPE = "kvdm";
const char* const LANEX_KVDM_TYPE = "lanex_kvdm";
const char* const JTAG_TYPE = "jtagtsr_cntlr";
// Controllers at or above this version reach their processors through bus interfaces.
const char* const JTAG_BUS_INTERFACE_VERSION = "2.00.a";

StringBase busInterfacePath(bool flat, const StringBase& instance, const char* name,
                            const StringBase& rank) {
    return StringBase::doFormat(flat ? FLAT_BUS_INTERFACE : GROUPED_BUS_INTERFACE, instance.c_str(),
                                name, rank.c_str());
}

StringBase portPath(bool flat, const StringBase& instance, const char* name) {
    return StringBase::doFormat(flat ? FLAT_PORT : GROUPED_PORT, instance.c_str(), name);
}

bool canConnect(const StringBase& name) {
    return !name.empty() && name != NO_CONNECTION;
}

// Orders texts as Compare with COMPARE_IGNORE_CASE does, so that a map lookup finds the texts
// that compare equal to the key in that kind.
struct IgnoreCaseLess {
    bool operator()(const StringBase& a, const StringBase& b) const {
        return a.Compare(b, StringBase::COMPARE_IGNORE_CASE) < 0;
    }
};

// The port number in name after prefix when it is written as "%d" writes a number (decimal,
// no leading zero) and lies in 0..count-1; -1 otherwise.
int portNumber(const char* name, const char* prefix, int count) {
    if (!name) return -1;
    const std::size_t prefixLength = std::strlen(prefix);
    if (std::strncmp(name, prefix, prefixLength) != 0) return -1;
    const char* digits = name + prefixLength;
    if (*digits < '0' || *digits > '9') return -1;
    if (digits[0] == '0' && digits[1] != '\0') return -1;
    long long value = 0;
    for (const char* d = digits; *d; ++d) {
        if (*d < '0' || *d > '9') return -1;
        value = value * 10 + (*d - '0');
        if (value >= count) return -1;
    }
    return static_cast<int>(value);
}

// For each port number below count that some match names, ascending: the attribute of the
// first match in document order with that number, as a lookup of the numbered name would give.
StringList numberedAttributes(const XmlElementList& matches, const char* prefix, int count,
                              const char* attribute) {
    std::vector<std::pair<int, const XmlElement*> > ports;
    for (const XmlElement* e : matches) {
        const int number = portNumber(e->getAttribute("NAME"), prefix, count);
        if (number >= 0) ports.emplace_back(number, e);
    }
    std::stable_sort(ports.begin(), ports.end(),
                     [](const std::pair<int, const XmlElement*>& a,
                        const std::pair<int, const XmlElement*>& b) { return a.first < b.first; });
    StringList result;
    int previous = -1;
    for (const auto& port : ports) {
        if (port.first == previous) continue;
        previous = port.first;
        result.push_back(StringBase(port.second->getAttribute(attribute)));
    }
    return result;
}

}  // namespace

StringList QuillonHwDbImp::GetDebugComponentTypes() const {
    StringList types;
    types.push_back(LANEX_KVDM_TYPE);
    types.push_back(KVDM_TYPE);
    types.push_back(JTAG_TYPE);
    return types;
}

StringList QuillonHwDbImp::GetDebugComponents() const {
    StringList result;
    for (const StringBase& type : GetDebugComponentTypes()) {
        StringList instances = GetComponents(type);
        result.insert(result.end(), instances.begin(), instances.end());
    }
    return result;
}

StringBase QuillonHwDbImp::GetBusInterfaceBusName(const StringBase& instance,
                                                  const StringBase& busIfName,
                                                  const StringBase& rank) const {
    return firstMatchAttribute(busInterfacePath(isFlatLayout(), instance, busIfName.c_str(), rank),
                               "BUSNAME");
}

StringBase QuillonHwDbImp::GetPortSignalName(const StringBase& instance,
                                             const StringBase& portName) const {
    return firstMatchAttribute(portPath(isFlatLayout(), instance, portName.c_str()), "SIGNAME");
}

StringList QuillonHwDbImp::GetNumberedBusNames(const StringBase& instance, const char* prefix,
                                               const StringBase& rank, int count) const {
    XmlElementListPtr matches = select(busInterfacePath(isFlatLayout(), instance, ANY_NAME, rank));
    return numberedAttributes(*matches, prefix, count, "BUSNAME");
}

StringList QuillonHwDbImp::GetNumberedSignalNames(const StringBase& instance, const char* prefix,
                                                  int count) const {
    XmlElementListPtr matches = select(portPath(isFlatLayout(), instance, ANY_NAME));
    return numberedAttributes(*matches, prefix, count, "SIGNAME");
}

StringList QuillonHwDbImp::GetDebugConnectedProcessors(const StringBase& debugInstance) const {
    const StringBase type = GetComponentType(debugInstance);
    if (isExactly(type.c_str(), KVDM_TYPE) || isExactly(type.c_str(), LANEX_KVDM_TYPE))
        return GetSoftDebugConnectedProcessors(debugInstance);
    if (isExactly(type.c_str(), JTAG_TYPE)) return GetJtagConnectedProcessors(debugInstance);
    return StringList();
}

// Each debug port reaches at most one processor: the first soft processor on its bus ("kvdm")
// or signal ("lanex_kvdm"). The result is in port order; a processor on several ports is listed
// once for each.
StringList QuillonHwDbImp::GetSoftDebugConnectedProcessors(const StringBase& debugInstance) const {
    StringList result;
    const int count = Str2Int(GetParameterStrValue(debugInstance, "C_KV_DBG_PORTS").c_str());
    if (count <= 0) return result;
    const bool viaBusInterfaces = isExactly(GetComponentType(debugInstance).c_str(), KVDM_TYPE);
    const StringList portSides =
        viaBusInterfaces
            ? GetNumberedBusNames(debugInstance, "KVDEBUG_", BusIf::RANK_INITIATOR, count)
            : GetNumberedSignalNames(debugInstance, "Dbg_Clk_", count);
    if (portSides.empty()) return result;

    const StringList processors = GetProcessors(SOFT_PROCESSOR_TYPE);
    std::map<StringBase, std::size_t> firstProcessorOn;
    for (std::size_t p = 0; p < processors.size(); ++p) {
        const StringBase side =
            viaBusInterfaces ? GetBusInterfaceBusName(processors[p], "DEBUG", BusIf::RANK_TARGET)
                             : GetPortSignalName(processors[p], "DBG_CLK");
        if (canConnect(side)) firstProcessorOn.emplace(side, p);  // keeps the first
    }
    for (const StringBase& portSide : portSides) {
        auto found = firstProcessorOn.find(portSide);
        if (found != firstProcessorOn.end()) result.push_back(processors[found->second]);
    }
    return result;
}

// Controllers from version "2.00.a" on (byte order, so "10.00.a" is older) share a bus with
// their processors; older ones are the head of a chain of port signals through them.
StringList QuillonHwDbImp::GetJtagConnectedProcessors(const StringBase& jtagInstance) const {
    const StringBase hwVersion = GetComponentVersion(jtagInstance);
    if (hwVersion.Compare(JTAG_BUS_INTERFACE_VERSION, StringBase::COMPARE_EXACT) < 0)
        return GetJtagChainProcessors(jtagInstance);
    return GetJtagBusProcessors(jtagInstance);
}

StringList QuillonHwDbImp::GetHardProcessors() const {
    StringList result;
    for (StringBase& processor : GetProcessors("*"))
        if (!isExactly(GetProcessorType(processor).c_str(), SOFT_PROCESSOR_TYPE))
            result.push_back(std::move(processor));
    return result;
}

// Controller port o reaches every processor whose "JTAGTSR" bus is that of its bus interface
// JTAGTSR<o>: in port order, and within a port in processor order.
StringList QuillonHwDbImp::GetJtagBusProcessors(const StringBase& jtagInstance) const {
    StringList result;
    const int count = Str2Int(GetParameterStrValue(jtagInstance, "C_NUM_TSR_USED").c_str());
    if (count <= 0) return result;
    const StringList portSides =
        GetNumberedBusNames(jtagInstance, "JTAGTSR", BusIf::RANK_INITIATOR, count);
    if (portSides.empty()) return result;

    const StringList processors = GetHardProcessors();
    std::map<StringBase, std::vector<std::size_t> > processorsOn;
    for (std::size_t p = 0; p < processors.size(); ++p) {
        const StringBase side =
            GetBusInterfaceBusName(processors[p], "JTAGTSR", BusIf::RANK_TARGET);
        if (canConnect(side)) processorsOn[side].push_back(p);
    }
    for (const StringBase& portSide : portSides) {
        auto found = processorsOn.find(portSide);
        if (found == processorsOn.end()) continue;
        for (std::size_t p : found->second) result.push_back(processors[p]);
    }
    return result;
}

// From the controller's start signal, each step takes the first processor whose input is the
// current signal (letter case aside) and continues from its output, until the controller's end
// signal. A chain that breaks off, or comes back to a processor already listed, ends there with
// the processors found so far.
StringList QuillonHwDbImp::GetJtagChainProcessors(const StringBase& jtagInstance) const {
    StringList result;
    StringBase signal = GetPortSignalName(jtagInstance, "JTGCORXTDI_1");
    const StringBase end = GetPortSignalName(jtagInstance, "CORXJTGTDO_Last");
    if (end.Compare(signal, StringBase::COMPARE_IGNORE_CASE) == 0) return result;

    const StringList processors = GetHardProcessors();
    std::map<StringBase, std::size_t, IgnoreCaseLess> firstWithInput;
    for (std::size_t p = 0; p < processors.size(); ++p) {
        const StringBase input = GetPortSignalName(processors[p], "JTGCORXTDI");
        if (!input.empty()) firstWithInput.emplace(input, p);  // keeps the first
    }
    std::vector<bool> listed(processors.size(), false);
    while (end.Compare(signal, StringBase::COMPARE_IGNORE_CASE) != 0 && canConnect(signal)) {
        auto found = firstWithInput.find(signal);
        if (found == firstWithInput.end() || listed[found->second]) break;
        const std::size_t p = found->second;
        listed[p] = true;
        result.push_back(processors[p]);
        signal = GetPortSignalName(processors[p], "CORXJTGTDO");
    }
    return result;
}

}  // namespace TarvoHwDb
