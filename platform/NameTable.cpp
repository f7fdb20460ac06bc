/*
 * Gives each distinct text a small id, using a hash table with linear probing. The texts lie in a
 * vector indexed by id, while the slots hold only ids and half of each hash. Adding a name looks
 * it up first, then makes room, then fills the first empty slot on its probe path. Names are not
 * removed, so an empty slot proves that a text is unknown.
 */
#include "platform/NameTable.h"

#include <cstring>

namespace TarvoHwDb {

const std::uint32_t NameTable::NONE;

namespace {

const std::uint64_t MULTIPLIER = 0x9E3779B97F4A7C15ULL;

std::uint64_t load64(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Widened to 64 bits so that hashText can shift the result left by 32 without losing it.
std::uint64_t load32(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

}  // namespace

std::uint64_t mixBits(std::uint64_t h) {
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ULL;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ULL;
    h ^= h >> 32;
    return h;
}

// Eight bytes per step; the last, partial word is read as overlapping loads that stay inside
// the text, so short names and values cost a handful of instructions.
std::uint64_t hashText(const char* text, std::size_t length, std::uint64_t seed) {
    std::uint64_t h = seed ^ (length * MULTIPLIER);
    const char* const end = text + length;
    std::uint64_t last;
    if (length > 8) {
        // Stops with 1 to 8 bytes left. For 11 bytes it takes bytes 0 to 7, and the load after it
        // reads bytes 3 to 10.
        for (; end - text > 8; text += 8) {
            h = (h ^ load64(text)) * MULTIPLIER;
            h ^= h >> 29;
        }
        last = load64(end - 8);
    } else if (length >= 4) {
        last = load32(text) << 32 | load32(end - 4);
    } else if (length > 0) {
        // First, middle and last byte cover lengths 1 to 3; for length 2 the middle one is the
        // last byte again.
        last = std::uint64_t(static_cast<unsigned char>(text[0])) << 16 |
               std::uint64_t(static_cast<unsigned char>(text[length / 2])) << 8 |
               static_cast<unsigned char>(end[-1]);
    } else {
        last = 0;
    }
    h = (h ^ last) * MULTIPLIER;
    h ^= h >> 29;
    return mixBits(h);
}

// The slot count must stay a power of two, since hash & mask replaces a modulo; grow keeps this by
// doubling.
NameTable::NameTable() : m_slots(64, Slot{NONE, 0}) {}

std::uint32_t NameTable::find(const char* text, std::size_t length) const {
    const std::uint64_t h = hashText(text, length, 0);
    const std::uint32_t tag = static_cast<std::uint32_t>(h >> 32);
    const std::size_t mask = m_slots.size() - 1;
    // Ends because intern keeps at least half of the slots empty.
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.id == NONE) return NONE;
        // The tag is the upper half of the hash and the index comes from the lower bits, so names
        // that share a slot index still mostly differ here.
        if (slot.hash != tag) continue;
        const std::string& candidate = m_texts[slot.id];
        if (candidate.size() == length && std::memcmp(candidate.data(), text, length) == 0)
            return slot.id;
    }
}

std::uint32_t NameTable::intern(const char* text, std::size_t length) {
    const std::uint32_t known = find(text, length);
    if (known != NONE) return known;
    // Must come before the slot is chosen, because growing changes the mask. With 64 slots the
    // 33rd name triggers it: 33 * 2 = 66 > 64.
    if ((m_texts.size() + 1) * 2 > m_slots.size()) grow();
    const std::uint32_t id = static_cast<std::uint32_t>(m_texts.size());
    m_texts.emplace_back(text, length);
    const std::uint64_t h = hashText(text, length, 0);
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
        // Hashed again from the text, as a slot lacks the lower bits that the index needs. Ids
        // stay the same; only slot positions change.
        const std::uint64_t h = hashText(m_texts[id].data(), m_texts[id].size(), 0);
        std::size_t i = h & mask;
        while (slots[i].id != NONE) i = (i + 1) & mask;
        slots[i] = Slot{id, static_cast<std::uint32_t>(h >> 32)};
    }
    m_slots.swap(slots);
}

}  // namespace TarvoHwDb
