// What one load of a description found out, for the library's own tools and tests. Not
// installed: hosts see only the load code.
#ifndef TARVOHWDB_HWDB_LOADREPORT_H
#define TARVOHWDB_HWDB_LOADREPORT_H

#include <TarvoHwDb/HwDb.h>

#include <string>

#include "platform/XmlReader.h"

namespace TarvoHwDb {

// Format version "1.1" is the flat layout; every other accepted version the grouped one.
bool isFlatLayoutVersion(const char* version);

struct LoadReport {
    unsigned code = HwDb::ERROR_NOT_WELL_FORMED;  // the load code CreateHwDb gives
    XmlReadError parseError;                       // why the reader refused the file, when it did
    bool hasFormatVersion = false;                 // the document element carries QLNVERSION
    std::string formatVersion;                     // its text; "" when absent or never read
    bool flatLayout = false;                       // by isFlatLayoutVersion
};

}  // namespace TarvoHwDb

#endif
