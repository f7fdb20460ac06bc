// Builds the element tree from expat's events, for a whole document (XmlReader.cpp) or for one
// piece of a document read in parallel (XmlPieces.cpp), and the parser set-up both share.
#ifndef TARVOHWDB_PLATFORM_XMLTREEBUILDER_H
#define TARVOHWDB_PLATFORM_XMLTREEBUILDER_H

// The entity amplification guard's setters are declared only for a parser built with DTD
// support, as Debian's expat is.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <boost/shared_ptr.hpp>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/XmlDocument.h"
#include "platform/XmlPositions.h"

namespace TarvoHwDb {

// Where a piece of a document stands in the stream its own parser reads: the start tags of its
// context (the document element and the element whose children the pieces split) before
// realBegin, then the piece's own bytes, then from realEnd the context's end tags. The first
// piece has its context's start tags as its own bytes; the last one has its end tags.
struct XmlPieceFrame {
    XML_Index realBegin = 0;
    XML_Index realEnd = LLONG_MAX;
    bool first = false;
    bool last = false;
};

class XmlTreeBuilder {
public:
    // With indexed given, the attributes of those names are indexed; with positions given, each
    // element's start-tag position is recorded there. The attribute texts together may take at
    // most textBudget bytes. With piece given, the tree is that piece's: a piece after the first
    // indexes nothing (the joined tree does) and takes the context's tags as its frame says.
    XmlTreeBuilder(std::size_t expectedBytes, const std::vector<std::string>* indexed,
                   std::size_t textBudget, XmlPositions* positions = nullptr,
                   const XmlPieceFrame* piece = nullptr)
        : m_doc(new XmlDocument), m_textBudget(textBudget), m_positions(positions), m_piece(piece) {
        const bool later = piece && !piece->first;
        m_doc->reserveFor(expectedBytes, indexed != nullptr && !later);
        if (positions) positions->reserve(expectedBytes / 48 + 16);
        if (later) m_open = {XmlDocument::CONTEXT_OUTER, XmlDocument::CONTEXT_INNER};
        if (!indexed) return;
        // A later piece's names start with the indexed ones, in the same order, so that its
        // first ids are the joined tree's.
        for (const std::string& name : *indexed) {
            const std::uint32_t id = m_doc->internName(name.data(), name.size());
            if (!later) m_doc->indexAttribute(id);
        }
        if (later) m_indexedNames = static_cast<std::uint32_t>(indexed->size());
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
    XmlDocument& document() { return *m_doc; }

    // ---- For a piece ----
    // Whether the piece broke its frame: it closed its context before its end, or its context
    // was not open where its end tags came.
    bool misplaced() const { return m_misplaced; }
    // Whether the context's end tags came (for every piece but the last).
    bool sawContextEnd() const { return m_contextEndLine != 0; }
    // The parser's line and column (from 0) where the context's end tags began: where the next
    // piece begins, in this piece's own lines.
    unsigned long contextEndLine() const { return m_contextEndLine; }
    unsigned long contextEndColumn() const { return m_contextEndColumn; }
    // The first piece's elements that stand for the context: the document element and the
    // element the pieces split.
    std::uint32_t contextElement(int level) const { return m_context[level]; }
    // For the last piece: this piece's element count when it closed the context element of
    // level (0 the document element, 1 the inner one); 0 until then.
    std::uint32_t closedContextAt(int level) const { return m_closedAt[level]; }
    bool closedContext() const { return m_closed == 2; }
    // For a piece after the first: its attributes of indexed names.
    std::size_t indexedAttributes() const { return m_indexedAttributes; }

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

    void stop() { XML_StopParser(m_parser, XML_FALSE); }

    // Allocation failure must not unwind through the parser's C frames: it is noted, the
    // parser stopped, and the load fails once the parser has returned.
    void start(const XML_Char* name, const XML_Char** atts) {
        if (m_outOfMemory) return;  // callbacks may still come after the parser is stopped
        // A piece's context start tags stand before its own bytes.
        if (m_piece && XML_GetCurrentByteIndex(m_parser) < m_piece->realBegin) return;
        try {
            addElement(name, atts);
        } catch (const std::bad_alloc&) {
            m_outOfMemory = true;
            stop();
        }
    }

    void addElement(const XML_Char* name, const XML_Char** atts) {
        if (!m_doc->hasRoom()) {
            m_tooLarge = true;
            stop();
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
                stop();
                return;
            }
            const std::uint32_t id = nameId(atts[0]);
            if (id < m_indexedNames) ++m_indexedAttributes;
            m_doc->addAttribute(self, id, atts[1], length);
        }
    }

    // Whether count more bytes fit beside the used ones within budget, without forming a sum
    // that could wrap.
    static bool fits(std::size_t used, std::size_t count, std::size_t budget) {
        return used <= budget && count <= budget - used;
    }

    void end() {
        if (m_tooLarge || m_outOfMemory || m_misplaced) return;
        if (m_piece && !pieceEnd()) return;
        m_doc->closeElement(m_open.back());
        m_open.pop_back();
    }

    // A piece's end tag: whether it closes one of the piece's own elements.
    bool pieceEnd() {
        if (XML_GetCurrentByteIndex(m_parser) >= m_piece->realEnd) {
            if (m_contextEndLine == 0) noteContextEnd();
            return false;
        }
        const std::uint32_t top = m_open.back();
        if (top != XmlDocument::CONTEXT_OUTER && top != XmlDocument::CONTEXT_INNER) return true;
        // Only the last piece may close its context, and the pieces after the one that did
        // would stand in another.
        if (!m_piece->last) return misplace();
        m_closedAt[top == XmlDocument::CONTEXT_OUTER ? 0 : 1] = m_doc->elementCount();
        ++m_closed;
        m_open.pop_back();
        return false;
    }

    // The context's end tags begin: exactly the context must be open.
    void noteContextEnd() {
        m_contextEndLine = XML_GetCurrentLineNumber(m_parser);
        m_contextEndColumn = XML_GetCurrentColumnNumber(m_parser);
        if (m_open.size() != 2) {
            misplace();
            return;
        }
        m_context[0] = m_open[0];
        m_context[1] = m_open[1];
        const bool markers =
            m_open[0] == XmlDocument::CONTEXT_OUTER && m_open[1] == XmlDocument::CONTEXT_INNER;
        if (markers == m_piece->first) misplace();
    }

    bool misplace() {
        m_misplaced = true;
        stop();
        return false;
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
    const XmlPieceFrame* m_piece;
    bool m_misplaced = false;
    unsigned long m_contextEndLine = 0;
    unsigned long m_contextEndColumn = 0;
    std::uint32_t m_context[2] = {0, 0};
    std::uint32_t m_closedAt[2] = {0, 0};
    int m_closed = 0;
    std::uint32_t m_indexedNames = 0;
    std::size_t m_indexedAttributes = 0;
};

// A parser that allocates through operator new like the rest of the load, so running out of
// memory anywhere in a load is one failure with one answer; freed with the handle.
struct ParserHandle {
    XML_Parser parser;
    ParserHandle();
    ~ParserHandle();
    ParserHandle(const ParserHandle&) = delete;
    ParserHandle& operator=(const ParserHandle&) = delete;
};

// Sets parser up to feed builder, with the reader's limits: no external entity, no parameter
// entity, the amplification guard.
void setUpParser(XML_Parser parser, XmlTreeBuilder& builder);

// How much to hand the parser next, having fed it fed bytes (a token longer than a chunk is
// handed over in growing steps, so its re-scans stay linear).
std::size_t nextChunk(XML_Parser parser, std::size_t fed);

}  // namespace TarvoHwDb

#endif
