// The tools' view of a loaded description (hwdb/DescriptionView.h): the load from bytes answers
// as the load of the file, the first module of a name is the one found, repeated parameter names
// follow the one policy, positions are kept only when asked, and a failed load says where.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "hwdb/DescriptionView.h"

namespace TarvoHwDb {
namespace {

using test::description;
using test::TempFile;
using test::text;

// Leaves the other options at their defaults. Both table-driven tests load with this, since they
// compare lines and columns.
DescriptionLoadOptions withPositions() {
    DescriptionLoadOptions options;
    options.positions = true;
    return options;
}

// Each document is loaded twice, once from a temporary file and once from memory, and the two
// views must agree on everything compared below. Documents that fail to load are in the table on
// purpose: a failure has to read the same by either route.
TEST(DescriptionView, BytesLoadAsTheFileLoads) {
    struct Case {
        const char* what;
        std::string xml;
    } cases[] = {
        {"grouped", description("1.2", "<MODULE INSTANCE=\"a\"/>\n")},
        {"flat", description("1.1", "<MODULE INSTANCE=\"a\"/>\n")},
        {"not well-formed", "<SYSTEM QLNVERSION=\"1.2\">\n  <SYSTEMINFO>\n</SYSTEM>\n"},
        {"unsupported", description("2.0", "")},
        {"no SYSTEMINFO", "<SYSTEM QLNVERSION=\"1.2\">\n\t<MODULES/>\n</SYSTEM>\n"},
        {"has errors",
         "<SYSTEM QLNVERSION=\"1.2\">\n <SYSTEMINFO HAS_ERRORS=\"TRUE\"/>\n</SYSTEM>"},
        {"empty", ""},
        {"byte-order mark", "\xEF\xBB\xBF" + description("1.2", "<MODULE INSTANCE=\"a\"/>\n")},
    };
    for (const Case& c : cases) {
        // Holds the same bytes that loadBytes is given. Declared before the views, it is also
        // destroyed after them, so the file outlasts both.
        TempFile file(c.xml);
        auto fromFile = DescriptionView::load(file.path(), withPositions());
        auto fromBytes = DescriptionView::loadBytes(c.xml.data(), c.xml.size(), withPositions());
        const LoadReport &a = fromFile->report(), &b = fromBytes->report();
        EXPECT_EQ(a.code, b.code) << c.what;
        EXPECT_EQ(a.parseError.failed, b.parseError.failed) << c.what;
        EXPECT_EQ(a.parseError.line, b.parseError.line) << c.what;
        EXPECT_EQ(a.parseError.column, b.parseError.column) << c.what;
        EXPECT_EQ(a.parseError.message, b.parseError.message) << c.what;
        EXPECT_EQ(a.formatVersion, b.formatVersion) << c.what;
        EXPECT_EQ(fromFile->loaded(), fromBytes->loaded()) << c.what;
        EXPECT_EQ(fromFile->flatLayout(), fromBytes->flatLayout()) << c.what;
        EXPECT_EQ(fromFile->failurePosition().line, fromBytes->failurePosition().line) << c.what;
        EXPECT_EQ(fromFile->failurePosition().column, fromBytes->failurePosition().column)
            << c.what;
        // An ASSERT and not an EXPECT, because the loop below indexes both lists by the size of
        // the first; a shorter second list would be read past its end. A mismatch ends the whole
        // test, leaving the later cases unrun.
        ASSERT_EQ(fromFile->modules().size(), fromBytes->modules().size()) << c.what;
        for (std::size_t i = 0; i < fromFile->modules().size(); ++i) {
            // An element belongs to the view that loaded it, so each view is asked only about its
            // own.
            const XmlPosition p = fromFile->at(*fromFile->modules()[i].element);
            const XmlPosition q = fromBytes->at(*fromBytes->modules()[i].element);
            EXPECT_EQ(p.line, q.line) << c.what;
            EXPECT_EQ(p.column, q.column) << c.what;
        }
    }
}

TEST(DescriptionView, FailurePositionPointsAtWhatBrokeTheLoad) {
    struct Case {
        const char* what;
        std::string xml;
        std::uint32_t line, column;
    } cases[] = {
        {"parse error", "<SYSTEM QLNVERSION=\"1.2\">\n  <SYSTEMINFO>\n</SYSTEM>\n", 3, 3},
        {"version", "\n  <SYSTEM QLNVERSION=\"2.0\"><SYSTEMINFO/></SYSTEM>", 2, 3},
        {"error mark", "<SYSTEM QLNVERSION=\"1.2\">\n <SYSTEMINFO HAS_ERRORS=\"TRUE\"/>\n</SYSTEM>",
         2, 2},
    };
    for (const Case& c : cases) {
        auto view = DescriptionView::loadBytes(c.xml.data(), c.xml.size(), withPositions());
        EXPECT_FALSE(view->loaded()) << c.what;
        // After a failed load there is no database behind the view, so callers must check before
        // going through db().
        EXPECT_FALSE(view->db()) << c.what;
        EXPECT_EQ(view->failurePosition().line, c.line) << c.what;
        EXPECT_EQ(view->failurePosition().column, c.column) << c.what;
    }
}

TEST(DescriptionView, TheFirstModuleOfANameAndTheFirstParameterOfANameAnswer) {
    const std::string xml =
        description("1.2",
                    "<MODULE INSTANCE=\"u\" MODTYPE=\"first\"><PARAMETERS>\n"
                    "  <PARAMETER NAME=\"C_A\" VALUE=\"1\"/><PARAMETER NAME=\"C_B\" VALUE=\"2\"/>\n"
                    "  <PARAMETER NAME=\"C_A\" VALUE=\"3\"/></PARAMETERS></MODULE>\n"
                    "<MODULE INSTANCE=\"u\" MODTYPE=\"second\"/>\n<MODULE MODTYPE=\"unnamed\"/>\n"
                    "<MODULE INSTANCE=\"a)b\" IPTYPE=\"PROCESSOR\"/>\n");
    auto view = DescriptionView::loadBytes(xml.data(), xml.size(), DescriptionLoadOptions());
    ASSERT_TRUE(view->loaded());
    // The list keeps the repeated "u" and the module without a name; only the lookup by name
    // passes over them.
    ASSERT_EQ(view->modules().size(), 4u);
    const DescriptionModule* u = view->findModule("u");
    ASSERT_NE(u, nullptr);
    EXPECT_STREQ(u->type, "first");
    // The view and the facade must choose the same module, or a tool would show another type than
    // the library answers.
    EXPECT_EQ(text(view->db()->GetComponentType("u")), u->type);
    EXPECT_EQ(view->findModule(""), nullptr);  // a module without INSTANCE is found by no name
    // The parenthesis is an ordinary character of the name, which has to match as a whole.
    ASSERT_NE(view->findModule("a)b"), nullptr);
    EXPECT_TRUE(view->findModule("a)b")->processor);

    const std::vector<const XmlElement*> parameters = view->parameters(*u);
    ASSERT_EQ(parameters.size(), 3u);
    // One flag for each parameter, in document order: C_A, C_B, C_A gives false, false, true, as
    // only the last repeats an earlier name.
    EXPECT_EQ(DescriptionView::shadowedParameters(parameters),
              (std::vector<bool>{false, false, true}));
    // The lookup takes the unshadowed C_A, so the value is 1 and not 3, and the facade's answer
    // below must follow the same rule.
    const XmlElement* a = view->parameter(*u, "C_A");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->getAttribute("VALUE"), "1");
    EXPECT_EQ(text(view->db()->GetParameterStrValue("u", "C_A")), "1");
    EXPECT_EQ(view->parameter(*u, "C_NONE"), nullptr);
    // No positions were asked for.
    EXPECT_EQ(view->at(*u->element).line, 0u);
}

}  // namespace
}  // namespace TarvoHwDb
