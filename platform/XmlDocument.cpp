#include "platform/XmlDocument.h"

#include <cstring>

#include "platform/MemoryAdvice.h"

namespace TarvoHwDb {

const std::uint32_t XmlDocument::NONE;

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
    for (std::uint32_t c = m_doc->indexOf(*this) + 1; c < m_end; c = m_doc->subtreeEnd(c))
        children.push_back(&m_doc->element(c));
    return children;
}

// ---- XmlDocument: building ------------------------------------------------------------------

// Rough shares of a typical description; reserved memory that stays unused costs no resident
// pages.
void XmlDocument::reserveFor(std::size_t expectedBytes, bool indexed) {
    m_elements.reserve(expectedBytes / 48 + 16);
    m_attrs.reserve(expectedBytes / 20 + 16);
    m_arena.reserve(expectedBytes / 2 + 64);
    preferHugePages(m_elements);
    preferHugePages(m_attrs);
    preferHugePages(m_arena);
    if (indexed) m_index.reserve(expectedBytes / 48 + 16);
}

// Entity expansion can make a document grow past what its file size promises, so the limit is
// checked as the tree grows.
bool XmlDocument::hasRoom() const {
    return m_arena.size() <= MAX_BYTES && m_attrs.size() <= MAX_BYTES / 2 &&
           m_elements.size() <= MAX_BYTES / 2;
}

std::uint32_t XmlDocument::openElement(std::uint32_t name, std::uint32_t parent) {
    const std::uint32_t self = static_cast<std::uint32_t>(m_elements.size());
    XmlElement e;
    e.m_doc = this;
    e.m_name = name;
    e.m_firstAttr = static_cast<std::uint32_t>(m_attrs.size());
    e.m_end = 0;
    e.m_parent = parent;
    m_elements.push_back(e);
    return self;
}

void XmlDocument::addAttribute(std::uint32_t element, std::uint32_t name, const char* value,
                               std::size_t length) {
    m_attrs.push_back({name, static_cast<std::uint32_t>(m_arena.size())});
    m_arena.insert(m_arena.end(), value, value + length + 1);
    if (m_index.isIndexed(name)) {
        const XmlElement& e = m_elements[element];
        m_index.record(element, e.m_parent, e.m_name, name, value, length);
    }
}

void XmlDocument::closeElement(std::uint32_t element) {
    m_elements[element].m_end = static_cast<std::uint32_t>(m_elements.size());
}

void XmlDocument::finish() {
    releaseRoomPastEnd(m_elements);  // before the index's tables add to the peak
    releaseRoomPastEnd(m_attrs);
    releaseRoomPastEnd(m_arena);
    m_index.releaseUnusedRoom();
    m_index.build(*this);
}

}  // namespace TarvoHwDb
