/*
 * Checks BusIf as a plain value record: a name, a bus standard, a rank and a map of attributes.
 * The tests build records from literals, change either the record or the data it was built from,
 * and read both sides back to show that nothing is shared. Two further tests pin the vocabulary
 * constants to their exact spelling and the lookup of the opposite rank. Texts are read through
 * text(), so comparisons work on content and not on pointers.
 */
#include <TarvoHwDb/BusIf.h>
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "TestSupport.h"

using namespace TarvoHwDb;
using TarvoHwDb::test::text;

namespace {

// Checked at compile time: adding a default constructor to BusIf stops this file from building.
static_assert(!std::is_default_constructible<BusIf>::value, "hosts cannot build an empty record");

// Assigns through operator[], so a key listed twice keeps its last value.
BusIf::AttribMap attribs(std::initializer_list<std::pair<const char*, const char*>> items) {
    BusIf::AttribMap map;
    for (const auto& item : items) map[item.first] = item.second;
    return map;
}

// The RANK_PAIR_ constants hold the same spellings as the plain ranks: RANK_PAIR_MASTER is
// "MASTER" itself, not the rank opposite to it. RANK_MASTERSLAVE has an underscore in its text
// that its name lacks.
TEST(BusIf, VocabularyTexts) {
    struct Case {
        const char* actual;
        const char* expected;
    } const cases[] = {
        {BusIf::STD_UNKNOWN, "UNKNOWN"},
        {BusIf::STD_TRUNKA, "TRUNKA"},
        {BusIf::STD_LANEX, "LANEX"},
        {BusIf::STD_TRUNKB, "TRUNKB"},
        {BusIf::STD_QUAY, "QUAY"},
        {BusIf::STD_TESK, "TESK"},
        {BusIf::STD_VORN, "VORN"},
        {BusIf::STD_STRAND, "STRAND"},
        {BusIf::STD_KILN, "KILN"},
        {BusIf::STD_KILN2, "KILN2"},
        {BusIf::STD_WHARF, "WHARF"},
        {BusIf::STD_WHARF2, "WHARF2"},
        {BusIf::STD_DOCKET, "DOCKET"},
        {BusIf::STD_SPOOL, "SPOOL"},
        {BusIf::RANK_UNKNOWN, "UNKNOWN"},
        {BusIf::RANK_MASTER, "MASTER"},
        {BusIf::RANK_SLAVE, "SLAVE"},
        {BusIf::RANK_MASTERSLAVE, "MASTER_SLAVE"},
        {BusIf::RANK_INITIATOR, "INITIATOR"},
        {BusIf::RANK_TARGET, "TARGET"},
        {BusIf::RANK_PAIR_MASTER, "MASTER"},
        {BusIf::RANK_PAIR_SLAVE, "SLAVE"},
        {BusIf::RANK_PAIR_INITIATOR, "INITIATOR"},
        {BusIf::RANK_PAIR_TARGET, "TARGET"},
        {BusIf::RANK_PAIR_UNKNOWN, "UNKNOWN"},
    };
    // EXPECT_STREQ compares characters; comparing the two pointers would depend on how the
    // compiler places equal literals.
    for (const Case& c : cases) EXPECT_STREQ(c.actual, c.expected);
}

// The match is exact and works in both directions for the two pairs. Other case, a trailing space
// or a shortened word gives "UNKNOWN", and so does "MASTER_SLAVE", which has no single opposite.
TEST(BusIf, RankPair) {
    struct Case {
        // A StringBase and not a char pointer, so that a case can state a length reaching past a
        // NUL. The first such case is read as "MASTER" and the second as an empty text.
        StringBase rank;
        const char* pair;
    } const cases[] = {
        {"MASTER", "SLAVE"},
        {"SLAVE", "MASTER"},
        {"TARGET", "INITIATOR"},
        {"INITIATOR", "TARGET"},
        {"MASTER_SLAVE", "UNKNOWN"},
        {"UNKNOWN", "UNKNOWN"},
        {"", "UNKNOWN"},
        {"master", "UNKNOWN"},
        {"Target", "UNKNOWN"},
        {"MASTER ", "UNKNOWN"},
        {"MAST", "UNKNOWN"},
        // A text argument ends at its first NUL, whatever its length says.
        {StringBase("MASTER\0X", 8), "SLAVE"},
        {StringBase("\0MASTER", 7), "UNKNOWN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(BusIf::GetBusRankPair(c.rank)), c.pair) << '"' << text(c.rank) << '"';
}

// The three-argument constructor leaves the attribute map empty. Neither the standard nor the rank
// is checked against the vocabulary constants.
TEST(BusIf, ConstructionCopiesTheTexts) {
    const BusIf plain("SPLB", "WHARF", "SLAVE");
    EXPECT_EQ(text(plain.GetName()), "SPLB");
    EXPECT_EQ(text(plain.GetBusStd()), "WHARF");
    EXPECT_EQ(text(plain.GetBusRank()), "SLAVE");
    EXPECT_TRUE(plain.GetAttribs().empty());

    const BusIf odd("", "no such standard", "sideways");  // any text is kept
    EXPECT_EQ(text(odd.GetName()), "");
    EXPECT_EQ(text(odd.GetBusStd()), "no such standard");
    EXPECT_EQ(text(odd.GetBusRank()), "sideways");
}

TEST(BusIf, HoldsItsOwnAttributeMap) {
    BusIf::AttribMap map = attribs({{"BUSNAME", "plb0"}, {"CLK", "sys_clk"}});
    const BusIf busIf("SPLB", "WHARF", "SLAVE", map);
    // One existing entry is changed and one is added after construction; a record that shared the
    // map would show either.
    map["BUSNAME"] = "changed";
    map["EXTRA"] = "1";
    EXPECT_EQ(busIf.GetAttribs(), attribs({{"BUSNAME", "plb0"}, {"CLK", "sys_clk"}}));

    // handedOut is a separate map object, so clearing it must leave both entries in the record.
    BusIf::AttribMap handedOut = busIf.GetAttribs();
    handedOut.clear();
    EXPECT_EQ(busIf.GetAttribs().size(), 2u);
}

// A new key, a key already present and an empty key all return 0 and leave the map as it was. In
// these tests attributes enter a record through its constructor, by copying or by assignment.
TEST(BusIf, AddAttribChangesNothing) {
    BusIf busIf("SPLB", "WHARF", "SLAVE", attribs({{"BUSNAME", "plb0"}}));
    EXPECT_EQ(busIf.AddAttrib("NEW", "value"), 0);
    EXPECT_EQ(busIf.AddAttrib("BUSNAME", "other"), 0);
    EXPECT_EQ(busIf.AddAttrib("", ""), 0);
    EXPECT_EQ(busIf.GetAttribs(), attribs({{"BUSNAME", "plb0"}}));
}

TEST(BusIf, SettersStoreACopyAndLeaveTheArgument) {
    BusIf busIf("SPLB", "WHARF", "SLAVE");
    // Named variables, so that the arguments can be inspected after the calls as well as the
    // record. The standard is outside the vocabulary, and the setter keeps it like the constructor
    // does.
    StringBase name("M_AXI"), std("NOT_A_STANDARD"), rank("MASTER");
    busIf.SetName(name);
    busIf.SetBusStd(std);
    busIf.SetBusRank(rank);
    EXPECT_EQ(text(name), "M_AXI");
    EXPECT_EQ(text(std), "NOT_A_STANDARD");
    EXPECT_EQ(text(rank), "MASTER");
    // Changing the argument afterwards separates a stored copy from a stored reference.
    name = "changed";
    EXPECT_EQ(text(busIf.GetName()), "M_AXI");
    EXPECT_EQ(text(busIf.GetBusStd()), "NOT_A_STANDARD");
    EXPECT_EQ(text(busIf.GetBusRank()), "MASTER");
}

// Covers both copy construction and assignment. After each, one side is changed and the other must
// keep its texts and its attributes.
TEST(BusIf, CopiesAreIndependent) {
    const BusIf::AttribMap map = attribs({{"BUSNAME", "plb0"}});
    const BusIf source("SPLB", "WHARF", "SLAVE", map);

    BusIf copy(source);
    StringBase newName("other");
    copy.SetName(newName);
    EXPECT_EQ(text(source.GetName()), "SPLB");
    EXPECT_EQ(text(copy.GetBusStd()), "WHARF");
    EXPECT_EQ(copy.GetAttribs(), map);

    // Starts with other texts and no attributes, so the values read after the assignment can only
    // come from source.
    BusIf assigned("x", "y", "z");
    assigned = source;
    EXPECT_EQ(text(assigned.GetName()), "SPLB");
    EXPECT_EQ(text(assigned.GetBusRank()), "SLAVE");
    EXPECT_EQ(assigned.GetAttribs(), map);
    // Assignment replaces the map and does not merge it: BUSNAME from the previous value must be
    // gone. The check on source shows that overwriting its copy did not reach back.
    assigned = BusIf("a", "b", "c");
    EXPECT_EQ(text(source.GetName()), "SPLB");
    EXPECT_EQ(source.GetAttribs(), map);
    EXPECT_TRUE(assigned.GetAttribs().empty());
}

}  // namespace
