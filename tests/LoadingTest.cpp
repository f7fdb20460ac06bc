/*
 * Checks how a description file turns into a load code, a LoadReport and a usable HwDb. Small XML
 * texts are built here, written to temporary files and passed to IsValid, CreateHwDb or
 * QuillonHwDbImp, and the outcome is compared with tables of expected values. The tables also fix
 * which check wins when several apply: parsing comes first, then the version, then SYSTEMINFO and
 * its HAS_ERRORS. Later tests cover encodings, entity handling and its size limits, and the facade
 * that passes queries on to a replaceable implementation. The last test runs over a conformance
 * collection and skips itself when that is absent.
 */
#include <TarvoHwDb/FormatVersion.h>
#include <TarvoHwDb/LoadCodes.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "hwdb/QuillonHwDbImp.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::test;

namespace {

// A SYSTEMINFO element without HAS_ERRORS, so a document built around it passes the SYSTEMINFO
// check and its result depends on the version or on what else the case changes.
const char* const INFO = "<SYSTEMINFO ARCH=\"a\" DEVICE=\"d\" PACKAGE=\"p\" SPEEDGRADE=\"-1\"/>";

// The first argument is the whole attribute text, not just its value. Passing "" therefore gives a
// root without QLNVERSION, which differs from QLNVERSION="". Passing "" as the body drops
// SYSTEMINFO altogether, while MODULES stays in place.
std::string withVersion(const std::string& versionAttr, const std::string& body = INFO) {
    return "<SYSTEM " + versionAttr + ">" + body + "<MODULES/></SYSTEM>";
}

// The TempFile is a named local so that it outlives the IsValid call that reads its path.
unsigned codeOf(const std::string& xml) {
    TempFile file(xml);
    return IsValid(file.path().c_str());
}

TEST(Loading, ExampleLoads) {
    // 99 is not a load code, so the later comparison with ERROR_NONE also proves that CreateHwDb
    // wrote the variable on success.
    unsigned code = 99;
    boost::shared_ptr<HwDb> db = CreateHwDb(TARVOHWDB_EXAMPLES "/dual_core.xml", &code);
    ASSERT_TRUE(db);
    EXPECT_EQ(code, HwDb::ERROR_NONE);
}

// Several rows exist for the order of the checks. Version 2.0 without SYSTEMINFO gives 4, so the
// version is judged before SYSTEMINFO is looked for. The empty and binary files have no version
// either but give 1, so parsing comes before both. HAS_ERRORS counts when it is exactly TRUE;
// lower case true still loads. With two SYSTEMINFO elements the first decides, in both directions.
TEST(Loading, CodesAndTheirOrder) {
    struct Case {
        const char* what;
        // The binary row passes an explicit length because its text starts with a NUL, at which a
        // plain literal would end. The truncated row keeps 40 characters: the root tag takes 25,
        // so the cut falls 15 characters into INFO, in the middle of the SYSTEMINFO tag.
        std::string xml;
        // Written as plain numbers, so a renumbered enumerator fails here: 0 is ERROR_NONE, 1
        // ERROR_NOT_WELL_FORMED, 3 ERROR_DESIGN_HAS_ERRORS and 4 ERROR_UNSUPPORTED_VERSION.
        unsigned code;
    } cases[] = {
        {"1.1", withVersion("QLNVERSION=\"1.1\""), 0},
        {"1.0", withVersion("QLNVERSION=\"1.0\""), 0},
        {"1.10", withVersion("QLNVERSION=\"1.10\""), 0},
        {"bare 1.", withVersion("QLNVERSION=\"1.\""), 0},
        {"2.0", withVersion("QLNVERSION=\"2.0\""), 4},
        {"01.1", withVersion("QLNVERSION=\"01.1\""), 4},
        {"1", withVersion("QLNVERSION=\"1\""), 4},
        {"blank first", withVersion("QLNVERSION=\" 1.1\""), 4},
        {"empty version", withVersion("QLNVERSION=\"\""), 4},
        {"no version", withVersion(""), 4},
        {"version before SYSTEMINFO", withVersion("QLNVERSION=\"2.0\"", ""), 4},
        {"no SYSTEMINFO", withVersion("QLNVERSION=\"1.2\"", ""), 1},
        {"SYSTEMINFO deeper", withVersion("QLNVERSION=\"1.2\"", "<X>" + std::string(INFO) + "</X>"),
         1},
        {"HAS_ERRORS TRUE", withVersion("QLNVERSION=\"1.2\"", "<SYSTEMINFO HAS_ERRORS=\"TRUE\"/>"),
         3},
        {"HAS_ERRORS true", withVersion("QLNVERSION=\"1.2\"", "<SYSTEMINFO HAS_ERRORS=\"true\"/>"),
         0},
        {"HAS_ERRORS FALSE",
         withVersion("QLNVERSION=\"1.2\"", "<SYSTEMINFO HAS_ERRORS=\"FALSE\"/>"), 0},
        {"HAS_ERRORS empty", withVersion("QLNVERSION=\"1.2\"", "<SYSTEMINFO HAS_ERRORS=\"\"/>"), 0},
        {"first SYSTEMINFO decides",
         withVersion("QLNVERSION=\"1.2\"", "<SYSTEMINFO/><SYSTEMINFO HAS_ERRORS=\"TRUE\"/>"), 0},
        {"first SYSTEMINFO has errors",
         withVersion("QLNVERSION=\"1.2\"", "<SYSTEMINFO HAS_ERRORS=\"TRUE\"/><SYSTEMINFO/>"), 3},
        {"any root name", "<anything QLNVERSION=\"1.3\"><SYSTEMINFO/></anything>", 0},
        {"not well-formed", "<SYSTEM QLNVERSION=\"1.1\"><SYSTEMINFO></SYSTEM>", 1},
        {"truncated", withVersion("QLNVERSION=\"1.1\"").substr(0, 40), 1},
        {"empty file", "", 1},
        {"binary", std::string("\x00\x01\x02\xff\xfe garbage", 14), 1},
        {"text after the document", withVersion("QLNVERSION=\"1.1\"") + "<again/>", 1},
        {"undeclared entity", withVersion("QLNVERSION=\"1.1\"", "<SYSTEMINFO ARCH=\"&nope;\"/>"),
         1},
        {"unknown encoding",
         "<?xml version=\"1.0\" encoding=\"KLINGON-8\"?>" + withVersion("QLNVERSION=\"1.1\""), 1},
    };
    // The label is streamed into the failure message, since all rows share this one source line.
    for (const Case& c : cases) EXPECT_EQ(codeOf(c.xml), c.code) << c.what;
}

// The report of one load holds what the tools show: the code with its name, the parse error's
// position, the version text and the layout.
TEST(Loading, ReportTellsWhatTheLoadFound) {
    struct Case {
        const char* what;
        std::string xml;
        unsigned code;
        const char* name;
        unsigned long line;   // of the parse error; 0 when the file parsed
        const char* version;  // null when absent
        // True for the exact version 1.1, even when the load fails later: the row without
        // SYSTEMINFO gives code 1 and still reports the flat layout. A file that does not parse
        // reports false, although its root says 1.1.
        bool flat;
    } cases[] = {
        {"flat", withVersion("QLNVERSION=\"1.1\""), 0, "ERROR_NONE", 0, "1.1", true},
        {"grouped", withVersion("QLNVERSION=\"1.1.0\""), 0, "ERROR_NONE", 0, "1.1.0", false},
        {"unsupported", withVersion("QLNVERSION=\"2.0\""), 4, "ERROR_UNSUPPORTED_VERSION", 0, "2.0",
         false},
        {"no version", withVersion(""), 4, "ERROR_UNSUPPORTED_VERSION", 0, nullptr, false},
        {"empty version", withVersion("QLNVERSION=\"\""), 4, "ERROR_UNSUPPORTED_VERSION", 0, "",
         false},
        {"no SYSTEMINFO", withVersion("QLNVERSION=\"1.1\"", ""), 1, "ERROR_NOT_WELL_FORMED", 0,
         "1.1", true},
        {"has errors", withVersion("QLNVERSION=\"1.2\"", "<SYSTEMINFO HAS_ERRORS=\"TRUE\"/>"), 3,
         "ERROR_DESIGN_HAS_ERRORS", 0, "1.2", false},
        {"not well-formed", "<S QLNVERSION=\"1.1\">\n<SYSTEMINFO>\n</S>", 1,
         "ERROR_NOT_WELL_FORMED", 3, nullptr, false},
    };
    for (const Case& c : cases) {
        TempFile file(c.xml);
        // The report is passed in at construction and read afterwards. It is declared before the
        // implementation, so it is also destroyed after it.
        LoadReport report;
        QuillonHwDbImp imp(file.path().c_str(), &report);
        EXPECT_EQ(report.code, c.code) << c.what;
        // A failed load still leaves a constructed object; IsLoaded is what tells the two outcomes
        // apart.
        EXPECT_EQ(imp.IsLoaded(), c.code == 0) << c.what;
        EXPECT_STREQ(report.codeName(), c.name) << c.what;
        EXPECT_STREQ(report.reason(), LoadCodeReason(c.code)) << c.what;
        // The expected line doubles as the expected failure flag: 0 means the file parsed. In the
        // last row the closing tag that does not match stands on the third line, so the flag is
        // set and the line is 3.
        EXPECT_EQ(report.parseError.failed, c.line != 0) << c.what;
        EXPECT_EQ(report.parseError.line, c.line) << c.what;
        // This flag is what separates a missing version from an empty one. In both cases
        // formatVersion compares equal to the empty text.
        EXPECT_EQ(report.hasFormatVersion, c.version != nullptr) << c.what;
        EXPECT_EQ(report.formatVersion, c.version ? c.version : "") << c.what;
        EXPECT_EQ(report.flatLayout, c.flat) << c.what;
        EXPECT_EQ(imp.isFlatLayout(), c.flat) << c.what;
    }
    // A file that cannot be opened breaks the pairing used in the loop: parsing counts as failed,
    // yet there is no line to name, so line stays 0. That is why it is checked apart from the
    // table.
    LoadReport missing;
    QuillonHwDbImp none("/nonexistent/design.xml", &missing);
    EXPECT_TRUE(missing.parseError.failed);
    EXPECT_EQ(missing.parseError.line, 0u);
    EXPECT_EQ(missing.code, HwDb::ERROR_NOT_WELL_FORMED);
}

// In these rows a version is supported when it begins with "1." and flat when it is exactly "1.1".
// So 1.10 and 1.1.0 are supported but not flat, and a bare 1 without the dot is refused. A null
// version is a legal argument and answers false to both.
TEST(Loading, FormatVersionRules) {
    struct Case {
        const char* version;
        bool supported;
        bool flat;
    } cases[] = {{"1.1", true, true},    {"1.0", true, false},   {"1.10", true, false},
                 {"1.1.0", true, false}, {"1.", true, false},    {"2.0", false, false},
                 {"01.1", false, false}, {" 1.1", false, false}, {"1", false, false},
                 {"", false, false},     {nullptr, false, false}};
    for (const Case& c : cases) {
        const char* shown = c.version ? c.version : "(null)";
        EXPECT_EQ(IsSupportedFormatVersion(c.version), c.supported) << shown;
        EXPECT_EQ(IsFlatLayoutVersion(c.version), c.flat) << shown;
    }
}

TEST(Loading, CodeNamesAndReasons) {
    EXPECT_STREQ(LoadCodeName(HwDb::ERROR_NONE), "ERROR_NONE");
    EXPECT_STREQ(LoadCodeName(HwDb::ERROR_DTD_CHECK_FAILED), "ERROR_DTD_CHECK_FAILED");
    EXPECT_STREQ(LoadCodeName(HwDb::ERROR_UNSUPPORTED_VERSION), "ERROR_UNSUPPORTED_VERSION");
    // A number outside the known codes gets a fixed name and reason instead of a null, so callers
    // can print the result directly.
    EXPECT_STREQ(LoadCodeName(99), "ERROR_UNKNOWN");
    EXPECT_STREQ(LoadCodeReason(99), "unknown load code");
    // Runs from 0 to 4 and demands that no known code falls back to the reason for unknown ones. A
    // code added above ERROR_UNSUPPORTED_VERSION is not covered until this bound is raised.
    for (unsigned code = HwDb::ERROR_NONE; code <= HwDb::ERROR_UNSUPPORTED_VERSION; ++code)
        EXPECT_STRNE(LoadCodeReason(code), LoadCodeReason(99)) << code;
}

TEST(Version, OneNumberAndATextOfTheSameParts) {
    // Two decimal digits are set aside for the minor number and two for the patch: 1.2.3 would
    // give 10000 + 200 + 3 = 10203. Numbers compare in release order as long as minor and patch
    // stay below 100.
    EXPECT_EQ(TARVOHWDB_VERSION, TARVOHWDB_VERSION_MAJOR * 10000 + TARVOHWDB_VERSION_MINOR * 100 +
                                     TARVOHWDB_VERSION_PATCH);
    // The text holds the same three parts without padding, so 1.2.3 stays "1.2.3" and not
    // "1.02.03".
    EXPECT_EQ(std::string(TARVOHWDB_VERSION_STRING), std::to_string(TARVOHWDB_VERSION_MAJOR) + "." +
                                                         std::to_string(TARVOHWDB_VERSION_MINOR) +
                                                         "." +
                                                         std::to_string(TARVOHWDB_VERSION_PATCH));
}

TEST(Loading, PathsThatNameNoDescription) {
    // There is no separate code for a file that cannot be read. A missing file, an empty path, a
    // directory and a device that yields no bytes all end in the code for text that is not
    // well-formed.
    EXPECT_EQ(IsValid("/nonexistent/design.xml"), HwDb::ERROR_NOT_WELL_FORMED);
    EXPECT_EQ(IsValid(""), HwDb::ERROR_NOT_WELL_FORMED);
    EXPECT_EQ(IsValid(TARVOHWDB_EXAMPLES), HwDb::ERROR_NOT_WELL_FORMED);  // a directory
    EXPECT_EQ(IsValid("/dev/null"), HwDb::ERROR_NOT_WELL_FORMED);
}

TEST(Loading, ErrorPointerIsOptional) {
    TempFile bad(withVersion("QLNVERSION=\"2.0\""));
    // Without a place for the code, failure shows only as an empty pointer. Leaving the argument
    // out and passing nullptr must act alike.
    EXPECT_FALSE(CreateHwDb(bad.path().c_str()));
    EXPECT_FALSE(CreateHwDb(bad.path().c_str(), nullptr));
    TempFile good(withVersion("QLNVERSION=\"1.1\""));
    EXPECT_TRUE(CreateHwDb(good.path().c_str(), nullptr));
    // One variable serves both calls. Success has to replace 77 by 0, and the failure after it has
    // to replace that 0 by 4, so a code left over from an earlier call cannot pass.
    unsigned code = 77;
    EXPECT_TRUE(CreateHwDb(good.path().c_str(), &code));
    EXPECT_EQ(code, HwDb::ERROR_NONE);
    EXPECT_FALSE(CreateHwDb(bad.path().c_str(), &code));
    EXPECT_EQ(code, HwDb::ERROR_UNSUPPORTED_VERSION);
}

// Attributes are not merged across SYSTEMINFO elements. The second one here has a different ARCH
// and the sole SPEEDGRADE, and neither may show up in the answers.
TEST(SystemInfo, FirstSystemInfoAnswers) {
    boost::shared_ptr<HwDb> db = loadText(
        "<S QLNVERSION=\"1.2\"><SYSTEMINFO ARCH=\"k7\" DEVICE=\"dev\" PACKAGE=\"pkg\"/>"
        "<SYSTEMINFO ARCH=\"other\" SPEEDGRADE=\"-3\"/></S>");
    ASSERT_TRUE(db);
    EXPECT_EQ(db->GetHwSpecVersion(), StringBase("1.2"));
    EXPECT_EQ(db->GetFPGAArchitecture(), StringBase("k7"));
    EXPECT_EQ(db->GetFPGADevice(), StringBase("dev"));
    EXPECT_EQ(db->GetFPGAPackage(), StringBase("pkg"));
    // The first SYSTEMINFO lacks SPEEDGRADE, so the answer is empty rather than the -3 of the
    // second.
    EXPECT_EQ(db->GetFPGASpeedGrade(), StringBase(""));
}

// Whatever the encoding of the file, values come back as UTF-8. The accented letter is the byte E9
// in ISO-8859-1 and the pair C3 A9 in UTF-8, and both files must yield the pair.
TEST(Loading, Encodings) {
    const std::string body = "<S QLNVERSION=\"1.2\"><SYSTEMINFO DEVICE=\"caf\xc3\xa9\"/></S>";
    // Widens by adding a zero byte, which is correct for ASCII alone. The letter S, 53, becomes 00
    // 53 in big-endian order and 53 00 in little-endian order.
    auto utf16 = [](const std::string& ascii, bool bigEndian) {
        std::string out;
        for (char c : ascii) {
            const char bytes[2] = {bigEndian ? '\0' : c, bigEndian ? c : '\0'};
            // The count is needed because one of the two bytes is NUL; without it, append would
            // stop there.
            out.append(bytes, 2);
        }
        return out;
    };
    // Kept to plain ASCII, since the widening above cannot encode the accented letter.
    const std::string ascii16 = "<S QLNVERSION=\"1.2\"><SYSTEMINFO DEVICE=\"caf\"/></S>";
    struct Case {
        const char* what;
        // In the rows without a byte order mark the declaration says UTF-16 but not which byte
        // comes first, so the order has to be found from where the zero bytes fall.
        std::string bytes;
        const char* device;
    } cases[] = {
        {"UTF-8", body, "caf\xc3\xa9"},
        {"UTF-8 with BOM", "\xef\xbb\xbf" + body, "caf\xc3\xa9"},
        {"ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><S QLNVERSION=\"1.2\">"
         "<SYSTEMINFO DEVICE=\"caf\xe9\"/></S>",
         "caf\xc3\xa9"},
        {"US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>" + ascii16, "caf"},
        {"UTF-16LE with BOM", "\xff\xfe" + utf16(ascii16, false), "caf"},
        {"UTF-16BE with BOM", "\xfe\xff" + utf16(ascii16, true), "caf"},
        {"UTF-16LE without BOM",
         utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + ascii16, false), "caf"},
        {"UTF-16BE without BOM",
         utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + ascii16, true), "caf"},
    };
    for (const Case& c : cases) {
        // Reset for each row, so the code printed on failure belongs to this load and not to the
        // one before.
        unsigned code = 99;
        boost::shared_ptr<HwDb> db = loadText(c.bytes, &code);
        ASSERT_TRUE(db) << c.what << ": code " << code;
        EXPECT_EQ(db->GetFPGADevice(), StringBase(c.device)) << c.what;
    }
    // C3 opens a two-byte sequence, but 28 is an opening parenthesis and not a continuation byte.
    // Such text is refused as not well-formed instead of being passed on or repaired.
    EXPECT_EQ(codeOf("<S QLNVERSION=\"1.2\"><SYSTEMINFO DEVICE=\"\xc3\x28\"/></S>"), 1u)
        << "invalid UTF-8";
}

TEST(Loading, InternalEntitiesExpandExternalOnesAreNeverRead) {
    // The file really exists and can be read, so its content staying out is due to the loader and
    // not to a failed open.
    TempFile secret("SECRET-CONTENT", ".txt");
    // Declares an internal entity, an external one, and an external parameter entity that is used
    // inside the DTD itself. The external reference &ext; stands in element content because XML
    // forbids external entities in attribute values.
    const std::string xml =
        "<!DOCTYPE S [<!ENTITY dev \"xc7\"><!ENTITY ext SYSTEM \"" + secret.path() +
        "\"><!ENTITY % pe SYSTEM \"" + secret.path() +
        "\"> %pe;]>"
        "<S QLNVERSION=\"1.2\"><SYSTEMINFO DEVICE=\"&dev;\" ARCH=\"a\"/><MODULES>"
        "<MODULE INSTANCE=\"m\"><PARAMETERS><PARAMETER NAME=\"P\" VALUE=\"v\">&ext;</PARAMETER>"
        "</PARAMETERS></MODULE></MODULES></S>";
    boost::shared_ptr<HwDb> db = loadText(xml);
    // The load has to succeed. Had %pe; been read, the plain words of that file would have stood
    // among the declarations and made the document ill-formed.
    ASSERT_TRUE(db);
    EXPECT_EQ(db->GetFPGADevice(), StringBase("xc7"));
    EXPECT_EQ(db->GetParameterStrValue("m", "P"), StringBase("v"));
}

TEST(Loading, ExternalDtdIsNeverRead) {
    // This DTD declares the entity that the second document uses, so reading it would put FROM-DTD
    // into the device name.
    TempFile dtd("<!ENTITY dev \"FROM-DTD\">", ".dtd");
    const std::string xml = "<!DOCTYPE S SYSTEM \"" + dtd.path() +
                            "\"><S QLNVERSION=\"1.2\"><SYSTEMINFO DEVICE=\"plain\"/></S>";
    boost::shared_ptr<HwDb> db = loadText(xml);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->GetFPGADevice(), StringBase("plain"));
    // An entity only the external DTD declares stays unknown: nothing of the file is used.
    const std::string uses = "<!DOCTYPE S SYSTEM \"" + dtd.path() +
                             "\"><S QLNVERSION=\"1.2\"><SYSTEMINFO DEVICE=\"&dev;\"/></S>";
    boost::shared_ptr<HwDb> other = loadText(uses);
    // Both outcomes are accepted. A parser that skips the external DTD may report the unknown
    // entity or pass over it, so the test fixes just one thing: if the document loads, the text
    // from the DTD is not in it.
    if (other) {
        EXPECT_EQ(other->GetFPGADevice().GetIndexOfString("FROM-DTD", 0), -1);
    }
}

TEST(Loading, EntityExpansionIsBounded) {
    std::string dtd = "<!DOCTYPE S [<!ENTITY e0 \"lollollollollollollollollollol\">";
    // Every level refers ten times to the level below, so e9 stands for ten to the ninth copies of
    // e0, while the document itself stays below 1 kB.
    for (int i = 1; i < 10; ++i)
        dtd += "<!ENTITY e" + std::to_string(i) + " \"" + std::string("&e") +
               std::to_string(i - 1) + ";" + "&e" + std::to_string(i - 1) + ";&e" +
               std::to_string(i - 1) + ";&e" + std::to_string(i - 1) + ";&e" +
               std::to_string(i - 1) + ";&e" + std::to_string(i - 1) + ";&e" +
               std::to_string(i - 1) + ";&e" + std::to_string(i - 1) + ";&e" +
               std::to_string(i - 1) + ";&e" + std::to_string(i - 1) + ";\">";
    dtd += "]>";
    // The reference sits in an attribute that would be stored, so the refusal has to come during
    // parsing, before the value is built in full.
    EXPECT_EQ(codeOf(dtd + "<S QLNVERSION=\"1.2\"><SYSTEMINFO DEVICE=\"&e9;\"/></S>"), 1u);
}

// An entity of 1,000 bytes used in uses elements, each also holding padding bytes of the
// document's own text.
std::string amplified(int uses, int padding) {
    // The entity adds 1,000 bytes per use while its reference costs three. The padding raises the
    // size of the document itself, so the two arguments set the ratio between output and input.
    std::string xml = "<!DOCTYPE S [<!ENTITY e \"" + std::string(1000, 'x') +
                      "\">]>"
                      "<S QLNVERSION=\"1.2\"><SYSTEMINFO DEVICE=\"d\"/><MODULES>";
    // The index keeps the instance names distinct. Apart from the padding, a module costs about 40
    // bytes of document text.
    for (int i = 0; i < uses; ++i)
        xml += "<MODULE INSTANCE=\"m" + std::to_string(i) + "\" V=\"&e;\" PAD=\"" +
               std::string(padding, 'p') + "\"/>";
    return xml + "</MODULES></S>";
}

// Expat's own guard lets entities multiply a document a hundredfold; ours allows four times
// what the document holds once the output passes 1 MiB. Predefined entities and character
// references are not expansion and never count.
TEST(Loading, EntityBudgetIsTighterThanTheParsersDefault) {
    struct Case {
        const char* what;
        // The first row expands to 2 MB from less than 300 kB, about seven times, and is refused.
        // The second multiplies far more, 600 kB from about 25 kB, but stays below 1 MiB, where
        // the ratio is not applied. The third adds 3 MB to a document almost as large, well within
        // four times.
        int uses, padding;
        unsigned code;
    } const cases[] = {
        {"2 MB from 270 kB: refused", 2000, 100, 1},  // expat's default accepts this
        {"below 1 MiB of output: loads", 600, 0, 0},
        {"3 MB from 2.6 MB: loads", 3000, 850, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(codeOf(amplified(c.uses, c.padding)), c.code) << c.what;

    std::string predefined = "<S QLNVERSION=\"1.2\"><SYSTEMINFO DEVICE=\"";
    // Each pass adds 11 bytes that decode to the two characters &A. That makes 4.4 MB of
    // references in one attribute, and the document must still load.
    for (int i = 0; i < 400000; ++i) predefined += "&amp;&#x41;";
    EXPECT_EQ(codeOf(predefined + "\"/></S>"), 0u);
}

TEST(Facade, CopiesShareOneImplementation) {
    boost::shared_ptr<HwDb> db = CreateHwDb(TARVOHWDB_EXAMPLES "/dual_core.xml");
    ASSERT_TRUE(db);
    HwDb copy(*db);
    // Drops the original handle first, so the copy has to keep the implementation alive by itself.
    db.reset();
    EXPECT_EQ(copy.GetFPGADevice(), StringBase("kc7x325t"));
    // This design has the device "d" from INFO, so the last check passes only if the assignment
    // replaced what the object answers from.
    boost::shared_ptr<HwDb> other = loadText(withVersion("QLNVERSION=\"1.1\""));
    ASSERT_TRUE(other);
    *other = copy;
    EXPECT_EQ(other->GetFPGADevice(), StringBase("kc7x325t"));
}

TEST(Facade, ForwardsToItsImplementation) {
    // A host's own implementation behind the facade: every query reaches it unchanged.
    struct Canned : public HwDbImp {
        // Mutable because the queries are const and still have to record themselves.
        mutable std::vector<std::string> calls;
        // Records the call as name and argument, then returns a list with the name as its one
        // item. Single-value queries take item 0 of it, so a test can tell from the answer which
        // method was reached.
        StringList said(const char* what, const StringBase& arg = "") const {
            calls.push_back(std::string(what) + "(" + arg.c_str() + ")");
            return StringList(1, StringBase(what));
        }
        bool IsLoaded() const override { return true; }
        StringBase GetHwSpecVersion() const override { return said("version")[0]; }
        StringBase GetFPGAArchitecture() const override { return said("arch")[0]; }
        StringBase GetFPGADevice() const override { return said("device")[0]; }
        StringBase GetFPGAPackage() const override { return said("package")[0]; }
        StringBase GetFPGASpeedGrade() const override { return said("speed")[0]; }
        StringList GetProcessors(const StringBase& t) const override { return said("procs", t); }
        // Recorded under a name of its own, to tell this overload from the one that takes a type.
        StringList GetProcessors() const override { return said("allprocs"); }
        StringList GetComponents(const StringBase& t) const override { return said("comps", t); }
        StringList GetPeripherals(const StringBase& i) const override { return said("periphs", i); }
        StringBase GetProcessorType(const StringBase& i) const override {
            return said("ptype", i)[0];
        }
        StringBase GetProcessorVersion(const StringBase& i) const override {
            return said("pver", i)[0];
        }
        unsigned char HasComponent(const StringBase& i) const override {
            // The recorded list has one item, so this answers 1 while still logging the call.
            return said("has", i).size() == 1;
        }
        StringBase GetComponentType(const StringBase& i) const override {
            return said("ctype", i)[0];
        }
        StringBase GetComponentVersion(const StringBase& i) const override {
            return said("cver", i)[0];
        }
        StringBase GetComponentClass(const StringBase& i) const override {
            return said("cclass", i)[0];
        }
        AddrRangeList GetAddressRanges(const StringBase& i, const unsigned& t, const unsigned& a,
                                       const unsigned& p) const override {
            // Joins the four arguments into one text so that their order is checked too. The list
            // from said is dropped, and the caller gets an empty range list.
            said("ranges", StringBase::doFormat("%s,%u,%u,%u", i.c_str(), t, a, p));
            return AddrRangeList();
        }
        StringBase ClassifyMemory(const StringBase& t) const override {
            return said("classify", t)[0];
        }
        StringBase GetParameterStrValue(const StringBase& i, const StringBase& n) const override {
            return said("param", StringBase::doFormat("%s,%s", i.c_str(), n.c_str()))[0];
        }
        StringList GetDebugComponents() const override { return said("debug"); }
        StringList GetDebugConnectedProcessors(const StringBase& i) const override {
            return said("reaches", i);
        }
    };
    // The raw pointer is kept to read the recorded calls. It is not deleted here, and it is read
    // while db is still in scope.
    Canned* imp = new Canned;
    HwDb db(imp);
    // Called without a type, the facade has to hand on "*"; the log shows it as comps(*).
    db.GetComponents();
    // Coprocessors have no method of their own in the implementation. The facade asks for
    // peripherals, which is why periphs(cpu) is expected twice in a row.
    db.GetCoprocessors("cpu");
    db.GetPeripherals("cpu");
    db.GetAddressRanges("cpu", 1, 5, 2);
    EXPECT_EQ(db.GetParameterStrValue("m", "P"), StringBase("param"));
    EXPECT_EQ(db.GetProcessorType("x"), StringBase("ptype"));
    // Compares the whole log, so an extra, missing or reordered call fails as well as a changed
    // argument.
    EXPECT_EQ(imp->calls,
              (std::vector<std::string>{"comps(*)", "periphs(cpu)", "periphs(cpu)",
                                        "ranges(cpu,1,5,2)", "param(m,P)", "ptype(x)"}));
}

// The public conformance collection, when it is there beside the project.
TEST(Conformance, NotWellFormedGivesOneWellFormedGivesFour) {
    const std::string root = TARVOHWDB_CONFORMANCE;
    const std::vector<std::string> notWf = xmlFilesIn(root + "/not-wf/sa");
    const std::vector<std::string> valid = xmlFilesIn(root + "/valid/sa");
    // Without this the loops would run over nothing and the test would pass without checking
    // anything. One missing half is enough to skip.
    if (notWf.empty() || valid.empty()) GTEST_SKIP() << "no conformance collection at " << root;
    for (const std::string& f : notWf) EXPECT_EQ(IsValid(f.c_str()), 1u) << f;
    // These documents parse but carry no QLNVERSION the loader supports, so they get past the
    // parser and stop at the version check.
    for (const std::string& f : valid) EXPECT_EQ(IsValid(f.c_str()), 4u) << f;
}

}  // namespace
