// Whether a description's text is a number in the notations the library reads (decimal, or
// 0x-hexadecimal, with blanks around; a sign for signed values), and its value.
#ifndef TARVOHWDB_TOOLS_LINT_NUMBERTEXT_H
#define TARVOHWDB_TOOLS_LINT_NUMBERTEXT_H

#include <cstdint>

namespace TarvoHwDb {
namespace Tool {

enum class NumberKind {
    Number,     // in range: the library reads exactly this value
    TooLarge,   // a number, but outside the type: the library reads the saturated value
    NotNumber,  // the library reads 0
};

// As Str2UInt reads text: unsigned, 32 bits.
NumberKind readUnsigned32(const char* text, std::uint32_t* value);
// As Str2Int reads text: one optional sign directly before the digits, the int range.
NumberKind readSignedInt(const char* text, std::int64_t* value);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
