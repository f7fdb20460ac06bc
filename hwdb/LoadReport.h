// What one load of a description found out, for the library's own tools and tests. Not
// installed: hosts see only the load code.
#ifndef TARVOHWDB_HWDB_LOADREPORT_H
#define TARVOHWDB_HWDB_LOADREPORT_H

#include <TarvoHwDb/FormatVersion.h>
#include <TarvoHwDb/HwDb.h>
#include <TarvoHwDb/LoadCodes.h>

#include <boost/shared_ptr.hpp>
#include <string>

#include "platform/XmlReader.h"

namespace TarvoHwDb {

// The one layout rule (TarvoHwDb/FormatVersion.h), under the name the tools use.
inline bool isFlatLayoutVersion(const char* version) {
    return IsFlatLayoutVersion(version);
}

struct LoadReport {
    unsigned code = HwDb::ERROR_NOT_WELL_FORMED;  // the load code CreateHwDb gives
    XmlReadError parseError;                      // why the reader refused the file, when it did
    bool hasFormatVersion = false;                // the document element carries QLNVERSION
    std::string formatVersion;                    // its text; "" when absent or never read
    bool flatLayout = false;                      // by isFlatLayoutVersion

    // The code's constant name, such as "ERROR_NOT_WELL_FORMED".
    const char* codeName() const { return LoadCodeName(code); }
    // The code's one-line reason (TarvoHwDb/LoadCodes.h).
    const char* reason() const { return LoadCodeReason(code); }
};

// Loads the description at path as CreateHwDb does, keeping everything the load found out in
// report: the database, or an empty pointer when report.code is not ERROR_NONE. Memory running
// out is code 1 with report.parseError.outOfMemory, never an exception. On at most threads
// threads (LoadOptions::threads). (The tools load through hwdb/DescriptionView.h.)
boost::shared_ptr<HwDb> createWithReport(const StringBase& path, LoadReport& report,
                                         unsigned threads = 1);

}  // namespace TarvoHwDb

#endif
