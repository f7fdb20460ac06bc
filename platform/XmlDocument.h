// The loaded element tree: immutable once XmlReader has built it, so any number of threads may
// read it at once. Elements are stored in document (pre)order in one array, their attributes in
// one arena (each its name id, its length and its NUL-terminated value, an element's side by
// side), names interned once (NameTable.h); the attribute index (XmlIndex.h) and the path
// queries (XmlQuery.h) work on it.
#ifndef TARVOHWDB_PLATFORM_XMLDOCUMENT_H
#define TARVOHWDB_PLATFORM_XMLDOCUMENT_H

#include <TarvoHwDb/StringBase.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/MemoryAdvice.h"
#include "platform/NameTable.h"
#include "platform/XmlIndex.h"
#include "platform/XmlQuery.h"

namespace TarvoHwDb {

class XmlDocument;

// Whether the NUL-terminated stored text equals the length bytes at value. Never reads past
// stored's terminator, even when value holds a NUL.
inline bool textEquals(const char* stored, const char* value, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (stored[i] == '\0' || stored[i] != value[i]) return false;
    return stored[length] == '\0';
}

// One element of the tree. Elements are reached only through the tree that owns them and
// live as long as a shared pointer to its document element is held.
class XmlElement : public XmlPathQueries {
public:
    // The value of attribute name, or null when the element has no such attribute.
    const char* getAttribute(const char* name) const;

    const char* getName() const;
    std::size_t getAttributeCount() const;               // attributes, in document order
    const char* getAttributeName(std::size_t i) const;   // null past the end
    const char* getAttributeValue(std::size_t i) const;  // null past the end
    XmlElementList getChildren() const;                  // child elements, in document order

    const XmlDocument& document() const { return *m_doc; }  // the tree it belongs to

private:
    friend class XmlDocument;

    const XmlDocument* m_doc;
    std::uint32_t m_name;       // interned element name
    std::uint32_t m_firstAttr;  // its attributes are the arena's [m_firstAttr, next element's)
    std::uint32_t m_end;        // one past the last element of this subtree
    std::uint32_t m_parent;     // NONE for the document element
};

// The whole tree, owned through the document element's shared pointer. Elements are named by
// their place in the element array, attributes by where they start in the arena.
class XmlDocument {
public:
    static const std::uint32_t NONE = NameTable::NONE;

    // The most bytes one document may hold: its file, and its tree's texts once entities are
    // expanded. The tree addresses its parts with 32-bit offsets; this stays well under them.
    static constexpr std::size_t MAX_BYTES = 0xF0000000u;

    // ---- Reading ----
    std::uint32_t elementCount() const { return static_cast<std::uint32_t>(m_elements.size()); }
    const XmlElement& element(std::uint32_t e) const { return m_elements[e]; }
    std::uint32_t indexOf(const XmlElement& e) const {
        return static_cast<std::uint32_t>(&e - m_elements.data());
    }
    std::uint32_t nameOf(std::uint32_t e) const { return m_elements[e].m_name; }
    std::uint32_t parentOf(std::uint32_t e) const { return m_elements[e].m_parent; }
    // One past the last element of e's subtree: e's children start at e + 1, and each next
    // sibling at the subtree end of the one before.
    std::uint32_t subtreeEnd(std::uint32_t e) const { return m_elements[e].m_end; }
    // An element's attributes, in document order: from attrBegin, each next one at nextAttr of
    // the one before, until attrEnd.
    std::uint32_t attrBegin(std::uint32_t e) const { return m_elements[e].m_firstAttr; }
    std::uint32_t attrEnd(std::uint32_t e) const {
        return e + 1 < m_elements.size() ? m_elements[e + 1].m_firstAttr
                                         : static_cast<std::uint32_t>(m_arenaUsed);
    }
    std::uint32_t attrName(std::uint32_t a) const {
        std::uint32_t name;
        std::memcpy(&name, m_arena.data() + a, sizeof name);
        return name;
    }
    const char* attrValue(std::uint32_t a) const { return m_arena.data() + a + HEADER_BYTES; }
    std::uint32_t nextAttr(std::uint32_t a) const {
        return a + HEADER_BYTES + static_cast<std::uint32_t>(attrLength(a)) + 1;
    }
    std::size_t attrLength(std::uint32_t a) const {  // of the value, without its NUL
        const unsigned char shortLength = static_cast<unsigned char>(m_arena[a + NAME_BYTES]);
        return shortLength < LONG_VALUE ? shortLength : std::strlen(attrValue(a));
    }
    // The value of attribute id name on element e, or null. Inline: index probes and path
    // steps call it for every candidate.
    const char* findAttribute(std::uint32_t e, std::uint32_t name) const {
        for (std::uint32_t a = attrBegin(e), end = attrEnd(e); a != end; a = nextAttr(a))
            if (attrName(a) == name) return attrValue(a);
        return nullptr;
    }
    const NameTable& names() const { return m_names; }
    const XmlIndex& index() const { return m_index; }

    // ---- Building, for XmlReader only: the tree grows in document order ----
    // Reserves room for a document of about expectedBytes; with indexed, for its index too.
    void reserveFor(std::size_t expectedBytes, bool indexed);
    std::uint32_t internName(const char* text, std::size_t length) {
        return m_names.intern(text, length);
    }
    // Indexes the attribute of this name from now on (XmlIndex::indexAttribute).
    void indexAttribute(std::uint32_t name) { m_index.indexAttribute(name); }
    // Whether the document limit leaves room for another element; hasRoomForAttribute, for an
    // attribute whose value is length bytes. Entity expansion can make a document grow past
    // what its file size promises, so the limit is checked as the tree grows.
    bool hasRoom() const { return m_arenaUsed <= MAX_BYTES && m_elements.size() <= MAX_BYTES / 2; }
    bool hasRoomForAttribute(std::size_t length) const {
        const std::size_t room = MAX_BYTES - HEADER_BYTES - 1, used = m_arenaUsed;
        return used <= room && length <= room - used;
    }
    // The bytes its attribute texts take so far, terminating NULs included.
    std::size_t textBytes() const { return m_textBytes; }
    // Appends an element as the last child of parent (NONE for the document element) and
    // returns it; its attributes follow, then its children, then closeElement. Inline, as the
    // reader calls them for every element and attribute.
    std::uint32_t openElement(std::uint32_t name, std::uint32_t parent) {
        const std::uint32_t self = static_cast<std::uint32_t>(m_elements.size());
        XmlElement e;
        e.m_doc = this;
        e.m_name = name;
        e.m_firstAttr = static_cast<std::uint32_t>(m_arenaUsed);
        e.m_end = 0;
        e.m_parent = parent;
        m_elements.push_back(e);
        return self;
    }
    void addAttribute(std::uint32_t element, std::uint32_t name, const char* value,
                      std::size_t length) {
        char header[HEADER_BYTES];
        std::memcpy(header, &name, NAME_BYTES);
        header[NAME_BYTES] = static_cast<char>(length < LONG_VALUE ? length : LONG_VALUE);
        const std::size_t at = m_arenaUsed, bytes = HEADER_BYTES + length + 1;
        if (m_arena.size() - at < bytes) growArena(bytes);
        m_arenaUsed = at + bytes;
        char* place = m_arena.data() + at;
        std::memcpy(place, header, HEADER_BYTES);
        std::memcpy(place + HEADER_BYTES, value, length + 1);
        m_textBytes += length + 1;
        if (m_index.isIndexed(name)) {
            const XmlElement& e = m_elements[element];
            m_index.record(element, e.m_parent, e.m_name, name, value, length);
        }
    }
    void closeElement(std::uint32_t element) {
        m_elements[element].m_end = static_cast<std::uint32_t>(m_elements.size());
    }
    // Once the document element is closed: gives back unused room and builds the index.
    void finish();
    // The document element, for the shared pointer that hands out the finished tree.
    XmlElement& documentElement() { return m_elements.front(); }

    // ---- Joining, for XmlReader's read in pieces: this tree is the first piece ----
    // A later piece is read inside its parents, the document element and the element whose
    // children the pieces split; its elements name them by these markers.
    static const std::uint32_t CONTEXT_OUTER = NONE - 2;
    static const std::uint32_t CONTEXT_INNER = NONE - 1;
    // Where a piece goes in the joined tree, and how its names and parents become this tree's.
    struct PieceJoin {
        std::uint32_t elementBase = 0;       // this tree's index of the piece's first element
        std::uint32_t arenaBase = 0;         // where its attributes start in this tree's arena
        std::uint32_t occurrenceBase = 0;    // its first indexed attribute's place in the index
        std::vector<std::uint32_t> names;    // by the piece's name id: this tree's
        std::uint32_t outer = 0, inner = 0;  // this tree's elements behind the context markers
    };
    std::size_t arenaBytes() const { return m_arenaUsed; }
    // Sizes the arrays for the joined tree, the new room unset until joinPiece fills it.
    void sizeForPieces(std::size_t elements, std::size_t arenaBytes, std::size_t occurrences,
                       std::size_t textBytes);
    // Gives back the room reserved past what the tree holds (a piece's, before its join).
    void releaseUnusedRoom() const {
        releaseRoomPastEnd(m_elements);
        releaseRoomPastEnd(m_arena.data(), m_arenaUsed, m_arena.size());
    }
    // Copies piece into its place, giving back the piece's pages as it goes, in three steps
    // taken one after the other for all pieces: the elements, then the attributes (both from
    // the piece), then the index's occurrences (from this tree). Pieces may be joined at once
    // from several threads: each writes only its own places.
    enum class JoinStep { elements, attributes, index };
    void joinPiece(XmlDocument& piece, const PieceJoin& join, JoinStep step);
    // The subtree of e ends before element end (for the context elements, which the last
    // piece closes).
    void setSubtreeEnd(std::uint32_t e, std::uint32_t end) { m_elements[e].m_end = end; }

private:
    void joinElements(XmlDocument& piece, const PieceJoin& join);
    void joinAttributes(XmlDocument& piece, const PieceJoin& join);
    void indexPiece(std::uint32_t count, const PieceJoin& join);
    static const std::uint32_t JOIN_BLOCK = 1u << 13;  // elements

    NameTable m_names;
    std::vector<XmlElement, UnsetOnResize<XmlElement> > m_elements;
    // The attributes: per attribute its interned name (NAME_BYTES, native order, unaligned),
    // its value's length in one byte (LONG_VALUE for any from LONG_VALUE on) and its value with
    // a NUL, so that reading one attribute touches one place, passing over one costs no scan of
    // its text, and the tree keeps no table of attributes beside their texts.
    static const std::uint32_t NAME_BYTES = sizeof(std::uint32_t);
    static const std::uint32_t HEADER_BYTES = NAME_BYTES + 1;
    static const unsigned char LONG_VALUE = 0xFF;
    // Sized to its room, which it fills up to m_arenaUsed: appending an attribute is a compare
    // and two copies.
    std::vector<char, UnsetOnResize<char> > m_arena;
    std::size_t m_arenaUsed = 0;
    void growArena(std::size_t bytes);
    std::size_t m_textBytes = 0;  // the values' share of the arena, NULs included
    XmlIndex m_index;
};

}  // namespace TarvoHwDb

#endif
