/*
 * Loads a description in six ways behind one function signature, so that callers can time or
 * measure any of them without knowing the parser. Each function returns an object derived from
 * Loaded that owns the result, or null on failure, and destroying it frees the document. The
 * static table in loaders() ties names to functions, and findLoader searches it.
 */
#include "Loaders.h"

#include <TarvoHwDb/HwDb.h>
#include <expat.h>
#include <fcntl.h>
#include <libxml/parser.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

namespace bench {

namespace {

const int CHUNK = 64 * 1024;  // the chunk size the library's reader streams with

class Fd {
public:
    explicit Fd(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // Negative when the open failed; the loaders test it before reading.
    int fd;
};

// The floor: the file's bytes read into one buffer.
struct Bytes : Loaded {
    std::vector<char> data;
};

std::unique_ptr<Loaded> readBytes(const std::string& path) {
    Fd file(path);
    struct stat info;
    // The size taken here fixes the buffer; an empty file skips the loop and still counts as
    // loaded.
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0) return nullptr;
    std::unique_ptr<Bytes> bytes(new Bytes);
    bytes->data.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // A read may return less than asked, so 10 bytes can arrive as 6 and then 4. Reaching the end
    // early fails the load.
    while (done < bytes->data.size()) {
        const ssize_t n = ::read(file.fd, bytes->data.data() + done, bytes->data.size() - done);
        if (n <= 0) return nullptr;
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

// A parse with no handlers, streamed the way the library streams: the parser's own floor.
std::unique_ptr<Loaded> bareExpat(const std::string& path) {
    Fd file(path);
    if (file.fd < 0) return nullptr;
    XML_Parser parser = XML_ParserCreate(nullptr);
    bool ok = parser != nullptr;
    while (ok) {
        // Reading into expat's own buffer saves a copy per chunk.
        void* buffer = XML_GetBuffer(parser, CHUNK);
        const ssize_t n = buffer ? ::read(file.fd, buffer, CHUNK) : -1;
        // The read of 0 bytes is passed on as the final piece, which lets expat reject a document
        // that stops halfway.
        ok = n >= 0 && XML_ParseBuffer(parser, static_cast<int>(n), n == 0) == XML_STATUS_OK;
        if (n == 0) break;
    }
    if (parser) XML_ParserFree(parser);
    if (!ok) return nullptr;
    // Nothing is kept from this parse; the empty object only tells success from null.
    return std::unique_ptr<Loaded>(new Loaded);
}

struct PugiDocument : Loaded {
    pugi::xml_document doc;
};

std::unique_ptr<Loaded> pugixmlLoad(const std::string& path) {
    std::unique_ptr<PugiDocument> d(new PugiDocument);
    if (!d->doc.load_file(path.c_str())) return nullptr;
    return d;
}

struct Libxml2Document : Loaded {
    // Null until the load succeeds; xmlFreeDoc accepts null, so a failed load can be destroyed
    // too.
    xmlDocPtr doc = nullptr;
    ~Libxml2Document() override { xmlFreeDoc(doc); }
};

std::unique_ptr<Loaded> libxml2Load(const std::string& path) {
    std::unique_ptr<Libxml2Document> d(new Libxml2Document);
    // NONET forbids network access, and HUGE lifts the parser's built-in size limits.
    d->doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!d->doc) return nullptr;
    return d;
}

struct Database : Loaded {
    boost::shared_ptr<TarvoHwDb::HwDb> db;
};

std::unique_ptr<Loaded> tarvoLoad(const std::string& path) {
    std::unique_ptr<Database> d(new Database);
    d->db = TarvoHwDb::CreateHwDb(path.c_str());
    if (!d->db) return nullptr;
    return d;
}

// The load a host asks to run on four threads: a large description is read in pieces.
std::unique_ptr<Loaded> tarvoLoadInPieces(const std::string& path) {
    std::unique_ptr<Database> d(new Database);
    TarvoHwDb::LoadOptions options;
    options.threads = 4;
    // No result code is requested, so a null database alone signals failure.
    d->db = TarvoHwDb::CreateHwDb(path.c_str(), nullptr, options);
    if (!d->db) return nullptr;
    return d;
}

}  // namespace

const std::vector<Loader>& loaders() {
    // Static, so pointers to its entries stay valid after the call.
    static const std::vector<Loader> all = {
        {"read", "bytes read (floor)", &readBytes},
        {"expat", "bare expat parse", &bareExpat},
        {"pugixml", "pugixml load_file", &pugixmlLoad},
        {"libxml2", "libxml2 xmlReadFile", &libxml2Load},
        {"tarvohwdb", "TarvoHwDb CreateHwDb", &tarvoLoad},
        {"tarvohwdb-4", "TarvoHwDb CreateHwDb, 4 threads", &tarvoLoadInPieces},
    };
    return all;
}

const Loader* findLoader(const std::string& name) {
    for (const Loader& l : loaders())
        if (name == l.name) return &l;
    return nullptr;
}

}  // namespace bench
