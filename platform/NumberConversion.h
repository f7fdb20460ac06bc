// Number texts of a description: one reader that says what a text holds (decimal or
// 0x-hexadecimal, blanks around, an optional sign), and the library's conversions built on it,
// which saturate and never fail.
#ifndef TARVOHWDB_PLATFORM_NUMBERCONVERSION_H
#define TARVOHWDB_PLATFORM_NUMBERCONVERSION_H

#include <cstdint>

namespace TarvoHwDb {

// What a text is, as a number of some range.
enum class NumberKind : unsigned char {
    Number,     // a number within the range: its value is exact
    TooLarge,   // a number beyond the range: the value given is the saturated one
    NotNumber,  // no number at all: the value given is 0
};

// Why a text is no number.
enum class NotNumberReason : unsigned char {
    None,          // it is a number
    Missing,       // no text at all (a null pointer)
    Empty,         // nothing but blanks
    NoDigits,      // a sign or "0x" with no digits after it
    BadCharacter,  // a character that is no digit of the notation ("12abc", "1 2", "--1")
    Signed,        // a sign where the reading takes none (an unsigned value)
};

enum class NumberSign : unsigned char { None, Plus, Minus };
enum class NumberBase : unsigned char { Decimal, Hex };

// One reading of a number text: blanks (space, tab, CR, LF) around it are ignored, one "+" or
// "-" may stand directly before the digits, then "0x"/"0X" and one or more hex digits, or one
// or more decimal digits. The magnitude is exact up to 64 bits; beyond, kind is TooLarge and
// the magnitude UINT64_MAX.
struct NumberReading {
    NumberKind kind = NumberKind::NotNumber;
    std::uint64_t magnitude = 0;  // 0 when not a number
    NumberSign sign = NumberSign::None;
    NumberBase base = NumberBase::Decimal;
    NotNumberReason why = NotNumberReason::Missing;
};

// What text holds as a number (see NumberReading); null reads as Missing.
NumberReading readNumberText(const char* text);

// A reading narrowed to a type's range, the way the library's conversions narrow it.
struct UnsignedValue {
    NumberKind kind;      // TooLarge above 0xFFFFFFFF; NotNumber also for any sign (why Signed)
    std::uint32_t value;  // what Str2UInt answers: saturated at 0xFFFFFFFF, 0 for no number
    NotNumberReason why;  // None unless kind is NotNumber
};
struct SignedValue {
    NumberKind kind;      // TooLarge outside INT_MIN..INT_MAX
    int value;            // what Str2Int answers: saturated at INT_MIN / INT_MAX, 0 for no number
    NotNumberReason why;  // None unless kind is NotNumber
};
// The reading as an unsigned 32-bit value.
UnsignedValue unsignedValueOf(const NumberReading& reading);
// The reading as an int.
SignedValue signedValueOf(const NumberReading& reading);

// Unsigned value of text ("42", " 0x2A "); above 0xFFFFFFFF saturates; malformed or null gives 0.
unsigned Str2UInt(const char* text);
// Signed value of text, with one optional sign before the digits ("-3", "+0x10"); saturates at
// INT_MIN / INT_MAX; malformed or null gives 0.
int Str2Int(const char* text);

}  // namespace TarvoHwDb

#endif
