// Where each element's start tag stands in the source, for tools that point at lines. Recorded
// only when a caller asks for it (XmlReadOptions::positions), so ordinary loads pay nothing.
#ifndef TARVOHWDB_PLATFORM_XMLPOSITIONS_H
#define TARVOHWDB_PLATFORM_XMLPOSITIONS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TarvoHwDb {

class XmlElement;

// The "<" of a start tag: line and column from 1, as text editors count them (a tab, a
// multi-byte character and a surrogate pair are one column each; CR LF ends one line).
struct XmlPosition {
    std::uint32_t line = 0;  // 0: not known
    std::uint32_t column = 0;
};

class XmlPositions {
public:
    // The position of e, an element of the tree whose document element is root; line 0 when the
    // table does not hold it. The tree keeps its elements in document order in one array, the
    // document element first, so an element's place is its distance from root.
    XmlPosition of(const XmlElement& root, const XmlElement& e) const {
        const std::ptrdiff_t i = &e - &root;
        if (i < 0 || static_cast<std::size_t>(i) >= m_table.size()) return XmlPosition();
        return m_table[static_cast<std::size_t>(i)];
    }
    std::size_t size() const { return m_table.size(); }

    // For the reader: the parser's line (from 1) and column (characters from 0) of the next
    // element in document order. A byte-order mark counts as a column of the first line for the
    // parser and for no editor.
    void record(unsigned long line, unsigned long column) {
        m_table.push_back(fromParser(line, column));
    }
    // The position record() keeps for the parser's line and column.
    XmlPosition fromParser(unsigned long line, unsigned long column) const {
        XmlPosition p;
        p.line = static_cast<std::uint32_t>(line);
        const unsigned long shift = line == 1 ? m_firstLineShift : 0;
        p.column = static_cast<std::uint32_t>(column + 1 > shift ? column + 1 - shift : 1);
        return p;
    }
    // For a tree joined from pieces: the table holds count positions, each set once by set()
    // (from any thread, each place by one); at() reads what a piece recorded.
    void resize(std::size_t count) { m_table.resize(count); }
    void set(std::size_t i, XmlPosition p) { m_table[i] = p; }
    const XmlPosition& at(std::size_t i) const { return m_table[i]; }
    void clear() { m_table.clear(); }
    void reserve(std::size_t elements) { m_table.reserve(elements); }
    void noteFirstBytes(const char* data, std::size_t size) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(data);
        const bool utf8 = size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
        const bool utf16 =
            size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
        m_firstLineShift = utf8 || utf16 ? 1 : 0;
    }

private:
    std::vector<XmlPosition> m_table;  // by document order
    unsigned long m_firstLineShift = 0;
};

}  // namespace TarvoHwDb

#endif
