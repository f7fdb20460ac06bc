// The diagnostics a project already knows of: a baseline (the ones it has accepted for now, so
// that CI fails only on new ones) and a suppression file (the ones it keeps for good, each with
// its reason). Both name a diagnostic by its check and what it is about (Diagnostic::subject),
// never by line or column, and both are JSON documents with a schema
// (tools/schemas/lint-baseline.schema.json, lint-suppressions.schema.json).
#ifndef TARVOHWDB_TOOLS_LINT_KNOWNDIAGNOSTICS_H
#define TARVOHWDB_TOOLS_LINT_KNOWNDIAGNOSTICS_H

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lint/Diagnostic.h"
#include "output/TextSink.h"

namespace TarvoHwDb {
namespace Tool {

// ---- Baselines ------------------------------------------------------------------------------

struct BaselineEntry {
    // What it is matched by: its file, check and subject as one text (a compact JSON object),
    // all a large baseline keeps of each entry.
    std::string key;
    std::size_t count = 1;    // how many such diagnostics it holds
    std::size_t matched = 0;  // how many this run found
};

struct Baseline {
    std::string path;  // where it was read from, for the notes
    std::vector<BaselineEntry> entries;
    // The entries by key (views of their keys), filled by applyBaseline.
    std::unordered_map<std::string_view, std::vector<std::size_t> > byKey;
};

// The baseline at path; false, with why in *problem ("PATH: entry 3: no check"), when it cannot
// be read or is not one.
bool readBaseline(const std::string& path, Baseline* out, std::string* problem);
// Adds to keys what each diagnostic of file is matched by, for writeBaseline.
void addBaselineKeys(const FileDiagnostics& file, std::vector<std::string>& keys);
// The baseline that holds the diagnostics of keys, entries sorted so that the same diagnostics
// always give the same bytes (those of the document's indented dump), written entry by entry.
void writeBaseline(TextSink& sink, std::vector<std::string> keys);
// Takes out of file.diagnostics those the baseline holds, each entry up to its count.
void applyBaseline(Baseline& baseline, FileDiagnostics& file);
// A note for each entry of one of files that this run found fewer times than it holds: the
// finding is fixed, and the entry can go.
std::vector<std::string> staleBaselineNotes(const Baseline& baseline,
                                            const std::vector<FileDiagnostics>& files);

// ---- Suppressions ---------------------------------------------------------------------------

struct Suppression {
    std::string check;
    std::vector<std::string> instances;  // each is one the diagnostic is about
    std::string file;                    // "" for every file
    std::string reason;                  // never empty
    std::size_t used = 0;
};

struct Suppressions {
    std::string path;
    std::vector<Suppression> entries;
};

// The suppression file at path; false, with why, when it cannot be read or is not one (a
// check that does not exist, an entry without a reason or without instances).
bool readSuppressions(const std::string& path, Suppressions* out, std::string* problem);
// Moves the diagnostics of file that a suppression holds into file.suppressed, each with the
// reason of the first suppression that holds it.
void applySuppressions(Suppressions& suppressions, FileDiagnostics& file);
// A note for each suppression that held no diagnostic of files (one naming a file not among
// them is left alone).
std::vector<std::string> unusedSuppressionNotes(const Suppressions& suppressions,
                                                const std::vector<FileDiagnostics>& files);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
