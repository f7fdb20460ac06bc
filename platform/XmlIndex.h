// The attribute index of a tree: (parent, child name, attribute name, value) -> the children
// that match, in document order, so that a path step selecting a child by an indexed attribute
// does not scan its siblings. Recorded while the tree is built, linked once it is complete,
// only read afterwards.
#ifndef TARVOHWDB_PLATFORM_XMLINDEX_H
#define TARVOHWDB_PLATFORM_XMLINDEX_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TarvoHwDb {

class XmlDocument;

class XmlIndex {
public:
    static const std::uint32_t NONE = 0xFFFFFFFFu;

    // ---- While the tree is built ----
    // Indexes the attribute of this name id from now on. At most 255 names are indexed (a
    // tag holds the name's ordinal in one byte); any further name is simply not.
    void indexAttribute(std::uint32_t name);
    // Room for the occurrences of about this many elements.
    void reserve(std::size_t occurrences);
    // One call per attribute that isIndexed, in document order of elements and attributes.
    void record(std::uint32_t element, std::uint32_t parent, std::uint32_t childName,
                std::uint32_t attrName, const char* value, std::size_t length);
    // Gives back room that was reserved and not used (before build adds its tables).
    void releaseUnusedRoom() const;
    // Links the recorded occurrences into chains and fills the slot table; tree is the
    // complete tree they were recorded from.
    void build(const XmlDocument& tree);

    // ---- Once built ----
    bool isIndexed(std::uint32_t attrName) const {
        return attrName < m_ordinal.size() && m_ordinal[attrName] != 0;
    }
    // Calls visit(child) for each child of parent named childName whose attribute attrName is
    // exactly the length bytes at value, in document order. Only for an attribute isIndexed.
    template <class Visit>
    void forEach(const XmlDocument& tree, std::uint32_t parent, std::uint32_t childName,
                 std::uint32_t attrName, const char* value, std::size_t length, Visit visit) const {
        for (std::uint32_t occ = findChain(tree, parent, childName, attrName, value, length);
             occ != NONE; occ = m_next[occ])
            visit(m_elements[occ]);
    }

private:
    std::uint32_t findChain(const XmlDocument& tree, std::uint32_t parent, std::uint32_t childName,
                            std::uint32_t attrName, const char* value, std::size_t length) const;
    bool headMatches(const XmlDocument& tree, std::uint32_t occ, std::uint32_t parent,
                     std::uint32_t childName, std::uint32_t attrName, const char* value,
                     std::size_t length) const;

    std::vector<std::uint8_t> m_ordinal;  // per name id: 0, or 1 + its place among the indexed
    // Per occurrence (one per indexed attribute, in document order): its element.
    std::vector<std::uint32_t> m_elements;
    // Per occurrence, until build: the hash of its key. Build turns this array into m_next.
    std::vector<std::uint32_t> m_keyHashes;
    // Per occurrence, once built: the next occurrence of the same key, NONE at a chain's end.
    std::vector<std::uint32_t> m_next;
    // The slot table, in two arrays: per slot a 16-bit tag (0 when empty; else 8 bits of the
    // key's hash above the ordinal of its attribute name) and the key's first occurrence.
    // Probes read the small tag array and touch the tree only when a tag agrees.
    std::vector<std::uint16_t> m_tags;
    std::vector<std::uint32_t> m_slots;
};

}  // namespace TarvoHwDb

#endif
