// Fuzz target: the input bytes as a path on a fixed tree, and as attribute values that a
// formatted query template must find again.
//  - Any path: the indexed and the unindexed tree answer the same, in document order, and only
//    with elements of the tree; the first match alone is the list's first element.
//  - The input split in two becomes the INSTANCE of an added module and the NAME of its
//    parameter, each also with path syntax around it; then every query by name that the
//    library's templates make, for every name the tree lists (the fixed modules hold names
//    built from ")", "]", "(", "[", "/" and quotes), must find exactly what a plain walk of the
//    tree finds: a name is a value, never syntax.
#include <cstdint>
#include <string>

#include "DescriptionModel.h"
#include "FuzzCheck.h"
#include "hwdb/QuillonHwDbImp.h"
#include "platform/XmlReader.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::fuzz;

namespace {

const char* const HEAD =
    "<SYSTEM QLNVERSION=\"1.2\">\n"
    "<SYSTEMINFO ARCH=\"a\" DEVICE=\"d\"/>\n"
    "<MODULES>\n"
    " <MODULE INSTANCE=\"cpu\" MODTYPE=\"kelvane\" IPTYPE=\"PROCESSOR\">\n"
    "  <PARAMETERS><PARAMETER NAME=\"C_A\" VALUE=\"1\"/><PARAMETER NAME=\"\" VALUE=\"e\"/>"
    "<PARAMETER NAME=\"*\" VALUE=\"star\"/></PARAMETERS>\n"
    "  <PARAMETERS><PARAMETER NAME=\"C_A\" VALUE=\"2\"/></PARAMETERS>\n"
    "  <PERIPHERALS><PERIPHERAL INSTANCE=\"b\"/><PERIPHERAL INSTANCE=\"a\"/></PERIPHERALS>\n"
    " </MODULE>\n"
    " <MODULE INSTANCE=\"\" MODTYPE=\"\"/>\n"
    " <MODULE MODTYPE=\"kelvane\" IPTYPE=\"PROCESSOR\"/>\n"
    " <MODULE INSTANCE=\"a b\" MODTYPE=\"x)y\" IPTYPE=\"x]y\"><PARAMETER NAME=\"(\" VALUE=\"[\"/>"
    "</MODULE>\n"
    " <MODULE INSTANCE=\"cpu\" MODTYPE=\"twin\" IPTYPE=\"PROCESSOR\"/>\n"
    " <MODULE INSTANCE=\"\xC2\xB5 /\" MODTYPE=\"and\" HWVERSION=\"1\"/>\n"
    " <MODULE INSTANCE=\"a)b\" MODTYPE=\"x[1]\" IPTYPE=\"PROCESSOR\"><PARAMETERS>"
    "<PARAMETER NAME=\"a]b\" VALUE=\"1\"/><PARAMETER NAME=\"it's\" VALUE=\"2\"/></PARAMETERS>"
    "</MODULE>\n"
    " <MODULE INSTANCE=\"a\" MODTYPE=\"x[1\" IPTYPE=\"PROCESSOR\"/>\n"
    " <MODULE INSTANCE=\"say &quot;hi&quot;\" MODTYPE=\"(p) and (@IPTYPE = PROCESSOR\">"
    "<PARAMETERS><PARAMETER NAME=\"%s\" VALUE=\"3\"/><PARAMETER NAME=\"[@NAME = x]\" "
    "VALUE=\"4\"/></PARAMETERS></MODULE>\n";
const char* const TAIL =
    "</MODULES>\n"
    "<MODULES><MODULE INSTANCE=\"late\" MODTYPE=\"kelvane\" IPTYPE=\"PROCESSOR\"/></MODULES>\n"
    "</SYSTEM>\n";

// Text for an attribute value that reads back as the same bytes.
std::string escaped(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
        }
    }
    return out;
}

boost::shared_ptr<XmlElement> parse(const std::string& xml, bool index) {
    return XmlReader::readBuffer(xml.data(), xml.size(), index, QuillonHwDbImp::readOptions(),
                                 nullptr);
}

// The indices of a query's matches; checks that they are elements of the tree of root, in
// document order, each once.
std::vector<std::uint32_t> positions(const XmlElement& root, const XmlElementList& matches,
                                     std::size_t elementCount) {
    std::vector<std::uint32_t> out;
    for (const XmlElement* e : matches) {
        FUZZ_CHECK(e >= &root && e < &root + elementCount);
        const std::uint32_t i = static_cast<std::uint32_t>(e - &root);
        FUZZ_CHECK(out.empty() || out.back() < i);
        out.push_back(i);
    }
    return out;
}

std::size_t countElements(const XmlElement& root) {
    std::size_t count = 0;
    XmlElementList pending(1, &root);
    while (!pending.empty()) {
        const XmlElement* e = pending.back();
        pending.pop_back();
        ++count;
        const XmlElementList children = e->getChildren();
        pending.insert(pending.end(), children.begin(), children.end());
    }
    return count;
}

// The first match, taken without building the list, is the list's first element.
void checkFirstMatch(const XmlElement& root, const XmlElementList& all, const StringBase& path) {
    FUZZ_CHECK(root.queryFirst(path) == (all.empty() ? nullptr : all.front()));
}

void checkSameAnswer(const XmlElement& indexed, const XmlElement& scanned, const StringBase& path) {
    static const std::size_t count = countElements(indexed);
    const XmlElementListPtr fromIndex = indexed.query(path);
    const XmlElementListPtr fromScan = scanned.query(path);
    FUZZ_CHECK(positions(indexed, *fromIndex, count) == positions(scanned, *fromScan, count));
    checkFirstMatch(indexed, *fromIndex, path);
    checkFirstMatch(scanned, *fromScan, path);
}

void checkAnyPath(const StringBase& path) {
    static const std::string xml = std::string(HEAD) + TAIL;
    static const boost::shared_ptr<XmlElement> indexed = parse(xml, true);
    static const boost::shared_ptr<XmlElement> scanned = parse(xml, false);
    FUZZ_CHECK(indexed && scanned);
    checkSameAnswer(*indexed, *scanned, path);
    const char* const templates[] = {
        "MODULES/MODULE[@INSTANCE = %s]", "MODULES/MODULE[(@INSTANCE = %s)]/PARAMETERS/PARAMETER",
        "MODULES/MODULE[(@IPTYPE = PROCESSOR) and (@MODTYPE = %s)]", "%s/MODULE"};
    for (const char* t : templates)
        checkSameAnswer(*indexed, *scanned, StringBase::doFormat(t, path.c_str()));
}

// Every query by name that the library's templates make, for every instance, type and
// parameter name of the tree, against a plain walk of the tree.
void checkQueriesByName(const XmlElement& root) {
    const XmlElementList modules =
        childrenNamed(childrenNamed(XmlElementList(1, &root), "MODULES"), "MODULE");
    for (const XmlElement* m : modules) {
        const std::string inst = attributeOrEmpty(m, "INSTANCE");
        const std::string type = attributeOrEmpty(m, "MODTYPE");
        if (isPlainValue(inst)) {
            const XmlElementList named = keepWith(modules, "INSTANCE", inst);
            FUZZ_CHECK(*root.query("MODULES/MODULE[(@INSTANCE = %s)]", {inst.c_str()}) == named);
            FUZZ_CHECK(root.queryFirst("MODULES/MODULE[@INSTANCE = %s]", {inst.c_str()}) ==
                       named.front());
            const XmlElementList parameters =
                childrenNamed(childrenNamed(named, "PARAMETERS"), "PARAMETER");
            for (const XmlElement* p : parameters) {
                const std::string name = attributeOrEmpty(p, "NAME");
                if (!isPlainValue(name)) continue;
                FUZZ_CHECK(*root.query("MODULES/MODULE[@INSTANCE = %s]/PARAMETERS/"
                                       "PARAMETER[(@NAME = %s)]",
                                       {inst.c_str(), name.c_str()}) ==
                           keepWith(parameters, "NAME", name));
            }
        }
        if (isPlainValue(type)) {
            const XmlElementList typed = keepWith(modules, "MODTYPE", type);
            FUZZ_CHECK(*root.query("MODULES/MODULE[@MODTYPE = %s]", {type.c_str()}) == typed);
            FUZZ_CHECK(*root.query("MODULES/MODULE[(@IPTYPE = PROCESSOR) and (@MODTYPE = %s)]",
                                   {type.c_str()}) == keepWith(typed, "IPTYPE", "PROCESSOR"));
        }
    }
    // The whole value "*" holds for every element.
    FUZZ_CHECK(*root.query("MODULES/MODULE[@MODTYPE = %s]", {"*"}) == modules);
}

void checkFormattedValues(const std::string& instance, const std::string& param) {
    const std::string xml = std::string(HEAD) + " <MODULE INSTANCE=\"" + escaped(instance) +
                            "\" MODTYPE=\"fuzzed\"><PARAMETERS><PARAMETER NAME=\"" +
                            escaped(param) + "\" VALUE=\"hit\"/></PARAMETERS></MODULE>\n" +
                            " <MODULE INSTANCE=\"" + escaped(instance + ")]") + "\" MODTYPE=\"" +
                            escaped("(" + param) + "\"/>\n" + TAIL;
    const boost::shared_ptr<XmlElement> root = parse(xml, true);
    if (!root) return;  // bytes that are not XML text: no such value can be stored
    checkQueriesByName(*root);
    const XmlElementList added =
        childrenNamed(childrenNamed(XmlElementList(1, root.get()), "MODULES"), "MODULE");
    const XmlElement* module = nullptr;
    for (const XmlElement* m : added)
        if (attributeOrEmpty(m, "MODTYPE") == "fuzzed") module = m;
    FUZZ_CHECK(module);
    const std::string inst = attributeOrEmpty(module, "INSTANCE");
    const std::string name = attributeOrEmpty(
        childrenNamed(childrenNamed(XmlElementList(1, module), "PARAMETERS"), "PARAMETER").front(),
        "NAME");
    if (!isPlainValue(inst) || !isPlainValue(name)) return;
    // The added parameter is found by its names, whatever they hold.
    const XmlElementListPtr found =
        root->query("MODULES/MODULE[@INSTANCE = %s]/PARAMETERS/PARAMETER[(@NAME = %s)]",
                    {inst.c_str(), name.c_str()});
    FUZZ_CHECK(!found->empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    checkAnyPath(StringBase(text, size));
    if (size == 0) return 0;
    const std::size_t split = data[0] % size;
    checkFormattedValues(std::string(text + 1, split),
                         std::string(text + 1 + split, size - 1 - split));
    return 0;
}
