/*
 * Checks the path language, the element accessors and the reader's error reports on small
 * documents held in memory. Most tests parse one shared tree with readTree, run paths from an
 * element and compare the ids of the matches, joined into one string so that order counts as well
 * as membership. The parameterized tests run twice, with the index and without it, against the
 * same expectations, so the two ways of answering cannot drift apart. The reader tests parse texts
 * of their own and look at the error record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hwdb/QuillonHwDbImp.h"
#include "platform/XmlReader.h"

using namespace TarvoHwDb;

namespace {

// Each oddity serves some row of the query table. Two MODULES elements show that a step continues
// through every match of the step before. n1 repeats the name cpu0 deeper down, where
// MODULES/MODULE must not reach it. m3 has no INSTANCE while m7 has an empty one, which tells
// absent from empty. m5 holds the path language's own punctuation in its values.
const char* const TREE = R"(<ROOT>
  <MODULES>
    <MODULE id="m1" INSTANCE="cpu0" MODTYPE="kelvane" IPTYPE="PROCESSOR">
      <PARAMETERS>
        <PARAMETER id="p1" NAME="C_A" VALUE="1"/>
        <PARAMETER id="p2" NAME="" VALUE="empty"/>
      </PARAMETERS>
      <PARAMETERS><PARAMETER id="p3" NAME="C_A" VALUE="2"/></PARAMETERS>
      <PERIPHERALS><MODULE id="n1" INSTANCE="cpu0"/></PERIPHERALS>
    </MODULE>
    <MODULE id="m2" INSTANCE="uart0" MODTYPE="uart" IPTYPE="PERIPHERAL" NOTE="a b"/>
    <MODULE id="m3" MODTYPE="kelvane" IPTYPE="PROCESSOR"/>
    <MODULE id="m4" INSTANCE="cpu0" MODTYPE="other" IPTYPE="PROCESSOR"/>
    <MODULE id="m5" INSTANCE="x/y(z" MODTYPE="odd[1"/>
  </MODULES>
  <MODULES>
    <MODULE id="m6" INSTANCE="late" MODTYPE="uart"/>
    <MODULE id="m7" INSTANCE="" MODTYPE=""/>
  </MODULES>
</ROOT>)";

boost::shared_ptr<XmlElement> readTree(bool indexed) {
    XmlReadOptions options = QuillonHwDbImp::readOptions();
    boost::shared_ptr<XmlElement> root =
        XmlReader::readBuffer(TREE, std::strlen(TREE), indexed, options, nullptr);
    EXPECT_TRUE(root);
    return root;
}

// Elements without an id show as "?", so the two MODULES elements give "? ?" and still count.
std::string ids(const XmlElementList& matches) {
    std::string out;
    for (const XmlElement* e : matches) {
        if (!out.empty()) out += ' ';
        const char* id = e->getAttribute("id");
        out += id ? id : "?";
    }
    return out;
}

struct QueryCase {
    const char* path;
    const char* expected;  // ids of the matches in order, blank-separated
};

// A value of * holds even where the attribute is absent: m3 matches [@INSTANCE = *], and [@MISSING
// = *] selects all seven modules. An empty value matches only an attribute that is present and
// empty, hence m7 but not m3. Inside brackets, "/", "(" and "[" belong to the value, as the m5
// rows show. The last row joins nine conditions that would each hold alone, yet the path is
// refused for their number.
const QueryCase QUERY_CASES[] = {
    {"MODULES", "? ?"},
    {"MODULES/MODULE", "m1 m2 m3 m4 m5 m6 m7"},
    {"MODULES/MODULE[@INSTANCE = cpu0]", "m1 m4"},
    {"MODULES/MODULE[(@INSTANCE = cpu0)]", "m1 m4"},
    {"MODULES/MODULE[@INSTANCE = CPU0]", ""},
    {"MODULES/MODULE[@MODTYPE = uart]", "m2 m6"},
    {"MODULES/MODULE[(@IPTYPE = PROCESSOR) and (@MODTYPE = *)]", "m1 m3 m4"},
    {"MODULES/MODULE[(@IPTYPE = PROCESSOR) and (@MODTYPE = kelvane)]", "m1 m3"},
    {"MODULES/MODULE[(@MODTYPE = kelvane) and (@IPTYPE = PROCESSOR) and (@INSTANCE = cpu0)]", "m1"},
    {"MODULES/MODULE[@INSTANCE = *]", "m1 m2 m3 m4 m5 m6 m7"},
    {"MODULES/MODULE[@MISSING = *]", "m1 m2 m3 m4 m5 m6 m7"},
    {"MODULES/MODULE[@MISSING = v]", ""},
    {"MODULES/MODULE[@INSTANCE = ]", "m7"},
    {"MODULES/MODULE[@NOTE = a b]", "m2"},
    {"MODULES/MODULE[@NOTE = a]", ""},
    {"MODULES/MODULE[(@INSTANCE = x/y(z)]", "m5"},
    {"MODULES/MODULE[@MODTYPE = odd[1]", "m5"},
    {"MODULES/MODULE[@INSTANCE = cpu0]/PARAMETERS/PARAMETER", "p1 p2 p3"},
    {"MODULES/MODULE[@INSTANCE = cpu0]/PARAMETERS/PARAMETER[(@NAME = C_A)]", "p1 p3"},
    {"MODULES/MODULE[@INSTANCE = cpu0]/PARAMETERS/PARAMETER[(@NAME = )]", "p2"},
    {"MODULES/MODULE[@INSTANCE = uart0]/PARAMETERS/PARAMETER[(@NAME = C_A)]", ""},
    {"MODULES/MODULE[@INSTANCE = cpu0]/PERIPHERALS/MODULE", "n1"},
    {"MODULES/MODULE/PARAMETERS/PARAMETER[(@NAME = C_A) and (@VALUE = 2)]", "p3"},
    {"MODULES/MODULE[  @INSTANCE   =  cpu0]", ""},  // the value keeps all but one blank
    {"NOPE", ""},
    {"MODULES/NOPE", ""},
    // Paths that do not parse match nothing.
    {"", ""},
    {"/", ""},
    {"/MODULES", ""},
    {"MODULES/", ""},
    {"MODULES//MODULE", ""},
    {"MODULES/MODULE[", ""},
    {"MODULES/MODULE[]", ""},
    {"MODULES/MODULE[@INSTANCE = cpu0", ""},
    {"MODULES/MODULE[@INSTANCE cpu0]", ""},
    {"MODULES/MODULE[INSTANCE = cpu0]", ""},
    {"MODULES/MODULE[@ = cpu0]", ""},
    {"MODULES/MODULE[(@INSTANCE = cpu0]", ""},
    {"MODULES/MODULE[(@INSTANCE = cpu0) or (@MODTYPE = uart)]", ""},
    {"MODULES/MODULE[(@INSTANCE = cpu0) and ]", ""},
    {"MODULES/MODULE[(@INSTANCE = cpu0) and (@MODTYPE = kelvane)", ""},
    {"MODULES/MODULE[@INSTANCE = cpu0]x", ""},
    {"MODULES/MODULE[@INSTANCE = cpu0]/", ""},
    {"MODULES[@A = 1]/MODULE[@INSTANCE = cpu0]]", ""},
    {"MODULES/MODULE[(@A = *) and (@A = *) and (@A = *) and (@A = *) and (@A = *) and (@A = *) "
     "and (@A = *) and (@A = *) and (@A = *)]",
     ""},
};

// The parameter is readTree's indexed flag: true answers through the index, false by scanning.
class XmlQuery : public testing::TestWithParam<bool> {};

TEST_P(XmlQuery, PathsSelectInDocumentOrder) {
    boost::shared_ptr<XmlElement> root = readTree(GetParam());
    for (const QueryCase& c : QUERY_CASES) {
        XmlElementListPtr matches = root->query(c.path);
        // A path that matches nothing or does not parse still gives a list, an empty one, so
        // callers may dereference the result.
        ASSERT_TRUE(matches);
        EXPECT_EQ(ids(*matches), c.expected) << c.path;
    }
}

TEST_P(XmlQuery, QueryRunsBelowTheElementAsked) {
    boost::shared_ptr<XmlElement> root = readTree(GetParam());
    // The list is a temporary, but the elements belong to the tree, so the pointer stays good
    // while root lives. Document order makes the front m1 rather than m4.
    const XmlElement* cpu = root->query("MODULES/MODULE[@INSTANCE = cpu0]")->front();
    EXPECT_EQ(ids(*cpu->query("PARAMETERS/PARAMETER[(@NAME = C_A)]")), "p1 p3");
    // The first step looks at the element's own children; cpu0 has no MODULES child, and the
    // search does not climb to the root's.
    EXPECT_EQ(ids(*cpu->query("MODULES/MODULE")), "");
}

INSTANTIATE_TEST_SUITE_P(IndexedAndScanned, XmlQuery, testing::Bool());

TEST(XmlQuery, NoTextMakesAQueryMisbehave) {
    boost::shared_ptr<XmlElement> root = readTree(true);
    // Fifteen pieces in three places make 3375 paths, mostly malformed. Only the return of a list
    // is checked, not what it holds.
    const std::string pieces[] = {"MODULES", "/",        "[",    "]",   "(",
                                  ")",       "@",        " = ",  "and", "*",
                                  "MODULE",  "INSTANCE", "cpu0", " ",   std::string(1, '\0')};
    // Every short sequence of the path language's pieces.
    for (const std::string& a : pieces)
        for (const std::string& b : pieces)
            for (const std::string& c : pieces) {
                const std::string path = a + b + c;
                // Passing the length keeps paths with an embedded NUL whole instead of cutting
                // them there.
                EXPECT_TRUE(root->query(StringBase(path.data(), path.size())));
            }
}

TEST(XmlElement, AttributesAndChildren) {
    boost::shared_ptr<XmlElement> root = readTree(true);
    const XmlElement* m7 = root->query("MODULES/MODULE[@INSTANCE = ]")->front();
    // An empty attribute gives "", an absent one null, so callers can tell them apart.
    EXPECT_STREQ(m7->getAttribute("INSTANCE"), "");
    EXPECT_EQ(m7->getAttribute("HWVERSION"), nullptr);
    EXPECT_EQ(m7->getAttribute(nullptr), nullptr);
    EXPECT_STREQ(m7->getName(), "MODULE");
    ASSERT_EQ(m7->getAttributeCount(), 3u);
    EXPECT_STREQ(m7->getAttributeName(1), "INSTANCE");
    EXPECT_STREQ(m7->getAttributeValue(0), "m7");
    // Places run from 0 to 2 here; one equal to the count gives null.
    EXPECT_EQ(m7->getAttributeName(3), nullptr);
    EXPECT_EQ(root->getChildren().size(), 2u);
    EXPECT_TRUE(m7->getChildren().empty());
}

// Every attribute after a value of any length is found, by name, by place and by an indexed
// path step: short lengths are kept beside the name, one of 255 bytes or more is measured.
TEST(XmlElement, AttributesAfterValuesOfEveryLength) {
    // 254 is the last length kept beside the name and 255 the first that is measured; 70000 no
    // longer fits in 16 bits.
    for (std::size_t length : {0u, 1u, 254u, 255u, 256u, 70000u}) {
        const std::string value(length, 'v');
        const std::string xml = "<ROOT><MODULES><MODULE LONG=\"" + value +
                                "\" INSTANCE=\"m\" X=\"" + value +
                                "\" MODTYPE=\"t\"/></MODULES></ROOT>";
        boost::shared_ptr<XmlElement> root = XmlReader::readBuffer(
            xml.data(), xml.size(), true, QuillonHwDbImp::readOptions(), nullptr);
        ASSERT_TRUE(root) << length;
        // Both conditions name attributes that follow a long value, so the match depends on
        // stepping over it correctly.
        const XmlElement* m =
            root->queryFirst("MODULES/MODULE[(@INSTANCE = m) and (@MODTYPE = t)]");
        ASSERT_NE(m, nullptr) << length;
        EXPECT_EQ(m->getAttribute("LONG"), value);
        EXPECT_STREQ(m->getAttribute("MODTYPE"), "t");
        ASSERT_EQ(m->getAttributeCount(), 4u);
        EXPECT_STREQ(m->getAttributeName(3), "MODTYPE");
        EXPECT_EQ(m->getAttributeValue(2), value);
        EXPECT_EQ(m->getAttributeValue(4), nullptr);
    }
}

TEST(XmlReader, ReportsWhereAParseFailed) {
    const std::string text = "<a>\n  <b></a>";
    XmlReadError error;
    EXPECT_FALSE(XmlReader::readBuffer(text.data(), text.size(), true, XmlReadOptions(), &error));
    EXPECT_TRUE(error.failed);
    EXPECT_EQ(error.line, 2u);
    // Lines and columns count from 1: after two blanks, "<b>" fills columns 3 to 5 and "</" 6 and
    // 7, which puts the "a" at 8.
    EXPECT_EQ(error.column, 8u);  // expat points at the mismatched name
    EXPECT_FALSE(error.message.empty());
}

// The tree's attribute texts (each with its terminating NUL) may fill the budget exactly; one
// byte more, in one element or spread over several, from the file or from an entity, and the
// document is refused, as one whose texts would pass the tree's 32-bit offsets is.
TEST(XmlReader, TextBudget) {
    const std::string entity = "<!DOCTYPE a [<!ENTITY e \"" + std::string(40, 'e') + "\">]>";
    // Each value costs its length plus one: 49 + 1 + 49 + 1 fills 100 exactly. Entities count as
    // expanded, so two references to 40 bytes cost 81. Names are free, so an element without
    // attributes fits a budget of 0, while an empty value already needs 1.
    struct Case {
        std::string xml;
        std::size_t budget;
        bool loads;
    } const cases[] = {
        {"<a x=\"" + std::string(99, 'x') + "\"/>", 100, true},
        {"<a x=\"" + std::string(100, 'x') + "\"/>", 100, false},
        {"<a x=\"" + std::string(49, 'x') + "\" y=\"" + std::string(49, 'y') + "\"/>", 100, true},
        {"<a x=\"" + std::string(49, 'x') + "\" y=\"" + std::string(50, 'y') + "\"/>", 100, false},
        {"<a x=\"" + std::string(49, 'x') + "\"><b y=\"" + std::string(50, 'y') + "\"/></a>", 100,
         false},
        {entity + "<a x=\"&e;&e;\"/>", 81, true},
        {entity + "<a x=\"&e;&e;\"/>", 80, false},
        {"<a/>", 0, true},
        {"<a x=\"\"/>", 0, false},
    };
    for (const Case& c : cases) {
        XmlReadOptions options;
        options.textBudget = c.budget;
        XmlReadError error;
        const bool loaded =
            bool(XmlReader::readBuffer(c.xml.data(), c.xml.size(), true, options, &error));
        EXPECT_EQ(loaded, c.loads) << c.xml << " within " << c.budget;
        EXPECT_EQ(error.failed, !c.loads) << c.xml;
    }
}

TEST(XmlReader, ReportsAMissingFile) {
    XmlReadError error;
    EXPECT_FALSE(XmlReader::readFile("/nonexistent/x.xml", true, XmlReadOptions(), &error));
    EXPECT_TRUE(error.failed);
    EXPECT_EQ(error.line, 0u);
    EXPECT_NE(error.message.find("No such file"), std::string::npos) << error.message;
}

}  // namespace
