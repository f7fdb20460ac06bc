// What lint reports: diagnostics at elements of a description, with the other side of a conflict
// as a related location.
#ifndef TARVOHWDB_TOOLS_LINT_DIAGNOSTIC_H
#define TARVOHWDB_TOOLS_LINT_DIAGNOSTIC_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TarvoHwDb {
namespace Tool {

enum class Severity { Note, Warning, Error };

const char* severityName(Severity s);  // "note", "warning", "error"

// A place in a file: line and column from 1 as editors count them; line 0 when not known (a file
// that cannot be read at all).
struct Location {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    // While the checks run, a place at one attribute is its element's start tag and the
    // attribute's name; lintFile then moves it to that name in the tag (AttributePositions.h).
    const char* attribute = nullptr;
};

// The other side of a conflict: "the other range is here".
struct Related {
    Location at;
    std::string message;
};

struct Diagnostic {
    Location at;
    Severity severity = Severity::Error;
    std::string check;  // the check's stable name
    std::string message;
    std::vector<Related> related;
};

// Everything lint found in one file, ordered by position.
struct FileDiagnostics {
    std::string file;  // as messages name it ("<stdin>" for "-")
    // The source lines the diagnostics point at, by number, when they were asked for: taken from
    // the bytes the load read (standard input, a FIFO), or from a regular file read again.
    std::map<std::uint32_t, std::string> sourceLines;
    std::vector<Diagnostic> diagnostics;
    bool hasErrors() const;
};

// By line, then column, then check name and message, so the order never depends on the order
// in which the checks ran.
void sortByPosition(std::vector<Diagnostic>& diagnostics);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
