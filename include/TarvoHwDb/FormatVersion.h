// The rules of the format version (the document element's QLNVERSION): which versions load and
// which layout a version selects. Inline: nothing here is a symbol of the shared object.
#ifndef TARVOHWDB_FORMATVERSION_H
#define TARVOHWDB_FORMATVERSION_H

namespace TarvoHwDb {

// Whether the library loads a description of this version: its text begins with "1.". False
// for null (no QLNVERSION); a version it refuses gives HwDb::ERROR_UNSUPPORTED_VERSION.
inline bool IsSupportedFormatVersion(const char* version) {
    return version && version[0] == '1' && version[1] == '.';
}

// Whether a version selects the flat layout: exactly "1.1", byte for byte. Every other
// supported version ("1.0", "1.10", "1.1.0", ...) is the grouped layout. False for null.
inline bool IsFlatLayoutVersion(const char* version) {
    return IsSupportedFormatVersion(version) && version[2] == '1' && version[3] == '\0';
}

}  // namespace TarvoHwDb

#endif
