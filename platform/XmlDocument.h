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

    std::vector<std::string> m_texts;
    std::vector<std::uint32_t> m_slots;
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

    const char* getName() const;               // the element's name
    std::size_t getAttributeCount() const;     // attributes, in document order
    const char* getAttributeName(std::size_t i) const;   // null past the end
    const char* getAttributeValue(std::size_t i) const;  // null past the end
    XmlElementList getChildren() const;        // child elements, in document order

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
                                         : static_cast<std::uint32_t>(m_attrNames.size());
    }
    std::uint32_t attrName(std::uint32_t a) const { return m_attrNames[a]; }
    const char* attrValue(std::uint32_t a) const { return m_arena.data() + m_attrValues[a]; }
    // The value of attribute id name on element e, or null.
    const char* findAttribute(std::uint32_t e, std::uint32_t name) const;
    const NameTable& names() const { return m_names; }

    bool isIndexed(std::uint32_t attrName) const {
        return attrName < m_indexedNames.size() && m_indexedNames[attrName];
    }
    // Calls visit(child) for each child of parent named childName whose attribute attrName is
    // exactly value, in document order. Only for an attribute that isIndexed.
    template <class Visit>
    void forEachIndexed(std::uint32_t parent, std::uint32_t childName, std::uint32_t attrName,
                        const char* value, std::size_t length, Visit visit) const {
        for (std::uint32_t occ = findChain(parent, childName, attrName, value, length);
             occ != NONE; occ = m_indexNext[occ])
            visit(m_indexElem[occ]);
    }

    std::size_t memoryBytes() const;  // what the tree and its index hold, for the benchmarks

private:
    friend class XmlTreeBuilder;

    std::uint32_t findChain(std::uint32_t parent, std::uint32_t childName, std::uint32_t attrName,
                            const char* value, std::size_t length) const;
    bool occurrenceMatches(std::uint32_t occ, std::uint32_t parent, std::uint32_t childName,
                           std::uint32_t attrName, const char* value, std::size_t length) const;
    void buildIndex(const std::vector<std::string>& indexedAttributes);

    NameTable m_names;
    std::vector<XmlElement> m_elements;
    std::vector<std::uint32_t> m_attrNames;
    std::vector<std::uint32_t> m_attrValues;  // offsets into m_arena
    std::vector<char> m_arena;

    // Index of (parent, child name, attribute name, value) -> children in document order:
    // a slot holds the first occurrence of a key, m_indexNext chains the later ones.
    std::vector<bool> m_indexedNames;
    std::vector<std::uint32_t> m_indexSlots;
    std::vector<std::uint32_t> m_indexElem;  // per occurrence: the child element
    std::vector<std::uint32_t> m_indexAttr;  // per occurrence: the attribute that keys it
    std::vector<std::uint32_t> m_indexNext;
};

}  // namespace TarvoHwDb

#endif
