#include "lint/NumberText.h"

#include <climits>
#include <cstring>

namespace TarvoHwDb {
namespace Tool {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int digitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits between begin and end, decimal or 0x-hexadecimal; false for anything else. The value
// saturates at UINT64_MAX, which every caller's range is below.
bool readMagnitude(const char* begin, const char* end, std::uint64_t* value) {
    const bool hex = end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X');
    if (hex) begin += 2;
    if (begin == end) return false;
    const std::uint64_t base = hex ? 16 : 10;
    std::uint64_t v = 0;
    for (const char* p = begin; p != end; ++p) {
        const int d = digitValue(*p, hex);
        if (d < 0) return false;
        v = v > (UINT64_MAX - d) / base ? UINT64_MAX : v * base + d;
    }
    *value = v;
    return true;
}

void trim(const char*& begin, const char*& end) {
    while (begin != end && isBlank(*begin)) ++begin;
    while (end != begin && isBlank(end[-1])) --end;
}

}  // namespace

NumberKind readUnsigned32(const char* text, std::uint32_t* value) {
    *value = 0;
    if (!text) return NumberKind::NotNumber;
    const char* begin = text;
    const char* end = text + std::strlen(text);
    trim(begin, end);
    std::uint64_t v = 0;
    if (!readMagnitude(begin, end, &v)) return NumberKind::NotNumber;
    if (v > 0xFFFFFFFFu) {
        *value = 0xFFFFFFFFu;
        return NumberKind::TooLarge;
    }
    *value = static_cast<std::uint32_t>(v);
    return NumberKind::Number;
}

NumberKind readSignedInt(const char* text, std::int64_t* value) {
    *value = 0;
    if (!text) return NumberKind::NotNumber;
    const char* begin = text;
    const char* end = text + std::strlen(text);
    trim(begin, end);
    bool negative = false;
    if (begin != end && (*begin == '-' || *begin == '+')) {
        negative = *begin == '-';
        ++begin;
    }
    std::uint64_t v = 0;
    if (!readMagnitude(begin, end, &v)) return NumberKind::NotNumber;
    const std::uint64_t limit = negative ? std::uint64_t(INT_MAX) + 1 : std::uint64_t(INT_MAX);
    if (v > limit) {
        *value = negative ? INT_MIN : INT_MAX;
        return NumberKind::TooLarge;
    }
    *value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    return NumberKind::Number;
}

}  // namespace Tool
}  // namespace TarvoHwDb
