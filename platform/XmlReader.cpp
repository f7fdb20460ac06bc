// Builds the element tree from expat's events while the file streams through in chunks, so a
// load never holds the whole file and stops at the first error.
#include "platform/XmlReader.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace TarvoHwDb {

class XmlTreeBuilder {
public:
    // With indexed given, occurrences of those attributes are recorded for the index.
    XmlTreeBuilder(std::size_t expectedBytes, const std::vector<std::string>* indexed,
                   XmlPositions* positions = nullptr)
        : m_doc(new XmlDocument), m_positions(positions) {
        XmlDocument& d = *m_doc;
        // Rough shares of a typical description; reserved memory that stays unused costs no
        // resident pages.
        d.m_elements.reserve(expectedBytes / 48 + 16);
        d.m_attrs.reserve(expectedBytes / 20 + 16);
        d.m_arena.reserve(expectedBytes / 2 + 64);
        if (indexed) d.m_index.reserve(expectedBytes / 48 + 16);
        if (positions) positions->reserve(expectedBytes / 48 + 16);
        d.preferHugePages();
        if (!indexed) return;
        // At most 255 names fit a tag's ordinal byte; any further name is simply not indexed.
        std::uint8_t ordinal = 0;
        for (const std::string& name : *indexed) {
            if (ordinal == 255) break;
            const std::uint32_t id = intern(name.data(), name.size());
            if (!d.m_indexOrdinal[id]) d.m_indexOrdinal[id] = ++ordinal;
        }
    }

    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
        static_cast<XmlTreeBuilder*>(data)->start(name, atts);
    }
    static void XMLCALL onEnd(void* data, const XML_Char*) {
        static_cast<XmlTreeBuilder*>(data)->end();
    }

    void attach(XML_Parser parser) { m_parser = parser; }
    bool tooLarge() const { return m_tooLarge; }

    boost::shared_ptr<XmlElement> finish() {
        if (m_doc->m_elements.empty()) return boost::shared_ptr<XmlElement>();
        m_doc->releaseUnusedRoom();  // before the index's tables add to the peak
        m_doc->buildIndex();
        boost::shared_ptr<XmlDocument> doc(m_doc.release());
        return boost::shared_ptr<XmlElement>(doc, &doc->m_elements[0]);
    }

private:
    // The tree addresses its parts with 32-bit offsets; entity expansion can make a document
    // grow past what its file size promises, so the limit is checked as the tree grows.
    static const std::size_t LIMIT = 0xFFFF0000u;

    // The parser hands over the same few name texts again and again, often at the same
    // address; a small cache by address (its text checked) saves hashing them each time.
    struct CachedName {
        const char* text = nullptr;
        std::uint32_t id = 0;
        std::uint32_t length = 0;
    };

    static bool sameText(const char* text, const char* known, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i)
            if (text[i] != known[i]) return false;  // stops at text's end, as known holds no NUL
        return text[length] == '\0';
    }

    std::uint32_t intern(const char* text, std::size_t length) {
        XmlDocument& d = *m_doc;
        const std::uint32_t id = d.m_names.intern(text, length);
        if (d.m_indexOrdinal.size() <= id) d.m_indexOrdinal.resize(id + 1, 0);
        return id;
    }

    std::uint32_t nameId(const char* text) {
        CachedName& c = m_cache[(reinterpret_cast<std::uintptr_t>(text) >> 3) % CACHE];
        if (c.text == text && sameText(text, m_doc->m_names.text(c.id), c.length)) return c.id;
        const std::size_t length = std::strlen(text);
        c.text = text;
        c.id = intern(text, length);
        c.length = static_cast<std::uint32_t>(length);
        return c.id;
    }

    void start(const XML_Char* name, const XML_Char** atts) {
        XmlDocument& d = *m_doc;
        if (d.m_arena.size() > LIMIT || d.m_attrs.size() > LIMIT / 2 ||
            d.m_elements.size() > LIMIT / 2) {
            m_tooLarge = true;
            XML_StopParser(m_parser, XML_FALSE);
            return;
        }
        const std::uint32_t self = static_cast<std::uint32_t>(d.m_elements.size());
        XmlElement e;
        e.m_doc = &d;
        e.m_name = nameId(name);
        e.m_firstAttr = static_cast<std::uint32_t>(d.m_attrs.size());
        e.m_end = 0;
        e.m_parent = m_open.empty() ? XmlDocument::NONE : m_open.back();
        m_open.push_back(self);
        d.m_elements.push_back(e);
        // In a start handler the parser's position is that of the tag's "<".
        if (m_positions)
            m_positions->record(XML_GetCurrentLineNumber(m_parser),
                                XML_GetCurrentColumnNumber(m_parser));
        for (; atts[0]; atts += 2) {
            const std::uint32_t attr = nameId(atts[0]);
            const std::size_t length = std::strlen(atts[1]);
            d.m_attrs.push_back({attr, static_cast<std::uint32_t>(d.m_arena.size())});
            d.m_arena.insert(d.m_arena.end(), atts[1], atts[1] + length + 1);
            if (d.m_indexOrdinal[attr]) {
                d.m_index.push_back(
                    {self, XmlDocument::keyHash(e.m_parent, e.m_name, attr, atts[1], length)});
            }
        }
    }

    void end() {
        if (m_tooLarge) return;
        m_doc->m_elements[m_open.back()].m_end =
            static_cast<std::uint32_t>(m_doc->m_elements.size());
        m_open.pop_back();
    }

    static const std::size_t CACHE = 64;

    std::unique_ptr<XmlDocument> m_doc;
    std::vector<std::uint32_t> m_open;  // indices of the elements not yet closed
    CachedName m_cache[CACHE];
    XML_Parser m_parser = nullptr;
    bool m_tooLarge = false;
    XmlPositions* m_positions;
};

namespace {

const std::size_t CHUNK = 64 * 1024;
const std::size_t MAX_CHUNK = std::size_t(1) << 30;

// How much to hand the parser next. A token longer than a chunk (a huge attribute, say) is
// scanned again from its start each time more bytes arrive; handing over at least as much again
// as the parser still holds unparsed keeps that work linear in the token's length instead of
// quadratic, and at most doubles what the parser buffers anyway.
std::size_t nextChunk(XML_Parser parser, std::size_t fed) {
    const XML_Index index = XML_GetCurrentByteIndex(parser);
    const std::size_t parsed = index < 0 ? fed : static_cast<std::size_t>(index);
    const std::size_t pending = parsed < fed ? fed - parsed : 0;
    return pending < CHUNK ? CHUNK : pending < MAX_CHUNK ? pending : MAX_CHUNK;
}

// A tree's 32-bit offsets bound what one document may hold.
const std::size_t MAX_DOCUMENT_BYTES = 0xF0000000u;

struct ParserHandle {
    XML_Parser parser;
    ParserHandle() : parser(XML_ParserCreate(nullptr)) {}
    ~ParserHandle() {
        if (parser) XML_ParserFree(parser);
    }
};

void recordParseError(XML_Parser parser, const XmlTreeBuilder& builder, XmlReadError* error) {
    if (!error) return;
    if (builder.tooLarge()) {
        error->failed = true;
        error->line = error->column = 0;
        error->message = "document too large";
        return;
    }
    error->failed = true;
    error->line = XML_GetCurrentLineNumber(parser);
    error->column = XML_GetCurrentColumnNumber(parser) + 1;
    const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(parser));
    error->message = text ? text : "not well-formed";
}

void recordSystemError(const char* what, int code, XmlReadError* error) {
    if (!error) return;
    error->failed = true;
    error->line = error->column = 0;
    error->message = std::string(what) + ": " + std::strerror(code);
}

void recordMessage(const char* message, XmlReadError* error) {
    if (!error) return;
    error->failed = true;
    error->line = error->column = 0;
    error->message = message;
}

void setUp(XML_Parser parser, XmlTreeBuilder& builder) {
    builder.attach(parser);
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, &XmlTreeBuilder::onStart, &XmlTreeBuilder::onEnd);
    // No external entity handler is installed and parameter entities are never parsed: the
    // parser reads nothing but the bytes handed to it.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

class FileHandle {
public:
    explicit FileHandle(const char* path) : m_fd(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~FileHandle() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

ssize_t readSome(int fd, void* buffer, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace

boost::shared_ptr<XmlElement> XmlReader::readFile(const char* path, bool index) {
    return readFile(path, index, XmlReadOptions(), nullptr);
}

boost::shared_ptr<XmlElement> XmlReader::readFile(const char* path, bool index,
                                                  const XmlReadOptions& options,
                                                  XmlReadError* error) {
    boost::shared_ptr<XmlElement> none;
    if (!path || !*path) {
        recordMessage("no file name", error);
        return none;
    }
    FileHandle file(path);
    if (file.fd() < 0) {
        recordSystemError("cannot open", errno, error);
        return none;
    }
    struct stat info;
    if (::fstat(file.fd(), &info) != 0) {
        recordSystemError("cannot read", errno, error);
        return none;
    }
    if (S_ISDIR(info.st_mode)) {
        recordSystemError("cannot read", EISDIR, error);
        return none;
    }
    const std::size_t expected = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;

    ParserHandle handle;
    if (!handle.parser) throw std::bad_alloc();
    XmlTreeBuilder builder(expected, index ? &options.indexedAttributes : nullptr,
                           options.positions);
    setUp(handle.parser, builder);
    if (options.positions) options.positions->clear();

    std::size_t total = 0;
    for (;;) {
        const std::size_t chunk = nextChunk(handle.parser, total);
        void* buffer = XML_GetBuffer(handle.parser, static_cast<int>(chunk));
        if (!buffer) throw std::bad_alloc();
        const ssize_t n = readSome(file.fd(), buffer, chunk);
        if (n < 0) {
            recordSystemError("cannot read", errno, error);
            return none;
        }
        if (total == 0 && options.positions)
            options.positions->noteFirstBytes(static_cast<const char*>(buffer),
                                              static_cast<std::size_t>(n));
        total += static_cast<std::size_t>(n);
        if (total > MAX_DOCUMENT_BYTES) {
            recordMessage("file too large", error);
            return none;
        }
        if (XML_ParseBuffer(handle.parser, static_cast<int>(n), n == 0) != XML_STATUS_OK) {
            recordParseError(handle.parser, builder, error);
            return none;
        }
        if (n == 0) break;
    }
    return builder.finish();
}

boost::shared_ptr<XmlElement> XmlReader::readBuffer(const char* data, std::size_t size, bool index,
                                                    const XmlReadOptions& options,
                                                    XmlReadError* error) {
    boost::shared_ptr<XmlElement> none;
    if (size > MAX_DOCUMENT_BYTES) {
        recordMessage("document too large", error);
        return none;
    }
    ParserHandle handle;
    if (!handle.parser) throw std::bad_alloc();
    XmlTreeBuilder builder(size, index ? &options.indexedAttributes : nullptr, options.positions);
    setUp(handle.parser, builder);
    if (options.positions) {
        options.positions->clear();
        options.positions->noteFirstBytes(data, size);
    }
    std::size_t offset = 0;
    do {
        const std::size_t chunk = nextChunk(handle.parser, offset);
        const std::size_t n = size - offset < chunk ? size - offset : chunk;
        const bool last = offset + n == size;
        if (XML_Parse(handle.parser, data + offset, static_cast<int>(n), last) != XML_STATUS_OK) {
            recordParseError(handle.parser, builder, error);
            return none;
        }
        offset += n;
    } while (offset < size);
    return builder.finish();
}

}  // namespace TarvoHwDb
