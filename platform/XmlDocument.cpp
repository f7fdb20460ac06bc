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
const std::uint32_t XmlDocument::JOIN_BLOCK;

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
void XmlDocument::reserveFor(std::size_t expectedBytes, bool indexed) {
    m_elements.reserve(expectedBytes / 48 + 16);
    m_arena.resize(expectedBytes / 2 + expectedBytes / 4 + 64);  // room, its bytes unset
    if (indexed) m_index.reserve(expectedBytes / 48 + 16);
}

// Doubles the room (at least): the tree grows past what the file size promised.
void XmlDocument::growArena(std::size_t bytes) {
    const std::size_t room = m_arena.size();
    m_arena.resize(room + (bytes > room ? bytes : room));
}

void XmlDocument::finish() {
    releaseRoomPastEnd(m_elements);  // before the index's tables add to the peak
    releaseRoomPastEnd(m_arena.data(), m_arenaUsed, m_arena.size());
    m_arena.resize(m_arenaUsed);
    m_index.releaseUnusedRoom();
    m_index.build(*this);
}

// ---- XmlDocument: joining pieces ---------------------------------------------------------------

void XmlDocument::sizeForPieces(std::size_t elements, std::size_t arenaBytes,
                                std::size_t occurrences, std::size_t textBytes) {
    m_elements.resize(elements);
    if (m_arena.size() < arenaBytes) m_arena.resize(arenaBytes);
    m_arenaUsed = arenaBytes;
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

// Block by block, so that what was copied is given back before the next block is touched; and
// one array at a time over all pieces, so that the room a system that backs large allocations
// with huge pages on its own holds ahead of what the threads wrote adds to the peak for one array
// only: the joined tree peaks where the tree read whole does.
void XmlDocument::joinPiece(XmlDocument& piece, const PieceJoin& join, JoinStep step) {
    switch (step) {
        case JoinStep::elements: joinElements(piece, join); break;
        case JoinStep::attributes: joinAttributes(piece, join); break;
        case JoinStep::index: indexPiece(piece.elementCount(), join); break;
    }
}

void XmlDocument::joinElements(XmlDocument& piece, const PieceJoin& join) {
    const std::uint32_t count = piece.elementCount();
    for (std::uint32_t b = 0; b < count; b += JOIN_BLOCK) {
        const std::uint32_t e = count - b < JOIN_BLOCK ? count : b + JOIN_BLOCK;
        for (std::uint32_t i = b; i < e; ++i) {
            const XmlElement& source = piece.m_elements[i];
            XmlElement& target = m_elements[join.elementBase + i];
            target.m_doc = this;
            target.m_name = join.names[source.m_name];
            target.m_firstAttr = source.m_firstAttr + join.arenaBase;
            target.m_end = source.m_end + join.elementBase;
            target.m_parent = parentInJoin(source.m_parent, join);
        }
        releaseWholePages(piece.m_elements.data(), b * sizeof(XmlElement), e * sizeof(XmlElement));
    }
}

void XmlDocument::joinAttributes(XmlDocument& piece, const PieceJoin& join) {
    const std::uint32_t size = static_cast<std::uint32_t>(piece.m_arenaUsed);
    const std::uint32_t BYTES = JOIN_BLOCK * 32;
    std::uint32_t a = 0;  // the next attribute to rename, in the piece's offsets
    for (std::uint32_t from = 0; from < size;) {
        const std::uint32_t to = size - from < BYTES ? size : from + BYTES;
        std::memcpy(m_arena.data() + join.arenaBase + from, piece.m_arena.data() + from, to - from);
        // Every attribute whose header the block holds whole takes this tree's name id.
        for (; a + HEADER_BYTES <= to; a = piece.nextAttr(a)) {
            const std::uint32_t name = join.names[piece.attrName(a)];
            std::memcpy(m_arena.data() + join.arenaBase + a, &name, NAME_BYTES);
        }
        releaseWholePages(piece.m_arena.data(), from, a < to ? a : to);
        from = to;
    }
}

void XmlDocument::indexPiece(std::uint32_t count, const PieceJoin& join) {
    std::uint32_t place = join.occurrenceBase;
    for (std::uint32_t e = join.elementBase, end = join.elementBase + count; e < end; ++e)
        for (std::uint32_t a = attrBegin(e), last = attrEnd(e); a != last; a = nextAttr(a)) {
            const std::uint32_t name = attrName(a);
            if (m_index.isIndexed(name))
                m_index.setOccurrence(place++, e, m_elements[e].m_parent, m_elements[e].m_name,
                                      name, attrValue(a), attrLength(a));
        }
}

}  // namespace TarvoHwDb
