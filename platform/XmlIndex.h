// The attribute index of a tree: (parent, child name, attribute name, value) -> the children
// that match, in document order, so that a path step selecting a child by an indexed attribute
// does not scan its siblings. Recorded while the tree is built, linked once it is complete,
// only read afterwards.
#ifndef TARVOHWDB_PLATFORM_XMLINDEX_H
#define TARVOHWDB_PLATFORM_XMLINDEX_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/MemoryAdvice.h"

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
                std::uint32_t attrName, const char* value, std::size_t length) {
        Occurrence occ;
        occ.element = element;
        occ.keyHash = keyHash(parent, childName, attrName, value, length);
        m_occurrences.push_back(occ);
    }
    // For a tree joined from pieces read in parallel: room for count occurrences, each then set
    // once by setOccurrence (from any thread, each place by one), in document order.
    void placeOccurrences(std::size_t count) { m_occurrences.resize(count); }
    void setOccurrence(std::uint32_t place, std::uint32_t element, std::uint32_t parent,
                       std::uint32_t childName, std::uint32_t attrName, const char* value,
                       std::size_t length) {
        Occurrence& occ = m_occurrences[place];
        occ.element = element;
        occ.keyHash = keyHash(parent, childName, attrName, value, length);
    }
    std::size_t occurrenceCount() const { return m_occurrences.size(); }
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
             occ != NONE; occ = m_occurrences[occ].next)
            visit(m_occurrences[occ].element);
    }

    // The same children one at a time, for a walk that may stop early: first gives the first
    // one's place (NONE when there is none), elementAt the child at a place and next the
    // place of the next such child (NONE after the last).
    std::uint32_t first(const XmlDocument& tree, std::uint32_t parent, std::uint32_t childName,
                        std::uint32_t attrName, const char* value, std::size_t length) const {
        return findChain(tree, parent, childName, attrName, value, length);
    }
    std::uint32_t elementAt(std::uint32_t place) const { return m_occurrences[place].element; }
    std::uint32_t next(std::uint32_t place) const { return m_occurrences[place].next; }

private:
    // The hash of an index key, as recording stores it and lookups recompute it.
    static std::uint32_t keyHash(std::uint32_t parent, std::uint32_t childName,
                                 std::uint32_t attrName, const char* value, std::size_t length);
    std::uint32_t findChain(const XmlDocument& tree, std::uint32_t parent, std::uint32_t childName,
                            std::uint32_t attrName, const char* value, std::size_t length) const;
    bool headMatches(const XmlDocument& tree, std::uint32_t occ, std::uint32_t parent,
                     std::uint32_t childName, std::uint32_t attrName, const char* value,
                     std::size_t length) const;
    void link(const XmlDocument& tree, std::uint32_t e, std::uint32_t a, std::uint32_t occ,
              std::size_t slots);

    std::vector<std::uint8_t> m_ordinal;  // per name id: 0, or 1 + its place among the indexed
    // One per indexed attribute, in document order. Recording gives each its key's hash; build
    // replaces the hash by the link, in place, so the index needs no more memory at its peak
    // than recording did, and a chain step reads one place.
    struct Occurrence {
        std::uint32_t element;
        union {
            std::uint32_t keyHash;  // until build: the hash of its key
            std::uint32_t next;     // once built: the next occurrence of its key, or NONE
        };
    };
    std::vector<Occurrence, UnsetOnResize<Occurrence> > m_occurrences;
    // The slot table, in two arrays: per slot a 16-bit tag (0 when empty; else 8 bits of the
    // key's hash above the ordinal of its attribute name) and the key's first occurrence.
    // Probes read the small tag array and touch the tree only when a tag agrees.
    std::vector<std::uint16_t> m_tags;
    std::vector<std::uint32_t> m_slots;
};

}  // namespace TarvoHwDb

#endif
