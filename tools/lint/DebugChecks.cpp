// Debug modules and the processors they reach: non-numeric-count, unconnected-debug-port,
// undebugged-processor. Connections are matched by name the way the debug queries match them:
// equal names connect, except "__NOC__" and the empty name.
#include <cstring>
#include <unordered_set>

#include "design/DesignModel.h"
#include "lint/Checks.h"
#include "lint/NumberText.h"
#include "output/TextOutput.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

bool connects(const char* name) {
    return *name && std::strcmp(name, "__NOC__") != 0;
}

bool is(const char* text, const char* word) {
    return std::strcmp(text, word) == 0;
}

// The chain walk compares signal names without regard to ASCII letter case.
std::string folded(const char* text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

const XmlElement* firstNamed(const std::vector<const XmlElement*>& elements, const char* name,
                             const char* type = nullptr) {
    for (const XmlElement* e : elements)
        if (is(attributeOrEmpty(*e, "NAME"), name) &&
            (!type || is(attributeOrEmpty(*e, "TYPE"), type)))
            return e;
    return nullptr;
}

// The port number of name when it is prefix followed by a number as "%d" writes it.
bool portNumber(const char* name, const char* prefix, long long* number) {
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(name, prefix, n) != 0) return false;
    const char* digits = name + n;
    const std::size_t length = std::strlen(digits);
    if (length == 0 || length > 10 || (length > 1 && digits[0] == '0')) return false;
    long long v = 0;
    for (const char* p = digits; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
    }
    *number = v;
    return true;
}

class DebugChecker {
public:
    DebugChecker(const LintDesign& design, Reporter& reporter)
        : m_design(design), m_reporter(reporter) {
        for (const LintModule& m : design.modules())
            if (isFirstOfItsName(m) && m.processor) noteProcessorSides(m);
    }

    void checkModules() {
        for (const LintModule& m : m_design.modules()) {
            if (!isFirstOfItsName(m)) continue;
            if (is(m.type, "kvdm"))
                checkPorts(m, "C_KV_DBG_PORTS", "KVDEBUG_", true, m_kelvaneDebugBuses,
                           "no kelvane processor's DEBUG bus interface is on it");
            else if (is(m.type, "lanex_kvdm"))
                checkPorts(m, "C_KV_DBG_PORTS", "Dbg_Clk_", false, m_kelvaneClocks,
                           "no kelvane processor's DBG_CLK port takes it");
            else if (is(m.type, "jtagtsr_cntlr") && std::strcmp(m.version, "2.00.a") >= 0)
                checkPorts(m, "C_NUM_TSR_USED", "JTAGTSR", true, m_hardJtagBuses,
                           "no processor's JTAGTSR bus interface is on it");
            else if (is(m.type, "jtagtsr_cntlr"))
                checkChainStart(m);
        }
    }

    void checkProcessors() {
        const HwDb& db = m_design.db();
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
        return *m.instance && m_design.findModule(m.instance) == &m;
    }

    void noteProcessorSides(const LintModule& p) {
        const std::vector<const XmlElement*> buses = m_design.busInterfaces(p);
        const std::vector<const XmlElement*> ports = m_design.ports(p);
        auto bus = [&](const char* name) {
            const XmlElement* e = firstNamed(buses, name, "TARGET");
            return e ? attributeOrEmpty(*e, "BUSNAME") : "";
        };
        auto signal = [&](const char* name) {
            const XmlElement* e = firstNamed(ports, name);
            return e ? attributeOrEmpty(*e, "SIGNAME") : "";
        };
        if (is(p.type, "kelvane")) {
            m_kelvaneDebugBuses.insert(bus("DEBUG"));
            m_kelvaneClocks.insert(signal("DBG_CLK"));
        } else {
            m_hardJtagBuses.insert(bus("JTAGTSR"));
            m_hardChainInputs.insert(folded(signal("JTGCORXTDI")));
        }
    }

    // The count parameter as the debug queries read it; reports a value that is no number.
    long long portCount(const LintModule& m, const char* parameterName) {
        const XmlElement* parameter = m_design.parameter(m, parameterName);
        if (!parameter) return 0;
        const char* text = parameter->getAttribute("VALUE");
        std::int64_t value;
        if (readSignedInt(text, &value) == NumberKind::NotNumber) {
            m_reporter.report(CheckId::NonNumericCount, m_design.at(*parameter),
                              std::string(parameterName) + " of " + quoted(m.instance) +
                                  (text ? " is \"" + cell(text) + "\", not a number"
                                        : std::string(" has no VALUE")) +
                                  "; the debug queries read 0 and try no port");
        }
        return Str2Int(text ? text : "");
    }

    // Each numbered port below the count: its bus (or signal) must be one that a processor
    // of the kind the module reaches is on.
    void checkPorts(const LintModule& m, const char* countName, const char* prefix, bool busPorts,
                    const std::unordered_set<std::string>& processorSides, const char* why) {
        const long long count = portCount(m, countName);
        if (!m_reporter.wants(CheckId::UnconnectedDebugPort) || count <= 0) return;
        std::unordered_set<long long> seen;
        for (const XmlElement* port : busPorts ? m_design.busInterfaces(m) : m_design.ports(m)) {
            long long number;
            if (!portNumber(attributeOrEmpty(*port, "NAME"), prefix, &number) || number >= count)
                continue;
            if (busPorts && !is(attributeOrEmpty(*port, "TYPE"), "INITIATOR")) continue;
            if (!seen.insert(number).second) continue;  // the queries read the first only
            const char* side = attributeOrEmpty(*port, busPorts ? "BUSNAME" : "SIGNAME");
            const std::string portName =
                "debug port " + cell(attributeOrEmpty(*port, "NAME")) + " of " + quoted(m.instance);
            const char* what = busPorts ? "bus" : "signal";
            if (!connects(side)) {
                m_reporter.report(CheckId::UnconnectedDebugPort, m_design.at(*port),
                                  portName + " is connected to nothing (" + what + " " +
                                      (*side ? "\"__NOC__\"" : "name empty") + ")");
            } else if (!processorSides.count(side)) {
                m_reporter.report(
                    CheckId::UnconnectedDebugPort, m_design.at(*port),
                    portName + " is on " + what + " " + quoted(side) + ", but " + why);
            }
        }
    }

    void checkChainStart(const LintModule& m) {
        if (!m_reporter.wants(CheckId::UnconnectedDebugPort)) return;
        const std::vector<const XmlElement*> ports = m_design.ports(m);
        const XmlElement* startPort = firstNamed(ports, "JTGCORXTDI_1");
        const XmlElement* endPort = firstNamed(ports, "CORXJTGTDO_Last");
        const char* start = startPort ? attributeOrEmpty(*startPort, "SIGNAME") : "";
        const char* end = endPort ? attributeOrEmpty(*endPort, "SIGNAME") : "";
        if (folded(start) == folded(end)) return;  // an empty chain, on purpose
        const Location at = m_design.at(startPort ? *startPort : *m.element);
        const std::string chain = "the JTAG chain of " + quoted(m.instance);
        if (!connects(start))
            m_reporter.report(CheckId::UnconnectedDebugPort, at,
                              chain + " starts at no signal (port JTGCORXTDI_1 " +
                                  (*start ? "is \"__NOC__\")" : "has no signal)"));
        else if (!m_hardChainInputs.count(folded(start)))
            m_reporter.report(CheckId::UnconnectedDebugPort, at,
                              chain + " starts at signal " + quoted(start) +
                                  ", which no processor's JTGCORXTDI port takes");
    }

    const LintDesign& m_design;
    Reporter& m_reporter;
    std::unordered_set<std::string> m_kelvaneDebugBuses, m_kelvaneClocks;
    std::unordered_set<std::string> m_hardJtagBuses, m_hardChainInputs;
};

}  // namespace

void checkDebugTopology(const LintDesign& design, Reporter& reporter) {
    DebugChecker checker(design, reporter);
    checker.checkModules();
    if (reporter.wants(CheckId::UndebuggedProcessor)) checker.checkProcessors();
}

}  // namespace Tool
}  // namespace TarvoHwDb
