// Loading a description for the tool, and the one-line reason when it does not load.
#ifndef TARVOHWDB_TOOLS_LOADDIAGNOSTICS_H
#define TARVOHWDB_TOOLS_LOADDIAGNOSTICS_H

#include <TarvoHwDb/HwDb.h>

#include <string>

#include "platform/XmlReader.h"

namespace TarvoHwDb {
namespace Tool {

struct LoadResult {
    boost::shared_ptr<HwDb> db;  // empty when the file does not load
    unsigned code = HwDb::ERROR_NONE;
    XmlReadError parseError;  // why the reader refused the file, when it did
};

// "-" names standard input. It is read once, into an anonymous file in memory that every use
// of "-" in the run shares, so that the tool can read it again the way it reads a named file.
// The path to open for path: for "-", that file's /proc/self/fd path (a standard input that
// cannot be read leaves the file empty, which then does not load).
std::string sourcePath(const std::string& path);
// How messages name path: "<stdin>" for "-", the path itself otherwise.
std::string sourceName(const std::string& path);

// path may be "-".
LoadResult loadDescription(const std::string& path);

const char* loadCodeName(unsigned code);
// "FILE:LINE:COLUMN: message" for a file that is not well-formed XML, otherwise
// "FILE: ERROR_NAME: reason", FILE as sourceName gives it. One line, no trailing newline.
std::string describeLoadFailure(const std::string& path, const LoadResult& result);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
