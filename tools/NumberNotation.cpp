/*
 * Parses decimal and 0x text into a sign, a 64-bit magnitude and the notation used, and writes
 * such numbers as C constants. A parse that stops early returns with valid unset, so callers test
 * that before they use the magnitude.
 */
#include "NumberNotation.h"

#include <cstdio>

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

ParsedNumber parseNumber(const char* text) {
    ParsedNumber out;
    const char* p = text;
    while (isBlank(*p)) ++p;
    const char* end = p;
    while (*end) ++end;
    while (end > p && isBlank(end[-1])) --end;
    bool minus = false;
    if (p < end && (*p == '+' || *p == '-')) minus = *p++ == '-';
    // Needs a digit after the prefix: a bare "0x" stays decimal and fails at the x. A sign may
    // come first, as in "-0x10".
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        out.hex = true;
        p += 2;
    }
    if (p == end) return out;
    const unsigned radix = out.hex ? 16 : 10;
    std::uint64_t value = 0;
    for (; p < end; ++p) {
        int digit = digitValue(*p, out.hex);
        if (digit < 0) return out;
        // Tested before multiplying, which could wrap. In decimal, 1844674407370955161 may still
        // take a final 5, giving 2^64 - 1, but not a 6.
        if (value > (UINT64_MAX - unsigned(digit)) / radix) return out;
        value = value * radix + unsigned(digit);
    }
    if (minus && value > INT64_MIN_MAGNITUDE) return out;
    out.valid = true;
    // "-0" counts as plain zero.
    out.negative = minus && value != 0;
    out.magnitude = value;
    return out;
}

// Pads to eight digits; larger values get up to sixteen, which still fit the buffer.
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
        // The parentheses keep the minus sign from joining an operator before it.
        return "(-" + std::to_string(number.magnitude) + ")";
    }
    // Decimal constants from 2^31 up are unsigned only in C90 (and warned about); hex is not.
    if (number.hex || number.magnitude >= INT32_LIMIT) return hexLiteral(number.magnitude);
    return std::to_string(number.magnitude);
}

}  // namespace Tool
}  // namespace TarvoHwDb
