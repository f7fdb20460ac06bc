#include "platform/XmlIndex.h"

#include <cstring>

#include "platform/MemoryAdvice.h"
#include "platform/NameTable.h"
#include "platform/XmlDocument.h"

namespace TarvoHwDb {

const std::uint32_t XmlIndex::NONE;

namespace {

const std::uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ULL;

std::uint64_t keySeed(std::uint32_t parent, std::uint32_t childName, std::uint32_t attrName) {
    return mixBits((std::uint64_t(parent) << 32 | childName) ^
                   (std::uint64_t(attrName) * MULTIPLIER));
}

// Room for every occurrence at a load of at most three quarters, even if no two share a key:
// with tags in the slots a longer probe stays cheap, and the table is a tenth of the tree.
std::size_t slotCountFor(std::size_t occurrences) {
    return occurrences + occurrences / 3 + 8;
}

std::size_t slotOf(std::uint32_t hash, std::size_t slots) {
    return static_cast<std::size_t>((std::uint64_t(hash * 0x9E3779B1u) * slots) >> 32);
}

const std::uint32_t PREFETCH_DISTANCE = 16;

// Never 0, as ordinals start at 1.
std::uint16_t tagOf(std::uint32_t hash, std::uint8_t ordinal) {
    return static_cast<std::uint16_t>((hash >> 24) << 8 | ordinal);
}

}  // namespace

void XmlIndex::indexAttribute(std::uint32_t name) {
    if (isIndexed(name)) return;
    std::uint8_t highest = 0;
    for (std::uint8_t ordinal : m_ordinal)
        if (ordinal > highest) highest = ordinal;
    if (highest == 255) return;
    if (m_ordinal.size() <= name) m_ordinal.resize(name + 1, 0);
    m_ordinal[name] = static_cast<std::uint8_t>(highest + 1);
}

void XmlIndex::reserve(std::size_t occurrences) {
    m_occurrences.reserve(occurrences);
}

std::uint32_t XmlIndex::keyHash(std::uint32_t parent, std::uint32_t childName,
                                std::uint32_t attrName, const char* value, std::size_t length) {
    return static_cast<std::uint32_t>(
        hashText(value, length, keySeed(parent, childName, attrName)) >> 32);
}

void XmlIndex::releaseUnusedRoom() const {
    releaseRoomPastEnd(m_occurrences);
}

bool XmlIndex::headMatches(const XmlDocument& tree, std::uint32_t occ, std::uint32_t parent,
                           std::uint32_t childName, std::uint32_t attrName, const char* value,
                           std::size_t length) const {
    const std::uint32_t e = m_occurrences[occ].element;
    if (tree.parentOf(e) != parent || tree.nameOf(e) != childName) return false;
    const char* stored = tree.findAttribute(e, attrName);
    return stored && textEquals(stored, value, length);
}

std::uint32_t XmlIndex::findChain(const XmlDocument& tree, std::uint32_t parent,
                                  std::uint32_t childName, std::uint32_t attrName,
                                  const char* value, std::size_t length) const {
    if (m_slots.empty()) return NONE;
    const std::uint32_t hash = keyHash(parent, childName, attrName, value, length);
    const std::uint16_t tag = tagOf(hash, m_ordinal[attrName]);
    const std::size_t slots = m_slots.size();
    for (std::size_t i = slotOf(hash, slots);; i = i + 1 == slots ? 0 : i + 1) {
        const std::uint16_t seen = m_tags[i];
        if (seen == 0) return NONE;
        if (seen == tag &&
            headMatches(tree, m_slots[i], parent, childName, attrName, value, length))
            return m_slots[i];
    }
}

// Runs backwards through the occurrences, so each one is put in front of its key's chain and
// the chains come out in document order without a pointer to their tails. Each occurrence's
// hash is read just before its link takes its place.
void XmlIndex::build(const XmlDocument& tree) {
    const std::size_t count = m_occurrences.size();
    if (count == 0) return;
    const std::size_t slots = slotCountFor(count);
    m_tags.assign(slots, 0);
    m_slots.assign(slots, NONE);
    // An element's occurrences stand together, and no two of them share a key (an element
    // holds each attribute name once), so they are linked in the order its attributes come.
    std::uint32_t occ = static_cast<std::uint32_t>(count);
    for (std::uint32_t e = tree.elementCount(); e-- > 0 && occ > 0;) {
        std::uint32_t first = occ;
        while (first > 0 && m_occurrences[first - 1].element == e) --first;
        std::uint32_t place = first;
        for (std::uint32_t a = tree.attrBegin(e), end = tree.attrEnd(e); a != end && place != occ;
             a = tree.nextAttr(a))
            if (isIndexed(tree.attrName(a))) link(tree, e, a, place++, slots);
        occ = first;
    }
}

// Puts occurrence occ, attribute a of element e, in front of its key's chain.
void XmlIndex::link(const XmlDocument& tree, std::uint32_t e, std::uint32_t a, std::uint32_t occ,
                    std::size_t slots) {
    // The slots are visited in no useful order: ask for a later one's line early.
    if (occ >= PREFETCH_DISTANCE) {
        const std::size_t ahead = slotOf(m_occurrences[occ - PREFETCH_DISTANCE].keyHash, slots);
        __builtin_prefetch(&m_tags[ahead]);
        __builtin_prefetch(&m_slots[ahead]);
    }
    Occurrence& o = m_occurrences[occ];
    const std::uint32_t name = tree.attrName(a), hash = o.keyHash;
    const std::uint16_t tag = tagOf(hash, m_ordinal[name]);
    for (std::size_t i = slotOf(hash, slots);; i = i + 1 == slots ? 0 : i + 1) {
        if (m_tags[i] == 0) {
            m_tags[i] = tag;
            m_slots[i] = occ;
            o.next = NONE;
            return;
        }
        if (m_tags[i] == tag) {
            const char* value = tree.attrValue(a);
            if (headMatches(tree, m_slots[i], tree.parentOf(e), tree.nameOf(e), name, value,
                            std::strlen(value))) {
                o.next = m_slots[i];
                m_slots[i] = occ;
                return;
            }
        }
    }
}

}  // namespace TarvoHwDb
