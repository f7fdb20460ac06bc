// Interned names (of elements and attributes): an id by text and the text by id, and the hash
// function that the name table and the attribute index share.
#ifndef TARVOHWDB_PLATFORM_NAMETABLE_H
#define TARVOHWDB_PLATFORM_NAMETABLE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TarvoHwDb {

// A 64-bit hash of length bytes at text; every bit depends on every byte. Reads nothing past
// text + length.
std::uint64_t hashText(const char* text, std::size_t length, std::uint64_t seed);
// Mixes the bits of h so that each output bit depends on every input bit.
std::uint64_t mixBits(std::uint64_t h);

// Open addressing over hashText, ids handed out from 0 in the order the names first come.
class NameTable {
public:
    static const std::uint32_t NONE = 0xFFFFFFFFu;

    NameTable();
    std::uint32_t find(const char* text, std::size_t length) const;  // NONE when unknown
    std::uint32_t intern(const char* text, std::size_t length);      // the id, new or known
    const char* text(std::uint32_t id) const { return m_texts[id].c_str(); }
    std::size_t length(std::uint32_t id) const { return m_texts[id].size(); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_texts.size()); }  // names

private:
    void grow();

    struct Slot {
        std::uint32_t id;    // NONE when empty
        std::uint32_t hash;  // of the name: most probes end without a text comparison
    };

    std::vector<std::string> m_texts;
    std::vector<Slot> m_slots;
};

}  // namespace TarvoHwDb

#endif
