/*
 * Reads a number text in one pass and then narrows the result to 32 bits. readNumberText strips
 * blanks, sign and hex prefix and leaves the digits to readDigits, which yields a 64-bit magnitude
 * with the sign kept apart. unsignedValueOf and signedValueOf apply their own range to that
 * reading, and Str2UInt and Str2Int return just the value, so a caller that must tell "0" from a
 * malformed text needs the reading's kind instead.
 */
#include "platform/NumberConversion.h"

#include <climits>

namespace TarvoHwDb {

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

// Sign and base stay as read so far; only the result fields are reset.
NumberReading notNumber(NumberReading reading, NotNumberReason why) {
    reading.kind = NumberKind::NotNumber;
    reading.magnitude = 0;
    reading.why = why;
    return reading;
}

// The digits of [p, end), in the reading's base; saturation goes by value, not digit count.
NumberReading readDigits(const char* p, const char* end, NumberReading reading) {
    if (p == end) return notNumber(reading, NotNumberReason::NoDigits);
    const bool hex = reading.base == NumberBase::Hex;
    const unsigned radix = hex ? 16 : 10;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; p != end; ++p) {
        const int digit = digitValue(*p, hex);
        // Checked even after an overflow, so a huge number with a stray letter at its end is
        // NotNumber, not TooLarge.
        if (digit < 0) return notNumber(reading, NotNumberReason::BadCharacter);
        // After the first overflow value holds a wrapped result, so the arithmetic is skipped and
        // only the digit check goes on.
        if (!overflow && (__builtin_mul_overflow(value, radix, &value) ||
                          __builtin_add_overflow(value, unsigned(digit), &value)))
            overflow = true;
    }
    reading.kind = overflow ? NumberKind::TooLarge : NumberKind::Number;
    reading.magnitude = overflow ? UINT64_MAX : value;
    reading.why = NotNumberReason::None;
    return reading;
}

}  // namespace

NumberReading readNumberText(const char* text) {
    NumberReading reading;
    // The defaults of NumberReading already say NotNumber and Missing.
    if (!text) return reading;
    const char* begin = text;
    while (isBlank(*begin)) ++begin;
    const char* end = begin;
    while (*end) ++end;
    while (end != begin && isBlank(end[-1])) --end;
    if (begin == end) return notNumber(reading, NotNumberReason::Empty);
    // One sign is taken and blanks are not skipped again, so "- 5" fails on the blank as
    // BadCharacter.
    if (*begin == '-' || *begin == '+') {
        reading.sign = *begin == '-' ? NumberSign::Minus : NumberSign::Plus;
        ++begin;
    }
    // Tested after the sign, so "-0x10" reads as minus 16. A bare "0x" passes too and then fails
    // in readDigits with NoDigits.
    if (end - begin >= 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        reading.base = NumberBase::Hex;
        begin += 2;
    }
    return readDigits(begin, end, reading);
}

UnsignedValue unsignedValueOf(const NumberReading& reading) {
    if (reading.kind == NumberKind::NotNumber) return {NumberKind::NotNumber, 0, reading.why};
    // Even "+5" is refused here, with value 0.
    if (reading.sign != NumberSign::None)
        return {NumberKind::NotNumber, 0, NotNumberReason::Signed};
    // Also catches a reading that is already TooLarge, since its magnitude is UINT64_MAX;
    // signedValueOf relies on the same.
    if (reading.magnitude > UINT32_MAX)
        return {NumberKind::TooLarge, UINT32_MAX, NotNumberReason::None};
    return {NumberKind::Number, static_cast<std::uint32_t>(reading.magnitude),
            NotNumberReason::None};
}

SignedValue signedValueOf(const NumberReading& reading) {
    if (reading.kind == NumberKind::NotNumber) return {NumberKind::NotNumber, 0, reading.why};
    const bool negative = reading.sign == NumberSign::Minus;
    // The negative side reaches one further: 2147483648 is in range with a minus and saturates to
    // 2147483647 without it.
    const std::uint64_t limit = negative ? std::uint64_t(INT_MAX) + 1 : std::uint64_t(INT_MAX);
    if (reading.magnitude > limit)
        return {NumberKind::TooLarge, negative ? INT_MIN : INT_MAX, NotNumberReason::None};
    // Negated in 64 bits, because 2147483648 does not fit an int before the sign is applied.
    const std::int64_t value = negative ? -static_cast<std::int64_t>(reading.magnitude)
                                        : static_cast<std::int64_t>(reading.magnitude);
    return {NumberKind::Number, static_cast<int>(value), NotNumberReason::None};
}

unsigned Str2UInt(const char* text) {
    return unsignedValueOf(readNumberText(text)).value;
}

int Str2Int(const char* text) {
    return signedValueOf(readNumberText(text)).value;
}

}  // namespace TarvoHwDb
