// The loaded element tree: immutable once XmlReader has built it, so any number of threads may
// read it at once. Elements are stored in document (pre)order in one array, attributes in one
// array, attribute texts in one NUL-separated arena, names interned once (NameTable.h); the
// attribute index (XmlIndex.h) and the path queries (XmlQuery.h) work on it.
#ifndef TARVOHWDB_PLATFORM_XMLDOCUMENT_H
#define TARVOHWDB_PLATFORM_XMLDOCUMENT_H

#include <TarvoHwDb/StringBase.h>

#include <cstddef>
#include <cstdint>
#include <vector>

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
    std::uint32_t m_firstAttr;  // attributes are [m_firstAttr, next element's m_firstAttr)
    std::uint32_t m_end;        // one past the last element of this subtree
    std::uint32_t m_parent;     // NONE for the document element
};

// The whole tree, owned through the document element's shared pointer. Elements and
// attributes are named by their place in the arrays.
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
    std::uint32_t attrBegin(std::uint32_t e) const { return m_elements[e].m_firstAttr; }
    std::uint32_t attrEnd(std::uint32_t e) const {
        return e + 1 < m_elements.size() ? m_elements[e + 1].m_firstAttr
                                         : static_cast<std::uint32_t>(m_attrs.size());
    }
    std::uint32_t attrName(std::uint32_t a) const { return m_attrs[a].name; }
    const char* attrValue(std::uint32_t a) const { return m_arena.data() + m_attrs[a].value; }
    // The value of attribute id name on element e, or null. Inline: index probes and path
    // steps call it for every candidate.
    const char* findAttribute(std::uint32_t e, std::uint32_t name) const {
        for (std::uint32_t a = attrBegin(e), end = attrEnd(e); a != end; ++a)
            if (m_attrs[a].name == name) return attrValue(a);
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
    // Whether the tree's 32-bit offsets leave room for another element and its attributes.
    bool hasRoom() const;
    // The bytes its attribute texts take so far, terminating NULs included.
    std::size_t textBytes() const { return m_arena.size(); }
    // Appends an element as the last child of parent (NONE for the document element) and
    // returns it; its attributes follow, then its children, then closeElement.
    std::uint32_t openElement(std::uint32_t name, std::uint32_t parent);
    void addAttribute(std::uint32_t element, std::uint32_t name, const char* value,
                      std::size_t length);
    void closeElement(std::uint32_t element);
    // Once the document element is closed: gives back unused room and builds the index.
    void finish();
    // The document element, for the shared pointer that hands out the finished tree.
    XmlElement& documentElement() { return m_elements.front(); }

private:
    NameTable m_names;
    std::vector<XmlElement> m_elements;
    // An attribute: its interned name and where its value starts in m_arena. Name and value
    // offset sit side by side, so reading one attribute touches one place.
    struct Attribute {
        std::uint32_t name;
        std::uint32_t value;
    };
    std::vector<Attribute> m_attrs;
    std::vector<char> m_arena;
    XmlIndex m_index;
};

}  // namespace TarvoHwDb

#endif
