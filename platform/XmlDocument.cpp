#include "platform/XmlDocument.h"

#include <cstring>

#include "platform/MemoryAdvice.h"

namespace TarvoHwDb {

const std::uint32_t XmlDocument::NONE;
const std::uint32_t XmlDocument::NAME_BYTES;
const std::uint32_t XmlDocument::HEADER_BYTES;
const unsigned char XmlDocument::LONG_VALUE;

// ---- XmlElement -----------------------------------------------------------------------------

const char* XmlElement::getAttribute(const char* name) const {
    if (!name) return nullptr;
    const std::uint32_t self = m_doc->indexOf(*this);
    for (std::uint32_t a = m_doc->attrBegin(self), end = m_doc->attrEnd(self); a != end;
         a = m_doc->nextAttr(a))
        if (std::strcmp(m_doc->names().text(m_doc->attrName(a)), name) == 0)
            return m_doc->attrValue(a);
    return nullptr;
}

const char* XmlElement::getName() const {
    return m_doc->names().text(m_name);
}

std::size_t XmlElement::getAttributeCount() const {
    const std::uint32_t self = m_doc->indexOf(*this);
    std::size_t count = 0;
    for (std::uint32_t a = m_doc->attrBegin(self), end = m_doc->attrEnd(self); a != end;
         a = m_doc->nextAttr(a))
        ++count;
    return count;
}

namespace {

// Where element e's i-th attribute starts; end when there is none.
std::uint32_t nthAttribute(const XmlDocument& doc, std::uint32_t e, std::size_t i,
                           std::uint32_t end) {
    std::uint32_t a = doc.attrBegin(e);
    for (; a != end && i > 0; --i) a = doc.nextAttr(a);
    return a;
}

}  // namespace

const char* XmlElement::getAttributeName(std::size_t i) const {
    const std::uint32_t self = m_doc->indexOf(*this), end = m_doc->attrEnd(self);
    const std::uint32_t a = nthAttribute(*m_doc, self, i, end);
    return a == end ? nullptr : m_doc->names().text(m_doc->attrName(a));
}

const char* XmlElement::getAttributeValue(std::size_t i) const {
    const std::uint32_t self = m_doc->indexOf(*this), end = m_doc->attrEnd(self);
    const std::uint32_t a = nthAttribute(*m_doc, self, i, end);
    return a == end ? nullptr : m_doc->attrValue(a);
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
    m_arena.reserve(expectedBytes / 2 + expectedBytes / 4 + 64);
    preferHugePages(m_elements);
    preferHugePages(m_arena);
    if (indexed) m_index.reserve(expectedBytes / 48 + 16);
}

void XmlDocument::finish() {
    releaseRoomPastEnd(m_elements);  // before the index's tables add to the peak
    releaseRoomPastEnd(m_arena);
    m_index.releaseUnusedRoom();
    m_index.build(*this);
}

}  // namespace TarvoHwDb
