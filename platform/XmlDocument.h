// The loaded element tree: immutable after XmlReader builds it, so any number of threads may
// read it at once. Elements are stored in document (pre)order in one array, attributes in two
// parallel arrays, attribute texts in one NUL-separated arena, names interned once.
#ifndef TARVOHWDB_PLATFORM_XMLDOCUMENT_H
#define TARVOHWDB_PLATFORM_XMLDOCUMENT_H

#include <TarvoHwDb/StringBase.h>

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TarvoHwDb {

class XmlDocument;
class XmlElement;

// Whether the NUL-terminated stored text equals the length bytes at value. Never reads past
// stored's terminator, even when value holds a NUL.
inline bool textEquals(const char* stored, const char* value, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (stored[i] == '\0' || stored[i] != value[i]) return false;
    return stored[length] == '\0';
}

typedef std::vector<const XmlElement*> XmlElementList;  // matches of a path query, in order
typedef boost::shared_ptr<XmlElementList> XmlElementListPtr;

// Interned names: id by text and text by id, open addressing over FNV-1a hashes.
class NameTable {
public:
    static const std::uint32_t NONE = 0xFFFFFFFFu;

    NameTable();
    std::uint32_t find(const char* text, std::size_t length) const;  // NONE when unknown
    std::uint32_t intern(const char* text, std::size_t length);
    const char* text(std::uint32_t id) const { return m_texts[id].c_str(); }
    std::size_t size() const { return m_texts.size(); }

private:
    void grow();

    struct Slot {
        std::uint32_t id;    // NONE when empty
        std::uint32_t hash;  // of the name: most probes end without a text comparison
    };

    std::vector<std::string> m_texts;
    std::vector<Slot> m_slots;
};

// One element of the tree. Elements are reached only through the tree that owns them and
// live as long as a shared pointer to its document element is held.
class XmlElement {
public:
    // The value of attribute name, or null when the element has no such attribute.
    const char* getAttribute(const char* name) const;
    // The elements that path (child names joined by "/", each step with an optional
    // [@A = v], [(@A = v)] or [(@A = v) and (@B = w) ...] predicate) selects below this one,
    // in document order. Never null; empty when nothing matches or the path does not parse.
    XmlElementListPtr query(const StringBase& path) const;
    // The first element that query(path) would return, or null. Found depth first without
    // building the list, so it costs what the elements before that match cost.
    const XmlElement* queryFirst(const StringBase& path) const;

    const char* getName() const;                         // the element's name
    std::size_t getAttributeCount() const;               // attributes, in document order
    const char* getAttributeName(std::size_t i) const;   // null past the end
    const char* getAttributeValue(std::size_t i) const;  // null past the end
    XmlElementList getChildren() const;                  // child elements, in document order

private:
    friend class XmlDocument;
    friend class XmlTreeBuilder;
    friend class XmlQueryRunner;

    const XmlDocument* m_doc;
    std::uint32_t m_name;       // interned element name
    std::uint32_t m_firstAttr;  // attributes are [m_firstAttr, next element's m_firstAttr)
    std::uint32_t m_end;        // one past the last element of this subtree
    std::uint32_t m_parent;     // NONE for the document element
};

// The whole tree, owned through the document element's shared pointer.
class XmlDocument {
public:
    static const std::uint32_t NONE = NameTable::NONE;

    std::uint32_t indexOf(const XmlElement& e) const {
        return static_cast<std::uint32_t>(&e - m_elements.data());
    }
    const XmlElement& element(std::uint32_t i) const { return m_elements[i]; }
    std::uint32_t attrBegin(std::uint32_t e) const { return m_elements[e].m_firstAttr; }
    std::uint32_t attrEnd(std::uint32_t e) const {
        return e + 1 < m_elements.size() ? m_elements[e + 1].m_firstAttr
                                         : static_cast<std::uint32_t>(m_attrs.size());
    }
    std::uint32_t attrName(std::uint32_t a) const { return m_attrs[a].name; }
    const char* attrValue(std::uint32_t a) const { return m_arena.data() + m_attrs[a].value; }
    // The value of attribute id name on element e, or null.
    const char* findAttribute(std::uint32_t e, std::uint32_t name) const;
    const NameTable& names() const { return m_names; }

    bool isIndexed(std::uint32_t attrName) const {
        return attrName < m_indexOrdinal.size() && m_indexOrdinal[attrName] != 0;
    }
    // The children of parent named childName whose attribute attrName is exactly value, in
    // document order, one at a time, so a walk may stop early: firstIndexed gives the first
    // one's place in the index (NONE when there is none), indexedElement the child at a place
    // and nextIndexed the place of the next such child (NONE after the last). Only for an
    // attribute that isIndexed.
    std::uint32_t firstIndexed(std::uint32_t parent, std::uint32_t childName,
                               std::uint32_t attrName, const char* value,
                               std::size_t length) const {
        return findChain(parent, childName, attrName, value, length);
    }
    std::uint32_t indexedElement(std::uint32_t place) const { return m_index[place].elem; }
    std::uint32_t nextIndexed(std::uint32_t place) const { return m_index[place].next; }

private:
    friend class XmlTreeBuilder;

    std::uint32_t findChain(std::uint32_t parent, std::uint32_t childName, std::uint32_t attrName,
                            const char* value, std::size_t length) const;
    bool headMatches(std::uint32_t occ, std::uint32_t parent, std::uint32_t childName,
                     std::uint32_t attrName, const char* value, std::size_t length) const;
    // The hash of an index key, as loading records it and lookups recompute it.
    static std::uint32_t keyHash(std::uint32_t parent, std::uint32_t childName,
                                 std::uint32_t attrName, const char* value, std::size_t length);
    // Links the occurrences that loading recorded into chains and fills the slot table.
    void buildIndex();
    // Asks the system to back the large arrays with huge pages: lookups jump across them at
    // random, and on a large description page-table walks would otherwise dominate.
    // Runs once their room is reserved, before they fill.
    void preferHugePages() const;
    // After the load: what the arrays reserved and did not use leaves memory.
    void releaseUnusedRoom() const;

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

    // Index of (parent, child name, attribute name, value) -> children in document order.
    // Loading records one occurrence per indexed attribute, in document order.
    std::vector<std::uint8_t> m_indexOrdinal;  // per name id: 1 + its place among the indexed
    // The slot table, in two arrays: per slot a 16-bit tag (0 when empty; else 8 bits of the
    // key's hash above the ordinal of its attribute name) and the key's first occurrence.
    // Probes read the small tag array and touch the tree only when a tag agrees.
    std::vector<std::uint16_t> m_indexTags;
    std::vector<std::uint32_t> m_indexSlots;
    // An occurrence: the child element, and the next occurrence of its key or NONE (while
    // loading, the hash of its key).
    struct Occurrence {
        std::uint32_t elem;
        std::uint32_t next;
    };
    std::vector<Occurrence> m_index;
};

}  // namespace TarvoHwDb

#endif
