// The index and the first-match query against the plain scan, on a tree large enough for long
// chains, shared values under different parents and crowded slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hwdb/QuillonHwDbImp.h"
#include "platform/XmlReader.h"

using namespace TarvoHwDb;

namespace {

const int MODULES = 400;

// Every module's parameters share their names with every other module's; every 40th module
// repeats its predecessor's instance name, and one parameter name repeats within each module.
// Each PORT carries the same text in NAME and INSTANCE, so two indexed keys of one element
// differ only in their attribute.
std::string largeTree() {
    std::string xml = "<ROOT><MODULES>";
    for (int m = 0; m < MODULES; ++m) {
        const int instance = m % 40 == 39 ? m - 1 : m;
        xml += "<MODULE id=\"m" + std::to_string(m) + "\" INSTANCE=\"i" + std::to_string(instance) +
               "\" MODTYPE=\"t" + std::to_string(m % 7) + "\" IPTYPE=\"" +
               (m % 5 ? "PERIPHERAL" : "PROCESSOR") + "\"><PARAMETERS>";
        for (int p = 0; p < 12; ++p)
            xml += "<PARAMETER id=\"m" + std::to_string(m) + "p" + std::to_string(p) +
                   "\" NAME=\"C_" + std::to_string(p % 11) + "\" VALUE=\"" + std::to_string(p) +
                   "\"/>";
        xml += "</PARAMETERS><PORT id=\"m" + std::to_string(m) + "x\" NAME=\"i" +
               std::to_string(m) + "\" INSTANCE=\"i" + std::to_string(m) + "\"/></MODULE>";
    }
    return xml + "</MODULES></ROOT>";
}

std::vector<std::string> paths() {
    std::vector<std::string> all;
    for (int m = 0; m <= MODULES; m += 3) {
        const std::string i = "i" + std::to_string(m);
        all.push_back("MODULES/MODULE[@INSTANCE = " + i + "]");
        all.push_back("MODULES/MODULE[@INSTANCE = " + i + "]/PARAMETERS/PARAMETER[(@NAME = C_" +
                      std::to_string(m % 12) + ")]");
        all.push_back("MODULES/MODULE[@INSTANCE = " + i + "]/PORT[(@NAME = " + i + ")]");
        all.push_back("MODULES/MODULE[@INSTANCE = " + i + "]/PORT[(@INSTANCE = " + i + ")]");
        all.push_back("MODULES/MODULE[@INSTANCE = " + i + "]/PORT[(@NAME = i" +
                      std::to_string(m + 1) + ")]");
    }
    for (int t = 0; t <= 7; ++t)
        all.push_back("MODULES/MODULE[(@IPTYPE = PROCESSOR) and (@MODTYPE = t" + std::to_string(t) +
                      ")]");
    all.push_back("MODULES/MODULE/PARAMETERS/PARAMETER[(@NAME = C_0) and (@VALUE = 11)]");
    all.push_back("MODULES/MODULE[@MODTYPE = t3]/PARAMETERS/PARAMETER[(@NAME = C_4)]");
    return all;
}

std::string ids(const XmlElementList& matches) {
    std::string out;
    for (const XmlElement* e : matches) out += std::string(e->getAttribute("id")) + ' ';
    return out;
}

boost::shared_ptr<XmlElement> read(const std::string& xml, bool indexed) {
    boost::shared_ptr<XmlElement> root = XmlReader::readBuffer(
        xml.data(), xml.size(), indexed, QuillonHwDbImp::readOptions(), nullptr);
    EXPECT_TRUE(root);
    return root;
}

TEST(XmlIndex, AnswersAsTheScanDoes) {
    const std::string xml = largeTree();
    boost::shared_ptr<XmlElement> indexed = read(xml, true), scanned = read(xml, false);
    ASSERT_TRUE(indexed && scanned);
    for (const std::string& path : paths())
        EXPECT_EQ(ids(*indexed->query(path.c_str())), ids(*scanned->query(path.c_str()))) << path;
    // A repeated instance name gives both modules, in document order.
    EXPECT_EQ(ids(*indexed->query("MODULES/MODULE[@INSTANCE = i38]")), "m38 m39 ");
}

TEST(XmlIndex, FirstMatchIsTheFirstOfTheList) {
    const std::string xml = largeTree();
    for (bool index : {true, false}) {
        boost::shared_ptr<XmlElement> root = read(xml, index);
        ASSERT_TRUE(root);
        for (const std::string& path : paths()) {
            XmlElementListPtr all = root->query(path.c_str());
            EXPECT_EQ(root->queryFirst(path.c_str()), all->empty() ? nullptr : all->front())
                << path;
        }
        EXPECT_EQ(root->queryFirst("MODULES/MODULE["), nullptr);
        EXPECT_EQ(root->queryFirst(""), nullptr);
    }
}

}  // namespace
