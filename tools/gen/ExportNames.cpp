/*
 * Turns a design's names into upper-case symbols and detects when two of them collide. Range stems
 * build on range keys, which build on the same byte-by-byte symbol conversion that the header's
 * macro tails use. Because that conversion maps different names to one symbol, finished names are
 * claimed in a hash table that stores offsets into the caller's text and answers a repeated claim
 * with the earlier source.
 */
#include "gen/ExportNames.h"

#include <map>
#include <set>

namespace TarvoHwDb {
namespace Tool {

void appendSymbolText(std::string& out, std::string_view text) {
    const std::size_t at = out.size();
    out.resize(at + text.size());
    // For empty text at equals the size, where out[at] is the terminating null; the loop then
    // writes nothing.
    char* to = &out[at];
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            c = '_';
        *to++ = c;
    }
}

std::string symbolText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    appendSymbolText(out, text);
    return out;
}

bool isSymbolName(const std::string& name) {
    if (name.empty() || name[0] < 'A' || name[0] > 'Z') return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::string joinSymbol(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "_" + b;
}

std::string rangeKey(const std::string& rangeId) {
    static const std::string SUFFIX = "BASEADDR";
    std::string key = symbolText(rangeId);
    // Compared after the upper-casing, so an id ending in "baseaddr" loses its suffix too.
    if (key.size() >= SUFFIX.size() &&
        key.compare(key.size() - SUFFIX.size(), SUFFIX.size(), SUFFIX) == 0)
        key.erase(key.size() - SUFFIX.size());
    while (!key.empty() && key.back() == '_') key.pop_back();
    return key;
}

std::vector<std::string> rangeKeys(const MemoryMap& map) {
    // Sets count distinct ids, so a module whose one id appears in several rows still gets an
    // empty key.
    std::map<std::string, std::set<std::string> > idsOf;
    for (const MapRange& r : map.ranges) idsOf[r.module].insert(r.rangeId);
    std::vector<std::string> keys;
    keys.reserve(map.ranges.size());
    for (const MapRange& r : map.ranges)
        keys.push_back(idsOf[r.module].size() > 1 ? rangeKey(r.rangeId) : std::string());
    return keys;
}

std::vector<std::string> rangeStems(const MemoryMap& map) {
    std::vector<std::string> stems = rangeKeys(map);
    for (std::size_t i = 0; i < stems.size(); ++i)
        stems[i] = joinSymbol(symbolText(map.ranges[i].module), stems[i]);
    return stems;
}

std::string_view parameterStem(std::string_view name) {
    if (name.size() >= 2 && (name[0] == 'C' || name[0] == 'c') && name[1] == '_')
        return name.substr(2);
    return name;
}

std::string commentText(const std::string& text) {
    std::string out = text;
    // Where char is signed, bytes above 0x7F are negative and the first test catches them; where
    // unsigned, the second does.
    for (char& c : out)
        if (c < 0x20 || c > 0x7E || c == '*' || c == '\\' || c == '?') c = '_';
    return out;
}

std::string rangeLabel(const MapRange& range) {
    return commentText(range.module) + "." + commentText(range.rangeId);
}

namespace {

std::uint32_t fnv1a(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

}  // namespace

NameRegistry::NameRegistry(const std::string& text, std::size_t expected) : m_text(text) {
    // The size stays a power of two because claim() masks hashes with size - 1; 100 expected names
    // need 150, giving 256 slots.
    std::size_t size = 64;
    while (size < expected + expected / 2) size *= 2;
    m_slots.resize(size);
}

std::uint32_t NameRegistry::claim(std::size_t offset, std::size_t length, std::uint32_t source) {
    // Keeps at least a quarter of the slots free, so the probe below always ends: with 64 slots,
    // the claim made when 48 are used grows the table first.
    if (4 * (m_used + 1) > 3 * m_slots.size()) grow();
    const std::string_view name = std::string_view(m_text).substr(offset, length);
    const std::uint32_t hash = fnv1a(name);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        // FREE marks an empty slot, so no caller may pass it as a source.
        if (slot.source == FREE) {
            slot.source = source;
            slot.hash = hash;
            slot.offset = offset;
            slot.length = static_cast<std::uint32_t>(length);
            ++m_used;
            return FREE;
        }
        if (slot.hash == hash && slot.length == length &&
            std::string_view(m_text).substr(slot.offset, slot.length) == name)
            return slot.source;
    }
}

void NameRegistry::grow() {
    std::vector<Slot> old(m_slots.size() * 2);
    // After the swap old holds the filled slots; their names are distinct, so stored hashes
    // suffice to place them again without reading the text.
    old.swap(m_slots);
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.source == FREE) continue;
        std::size_t i = slot.hash & mask;
        while (m_slots[i].source != FREE) i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

}  // namespace Tool
}  // namespace TarvoHwDb
