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

LoadResult loadDescription(const std::string& path);

const char* loadCodeName(unsigned code);
// "FILE:LINE:COLUMN: message" for a file that is not well-formed XML, otherwise
// "FILE: ERROR_NAME: reason". One line, no trailing newline.
std::string describeLoadFailure(const std::string& path, const LoadResult& result);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
