// Builds the element tree from expat's events while the file streams through in chunks, so a
// load never holds the whole file and stops at the first error.
#include "platform/XmlReader.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "platform/XmlPieces.h"
#include "platform/XmlTreeBuilder.h"

namespace TarvoHwDb {

namespace {

const std::size_t CHUNK = 64 * 1024;
const std::size_t MAX_CHUNK = std::size_t(1) << 30;

}  // namespace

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

namespace {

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

}  // namespace

ParserHandle::ParserHandle() : parser(XML_ParserCreate_MM(nullptr, &EXPAT_MEMORY, nullptr)) {}

ParserHandle::~ParserHandle() {
    if (parser) XML_ParserFree(parser);
}

namespace {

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

}  // namespace

void setUpParser(XML_Parser parser, XmlTreeBuilder& builder) {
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

namespace {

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

// ---- Reading in pieces ----

// Below this size a document is read whole unless a caller insists: starting the threads and
// surveying the document cost more than the pieces save (scripts/bench measures both sides).
const std::size_t SPLIT_MIN_BYTES = std::size_t(4) << 20;
const std::size_t PIECE_MIN_BYTES = std::size_t(1) << 20;
// A caller who insists gets this many pieces where the document has as many split points.
const unsigned ALWAYS_PIECES = 8;

unsigned availableThreads() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
#endif
    const unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1;
}

// Test builds let the environment choose for every read that leaves it to the reader, so that
// the whole suite runs once with every document read in pieces and once with none.
XmlSplit splitMode(const XmlReadOptions& options) {
#ifdef TARVOHWDB_SPLIT_SWITCH
    if (options.split == XmlSplit::automatic) {
        const char* chosen = std::getenv("TARVOHWDB_SPLIT_LOAD");
        if (chosen && std::strcmp(chosen, "always") == 0) return XmlSplit::always;
        if (chosen && std::strcmp(chosen, "never") == 0) return XmlSplit::never;
    }
#endif
    return options.split;
}

// How many pieces a document of size bytes is read in (0: whole), and on how many threads.
// Twice as many pieces as threads: a thread that shares its core with other work takes fewer.
unsigned piecesFor(std::size_t size, const XmlReadOptions& options, unsigned* threadsUsed) {
    const unsigned threads = options.threads == 0 ? availableThreads() : options.threads;
    *threadsUsed = threads;
    if (size > MAX_DOCUMENT_BYTES) return 0;
    switch (splitMode(options)) {
        case XmlSplit::never: return 0;
        case XmlSplit::always: return ALWAYS_PIECES;
        case XmlSplit::automatic: break;
    }
    if (threads <= 1 || size < SPLIT_MIN_BYTES) return 0;
    const std::size_t most = size / PIECE_MIN_BYTES, wanted = std::size_t(threads) * 2;
    return static_cast<unsigned>(wanted < most ? wanted : most);
}

// The whole file into bytes, from where the file stands; false on a read error (errno set).
bool readAll(int fd, std::string& bytes);

boost::shared_ptr<XmlElement> readBufferOrThrow(const char* data, std::size_t size, bool index,
                                                const XmlReadOptions& options, XmlReadError* error);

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
    unsigned threads = 1;
    const unsigned pieces = expected > 0 ? piecesFor(expected, options, &threads) : 0;
    if (pieces > 1 && options.keptBytes) {
        // The bytes are kept anyway: read them once, then the pieces and any whole read from
        // memory.
        const std::size_t before = options.keptBytes->size();
        if (!readAll(file.fd(), *options.keptBytes)) {
            recordSystemError("cannot read", errno, error);
            return none;
        }
        if (options.keptBytes->size() - before > MAX_DOCUMENT_BYTES) {
            recordMessage("file too large", error);
            return none;
        }
        XmlReadOptions reading = options;
        reading.keptBytes = nullptr;
        return readBufferOrThrow(options.keptBytes->data() + before,
                                 options.keptBytes->size() - before, index, reading, error);
    }
    if (pieces > 1) {
        XmlPieceSource source;
        source.fd = file.fd();
        source.size = expected;
        boost::shared_ptr<XmlElement> tree = readInPieces(source, index, options, pieces, threads);
        if (tree) return tree;
    }

    ParserHandle handle;
    if (!handle.parser) throw std::bad_alloc();
    XmlTreeBuilder builder(expected, index ? &options.indexedAttributes : nullptr,
                           options.textBudget, options.positions);
    setUpParser(handle.parser, builder);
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
        if (options.keptBytes)
            options.keptBytes->append(static_cast<const char*>(buffer),
                                      static_cast<std::size_t>(n));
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
    unsigned threads = 1;
    const unsigned pieces = piecesFor(size, options, &threads);
    if (pieces > 1) {
        XmlPieceSource source;
        source.data = data;
        source.size = size;
        boost::shared_ptr<XmlElement> tree = readInPieces(source, index, options, pieces, threads);
        if (tree) return tree;
    }
    ParserHandle handle;
    if (!handle.parser) throw std::bad_alloc();
    XmlTreeBuilder builder(size, index ? &options.indexedAttributes : nullptr, options.textBudget,
                           options.positions);
    setUpParser(handle.parser, builder);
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

bool readAll(int fd, std::string& bytes) {
    char buffer[CHUNK];
    for (;;) {
        const ssize_t n = readSome(fd, buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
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
