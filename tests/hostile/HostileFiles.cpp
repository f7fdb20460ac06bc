// Hostile description files, one case per process: hostile_files CASE.
//
// Each case makes its file at run time in a fresh temporary folder, then loads it under the
// memory budget of its row (an address-space limit set with setrlimit, so that a load that
// tries to hold more fails instead of succeeding slowly) and a CPU-time limit; ctest adds a
// wall-clock TIMEOUT, which is what catches a load that blocks without spending CPU. A case
// passes when the load gives the expected code and the answers say what they must.
// Builds with a sanitizer reserve address space of their own: there, and when the environment
// sets HOSTILE_NO_MEMORY_LIMIT (tools such as valgrind), only the time limits apply, and the
// CPU budget grows by the tool's slowdown.
#include <TarvoHwDb/HwDb.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../EveryAnswer.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HOSTILE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define HOSTILE_SANITIZED 1
#endif
#endif

using namespace TarvoHwDb;
using TarvoHwDb::test::everyAnswer;

namespace {

const std::size_t MiB = 1024 * 1024;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void expect(bool condition, const std::string& what) {
    if (!condition) throw Failure(what);
}

// A fresh folder for the case's files, removed with everything in it at the end.
class Scratch {
public:
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvohwdb-hostile-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        expect(::mkdtemp(buffer.data()) != nullptr, "cannot make a temporary folder");
        m_dir = buffer.data();
    }
    ~Scratch() {
        for (const std::string& name : m_names) ::unlink(path(name).c_str());
        ::rmdir(m_dir.c_str());
    }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    void own(const std::string& name) { m_names.push_back(name); }

    // Writes name from pieces, each repeated its count of times, without holding the file.
    std::string write(const std::string& name,
                      const std::vector<std::pair<std::string, std::size_t>>& pieces) {
        own(name);
        FILE* out = std::fopen(path(name).c_str(), "wb");
        expect(out != nullptr, "cannot write " + name);
        for (const auto& piece : pieces)
            for (std::size_t i = 0; i < piece.second; ++i)
                std::fwrite(piece.first.data(), 1, piece.first.size(), out);
        expect(std::fclose(out) == 0, "cannot write " + name);
        return path(name);
    }
    std::string write(const std::string& name, const std::string& content) {
        return write(name, {{content, 1}});
    }

private:
    std::string m_dir;
    std::vector<std::string> m_names;
};

// Whether the cases run under their address-space limits.
bool memoryLimited() {
#ifdef HOSTILE_SANITIZED
    return false;
#else
    return !std::getenv("HOSTILE_NO_MEMORY_LIMIT");
#endif
}

const char* const HEAD = "<?xml version=\"1.0\"?>\n<SYSTEM QLNVERSION=\"1.2\">\n";
const char* const INFO = "<SYSTEMINFO ARCH=\"arch\" DEVICE=\"dev\" PACKAGE=\"pkg\"/>\n";
const char* const TAIL = "</SYSTEM>\n";

std::string small(const std::string& body) {
    return std::string(HEAD) + INFO + body + TAIL;
}

unsigned load(const std::string& path, boost::shared_ptr<HwDb>* db = nullptr) {
    unsigned code = 99;
    boost::shared_ptr<HwDb> loaded = CreateHwDb(path.c_str(), &code);
    expect(!loaded == (code != HwDb::ERROR_NONE), "a database comes with code 0 only");
    if (db) *db = loaded;
    return code;
}

void expectCode(const std::string& path, unsigned expected) {
    const unsigned code = load(path);
    expect(code == expected,
           "load code " + std::to_string(code) + ", expected " + std::to_string(expected));
}

const std::string SECRET = "TOP-SECRET-d41d8cd98f00b204";

// Loads path and checks that, whatever the code, no answer carries the secret's text.
bool secretShows(const std::string& path) {
    boost::shared_ptr<HwDb> db;
    load(path, &db);
    if (!db) return false;
    for (const std::string& answer : everyAnswer(*db, {"C_SECRET", "*", "C_KV_DBG_PORTS"}))
        if (answer.find(SECRET) != std::string::npos) return true;
    return false;
}

void expectNoSecret(const std::string& path) {
    expect(!secretShows(path), "the secret reached an answer");
}

// A module whose parameter value and type would carry the secret if the declarations were read.
const char* const SECRET_MODULE =
    "<MODULES><MODULE INSTANCE=\"m\"><PARAMETERS><PARAMETER NAME=\"C_SECRET\" "
    "VALUE=\"&leak;\"/></PARAMETERS></MODULE></MODULES>\n";

// The ways a document can name another file; name is put in place of @.
std::vector<std::string> referencesTo(const std::string& name) {
    const std::string body =
        std::string("<SYSTEMINFO DEVICE=\"dev\">&leak;</SYSTEMINFO>") + SECRET_MODULE;
    return {
        // a general entity, used in content and in an attribute value (code 1 there)
        "<!DOCTYPE SYSTEM [<!ENTITY leak SYSTEM \"" + name +
            "\">]>\n"
            "<SYSTEM QLNVERSION=\"1.2\">" +
            body + "</SYSTEM>",
        "<!DOCTYPE SYSTEM [<!ENTITY leak SYSTEM \"" + name +
            "\">]>\n"
            "<SYSTEM QLNVERSION=\"1.2\"><SYSTEMINFO DEVICE=\"&leak;\"/></SYSTEM>",
        // an external DTD that, if read, would declare the entity and attribute defaults
        "<!DOCTYPE SYSTEM SYSTEM \"" + name + "\">\n<SYSTEM QLNVERSION=\"1.2\">" + body +
            "</SYSTEM>",
        "<!DOCTYPE SYSTEM PUBLIC \"-//x//y\" \"" + name + "\">\n<SYSTEM QLNVERSION=\"1.2\">" +
            body + "</SYSTEM>",
        // a parameter entity that, if read, would declare the entity
        "<!DOCTYPE SYSTEM [<!ENTITY % ext SYSTEM \"" + name +
            "\"> %ext;]>\n"
            "<SYSTEM QLNVERSION=\"1.2\">" +
            body + "</SYSTEM>",
    };
}

// What a referenced file would declare: the entity and defaults that carry the secret.
std::string secretDtd() {
    return "<!ENTITY leak \"" + SECRET +
           "\">\n"
           "<!ATTLIST SYSTEMINFO ARCH CDATA \"" +
           SECRET +
           "\">\n"
           "<!ATTLIST MODULE MODTYPE CDATA \"" +
           SECRET + "\">\n";
}

void externalFile() {
    Scratch dir;
    // The same declarations in the document's own subset do reach the answers: the check sees.
    expect(secretShows(dir.write("inline.xml", "<!DOCTYPE SYSTEM [" + secretDtd() +
                                                   "]>\n<SYSTEM QLNVERSION=\"1.2\"><SYSTEMINFO/>" +
                                                   SECRET_MODULE + "</SYSTEM>")),
           "declarations in the document itself take effect");
    dir.write("secret.dtd", secretDtd());
    for (const std::string& target :
         {dir.path("secret.dtd"), std::string("secret.dtd"), "file://" + dir.path("secret.dtd")}) {
        const std::vector<std::string> docs = referencesTo(target);
        for (std::size_t i = 0; i < docs.size(); ++i)
            expectNoSecret(dir.write("doc" + std::to_string(i) + ".xml", docs[i]));
    }
}

void externalFifo() {
    Scratch dir;
    dir.own("fifo");
    expect(::mkfifo(dir.path("fifo").c_str(), 0600) == 0, "cannot make a FIFO");
    const std::vector<std::string> docs = referencesTo(dir.path("fifo"));
    for (std::size_t i = 0; i < docs.size(); ++i)
        expectNoSecret(dir.write("doc" + std::to_string(i) + ".xml", docs[i]));
}

void billionLaughs() {
    Scratch dir;
    std::string dtd = "<!DOCTYPE SYSTEM [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i < 10; ++i) {
        dtd += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) dtd += "&lol" + std::to_string(i - 1) + ";";
        dtd += "\">\n";
    }
    dtd += "]>\n";
    expectCode(
        dir.write("laughs.xml", dtd + "<SYSTEM QLNVERSION=\"1.2\"><SYSTEMINFO ARCH=\"&lol9;\"/>"
                                      "</SYSTEM>"),
        HwDb::ERROR_NOT_WELL_FORMED);
    expectCode(dir.write("laughs-content.xml",
                         dtd + "<SYSTEM QLNVERSION=\"1.2\"><SYSTEMINFO/>&lol9;</SYSTEM>"),
               HwDb::ERROR_NOT_WELL_FORMED);
    // One entity of 64 KiB referenced 64 Ki times: quadratic, not exponential, growth.
    expectCode(
        dir.write("quadratic.xml", {{"<!DOCTYPE SYSTEM [<!ENTITY big \"", 1},
                                    {std::string(1024, 'x'), 64},
                                    {"\">]>\n<SYSTEM QLNVERSION=\"1.2\"><SYSTEMINFO ARCH=\"", 1},
                                    {"&big;", 65536},
                                    {"\"/></SYSTEM>", 1}}),
        HwDb::ERROR_NOT_WELL_FORMED);
}

void deepNesting() {
    Scratch dir;
    const std::size_t depth = 1000000;
    boost::shared_ptr<HwDb> db;
    const unsigned code = load(dir.write("deep.xml", {{std::string(HEAD) + INFO + "<MODULES>", 1},
                                                      {"<MODULE INSTANCE=\"m\">", depth},
                                                      {"</MODULE>", depth},
                                                      {"</MODULES>", 1},
                                                      {TAIL, 1}}),
                               &db);
    expect(code == HwDb::ERROR_NONE, "load code " + std::to_string(code));
    expect(db->GetComponents().size() == 1, "only the outermost module is a module of MODULES");
    expect(db->HasComponent("m") == 1, "the outermost module is found");
    everyAnswer(*db, {"C_ID"});
    // Unclosed, the same depth is not well-formed.
    expectCode(dir.write("deep-open.xml", {{std::string(HEAD) + INFO, 1}, {"<MODULE>", depth}}),
               HwDb::ERROR_NOT_WELL_FORMED);
}

void hugeAttribute() {
    Scratch dir;
    const std::size_t size = 100 * MiB;
    boost::shared_ptr<HwDb> db;
    const unsigned code =
        load(dir.write("huge.xml", {{std::string(HEAD) + "<SYSTEMINFO ARCH=\"a\" DEVICE=\"", 1},
                                    {std::string(MiB, 'd'), size / MiB},
                                    {"\"/>\n", 1},
                                    {TAIL, 1}}),
             &db);
    expect(code == HwDb::ERROR_NONE, "load code " + std::to_string(code));
    const StringBase device = db->GetFPGADevice();
    expect(device.length() == size, "the attribute comes back whole");
    expect(db->GetFPGAArchitecture() == StringBase("a"), "the other attributes are intact");
}

// A 67 MB description under a 100 MB address space: the load cannot hold its tree, and the host
// must get the failed load it was promised, not an exception. Without a memory limit (sanitizer
// builds, valgrind) the same file simply loads.
void addressSpaceLimit() {
    Scratch dir;
    std::string module = "<MODULE INSTANCE=\"m\" MODTYPE=\"t\"><PARAMETERS>";
    for (int i = 0; i < 12; ++i)
        module += "<PARAMETER NAME=\"C_P" + std::to_string(i) + "\" VALUE=\"0x00000000\"/>";
    module += "</PARAMETERS></MODULE>\n";
    const std::string path = dir.write("large.xml", {{std::string(HEAD) + INFO + "<MODULES>\n", 1},
                                                     {module, 67 * MiB / module.size()},
                                                     {"</MODULES>\n", 1},
                                                     {TAIL, 1}});
    errno = 0;
    const unsigned code = load(path);
    const int error = errno;
    if (!memoryLimited()) {
        expect(code == HwDb::ERROR_NONE, "load code " + std::to_string(code));
        return;
    }
    expect(code == HwDb::ERROR_NOT_WELL_FORMED, "load code " + std::to_string(code));
    expect(error == ENOMEM, "errno is not ENOMEM");
    expect(IsValid(path.c_str()) == HwDb::ERROR_NOT_WELL_FORMED, "IsValid");
}

void manyAttributes() {
    Scratch dir;
    const std::size_t count = 1000000;
    std::vector<std::pair<std::string, std::size_t>> pieces = {
        {std::string(HEAD) + "<SYSTEMINFO", 1}};
    for (std::size_t i = 0; i < count; ++i)
        pieces.push_back({" A" + std::to_string(i) + "=\"" + std::to_string(i) + "\"", 1});
    pieces.push_back({" DEVICE=\"last\"/>\n", 1});
    pieces.push_back({TAIL, 1});
    boost::shared_ptr<HwDb> db;
    const unsigned code = load(dir.write("many.xml", pieces), &db);
    expect(code == HwDb::ERROR_NONE, "load code " + std::to_string(code));
    expect(db->GetFPGADevice() == StringBase("last"), "the last attribute is found");
    expect(db->GetFPGAArchitecture().empty(), "an absent attribute is empty");
    // The same with one name given twice is not well-formed.
    pieces[pieces.size() - 2].first = " A7=\"again\"/>\n";
    expectCode(dir.write("many-twice.xml", pieces), HwDb::ERROR_NOT_WELL_FORMED);
}

void invalidUtf8() {
    Scratch dir;
    const char* const bad[] = {"\xFF",    "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                               "\xE2\x82"};
    int i = 0;
    for (const char* bytes : bad) {
        const std::string tag = std::to_string(i++);
        expectCode(dir.write("attr" + tag + ".xml", small("<MODULES><MODULE INSTANCE=\"x" +
                                                          std::string(bytes) + "y\"/></MODULES>")),
                   HwDb::ERROR_NOT_WELL_FORMED);
        expectCode(dir.write("text" + tag + ".xml",
                             small(std::string("<MODULES>") + bytes + "</MODULES>")),
                   HwDb::ERROR_NOT_WELL_FORMED);
    }
}

void nulBytes() {
    Scratch dir;
    const std::string good = small("<MODULES><MODULE INSTANCE=\"m\"/></MODULES>");
    for (std::size_t at : {std::size_t(0), std::size_t(5), good.find("INSTANCE=\"") + 10,
                           good.find("<MODULES>") + 3, good.size() - 2}) {
        std::string bad = good;
        bad.insert(at, 1, '\0');
        expectCode(dir.write("nul" + std::to_string(at) + ".xml", bad),
                   HwDb::ERROR_NOT_WELL_FORMED);
    }
    expectCode(dir.write("trailing.xml", good + std::string(1, '\0')), HwDb::ERROR_NOT_WELL_FORMED);
}

std::string utf16(const std::string& ascii, bool bigEndian) {
    std::string out;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        unsigned unit = static_cast<unsigned char>(ascii[i]);
        if (ascii.compare(i, 2, "\xC2\xB5") == 0) {  // the one non-ASCII letter used: U+00B5
            unit = 0xB5;
            ++i;
        }
        const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

void utf16Files() {
    Scratch dir;
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<SYSTEM QLNVERSION=\"1.2\">"
        "<SYSTEMINFO DEVICE=\"\xC2\xB5-dev\"/><MODULES><MODULE INSTANCE=\"\xC2\xB5\"/></MODULES>"
        "</SYSTEM>\n";
    struct Form {
        const char* name;
        std::string bytes;
    };
    const Form forms[] = {{"le-bom", "\xFF\xFE" + utf16(text, false)},
                          {"be-bom", "\xFE\xFF" + utf16(text, true)},
                          {"le", utf16(text, false)},
                          {"be", utf16(text, true)}};
    for (const Form& form : forms) {
        boost::shared_ptr<HwDb> db;
        const unsigned code = load(dir.write(std::string(form.name) + ".xml", form.bytes), &db);
        expect(code == HwDb::ERROR_NONE,
               std::string(form.name) + ": load code " + std::to_string(code));
        expect(db->GetFPGADevice() == StringBase("\xC2\xB5-dev"),
               std::string(form.name) + ": texts arrive as UTF-8");
        expect(db->HasComponent("\xC2\xB5") == 1,
               std::string(form.name) + ": names arrive as UTF-8");
    }
    // An odd number of bytes, and a lone low surrogate, are not UTF-16 text.
    expectCode(dir.write("odd.xml", forms[0].bytes + "<"), HwDb::ERROR_NOT_WELL_FORMED);
    std::string lone = forms[0].bytes;
    const std::size_t at = lone.find(std::string("\xB5\x00", 2));
    lone.replace(at, 2, std::string("\x00\xDC", 2));
    expectCode(dir.write("surrogate.xml", lone), HwDb::ERROR_NOT_WELL_FORMED);
}

void truncatedFile() {
    Scratch dir;
    std::string modules = "<MODULES>";
    for (int i = 0; modules.size() < 200 * 1024; ++i)
        modules += "<MODULE INSTANCE=\"m" + std::to_string(i) + "\" MODTYPE=\"\xC2\xB5t\"/>\n";
    const std::string whole = small(modules + "</MODULES>");
    expectCode(dir.write("whole.xml", whole), HwDb::ERROR_NONE);
    const std::size_t mu = whole.find("\xC2\xB5", 64 * 1024);
    for (std::size_t cut : {std::size_t(1), std::size_t(20), whole.size() / 3,
                            std::size_t(64 * 1024), mu + 1, whole.size() - 2}) {
        expectCode(dir.write("cut" + std::to_string(cut) + ".xml", whole.substr(0, cut)),
                   HwDb::ERROR_NOT_WELL_FORMED);
    }
    expectCode(dir.write("empty.xml", ""), HwDb::ERROR_NOT_WELL_FORMED);
}

void directoryPath() {
    Scratch dir;
    expectCode(dir.path(""), HwDb::ERROR_NOT_WELL_FORMED);
    expectCode("/", HwDb::ERROR_NOT_WELL_FORMED);
    expect(IsValid(".") == HwDb::ERROR_NOT_WELL_FORMED, "IsValid of a directory");
}

void symlinkLoop() {
    Scratch dir;
    dir.own("a");
    dir.own("b");
    dir.own("self");
    expect(::symlink(dir.path("b").c_str(), dir.path("a").c_str()) == 0 &&
               ::symlink(dir.path("a").c_str(), dir.path("b").c_str()) == 0 &&
               ::symlink("self", dir.path("self").c_str()) == 0,
           "cannot make symbolic links");
    expectCode(dir.path("a"), HwDb::ERROR_NOT_WELL_FORMED);
    expectCode(dir.path("self"), HwDb::ERROR_NOT_WELL_FORMED);
}

void devZero() {
    expectCode("/dev/zero", HwDb::ERROR_NOT_WELL_FORMED);
    expect(IsValid("/dev/zero") == HwDb::ERROR_NOT_WELL_FORMED, "IsValid of /dev/zero");
}

struct Case {
    const char* name;
    std::size_t memoryMiB;  // address space
    rlim_t cpuSeconds;
    void (*run)();
};

const Case CASES[] = {
    {"billion-laughs", 128, 10, billionLaughs},
    {"external-file", 64, 5, externalFile},
    {"external-fifo", 64, 5, externalFifo},
    {"nesting-1000000", 512, 20, deepNesting},
    {"attribute-100MB", 768, 20, hugeAttribute},
    {"attributes-1000000", 512, 30, manyAttributes},
    {"address-space-limit", 100, 30, addressSpaceLimit},
    {"invalid-utf8", 64, 5, invalidUtf8},
    {"nul-bytes", 64, 5, nulBytes},
    {"utf16", 64, 5, utf16Files},
    {"truncated", 64, 5, truncatedFile},
    {"directory", 64, 5, directoryPath},
    {"symlink-loop", 64, 5, symlinkLoop},
    {"dev-zero", 64, 5, devZero},
};

// Tools that run the program slower (valgrind) name their factor in HOSTILE_SLOWDOWN.
rlim_t slowdown() {
#ifdef HOSTILE_SANITIZED
    rlim_t factor = 4;
#else
    rlim_t factor = 1;
#endif
    if (const char* text = std::getenv("HOSTILE_SLOWDOWN"))
        factor *= std::strtoul(text, nullptr, 10);
    return factor ? factor : 1;
}

void limit(const Case& c) {
    const rlim_t seconds = c.cpuSeconds * slowdown();
    const rlimit cpu = {seconds, seconds};
    expect(::setrlimit(RLIMIT_CPU, &cpu) == 0, "cannot limit CPU time");
    if (memoryLimited()) {
        const rlimit memory = {c.memoryMiB * MiB, c.memoryMiB * MiB};
        expect(::setrlimit(RLIMIT_AS, &memory) == 0, "cannot limit memory");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Case& c : CASES) std::printf("%s\n", c.name);
        return 0;
    }
    for (const Case& c : CASES) {
        if (argc != 2 || std::strcmp(argv[1], c.name) != 0) continue;
        try {
            limit(c);
            c.run();
        } catch (const Failure& f) {
            std::fprintf(stderr, "%s: %s\n", c.name, f.what());
            return 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: exception: %s\n", c.name, e.what());
            return 1;
        }
        std::printf("%s: passed\n", c.name);
        return 0;
    }
    std::fprintf(stderr, "usage: %s CASE (--list names the cases)\n", argv[0]);
    return 2;
}
