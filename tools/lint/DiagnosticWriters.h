// Lint's three outputs: compiler-style text (with the source line and a caret on a terminal),
// one JSON document, and a SARIF 2.1.0 log for CI systems and code review.
#ifndef TARVOHWDB_TOOLS_LINT_DIAGNOSTICWRITERS_H
#define TARVOHWDB_TOOLS_LINT_DIAGNOSTICWRITERS_H

#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

#include "lint/Diagnostic.h"
#include "output/TextSink.h"

namespace TarvoHwDb {
namespace Tool {

struct TextStyle {
    bool colour = false;
    bool caret = false;  // the source line and a caret under the column
};

// FILE:LINE:COLUMN: severity: message [check], each related location as a note line after it.
void writeText(std::ostream& out, const FileDiagnostics& file, const TextStyle& style);
// "N errors, N warnings and N notes in N files", for a terminal.
std::string summaryLine(const std::vector<FileDiagnostics>& files);

nlohmann::json lintJson(const std::vector<FileDiagnostics>& files);
nlohmann::json sarifLog(const std::vector<FileDiagnostics>& files, const char* toolVersion);
// The same log, dumped as sarifLog(...).dump(2) and a line break, written into sink one result
// at a time: the whole tree of a log of a million results is never built.
void writeSarifLog(TextSink& sink, const std::vector<FileDiagnostics>& files,
                   const char* toolVersion);

// A file name as a SARIF artifact URI: percent-encoded, "file://" for an absolute path.
std::string fileUri(const std::string& path);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
