// Debug modules and the processors they reach: soft-processor debug modules through bus
// interfaces ("kvdm") or ports ("lanex_kvdm"), JTAG controllers through buses or a signal chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::test;

namespace {

// A list and not a set: the tests below depend on order, and some expect the same processor more
// than once.
typedef std::vector<std::string> Names;

// Writes a leading space, so results can be joined directly behind a tag name or one another: NAME
// and "x" give ' NAME="x"'. A null value leaves the attribute out, while an empty one writes it
// with no content. Values are not escaped, so they must not hold a double quote, "&" or "<".
std::string attribute(const char* name, const char* value) {
    return value ? std::string(" ") + name + "=\"" + value + "\"" : std::string();
}

// One MODULE element, written in either layout.
class Module {
public:
    // Each call appends finished XML text and returns the module, so calls can be chained.
    // Children of one kind appear in the order in which they were added, which matters wherever
    // the first match decides. Nothing is replaced: setting a parameter twice writes two elements.
    Module(const char* instance, const char* type) : m_head(attribute("INSTANCE", instance)) {
        m_head += attribute("MODTYPE", type);
    }
    Module& processor() {
        m_head += attribute("IPTYPE", "PROCESSOR");
        return *this;
    }
    // Null is accepted and writes no HWVERSION, which JtagVersionSelectsTheConnection uses for its
    // last case.
    Module& hwVersion(const char* version) {
        m_head += attribute("HWVERSION", version);
        return *this;
    }
    Module& param(const char* name, const char* value) {
        m_params += "<PARAMETER" + attribute("NAME", name) + attribute("VALUE", value) + "/>";
        return *this;
    }
    // A null bus leaves BUSNAME out.
    Module& busIf(const char* name, const char* rank, const char* bus) {
        // The rank is stored in the TYPE attribute. A null rank would leave that attribute out in
        // the same way as a null bus.
        m_busIfs += "<BUSINTERFACE" + attribute("NAME", name) + attribute("TYPE", rank) +
                    attribute("BUSNAME", bus) + "/>";
        return *this;
    }
    // A null signal leaves SIGNAME out.
    Module& port(const char* name, const char* signal) {
        m_ports += "<PORT" + attribute("NAME", name) + attribute("SIGNAME", signal) + "/>";
        return *this;
    }
    // The same module object can be written in both layouts, because the choice is made here and
    // not while it is built. Children come out by kind, whatever order the calls mixed them in.
    std::string xml(bool flat) const {
        return "<MODULE" + m_head + ">" + group(flat, "PARAMETERS", m_params) +
               group(flat, "BUSINTERFACES", m_busIfs) + group(flat, "PORTS", m_ports) +
               "</MODULE>\n";
    }

private:
    static std::string group(bool flat, const char* name, const std::string& children) {
        // In the flat layout the children stand directly under MODULE. An empty group is left out
        // in the grouped layout too, so no empty wrapper elements are written.
        if (flat || children.empty()) return children;
        return std::string("<") + name + ">" + children + "</" + name + ">";
    }

    std::string m_head, m_params, m_busIfs, m_ports;
};

// The soft processor kind: "kvdm" and "lanex_kvdm" modules reach this type, and JTAG controllers
// pass over it.
Module kelvane(const char* instance) {
    return Module(instance, "kelvane").processor();
}
// Stands for the processors that a JTAG controller can reach; what matters for that is that its
// type is not "kelvane".
Module hardCpu(const char* instance) {
    return Module(instance, "corx_a9").processor();
}
// The count is passed as text, so tests can also give values that are not numbers.
Module kvdm(const char* instance, const char* ports) {
    return Module(instance, "kvdm").param("C_KV_DBG_PORTS", ports);
}
Module lanexKvdm(const char* instance, const char* ports) {
    return Module(instance, "lanex_kvdm").param("C_KV_DBG_PORTS", ports);
}
// Sets a count of 4, so JTAGTSR0 to JTAGTSR3 are usable when the version selects bus interfaces.
Module jtag(const char* instance, const char* version) {
    return Module(instance, "jtagtsr_cntlr").hwVersion(version).param("C_NUM_TSR_USED", "4");
}
// A chain controller whose chain runs from start to end.
Module chainJtag(const char* instance, const char* start, const char* end) {
    // Version "1.00.a" sorts before "2.00.a", which selects the signal chain. The start signal
    // must equal the input of the first processor, and the end signal the output of the last.
    return jtag(instance, "1.00.a").port("JTGCORXTDI_1", start).port("CORXJTGTDO_Last", end);
}
// Two processors are neighbours in the chain when the out of one equals the in of the next.
Module chainCpu(const char* instance, const char* in, const char* out) {
    return hardCpu(instance).port("JTGCORXTDI", in).port("CORXJTGTDO", out);
}

// Every test runs in the flat ("1.1") and the grouped ("1.2") layout.
class DebugTopology : public testing::TestWithParam<bool> {
protected:
    // May be called several times in one test; each call replaces db, so later queries see only
    // the latest design.
    void load(const std::vector<Module>& modules) {
        std::string xml;
        for (const Module& m : modules) xml += m.xml(GetParam());
        // Printed in the failure message, where 99 means that loadText did not store a code.
        unsigned code = 99;
        db = loadText(description(GetParam() ? "1.1" : "1.2", xml), &code);
        ASSERT_TRUE(db) << "load code " << code;
    }
    // Keeps the order and repeats of the answer, which carry the port order or the chain order.
    Names reached(const char* instance) const {
        return texts(db->GetDebugConnectedProcessors(instance));
    }

    boost::shared_ptr<HwDb> db;
};

// Gives test names ending in Flat or Grouped where a plain index would stand. Such suffixes must
// be unique and may not contain spaces.
std::string layoutName(const testing::TestParamInfo<bool>& layout) {
    return layout.param ? "Flat" : "Grouped";
}

// testing::Bool() supplies false and true. The tests are expanded when the program starts, so
// those defined further down are covered as well.
INSTANTIATE_TEST_SUITE_P(Layouts, DebugTopology, testing::Bool(), layoutName);

TEST_P(DebugTopology, DebugComponentsComeGroupedByKind) {
    // The expected list has the "lanex_kvdm" module first, then the "kvdm" ones in document order,
    // then the JTAG controller, although j0 is first in the document. "KVDM" is skipped because
    // types match by exact case, and the module with the empty instance name is kept.
    load({Module("j0", "jtagtsr_cntlr"), kvdm("m1", "1"), Module("x", "KVDM"), lanexKvdm("m0", "1"),
          kvdm("m2", "1"), Module("", "kvdm"), kelvane("cpu")});
    EXPECT_EQ(texts(db->GetDebugComponents()), (Names{"m0", "m1", "m2", "", "j0"}));
}

TEST_P(DebugTopology, NoDebugComponents) {
    // "kvdm2" starts with a debug type but is not one, so the whole type must match.
    load({kelvane("cpu"), Module("kvdm2", "kvdm2")});
    EXPECT_TRUE(db->GetDebugComponents().empty());
}

TEST_P(DebugTopology, OnlyDebugModuleTypesReachProcessors) {
    // "upper" and "other" have the same port count, interface and bus as "dbg", so only their type
    // can explain the difference. The other queries show that a processor, an unknown name and an
    // empty name give an empty list.
    load(
        {kelvane("cpu").busIf("DEBUG", "TARGET", "b0"),
         Module("upper", "KVDM").param("C_KV_DBG_PORTS", "1").busIf("KVDEBUG_0", "INITIATOR", "b0"),
         Module("other", "kvdm2")
             .param("C_KV_DBG_PORTS", "1")
             .busIf("KVDEBUG_0", "INITIATOR", "b0"),
         kvdm("dbg", "1").busIf("KVDEBUG_0", "INITIATOR", "b0")});
    EXPECT_EQ(reached("dbg"), (Names{"cpu"}));
    for (const char* instance : {"upper", "other", "cpu", "missing", ""})
        EXPECT_TRUE(reached(instance).empty()) << instance;
}

// The result follows the debug ports, not the order of the processors.
TEST_P(DebugTopology, KvdmResultIsInPortOrder) {
    // Port 0 is on b0 and leads to cpu1, port 1 is on b1 and leads to cpu0. Both the processors
    // and the interfaces are written in the opposite order.
    load({kelvane("cpu0").busIf("DEBUG", "TARGET", "b1"),
          kelvane("cpu1").busIf("DEBUG", "TARGET", "b0"),
          kvdm("dbg", "2")
              .busIf("KVDEBUG_1", "INITIATOR", "b1")
              .busIf("KVDEBUG_0", "INITIATOR", "b0")});
    EXPECT_EQ(reached("dbg"), (Names{"cpu1", "cpu0"}));
}

// Port numbers order numerically; 10 comes after 2.
TEST_P(DebugTopology, PortNumbersOrderNumerically) {
    // Compared as text, "KVDEBUG_10" would come before "KVDEBUG_2". The count must be 11 for port
    // 10 to be in use, and the numbers missing in between add nothing.
    load({kelvane("cpuA").busIf("DEBUG", "TARGET", "a"),
          kelvane("cpuB").busIf("DEBUG", "TARGET", "b"),
          kelvane("cpuC").busIf("DEBUG", "TARGET", "c"),
          kvdm("dbg", "11")
              .busIf("KVDEBUG_10", "INITIATOR", "a")
              .busIf("KVDEBUG_2", "INITIATOR", "b")
              .busIf("KVDEBUG_0", "INITIATOR", "c")});
    EXPECT_EQ(reached("dbg"), (Names{"cpuC", "cpuB", "cpuA"}));
}

// Each port reaches only the first processor on its bus; a processor on two ports counts twice.
TEST_P(DebugTopology, KvdmPortReachesFirstProcessorOnly) {
    // Port 0 gives "first", port 1 finds nobody on b9 and leaves no gap in the list, and port 2
    // gives "first" again. "second" is not reached, although it is on the same bus.
    load({kelvane("first").busIf("DEBUG", "TARGET", "b0"),
          kelvane("second").busIf("DEBUG", "TARGET", "b0"),
          kvdm("dbg", "3")
              .busIf("KVDEBUG_0", "INITIATOR", "b0")
              .busIf("KVDEBUG_1", "INITIATOR", "b9")
              .busIf("KVDEBUG_2", "INITIATOR", "b0")});
    EXPECT_EQ(reached("dbg"), (Names{"first", "first"}));
}

TEST_P(DebugTopology, LanexKvdmPortReachesFirstProcessorOnly) {
    // Port 0 is on clk1 and gives "third". Port 1 is on clk0, where "first" and "second" both sit,
    // and takes the earlier.
    load({kelvane("first").port("DBG_CLK", "clk0"), kelvane("second").port("DBG_CLK", "clk0"),
          kelvane("third").port("DBG_CLK", "clk1"),
          lanexKvdm("dbg", "2").port("Dbg_Clk_1", "clk0").port("Dbg_Clk_0", "clk1")});
    EXPECT_EQ(reached("dbg"), (Names{"third", "first"}));
}

// "lanex_kvdm" connects through ports only, "kvdm" through bus interfaces only.
TEST_P(DebugTopology, EachSoftDebugKindUsesItsOwnConnections) {
    // Both debug modules carry an interface and a port with the same two names, and each processor
    // matches just one of them. Mixing up the kinds would swap or double the answers.
    load({kelvane("viaBus").busIf("DEBUG", "TARGET", "b0").port("DBG_CLK", "other"),
          kelvane("viaPort").busIf("DEBUG", "TARGET", "other").port("DBG_CLK", "clk0"),
          lanexKvdm("lanex", "1").busIf("KVDEBUG_0", "INITIATOR", "b0").port("Dbg_Clk_0", "clk0"),
          kvdm("kv", "1").busIf("KVDEBUG_0", "INITIATOR", "b0").port("Dbg_Clk_0", "clk0")});
    EXPECT_EQ(reached("lanex"), (Names{"viaPort"}));
    EXPECT_EQ(reached("kv"), (Names{"viaBus"}));
}

// Soft-processor modules reach processors of type "kelvane" exactly.
TEST_P(DebugTopology, SoftDebugReachesOnlyKelvane) {
    // The three processors that must be rejected share the bus and stand before "cpu". Since a
    // port takes the first match, accepting any of them would change the answer. "notCpu" has the
    // right type but no IPTYPE of "PROCESSOR".
    load({Module("upper", "Kelvane").processor().busIf("DEBUG", "TARGET", "b0"),
          hardCpu("hard").busIf("DEBUG", "TARGET", "b0"),
          Module("notCpu", "kelvane").busIf("DEBUG", "TARGET", "b0"),
          kelvane("cpu").busIf("DEBUG", "TARGET", "b0"),
          kvdm("dbg", "1").busIf("KVDEBUG_0", "INITIATOR", "b0")});
    EXPECT_EQ(reached("dbg"), (Names{"cpu"}));
}

// The debug module's side is an "INITIATOR", the processor's a "TARGET".
TEST_P(DebugTopology, RankMustMatch) {
    // Each pair agrees on its bus and has one wrong side: the processor's rank on b0 and the debug
    // module's on b1.
    load({kelvane("wrongRank").busIf("DEBUG", "INITIATOR", "b0"),
          kelvane("cpu").busIf("DEBUG", "TARGET", "b1"),
          kvdm("dbg", "2")
              .busIf("KVDEBUG_0", "INITIATOR", "b0")
              .busIf("KVDEBUG_1", "TARGET", "b1")});
    EXPECT_TRUE(reached("dbg").empty());
}

TEST_P(DebugTopology, NoConnectionName) {
    // Both sides of the first pair carry the same text "__NOC__", so a plain comparison would
    // connect them; the word means there is no connection. The same holds for port names.
    load({kelvane("noc").busIf("DEBUG", "TARGET", "__NOC__").port("DBG_CLK", "__NOC__"),
          kelvane("lower").busIf("DEBUG", "TARGET", "__noc__"),
          kvdm("kv", "2")
              .busIf("KVDEBUG_0", "INITIATOR", "__NOC__")
              .busIf("KVDEBUG_1", "INITIATOR", "__noc__"),
          lanexKvdm("lanex", "1").port("Dbg_Clk_0", "__NOC__")});
    // Only the exact word is special; "__noc__" is an ordinary bus name.
    EXPECT_EQ(reached("kv"), (Names{"lower"}));
    EXPECT_TRUE(reached("lanex").empty());
}

// A missing interface, port or name never connects, not even to another missing one.
TEST_P(DebugTopology, EmptyNamesNeverConnect) {
    // Port 1 of "kv" has no interface, port 2 has one without a bus name and port 3 has an empty
    // name. The first three processors lack a usable name in the same ways, so treating missing
    // texts as equal would connect them.
    load({kelvane("noDebug"), kelvane("noBusName").busIf("DEBUG", "TARGET", nullptr),
          kelvane("emptyBus").busIf("DEBUG", "TARGET", "").port("DBG_CLK", ""),
          kelvane("cpu").busIf("DEBUG", "TARGET", "b0").port("DBG_CLK", "clk0"),
          kvdm("kv", "4")
              .busIf("KVDEBUG_0", "INITIATOR", "b0")
              .busIf("KVDEBUG_2", "INITIATOR", nullptr)
              .busIf("KVDEBUG_3", "INITIATOR", ""),
          lanexKvdm("lanex", "3")
              .port("Dbg_Clk_0", "clk0")
              .port("Dbg_Clk_1", nullptr)
              .port("Dbg_Clk_2", "")});
    EXPECT_EQ(reached("kv"), (Names{"cpu"}));
    EXPECT_EQ(reached("lanex"), (Names{"cpu"}));
}

// Only names that "%d" writes for a port number below the count are debug ports.
TEST_P(DebugTopology, OnlyNumberedNamesBelowTheCountArePorts) {
    // With a count of 2 the valid numbers are 0 and 1. All the misspelt names lead to cpu0 and
    // stand before the real port 1, so a lenient number parser, which would read "01" or "+1" as
    // 1, would be caught by cpu0 appearing.
    load({kelvane("cpu0").busIf("DEBUG", "TARGET", "b0"),
          kelvane("cpu1").busIf("DEBUG", "TARGET", "b1"),
          kvdm("dbg", "2")
              .busIf("KVDEBUG_2", "INITIATOR", "b0")
              .busIf("KVDEBUG_01", "INITIATOR", "b0")
              .busIf("KVDEBUG_+1", "INITIATOR", "b0")
              .busIf("KVDEBUG_-1", "INITIATOR", "b0")
              .busIf("KVDEBUG_ 1", "INITIATOR", "b0")
              .busIf("KVDEBUG_1x", "INITIATOR", "b0")
              .busIf("kvdebug_1", "INITIATOR", "b0")
              .busIf("KVDEBUG_", "INITIATOR", "b0")
              .busIf("KVDEBUG_1", "INITIATOR", "b1")});
    EXPECT_EQ(reached("dbg"), (Names{"cpu1"}));
}

// The first bus interface of a number decides, even when it names no bus.
TEST_P(DebugTopology, FirstInterfaceOfAPortDecides) {
    // Port 0 stays unconnected, because its first interface has no bus and the second is not
    // consulted. For port 1 the "TARGET" entry is passed over, since the rank is part of the
    // match; the first "INITIATOR" then decides and the later one on b0 is ignored.
    load({kelvane("cpu0").busIf("DEBUG", "TARGET", "b0"),
          kelvane("cpu1").busIf("DEBUG", "TARGET", "b1"),
          kvdm("dbg", "2")
              .busIf("KVDEBUG_0", "INITIATOR", nullptr)
              .busIf("KVDEBUG_0", "INITIATOR", "b0")
              .busIf("KVDEBUG_1", "TARGET", "b0")
              .busIf("KVDEBUG_1", "INITIATOR", "b1")
              .busIf("KVDEBUG_1", "INITIATOR", "b0")});
    EXPECT_EQ(reached("dbg"), (Names{"cpu1"}));
}

// Modules that share an instance name are searched together, as every lookup by that name
// does: the second module's interface serves port 1 of the first, and a processor listed twice
// is reached twice.
TEST_P(DebugTopology, SharedInstanceNamesAreSearchedTogether) {
    // Port 0 comes from the first "dbg" and reaches "other"; the second module's KVDEBUG_0 is too
    // late to matter. The second "hard" has no interface itself, yet the lookup by name finds the
    // one of the first, so the bus search lists it twice.
    load({kelvane("cpu").busIf("DEBUG", "TARGET", "b1"), kelvane("cpu"),
          kelvane("other").busIf("DEBUG", "TARGET", "b0"),
          kvdm("dbg", "2").busIf("KVDEBUG_0", "INITIATOR", "b0"),
          Module("dbg", "uart")
              .busIf("KVDEBUG_1", "INITIATOR", "b1")
              .busIf("KVDEBUG_0", "INITIATOR", "b1"),
          hardCpu("hard").busIf("JTAGTSR", "TARGET", "j0"), hardCpu("hard"),
          jtag("ctl", "2.00.a").busIf("JTAGTSR0", "INITIATOR", "j0")});
    EXPECT_EQ(reached("dbg"), (Names{"other", "cpu"}));
    EXPECT_EQ(reached("ctl"), (Names{"hard", "hard"}));
}

struct CountCase {
    // Null leaves the parameter out altogether, which the table keeps apart from an empty value.
    const char* count;
    Names expected;
};

// The count is read as a number; zero, negative or unreadable means no ports. A huge count
// answers what the module's ports say, at once.
TEST_P(DebugTopology, PortCount) {
    // A port number must be below the count, so "3" admits KVDEBUG_2 and "1" does not. With
    // 2147483647 the port of that same number is still outside. 99999999999 is too large for an
    // int and answers like 2147483647. The text "0x3" is read as hexadecimal.
    const CountCase cases[] = {
        {"1", {"cpu0"}},
        {"3", {"cpu0", "cpu1"}},
        {"0x3", {"cpu0", "cpu1"}},
        {"2000000000", {"cpu0", "cpu1", "cpuLast"}},
        {"2147483647", {"cpu0", "cpu1", "cpuLast"}},
        {"99999999999", {"cpu0", "cpu1", "cpuLast"}},
        {"0", {}},
        {"-1", {}},
        {"-2000000000", {}},
        {"", {}},
        {"two", {}},
        {nullptr, {}},
    };
    for (const CountCase& c : cases) {
        // Built without the kvdm() helper, because that writes a count and one case needs none.
        // The two interfaces on bOut must stay out of range in every case, so cpuOut appears in no
        // expected list.
        Module dbg = Module("dbg", "kvdm")
                         .busIf("KVDEBUG_0", "INITIATOR", "b0")
                         .busIf("KVDEBUG_2", "INITIATOR", "b2")
                         .busIf("KVDEBUG_1999999999", "INITIATOR", "bLast")
                         .busIf("KVDEBUG_2147483647", "INITIATOR", "bOut")
                         .busIf("KVDEBUG_99999999999", "INITIATOR", "bOut");
        if (c.count) dbg.param("C_KV_DBG_PORTS", c.count);
        load({kelvane("cpu0").busIf("DEBUG", "TARGET", "b0"),
              kelvane("cpu1").busIf("DEBUG", "TARGET", "b2"),
              kelvane("cpuLast").busIf("DEBUG", "TARGET", "bLast"),
              kelvane("cpuOut").busIf("DEBUG", "TARGET", "bOut"), dbg});
        EXPECT_EQ(reached("dbg"), c.expected) << "count " << (c.count ? c.count : "(none)");
    }
}

TEST_P(DebugTopology, HugeCountOnPorts) {
    // The two ports are far apart and written in descending order; the answer still begins with
    // port 5, which is on c1 and belongs to cpu1.
    load({kelvane("cpu0").port("DBG_CLK", "c0"), kelvane("cpu1").port("DBG_CLK", "c1"),
          lanexKvdm("dbg", "2000000000").port("Dbg_Clk_1999999999", "c0").port("Dbg_Clk_5", "c1")});
    EXPECT_EQ(reached("dbg"), (Names{"cpu1", "cpu0"}));
}

// The expected text names the single processor that the selected kind of connection reaches.
struct VersionCase {
    const char* version;  // null: no HWVERSION
    const char* expected;
};

// From "2.00.a" on, in byte order, a controller reaches its processors through bus interfaces;
// before it through the chain.
TEST_P(DebugTopology, JtagVersionSelectsTheConnection) {
    // The comparison goes character by character, not by number. "10.00.a" sorts before "2.00.a"
    // because "1" is less than "2", "2.00." is shorter than the limit, and a capital "A" sorts
    // before "a"; all three use the chain. "3" sorts after and uses the buses. A missing version
    // behaves like an empty one.
    const VersionCase cases[] = {
        {"2.00.a", "busCpu"},   {"2.01.a", "busCpu"},    {"2.00.b", "busCpu"},  {"3", "busCpu"},
        {"1.00.b", "chainCpu"}, {"10.00.a", "chainCpu"}, {"2.00.", "chainCpu"}, {"", "chainCpu"},
        {"2.00.A", "chainCpu"}, {nullptr, "chainCpu"},
    };
    for (const VersionCase& c : cases) {
        // The controller has both connections complete, each leading to a different processor, so
        // the name returned tells which path was taken.
        load({hardCpu("busCpu").busIf("JTAGTSR", "TARGET", "jbus"),
              chainCpu("chainCpu", "s0", "s1"),
              Module("ctl", "jtagtsr_cntlr")
                  .hwVersion(c.version)
                  .param("C_NUM_TSR_USED", "1")
                  .busIf("JTAGTSR0", "INITIATOR", "jbus")
                  .port("JTGCORXTDI_1", "s0")
                  .port("CORXJTGTDO_Last", "s1")});
        EXPECT_EQ(reached("ctl"), (Names{c.expected})) << (c.version ? c.version : "(none)");
    }
}

// Every processor on a port's bus is reached, in processor order, ports in ascending order;
// "kelvane" processors are passed over and the processor side must be a "TARGET".
TEST_P(DebugTopology, JtagBusReachesEveryProcessorOnThePort) {
    // Port 0 on j0 gives b and c, port 1 on j1 gives a and upperSoft, and port 2 on j1 gives those
    // two again. Port 3 is not connected, port 4 is beyond the count of 4, and "JTAGTSR" without a
    // number is no port. "Kelvane" is not passed over, because the exclusion is by exact case.
    load({hardCpu("a").busIf("JTAGTSR", "TARGET", "j1"),
          kelvane("soft").busIf("JTAGTSR", "TARGET", "j0"),
          hardCpu("b").busIf("JTAGTSR", "TARGET", "j0"),
          hardCpu("c").busIf("JTAGTSR", "TARGET", "j0"),
          hardCpu("wrongRank").busIf("JTAGTSR", "INITIATOR", "j0"),
          Module("upperSoft", "Kelvane").processor().busIf("JTAGTSR", "TARGET", "j1"),
          hardCpu("noc").busIf("JTAGTSR", "TARGET", "__NOC__"), hardCpu("none"),
          jtag("ctl", "2.00.a")
              .busIf("JTAGTSR1", "INITIATOR", "j1")
              .busIf("JTAGTSR0", "INITIATOR", "j0")
              .busIf("JTAGTSR2", "INITIATOR", "j1")
              .busIf("JTAGTSR3", "INITIATOR", "__NOC__")
              .busIf("JTAGTSR", "INITIATOR", "j0")
              .busIf("JTAGTSR4", "INITIATOR", "j0")});
    EXPECT_EQ(reached("ctl"), (Names{"b", "c", "a", "upperSoft", "a", "upperSoft"}));
}

TEST_P(DebugTopology, JtagBusCount) {
    // Zero, negative and empty counts give no ports. The huge count admits both interfaces, and
    // port 0 comes first although port 1999999999 is written first.
    for (const char* count : {"0", "-3", "", "2000000000"}) {
        load({hardCpu("a").busIf("JTAGTSR", "TARGET", "j0"),
              hardCpu("b").busIf("JTAGTSR", "TARGET", "j1"),
              Module("ctl", "jtagtsr_cntlr")
                  .hwVersion("2.00.a")
                  .param("C_NUM_TSR_USED", count)
                  .busIf("JTAGTSR1999999999", "INITIATOR", "j1")
                  .busIf("JTAGTSR0", "INITIATOR", "j0")});
        const Names expected = std::string(count) == "2000000000" ? Names{"a", "b"} : Names{};
        EXPECT_EQ(reached("ctl"), expected) << count;
    }
}

// The chain is followed signal by signal, whatever the order of the processors.
TEST_P(DebugTopology, JtagChainFollowsTheSignals) {
    // From s0 the chain goes through A to s1, through B to s2 and through C to s3, the end signal.
    // The processors are written in reverse order. The added count of 0 does not stop the chain.
    load({chainCpu("C", "s2", "s3"), chainCpu("B", "s1", "s2"), chainCpu("A", "s0", "s1"),
          chainJtag("ctl", "s0", "s3").param("C_NUM_TSR_USED", "0")});
    EXPECT_EQ(reached("ctl"), (Names{"A", "B", "C"}));
}

// Signals match without regard to letter case; the first processor in order decides between
// two with the same input, and "kelvane" processors are passed over.
TEST_P(DebugTopology, JtagChainMatchesIgnoringCase) {
    // The start "s0" matches A's input "S0"; A2 has the same input but comes later. The chain
    // stops after B because "END" equals "end". "soft" would come first of all if its type did not
    // exclude it.
    load({Module("soft", "kelvane").processor().port("JTGCORXTDI", "s0").port("CORXJTGTDO", "s9"),
          chainCpu("A", "S0", "s1"), chainCpu("A2", "s0", "s9"), chainCpu("B", "s1", "END"),
          chainJtag("ctl", "s0", "end")});
    EXPECT_EQ(reached("ctl"), (Names{"A", "B"}));
}

// The text in what appears in the failure message; the controller is part of modules and is named
// "ctl" in each case.
struct ChainCase {
    const char* what;
    std::vector<Module> modules;
    Names expected;
};

// A chain that does not reach the end signal ends with the processors found so far.
TEST_P(DebugTopology, JtagChainEnds) {
    // The end is tested before a processor is looked up, so a start equal to the end gives
    // nothing. Two missing chain ports are both empty and count as equal. In a cycle A leads to B
    // and B back to s0; the next match is A, which is already listed, so the search stops and does
    // not run forever.
    const std::vector<ChainCase> cases = {
        {"start is the end", {chainCpu("A", "s0", "s1"), chainJtag("ctl", "s0", "S0")}, {}},
        {"no chain ports", {chainCpu("A", "", "s1"), chainJtag("ctl", nullptr, nullptr)}, {}},
        {"broken",
         {chainCpu("A", "s0", "s1"), chainCpu("B", "s5", "s9"), chainJtag("ctl", "s0", "s9")},
         {"A"}},
        {"no output",
         {chainCpu("A", "s0", nullptr), hardCpu("B"), chainJtag("ctl", "s0", "s9")},
         {"A"}},
        {"empty output",
         {chainCpu("A", "s0", ""), chainCpu("B", "", "s9"), chainJtag("ctl", "s0", "s9")},
         {"A"}},
        {"no start", {chainCpu("A", "", "s9"), chainJtag("ctl", nullptr, "s9")}, {}},
        {"__NOC__ inside",
         {chainCpu("A", "s0", "__NOC__"), chainCpu("B", "__NOC__", "s9"),
          chainJtag("ctl", "s0", "s9")},
         {"A"}},
        {"self loop", {chainCpu("A", "s0", "s0"), chainJtag("ctl", "s0", "s9")}, {"A"}},
        {"cycle",
         {chainCpu("A", "s0", "s1"), chainCpu("B", "s1", "s0"), chainJtag("ctl", "s0", "s9")},
         {"A", "B"}},
        // The first processor with the input decides, even when it is already listed.
        {"cycle before an unlisted one",
         {chainCpu("A", "s0", "s1"), chainCpu("B", "s1", "s0"), chainCpu("C", "s0", "s9"),
          chainJtag("ctl", "s0", "s9")},
         {"A", "B"}},
        {"only kelvane",
         {Module("soft", "kelvane").processor().port("JTGCORXTDI", "s0").port("CORXJTGTDO", "s9"),
          chainJtag("ctl", "s0", "s9")},
         {}},
    };
    for (const ChainCase& c : cases) {
        load(c.modules);
        EXPECT_EQ(reached("ctl"), c.expected) << c.what;
    }
}

// Random designs against a model that follows the connection rules step by step: every port
// number in turn, every processor in turn, the chain scan from the first processor each time.

struct Item {  // a bus interface (name, rank, bus) or a port (name, "", signal)
    // For a port the rank stays empty and is not looked at.
    std::string name, rank;
    // Not owned. The pointers come from the static tables in RandomDesign, so copying an Item is
    // harmless.
    const char* value;  // null: attribute absent
};

// One module as plain data, used twice: build() turns it into XML for the library, and Model works
// out the expected answer from the same fields. The order of the two vectors becomes document
// order, so "first" means the same on both sides.
struct ModelModule {
    std::string instance, type, version;
    bool isProcessor;
    std::string count;
    std::vector<Item> busIfs, ports;

    Module build() const {
        Module m(instance.c_str(), type.c_str());
        if (isProcessor) m.processor();
        if (!version.empty()) m.hwVersion(version.c_str());
        // The count is stored under the parameter name that belongs to the module's type. An empty
        // count still writes the parameter, with an empty value, whereas an empty version leaves
        // HWVERSION out.
        m.param(type == "jtagtsr_cntlr" ? "C_NUM_TSR_USED" : "C_KV_DBG_PORTS", count.c_str());
        for (const Item& b : busIfs) m.busIf(b.name.c_str(), b.rank.c_str(), b.value);
        for (const Item& p : ports) m.port(p.name.c_str(), p.value);
        return m;
    }
    // Name and rank must both match, and the first such entry decides. If its bus is absent the
    // result is empty and the search does not go on, as FirstInterfaceOfAPortDecides expects of
    // the library.
    std::string busName(const std::string& name, const char* rank) const {
        for (const Item& b : busIfs)
            if (b.name == name && b.rank == rank) return b.value ? b.value : "";
        return "";
    }
    // Same rule by name alone. Missing port, missing signal and empty signal all come back as an
    // empty text, which connects() rejects.
    std::string signal(const std::string& name) const {
        for (const Item& p : ports)
            if (p.name == name) return p.value ? p.value : "";
        return "";
    }
};

// Exact in letter case, unlike the chain, which compares through equalIgnoringCase. Checking one
// side is enough once the two are known to be equal.
bool connects(const std::string& a, const std::string& b) {
    return a == b && !a.empty() && a != "__NOC__";
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
    return StringBase(a.c_str()).Compare(b.c_str(), StringBase::COMPARE_IGNORE_CASE) == 0;
}

class Model {
public:
    std::vector<ModelModule> modules;  // processors first, the debug module last

    // Uses the last module as the debug module, so the list must not be empty. The type picks the
    // rules, and for a JTAG controller the version picks again; an empty version sorts before
    // "2.00.a" and takes the chain.
    Names reached() const {
        const ModelModule& dbg = modules.back();
        if (dbg.type == "jtagtsr_cntlr") {
            return StringBase(dbg.version.c_str()).Compare("2.00.a", StringBase::COMPARE_EXACT) < 0
                       ? chain(dbg)
                       : jtagBus(dbg);
        }
        return soft(dbg);
    }

private:
    // Selects "kelvane" processors when soft is true and all other processors when it is false.
    // The pointers lead into modules and stay valid only while that vector is unchanged.
    std::vector<const ModelModule*> processors(bool soft) const {
        std::vector<const ModelModule*> result;
        for (const ModelModule& m : modules)
            if (m.isProcessor && (m.type == "kelvane") == soft) result.push_back(&m);
        return result;
    }
    // Port numbers the model tries: all up to the count, bounded by the names it can write.
    static int ports(const ModelModule& m) { return std::min(countOf(m.count), 64); }
    // std::stoi throws on text that is not a number; the table of counts in debugModule holds
    // numbers and the empty text alone. A negative count makes the port loops run zero times.
    static int countOf(const std::string& count) { return count.empty() ? 0 : std::stoi(count); }

    Names soft(const ModelModule& dbg) const {
        Names result;
        const bool viaBus = dbg.type == "kvdm";
        for (int i = 0; i < ports(dbg); ++i) {
            const std::string number = std::to_string(i);
            const std::string portSide = viaBus ? dbg.busName("KVDEBUG_" + number, "INITIATOR")
                                                : dbg.signal("Dbg_Clk_" + number);
            // All processors are scanned afresh for each port, so one processor can be listed for
            // several ports.
            for (const ModelModule* p : processors(true)) {
                const std::string side =
                    viaBus ? p->busName("DEBUG", "TARGET") : p->signal("DBG_CLK");
                if (connects(side, portSide)) {
                    result.push_back(p->instance);
                    // Leaves the processor loop but not the port loop: one processor for each
                    // port.
                    break;
                }
            }
        }
        return result;
    }
    // Differs from soft() in having no break: all matching processors on a port's bus are added
    // before the next port is tried.
    Names jtagBus(const ModelModule& ctl) const {
        Names result;
        for (int o = 0; o < ports(ctl); ++o) {
            const std::string portSide = ctl.busName("JTAGTSR" + std::to_string(o), "INITIATOR");
            for (const ModelModule* p : processors(false))
                if (connects(p->busName("JTAGTSR", "TARGET"), portSide))
                    result.push_back(p->instance);
        }
        return result;
    }
    // Does not read the port count; the signals alone decide how far the chain goes.
    Names chain(const ModelModule& ctl) const {
        Names result;
        std::string signal = ctl.signal("JTGCORXTDI_1");
        const std::string end = ctl.signal("CORXJTGTDO_Last");
        while (!equalIgnoringCase(end, signal)) {
            const ModelModule* next = nullptr;
            for (const ModelModule* p : processors(false)) {
                // Without this check an empty signal would match a processor that has no input
                // port, and "__NOC__" would join unconnected ones.
                if (!signal.empty() && signal != "__NOC__" &&
                    equalIgnoringCase(p->signal("JTGCORXTDI"), signal)) {
                    next = p;
                    break;
                }
            }
            // Each step adds a name not yet in the list, so there are at most as many steps as
            // processors. That is what ends a cycle that misses the end signal.
            if (!next || std::find(result.begin(), result.end(), next->instance) != result.end())
                break;
            result.push_back(next->instance);
            // A processor without an output yields an empty signal, and then the next pass finds
            // no successor.
            signal = next->signal("CORXJTGTDO");
        }
        return result;
    }
};

// Small name pools, so that sides meet often, with the odd absent, empty, "__NOC__", wrongly
// ranked or wrongly numbered name among them.
class RandomDesign {
public:
    // The seed fixes the whole sequence of designs for a given standard library, so a reported
    // round can be repeated. Another library may draw other designs, as the standard does not fix
    // the algorithm of the distributions.
    explicit RandomDesign(unsigned seed) : m_random(seed) {}

    Model next() {
        static const char* const types[] = {"kvdm", "lanex_kvdm", "jtagtsr_cntlr"};
        const std::string debugType = pickOf(types);
        Model model;
        const int processorCount = pick(1, 6);
        // The processors go in before the debug module because Model takes the last entry as the
        // one being asked about.
        for (int i = 0; i < processorCount; ++i)
            model.modules.push_back(processor(i, debugType != "jtagtsr_cntlr"));
        model.modules.push_back(debugModule(debugType));
        return model;
    }

private:
    // Both bounds are included, hence N - 1 as the upper one in pickOf.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int percent) { return pick(1, 100) <= percent; }
    template <class T, std::size_t N>
    T pickOf(const T (&choices)[N]) {
        return choices[pick(0, static_cast<int>(N) - 1)];
    }
    const char* bus() {
        // Repeated entries are weights: b0 and b1 come up three times in ten each and b2 once, and
        // three in ten are unusable names.
        static const char* const buses[] = {"b0", "b1", "b2",      "b0", "b1",
                                            "b0", "b1", "__NOC__", "",   nullptr};
        return pickOf(buses);
    }
    const char* signal() {
        // "S1" lets the chain meet "s1" in another letter case, while the debug clock ports must
        // treat the two as different.
        static const char* const signals[] = {"s0", "s1", "s2", "s3",      "S1", "s0",
                                              "s1", "s2", "s3", "__NOC__", "",   nullptr};
        return pickOf(signals);
    }
    // One in ten gets "MASTER", which neither side of a debug connection accepts.
    const char* rank(const char* usual) { return chance(90) ? usual : "MASTER"; }
    // The interface or port name at times, and sometimes twice.
    void maybeBusIf(ModelModule& m, const std::string& name, const char* usualRank) {
        // Gives no entry in 20 percent of cases, one in 68 and two in 12. A doubled name draws its
        // rank and bus anew, which tests the rule that the first match decides.
        for (int k = chance(80) ? (chance(15) ? 2 : 1) : 0; k > 0; --k)
            m.busIfs.push_back({name, rank(usualRank), bus()});
    }
    void maybePort(ModelModule& m, const std::string& name) {
        for (int k = chance(80) ? (chance(15) ? 2 : 1) : 0; k > 0; --k)
            m.ports.push_back({name, "", signal()});
    }

    // Mostly processors of the kind the debug module reaches.
    ModelModule processor(int i, bool mostlySoft) {
        // Three of the five soft choices are "kelvane". "Kelvane" counts as a hard processor on
        // either list, since the type is compared exactly. One in ten of these modules is not
        // marked as a processor at all.
        static const char* const soft[] = {"kelvane", "kelvane", "kelvane", "corx_a9", "Kelvane"};
        static const char* const hard[] = {"corx_a9", "corx_r5", "corx_a9", "kelvane", "Kelvane"};
        const char* type = mostlySoft ? pickOf(soft) : pickOf(hard);
        ModelModule m{"cpu" + std::to_string(i), type, "", chance(90), "", {}, {}};
        // Each processor gets the names for every kind of debug connection, whichever debug module
        // the design has, so a lookup through the wrong kind would show.
        maybeBusIf(m, "DEBUG", "TARGET");
        maybeBusIf(m, "JTAGTSR", "TARGET");
        maybePort(m, "DBG_CLK");
        maybePort(m, "JTGCORXTDI");
        maybePort(m, "CORXJTGTDO");
        return m;
    }
    ModelModule debugModule(const std::string& type) {
        static const char* const versions[] = {"2.00.a", "2.01.a", "1.00.b", "10.00.a", ""};
        // The names below are numbered 0 to 7. Small counts therefore leave some of them out of
        // range, while 8 and 12 include them all and 12 also covers numbers that have no
        // interface.
        static const char* const counts[] = {"", "0", "-1", "1", "2", "3", "5", "5", "8", "12"};
        // Values in braces are evaluated from left to right, so the version is drawn before the
        // count and the sequence of random numbers is well defined.
        ModelModule m{"dbg", type, pickOf(versions), false, pickOf(counts), {}, {}};
        std::vector<int> numbers;
        for (int n = 0; n < 8; ++n) numbers.push_back(n);
        std::shuffle(numbers.begin(), numbers.end(), m_random);  // document order is not port order
        for (int n : numbers) {
            const std::string number = std::to_string(n);
            maybeBusIf(m, "KVDEBUG_" + number, "INITIATOR");
            maybeBusIf(m, "JTAGTSR" + number, "INITIATOR");
            maybePort(m, "Dbg_Clk_" + number);
        }
        // Names close to a port name but not one. The model ignores them because it composes names
        // from plain numbers, so the library must ignore them too.
        if (chance(20)) maybeBusIf(m, "KVDEBUG_01", "INITIATOR");
        if (chance(20)) maybeBusIf(m, "JTAGTSR", "INITIATOR");
        if (chance(20)) maybePort(m, "Dbg_Clk_01");
        maybePort(m, "JTGCORXTDI_1");
        maybePort(m, "CORXJTGTDO_Last");
        return m;
    }

    // Shared by all draws, so adding, removing or reordering a draw changes all designs that
    // follow for the same seed.
    std::mt19937 m_random;
};

TEST_P(DebugTopology, RandomDesignsAgreeWithTheStepByStepModel) {
    // Each layout has its own seed, so the two runs try different designs.
    RandomDesign designs(GetParam() ? 11u : 12u);
    for (int round = 0; round < 1500; ++round) {
        // The generator is not reset between rounds; reaching the design of a late round means
        // drawing all the earlier ones first.
        const Model model = designs.next();
        std::vector<Module> modules;
        for (const ModelModule& m : model.modules) modules.push_back(m.build());
        load(modules);
        // Stops at the first disagreement, and the message gives the round that produced it.
        ASSERT_EQ(reached("dbg"), model.reached()) << "round " << round;
    }
}

}  // namespace

namespace {

// Instance names that hold the path syntax reach and are reached as any other: through bus
// interfaces, through ports, and along a JTAG chain.
TEST_P(DebugTopology, NamesHoldingPathSyntaxConnect) {
    // Each name holds a bracket, quote or slash that would end or alter a path expression if it
    // were pasted in unquoted. The chain goes from s(0) through x[1] to s]1 and through a/b to e.
    load({kelvane("cpu)0").busIf("DEBUG", "TARGET", "b]0"), kelvane("cpu"),
          kvdm("dbg]x", "1").busIf("KVDEBUG_0", "INITIATOR", "b]0"),
          lanexKvdm("port(s)", "1").port("Dbg_Clk_0", "c)k"),
          kelvane("it's").port("DBG_CLK", "c)k"), chainCpu("x[1]", "s(0)", "s]1"),
          chainCpu("a/b", "s]1", "e"), chainJtag("ctl) and (@A = b", "s(0)", "e")});
    EXPECT_EQ(reached("dbg]x"), (Names{"cpu)0"}));
    EXPECT_EQ(reached("port(s)"), (Names{"it's"}));
    EXPECT_EQ(reached("ctl) and (@A = b"), (Names{"x[1]", "a/b"}));
    // No module is called "dbg"; "dbg]x" merely starts with it. A name cut at the bracket would
    // find a processor here.
    EXPECT_EQ(reached("dbg"), Names{});
}

}  // namespace
