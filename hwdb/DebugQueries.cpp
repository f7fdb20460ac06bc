// Debug topology: the debug modules and the processors each of them reaches.
//
// Connections are found by name: a bus interface names its bus, a port its signal, and two
// sides connect when they carry the same name. An empty name and "__NOC__" connect nothing.
//
// Every query costs about the bus interfaces and ports that the modules involved really have
// plus the processors of the design, whatever a count parameter claims or however many modules
// share a name: the numbered debug ports are enumerated from the module itself, each lookup of
// a processor's side or type is made once per query and instance name (modules that share the
// name are walked in that one lookup), and the JTAG chain walk ends at the first processor it
// would list twice.
#include <TarvoHwDb/BusIf.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hwdb/DebugVocabulary.h"
#include "hwdb/QuillonHwDbImp.h"
#include "platform/NumberConversion.h"

namespace TarvoHwDb {

using namespace Debug;

namespace {

const char* const FLAT_BUS_INTERFACE =
    "MODULES/MODULE[@INSTANCE = %s]/BUSINTERFACE[(@NAME = %s) and (@TYPE = %s)]";
const char* const GROUPED_BUS_INTERFACE =
    "MODULES/MODULE[@INSTANCE = %s]/BUSINTERFACES/BUSINTERFACE[(@NAME = %s) and (@TYPE = %s)]";
const char* const FLAT_PORT = "MODULES/MODULE[(@INSTANCE = %s)]/PORT[(@NAME = %s)]";
const char* const GROUPED_PORT = "MODULES/MODULE[(@INSTANCE = %s)]/PORTS/PORT[(@NAME = %s)]";
// The path language's wildcard: in the name's place it selects every interface or port whose
// other conditions hold, exactly the union of what each numbered name would select.
const char* const ANY_NAME = "*";

// The templates of a module's bus interfaces and ports in the layout: instance, name (and rank)
// go into their markers as values.
const char* busInterfaceTemplate(bool flat) {
    return flat ? FLAT_BUS_INTERFACE : GROUPED_BUS_INTERFACE;
}

const char* portTemplate(bool flat) {
    return flat ? FLAT_PORT : GROUPED_PORT;
}

bool canConnect(const StringBase& name) {
    return connects(name.c_str());
}

// Orders texts as Compare with COMPARE_IGNORE_CASE does, so that a map lookup finds the texts
// that compare equal to the key in that kind.
struct IgnoreCaseLess {
    bool operator()(const StringBase& a, const StringBase& b) const {
        return a.Compare(b, StringBase::COMPARE_IGNORE_CASE) < 0;
    }
};

// lookup(names[i]) for every i, in order, with each distinct name looked up once: the answer
// depends on the name alone, and processors that share a name would otherwise each repeat a
// walk over all the modules of that name. The table lives only as long as this call.
template <class Lookup>
StringList answersByName(const StringList& names, Lookup lookup) {
    std::unordered_map<std::string_view, std::size_t> firstWith;  // name -> its first index
    firstWith.reserve(names.size());
    StringList answers;
    answers.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Modules that share a name mostly come one after another.
        std::size_t same = i;
        if (i > 0 && names[i] == names[i - 1]) {
            same = i - 1;
        } else {
            const auto known =
                firstWith.try_emplace(std::string_view(names[i].c_str(), names[i].length()), i);
            same = known.first->second;
        }
        if (same == i) {
            answers.push_back(lookup(names[i]));
        } else {
            StringBase again = answers[same];
            answers.push_back(std::move(again));
        }
    }
    return answers;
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
    return firstMatchAttribute(busInterfaceTemplate(isFlatLayout()),
                               {instance.c_str(), busIfName.c_str(), rank.c_str()}, "BUSNAME");
}

StringBase QuillonHwDbImp::GetPortSignalName(const StringBase& instance,
                                             const StringBase& portName) const {
    return firstMatchAttribute(portTemplate(isFlatLayout()), {instance.c_str(), portName.c_str()},
                               "SIGNAME");
}

StringList QuillonHwDbImp::GetNumberedBusNames(const StringBase& instance, const char* prefix,
                                               const StringBase& rank, int count) const {
    XmlElementListPtr matches =
        select(busInterfaceTemplate(isFlatLayout()), {instance.c_str(), ANY_NAME, rank.c_str()});
    return numberedAttributes(*matches, prefix, count, "BUSNAME");
}

StringList QuillonHwDbImp::GetNumberedSignalNames(const StringBase& instance, const char* prefix,
                                                  int count) const {
    XmlElementListPtr matches = select(portTemplate(isFlatLayout()), {instance.c_str(), ANY_NAME});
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
    const int count = Str2Int(GetParameterStrValue(debugInstance, SOFT_DEBUG_PORT_COUNT).c_str());
    if (count <= 0) return result;
    const bool viaBusInterfaces = isExactly(GetComponentType(debugInstance).c_str(), KVDM_TYPE);
    const StringList portSides =
        viaBusInterfaces
            ? GetNumberedBusNames(debugInstance, KVDM_PORT_PREFIX, BusIf::RANK_INITIATOR, count)
            : GetNumberedSignalNames(debugInstance, LANEX_KVDM_PORT_PREFIX, count);
    if (portSides.empty()) return result;

    const StringList processors = GetProcessors(SOFT_PROCESSOR_TYPE);
    const StringList sides = answersByName(processors, [&](const StringBase& processor) {
        return viaBusInterfaces
                   ? GetBusInterfaceBusName(processor, SOFT_DEBUG_BUS_INTERFACE, BusIf::RANK_TARGET)
                   : GetPortSignalName(processor, SOFT_DEBUG_CLOCK_PORT);
    });
    std::map<StringBase, std::size_t> firstProcessorOn;
    for (std::size_t p = 0; p < processors.size(); ++p)
        if (canConnect(sides[p])) firstProcessorOn.emplace(sides[p], p);  // keeps the first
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
    if (!jtagUsesBusInterfaces(hwVersion.c_str())) return GetJtagChainProcessors(jtagInstance);
    return GetJtagBusProcessors(jtagInstance);
}

StringList QuillonHwDbImp::GetHardProcessors() const {
    StringList processors = GetProcessors("*");
    const StringList types = answersByName(
        processors, [&](const StringBase& processor) { return GetProcessorType(processor); });
    StringList result;
    result.reserve(processors.size());
    for (std::size_t p = 0; p < processors.size(); ++p)
        if (!isExactly(types[p].c_str(), SOFT_PROCESSOR_TYPE))
            result.push_back(std::move(processors[p]));
    return result;
}

// Controller port o reaches every processor whose "JTAGTSR" bus is that of its bus interface
// JTAGTSR<o>: in port order, and within a port in processor order.
StringList QuillonHwDbImp::GetJtagBusProcessors(const StringBase& jtagInstance) const {
    StringList result;
    const int count = Str2Int(GetParameterStrValue(jtagInstance, JTAG_PORT_COUNT).c_str());
    if (count <= 0) return result;
    const StringList portSides =
        GetNumberedBusNames(jtagInstance, JTAG_PORT_PREFIX, BusIf::RANK_INITIATOR, count);
    if (portSides.empty()) return result;

    const StringList processors = GetHardProcessors();
    const StringList sides = answersByName(processors, [&](const StringBase& processor) {
        return GetBusInterfaceBusName(processor, JTAG_BUS_INTERFACE, BusIf::RANK_TARGET);
    });
    std::map<StringBase, std::vector<std::size_t> > processorsOn;
    std::vector<std::size_t>* onSide = nullptr;  // the list of the previous processor's bus
    for (std::size_t p = 0; p < processors.size(); ++p) {
        if (!canConnect(sides[p])) continue;
        if (!onSide || p == 0 || sides[p] != sides[p - 1]) onSide = &processorsOn[sides[p]];
        onSide->push_back(p);
    }
    std::vector<const std::vector<std::size_t>*> reached;
    std::size_t total = 0;
    for (const StringBase& portSide : portSides) {
        auto found = processorsOn.find(portSide);
        if (found == processorsOn.end()) continue;
        reached.push_back(&found->second);
        total += found->second.size();
    }
    result.reserve(total);
    for (const std::vector<std::size_t>* onPort : reached)
        for (std::size_t p : *onPort) result.push_back(processors[p]);
    return result;
}

// From the controller's start signal, each step takes the first processor whose input is the
// current signal (letter case aside) and continues from its output, until the controller's end
// signal. A chain that breaks off, or comes back to a processor already listed, ends there with
// the processors found so far.
StringList QuillonHwDbImp::GetJtagChainProcessors(const StringBase& jtagInstance) const {
    StringList result;
    StringBase signal = GetPortSignalName(jtagInstance, CHAIN_START_PORT);
    const StringBase end = GetPortSignalName(jtagInstance, CHAIN_END_PORT);
    if (end.Compare(signal, StringBase::COMPARE_IGNORE_CASE) == 0) return result;

    const StringList processors = GetHardProcessors();
    const StringList inputs = answersByName(processors, [&](const StringBase& processor) {
        return GetPortSignalName(processor, CHAIN_INPUT_PORT);
    });
    std::map<StringBase, std::size_t, IgnoreCaseLess> firstWithInput;
    for (std::size_t p = 0; p < processors.size(); ++p)
        if (!inputs[p].empty()) firstWithInput.emplace(inputs[p], p);  // keeps the first
    std::vector<bool> listed(processors.size(), false);
    while (end.Compare(signal, StringBase::COMPARE_IGNORE_CASE) != 0 && canConnect(signal)) {
        auto found = firstWithInput.find(signal);
        if (found == firstWithInput.end() || listed[found->second]) break;
        const std::size_t p = found->second;
        listed[p] = true;
        result.push_back(processors[p]);
        // Each processor listed is the first with its input, and processors of one name share
        // their input, so no name's output is looked up twice.
        signal = GetPortSignalName(processors[p], CHAIN_OUTPUT_PORT);
    }
    return result;
}

}  // namespace TarvoHwDb
