#include "output/NumberNotation.h"

#include <cstdio>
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

const std::uint64_t INT64_MIN_MAGNITUDE = std::uint64_t(1) << 63;

}  // namespace

void trimBlanks(const char*& begin, const char*& end) {
    while (begin != end && isBlank(*begin)) ++begin;
    while (end != begin && isBlank(end[-1])) --end;
}

bool readMagnitude(const char* begin, const char* end, std::uint64_t* value, bool* overflow,
                   bool* hex) {
    *hex = end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X');
    if (*hex) begin += 2;
    *value = 0;
    *overflow = false;
    if (begin == end) return false;
    const unsigned radix = *hex ? 16 : 10;
    std::uint64_t v = 0;
    for (const char* p = begin; p != end; ++p) {
        const int digit = digitValue(*p, *hex);
        if (digit < 0) return false;
        if (v > (UINT64_MAX - unsigned(digit)) / radix) {
            *overflow = true;
            v = UINT64_MAX;
        } else if (!*overflow) {
            v = v * radix + unsigned(digit);
        }
    }
    *value = v;
    return true;
}

bool readUnsigned64(const char* text, std::uint64_t* value) {
    const char* begin = text;
    const char* end = text + std::strlen(text);
    trimBlanks(begin, end);
    bool overflow = false, hex = false;
    return readMagnitude(begin, end, value, &overflow, &hex) && !overflow;
}

ParsedNumber parseNumber(const char* text) {
    ParsedNumber out;
    const char* p = text;
    const char* end = text + std::strlen(text);
    trimBlanks(p, end);
    bool minus = false;
    if (p < end && (*p == '+' || *p == '-')) minus = *p++ == '-';
    std::uint64_t value = 0;
    bool overflow = false;
    if (!readMagnitude(p, end, &value, &overflow, &out.hex) || overflow) return out;
    if (minus && value > INT64_MIN_MAGNITUDE) return out;
    out.valid = true;
    out.negative = minus && value != 0;
    out.magnitude = value;
    return out;
}

std::string hexLiteral(std::uint64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%08llX", static_cast<unsigned long long>(value));
    return buffer;
}

std::string integerLiteral(const ParsedNumber& number) {
    const std::uint64_t INT32_LIMIT = std::uint64_t(1) << 31;
    if (number.negative) {
        // "-2147483648" would be the negation of an unsigned constant where int is 32 bits.
        if (number.magnitude == INT32_LIMIT) return "(-2147483647 - 1)";
        if (number.magnitude == INT64_MIN_MAGNITUDE) return "(-9223372036854775807 - 1)";
        return "(-" + std::to_string(number.magnitude) + ")";
    }
    // Decimal constants from 2^31 up are unsigned only in C90 (and warned about); hex is not.
    if (number.hex || number.magnitude >= INT32_LIMIT) return hexLiteral(number.magnitude);
    return std::to_string(number.magnitude);
}

}  // namespace Tool
}  // namespace TarvoHwDb
