#include "platform/NumberConversion.h"

#include <climits>
#include <cstdint>

namespace TarvoHwDb {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Magnitude of a decimal or 0x-hexadecimal number that fills [p, end) exactly, saturated at
// limit. Returns false when the text is not such a number.
bool parseMagnitude(const char* p, const char* end, std::uint64_t limit, std::uint64_t& value) {
    unsigned base = 10;
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    if (p == end) return false;
    value = 0;
    for (; p != end; ++p) {
        const int digit = base == 16 ? hexDigit(*p) : ((*p >= '0' && *p <= '9') ? *p - '0' : -1);
        if (digit < 0) return false;
        if (value <= limit)
            value = value * base + static_cast<unsigned>(digit);  // stays below 2^40
        if (value > limit) value = limit + 1;  // saturation goes by value, not digit count
    }
    if (value > limit) value = limit;
    return true;
}

void trimBlanks(const char*& begin, const char*& end) {
    while (begin != end && isBlank(*begin)) ++begin;
    while (end != begin && isBlank(end[-1])) --end;
}

const char* endOf(const char* text) {
    const char* end = text;
    while (*end) ++end;
    return end;
}

}  // namespace

unsigned Str2UInt(const char* text) {
    if (!text) return 0;
    const char* begin = text;
    const char* end = endOf(text);
    trimBlanks(begin, end);
    std::uint64_t value = 0;
    if (!parseMagnitude(begin, end, UINT32_MAX, value)) return 0;
    return static_cast<unsigned>(value);
}

int Str2Int(const char* text) {
    if (!text) return 0;
    const char* begin = text;
    const char* end = endOf(text);
    trimBlanks(begin, end);
    bool negative = false;
    if (begin != end && (*begin == '-' || *begin == '+')) {
        negative = *begin == '-';
        ++begin;
    }
    const std::uint64_t limit = negative ? std::uint64_t(INT_MAX) + 1 : std::uint64_t(INT_MAX);
    std::uint64_t value = 0;
    if (!parseMagnitude(begin, end, limit, value)) return 0;
    return negative ? static_cast<int>(-static_cast<std::int64_t>(value)) : static_cast<int>(value);
}

}  // namespace TarvoHwDb
