#include "lint/AttributePositions.h"

#include <algorithm>
#include <cstring>

namespace TarvoHwDb {
namespace Tool {

namespace {

enum class Encoding { Utf8, Utf16Le, Utf16Be, SingleByte };

Encoding encodingOf(const std::string& bytes) {
    auto starts = [&bytes](const char* prefix, std::size_t n) {
        return bytes.size() >= n && std::memcmp(bytes.data(), prefix, n) == 0;
    };
    if (starts("\xFF\xFE", 2) || starts("<\0?\0", 4)) return Encoding::Utf16Le;
    if (starts("\xFE\xFF", 2) || starts("\0<\0?", 4)) return Encoding::Utf16Be;
    // The declaration names the encoding; the one-byte ones the reader takes count a byte a
    // character.
    const std::string head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 200));
    const std::size_t end = head.find("?>");
    std::string declaration = head.substr(0, end);
    std::transform(declaration.begin(), declaration.end(), declaration.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (declaration.find("ISO-8859-1") != std::string::npos ||
        declaration.find("US-ASCII") != std::string::npos)
        return Encoding::SingleByte;
    return Encoding::Utf8;
}

// Walks the characters of the file, line and column as editors count them.
class Cursor {
public:
    Cursor(const std::string& bytes, Encoding encoding) : m_bytes(bytes), m_encoding(encoding) {
        const bool utf8Mark =
            encoding == Encoding::Utf8 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
        const bool utf16Mark = encoding != Encoding::Utf8 && encoding != Encoding::SingleByte &&
                               bytes.size() >= 2 && (static_cast<unsigned char>(bytes[0]) >= 0xFE);
        m_at = utf8Mark ? 3 : utf16Mark ? 2 : 0;
    }

    bool atEnd() const { return m_at >= m_bytes.size(); }
    std::uint32_t line() const { return m_line; }
    std::uint32_t column() const { return m_column; }
    char32_t peek() const {
        std::size_t next;
        return decode(m_at, &next);
    }
    void advance() {
        std::size_t next;
        const char32_t c = decode(m_at, &next);
        m_at = next;
        if (c == '\r') {
            std::size_t after;
            if (!atEnd() && decode(m_at, &after) == '\n') m_at = after;
            newLine();
        } else if (c == '\n') {
            newLine();
        } else {
            ++m_column;
        }
    }

    // To the start of the next line. In the encodings of one byte a line end is one ("\r" or
    // "\n") and no byte of another character, so whole lines are passed without decoding.
    void nextLine() {
        const std::uint32_t line = m_line;
        if (m_encoding == Encoding::Utf8 || m_encoding == Encoding::SingleByte) {
            const char* begin = m_bytes.data();
            const char* p = begin + m_at;
            const char* end = begin + m_bytes.size();
            const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            const char* stop = lf ? static_cast<const char*>(lf) : end;
            const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(stop - p));
            m_at = static_cast<std::size_t>((cr ? static_cast<const char*>(cr) : stop) - begin);
        }
        while (!atEnd() && m_line == line) advance();
    }

private:
    void newLine() {
        ++m_line;
        m_column = 1;
    }

    unsigned unit(std::size_t i) const {
        if (i + 1 >= m_bytes.size()) return 0;
        const unsigned a = static_cast<unsigned char>(m_bytes[i]);
        const unsigned b = static_cast<unsigned char>(m_bytes[i + 1]);
        return m_encoding == Encoding::Utf16Le ? a | (b << 8) : (a << 8) | b;
    }

    // One character from byte i; a malformed one counts as one character of one byte.
    char32_t decode(std::size_t i, std::size_t* next) const {
        if (i >= m_bytes.size()) {
            *next = i;
            return 0;
        }
        const unsigned char c = static_cast<unsigned char>(m_bytes[i]);
        switch (m_encoding) {
            case Encoding::SingleByte: *next = i + 1; return c;
            case Encoding::Utf16Le:
            case Encoding::Utf16Be: {
                const unsigned u = unit(i);
                *next = i + ((u >= 0xD800 && u < 0xDC00) ? 4 : 2);  // a pair is one character
                return u;
            }
            case Encoding::Utf8: break;
        }
        std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        *next = std::min(i + length, m_bytes.size());
        return c < 0x80 ? c : 0x80;  // only ASCII matters to the scan
    }

    const std::string& m_bytes;
    Encoding m_encoding;
    std::size_t m_at = 0;
    std::uint32_t m_line = 1, m_column = 1;
};

bool isBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// From the "<" of a start tag: where the attribute name is, or false when the tag has none so
// written. The cursor is a copy, so the caller's walk goes on from the tag.
bool findAttribute(Cursor c, const char* name, Location* out) {
    c.advance();  // "<"
    while (!c.atEnd() && !isBlank(c.peek()) && c.peek() != '>' && c.peek() != '/') c.advance();
    for (;;) {
        while (!c.atEnd() && isBlank(c.peek())) c.advance();
        if (c.atEnd() || c.peek() == '>' || c.peek() == '/') return false;
        const std::uint32_t line = c.line(), column = c.column();
        const char* wanted = name;
        bool same = true;
        while (!c.atEnd() && !isBlank(c.peek()) && c.peek() != '=') {
            if (!*wanted || static_cast<unsigned char>(*wanted) != c.peek()) same = false;
            if (*wanted) ++wanted;
            c.advance();
        }
        if (same && !*wanted) {
            out->line = line;
            out->column = column;
            return true;
        }
        while (!c.atEnd() && c.peek() != '"' && c.peek() != '\'') c.advance();
        if (c.atEnd()) return false;
        const char32_t quote = c.peek();
        c.advance();
        while (!c.atEnd() && c.peek() != quote) c.advance();
        if (c.atEnd()) return false;
        c.advance();
    }
}

bool before(const Location* a, const Location* b) {
    return a->line != b->line ? a->line < b->line : a->column < b->column;
}

}  // namespace

void pointAtAttributes(const std::string& bytes, std::vector<Diagnostic>& diagnostics) {
    std::vector<Location*> wanted;
    for (Diagnostic& d : diagnostics) {
        if (d.at.attribute && d.at.line) wanted.push_back(&d.at);
        for (Related& r : d.related)
            if (r.at.attribute && r.at.line) wanted.push_back(&r.at);
    }
    if (wanted.empty()) return;
    std::sort(wanted.begin(), wanted.end(), before);
    Cursor c(bytes, encodingOf(bytes));
    for (std::size_t next = 0; next < wanted.size() && !c.atEnd();) {
        Location* at = wanted[next];
        if (c.line() < at->line) {
            c.nextLine();
            continue;
        }
        if (c.line() == at->line && c.column() < at->column) {
            c.advance();
            continue;
        }
        // At the tag (or past it, when the file changed since the load: the place stays).
        const bool here = c.line() == at->line && c.column() == at->column;
        for (; next < wanted.size() && wanted[next]->line == at->line &&
               wanted[next]->column == at->column;
             ++next) {
            Location found;
            if (here && findAttribute(c, wanted[next]->attribute, &found)) {
                wanted[next]->line = found.line;
                wanted[next]->column = found.column;
            }
        }
    }
    for (Location* at : wanted) at->attribute = nullptr;
}

}  // namespace Tool
}  // namespace TarvoHwDb
