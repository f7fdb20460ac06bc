// Number conversion of description texts: decimal or 0x-hexadecimal, saturating, never failing.
#ifndef TARVOHWDB_PLATFORM_NUMBERCONVERSION_H
#define TARVOHWDB_PLATFORM_NUMBERCONVERSION_H

namespace TarvoHwDb {

// Unsigned value of text ("42", " 0x2A "); above 0xFFFFFFFF saturates; malformed or null gives 0.
unsigned Str2UInt(const char* text);
// Signed value of text, with one optional sign before the digits ("-3", "+0x10"); saturates at
// INT_MIN / INT_MAX; malformed or null gives 0.
int Str2Int(const char* text);

}  // namespace TarvoHwDb

#endif
