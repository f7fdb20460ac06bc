// A document read in pieces. A piece is proven, not assumed: each is parsed by a conforming
// parser inside its parents' tags, so a split that a comment, a CDATA section, a processing
// instruction, an attribute value or a deeper element hid would make that piece fail, and any
// failure reads the whole document again on one thread.
//
// Why the pieces then read exactly as the whole: without a document type declaration no entity,
// attribute default or attribute type changes what a piece means; the pieces share the
// document's encoding (UTF-8 or US-ASCII, declared to each piece's parser); every split point is
// the "<" of a start tag, so no token straddles two pieces; the first piece, read from the
// start of the document with the context's end tags after it, proves that exactly the document
// element and the element holding the split points are open where it ends; every later piece
// but the last proves that it leaves them open and closes neither; the last one proves that the
// document ends well. Lines and columns go on from where the piece before ended.
#include "platform/XmlPieces.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "platform/XmlTreeBuilder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace TarvoHwDb {

namespace {

// ---- What the start of the document says ------------------------------------------------------

const std::size_t SURVEY_LIMIT = 1 << 20;  // the first split point must come this early
const char* const SPLIT_PARENT = "MODULES";

// The document element, the element whose children are the split points, and where its first
// child starts; found by a parser reading the start of the document until that child.
struct Survey {
    bool splittable = false;
    bool ascii = false;  // declared US-ASCII: the pieces are declared so too
    std::string outer, inner;
    std::size_t firstChild = 0;
};

bool sameLetters(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20)) return false;
    return *a == *b;
}

class Surveyor {
public:
    explicit Surveyor(XML_Parser parser) : m_parser(parser) {
        XML_SetUserData(parser, this);
        XML_SetXmlDeclHandler(parser, &Surveyor::onDeclaration);
        XML_SetStartDoctypeDeclHandler(parser, &Surveyor::onDoctype);
        XML_SetElementHandler(parser, &Surveyor::onStart, &Surveyor::onEnd);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    Survey survey;
    bool refused = false;

private:
    static Surveyor& of(void* data) { return *static_cast<Surveyor*>(data); }
    static void XMLCALL onDeclaration(void* data, const XML_Char* version, const XML_Char* encoding,
                                      int) {
        Surveyor& s = of(data);
        if (version && std::strcmp(version, "1.0") != 0) return s.refuse();
        if (!encoding || sameLetters(encoding, "UTF-8")) return;
        if (sameLetters(encoding, "US-ASCII"))
            s.survey.ascii = true;
        else
            s.refuse();
    }
    static void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                  int) {
        of(data).refuse();
    }
    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) {
        Surveyor& s = of(data);
        if (s.refused) return;
        s.m_names.emplace_back(name);
        if (s.m_names.size() == 3 && s.m_names[1] == SPLIT_PARENT) {
            s.survey.splittable = true;
            s.survey.outer = s.m_names[0];
            s.survey.inner = s.m_names[1];
            s.survey.firstChild = static_cast<std::size_t>(XML_GetCurrentByteIndex(s.m_parser));
            XML_StopParser(s.m_parser, XML_FALSE);
        }
    }
    static void XMLCALL onEnd(void* data, const XML_Char*) {
        Surveyor& s = of(data);
        if (!s.m_names.empty()) s.m_names.pop_back();
    }
    void refuse() {
        refused = true;
        XML_StopParser(m_parser, XML_FALSE);
    }

    XML_Parser m_parser;
    std::vector<std::string> m_names;
};

// What readSome-like reading of the source gives: bytes [offset, offset + size) into buffer,
// false when fewer came.
bool readAt(const XmlPieceSource& source, std::size_t offset, char* buffer, std::size_t size) {
    if (source.data) {
        std::memcpy(buffer, source.data + offset, size);
        return true;
    }
    while (size > 0) {
        const ssize_t n = ::pread(source.fd, buffer, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer += n;
        offset += static_cast<std::size_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

Survey surveyStart(const XmlPieceSource& source) {
    Survey none;
    const std::size_t size = source.size < SURVEY_LIMIT ? source.size : SURVEY_LIMIT;
    if (size < 2) return none;
    std::string head(size, '\0');
    if (!readAt(source, 0, &head[0], size)) return none;
    // UTF-16, with or without its byte-order mark, is read whole.
    const unsigned char b0 = static_cast<unsigned char>(head[0]),
                        b1 = static_cast<unsigned char>(head[1]);
    if (b0 == 0 || b1 == 0 || b0 == 0xFE || b0 == 0xFF) return none;
    ParserHandle handle;
    if (!handle.parser) return none;
    Surveyor surveyor(handle.parser);
    XML_Parse(handle.parser, head.data(), static_cast<int>(size), XML_FALSE);
    if (surveyor.refused) return none;
    return surveyor.survey;
}

// Something on the way to the pieces' tree failed (memory, a thread's work): the document is
// read whole instead.
struct PiecesFailed {};

// Runs work(i) for every i of [0, count) on at most `threads` threads, the caller's among them:
// each takes the next i that none has taken, so a thread slowed by others' work on its core does
// less of it. Threads that cannot start leave their share to the others. Every thread is joined
// before it returns; anything thrown, on any thread, is PiecesFailed afterwards.
template <class Work>
void runAll(std::size_t count, unsigned threads, Work work) {
    std::atomic<bool> failed(false);
    std::atomic<std::size_t> next(0);
    auto worker = [&work, &failed, &next, count]() noexcept {
        for (std::size_t i; (i = next++) < count;) {
            try {
                work(i);
            } catch (...) {
                failed = true;
            }
        }
    };
    std::vector<std::thread> started;
    const std::size_t most = threads < count ? threads : count;
    const std::size_t helpers = most > 1 ? most - 1 : 0;
    try {
        started.reserve(helpers);
    } catch (...) {
        throw PiecesFailed();
    }
    for (std::size_t t = 0; t < helpers; ++t) {
        try {
            started.emplace_back(worker);
        } catch (...) {
            break;  // a thread that cannot start: the others take its share
        }
    }
    worker();
    for (std::thread& t : started) t.join();
    if (failed) throw PiecesFailed();
}

// ---- The split points --------------------------------------------------------------------------

// The first '>', '"' or '\'' in [p, end), or end: sixteen bytes a step where the processor
// compares them at once.
const char* tagDelimiter(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i close = _mm_set1_epi8('>'), dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\'');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, close),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, dq), _mm_cmpeq_epi8(bytes, sq)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    while (p < end && *p != '>' && *p != '"' && *p != '\'') ++p;
    return p;
}

// What a scan of a stretch of the document saw: where its tokens begin and end, how deep each
// start tag and end tag stood, relative to the depth at the stretch's first token (0).
struct Stretch {
    static const int DEPTHS = 64;  // relative depths -32 .. 31 are kept
    static const std::size_t NONE = ~std::size_t(0);
    std::size_t firstToken = NONE;  // the "<" the scan began at
    std::size_t resync = NONE;      // the first "<" at or past the stretch's end, after its markup
    int net = 0;                    // the depth at resync
    bool stopped = false;           // met what it cannot pass over, or a token past the carry limit
    std::size_t firstStart[DEPTHS];  // the first start tag at each depth before it
    std::size_t firstDrop[DEPTHS];   // the first end tag that leaves the depth at each value
    Stretch() {
        for (int i = 0; i < DEPTHS; ++i) firstStart[i] = firstDrop[i] = NONE;
    }
    static int slot(int depth) { return depth + DEPTHS / 2; }
    static bool kept(int depth) { return depth >= -DEPTHS / 2 && depth < DEPTHS / 2; }
};

// Scans markup from a "<" in content: knows comments, CDATA sections, processing instructions
// and attribute values, and records into a Stretch. Stops at the first "<" at or past limit.
class MarkupScan {
public:
    MarkupScan(Stretch& seen, std::size_t limit) : m_seen(seen), m_limit(limit) {}
    bool done() const { return m_seen.stopped || m_seen.resync != Stretch::NONE; }
    void stop() { m_seen.stopped = true; }

    // Scans text, the document's bytes from offset base; returns how many it consumed: all but
    // a token that goes on past the end of text.
    std::size_t scan(const char* text, std::size_t length, std::size_t base) {
        const char* p = text;
        const char* const end = text + length;
        while (!done()) {
            p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
            if (!p) return length;
            const std::size_t at = base + static_cast<std::size_t>(p - text);
            if (m_seen.firstToken == Stretch::NONE) m_seen.firstToken = at;
            if (at >= m_limit) {
                m_seen.resync = at;
                m_seen.net = m_depth;
                return static_cast<std::size_t>(p - text);
            }
            const char* after = markupEnd(p, end, at);
            if (!after) return static_cast<std::size_t>(p - text);
            p = after;
        }
        return length;
    }

private:
    static const char* find(const char* from, const char* end, const char* what) {
        const std::size_t n = std::strlen(what);
        for (const char* p = from; static_cast<std::size_t>(end - p) >= n; ++p) {
            p = static_cast<const char*>(
                std::memchr(p, what[0], static_cast<std::size_t>(end - p)));
            if (!p || static_cast<std::size_t>(end - p) < n) return nullptr;
            if (std::memcmp(p, what, n) == 0) return p + n;
        }
        return nullptr;
    }
    static bool startsWith(const char* p, const char* end, const char* what) {
        const std::size_t n = std::strlen(what);
        return static_cast<std::size_t>(end - p) >= n && std::memcmp(p, what, n) == 0;
    }

    // Past the markup that begins with the "<" at p (document offset at); null when it goes on
    // past end.
    const char* markupEnd(const char* p, const char* end, std::size_t at) {
        if (end - p < 2) return nullptr;
        switch (p[1]) {
            case '/': {
                const char* close = static_cast<const char*>(
                    std::memchr(p, '>', static_cast<std::size_t>(end - p)));
                if (!close) return nullptr;
                note(m_seen.firstDrop, --m_depth, at);
                return close + 1;
            }
            case '?': return find(p + 2, end, "?>");
            case '!':
                if (startsWith(p, end, "<!--")) return find(p + 4, end, "-->");
                if (startsWith(p, end, "<![CDATA[")) return find(p + 9, end, "]]>");
                if (end - p < 9) return nullptr;
                stop();  // nothing else may stand in content
                return end;
            default: return startTagEnd(p, end, at);
        }
    }

    const char* startTagEnd(const char* p, const char* end, std::size_t at) {
        const char* q = p + 1;
        for (;;) {
            q = tagDelimiter(q, end);
            if (q == end) return nullptr;
            if (*q == '>') break;
            const char* close = static_cast<const char*>(
                std::memchr(q + 1, *q, static_cast<std::size_t>(end - q - 1)));
            if (!close) return nullptr;
            q = close + 1;
        }
        note(m_seen.firstStart, m_depth, at);
        if (q[-1] != '/') ++m_depth;
        return q + 1;
    }

    static void note(std::size_t* first, int depth, std::size_t at) {
        if (Stretch::kept(depth) && first[Stretch::slot(depth)] == Stretch::NONE)
            first[Stretch::slot(depth)] = at;
    }

    Stretch& m_seen;
    const std::size_t m_limit;
    int m_depth = 0;
};

const std::size_t SCAN_CHUNK = 256 << 10;
const std::size_t SCAN_CARRY_LIMIT = 16 << 20;  // a longer token ends the scan

// Scans the source from the first "<" at or past start up to the first "<" at or past limit.
Stretch scanStretch(const XmlPieceSource& source, std::size_t start, std::size_t limit) {
    Stretch seen;
    MarkupScan scan(seen, limit);
    if (source.data) {
        if (start < source.size) scan.scan(source.data + start, source.size - start, start);
    } else {
        std::string buffer;
        std::size_t base = start, held = 0;
        while (!scan.done() && base + held < source.size) {
            const std::size_t want =
                source.size - base - held < SCAN_CHUNK ? source.size - base - held : SCAN_CHUNK;
            buffer.resize(held + want);
            if (!readAt(source, base + held, &buffer[held], want)) break;
            held += want;
            const std::size_t used = scan.scan(buffer.data(), held, base);
            buffer.erase(0, used);
            base += used;
            held -= used;
            if (held > SCAN_CARRY_LIMIT) scan.stop();
        }
    }
    return seen;
}

// The stretches [bounds[j], bounds[j + 1]) of the element holding the split points, the first
// beginning at its first child. In parallel each stretch's scan begins at the first "<" of its
// own: a guess, checked against where the scan before it ended, and scanned again from there
// when it was wrong (a comment holding "<" across the bound).
std::vector<Stretch> scanStretches(const XmlPieceSource& source,
                                   const std::vector<std::size_t>& bounds, unsigned threads) {
    const std::size_t count = bounds.size() - 1;
    std::vector<Stretch> stretches(count);
    auto scanOne = [&](std::size_t j, std::size_t start) {
        stretches[j] = scanStretch(source, start, bounds[j + 1]);
    };
    if (threads > 1) {
        runAll(count, threads, [&](std::size_t j) { scanOne(j, bounds[j]); });
        for (std::size_t j = 1; j < count; ++j)
            if (stretches[j - 1].stopped)
                break;
            else if (stretches[j].firstToken != stretches[j - 1].resync)
                scanOne(j, stretches[j - 1].resync);
    } else {
        for (std::size_t j = 0; j < count; ++j) {
            if (j > 0 && (stretches[j - 1].stopped || stretches[j - 1].resync == Stretch::NONE))
                break;
            scanOne(j, j == 0 ? bounds[0] : stretches[j - 1].resync);
        }
    }
    return stretches;
}

// The split points the stretches give: for each bound after the first, the first start tag at
// depth 2 in its stretch, while the element holding the split points is open.
std::vector<std::size_t> splitsOf(const std::vector<Stretch>& stretches) {
    std::vector<std::size_t> splits;
    int depth = 2;  // at the first child of the element holding the split points
    for (std::size_t j = 0; j < stretches.size(); ++j) {
        const Stretch& s = stretches[j];
        if (j > 0 && s.firstToken != stretches[j - 1].resync) break;
        const int wanted = 2 - depth, closing = 1 - depth;
        const std::size_t closedAt =
            Stretch::kept(closing) ? s.firstDrop[Stretch::slot(closing)] : Stretch::NONE;
        if (j > 0 && Stretch::kept(wanted)) {
            const std::size_t at = s.firstStart[Stretch::slot(wanted)];
            if (at != Stretch::NONE && at < closedAt) splits.push_back(at);
        }
        if (s.stopped || closedAt != Stretch::NONE || s.resync == Stretch::NONE) break;
        depth += s.net;
    }
    return splits;
}

std::vector<std::size_t> boundsFor(std::size_t size, std::size_t from, unsigned pieces) {
    std::vector<std::size_t> bounds(1, from);
    for (unsigned j = 1; j < pieces; ++j) {
        const std::size_t t =
            static_cast<std::size_t>(static_cast<unsigned long long>(size) * j / pieces);
        if (t > bounds.back()) bounds.push_back(t);
    }
    bounds.push_back(size);
    return bounds;
}

std::vector<std::size_t> splitPoints(const XmlPieceSource& source, std::size_t from,
                                     unsigned pieces, unsigned threads) {
    return splitsOf(scanStretches(source, boundsFor(source.size, from, pieces), threads));
}

// ---- The pieces --------------------------------------------------------------------------------

struct Piece {
    std::size_t begin = 0, end = 0;  // the document's bytes
    XmlPieceFrame frame;
    XmlPositions positions;  // a later piece's, in its own lines
    std::unique_ptr<XmlTreeBuilder> builder;
    bool parsed = false;
    // Where the piece begins in the document: the parser's line and column (from 0).
    unsigned long line = 1, column = 0;
};

struct Context {
    std::string prefix;  // the declaration and the context's start tags
    std::string suffix;  // the context's end tags
    unsigned long prefixColumns = 0;
};

Context contextFor(const Survey& survey) {
    Context c;
    c.prefix = std::string("<?xml version=\"1.0\" encoding=\"") +
               (survey.ascii ? "US-ASCII" : "UTF-8") + "\"?><" + survey.outer + "><" +
               survey.inner + ">";
    c.suffix = "</" + survey.inner + "></" + survey.outer + ">";
    for (char ch : c.prefix)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++c.prefixColumns;
    return c;
}

bool feed(XML_Parser parser, const char* text, std::size_t size, bool last) {
    return XML_Parse(parser, text, static_cast<int>(size), last) == XML_STATUS_OK;
}

// Parses the piece's bytes with the context around them.
bool parsePiece(Piece& piece, const XmlPieceSource& source, const Context& context) {
    ParserHandle handle;
    if (!handle.parser) return false;
    XmlTreeBuilder& builder = *piece.builder;
    setUpParser(handle.parser, builder);
    const XmlPieceFrame& frame = piece.frame;
    std::size_t fed = 0;
    if (!frame.first) {
        if (!feed(handle.parser, context.prefix.data(), context.prefix.size(), false)) return false;
        fed = context.prefix.size();
    }
    for (std::size_t at = piece.begin; at < piece.end;) {
        const std::size_t chunk = nextChunk(handle.parser, fed);
        const std::size_t n = piece.end - at < chunk ? piece.end - at : chunk;
        const bool last = frame.last && at + n == piece.end;
        if (source.data) {
            if (!feed(handle.parser, source.data + at, n, last)) return false;
        } else {
            void* buffer = XML_GetBuffer(handle.parser, static_cast<int>(n));
            if (!buffer || !readAt(source, at, static_cast<char*>(buffer), n)) return false;
            if (XML_ParseBuffer(handle.parser, static_cast<int>(n), last) != XML_STATUS_OK)
                return false;
        }
        at += n;
        fed += n;
    }
    if (!frame.last && !feed(handle.parser, context.suffix.data(), context.suffix.size(), true))
        return false;
    if (builder.misplaced() || builder.tooLarge() || builder.outOfMemory()) return false;
    return frame.last ? builder.closedContext() : builder.sawContextEnd();
}

void runPiece(Piece& piece, const XmlPieceSource& source, const Context& context) noexcept {
    try {
        piece.parsed = parsePiece(piece, source, context);
        // Until the join, the piece holds only what it read.
        if (!piece.frame.first) piece.builder->document().releaseUnusedRoom();
    } catch (...) {
        piece.parsed = false;
    }
}

// ---- The join ----------------------------------------------------------------------------------

// Where each later piece begins, from where each piece's context end tags began in its lines.
void placeLines(std::vector<Piece>& pieces, const Context& context) {
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const Piece& before = pieces[i - 1];
        const XmlTreeBuilder& b = *before.builder;
        const unsigned long line = b.contextEndLine(), column = b.contextEndColumn();
        Piece& p = pieces[i];
        if (i == 1) {
            p.line = line;
            p.column = column;
        } else if (line == 1) {
            p.line = before.line;
            p.column = before.column + column - context.prefixColumns;
        } else {
            p.line = before.line + line - 1;
            p.column = column;
        }
    }
}

// The positions a later piece recorded in its own lines, in the document's.
void placePositions(const Piece& piece, std::uint32_t base, const Context& context,
                    XmlPositions& positions) {
    for (std::size_t i = 0; i < piece.positions.size(); ++i) {
        const XmlPosition local = piece.positions.at(i);
        const unsigned long column = local.column - 1;
        const XmlPosition p =
            local.line == 1
                ? positions.fromParser(piece.line, piece.column + column - context.prefixColumns)
                : positions.fromParser(piece.line + local.line - 1, column);
        positions.set(base + i, p);
    }
}

boost::shared_ptr<XmlElement> join(std::vector<Piece>& pieces, const Context& context,
                                   const XmlReadOptions& options, unsigned threads) {
    XmlTreeBuilder& firstBuilder = *pieces[0].builder;
    XmlDocument& doc = firstBuilder.document();
    std::vector<XmlDocument::PieceJoin> joins(pieces.size());
    std::size_t elements = doc.elementCount(), arena = doc.arenaBytes(),
                occurrences = doc.index().occurrenceCount(), text = doc.textBytes();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        XmlDocument& piece = pieces[i].builder->document();
        XmlDocument::PieceJoin& j = joins[i];
        j.elementBase = static_cast<std::uint32_t>(elements);
        j.arenaBase = static_cast<std::uint32_t>(arena);
        j.occurrenceBase = static_cast<std::uint32_t>(occurrences);
        j.outer = firstBuilder.contextElement(0);
        j.inner = firstBuilder.contextElement(1);
        const NameTable& names = piece.names();
        j.names.resize(names.size());
        for (std::uint32_t id = 0; id < names.size(); ++id)
            j.names[id] = doc.internName(names.text(id), names.length(id));
        elements += piece.elementCount();
        arena += piece.arenaBytes();
        occurrences += pieces[i].builder->indexedAttributes();
        text += piece.textBytes();
        // The whole document's limits, as the read whole checks them.
        if (elements > XmlDocument::MAX_BYTES / 2 || arena > XmlDocument::MAX_BYTES ||
            text > options.textBudget)
            return boost::shared_ptr<XmlElement>();
    }
    doc.sizeForPieces(elements, arena, occurrences, text);
    XmlPositions* positions = options.positions;
    if (positions) positions->resize(elements);
    placeLines(pieces, context);
    // The last piece closed the context: where, in the joined tree.
    const XmlDocument::PieceJoin& lastJoin = joins.back();
    const XmlTreeBuilder& lastBuilder = *pieces.back().builder;
    const std::uint32_t outerEnd = lastJoin.elementBase + lastBuilder.closedContextAt(0);
    const std::uint32_t innerEnd = lastJoin.elementBase + lastBuilder.closedContextAt(1);
    for (XmlDocument::JoinStep step :
         {XmlDocument::JoinStep::elements, XmlDocument::JoinStep::attributes,
          XmlDocument::JoinStep::index})
        runAll(pieces.size() - 1, threads, [&](std::size_t k) {
            const std::size_t i = k + 1;
            doc.joinPiece(pieces[i].builder->document(), joins[i], step);
            if (step != XmlDocument::JoinStep::index) return;
            if (positions) placePositions(pieces[i], joins[i].elementBase, context, *positions);
            pieces[i].builder.reset();
        });
    doc.setSubtreeEnd(lastJoin.outer, outerEnd);
    doc.setSubtreeEnd(lastJoin.inner, innerEnd);
    return firstBuilder.finish();
}

}  // namespace

std::vector<std::size_t> findSplitPoints(const char* data, std::size_t size, std::size_t from,
                                         unsigned pieces, unsigned threads) {
    XmlPieceSource source;
    source.data = data;
    source.size = size;
    return splitPoints(source, from, pieces, threads);
}

boost::shared_ptr<XmlElement> readInPieces(const XmlPieceSource& source, bool index,
                                           const XmlReadOptions& options, unsigned pieceCount,
                                           unsigned threads) {
    boost::shared_ptr<XmlElement> none;
    try {
        const Survey survey = surveyStart(source);
        if (!survey.splittable) return none;
        const std::vector<std::size_t> splits =
            splitPoints(source, survey.firstChild, pieceCount, threads);
        if (splits.empty()) return none;
        const Context context = contextFor(survey);
        const std::vector<std::string>* indexed = index ? &options.indexedAttributes : nullptr;

        std::vector<Piece> pieces(splits.size() + 1);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            Piece& p = pieces[i];
            p.begin = i == 0 ? 0 : splits[i - 1];
            p.end = i < splits.size() ? splits[i] : source.size;
            p.frame.first = i == 0;
            p.frame.last = i + 1 == pieces.size();
            if (!p.frame.first) p.frame.realBegin = static_cast<XML_Index>(context.prefix.size());
            if (!p.frame.last)
                p.frame.realEnd = static_cast<XML_Index>(
                    (p.frame.first ? 0 : context.prefix.size()) + (p.end - p.begin));
        }
        if (options.positions) {
            options.positions->clear();
            char head[3] = {0, 0, 0};
            const std::size_t n = source.size < 3 ? source.size : 3;
            if (readAt(source, 0, head, n)) options.positions->noteFirstBytes(head, n);
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            Piece& p = pieces[i];
            XmlPositions* positions =
                options.positions ? (i == 0 ? options.positions : &p.positions) : nullptr;
            p.builder.reset(new XmlTreeBuilder(i == 0 ? source.size : p.end - p.begin, indexed,
                                               options.textBudget, positions, &p.frame));
        }
        runAll(pieces.size(), threads,
               [&](std::size_t i) { runPiece(pieces[i], source, context); });
        for (const Piece& p : pieces)
            if (!p.parsed) return none;
        return join(pieces, context, options, threads);
    } catch (const std::bad_alloc&) {
        return none;
    } catch (const PiecesFailed&) {
        return none;
    }
}

}  // namespace TarvoHwDb
