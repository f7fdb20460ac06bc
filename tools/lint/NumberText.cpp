/*
 * Sorts text into number, number too large or no number, and hands back a value clamped to the
 * target type. Both readers trim blanks, let readDigits turn the rest into a 64-bit magnitude and
 * compare that with their own limit. *value is set to 0 first, so it is defined on every return.
 */
#include "lint/NumberText.h"

#include <climits>
#include <cstring>

#include "output/NumberNotation.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// The digits of [begin, end), saturated at UINT64_MAX, which every caller's range is below.
bool readDigits(const char* begin, const char* end, std::uint64_t* value) {
    bool overflow = false, hex = false;
    return readMagnitude(begin, end, value, &overflow, &hex);
}

}  // namespace

NumberKind readUnsigned32(const char* text, std::uint32_t* value) {
    *value = 0;
    if (!text) return NumberKind::NotNumber;
    const char* begin = text;
    const char* end = text + std::strlen(text);
    trimBlanks(begin, end);
    std::uint64_t v = 0;
    if (!readDigits(begin, end, &v)) return NumberKind::NotNumber;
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
    trimBlanks(begin, end);
    bool negative = false;
    // At most one sign is taken off, and no blanks are trimmed after it: what follows goes to
    // readDigits as it stands.
    if (begin != end && (*begin == '-' || *begin == '+')) {
        negative = *begin == '-';
        ++begin;
    }
    std::uint64_t v = 0;
    if (!readDigits(begin, end, &v)) return NumberKind::NotNumber;
    // The negative side reaches one further: "-2147483648" is a Number, while "2147483648" is
    // TooLarge and gives INT_MAX.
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
