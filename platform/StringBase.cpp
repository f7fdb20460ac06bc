// The string type: byte texts with exact and ASCII case-folding comparison.
#include <TarvoHwDb/StringBase.h>

#include <climits>
#include <cstdarg>
#include <cstring>

namespace TarvoHwDb {

// The out-of-class definitions give the constants an address, needed where one is bound to a
// reference.
const int StringBase::COMPARE_EXACT;
const int StringBase::COMPARE_IGNORE_CASE;

namespace {

// Bytes from 0x80 up pass unchanged, so the parts of a multi-byte UTF-8 character are not altered.
unsigned char foldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

unsigned char foldFor(int kind, char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return kind == StringBase::COMPARE_IGNORE_CASE ? foldAscii(u) : u;
}

// The first differing byte decides; if there is none, the shorter text sorts first. "abc" against
// "abe" gives 99 - 101 = -2, "ab" against "abc" gives -1, so callers may rely on the sign only.
int compareBytes(const char* a, std::size_t aLen, const char* b, std::size_t bLen, int kind) {
    const std::size_t common = aLen < bLen ? aLen : bLen;
    for (std::size_t i = 0; i < common; ++i) {
        const int diff = foldFor(kind, a[i]) - foldFor(kind, b[i]);
        if (diff != 0) return diff;
    }
    return aLen == bLen ? 0 : (aLen < bLen ? -1 : 1);
}

// The caller must make sure that pos + len does not pass the end of text; nothing is checked here.
bool matchesAt(const std::string& text, std::size_t pos, const char* needle, std::size_t len,
               int kind) {
    for (std::size_t i = 0; i < len; ++i)
        if (foldFor(kind, text[pos + i]) != foldFor(kind, needle[i])) return false;
    return true;
}

void appendDecimal(std::string& out, long long value) {
    char digits[24];
    int n = 0;
    // Negated as unsigned, since the lowest long long has no positive counterpart. Its magnitude
    // has at most 20 digits, which fit the buffer.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    // Runs at least once so that 0 gives "0". Digits come out lowest first (305 as 5, 0, 3) and
    // are appended in reverse.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) out.push_back('-');
    while (n > 0) out.push_back(digits[--n]);
}

}  // namespace

StringBase::StringBase() {}
StringBase::StringBase(const char* text) : m_text(text ? text : "") {}
// A null text forces the length to 0 as well; otherwise length bytes would be read from the
// one-byte literal "".
StringBase::StringBase(const char* text, std::size_t length)
    : m_text(text ? text : "", text ? length : 0) {}
StringBase::StringBase(const StringBase& other) : m_text(other.m_text) {}
StringBase::StringBase(StringBase&& other) noexcept : m_text(std::move(other.m_text)) {}
StringBase::~StringBase() {}

StringBase& StringBase::operator=(const StringBase& other) {
    m_text = other.m_text;
    return *this;
}

StringBase& StringBase::operator=(StringBase&& other) noexcept {
    m_text = std::move(other.m_text);
    return *this;
}

StringBase& StringBase::operator=(const char* text) {
    m_text.assign(text ? text : "");
    return *this;
}

const char* StringBase::c_str() const {
    return m_text.c_str();
}
std::size_t StringBase::length() const {
    return m_text.size();
}
bool StringBase::empty() const {
    return m_text.empty();
}

int StringBase::Compare(const char* text, int kind) const {
    // A plain pointer ends at its first NUL, while this text counts by its stored length. The
    // StringBase overload uses stored lengths on both sides, so NULs inside take part.
    const char* other = text ? text : "";
    return compareBytes(m_text.data(), m_text.size(), other, std::strlen(other), kind);
}

int StringBase::Compare(const StringBase& text, int kind) const {
    return compareBytes(m_text.data(), m_text.size(), text.m_text.data(), text.m_text.size(), kind);
}

long StringBase::GetIndexOfString(const char* text, int kind) const {
    return GetIndexOfString(text, kind, 0, m_text.size());
}

long StringBase::GetIndexOfString(const char* text, int kind, std::size_t first,
                                  std::size_t count) const {
    const char* needle = text ? text : "";
    const std::size_t len = std::strlen(needle);
    // first may equal the length: the range is then empty, and the empty text is found at that
    // index.
    if (first > m_text.size()) return -1;
    // count is compared with what remains instead of adding it to first, which could wrap for a
    // very large count. With 10 bytes, first 4 and count 20, end is 10.
    const std::size_t end = first + (count < m_text.size() - first ? count : m_text.size() - first);
    if (len > end - first) return -1;
    // With first 4, end 9 and a 3-byte text, positions 4 to 6 are tried.
    for (std::size_t pos = first; pos + len <= end; ++pos)
        if (matchesAt(m_text, pos, needle, len, kind)) return static_cast<long>(pos);
    return -1;
}

StringBase StringBase::Extract(std::size_t first, std::size_t count) const {
    if (first >= m_text.size()) return StringBase();
    const std::size_t available = m_text.size() - first;
    return StringBase(m_text.data() + first, count < available ? count : available);
}

StringBase StringBase::doFormat(const char* format, ...) {
    StringBase result;
    if (!format) return result;
    std::string& out = result.m_text;
    // Only a first guess at the size, to save reallocations; longer results still grow.
    out.reserve(std::strlen(format) + 64);
    va_list args;
    va_start(args, format);
    const char* p = format;
    for (;;) {
        // Copy the literal run up to the next directive in one go.
        const char* run = p;
        p = std::strchr(run, '%');
        if (!p) p = run + std::strlen(run);
        out.append(run, static_cast<std::size_t>(p - run));
        if (!*p) break;
        // p[1] is readable even when the % is the last character: it is then the terminating NUL
        // and goes to the default case.
        switch (p[1]) {
            case 's': {
                const char* s = va_arg(args, const char*);
                // The argument has been taken even when it is null, so the directives after it
                // still get their own.
                if (s) out.append(s);
                p += 2;
                break;
            }
            case 'd':
                appendDecimal(out, va_arg(args, int));
                p += 2;
                break;
            case 'u':
                // Widened to long long, so 4294967295 prints as such and not as -1.
                appendDecimal(out, va_arg(args, unsigned));
                p += 2;
                break;
            case '%':
                out.push_back('%');
                p += 2;
                break;
            default:  // unknown directive (or a lone % at the end): copied as it stands
                // No argument is consumed, and only the % is added. The character after it starts
                // the next literal run, so "%x" comes out as "%x".
                out.push_back('%');
                ++p;
                break;
        }
    }
    va_end(args);
    return result;
}

bool StringBase::operator==(const StringBase& other) const {
    return m_text == other.m_text;
}
bool StringBase::operator!=(const StringBase& other) const {
    return m_text != other.m_text;
}
// Uses the same ordering as Compare with COMPARE_EXACT, so sorted containers and explicit
// comparisons agree.
bool StringBase::operator<(const StringBase& other) const {
    return compareBytes(m_text.data(), m_text.size(), other.m_text.data(), other.m_text.size(),
                        COMPARE_EXACT) < 0;
}

}  // namespace TarvoHwDb
