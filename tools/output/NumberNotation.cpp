#include "output/NumberNotation.h"

#include <cstdio>

#include "platform/NumberConversion.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

const std::uint64_t INT64_MIN_MAGNITUDE = std::uint64_t(1) << 63;

}  // namespace

bool readUnsigned64(const char* text, std::uint64_t* value) {
    const NumberReading reading = readNumberText(text);
    *value = reading.magnitude;
    return reading.kind == NumberKind::Number && reading.sign == NumberSign::None;
}

ParsedNumber parseNumber(const char* text) {
    ParsedNumber out;
    const NumberReading reading = readNumberText(text);
    out.hex = reading.base == NumberBase::Hex;
    if (reading.kind != NumberKind::Number) return out;
    const bool minus = reading.sign == NumberSign::Minus;
    if (minus && reading.magnitude > INT64_MIN_MAGNITUDE) return out;
    out.valid = true;
    out.negative = minus && reading.magnitude != 0;
    out.magnitude = reading.magnitude;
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
