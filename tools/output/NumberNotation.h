// Parameter values that are numbers, read exactly in the notations the library's conversions
// read, and written back as integer literals that C, C++, the assembler and GNU ld all accept.
#ifndef TARVOHWDB_TOOLS_NUMBERNOTATION_H
#define TARVOHWDB_TOOLS_NUMBERNOTATION_H

#include <cstdint>
#include <string>

namespace TarvoHwDb {
namespace Tool {

struct ParsedNumber {
    bool valid = false;     // the text is a number
    bool negative = false;  // a "-" stood before the digits (and the value is not 0)
    bool hex = false;       // written with "0x" or "0X"
    std::uint64_t magnitude = 0;
};

// An unsigned number with blanks around and no sign, exact up to 64 bits; false beyond.
bool readUnsigned64(const char* text, std::uint64_t* value);

// The text as the library's number reader reads it (readNumberText). Unlike the library's
// conversions nothing saturates: a value beyond 64 bits (or below -2^63) is no number at all,
// and every other number is kept exactly.
ParsedNumber parseNumber(const char* text);

// The value as a literal: hex (eight digits up to 32 bits) for hex input and for values from
// 2^31 up, decimal below; negative values in parentheses, "(-5)". No suffix, no cast.
std::string integerLiteral(const ParsedNumber& number);
// An address or size: "0x" and at least eight upper-case hex digits.
std::string hexLiteral(std::uint64_t value);
// The same two appended to out, without a string of their own: a large header holds a million.
void appendIntegerLiteral(std::string& out, const ParsedNumber& number);
void appendHexLiteral(std::string& out, std::uint64_t value);
// value in decimal, appended to out.
void appendDecimal(std::string& out, std::uint64_t value);

// An address typed by a user: the notations of the number reader (decimal, 0x-hex), and "_"
// between two digits to group them ("0x4060_1234"). False, with *why ("it does not fit in 32
// bits"), for anything else.
bool readAddressText(const std::string& text, std::uint32_t* address, std::string* why);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
