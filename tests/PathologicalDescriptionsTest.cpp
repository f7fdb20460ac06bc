// Descriptions built to make queries slow (many modules sharing one instance name, wildcard
// names, one processor listing every module) answer exactly as the queries' rules evaluated
// step by step: every lookup a path query of its own, its first match taken from the full list,
// every port number against every processor in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "hwdb/QuillonHwDbImp.h"
#include "platform/NumberConversion.h"
#include "platform/XmlReader.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::test;

namespace {

// Lists are compared element by element, so order and repeats are part of an answer.
typedef std::vector<std::string> Names;

// The rules of the queries, run literally on the element tree.
class StepByStep {
public:
    // The tree is read with QuillonHwDbImp's own options, so the two sides differ in how they look
    // things up and not in how the text was read. If the text cannot be read the root is null,
    // loaded() says so and m_flat stays false.
    explicit StepByStep(const std::string& xml)
        : m_root(XmlReader::readBuffer(xml.data(), xml.size(), true, QuillonHwDbImp::readOptions(),
                                       nullptr)) {
        m_flat = m_root && attribute(m_root.get(), "QLNVERSION") == "1.1";
    }
    bool loaded() const { return bool(m_root); }

    std::string componentType(const std::string& name) const { return module(name, "MODTYPE"); }
    std::string componentVersion(const std::string& name) const {
        return module(name, "HWVERSION");
    }
    bool hasComponent(const std::string& name) const {
        return !name.empty() && !all("MODULES/MODULE[(@INSTANCE = %s)]", name).empty();
    }
    // The path spans all modules of that name, so one without the parameter is passed over. For
    // "cpu" in sharedNames the first module has no C_ID and the second one answers "1".
    std::string parameter(const std::string& name, const std::string& param) const {
        if (name.empty()) return "";
        return first(m_flat ? "MODULES/MODULE[@INSTANCE = %s]/PARAMETER[(@NAME = %s)]"
                            : "MODULES/MODULE[@INSTANCE = %s]/PARAMETERS/PARAMETER[(@NAME = %s)]",
                     name, param, "VALUE");
    }
    // The type "*" asks for processors of all types. Repeated names stay in, one entry for each
    // module.
    Names processors(const std::string& type) const {
        Names out;
        for (const XmlElement* e :
             all("MODULES/MODULE[(@IPTYPE = PROCESSOR) and (@MODTYPE = %s)]", type)) {
            const std::string name = attribute(e, "INSTANCE");
            if (!name.empty()) out.push_back(name);
        }
        return out;
    }
    Names peripherals(const std::string& name) const {
        Names out;
        for (const XmlElement* e :
             all(m_flat ? "MODULES/MODULE[@INSTANCE = %s]/PERIPHERALS/MODULE"
                        : "MODULES/MODULE[@INSTANCE = %s]/PERIPHERALS/PERIPHERAL",
                 name))
            out.push_back(attribute(e, "INSTANCE"));
        // Peripherals are a sorted set of names, unlike ranges(), which keeps order and repeats as
        // found. Sorting goes by characters, so "m10" stands before "m2".
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    // Each range without a slave child as "INSTANCE@BASEVALUE".
    Names ranges(const std::string& name) const {
        Names out;
        if (name.empty()) return out;
        // BASEVALUE goes through Str2UInt, so decimal and hex texts alike end up in the decimal
        // form that rangesOf() builds from GetBaseAddr().
        for (const XmlElement* e : all("MODULES/MODULE[@INSTANCE = %s]/MEMORYMAP/MEMRANGE", name))
            if (e->query(m_flat ? "SLVINTERFACES" : "SLAVES")->empty())
                out.push_back(attribute(e, "INSTANCE") + "@" +
                              std::to_string(Str2UInt(e->getAttribute("BASEVALUE"))));
        return out;
    }

    // The type picks the rule, and types other than these three reach nothing. Type and version
    // both come from the first module of the name, whatever later modules of that name say.
    Names reached(const std::string& debug) const {
        const std::string type = componentType(debug);
        if (type == "kvdm" || type == "lanex_kvdm") return soft(debug, type == "kvdm");
        if (type != "jtagtsr_cntlr") return Names();
        // "1.00.b" sorts before "2.00.a" and follows the chain; "2.00.a" itself compares equal and
        // takes the bus.
        if (StringBase(componentVersion(debug).c_str()).Compare("2.00.a", 0) < 0)
            return chain(debug);
        return jtagBus(debug);
    }

private:
    // From here on a missing attribute and an empty one look the same.
    static std::string attribute(const XmlElement* e, const char* name) {
        const char* value = e->getAttribute(name);
        return value ? value : "";
    }
    // Two lookups that found nothing both give "" and would otherwise count as connected.
    // "__NOC__" joins nothing either, even when both sides hold it.
    static bool connects(const std::string& side, const std::string& other) {
        return side == other && !side.empty() && side != "__NOC__";
    }

    // The formats take one to three texts; those not given go in as empty strings.
    XmlElementList all(const char* format, const std::string& a, const std::string& b = "",
                       const std::string& c = "") const {
        return *m_root->query(StringBase::doFormat(format, a.c_str(), b.c_str(), c.c_str()));
    }
    // The first match decides even if it lacks the attribute: the answer is then "" and later
    // matches are not tried.
    std::string first(const char* format, const std::string& a, const std::string& b,
                      const char* attr) const {
        const XmlElementList matches = all(format, a, b);
        return matches.empty() ? "" : attribute(matches.front(), attr);
    }
    std::string module(const std::string& name, const char* attr) const {
        return name.empty() ? "" : first("MODULES/MODULE[@INSTANCE = %s]", name, "", attr);
    }
    // For "cpu" in sharedNames, DEBUG as TARGET is first found in the module with i = 3 and gives
    // "b3"; JTAGTSR as TARGET is first found at i = 2 and gives "b2". Lookups go by name, so these
    // hold for all processors called "cpu", whatever their own elements say.
    std::string busName(const std::string& name, const std::string& busIf,
                        const std::string& rank) const {
        const XmlElementList matches = all(
            m_flat ? "MODULES/MODULE[@INSTANCE = %s]/BUSINTERFACE[(@NAME = %s) and (@TYPE = %s)]"
                   : "MODULES/MODULE[@INSTANCE = %s]/BUSINTERFACES/BUSINTERFACE[(@NAME = %s) "
                     "and (@TYPE = %s)]",
            name, busIf, rank);
        return matches.empty() ? "" : attribute(matches.front(), "BUSNAME");
    }
    std::string signal(const std::string& name, const std::string& port) const {
        return first(m_flat ? "MODULES/MODULE[(@INSTANCE = %s)]/PORT[(@NAME = %s)]"
                            : "MODULES/MODULE[(@INSTANCE = %s)]/PORTS/PORT[(@NAME = %s)]",
                     name, port, "SIGNAME");
    }
    // A missing or unreadable count becomes 0, so a loop over the ports does not run.
    int count(const std::string& name, const char* param) const {
        return Str2Int(parameter(name, param).c_str());
    }

    // Ports are taken in number order, and a processor is listed again for each port it wins. For
    // "kv" in sharedNames the ports carry b0 to b5, then b0 and b1; "cpu" answers b3, own1 b1 and
    // own5 b5, so the result is own1, cpu, own5, own1.
    Names soft(const std::string& debug, bool viaBus) const {
        Names out;
        const Names processorList = processors("kelvane");
        for (int i = 0; i < count(debug, "C_KV_DBG_PORTS"); ++i) {
            const std::string n = std::to_string(i);
            const std::string portSide = viaBus ? busName(debug, "KVDEBUG_" + n, "INITIATOR")
                                                : signal(debug, "Dbg_Clk_" + n);
            for (const std::string& p : processorList) {
                const std::string side =
                    viaBus ? busName(p, "DEBUG", "TARGET") : signal(p, "DBG_CLK");
                if (connects(side, portSide)) {
                    out.push_back(p);
                    // A port yields one processor at most: the first in the list that connects.
                    break;
                }
            }
        }
        return out;
    }
    // Unlike soft(), a port lists all processors on its bus. For "jbus" in sharedNames, b0 gives
    // own0, b2 gives the 128 entries named "cpu" and then own2, and b4 gives own4.
    Names jtagBus(const std::string& ctl) const {
        Names out;
        const Names processorList = processors("*");
        for (int o = 0; o < count(ctl, "C_NUM_TSR_USED"); ++o) {
            const std::string portSide = busName(ctl, "JTAGTSR" + std::to_string(o), "INITIATOR");
            for (const std::string& p : processorList)
                if (componentType(p) != "kelvane" &&
                    connects(busName(p, "JTAGTSR", "TARGET"), portSide))
                    out.push_back(p);
        }
        return out;
    }
    // Chain signals match without regard to case, whereas connects() compares exactly.
    static bool sameIgnoringCase(const std::string& a, const std::string& b) {
        return StringBase(a.c_str()).Compare(b.c_str(), StringBase::COMPARE_IGNORE_CASE) == 0;
    }
    // Walks from signal to signal: find the processor whose input is the current signal, list it,
    // go on with its output. For "jchain" in sharedNames, s0 leads to own0, s1 to cpu and s2 to
    // own2, whose output s3 no processor here takes in, so the walk ends before it meets s9.
    Names chain(const std::string& ctl) const {
        Names out;
        std::vector<std::size_t> listed;
        const Names processorList = processors("*");
        std::string current = signal(ctl, "JTGCORXTDI_1");
        const std::string end = signal(ctl, "CORXJTGTDO_Last");
        // If start and end agree at once, as when both ports are missing, the list is empty.
        while (!sameIgnoringCase(end, current)) {
            std::size_t next = processorList.size();
            for (std::size_t p = 0; p < processorList.size() && next == processorList.size(); ++p)
                if (componentType(processorList[p]) != "kelvane" && !current.empty() &&
                    current != "__NOC__" &&
                    sameIgnoringCase(signal(processorList[p], "JTGCORXTDI"), current))
                    next = p;
            // The second test ends a ring: a chain that leads back to a listed processor would
            // otherwise go round for ever. Positions are kept instead of names because names
            // repeat in the list.
            if (next == processorList.size() ||
                std::find(listed.begin(), listed.end(), next) != listed.end())
                break;
            listed.push_back(next);
            out.push_back(processorList[next]);
            current = signal(processorList[next], "CORXJTGTDO");
        }
        return out;
    }

    boost::shared_ptr<XmlElement> m_root;
    // True for QLNVERSION "1.1", where parameters, ports and bus interfaces sit directly in MODULE
    // and not in group elements.
    bool m_flat = false;
};

// Module elements of either layout.
class Writer {
public:
    explicit Writer(bool flat) : m_flat(flat) {}

    // Starting a module ends the one before, so param(), port() and the others add to the module
    // started last.
    Writer& module(const std::string& instance, const std::string& type, bool processor,
                   const std::string& version = "1.00.a") {
        close();
        m_xml += "<MODULE INSTANCE=\"" + instance + "\" MODTYPE=\"" + type + "\" HWVERSION=\"" +
                 version + "\"" + (processor ? " IPTYPE=\"PROCESSOR\"" : "") + ">";
        m_open = true;
        return *this;
    }
    Writer& param(const std::string& name, const std::string& value) {
        return child("PARAMETERS", "<PARAMETER NAME=\"" + name + "\" VALUE=\"" + value + "\"/>");
    }
    Writer& busIf(const std::string& name, const std::string& rank, const std::string& bus) {
        return child("BUSINTERFACES", "<BUSINTERFACE NAME=\"" + name + "\" TYPE=\"" + rank +
                                          "\" BUSNAME=\"" + bus + "\"/>");
    }
    Writer& port(const std::string& name, const std::string& signal) {
        return child("PORTS", "<PORT NAME=\"" + name + "\" SIGNAME=\"" + signal + "\"/>");
    }
    Writer& peripheral(const std::string& instance) {
        return raw("<PERIPHERALS><" + entry() + " INSTANCE=\"" + instance + "\"/></PERIPHERALS>");
    }
    // A range covers 16 addresses, base to base + 15. An empty slave element is enough to make
    // ranges() leave it out.
    Writer& range(const std::string& instance, unsigned base, bool behindBridge) {
        const std::string slave = m_flat ? "SLVINTERFACES" : "SLAVES";
        return raw("<MEMORYMAP><MEMRANGE INSTANCE=\"" + instance + "\" BASEVALUE=\"" +
                   std::to_string(base) + "\" HIGHVALUE=\"" + std::to_string(base + 15) +
                   "\" MEMTYPE=\"REGISTER\">" + (behindBridge ? "<" + slave + "/>" : "") +
                   "</MEMRANGE></MEMORYMAP>");
    }
    // StepByStep chooses its paths by the version written here, so version and layout have to
    // change together.
    std::string xml() {
        close();
        return description(m_flat ? "1.1" : "1.2", m_xml);
    }

private:
    // Each child in a group of its own: a module may hold several groups of a kind, and every
    // one of them is searched.
    Writer& child(const char* group, const std::string& element) {
        return m_flat ? raw(element)
                      : raw(std::string("<") + group + ">" + element + "</" + group + ">");
    }
    // Text goes in unescaped, so names and values must not hold markup characters.
    Writer& raw(const std::string& text) {
        m_xml += text;
        return *this;
    }
    std::string entry() const { return m_flat ? "MODULE" : "PERIPHERAL"; }
    // The flag keeps the first module() from writing an end tag when nothing is open.
    void close() {
        if (m_open) m_xml += "</MODULE>\n";
        m_open = false;
    }

    bool m_flat;
    bool m_open = false;
    std::string m_xml;
};

const int SHARED = 150;  // modules of one instance name

// SHARED modules named "cpu": first a peripheral with none of the debug interfaces, so every
// lookup of the name has to walk on past it, then soft and hard processors, some of them without
// the interface a lookup asks for; a few processors with names of their own; and one debug
// module of each kind, with more ports than processors.
std::string sharedNames(bool flat) {
    Writer w(flat);
    // componentType("cpu") is this first module's type, so the "kelvane" filters in jtagBus() and
    // chain() let through all processors named "cpu", the soft ones included.
    w.module("cpu", "wharf_gpio", false).param("C_BASEADDR", "0x1");
    for (int i = 1; i < SHARED; ++i) {
        const bool soft = i % 3 == 0;
        const std::string bus = "b" + std::to_string(i % 5);
        // Multiples of 7 are no processors, which leaves 128 of these 149 modules in the processor
        // list.
        w.module("cpu", soft ? "kelvane" : "corx_a9", i % 7 != 0);
        if (i % 4 != 1) w.busIf(soft ? "DEBUG" : "JTAGTSR", "TARGET", bus);
        if (i % 4 != 2) w.port(soft ? "DBG_CLK" : "JTGCORXTDI", "s" + std::to_string(i % 3));
        w.port("CORXJTGTDO", "s" + std::to_string((i + 1) % 3)).param("C_ID", std::to_string(i));
    }
    // Even numbers are hard processors and odd ones soft. The output of own0, s1, is not the
    // JTGCORXTDI of another of these but that of "cpu", so the chain has to cross the shared name.
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        w.module("own" + n, i % 2 ? "kelvane" : "corx_a9", true)
            .busIf(i % 2 ? "DEBUG" : "JTAGTSR", "TARGET", "b" + n)
            .port(i % 2 ? "DBG_CLK" : "JTGCORXTDI", "s" + n)
            .port("CORXJTGTDO", "s" + std::to_string(i + 1));
    }
    w.module("kv", "kvdm", false).param("C_KV_DBG_PORTS", "8");
    w.module("lkv", "lanex_kvdm", false).param("C_KV_DBG_PORTS", "8");
    // Six ports are counted although eight interfaces follow below, so JTAGTSR6 and JTAGTSR7 must
    // not be looked at. This module has to come first: the later ones named "jbus" carry the
    // default version "1.00.a", which would select the chain.
    w.module("jbus", "jtagtsr_cntlr", false, "2.00.a").param("C_NUM_TSR_USED", "6");
    w.module("jchain", "jtagtsr_cntlr", false, "1.00.b")
        .port("JTGCORXTDI_1", "s0")
        .port("CORXJTGTDO_Last", "s9");
    // The interfaces are spread one to a module over further modules of the same name, so a port
    // lookup has to search beyond the first.
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i), bus = "b" + std::to_string(i % 6);
        w.module("kv", "kvdm", false).busIf("KVDEBUG_" + n, "INITIATOR", bus);
        w.module("lkv", "lanex_kvdm", false).port("Dbg_Clk_" + n, "s" + std::to_string(i % 6));
        w.module("jbus", "jtagtsr_cntlr", false).busIf("JTAGTSR" + n, "INITIATOR", bus);
    }
    return w.xml();
}

// One processor that lists every module as its peripheral and maps every one, a module named
// "*", and the same names repeated further down.
std::string hub(bool flat) {
    Writer w(flat);
    w.module("hub", "corx_a9", true);
    // 300 entries use 250 peripheral names, so 50 of them repeat. Range names are not folded that
    // way: m250 to m299 have a range but no module. Multiples of 9 are behind a bridge, which
    // removes 34 of the 300 ranges.
    for (int i = 0; i < 300; ++i)
        w.peripheral("m" + std::to_string(i % 250))
            .range("m" + std::to_string(i), static_cast<unsigned>(i) * 16, i % 9 == 0);
    // m0 to m49 occur twice and the first one answers: C_BASEADDR of "m0" is "0", not "250".
    for (int i = 0; i < 300; ++i)
        w.module("m" + std::to_string(i % 250), "wharf_uartlite", false)
            .param("C_BASEADDR", std::to_string(i))
            .param("C_BAUDRATE", i % 2 ? "9600" : "115200");
    w.module("*", "kvdm", false).param("C_KV_DBG_PORTS", "2");
    // The second "hub" leaves the type at "corx_a9", yet its peripheral "late" joins the list of
    // the first.
    w.module("hub", "second", true).peripheral("late");
    return w.xml();
}

// The builder is a function, not a text, because the test calls it once for each layout.
struct Pathological {
    const char* name;
    std::string (*build)(bool flat);
    std::vector<std::string> names;       // instance names to ask about
    std::vector<std::string> parameters;  // parameter names to ask about
};

std::vector<Pathological> pathologicalDescriptions() {
    // "none" and "m299" name no module and "C_NONE" no parameter, so answers for things that are
    // absent are compared too.
    return {
        {"shared names",
         sharedNames,
         {"cpu", "*", "own1", "kv", "lkv", "jbus", "jchain", "none"},
         {"C_BASEADDR", "C_ID", "C_KV_DBG_PORTS", "C_NONE"}},
        {"hub", hub, {"hub", "*", "m0", "m249", "m299"}, {"C_BASEADDR", "C_BAUDRATE", "C_NONE"}},
    };
}

// Builds the same "INSTANCE@BASEVALUE" strings as StepByStep::ranges(); the two forms have to stay
// alike.
Names rangesOf(const HwDb& db, const std::string& name) {
    Names out;
    for (const auto& r : db.GetAddressRanges(name.c_str(), 0, 0, 0))
        out.push_back(text(r->GetPeriph()) + "@" + std::to_string(r->GetBaseAddr()));
    return out;
}

TEST(PathologicalDescriptions, AnswerAsTheRulesStepByStep) {
    for (const Pathological& p : pathologicalDescriptions()) {
        for (bool flat : {false, true}) {
            const std::string xml = p.build(flat);
            const StepByStep expected(xml);
            // Without a tree the reference would have nothing to query, so the test stops here.
            ASSERT_TRUE(expected.loaded()) << p.name;
            boost::shared_ptr<HwDb> db = loadText(xml);
            ASSERT_TRUE(db) << p.name;
            const std::string where = std::string(p.name) + (flat ? ", flat" : ", grouped");
            for (const std::string& name : p.names) {
                const char* n = name.c_str();
                SCOPED_TRACE(where + ", " + name);
                EXPECT_EQ(text(db->GetComponentType(n)), expected.componentType(name));
                // The processor type is held to the component type's rule, for modules that are
                // not processors as well.
                EXPECT_EQ(text(db->GetProcessorType(n)), expected.componentType(name));
                EXPECT_EQ(text(db->GetComponentVersion(n)), expected.componentVersion(name));
                EXPECT_EQ(db->HasComponent(n) == 1, expected.hasComponent(name));
                for (const std::string& param : p.parameters)
                    EXPECT_EQ(text(db->GetParameterStrValue(n, param.c_str())),
                              expected.parameter(name, param))
                        << param;
                EXPECT_EQ(texts(db->GetPeripherals(n)), expected.peripherals(name));
                EXPECT_EQ(rangesOf(*db, name), expected.ranges(name));
                EXPECT_EQ(texts(db->GetDebugConnectedProcessors(n)), expected.reached(name));
            }
            EXPECT_EQ(texts(db->GetProcessors()), expected.processors("*")) << where;
        }
    }
}

// The shared-name description reaches processors through every kind of debug module, so the
// comparison above is not between two empty lists.
TEST(PathologicalDescriptions, SharedNamesReachProcessors) {
    // One layout is enough here, since both are built from the same calls.
    const StepByStep expected(sharedNames(false));
    for (const char* debug : {"kv", "lkv", "jbus", "jchain"})
        EXPECT_FALSE(expected.reached(debug).empty()) << debug;
}

}  // namespace
