// Loading a description for the tool, and the one-line reason when it does not load.
#ifndef TARVOHWDB_TOOLS_LOADDIAGNOSTICS_H
#define TARVOHWDB_TOOLS_LOADDIAGNOSTICS_H

#include <TarvoHwDb/HwDb.h>

#include <string>

#include "hwdb/LoadReport.h"

namespace TarvoHwDb {

class QuillonHwDbImp;

namespace Tool {

struct LoadResult {
    boost::shared_ptr<HwDb> db;  // empty when the file does not load
    LoadReport report;           // code, parse error, format version and layout
    // The implementation behind db, for what only the tree can tell (all parameters of a
    // module, positions); null when the file does not load. Lives as long as db.
    const QuillonHwDbImp* imp = nullptr;
};

// "-" names standard input. It is read once, into an anonymous file in memory that every use
// of "-" in the run shares (check - other.xml -), and loaded by path like any other file.
// The path to open for path: for "-", that file's /proc/self/fd path (a standard input that
// cannot be read leaves the file empty, which then does not load).
std::string sourcePath(const std::string& path);
// How messages name path: "<stdin>" for "-", the path itself otherwise.
std::string sourceName(const std::string& path);

// One load of the description at path, which may be "-".
LoadResult loadDescription(const std::string& path);

// The load code's constant name (TarvoHwDb/LoadCodes.h).
inline const char* loadCodeName(unsigned code) {
    return LoadCodeName(code);
}

// "FILE:LINE:COLUMN: message" for a file that is not well-formed XML, otherwise
// "FILE: ERROR_NAME: reason", FILE as sourceName gives it. One line, no trailing newline.
std::string describeLoadFailure(const std::string& path, const LoadResult& result);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
