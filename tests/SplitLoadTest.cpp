// Reading a document in pieces: the tree, positions and errors are exactly those of the read of
// the whole document, whatever the document holds; the split points pass over what is not
// markup; and the public load with threads answers as CreateHwDb does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EveryAnswer.h"
#include "TestSupport.h"
#include "fuzz/SameTree.h"
#include "platform/XmlPieces.h"
#include "platform/XmlReader.h"

namespace TarvoHwDb {
namespace {

using test::TempFile;

// positions and error are filled through pointers handed to the reader, so a Read has to stay in
// place while readInto() runs.
struct Read {
    boost::shared_ptr<XmlElement> root;
    XmlPositions positions;
    XmlReadError error;
};

// A null path reads xml from memory; otherwise the file is read and xml is not used. Everything
// but split, threads and the budget is fixed here, so two reads of one source cannot differ by
// other options.
void readInto(Read& r, const std::string& xml, const std::string* path, XmlSplit split,
              unsigned threads, std::size_t textBudget) {
    XmlReadOptions options;
    options.indexedAttributes = {"INSTANCE", "MODTYPE", "IPTYPE", "NAME"};
    options.positions = &r.positions;
    options.split = split;
    options.threads = threads;
    options.textBudget = textBudget;
    r.root = path ? XmlReader::readFile(path->c_str(), true, options, &r.error)
                  : XmlReader::readBuffer(xml.data(), xml.size(), true, options, &r.error);
}

// Reads xml whole and in pieces, from memory and from a file, and expects the same every way.
void expectSameInPieces(const std::string& xml, std::size_t textBudget = XmlDocument::MAX_BYTES) {
    // The file holds the same text, so the reader's two entry points are put to the same test.
    const TempFile file(xml);
    for (const std::string* path : {static_cast<const std::string*>(nullptr), &file.path()})
        for (unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(std::string(path ? "file" : "memory") + ", threads " +
                         std::to_string(threads));
            Read whole, pieces;
            // The reference is read from the same source as the pieces, with splitting off and one
            // thread, so a difference can only come from the pieces.
            readInto(whole, xml, path, XmlSplit::never, 1, textBudget);
            readInto(pieces, xml, path, XmlSplit::always, threads, textBudget);
            // Errors are compared before the trees, so a document that fails must fail at the same
            // line and column with the same message.
            EXPECT_EQ(whole.error.failed, pieces.error.failed);
            EXPECT_EQ(whole.error.line, pieces.error.line);
            EXPECT_EQ(whole.error.column, pieces.error.column);
            EXPECT_EQ(whole.error.message, pieces.error.message);
            // A hard stop, since the comparison below uses both roots. When both are null the
            // errors above have already been compared.
            ASSERT_EQ(!whole.root, !pieces.root);
            if (!whole.root) continue;
            // An empty text means the trees and their positions agree.
            EXPECT_EQ(fuzz::treeDifference(whole.root->document(), &whole.positions,
                                           pieces.root->document(), &pieces.positions),
                      "");
        }
}

// Whether the document is read in pieces at all (else the comparison above proves little).
bool readsInPieces(const std::string& xml) {
    // readInPieces() is called directly, without the fall back to a whole read, so an empty result
    // shows that the pieces did not stand.
    XmlReadOptions options;
    XmlPieceSource source;
    source.data = xml.data();
    source.size = xml.size();
    return bool(readInPieces(source, true, options, 8, 1));
}

// The number goes into the instance, the parameter name and its value, so a module that is lost,
// repeated or out of order shows up in the tree. The extra markup lands after PARAMETERS, still
// inside the module.
std::string module(int i, const std::string& inside = "") {
    const std::string n = std::to_string(i);
    return "    <MODULE INSTANCE=\"m" + n + "\" MODTYPE=\"t" + std::to_string(i % 3) +
           "\">\n      <PARAMETERS>\n" + "        <PARAMETER NAME=\"C_" + n + "\" VALUE=\"" + n +
           "\"/>\n      </PARAMETERS>" + inside + "\n    </MODULE>\n";
}

// The extra markup goes into the middle module, number 4 of 9, so what it tests lies well after
// the start of the document.
std::string modules(int count, const std::string& inside = "") {
    std::string out;
    for (int i = 0; i < count; ++i) out += module(i, i == count / 2 ? inside : "");
    return out;
}

// head stands before the root element, which is where a byte order mark, an XML declaration or a
// DOCTYPE has to be.
std::string document(const std::string& body, const std::string& head = "") {
    return head +
           "<SYSTEM QLNVERSION=\"1.2\">\n  <SYSTEMINFO HAS_ERRORS=\"FALSE\"/>\n  <MODULES>\n" +
           body + "  </MODULES>\n</SYSTEM>\n";
}

struct Case {
    const char* name;
    std::string xml;
    bool inPieces;  // whether the pieces stand (else the read falls back to the whole)
};

std::vector<Case> cases() {
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    return {
        {"plain", document(modules(12), decl), true},
        {"markup that is not a split point",
         document(modules(12,
                          "<!-- <MODULE INSTANCE=\"c\"> --><![CDATA[ <MODULE> ]]>"
                          "<?pi <MODULE> ?><X A=\"&lt;MODULE>\" B='\"/>'/>")),
         true},
        {"multi-byte characters and one line",
         [] {
             // The values hold UTF-8 characters of two, three and four bytes, so byte offsets and
             // character columns drift apart.
             std::string s =
                 document(modules(10, "<X V=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"/>"),
                          "\xEF\xBB\xBF<?xml version=\"1.0\"?>");
             for (char& c : s)
                 if (c == '\n') c = ' ';
             return s;
         }(),
         true},
        {"CR LF and CR line ends",
         [] {
             // A line feed at an odd offset becomes CR LF and one at an even offset a lone CR, so
             // both kinds can occur in one document.
             std::string s, d = document(modules(10));
             for (std::size_t i = 0; i < d.size(); ++i)
                 s += d[i] == '\n' ? (i % 2 ? "\r\n" : "\r") : std::string(1, d[i]);
             return s;
         }(),
         true},
        {"tabs and entities in values",
         document(modules(9, "<X V=\"a&amp;b&#x41;&#233;\tc\r\nd\"/>")), true},
        {"US-ASCII declared", document(modules(9), "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>"),
         true},
        {"a byte US-ASCII does not have, in a later piece",
         document(modules(9, "<X V=\"\xC3\xA9\"/>"),
                  "<?xml version=\"1.0\" encoding=\"us-ascii\"?>"),
         false},
        {"ISO-8859-1 declared",
         document(modules(9, "<X V=\"\xE9\"/>"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
         false},
        {"a document type declaration",
         document(modules(9, "<X V=\"&e;\"/>"), "<!DOCTYPE SYSTEM [<!ENTITY e \"expanded\">]>"),
         false},
        {"an undefined entity in a later piece", document(modules(9, "<X V=\"&e;\"/>")), false},
        {"a mismatched end tag in a later piece", document(modules(9, "<X></Y>")), false},
        {"an unclosed comment", document(modules(9, "<!-- <MODULE>")), false},
        {"]]> in text", document(modules(9, "a ]]> b")), false},
        {"an end tag that closes MODULES early", document(modules(9, "</MODULES><MODULES>")),
         false},
        {"elements after MODULES and a second MODULES",
         "<SYSTEM QLNVERSION=\"1.1\"><SYSTEMINFO/><MODULES>" + modules(9) +
             "</MODULES><AFTER A=\"1\"><B/></AFTER><MODULES>" + modules(2) + "</MODULES></SYSTEM>",
         true},
        {"MODULE elements deeper down (flat peripherals)",
         document(modules(9,
                          "<PERIPHERALS><MODULE INSTANCE=\"m1\"/><MODULE INSTANCE=\"m2\"/>"
                          "</PERIPHERALS>")),
         true},
        {"junk after the document", document(modules(9)) + "<X/>", false},
        {"truncated", document(modules(9)).substr(0, 700), false},
        {"no modules", document(""), false},
        {"UTF-16",
         [] {
             // Little-endian UTF-16: the byte order mark, then a zero after each byte. This works
             // because the document is plain ASCII.
             std::string d = document(modules(3)), s = "\xFF\xFE";
             for (char c : d) s += std::string(1, c) + '\0';
             return s;
         }(),
         false},
    };
}

TEST(SplitLoad, EveryCaseReadsAsTheWholeDocument) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        expectSameInPieces(c.xml);
        // The table's flag is checked as well, since the comparison would also pass if the reader
        // gave up on pieces and read the whole.
        EXPECT_EQ(readsInPieces(c.xml), c.inPieces);
    }
}

// The budget belongs to the whole document: if each piece had one to itself, more text would get
// through than in a whole read. Small and large budgets alike have to end the same way, in a tree
// or in the same error.
TEST(SplitLoad, TheTextBudgetIsTheWholeDocumentsOwn) {
    const std::string xml = document(modules(12));
    for (std::size_t budget : {std::size_t(60), std::size_t(300), std::size_t(100000)}) {
        SCOPED_TRACE(budget);
        expectSameInPieces(xml, budget);
    }
}

// 64 pieces are more than this text can be cut into, so the result should be all the places where
// a cut is allowed.
TEST(SplitLoad, SplitPointsAreStartTagsInsideModulesOnly) {
    const std::string xml = document(
        "<MODULE A=\"&gt;\"/><!-- <M1> --><![CDATA[<M2>]]><?p <M3>?>"
        "<MODULE B='<'><MODULE/></MODULE><MODULE/>");
    // The space after the name keeps the search from stopping at MODULES. This first element is
    // where the scan starts and is not itself among the expected points.
    const std::size_t first = xml.find("<MODULE ");
    const std::vector<std::size_t> splits = findSplitPoints(xml.data(), xml.size(), first, 64);
    // The second and third top-level MODULE (the single-quoted '<' is not well-formed, but the
    // scan passes over quoted text whatever it holds), never the one inside nor the others.
    std::vector<std::size_t> expected;
    // The loop collects the element with attribute B and then the last one, recognised by the
    // closing MODULES tag right behind it; the nested element is followed by an end tag and does
    // not match.
    for (std::size_t at = xml.find("<MODULE B"); at != std::string::npos;
         at = xml.find("<MODULE/>  </MODULES>", at + 1))
        expected.push_back(at);
    EXPECT_EQ(splits, expected);
}

// Scanned at once from guessed starts, the stretches give the split points one scan gives,
// however long the comments and sections holding "<" that cross their bounds.
TEST(SplitLoad, StretchesScannedAtOnceAgreeWithOneScan) {
    // Comment, CDATA section and processing instruction are each longer than 300 bytes, so a
    // stretch can well begin inside one, where a "<" starts no tag.
    const std::string inside = "<!-- " + std::string(300, '<') + " --><![CDATA[" +
                               std::string(300, '<') + "]]><?p " + std::string(300, '<') + "?>";
    // One document has the long sections inside a module, the other directly between modules.
    std::vector<std::string> xmls = {document(modules(40, inside)),
                                     document(inside + modules(40) + inside + modules(3))};
    for (const Case& c : cases()) xmls.push_back(c.xml);
    for (const std::string& xml : xmls)
        for (unsigned pieces : {2u, 5u, 16u, 64u}) {
            const std::size_t first = xml.find("<MODULE");
            // In the UTF-16 case zero bytes stand between the letters, so the name is not found
            // and there is nothing to scan.
            if (first == std::string::npos) continue;
            // The last argument alone differs, 4 against 1, so both calls have to give the same
            // points whatever the number of scans.
            EXPECT_EQ(findSplitPoints(xml.data(), xml.size(), first, pieces, 4),
                      findSplitPoints(xml.data(), xml.size(), first, pieces, 1))
                << pieces << " pieces of " << xml.substr(0, 80);
        }
}

TEST(SplitLoad, LoadOptionsAnswerAsCreateHwDb) {
    std::string body;
    for (int i = 0; i < 4000; ++i) body += module(i);  // above the size read whole anyway
    const TempFile file(document(body));
    unsigned code = 99, codeInPieces = 99;
    const boost::shared_ptr<HwDb> whole = CreateHwDb(file.path().c_str(), &code);
    LoadOptions options;
    options.threads = 4;
    const boost::shared_ptr<HwDb> pieces = CreateHwDb(file.path().c_str(), &codeInPieces, options);
    // Both are dereferenced below, so a failed load ends the test here.
    ASSERT_TRUE(whole && pieces);
    EXPECT_EQ(code, codeInPieces);
    // The parameter names come from module 1 and from module 3999, the last, so answers from both
    // ends of the document are compared.
    EXPECT_EQ(test::everyAnswer(*whole, {"C_1", "C_3999"}),
              test::everyAnswer(*pieces, {"C_1", "C_3999"}));
    // Zero threads must load too, and so must a call without a place for the error code.
    options.threads = 0;
    EXPECT_TRUE(CreateHwDb(file.path().c_str(), nullptr, options));
    // The mismatched tag follows the last module, so the failure arises at the far end and still
    // has to come out as the public error code.
    const TempFile broken(document(body + "<X></Y>"));
    EXPECT_FALSE(CreateHwDb(broken.path().c_str(), &codeInPieces, options));
    EXPECT_EQ(codeInPieces, HwDb::ERROR_NOT_WELL_FORMED);
}

// The public conformance collection, read whole and in pieces.
TEST(SplitLoad, ConformanceDocumentsReadTheSameEitherWay) {
    const std::string root = TARVOHWDB_CONFORMANCE;
    std::vector<std::string> files;
    // One folder holds documents that are not well-formed and the other valid ones, so errors and
    // trees are both compared.
    for (const char* folder : {"/not-wf/sa", "/valid/sa"}) {
        const std::vector<std::string> some = test::xmlFilesIn(root + folder);
        files.insert(files.end(), some.begin(), some.end());
    }
    // Skipping keeps a machine without the collection from reporting a pass over no documents at
    // all.
    if (files.empty()) GTEST_SKIP() << "no conformance collection at " << root;
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        expectSameInPieces(test::readFile(f));
    }
}

}  // namespace
}  // namespace TarvoHwDb
