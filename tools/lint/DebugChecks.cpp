// Debug modules and the processors they reach: non-numeric-count, unconnected-debug-port,
// undebugged-processor. Connections are matched by name the way the debug queries match them:
// equal names connect, except "__NOC__" and the empty name.
#include <cstring>
#include <unordered_set>

#include "design/DesignModel.h"
#include "hwdb/DebugVocabulary.h"
#include "hwdb/QuillonHwDbImp.h"
#include "lint/Checks.h"
#include "output/TextOutput.h"
#include "platform/NumberConversion.h"

namespace TarvoHwDb {
namespace Tool {

using namespace Debug;

namespace {

// "__NOC__" as messages show it.
const std::string NO_CONNECTION_TEXT = std::string("\"") + NO_CONNECTION + "\"";

// Both arguments must be non-null, as strcmp requires. The comparison is exact, including letter
// case.
bool is(const char* text, const char* word) {
    return std::strcmp(text, word) == 0;
}

// The chain walk compares signal names without regard to ASCII letter case.
std::string folded(const char* text) {
    // Only A to Z change, whatever the locale: "JTG_Net" becomes "jtg_net" and other bytes stay as
    // they are. Both sides of a comparison have to pass through here.
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Takes the first match in list order. With a type given, an element of the right name but another
// type is passed over and the search goes on. Null when nothing matches.
const XmlElement* firstNamed(const std::vector<const XmlElement*>& elements, const char* name,
                             const char* type = nullptr) {
    for (const XmlElement* e : elements)
        if (is(attributeOrEmpty(*e, "NAME"), name) &&
            (!type || is(attributeOrEmpty(*e, "TYPE"), type)))
            return e;
    return nullptr;
}

// Compares the two ends of each debug connection. The constructor gathers what the processors are
// connected to, checkModules holds the debug modules' ports against that, and checkProcessors asks
// the database the reverse question without using the gathered sets.
class DebugChecker {
public:
    DebugChecker(const LintDesign& design, Reporter& reporter)
        : m_design(design), m_reporter(reporter) {
        // All processors are noted before any module is checked, because a debug module may stand
        // ahead of its processors in the design.
        for (const LintModule& m : design.modules())
            if (isFirstOfItsName(m) && m.processor) noteProcessorSides(m);
    }

    // Picks the port prefix, the kind of connection and the matching processor set by module type.
    // The JTAG type appears twice: versions with bus interfaces are checked port by port, and the
    // rest fall through to the chain check.
    void checkModules() {
        for (const LintModule& m : m_design.modules()) {
            if (!isFirstOfItsName(m)) continue;
            if (is(m.type, KVDM_TYPE))
                checkPorts(m, SOFT_DEBUG_PORT_COUNT, KVDM_PORT_PREFIX, true, m_kelvaneDebugBuses,
                           "no kelvane processor's DEBUG bus interface is on it");
            else if (is(m.type, LANEX_KVDM_TYPE))
                checkPorts(m, SOFT_DEBUG_PORT_COUNT, LANEX_KVDM_PORT_PREFIX, false, m_kelvaneClocks,
                           "no kelvane processor's DBG_CLK port takes it");
            else if (is(m.type, JTAG_TYPE) && jtagUsesBusInterfaces(m.version))
                checkPorts(m, JTAG_PORT_COUNT, JTAG_PORT_PREFIX, true, m_hardJtagBuses,
                           "no processor's JTAGTSR bus interface is on it");
            else if (is(m.type, JTAG_TYPE))
                checkChainStart(m);
        }
    }

    // Collects the names of all processors that some debug component reaches, then reports the
    // ones left over in module order. The set holds its own string copies, so it doesn't depend on
    // the lists the queries return.
    void checkProcessors() {
        const QuillonHwDbImp& db = m_design.db();
        std::unordered_set<std::string> reached;
        for (const StringBase& d : db.GetDebugComponents()) {
            if (!isQueryableName(d.c_str())) continue;
            for (const StringBase& p : db.GetDebugConnectedProcessors(d)) reached.insert(p.c_str());
        }
        for (const LintModule& m : m_design.modules()) {
            if (!m.processor || !isFirstOfItsName(m) || reached.count(m.instance)) continue;
            m_reporter.report(CheckId::UndebuggedProcessor, m_design.at(*m.element),
                              "processor " + quoted(m.instance) + " is reached by no debug module");
        }
    }

private:
    // Queries by instance name answer for the first module of that name only.
    bool isFirstOfItsName(const LintModule& m) const {
        // An unnamed module gives false, so it is skipped throughout. The test compares addresses,
        // so m must be the design's own element and not a copy; the callers loop by reference for
        // that reason.
        return *m.instance && m_design.findModule(m.instance) == &m;
    }

    // Records the bus or signal names one processor offers to debug modules. A missing interface
    // or port adds an empty name, which can't cause a match because the checks test connects()
    // before they look in the sets.
    void noteProcessorSides(const LintModule& p) {
        const std::vector<const XmlElement*> buses = m_design.busInterfaces(p);
        const std::vector<const XmlElement*> ports = m_design.ports(p);
        // Only a TARGET interface counts, as the debug module's side is the INITIATOR.
        auto bus = [&](const char* name) {
            const XmlElement* e = firstNamed(buses, name, "TARGET");
            return e ? attributeOrEmpty(*e, "BUSNAME") : "";
        };
        auto signal = [&](const char* name) {
            const XmlElement* e = firstNamed(ports, name);
            return e ? attributeOrEmpty(*e, "SIGNAME") : "";
        };
        // Every processor that is not of the soft type is treated as a hard one, with a JTAG bus
        // and a chain input.
        if (is(p.type, SOFT_PROCESSOR_TYPE)) {
            m_kelvaneDebugBuses.insert(bus(SOFT_DEBUG_BUS_INTERFACE));
            m_kelvaneClocks.insert(signal(SOFT_DEBUG_CLOCK_PORT));
        } else {
            m_hardJtagBuses.insert(bus(JTAG_BUS_INTERFACE));
            // Stored folded, so lookups must fold too. The other three sets keep the exact
            // spelling.
            m_hardChainInputs.insert(folded(signal(CHAIN_INPUT_PORT)));
        }
    }

    // The count parameter as the debug queries read it; reports a value that is no number.
    int portCount(const LintModule& m, const char* parameterName) {
        // An absent parameter means no ports and is not reported; only a parameter that is present
        // but unreadable is.
        const XmlElement* parameter = m_design.parameter(m, parameterName);
        if (!parameter) return 0;
        const char* text = parameter->getAttribute("VALUE");
        const SignedValue count = signedValueOf(readNumberText(text ? text : ""));
        if (count.kind == NumberKind::NotNumber) {
            m_reporter.report(CheckId::NonNumericCount, m_design.at(*parameter),
                              std::string(parameterName) + " of " + quoted(m.instance) +
                                  (text ? " is \"" + cell(text) + "\", not a number"
                                        : std::string(" has no VALUE")) +
                                  "; the debug queries read 0 and try no port");
        }
        return count.value;
    }

    // Each numbered port below the count: its bus (or signal) must be one that a processor
    // of the kind the module reaches is on.
    void checkPorts(const LintModule& m, const char* countName, const char* prefix, bool busPorts,
                    const std::unordered_set<std::string>& processorSides, const char* why) {
        // Read before the wants() test, so that a bad count is still reported when
        // unconnected-debug-port is off.
        const int count = portCount(m, countName);
        if (!m_reporter.wants(CheckId::UnconnectedDebugPort) || count <= 0) return;
        std::unordered_set<int> seen;
        for (const XmlElement* port : busPorts ? m_design.busInterfaces(m) : m_design.ports(m)) {
            const int number = portNumber(attributeOrEmpty(*port, "NAME"), prefix, count);
            if (number < 0) continue;
            // Tested before the number is marked as seen, so an interface of another type can't
            // hide the INITIATOR with the same number.
            if (busPorts && !is(attributeOrEmpty(*port, "TYPE"), "INITIATOR")) continue;
            if (!seen.insert(number).second) continue;  // the queries read the first only
            const char* side = attributeOrEmpty(*port, busPorts ? "BUSNAME" : "SIGNAME");
            const std::string portName =
                "debug port " + cell(attributeOrEmpty(*port, "NAME")) + " of " + quoted(m.instance);
            const char* what = busPorts ? "bus" : "signal";
            // An unconnected port and a port on a name no processor shares get different messages.
            // With "dbg_0" on the port and only "dbg_1" in the set, the second one is reported.
            if (!connects(side)) {
                m_reporter.report(CheckId::UnconnectedDebugPort, m_design.at(*port),
                                  portName + " is connected to nothing (" + what + " " +
                                      (*side ? NO_CONNECTION_TEXT : "name empty") + ")");
            } else if (!processorSides.count(side)) {
                m_reporter.report(
                    CheckId::UnconnectedDebugPort, m_design.at(*port),
                    portName + " is on " + what + " " + quoted(side) + ", but " + why);
            }
        }
    }

    // Checks only the first link of the chain: the start signal must enter some hard processor's
    // chain input. Later links are not followed here.
    void checkChainStart(const LintModule& m) {
        if (!m_reporter.wants(CheckId::UnconnectedDebugPort)) return;
        const std::vector<const XmlElement*> ports = m_design.ports(m);
        const XmlElement* startPort = firstNamed(ports, CHAIN_START_PORT);
        const XmlElement* endPort = firstNamed(ports, CHAIN_END_PORT);
        // A missing port reads like a port with an empty signal name.
        const char* start = startPort ? attributeOrEmpty(*startPort, "SIGNAME") : "";
        const char* end = endPort ? attributeOrEmpty(*endPort, "SIGNAME") : "";
        // Two missing ports also compare equal and end here. An empty start is therefore reported
        // only when the end differs, as with start "" and end "tdo".
        if (folded(start) == folded(end)) return;  // an empty chain, on purpose
        // Without a start port there is no port element to point at, so the module's own element
        // is used.
        const Location at = m_design.at(startPort ? *startPort : *m.element);
        const std::string chain = "the JTAG chain of " + quoted(m.instance);
        if (!connects(start))
            m_reporter.report(
                CheckId::UnconnectedDebugPort, at,
                chain + " starts at no signal (port JTGCORXTDI_1 " +
                    (*start ? "is " + NO_CONNECTION_TEXT + ")" : std::string("has no signal)")));
        else if (!m_hardChainInputs.count(folded(start)))
            m_reporter.report(CheckId::UnconnectedDebugPort, at,
                              chain + " starts at signal " + quoted(start) +
                                  ", which no processor's JTGCORXTDI port takes");
    }

    // Both are references, so the design and the reporter must outlive the checker.
    const LintDesign& m_design;
    Reporter& m_reporter;
    // Filled by the constructor only. Soft processors' names are matched with exact case.
    std::unordered_set<std::string> m_kelvaneDebugBuses, m_kelvaneClocks;
    std::unordered_set<std::string> m_hardJtagBuses, m_hardChainInputs;
};

}  // namespace

// checkModules runs whenever this function does, since it serves two checks and the reporter and
// checkPorts sort out which are on. The processor pass queries every debug component, so it is
// skipped when its one check is off.
void checkDebugTopology(const LintDesign& design, Reporter& reporter) {
    DebugChecker checker(design, reporter);
    checker.checkModules();
    if (reporter.wants(CheckId::UndebuggedProcessor)) checker.checkProcessors();
}

}  // namespace Tool
}  // namespace TarvoHwDb
