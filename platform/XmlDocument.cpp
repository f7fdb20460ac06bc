#include "platform/XmlDocument.h"

#include <cstring>

#include "platform/MemoryAdvice.h"

namespace TarvoHwDb {

const std::uint32_t XmlDocument::NONE;
const std::uint32_t XmlDocument::NAME_BYTES;
const std::uint32_t XmlDocument::HEADER_BYTES;
const unsigned char XmlDocument::LONG_VALUE;
const std::uint32_t XmlDocument::CONTEXT_OUTER;
const std::uint32_t XmlDocument::CONTEXT_INNER;

// ---- XmlElement -----------------------------------------------------------------------------

const char* XmlElement::getAttribute(const char* name) const {
    if (!name) return nullptr;
    const std::uint32_t self = m_doc->indexOf(*this);
    for (std::uint32_t a = m_doc->attrBegin(self), end = m_doc->attrEnd(self); a != end;
         a = m_doc->nextAttr(a))
        if (std::strcmp(m_doc->names().text(m_doc->attrName(a)), name) == 0)
            return m_doc->attrValue(a);
    return nullptr;
}

const char* XmlElement::getName() const {
    return m_doc->names().text(m_name);
}

std::size_t XmlElement::getAttributeCount() const {
    const std::uint32_t self = m_doc->indexOf(*this);
    std::size_t count = 0;
    for (std::uint32_t a = m_doc->attrBegin(self), end = m_doc->attrEnd(self); a != end;
         a = m_doc->nextAttr(a))
        ++count;
    return count;
}

namespace {

// Where element e's i-th attribute starts; end when there is none.
std::uint32_t nthAttribute(const XmlDocument& doc, std::uint32_t e, std::size_t i,
                           std::uint32_t end) {
    std::uint32_t a = doc.attrBegin(e);
    for (; a != end && i > 0; --i) a = doc.nextAttr(a);
    return a;
}

}  // namespace

const char* XmlElement::getAttributeName(std::size_t i) const {
    const std::uint32_t self = m_doc->indexOf(*this), end = m_doc->attrEnd(self);
    const std::uint32_t a = nthAttribute(*m_doc, self, i, end);
    return a == end ? nullptr : m_doc->names().text(m_doc->attrName(a));
}

const char* XmlElement::getAttributeValue(std::size_t i) const {
    const std::uint32_t self = m_doc->indexOf(*this), end = m_doc->attrEnd(self);
    const std::uint32_t a = nthAttribute(*m_doc, self, i, end);
    return a == end ? nullptr : m_doc->attrValue(a);
}

XmlElementList XmlElement::getChildren() const {
    XmlElementList children;
    for (std::uint32_t c = m_doc->indexOf(*this) + 1; c < m_end; c = m_doc->subtreeEnd(c))
        children.push_back(&m_doc->element(c));
    return children;
}

// ---- XmlDocument: building ------------------------------------------------------------------

// Rough shares of a typical description; reserved memory that stays unused costs no resident
// pages.
void XmlDocument::reserveFor(std::size_t expectedBytes, bool indexed, bool lasting) {
    m_elements.reserve(expectedBytes / 48 + 16);
    m_arena.reserve(expectedBytes / 2 + expectedBytes / 4 + 64);
    if (!lasting) return;  // a piece's pages are given back one by one as it is joined
    preferHugePages(m_elements);
    preferHugePages(m_arena);
    if (indexed) m_index.reserve(expectedBytes / 48 + 16);
}

void XmlDocument::finish() {
    releaseRoomPastEnd(m_elements);  // before the index's tables add to the peak
    releaseRoomPastEnd(m_arena);
    m_index.releaseUnusedRoom();
    m_index.build(*this);
}

// ---- XmlDocument: joining pieces ---------------------------------------------------------------

void XmlDocument::sizeForPieces(std::size_t elements, std::size_t arenaBytes,
                                std::size_t occurrences, std::size_t textBytes) {
    m_elements.resize(elements);
    m_arena.resize(arenaBytes);
    m_index.placeOccurrences(occurrences);
    m_textBytes = textBytes;
}

namespace {

std::uint32_t parentInJoin(std::uint32_t parent, const XmlDocument::PieceJoin& join) {
    if (parent == XmlDocument::CONTEXT_OUTER) return join.outer;
    if (parent == XmlDocument::CONTEXT_INNER) return join.inner;
    return parent + join.elementBase;
}

}  // namespace

// Block by block, so that what was copied is given back before the next block is touched: the
// joined tree's peak is the whole tree and a few blocks, never two trees.
void XmlDocument::joinPiece(XmlDocument& piece, const PieceJoin& join) {
    const std::uint32_t count = piece.elementCount();
    const std::uint32_t BLOCK = 1u << 13;
    std::uint32_t place = join.occurrenceBase;
    for (std::uint32_t b = 0; b < count; b += BLOCK) {
        const std::uint32_t e = count - b < BLOCK ? count : b + BLOCK;
        const std::uint32_t from = piece.attrBegin(b), to = piece.attrEnd(e - 1);
        std::memcpy(m_arena.data() + join.arenaBase + from, piece.m_arena.data() + from, to - from);
        for (std::uint32_t i = b; i < e; ++i) {
            const XmlElement& source = piece.m_elements[i];
            XmlElement& target = m_elements[join.elementBase + i];
            target.m_doc = this;
            target.m_name = join.names[source.m_name];
            target.m_firstAttr = source.m_firstAttr + join.arenaBase;
            target.m_end = source.m_end + join.elementBase;
            target.m_parent = parentInJoin(source.m_parent, join);
            for (std::uint32_t a = piece.attrBegin(i), end = piece.attrEnd(i); a != end;
                 a = piece.nextAttr(a)) {
                const std::uint32_t name = join.names[piece.attrName(a)];
                const std::uint32_t at = a + join.arenaBase;
                std::memcpy(m_arena.data() + at, &name, NAME_BYTES);
                if (m_index.isIndexed(name))
                    m_index.setOccurrence(place++, join.elementBase + i, target.m_parent,
                                          target.m_name, name, attrValue(at), attrLength(at));
            }
        }
        releaseWholePages(piece.m_elements.data(), b * sizeof(XmlElement), e * sizeof(XmlElement));
        releaseWholePages(piece.m_arena.data(), from, to);
    }
}

}  // namespace TarvoHwDb
