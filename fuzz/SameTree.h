// Whether two loaded trees are the same in every part a reader can reach: the names and their
// ids, every element's name, parent, subtree, attributes (names, values, order) and start-tag
// position, the attribute texts' size and the index's occurrences. For the split-load checks.
#ifndef TARVOHWDB_FUZZ_SAMETREE_H
#define TARVOHWDB_FUZZ_SAMETREE_H

#include <cstring>
#include <string>

#include "platform/XmlDocument.h"
#include "platform/XmlPositions.h"

namespace TarvoHwDb {
namespace fuzz {

// Empty when they are the same; else what differs first.
inline std::string treeDifference(const XmlDocument& a, const XmlPositions* pa,
                                  const XmlDocument& b, const XmlPositions* pb) {
    if (a.names().size() != b.names().size()) return "name count";
    for (std::uint32_t id = 0; id < a.names().size(); ++id)
        if (std::strcmp(a.names().text(id), b.names().text(id)) != 0)
            return "name " + std::to_string(id);
    if (a.elementCount() != b.elementCount()) return "element count";
    if (a.textBytes() != b.textBytes()) return "text bytes";
    if (a.index().occurrenceCount() != b.index().occurrenceCount()) return "index occurrences";
    if ((pa != nullptr) != (pb != nullptr) || (pa && pa->size() != pb->size()))
        return "position count";
    for (std::uint32_t e = 0; e < a.elementCount(); ++e) {
        const std::string at = " of element " + std::to_string(e);
        if (a.nameOf(e) != b.nameOf(e)) return "name" + at;
        if (a.parentOf(e) != b.parentOf(e)) return "parent" + at;
        if (a.subtreeEnd(e) != b.subtreeEnd(e)) return "subtree" + at;
        if (&a.element(e).document() != &a || &b.element(e).document() != &b)
            return "document" + at;
        std::uint32_t x = a.attrBegin(e), y = b.attrBegin(e);
        const std::uint32_t xEnd = a.attrEnd(e), yEnd = b.attrEnd(e);
        for (; x != xEnd && y != yEnd; x = a.nextAttr(x), y = b.nextAttr(y))
            if (a.attrName(x) != b.attrName(y) || std::strcmp(a.attrValue(x), b.attrValue(y)) != 0)
                return "attribute" + at;
        if (x != xEnd || y != yEnd) return "attribute count" + at;
        if (pa) {
            const XmlPosition p = pa->at(e), q = pb->at(e);
            if (p.line != q.line || p.column != q.column)
                return "position" + at + ": " + std::to_string(p.line) + ":" +
                       std::to_string(p.column) + " against " + std::to_string(q.line) + ":" +
                       std::to_string(q.column);
        }
    }
    return std::string();
}

}  // namespace fuzz
}  // namespace TarvoHwDb

#endif
