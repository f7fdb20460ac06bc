/*
 * Checks the queries that look up modules, parameters and peripherals by name. One set of modules
 * is written in the flat and in the grouped layout, and a fixture loads it under several versions,
 * so the same expectations must hold for both. The tests fix the order of results, the treatment
 * of repeated, missing and empty names, and what the wildcard finds. The last part uses names full
 * of path syntax, which have to be treated as plain values. Expected lists rely on the order of
 * modules in the text, so changing the sample data affects many tests at once.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::test;

namespace {

typedef std::vector<std::string> Names;

// The same modules in both layouts; the version picks which elements count.
std::string modules(bool flat) {
    // The flat layout puts PARAMETER directly under MODULE and lists peripherals as MODULE
    // elements. The grouped one wraps parameters in PARAMETERS and uses PERIPHERAL entries.
    const std::string params = flat ? "" : "<PARAMETERS>";
    const std::string paramsEnd = flat ? "" : "</PARAMETERS>";
    const std::string entry = flat ? "MODULE" : "PERIPHERAL";
    // The odd entries are there on purpose: B is listed twice among names of mixed case, uart0
    // appears twice with different values, one processor has no INSTANCE, one module has an empty
    // one, and soft shares the type of cpu0 without being a processor.
    return "<MODULE INSTANCE=\"cpu0\" MODTYPE=\"kelvane\" HWVERSION=\"8.40.b\" "
           "MODCLASS=\"PROCESSOR\" "
           "IPTYPE=\"PROCESSOR\">" +
           params +
           "<PARAMETER NAME=\"C_FREQ\" VALUE=\"100000000\"/><PARAMETER NAME=\"\" VALUE=\"anon\"/>" +
           paramsEnd + "<PERIPHERALS><" + entry + " INSTANCE=\"B\"/><" + entry +
           " INSTANCE=\"a\"/><" + entry + " INSTANCE=\"B\"/><" + entry +
           " INSTANCE=\"A\"/></PERIPHERALS></MODULE>"
           "<MODULE INSTANCE=\"uart0\" MODTYPE=\"uartlite\" HWVERSION=\"2.0\" "
           "IPTYPE=\"PERIPHERAL\">" +
           params + "<PARAMETER NAME=\"C_BAUD\" VALUE=\"9600\"/>" + paramsEnd + "<PERIPHERALS><" +
           entry + "/><" + entry +
           " INSTANCE=\"x\"/></PERIPHERALS></MODULE>"
           "<MODULE MODTYPE=\"kelvane\" IPTYPE=\"PROCESSOR\"/>"
           "<MODULE INSTANCE=\"cpu1\" MODTYPE=\"corx\" IPTYPE=\"PROCESSOR\"/>"
           "<MODULE INSTANCE=\"soft\" MODTYPE=\"kelvane\" IPTYPE=\"PERIPHERAL\"/>"
           "<MODULE INSTANCE=\"uart0\" MODTYPE=\"second\" HWVERSION=\"9\" MODCLASS=\"X\">" +
           params + "<PARAMETER NAME=\"C_BAUD\" VALUE=\"115200\"/>" + paramsEnd +
           "</MODULE>"
           "<MODULE INSTANCE=\"\" MODTYPE=\"blank\"/>";
}

// Runs each of its tests once per version named in the instantiation below, with a freshly loaded
// design each time.
class ModuleQueries : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::string version = GetParam();
        // The layout must match the version exactly: 1.1 alone is flat, while 1.1.0 needs the
        // grouped elements.
        db = loadText(description(version, modules(version == "1.1")));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use db
        // without a null check.
        ASSERT_TRUE(db);
    }
    boost::shared_ptr<HwDb> db;
};

TEST_P(ModuleQueries, ProcessorsSkipModulesWithoutInstance) {
    // cpu1 has no MODCLASS and still counts, while soft has the type but not the IPTYPE, so IPTYPE
    // is what makes a processor. The one without INSTANCE is left out.
    EXPECT_EQ(texts(db->GetProcessors()), (Names{"cpu0", "cpu1"}));
    EXPECT_EQ(texts(db->GetProcessors("kelvane")), (Names{"cpu0"}));
    EXPECT_EQ(texts(db->GetProcessors("*")), texts(db->GetProcessors()));
    // A type that exists but belongs to no processor gives an empty list, just like an unknown
    // one.
    EXPECT_EQ(texts(db->GetProcessors("uartlite")), Names{});
    EXPECT_EQ(texts(db->GetProcessors("KELVANE")), Names{});
    EXPECT_EQ(texts(db->GetProcessors("")), Names{});
}

TEST_P(ModuleQueries, ComponentsKeepEmptyNamesAndRepeats) {
    // Unlike the processor query, this one keeps the module without INSTANCE as an empty name.
    // Results follow document order.
    EXPECT_EQ(texts(db->GetComponents("kelvane")), (Names{"cpu0", "", "soft"}));
    // The repeated uart0 appears twice, so the length of the list is the number of modules and not
    // of distinct names.
    EXPECT_EQ(texts(db->GetComponents()),
              (Names{"cpu0", "uart0", "", "cpu1", "soft", "uart0", ""}));
    EXPECT_EQ(texts(db->GetComponents("*")), texts(db->GetComponents()));
    EXPECT_EQ(texts(db->GetComponents("")), Names{});
    EXPECT_EQ(texts(db->GetComponents("nothing")), Names{});
}

TEST_P(ModuleQueries, PeripheralsSortedInByteOrderOnce) {
    // The entries are B, a, B, A in the file. Upper case sorts before lower case by byte value,
    // and the repeated B is returned once.
    EXPECT_EQ(texts(db->GetPeripherals("cpu0")), (Names{"A", "B", "a"}));
    EXPECT_EQ(texts(db->GetCoprocessors("cpu0")), texts(db->GetPeripherals("cpu0")));
    // The entry without INSTANCE comes back as an empty name, which sorts first.
    EXPECT_EQ(texts(db->GetPeripherals("uart0")), (Names{"", "x"}));  // a module, not a processor
    EXPECT_EQ(texts(db->GetPeripherals("nobody")), Names{});
    EXPECT_EQ(texts(db->GetPeripherals("")), Names{});
}

TEST_P(ModuleQueries, SingleValuesComeFromTheFirstMatch) {
    struct Case {
        const char* instance;
        const char* type;
        const char* version;
        // Empty when the attribute is absent, as for uart0, whose later namesake does have a
        // MODCLASS that must not be used.
        const char* klass;
        unsigned char exists;
    } cases[] = {
        {"cpu0", "kelvane", "8.40.b", "PROCESSOR", 1},
        {"uart0", "uartlite", "2.0", "", 1},  // the second uart0 is ignored
        {"cpu1", "corx", "", "", 1},
        {"nobody", "", "", "", 0},
        {"", "", "", "", 0},  // even though a module has an empty INSTANCE
        {"CPU0", "", "", "", 0},
        {"*", "kelvane", "8.40.b", "PROCESSOR", 1},  // the wildcard of the path language
    };
    for (const Case& c : cases) {
        // The processor queries do not check that the module is a processor, so here they must
        // agree with the component queries for every instance.
        EXPECT_EQ(db->GetComponentType(c.instance), StringBase(c.type)) << c.instance;
        EXPECT_EQ(db->GetProcessorType(c.instance), StringBase(c.type)) << c.instance;
        EXPECT_EQ(db->GetComponentVersion(c.instance), StringBase(c.version)) << c.instance;
        EXPECT_EQ(db->GetProcessorVersion(c.instance), StringBase(c.version)) << c.instance;
        EXPECT_EQ(db->GetComponentClass(c.instance), StringBase(c.klass)) << c.instance;
        EXPECT_EQ(db->HasComponent(c.instance), c.exists) << c.instance;
    }
    EXPECT_EQ(db->GetProcessorType("uart0"),
              StringBase("uartlite"));  // not a processor: asked anyway
}

TEST_P(ModuleQueries, Parameters) {
    struct Case {
        const char* instance;
        const char* name;
        // An empty result stands for an unknown module and an unknown parameter alike. The empty
        // name is asymmetric: as a parameter name it finds the entry with NAME="" and gives anon,
        // as an instance it finds nothing.
        const char* value;
    } cases[] = {
        {"cpu0", "C_FREQ", "100000000"}, {"uart0", "C_BAUD", "9600"}, {"cpu0", "C_BAUD", ""},
        {"cpu0", "c_freq", ""},          {"cpu0", "", "anon"},        {"", "C_FREQ", ""},
        {"nobody", "C_FREQ", ""},        {"cpu1", "C_FREQ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db->GetParameterStrValue(c.instance, c.name), StringBase(c.value))
            << c.instance << "/" << c.name;
}

// 1.1 gives the flat layout. The other three give the grouped one, among them 1.1.0, which merely
// starts like the flat version.
INSTANTIATE_TEST_SUITE_P(Layouts, ModuleQueries, testing::Values("1.1", "1.2", "1.0", "1.1.0"));

TEST(Layouts, OnlyTheLayoutOfTheVersionIsSearched) {
    // Both layouts' elements in one file: the version decides which are found.
    const std::string both =
        "<MODULE INSTANCE=\"m\"><PARAMETER NAME=\"P\" VALUE=\"flat\"/>"
        "<PARAMETERS><PARAMETER NAME=\"P\" VALUE=\"grouped\"/></PARAMETERS>"
        "<PERIPHERALS><MODULE INSTANCE=\"f\"/><PERIPHERAL INSTANCE=\"g\"/></PERIPHERALS></MODULE>";
    struct Case {
        const char* version;
        const char* param;
        const char* peripheral;
    } cases[] = {{"1.1", "flat", "f"},
                 {"1.10", "grouped", "g"},
                 {"1.", "grouped", "g"},
                 {"1.1.0", "grouped", "g"}};
    for (const Case& c : cases) {
        // The same text is loaded under each version, so the version attribute is the sole reason
        // for different answers.
        boost::shared_ptr<HwDb> db = loadText(description(c.version, both));
        ASSERT_TRUE(db) << c.version;
        EXPECT_EQ(db->GetParameterStrValue("m", "P"), StringBase(c.param)) << c.version;
        EXPECT_EQ(texts(db->GetPeripherals("m")), Names{c.peripheral}) << c.version;
    }
}

// What every query that takes one text answers for it, flattened.
std::vector<std::string> answersFor(const HwDb& db, const StringBase& arg) {
    // The argument is also tried as a parameter name on cpu0, and for address ranges just the
    // number found is kept. The order of the items is fixed, so two results can be compared as
    // wholes.
    std::vector<std::string> out = {std::to_string(db.HasComponent(arg)),
                                    text(db.GetComponentType(arg)),
                                    text(db.GetComponentVersion(arg)),
                                    text(db.GetComponentClass(arg)),
                                    text(db.GetProcessorType(arg)),
                                    text(db.GetProcessorVersion(arg)),
                                    text(db.GetParameterStrValue(arg, "C_BAUD")),
                                    text(db.GetParameterStrValue("cpu0", arg)),
                                    text(db.ClassifyMemory(arg)),
                                    std::to_string(db.GetAddressRanges(arg, 0, 0, 0).size())};
    for (const StringList& list :
         {db.GetComponents(arg), db.GetProcessors(arg), db.GetPeripherals(arg),
          db.GetCoprocessors(arg), db.GetDebugConnectedProcessors(arg)}) {
        // Marks where a list starts. Without it, a name moving from the end of one list to the
        // start of the next would leave the flattened result unchanged.
        out.push_back("[");
        for (const std::string& name : texts(list)) out.push_back(name);
    }
    return out;
}

// A text argument ends at its first NUL, as the path templates read it: a text that begins
// with NUL is the empty text (a module with an empty INSTANCE is not found by it), and bytes
// after a NUL never count.
TEST_P(ModuleQueries, ArgumentsEndAtTheirFirstNul) {
    struct Case {
        // The explicit lengths keep the NUL and the bytes after it inside the argument; built from
        // a bare literal, the text would already end there.
        StringBase arg;
        const char* same;
    } const cases[] = {
        {StringBase("\0", 1), ""},
        {StringBase("\0cpu0", 5), ""},
        {StringBase("cpu0\0junk", 9), "cpu0"},
        {StringBase("uart0\0", 6), "uart0"},
        {StringBase("kelvane\0x", 9), "kelvane"},
        {StringBase("C_FREQ\0", 7), "C_FREQ"},
        {StringBase("*\0", 2), "*"},
    };
    // Checked as a fixed value too, since the loop below only compares two answers with each other
    // and would accept both being wrong.
    EXPECT_EQ(db->HasComponent(StringBase("\0", 1)), 0);
    for (const Case& c : cases)
        EXPECT_EQ(answersFor(*db, c.arg), answersFor(*db, c.same)) << '"' << text(c.arg) << '"';
}

TEST(ModuleQueries, ArgumentsHoldingPathSyntaxFindNothingAndNeverCrash) {
    boost::shared_ptr<HwDb> db = loadText(description("1.2", modules(false)));
    ASSERT_TRUE(db);
    // None of these is a name in the sample data. Some would close or extend a condition if they
    // were pasted into a path unquoted.
    const char* odd[] = {"]",   "[", "cpu0]", "cpu0) or (@X = 1",
                         "a/b", "(", ")",     "cpu0]/PARAMETERS"};
    for (const char* name : odd) {
        EXPECT_EQ(db->HasComponent(name), 0) << name;
        EXPECT_EQ(db->GetComponentType(name), StringBase("")) << name;
        // The odd text is used for both arguments, so the instance and the parameter name are
        // covered in one call.
        EXPECT_EQ(db->GetParameterStrValue(name, name), StringBase("")) << name;
        EXPECT_TRUE(db->GetPeripherals(name).empty()) << name;
    }
}

}  // namespace

namespace {

// Names that hold the characters of the path syntax, quotes and the marker of a template:
// every query by name must find exactly the module, parameter or range that carries the name.
const char* const SYNTAX_NAMES[] = {
    "a)b",    "a]b",        "x[1]", "(p)",      "a/b",
    "it's",   "say \"hi\"", "%s",   "[@X = 1]", "a) and (@MODTYPE = t",
    "a] | b", " a = b "};

// Escapes what may not stand raw in an attribute written in double quotes, so a single quote stays
// as it is. Building a second string character by character keeps the ampersands it adds from
// being escaped again: say "hi" becomes say &quot;hi&quot;.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"')
            out += "&quot;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

// For each name a processor of that type and name, whose parameter, peripheral entry and
// memory range carry the name too; and modules named by what a name would be cut to.
std::string syntaxModules(bool flat) {
    // The decoys come first in the document. If a)b were cut at the parenthesis it would find a,
    // and x[1] cut at the bracket would find x[1. Either would then answer with the version decoy.
    std::string xml =
        "<MODULE INSTANCE=\"a\" MODTYPE=\"t\" HWVERSION=\"decoy\" IPTYPE=\"PROCESSOR\"/>"
        "<MODULE INSTANCE=\"x[1\" MODTYPE=\"t\" HWVERSION=\"decoy\"/>";
    int i = 0;
    for (const char* name : SYNTAX_NAMES) {
        // The index gives each name its own version, class and parameter value, so a wrong match
        // is visible in the answer. The test counts in the same way and must walk the names in the
        // same order.
        const std::string n = escaped(name), k = std::to_string(i++);
        const std::string parameter = "<PARAMETER NAME=\"" + n + "\" VALUE=\"p" + k + "\"/>";
        const std::string entry = flat ? "MODULE" : "PERIPHERAL";
        // The type equals the instance name, so queries by type must find exactly this module as
        // well. The index also sets the range: 1 gives 0x1000 to 0x1FFF and 10 gives 0x10000 to
        // 0x10FFF, so no two overlap.
        xml += "<MODULE INSTANCE=\"" + n + "\" MODTYPE=\"" + n + "\" HWVERSION=\"v" + k +
               "\" MODCLASS=\"c" + k + "\" IPTYPE=\"PROCESSOR\">" +
               (flat ? parameter : "<PARAMETERS>" + parameter + "</PARAMETERS>") +
               "<PERIPHERALS><" + entry + " INSTANCE=\"" + n +
               "\"/></PERIPHERALS>"
               "<MEMORYMAP><MEMRANGE INSTANCE=\"" +
               n + "\" BASEVALUE=\"0x" + k + "000\" HIGHVALUE=\"0x" + k +
               "FFF\" MEMTYPE=\"MEMORY\" IS_DATA=\"TRUE\"/>"
               "</MEMORYMAP></MODULE>";
    }
    return xml;
}

TEST_P(ModuleQueries, NamesHoldingPathSyntaxAreValues) {
    const bool flat = std::string(GetParam()) == "1.1";
    // A design of its own beside the db of the fixture, loaded under the same version.
    boost::shared_ptr<HwDb> names = loadText(description(GetParam(), syntaxModules(flat)));
    ASSERT_TRUE(names);
    int i = 0;
    for (const char* name : SYNTAX_NAMES) {
        // The position in the list rebuilds the values written by syntaxModules, for example v3
        // and c3 for the fourth name.
        const std::string k = std::to_string(i++);
        // Adds the name to every failure in this pass, since the checks below do not print it
        // themselves.
        SCOPED_TRACE(name);
        EXPECT_EQ(names->HasComponent(name), 1);
        // The file holds the escaped form, and the query takes and returns the raw one.
        EXPECT_EQ(text(names->GetComponentType(name)), name);
        EXPECT_EQ(text(names->GetComponentVersion(name)), "v" + k);
        EXPECT_EQ(text(names->GetComponentClass(name)), "c" + k);
        EXPECT_EQ(text(names->GetProcessorType(name)), name);
        EXPECT_EQ(texts(names->GetComponents(name)), Names{name});
        EXPECT_EQ(texts(names->GetProcessors(name)), Names{name});
        EXPECT_EQ(text(names->GetParameterStrValue(name, name)), "p" + k);
        EXPECT_EQ(texts(names->GetPeripherals(name)), Names{name});
        AddrRangeList ranges = names->GetAddressRanges(name, 0, 0, 0);
        // Has to be fatal, because the next line reads the first element.
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(text(ranges[0]->GetPeriph()), name);
    }
    // The whole name "*" is still every module; names without such characters as before.
    EXPECT_EQ(names->GetComponents("*").size(), names->GetComponents().size());
    EXPECT_EQ(names->HasComponent("*"), 1);
    // Finds the decoy by its own short name, which shows that it is present and could have been
    // matched above.
    EXPECT_EQ(text(names->GetComponentVersion("a")), "decoy");
    // Both decoys and nothing else: the name that contains "@MODTYPE = t" does not count as being
    // of type t.
    EXPECT_EQ(texts(names->GetComponents("t")), (Names{"a", "x[1"}));
}

}  // namespace
