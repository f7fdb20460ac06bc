// Builds the element tree from expat's events while the file streams through in chunks, so a
// load never holds the whole file and stops at the first error.
#include "platform/XmlReader.h"

// The entity amplification guard's setters are declared only for a parser built with DTD
// support, as Debian's expat is.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace TarvoHwDb {

// Fills a tree from expat's events through the tree's building interface.
class XmlTreeBuilder {
public:
    // With indexed given, the attributes of those names are indexed; with positions given, each
    // element's start-tag position is recorded there. The attribute texts together may take at
    // most textBudget bytes.
    XmlTreeBuilder(std::size_t expectedBytes, const std::vector<std::string>* indexed,
                   std::size_t textBudget, XmlPositions* positions = nullptr)
        : m_doc(new XmlDocument), m_textBudget(textBudget), m_positions(positions) {
        m_doc->reserveFor(expectedBytes, indexed != nullptr);
        if (positions) positions->reserve(expectedBytes / 48 + 16);
        if (!indexed) return;
        for (const std::string& name : *indexed)
            m_doc->indexAttribute(m_doc->internName(name.data(), name.size()));
    }

    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
        static_cast<XmlTreeBuilder*>(data)->start(name, atts);
    }
    static void XMLCALL onEnd(void* data, const XML_Char*) {
        static_cast<XmlTreeBuilder*>(data)->end();
    }

    void attach(XML_Parser parser) { m_parser = parser; }
    bool tooLarge() const { return m_tooLarge; }
    bool outOfMemory() const { return m_outOfMemory; }

    boost::shared_ptr<XmlElement> finish() {
        if (m_doc->elementCount() == 0) return boost::shared_ptr<XmlElement>();
        m_doc->finish();
        boost::shared_ptr<XmlDocument> doc(m_doc.release());
        return boost::shared_ptr<XmlElement>(doc, &doc->documentElement());
    }

private:
    // The parser hands over the same few name texts again and again, often at the same
    // address; a small cache by address (its text checked) saves hashing them each time.
    struct CachedName {
        const char* text = nullptr;
        std::uint32_t id = 0;
        std::uint32_t length = 0;
    };

    std::uint32_t nameId(const char* text) {
        CachedName& c = m_cache[(reinterpret_cast<std::uintptr_t>(text) >> 3) % CACHE];
        if (c.text == text && textEquals(text, m_doc->names().text(c.id), c.length)) return c.id;
        const std::size_t length = std::strlen(text);
        c.text = text;
        c.id = m_doc->internName(text, length);
        c.length = static_cast<std::uint32_t>(length);
        return c.id;
    }

    // Allocation failure must not unwind through the parser's C frames: it is noted, the
    // parser stopped, and the load fails once the parser has returned.
    void start(const XML_Char* name, const XML_Char** atts) {
        if (m_outOfMemory) return;  // callbacks may still come after the parser is stopped
        try {
            addElement(name, atts);
        } catch (const std::bad_alloc&) {
            m_outOfMemory = true;
            XML_StopParser(m_parser, XML_FALSE);
        }
    }

    void addElement(const XML_Char* name, const XML_Char** atts) {
        if (!m_doc->hasRoom()) {
            m_tooLarge = true;
            XML_StopParser(m_parser, XML_FALSE);
            return;
        }
        const std::uint32_t parent = m_open.empty() ? XmlDocument::NONE : m_open.back();
        const std::uint32_t self = m_doc->openElement(nameId(name), parent);
        m_open.push_back(self);
        // In a start handler the parser's position is that of the tag's "<".
        if (m_positions)
            m_positions->record(XML_GetCurrentLineNumber(m_parser),
                                XML_GetCurrentColumnNumber(m_parser));
        for (; atts[0]; atts += 2) {
            const std::size_t length = std::strlen(atts[1]);
            // Entity expansion can make a document's texts grow past what its file size
            // promises; the budget and the tree's room are checked before each value is stored,
            // so the tree's 32-bit offsets can never wrap.
            if (!fits(m_doc->textBytes(), length + 1, m_textBudget) ||
                !m_doc->hasRoomForAttribute(length)) {
                m_tooLarge = true;
                XML_StopParser(m_parser, XML_FALSE);
                return;
            }
            m_doc->addAttribute(self, nameId(atts[0]), atts[1], length);
        }
    }

    // Whether count more bytes fit beside the used ones within budget, without forming a sum
    // that could wrap.
    static bool fits(std::size_t used, std::size_t count, std::size_t budget) {
        return used <= budget && count <= budget - used;
    }

    void end() {
        if (m_tooLarge || m_outOfMemory) return;
        m_doc->closeElement(m_open.back());
        m_open.pop_back();
    }

    static const std::size_t CACHE = 64;

    std::unique_ptr<XmlDocument> m_doc;
    std::vector<std::uint32_t> m_open;  // the elements not yet closed
    CachedName m_cache[CACHE];
    XML_Parser m_parser = nullptr;
    const std::size_t m_textBudget;
    bool m_tooLarge = false;
    bool m_outOfMemory = false;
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

const std::size_t MAX_DOCUMENT_BYTES = XmlDocument::MAX_BYTES;

const float MAX_AMPLIFICATION = 4.0f;
const unsigned long long AMPLIFICATION_THRESHOLD = 1ull << 20;

// expat allocates through operator new like the rest of the load, so running out of memory
// anywhere in a load is one failure with one answer, and a test can make any allocation fail.
// Each block keeps its size in front of it, for realloc.
const std::size_t BLOCK_HEADER = alignof(std::max_align_t);

void* XMLCALL expatMalloc(std::size_t size) {
    char* block = static_cast<char*>(::operator new(size + BLOCK_HEADER, std::nothrow));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    return block + BLOCK_HEADER;
}

void XMLCALL expatFree(void* p) {
    if (p) ::operator delete(static_cast<char*>(p) - BLOCK_HEADER);
}

void* XMLCALL expatRealloc(void* p, std::size_t size) {
    if (!p) return expatMalloc(size);
    std::size_t old;
    std::memcpy(&old, static_cast<char*>(p) - BLOCK_HEADER, sizeof old);
    void* moved = expatMalloc(size);
    if (!moved) return nullptr;  // p stays valid, as realloc leaves it
    std::memcpy(moved, p, old < size ? old : size);
    expatFree(p);
    return moved;
}

const XML_Memory_Handling_Suite EXPAT_MEMORY = {expatMalloc, expatRealloc, expatFree};

struct ParserHandle {
    XML_Parser parser;
    ParserHandle() : parser(XML_ParserCreate_MM(nullptr, &EXPAT_MEMORY, nullptr)) {}
    ~ParserHandle() {
        if (parser) XML_ParserFree(parser);
    }
};

void recordParseError(XML_Parser parser, const XmlTreeBuilder& builder, XmlReadError* error) {
    if (builder.outOfMemory() || XML_GetErrorCode(parser) == XML_ERROR_NO_MEMORY)
        throw std::bad_alloc();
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

// Sets no text that needs memory: the message is short enough to live inside the string.
void recordOutOfMemory(XmlReadError* error) noexcept {
    if (!error) return;
    error->failed = true;
    error->outOfMemory = true;
    error->line = error->column = 0;
    try {
        error->message = "out of memory";
    } catch (const std::bad_alloc&) {
        error->message.clear();
    }
}

// Running out of memory anywhere in a load is one more reason the load fails: what was built is
// freed on the way out and the caller gets the empty pointer.
template <class Load>
boost::shared_ptr<XmlElement> failOnOutOfMemory(XmlReadError* error, Load load) noexcept {
    try {
        return load();
    } catch (const std::bad_alloc&) {
        recordOutOfMemory(error);
        return boost::shared_ptr<XmlElement>();
    }
}

void setUp(XML_Parser parser, XmlTreeBuilder& builder) {
    builder.attach(parser);
    XML_SetUserData(parser, &builder);
    XML_SetElementHandler(parser, &XmlTreeBuilder::onStart, &XmlTreeBuilder::onEnd);
    // No external entity handler is installed and parameter entities are never parsed: the
    // parser reads nothing but the bytes handed to it.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // Descriptions use no entities but the predefined ones (which cost no amplification), so
    // the guard is set far tighter than expat's default (100 times, from 8 MiB on): past
    // 1 MiB of output, entities may at most quadruple what the document itself holds. The
    // tree's text budget bounds the total as well.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, MAX_AMPLIFICATION);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, AMPLIFICATION_THRESHOLD);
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

boost::shared_ptr<XmlElement> readFileOrThrow(const char* path, bool index,
                                              const XmlReadOptions& options, XmlReadError* error) {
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
                           options.textBudget, options.positions);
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

boost::shared_ptr<XmlElement> readBufferOrThrow(const char* data, std::size_t size, bool index,
                                                const XmlReadOptions& options,
                                                XmlReadError* error) {
    boost::shared_ptr<XmlElement> none;
    if (size > MAX_DOCUMENT_BYTES) {
        recordMessage("document too large", error);
        return none;
    }
    ParserHandle handle;
    if (!handle.parser) throw std::bad_alloc();
    XmlTreeBuilder builder(size, index ? &options.indexedAttributes : nullptr, options.textBudget,
                           options.positions);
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

}  // namespace

boost::shared_ptr<XmlElement> XmlReader::readFile(const char* path, bool index,
                                                  const XmlReadOptions& options,
                                                  XmlReadError* error) {
    return failOnOutOfMemory(error, [&] { return readFileOrThrow(path, index, options, error); });
}

boost::shared_ptr<XmlElement> XmlReader::readBuffer(const char* data, std::size_t size, bool index,
                                                    const XmlReadOptions& options,
                                                    XmlReadError* error) {
    return failOnOutOfMemory(error,
                             [&] { return readBufferOrThrow(data, size, index, options, error); });
}

}  // namespace TarvoHwDb
