#include "platform/XmlDocument.h"

#include <cstring>

namespace TarvoHwDb {

const std::uint32_t NameTable::NONE;
const std::uint32_t XmlDocument::NONE;

namespace {

std::uint64_t hashBytes(const char* text, std::size_t length, std::uint64_t seed) {
    std::uint64_t h = 14695981039346656037ULL ^ seed;
    for (std::size_t i = 0; i < length; ++i) {
        h ^= static_cast<unsigned char>(text[i]);
        h *= 1099511628211ULL;
    }
    return h ^ (h >> 29);
}

std::uint64_t keySeed(std::uint32_t parent, std::uint32_t childName, std::uint32_t attrName) {
    std::uint64_t k = (std::uint64_t(parent) << 32) ^ (std::uint64_t(childName) << 16) ^ attrName;
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return k;
}

std::size_t tableCapacityFor(std::size_t entries) {
    std::size_t capacity = 16;
    while (capacity < entries * 2) capacity *= 2;
    return capacity;
}

}  // namespace

// ---- NameTable ------------------------------------------------------------------------------

NameTable::NameTable() : m_slots(64, NONE) {}

std::uint32_t NameTable::find(const char* text, std::size_t length) const {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hashBytes(text, length, 0) & mask;; i = (i + 1) & mask) {
        const std::uint32_t id = m_slots[i];
        if (id == NONE) return NONE;
        const std::string& candidate = m_texts[id];
        if (candidate.size() == length && std::memcmp(candidate.data(), text, length) == 0)
            return id;
    }
}

std::uint32_t NameTable::intern(const char* text, std::size_t length) {
    const std::uint32_t known = find(text, length);
    if (known != NONE) return known;
    if ((m_texts.size() + 1) * 2 > m_slots.size()) grow();
    const std::uint32_t id = static_cast<std::uint32_t>(m_texts.size());
    m_texts.emplace_back(text, length);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hashBytes(text, length, 0) & mask;
    while (m_slots[i] != NONE) i = (i + 1) & mask;
    m_slots[i] = id;
    return id;
}

void NameTable::grow() {
    std::vector<std::uint32_t> slots(m_slots.size() * 2, NONE);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t id = 0; id < m_texts.size(); ++id) {
        std::size_t i = hashBytes(m_texts[id].data(), m_texts[id].size(), 0) & mask;
        while (slots[i] != NONE) i = (i + 1) & mask;
        slots[i] = id;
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

const char* XmlElement::getName() const { return m_doc->names().text(m_name); }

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
        if (m_attrNames[a] == name) return attrValue(a);
    return nullptr;
}

bool XmlDocument::occurrenceMatches(std::uint32_t occ, std::uint32_t parent,
                                    std::uint32_t childName, std::uint32_t attrName,
                                    const char* value, std::size_t length) const {
    const XmlElement& e = m_elements[m_indexElem[occ]];
    const std::uint32_t attr = m_indexAttr[occ];
    return e.m_parent == parent && e.m_name == childName && m_attrNames[attr] == attrName &&
           textEquals(attrValue(attr), value, length);
}

std::uint32_t XmlDocument::findChain(std::uint32_t parent, std::uint32_t childName,
                                     std::uint32_t attrName, const char* value,
                                     std::size_t length) const {
    if (m_indexSlots.empty()) return NONE;
    const std::size_t mask = m_indexSlots.size() - 1;
    const std::uint64_t h = hashBytes(value, length, keySeed(parent, childName, attrName));
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const std::uint32_t occ = m_indexSlots[i];
        if (occ == NONE) return NONE;
        if (occurrenceMatches(occ, parent, childName, attrName, value, length)) return occ;
    }
}

void XmlDocument::buildIndex(const std::vector<std::string>& indexedAttributes) {
    m_indexedNames.assign(m_names.size(), false);
    bool any = false;
    for (const std::string& name : indexedAttributes) {
        const std::uint32_t id = m_names.find(name.data(), name.size());
        if (id != NONE) m_indexedNames[id] = any = true;
    }
    if (!any) return;

    std::size_t count = 0;
    for (std::uint32_t a = 0; a < m_attrNames.size(); ++a)
        if (m_indexedNames[m_attrNames[a]]) ++count;
    m_indexElem.reserve(count);
    m_indexAttr.reserve(count);
    m_indexNext.reserve(count);
    m_indexSlots.assign(tableCapacityFor(count), NONE);
    std::vector<std::uint32_t> chainTail;  // per occurrence that heads a chain: its last one
    chainTail.reserve(count);

    const std::size_t mask = m_indexSlots.size() - 1;
    for (std::uint32_t e = 1; e < m_elements.size(); ++e) {
        const XmlElement& el = m_elements[e];
        for (std::uint32_t a = attrBegin(e), end = attrEnd(e); a != end; ++a) {
            const std::uint32_t name = m_attrNames[a];
            if (!m_indexedNames[name]) continue;
            const char* value = attrValue(a);
            const std::size_t length = std::strlen(value);
            const std::uint32_t occ = static_cast<std::uint32_t>(m_indexElem.size());
            m_indexElem.push_back(e);
            m_indexAttr.push_back(a);
            m_indexNext.push_back(NONE);
            chainTail.push_back(occ);
            std::size_t i = hashBytes(value, length, keySeed(el.m_parent, el.m_name, name)) & mask;
            for (;; i = (i + 1) & mask) {
                const std::uint32_t head = m_indexSlots[i];
                if (head == NONE) {
                    m_indexSlots[i] = occ;
                    break;
                }
                if (occurrenceMatches(head, el.m_parent, el.m_name, name, value, length)) {
                    m_indexNext[chainTail[head]] = occ;
                    chainTail[head] = occ;
                    break;
                }
            }
        }
    }
}

std::size_t XmlDocument::memoryBytes() const {
    std::size_t bytes = m_elements.capacity() * sizeof(XmlElement) +
                        (m_attrNames.capacity() + m_attrValues.capacity()) * sizeof(std::uint32_t) +
                        m_arena.capacity() +
                        (m_indexSlots.capacity() + m_indexElem.capacity() + m_indexAttr.capacity() +
                         m_indexNext.capacity()) *
                            sizeof(std::uint32_t);
    for (std::size_t id = 0; id < m_names.size(); ++id) bytes += std::strlen(m_names.text(static_cast<std::uint32_t>(id))) + 32;
    return bytes;
}

}  // namespace TarvoHwDb
