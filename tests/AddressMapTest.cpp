/*
 * Loads small XML hardware descriptions, or the example design, and checks the address ranges the
 * database reports for a named module. A typical test builds the text with description(), loads it
 * through loadText, stops if the load failed, then asks GetAddressRanges for a list of records.
 * The helpers periphs and rangeIds turn such a list into plain strings, so one comparison covers
 * content, order and repeats together. Tests that read several fields walk the records and an
 * expected table by the same index, which relies on records coming back in document order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::test;

namespace {

// The top bit alone, written as a number and not taken from AddrRange. The tests use it for an
// unknown range type as well as for an unknown access type.
const unsigned UNKNOWN = 0x80000000u;

// Keeps the order and repeats of the list, so comparing the result also checks the sequence in
// which ranges are returned.
std::vector<std::string> periphs(const AddrRangeList& ranges) {
    std::vector<std::string> out;
    for (const auto& r : ranges) out.push_back(text(r->GetPeriph()));
    return out;
}

// Same conversion for range ids; position i still belongs to the i-th record, which
// RangeIdLosesUpToTwoPrefixes relies on.
std::vector<std::string> rangeIds(const AddrRangeList& ranges) {
    std::vector<std::string> out;
    for (const auto& r : ranges) out.push_back(text(r->GetRangeId()));
    return out;
}

// A zero filter restricts nothing, so this returns what the instance's maps hold before any choice
// by type, access or permission.
AddrRangeList allRanges(const HwDb& db, const char* instance) {
    return db.GetAddressRanges(instance, 0, 0, 0);
}

// One range of each kind that the filters tell apart; INSTANCE names the kind:
// range type, access type, permission.
const char* const KINDS_MODULE = R"(
<MODULE INSTANCE="cpu" MODTYPE="kelvane">
  <MEMORYMAP>
    <MEMRANGE INSTANCE="mem_i_rw" MEMTYPE="MEMORY" IS_INSTRUCTION="TRUE" IS_DATA="FALSE" ACCESS="READ_WRITE"/>
    <MEMRANGE INSTANCE="mem_d_ro" MEMTYPE="MEMORY" IS_INSTRUCTION="FALSE" IS_DATA="TRUE" ACCESS="READ_ONLY"/>
    <MEMRANGE INSTANCE="mem_id_wo" MEMTYPE="MEMORY" IS_INSTRUCTION="TRUE" IS_DATA="TRUE" ACCESS="WRITE_ONLY"/>
    <MEMRANGE INSTANCE="reg_d_rw" MEMTYPE="REGISTER" IS_DATA="TRUE" ACCESS="READ_WRITE"/>
    <MEMRANGE INSTANCE="bridge_unk_rw" MEMTYPE="BRIDGE"/>
    <MEMRANGE INSTANCE="unk_unk_rw" MEMTYPE="memory" IS_INSTRUCTION="true" IS_DATA="1" ACCESS="read_only"/>
    <MEMRANGE INSTANCE="unk_i_ro" IS_INSTRUCTION="TRUE" ACCESS="READ_ONLY"/>
    <MEMRANGE INSTANCE="reg_id_ro" MEMTYPE="REGISTER" IS_INSTRUCTION="TRUE" IS_DATA="TRUE" ACCESS="READ_ONLY"/>
  </MEMORYMAP>
</MODULE>
)";

// The range type follows MEMTYPE: 1 for memory, 2 for register, 4 for bridge. The access type
// joins two flags: instruction alone gives 1, data alone 2, both 4, and neither leaves it unknown.
// Attribute values must match exactly: unk_unk_rw spells its values "memory", "true", "1" and
// "read_only", so both its types are unknown and its permission falls back to 0.
TEST(AddressMap, RecordsCarryTheKindsOfTheirRange) {
    const auto db = loadText(description("1.2", KINDS_MODULE));
    ASSERT_TRUE(db);
    struct Expected {
        const char* periph;
        // The expected values are bare numbers, so a changed value of an AddrRange constant shows
        // up here, while the Filters test, written mostly with the constants, could still pass.
        unsigned type, access, perm;
    } const expected[] = {
        {"mem_i_rw", 1, 1, 0},
        {"mem_d_ro", 1, 2, 1},
        {"mem_id_wo", 1, 4, 2},
        {"reg_d_rw", 2, 2, 0},
        {"bridge_unk_rw", 4, UNKNOWN, 0},
        {"unk_unk_rw", UNKNOWN, UNKNOWN, 0},
        {"unk_i_ro", UNKNOWN, 1, 1},
        {"reg_id_ro", 2, 4, 1},
    };
    const AddrRangeList ranges = allRanges(*db, "cpu");
    // Must hold before the loop, since the loop indexes expected by the position in ranges; a
    // longer result would read past the end of the table.
    ASSERT_EQ(ranges.size(), sizeof expected / sizeof expected[0]);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // Adds the expected name to failure messages, which would otherwise not say which row of
        // the table failed.
        SCOPED_TRACE(expected[i].periph);
        EXPECT_EQ(text(ranges[i]->GetPeriph()), expected[i].periph);
        EXPECT_EQ(ranges[i]->GetRangeType(), expected[i].type);
        EXPECT_EQ(ranges[i]->GetAccessType(), expected[i].access);
        EXPECT_EQ(ranges[i]->GetAccessPerm(), expected[i].perm);
    }
}

// A range is returned when it passes all three filters, each judged separately. For example memory
// with all-instruction access keeps mem_i_rw and mem_id_wo, but drops mem_d_ro for its access and
// reg_id_ro for its type.
TEST(AddressMap, Filters) {
    const auto db = loadText(description("1.2", KINDS_MODULE));
    ASSERT_TRUE(db);
    // Listed in document order, as are the shorter lists below; a filter removes entries but does
    // not reorder them.
    const std::vector<std::string> all = {"mem_i_rw",      "mem_d_ro",   "mem_id_wo", "reg_d_rw",
                                          "bridge_unk_rw", "unk_unk_rw", "unk_i_ro",  "reg_id_ro"};
    // Plain unsigned fields let a case combine several bits or pass a bit that no record carries.
    // With 8 as range type nothing matches, but with 8 as access type the two ranges of unknown
    // access still come through. A range used for both instructions and data carries access 4, not
    // 1 and 2 together, so asking for instruction access alone leaves out mem_id_wo, while the
    // all-instruction filter includes it.
    struct Case {
        unsigned rangeType, accessType, accessPerm;
        std::vector<std::string> expected;
    } const cases[] = {
        {0, 0, 0, all},
        // Range type: a shared bit passes.
        {AddrRange::RANGE_TYPE_MEMORY, 0, 0, {"mem_i_rw", "mem_d_ro", "mem_id_wo"}},
        {AddrRange::RANGE_TYPE_REGISTER, 0, 0, {"reg_d_rw", "reg_id_ro"}},
        {AddrRange::RANGE_TYPE_BRIDGE, 0, 0, {"bridge_unk_rw"}},
        {AddrRange::RANGE_TYPE_MEMORY | AddrRange::RANGE_TYPE_BRIDGE,
         0,
         0,
         {"mem_i_rw", "mem_d_ro", "mem_id_wo", "bridge_unk_rw"}},
        {AddrRange::RANGE_TYPE_UNKNOWN, 0, 0, {"unk_unk_rw", "unk_i_ro"}},
        {UNKNOWN | AddrRange::RANGE_TYPE_MEMORY,
         0,
         0,
         {"mem_i_rw", "mem_d_ro", "mem_id_wo", "unk_unk_rw", "unk_i_ro"}},
        {0xFFFFFFFFu, 0, 0, all},
        {8, 0, 0, {}},
        // Access type: unknown access passes every filter.
        {0,
         AddrRange::ACCESS_TYPE_INSTR,
         0,
         {"mem_i_rw", "bridge_unk_rw", "unk_unk_rw", "unk_i_ro"}},
        {0,
         AddrRange::ACCESS_TYPE_DATA,
         0,
         {"mem_d_ro", "reg_d_rw", "bridge_unk_rw", "unk_unk_rw"}},
        {0,
         AddrRange::ACCESS_TYPE_INSTR_DATA,
         0,
         {"mem_id_wo", "bridge_unk_rw", "unk_unk_rw", "reg_id_ro"}},
        {0,
         AddrRange::ACCESS_TYPE_ALL_INSTR,
         0,
         {"mem_i_rw", "mem_id_wo", "bridge_unk_rw", "unk_unk_rw", "unk_i_ro", "reg_id_ro"}},
        {0,
         AddrRange::ACCESS_TYPE_ALL_DATA,
         0,
         {"mem_d_ro", "mem_id_wo", "reg_d_rw", "bridge_unk_rw", "unk_unk_rw", "reg_id_ro"}},
        {0, AddrRange::ACCESS_TYPE_UNKNOWN, 0, {"bridge_unk_rw", "unk_unk_rw"}},
        {0, 8, 0, {"bridge_unk_rw", "unk_unk_rw"}},
        // Permission: read-write (0) passes only a filter of 0.
        {0, 0, AddrRange::ACCESS_PERM_RONLY, {"mem_d_ro", "unk_i_ro", "reg_id_ro"}},
        {0, 0, AddrRange::ACCESS_PERM_WONLY, {"mem_id_wo"}},
        {0,
         0,
         AddrRange::ACCESS_PERM_RONLY | AddrRange::ACCESS_PERM_WONLY,
         {"mem_d_ro", "mem_id_wo", "unk_i_ro", "reg_id_ro"}},
        {0, 0, 4, {}},
        // All three together.
        {AddrRange::RANGE_TYPE_MEMORY,
         AddrRange::ACCESS_TYPE_ALL_INSTR,
         0,
         {"mem_i_rw", "mem_id_wo"}},
        {AddrRange::RANGE_TYPE_MEMORY,
         AddrRange::ACCESS_TYPE_ALL_DATA,
         AddrRange::ACCESS_PERM_RONLY,
         {"mem_d_ro"}},
        {AddrRange::RANGE_TYPE_UNKNOWN,
         AddrRange::ACCESS_TYPE_INSTR,
         AddrRange::ACCESS_PERM_RONLY,
         {"unk_i_ro"}},
        {AddrRange::RANGE_TYPE_REGISTER,
         AddrRange::ACCESS_TYPE_ALL_DATA,
         AddrRange::ACCESS_PERM_RONLY,
         {"reg_id_ro"}},
        {AddrRange::RANGE_TYPE_BRIDGE,
         AddrRange::ACCESS_TYPE_INSTR,
         AddrRange::ACCESS_PERM_WONLY,
         {}},
    };
    for (const Case& c : cases) {
        // std::hex stays in force for the rest of the message, so all three numbers print in the
        // base that their 0x prefix announces.
        SCOPED_TRACE(testing::Message() << std::hex << "filters 0x" << c.rangeType << " 0x"
                                        << c.accessType << " 0x" << c.accessPerm);
        // Compares sequences, not sets: a right selection in the wrong order fails too.
        EXPECT_EQ(periphs(db->GetAddressRanges("cpu", c.rangeType, c.accessType, c.accessPerm)),
                  c.expected);
    }
}

// A range with a SLAVES child belongs to a bus behind a bridge in the grouped layout; the flat
// layout marks such ranges with SLVINTERFACES instead. Only direct children count.
TEST(AddressMap, SlaveChildTestFollowsTheLayout) {
    // The range "both" is hidden under either rule, and "plain" under neither. "nested" holds the
    // marker elements one level too deep, and "other" holds a lower-case and a singular spelling;
    // none of these count as markers, so both ranges stay listed.
    const std::string module = R"(
<MODULE INSTANCE="cpu">
  <MEMORYMAP>
    <MEMRANGE INSTANCE="plain"/>
    <MEMRANGE INSTANCE="slaves"><SLAVES><SLAVE INSTANCE="b"/></SLAVES></MEMRANGE>
    <MEMRANGE INSTANCE="slvinterfaces"><SLVINTERFACES/></MEMRANGE>
    <MEMRANGE INSTANCE="both"><SLAVES/><SLVINTERFACES/></MEMRANGE>
    <MEMRANGE INSTANCE="nested"><X><SLAVES/><SLVINTERFACES/></X></MEMRANGE>
    <MEMRANGE INSTANCE="other"><slaves/><SLVINTERFACE/></MEMRANGE>
  </MEMORYMAP>
</MODULE>
)";
    // The layout is chosen by the exact version text. "1.1" hides ranges marked with SLVINTERFACES
    // and still lists "slaves"; the other versions here, even "1.1.0", hide those marked with
    // SLAVES and still list "slvinterfaces".
    struct Case {
        const char* version;
        std::vector<std::string> expected;
    } const cases[] = {
        {"1.1", {"plain", "slaves", "nested", "other"}},
        {"1.0", {"plain", "slvinterfaces", "nested", "other"}},
        {"1.2", {"plain", "slvinterfaces", "nested", "other"}},
        {"1.1.0", {"plain", "slvinterfaces", "nested", "other"}},
    };
    for (const Case& c : cases) {
        // The same module text is loaded for each version, so a different answer can come only
        // from the version.
        const auto db = loadText(description(c.version, module));
        ASSERT_TRUE(db) << c.version;
        EXPECT_EQ(periphs(allRanges(*db, "cpu")), c.expected) << c.version;
    }
}

// The size is high minus base plus one: 0x4060FFFF - 0x40600000 + 1 = 0x10000. Decimal, 0x and 0X
// forms are read, and spaces around the number are accepted. A missing or malformed value counts
// as 0; "12abc" is not read as 12.
TEST(AddressMap, AddressesAreReadAsNumbers) {
    const auto db = loadText(description("1.2", R"(
<MODULE INSTANCE="cpu">
  <MEMORYMAP>
    <MEMRANGE INSTANCE="hex" BASEVALUE="0x40600000" HIGHVALUE="0x4060FFFF"/>
    <MEMRANGE INSTANCE="decimal" BASEVALUE="4096" HIGHVALUE="8191"/>
    <MEMRANGE INSTANCE="upper" BASEVALUE=" 0XFFFF0000 " HIGHVALUE="0xFFFFFFFF"/>
    <MEMRANGE INSTANCE="inverted" BASEVALUE="0x2000" HIGHVALUE="0x1000"/>
    <MEMRANGE INSTANCE="absent"/>
    <MEMRANGE INSTANCE="malformed" BASEVALUE="12abc" HIGHVALUE="0x"/>
    <MEMRANGE INSTANCE="saturated" BASEVALUE="0" HIGHVALUE="0x100000000"/>
  </MEMORYMAP>
</MODULE>
)"));
    ASSERT_TRUE(db);
    struct Expected {
        const char* periph;
        // Three results of 0 have different causes. "inverted" has its high address below its
        // base. "absent" and "malformed" have both ends at 0, which gives 0 and not 1. "saturated"
        // has a high value too large for 32 bits, which becomes 0xFFFFFFFF; the full span of
        // 0x100000000 bytes then does not fit the unsigned size.
        unsigned base, high, size;
    } const expected[] = {
        {"hex", 0x40600000u, 0x4060FFFFu, 0x10000u},
        {"decimal", 4096, 8191, 4096},
        {"upper", 0xFFFF0000u, 0xFFFFFFFFu, 0x10000u},
        {"inverted", 0x2000, 0x1000, 0},
        {"absent", 0, 0, 0},
        {"malformed", 0, 0, 0},
        {"saturated", 0, 0xFFFFFFFFu, 0},
    };
    const AddrRangeList ranges = allRanges(*db, "cpu");
    // Guards the indexing of expected in the loop below.
    ASSERT_EQ(ranges.size(), sizeof expected / sizeof expected[0]);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        SCOPED_TRACE(expected[i].periph);
        EXPECT_EQ(text(ranges[i]->GetPeriph()), expected[i].periph);
        EXPECT_EQ(ranges[i]->GetBaseAddr(), expected[i].base);
        EXPECT_EQ(ranges[i]->GetHighAddr(), expected[i].high);
        EXPECT_EQ(ranges[i]->GetSize(), expected[i].size);
    }
}

// At most two leading "C_" are removed, so "C_C_C_X" keeps its third one and becomes "C_X". The
// underscore belongs to the prefix: "C" and "C-X" stay whole, and so does "XC_A", where the prefix
// is not at the start. Removal may leave an empty id.
TEST(AddressMap, RangeIdLosesUpToTwoPrefixes) {
    struct Case {
        const char* baseName;  // null: no BASENAME attribute
        const char* rangeId;
    } const cases[] = {
        {"C_BASEADDR", "BASEADDR"},
        {"C_C_X", "X"},
        {"C_C_C_X", "C_X"},
        {"C_", ""},
        {"C_C_", ""},
        {"c_x", "x"},  // the prefix test ignores letter case
        {"c_C_x", "x"},
        {"BASEADDR", "BASEADDR"},
        {"C", "C"},
        {"XC_A", "XC_A"},
        {"_C_X", "_C_X"},
        {"C-X", "C-X"},
        {"", ""},
        {nullptr, ""},
    };
    // All cases go into one memory map, one MEMRANGE for each and in table order, so that ids[i]
    // answers cases[i] after a single load.
    std::string ranges;
    for (const Case& c : cases) {
        ranges += "<MEMRANGE INSTANCE=\"r\"";
        // A null name writes no attribute at all, which keeps the missing BASENAME apart from the
        // empty one; both give an empty id.
        if (c.baseName) ranges += std::string(" BASENAME=\"") + c.baseName + "\"";
        ranges += "/>\n";
    }
    const auto db = loadText(description(
        "1.2", "<MODULE INSTANCE=\"cpu\"><MEMORYMAP>" + ranges + "</MEMORYMAP></MODULE>"));
    ASSERT_TRUE(db);
    const std::vector<std::string> ids = rangeIds(allRanges(*db, "cpu"));
    // Checks that no range was dropped or added, since a shift by one would pair ids with the
    // wrong cases.
    ASSERT_EQ(ids.size(), sizeof cases / sizeof cases[0]);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], cases[i].rangeId) << (cases[i].baseName ? cases[i].baseName : "(none)");
}

TEST(AddressMap, ExampleDesignDataMemories) {
    // TARVOHWDB_EXAMPLES must expand to a string literal, because the compiler joins it with the
    // file name that follows.
    const auto db = CreateHwDb(TARVOHWDB_EXAMPLES "/dual_core.xml");
    ASSERT_TRUE(db);
    // The all-data filter accepts ranges for data alone and ranges for both uses; ddr3_ctrl is of
    // the second kind, as its access type below shows.
    const AddrRangeList ranges = db->GetAddressRanges("kv_cpu0", AddrRange::RANGE_TYPE_MEMORY,
                                                      AddrRange::ACCESS_TYPE_ALL_DATA, 0);
    EXPECT_EQ(periphs(ranges), (std::vector<std::string>{"dlmb_cntlr", "ddr3_ctrl", "flash_emc"}));
    // An ASSERT and not an EXPECT, since elements 1 and 2 are accessed directly afterwards.
    ASSERT_EQ(ranges.size(), 3u);
    // A reference into a record held by ranges, so it is valid only while that list keeps the
    // record alive.
    const AddrRange& ddr = *ranges[1];
    EXPECT_EQ(text(ddr.GetRangeId()), "S_AXI_BASEADDR");
    EXPECT_EQ(ddr.GetBaseAddr(), 0x80000000u);
    EXPECT_EQ(ddr.GetHighAddr(), 0xBFFFFFFFu);
    // 0xBFFFFFFF - 0x80000000 + 1 = 0x40000000.
    EXPECT_EQ(ddr.GetSize(), 0x40000000u);
    EXPECT_EQ(ddr.GetRangeType(), AddrRange::RANGE_TYPE_MEMORY);
    EXPECT_EQ(ddr.GetAccessType(), AddrRange::ACCESS_TYPE_INSTR_DATA);
    EXPECT_EQ(ddr.GetAccessPerm(), AddrRange::ACCESS_PERM_RW);
    EXPECT_EQ(ranges[2]->GetAccessPerm(), AddrRange::ACCESS_PERM_RONLY);

    // The SPI range sits behind the bridge (it has a SLAVES child) and is not listed.
    EXPECT_EQ(periphs(db->GetAddressRanges("kv_cpu0", AddrRange::RANGE_TYPE_REGISTER, 0, 0)),
              (std::vector<std::string>{"uart0", "gpio_leds", "timer0"}));
}

// Which modules' maps are searched, and in what order the ranges come.
TEST(AddressMap, InstanceSelection) {
    // cpu2 has two maps, whose ranges are joined in order, and a MEMRANGE directly under MODULE,
    // which no expected list contains. In cpu3 one range lacks INSTANCE and another has it empty.
    // Cpu0 differs from cpu0 in letter case alone and counts as a separate module.
    const std::string modules = R"(
<MODULE INSTANCE="cpu0">
  <MEMORYMAP>
    <MEMRANGE INSTANCE="a" BASENAME="C_BASEADDR"/>
    <MEMRANGE INSTANCE="b"/>
  </MEMORYMAP>
</MODULE>
<MODULE INSTANCE="uart0"/>
<MODULE INSTANCE="cpu1">
  <MEMORYMAP/>
</MODULE>
<MODULE INSTANCE="cpu2">
  <MEMORYMAP><MEMRANGE INSTANCE="c"/></MEMORYMAP>
  <MEMORYMAP><MEMRANGE INSTANCE="d"/></MEMORYMAP>
  <MEMRANGE INSTANCE="not_in_a_map"/>
</MODULE>
<MODULE INSTANCE="cpu3">
  <MEMORYMAP><MEMRANGE/><MEMRANGE INSTANCE=""/><MEMRANGE INSTANCE="b"/></MEMORYMAP>
</MODULE>
<MODULE INSTANCE="Cpu0">
  <MEMORYMAP><MEMRANGE INSTANCE="e"/></MEMORYMAP>
</MODULE>
)";
    const auto db = loadText(description("1.2", modules));
    ASSERT_TRUE(db);
    // A name must match whole: "cpu" is the start of several instances but finds none. "*" joins
    // the maps of all modules in document order. An unknown instance gives an empty list, just
    // like a module without ranges.
    struct Case {
        const char* instance;
        std::vector<std::string> expected;
    } const cases[] = {
        {"cpu0", {"a", "b"}},
        {"Cpu0", {"e"}},
        {"cpu2", {"c", "d"}},
        {"cpu3", {"", "", "b"}},  // repeats and empty names are kept as read
        {"uart0", {}},            // no memory map
        {"cpu1", {}},             // an empty one
        {"nosuch", {}},
        {"cpu", {}},
        {"*", {"a", "b", "c", "d", "", "", "b", "e"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(periphs(allRanges(*db, c.instance)), c.expected) << c.instance;
}

// The module with the empty name exists and holds a range, so the empty result comes from how an
// empty name is treated, not from a failed search.
TEST(AddressMap, EmptyInstanceGivesNothingWhateverTheFilters) {
    const auto db = loadText(description("1.2", R"(
<MODULE INSTANCE="">
  <MEMORYMAP><MEMRANGE INSTANCE="hidden" MEMTYPE="MEMORY"/></MEMORYMAP>
</MODULE>
)"));
    ASSERT_TRUE(db);
    // Each number serves as all three filters at once. They include 0, which restricts nothing,
    // and the mask with all bits set.
    for (unsigned filter : {0u, 1u, 5u, 6u, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_TRUE(db->GetAddressRanges("", filter, filter, filter).empty()) << filter;
}

TEST(AddressMap, EveryCallHandsOutNewRecords) {
    const auto db = loadText(description("1.2", KINDS_MODULE));
    ASSERT_TRUE(db);
    // Both lists stay alive through the comparison. If the first were released before the second
    // call, a new record could reuse an old address and the pointer check would mean nothing.
    const AddrRangeList first = allRanges(*db, "cpu");
    const AddrRangeList second = allRanges(*db, "cpu");
    ASSERT_EQ(first.size(), second.size());
    // Without this an empty result would skip the loop and pass with nothing compared.
    ASSERT_FALSE(first.empty());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_NE(first[i].get(), second[i].get());
        // A count of 1 means the list is the sole shared owner of the record.
        EXPECT_EQ(first[i].use_count(), 1);
    }
}

}  // namespace
