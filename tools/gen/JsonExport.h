// gen's JSON export: the chosen processors with their peripherals, memory maps and the debug
// modules that reach them, and every module they reach with all its parameters, in one
// document. Its schema is docs/gen-export.schema.json; keys and shapes are those of the other
// commands' --json output, with more keys beside them.
#ifndef TARVOHWDB_TOOLS_JSONEXPORT_H
#define TARVOHWDB_TOOLS_JSONEXPORT_H

#include <string>

#include "gen/ExportModel.h"
#include "output/TextSink.h"

namespace TarvoHwDb {
namespace Tool {

// Raised by one when the document's shape changes.
const int EXPORT_SCHEMA_VERSION = 2;

// Indented by two blanks, keys in byte order, every key always present (null where there is
// no value), addresses and numbers as JSON integers, texts as valid UTF-8.
std::string renderJsonExport(const ExportModel& model);
// The same, written into sink as it is rendered.
void writeJsonExport(const ExportModel& model, TextSink& sink);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
