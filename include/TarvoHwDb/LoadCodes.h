// The names and one-line reasons of the load codes that CreateHwDb and IsValid give, for hosts
// that report them. Inline: nothing here is a symbol of the shared object.
#ifndef TARVOHWDB_LOADCODES_H
#define TARVOHWDB_LOADCODES_H

#include <TarvoHwDb/HwDb.h>

namespace TarvoHwDb {

// The constant's name of a load code ("ERROR_NOT_WELL_FORMED" for 1); "ERROR_UNKNOWN" for a
// code the library does not give.
inline const char* LoadCodeName(unsigned code) {
    switch (code) {
        case HwDb::ERROR_NONE: return "ERROR_NONE";
        case HwDb::ERROR_NOT_WELL_FORMED: return "ERROR_NOT_WELL_FORMED";
        case HwDb::ERROR_DTD_CHECK_FAILED: return "ERROR_DTD_CHECK_FAILED";
        case HwDb::ERROR_DESIGN_HAS_ERRORS: return "ERROR_DESIGN_HAS_ERRORS";
        case HwDb::ERROR_UNSUPPORTED_VERSION: return "ERROR_UNSUPPORTED_VERSION";
    }
    return "ERROR_UNKNOWN";
}

// Why a description with that load code does not load, in one lower-case line ("the
// description loaded" for 0); "unknown load code" for a code the library does not give.
inline const char* LoadCodeReason(unsigned code) {
    switch (code) {
        case HwDb::ERROR_NONE: return "the description loaded";
        case HwDb::ERROR_NOT_WELL_FORMED:
            return "not a well-formed description (or no SYSTEMINFO element)";
        case HwDb::ERROR_DTD_CHECK_FAILED: return "the DTD check failed";
        case HwDb::ERROR_DESIGN_HAS_ERRORS:
            return "the design is marked as having errors (HAS_ERRORS)";
        case HwDb::ERROR_UNSUPPORTED_VERSION: return "unsupported format version (QLNVERSION)";
    }
    return "unknown load code";
}

}  // namespace TarvoHwDb

#endif
