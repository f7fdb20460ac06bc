#include "platform/XmlDocument.h"

#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace TarvoHwDb {

const std::uint32_t NameTable::NONE;
const std::uint32_t XmlDocument::NONE;

namespace {

const std::uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ULL;

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ULL;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ULL;
    h ^= h >> 32;
    return h;
}

std::uint64_t load64(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

std::uint64_t load32(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Eight bytes per step; the last, partial word is read as overlapping loads that stay inside
// the text, so short names and values cost a handful of instructions and nothing past length
// is read.
std::uint64_t hashBytes(const char* text, std::size_t length, std::uint64_t seed) {
    std::uint64_t h = seed ^ (length * MULTIPLIER);
    const char* const end = text + length;
    std::uint64_t last;
    if (length > 8) {
        for (; end - text > 8; text += 8) {
            h = (h ^ load64(text)) * MULTIPLIER;
            h ^= h >> 29;
        }
        last = load64(end - 8);
    } else if (length >= 4) {
        last = load32(text) << 32 | load32(end - 4);
    } else if (length > 0) {
        last = std::uint64_t(static_cast<unsigned char>(text[0])) << 16 |
               std::uint64_t(static_cast<unsigned char>(text[length / 2])) << 8 |
               static_cast<unsigned char>(end[-1]);
    } else {
        last = 0;
    }
    h = (h ^ last) * MULTIPLIER;
    h ^= h >> 29;
    return mix(h);
}

std::uint64_t keySeed(std::uint32_t parent, std::uint32_t childName, std::uint32_t attrName) {
    return mix((std::uint64_t(parent) << 32 | childName) ^ (std::uint64_t(attrName) * MULTIPLIER));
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

const std::uintptr_t HUGE_PAGE = std::uintptr_t(2) << 20;

// Applies advice to the whole pages of the given size inside [begin + from, begin + to). Best
// effort: a system that cannot follow it leaves the pages as they are.
void adviseWholePages(const void* begin, std::size_t from, std::size_t to, std::uintptr_t page,
                      int advice) {
#if defined(__linux__)
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + from + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + to) & ~(page - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, advice);
#else
    (void)begin, (void)from, (void)to, (void)page, (void)advice;
#endif
}

// Reserved room is faulted in as huge pages as it fills: one fault per 2 MiB instead of 512.
template <class T>
void preferHugePagesFor(const std::vector<T>& array) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    adviseWholePages(array.data(), 0, array.capacity() * sizeof(T), HUGE_PAGE, MADV_HUGEPAGE);
#else
    (void)array;
#endif
}

// The room past an array's end stays unused once the tree is built; a huge page that it shares
// with the array's last elements was faulted in whole, so its unused part is given back.
template <class T>
void releaseRoomPastEnd(const std::vector<T>& array) {
#if defined(__linux__) && defined(MADV_DONTNEED)
    if (array.capacity() * sizeof(T) < HUGE_PAGE) return;  // never advised
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    adviseWholePages(array.data(), array.size() * sizeof(T), array.capacity() * sizeof(T), page,
                     MADV_DONTNEED);
#else
    (void)array;
#endif
}

}  // namespace

// ---- NameTable ------------------------------------------------------------------------------

NameTable::NameTable() : m_slots(64, Slot{NONE, 0}) {}

std::uint32_t NameTable::find(const char* text, std::size_t length) const {
    const std::uint64_t h = hashBytes(text, length, 0);
    const std::uint32_t tag = static_cast<std::uint32_t>(h >> 32);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.id == NONE) return NONE;
        if (slot.hash != tag) continue;
        const std::string& candidate = m_texts[slot.id];
        if (candidate.size() == length && std::memcmp(candidate.data(), text, length) == 0)
            return slot.id;
    }
}

std::uint32_t NameTable::intern(const char* text, std::size_t length) {
    const std::uint32_t known = find(text, length);
    if (known != NONE) return known;
    if ((m_texts.size() + 1) * 2 > m_slots.size()) grow();
    const std::uint32_t id = static_cast<std::uint32_t>(m_texts.size());
    m_texts.emplace_back(text, length);
    const std::uint64_t h = hashBytes(text, length, 0);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = h & mask;
    while (m_slots[i].id != NONE) i = (i + 1) & mask;
    m_slots[i] = Slot{id, static_cast<std::uint32_t>(h >> 32)};
    return id;
}

void NameTable::grow() {
    std::vector<Slot> slots(m_slots.size() * 2, Slot{NONE, 0});
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t id = 0; id < m_texts.size(); ++id) {
        const std::uint64_t h = hashBytes(m_texts[id].data(), m_texts[id].size(), 0);
        std::size_t i = h & mask;
        while (slots[i].id != NONE) i = (i + 1) & mask;
        slots[i] = Slot{id, static_cast<std::uint32_t>(h >> 32)};
    }
    m_slots.swap(slots);
}

// ---- XmlElement -----------------------------------------------------------------------------

const char* XmlElement::getAttribute(const char* name) const {
    if (!name) return nullptr;
    const std::uint32_t self = m_doc->indexOf(*this);
    for (std::uint32_t a = m_doc->attrBegin(self), end = m_doc->attrEnd(self); a != end; ++a)
        if (std::strcmp(m_doc->names().text(m_doc->attrName(a)), name) == 0)
            return m_doc->attrValue(a);
    return nullptr;
}

const char* XmlElement::getName() const {
    return m_doc->names().text(m_name);
}

std::size_t XmlElement::getAttributeCount() const {
    const std::uint32_t self = m_doc->indexOf(*this);
    return m_doc->attrEnd(self) - m_doc->attrBegin(self);
}

const char* XmlElement::getAttributeName(std::size_t i) const {
    if (i >= getAttributeCount()) return nullptr;
    return m_doc->names().text(m_doc->attrName(m_firstAttr + static_cast<std::uint32_t>(i)));
}

const char* XmlElement::getAttributeValue(std::size_t i) const {
    if (i >= getAttributeCount()) return nullptr;
    return m_doc->attrValue(m_firstAttr + static_cast<std::uint32_t>(i));
}

XmlElementList XmlElement::getChildren() const {
    XmlElementList children;
    for (std::uint32_t c = m_doc->indexOf(*this) + 1; c < m_end; c = m_doc->element(c).m_end)
        children.push_back(&m_doc->element(c));
    return children;
}

// ---- XmlDocument ----------------------------------------------------------------------------

const char* XmlDocument::findAttribute(std::uint32_t e, std::uint32_t name) const {
    for (std::uint32_t a = attrBegin(e), end = attrEnd(e); a != end; ++a)
        if (m_attrs[a].name == name) return attrValue(a);
    return nullptr;
}

std::uint32_t XmlDocument::keyHash(std::uint32_t parent, std::uint32_t childName,
                                   std::uint32_t attrName, const char* value, std::size_t length) {
    return static_cast<std::uint32_t>(
        hashBytes(value, length, keySeed(parent, childName, attrName)) >> 32);
}

bool XmlDocument::headMatches(std::uint32_t occ, std::uint32_t parent, std::uint32_t childName,
                              std::uint32_t attrName, const char* value, std::size_t length) const {
    const std::uint32_t e = m_index[occ].elem;
    if (m_elements[e].m_parent != parent || m_elements[e].m_name != childName) return false;
    const char* stored = findAttribute(e, attrName);
    return stored && textEquals(stored, value, length);
}

std::uint32_t XmlDocument::findChain(std::uint32_t parent, std::uint32_t childName,
                                     std::uint32_t attrName, const char* value,
                                     std::size_t length) const {
    if (m_indexSlots.empty()) return NONE;
    const std::uint32_t hash = keyHash(parent, childName, attrName, value, length);
    const std::uint16_t tag = tagOf(hash, m_indexOrdinal[attrName]);
    const std::size_t slots = m_indexSlots.size();
    for (std::size_t i = slotOf(hash, slots);; i = i + 1 == slots ? 0 : i + 1) {
        const std::uint16_t seen = m_indexTags[i];
        if (seen == 0) return NONE;
        if (seen == tag && headMatches(m_indexSlots[i], parent, childName, attrName, value, length))
            return m_indexSlots[i];
    }
}

// Runs backwards through the occurrences, so each one is put in front of its key's chain and
// the chains come out in document order without a pointer to their tails.
void XmlDocument::buildIndex() {
    const std::size_t count = m_index.size();
    if (count == 0) return;
    const std::size_t slots = slotCountFor(count);
    m_indexTags.reserve(slots);
    m_indexSlots.reserve(slots);
    preferHugePagesFor(m_indexTags);
    preferHugePagesFor(m_indexSlots);
    m_indexTags.assign(slots, 0);
    m_indexSlots.assign(slots, NONE);
    std::uint32_t occ = static_cast<std::uint32_t>(count);
    for (std::uint32_t e = static_cast<std::uint32_t>(m_elements.size()); e-- > 0;) {
        const XmlElement& el = m_elements[e];
        for (std::uint32_t a = attrEnd(e); a-- > attrBegin(e);) {
            const std::uint32_t name = m_attrs[a].name;
            const std::uint8_t ordinal = m_indexOrdinal[name];
            if (!ordinal) continue;
            --occ;
            // The slots are visited in no useful order: ask for a later one's line early.
            if (occ >= PREFETCH_DISTANCE) {
                const std::size_t ahead = slotOf(m_index[occ - PREFETCH_DISTANCE].next, slots);
                __builtin_prefetch(&m_indexTags[ahead]);
                __builtin_prefetch(&m_indexSlots[ahead]);
            }
            const std::uint32_t hash = m_index[occ].next;
            const std::uint16_t tag = tagOf(hash, ordinal);
            for (std::size_t i = slotOf(hash, slots);; i = i + 1 == slots ? 0 : i + 1) {
                if (m_indexTags[i] == 0) {
                    m_indexTags[i] = tag;
                    m_indexSlots[i] = occ;
                    m_index[occ].next = NONE;
                    break;
                }
                if (m_indexTags[i] == tag) {
                    const char* value = attrValue(a);
                    if (headMatches(m_indexSlots[i], el.m_parent, el.m_name, name, value,
                                    std::strlen(value))) {
                        m_index[occ].next = m_indexSlots[i];
                        m_indexSlots[i] = occ;
                        break;
                    }
                }
            }
        }
    }
}

void XmlDocument::preferHugePages() const {
    preferHugePagesFor(m_elements);
    preferHugePagesFor(m_attrs);
    preferHugePagesFor(m_arena);
    preferHugePagesFor(m_index);
}

void XmlDocument::releaseUnusedRoom() const {
    releaseRoomPastEnd(m_elements);
    releaseRoomPastEnd(m_attrs);
    releaseRoomPastEnd(m_arena);
    releaseRoomPastEnd(m_index);
}

}  // namespace TarvoHwDb
