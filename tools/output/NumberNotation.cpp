/*
 * Turns number text into exact values and values back into text. The readers all go through
 * readNumberText and differ in what they refuse afterwards. The append functions build their
 * digits in a fixed local buffer and extend the caller's string; hexLiteral and integerLiteral
 * wrap them for callers that want a new one.
 */
#include "output/NumberNotation.h"

#include <charconv>

#include "hwdb/DescriptionView.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

const std::uint64_t INT64_MIN_MAGNITUDE = std::uint64_t(1) << 63;

}  // namespace

bool readUnsigned64(const char* text, std::uint64_t* value) {
    const NumberReading reading = readNumberText(text);
    *value = reading.magnitude;
    // *value is already overwritten when this is false, so callers must go by the result.
    return reading.kind == NumberKind::Number && reading.sign == NumberSign::None;
}

ParsedNumber parseNumber(const char* text) {
    ParsedNumber out;
    const NumberReading reading = readNumberText(text);
    // Set before the first return, so an invalid result still tells the base.
    out.hex = reading.base == NumberBase::Hex;
    if (reading.kind != NumberKind::Number) return out;
    const bool minus = reading.sign == NumberSign::Minus;
    // A magnitude of exactly 2^63 passes with a minus; without one, all 64 bits are allowed.
    if (minus && reading.magnitude > INT64_MIN_MAGNITUDE) return out;
    out.valid = true;
    // "-0" becomes plain 0 and is later written without parentheses.
    out.negative = minus && reading.magnitude != 0;
    out.magnitude = reading.magnitude;
    return out;
}

void appendHexLiteral(std::string& out, std::uint64_t value) {
    char text[2 + 16] = {'0', 'x'};
    // Widens from eight digits while higher bits remain: 0x123456789 takes nine. The bound of 16
    // is tested first, as a shift by 64 would be undefined.
    int digits = 8;
    while (digits < 16 && (value >> (4 * digits)) != 0) ++digits;
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[2 + i] = "0123456789ABCDEF"[value & 15];
    out.append(text, static_cast<std::size_t>(2 + digits));
}

void appendDecimal(std::string& out, std::uint64_t value) {
    // The largest 64-bit value has exactly 20 digits, so to_chars cannot run out of room.
    char text[20];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    out.append(text, static_cast<std::size_t>(end.ptr - text));
}

void appendIntegerLiteral(std::string& out, const ParsedNumber& number) {
    const std::uint64_t INT32_LIMIT = std::uint64_t(1) << 31;
    // The sign is handled before the base, so -0x10 comes out as "(-16)".
    if (number.negative) {
        // "-2147483648" would be the negation of an unsigned constant where int is 32 bits.
        if (number.magnitude == INT32_LIMIT) {
            out += "(-2147483647 - 1)";
        } else if (number.magnitude == INT64_MIN_MAGNITUDE) {
            out += "(-9223372036854775807 - 1)";
        } else {
            out += "(-";
            appendDecimal(out, number.magnitude);
            out += ')';
        }
        return;
    }
    // Decimal constants from 2^31 up are unsigned only in C90 (and warned about); hex is not.
    if (number.hex || number.magnitude >= INT32_LIMIT)
        appendHexLiteral(out, number.magnitude);
    else
        appendDecimal(out, number.magnitude);
}

std::string hexLiteral(std::uint64_t value) {
    std::string text;
    appendHexLiteral(text, value);
    return text;
}

std::string integerLiteral(const ParsedNumber& number) {
    std::string text;
    appendIntegerLiteral(text, number);
    return text;
}

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The text without the "_" that stand between two digits; false for any other "_".
bool withoutDigitGroups(const std::string& text, std::string* digits) {
    digits->clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '_') {
            digits->push_back(text[i]);
            continue;
        }
        // Neighbours are looked up in the original text, so "1__0" is refused, and so is "0x_10",
        // because x is no digit. The index tests come first to keep both lookups inside the text.
        if (i == 0 || i + 1 == text.size() || !isHexDigit(text[i - 1]) || !isHexDigit(text[i + 1]))
            return false;
    }
    return true;
}

}  // namespace

bool readAddressText(const std::string& text, std::uint32_t* address, std::string* why) {
    std::string digits;
    const bool grouped = withoutDigitGroups(text, &digits);
    const NumberReading reading = readNumberText(digits.c_str());
    // The reader gets a C string and would see only what precedes an embedded NUL, so such text is
    // refused here.
    if (text.find('\0') != std::string::npos || !grouped || reading.kind == NumberKind::NotNumber) {
        *why = "it is not a number (decimal, or hex with 0x; \"_\" may group digits)";
        return false;
    }
    if (reading.sign != NumberSign::None) {
        *why = "an address has no sign";
        return false;
    }
    if (reading.kind == NumberKind::TooLarge || reading.magnitude > 0xFFFFFFFFu) {
        *why = "it does not fit in 32 bits";
        return false;
    }
    *address = static_cast<std::uint32_t>(reading.magnitude);
    return true;
}

}  // namespace Tool
}  // namespace TarvoHwDb
