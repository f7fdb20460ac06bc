/*
 * Renders finished diagnostics as compiler-style text with optional colour and caret lines, as a
 * JSON report, or as a SARIF log. The text and JSON writers go straight through the files and
 * their diagnostics in the order given. The SARIF log has two routes built from the same result
 * and envelope helpers: one returns the whole tree, the other writes each result to a sink as it
 * goes, so that the full tree is never held in memory.
 */
#include "lint/DiagnosticWriters.h"

#include <cstdio>
#include <map>

#include "lint/CheckCatalog.h"
#include "output/TextOutput.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// ---- text -----------------------------------------------------------------------------------

const char* colourOf(Severity s) {
    // Terminal colour codes: bold with red, magenta or cyan.
    switch (s) {
        case Severity::Error: return "1;31";
        case Severity::Warning: return "1;35";
        case Severity::Note: return "1;36";
    }
    return "1";
}

// Ends with a reset so the colour doesn't run into the following text. Without colour the text
// comes back unchanged.
std::string paint(bool colour, const char* code, const std::string& text) {
    return colour ? "\033[" + std::string(code) + "m" + text + "\033[0m" : text;
}

// "   12 | <MEMRANGE ..." and a caret under the column; tabs stay tabs so the caret lines up.
void writeCaret(std::ostream& out, const std::map<std::uint32_t, std::string>& source,
                const Location& at, bool colour) {
    auto found = at.line ? source.find(at.line) : source.end();
    if (found == source.end()) return;
    const std::string* line = &found->second;
    std::string number = std::to_string(at.line);
    // Pads to five places. A longer number widens the gutter, and the caret row follows because it
    // uses the same length.
    if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
    std::string pad;
    std::uint32_t column = 1;
    // Columns count characters, not bytes, so UTF-8 continuation bytes add no padding. For "é=1"
    // and column 3, the two bytes of é give one space and "=" another, which puts the caret under
    // "1". A column past the end stops just after the last character.
    for (std::size_t i = 0; i < line->size() && column < at.column; ++i) {
        const unsigned char c = static_cast<unsigned char>((*line)[i]);
        if ((c & 0xC0) == 0x80) continue;  // inside a character
        pad += c == '\t' ? '\t' : ' ';
        ++column;
    }
    out << number << " | " << *line << "\n"
        << std::string(number.size(), ' ') << " | " << pad << paint(colour, "1;32", "^") << "\n";
}

std::string head(const std::string& file, const Location& at, Severity s, bool colour) {
    std::string where = file + ":";
    // Gives "a.xml:3:5: error:" for a known place and "a.xml: error:" when the line is 0.
    if (at.line) where += std::to_string(at.line) + ":" + std::to_string(at.column) + ":";
    return paint(colour, "1", where) + " " +
           paint(colour, colourOf(s), std::string(severityName(s)) + ":");
}

// ---- JSON and SARIF -------------------------------------------------------------------------

nlohmann::json position(const Location& at) {
    // An unknown place becomes null, so a reader can't mistake 0 for a real line.
    return at.line ? nlohmann::json(at.line) : nlohmann::json(nullptr);
}

// Depends on the line, not the column, so both are null together.
nlohmann::json columnOf(const Location& at) {
    return at.line ? nlohmann::json(at.column) : nlohmann::json(nullptr);
}

const char* sarifLevel(Severity s) {
    return severityName(s);  // SARIF's levels carry the same three names
}

// The region is left out for an unknown place, since SARIF counts lines from 1 and has no value
// for "unknown".
nlohmann::json physicalLocation(const std::string& file, const Location& at) {
    nlohmann::json location = {{"artifactLocation", {{"uri", fileUri(file)}}}};
    if (at.line) location["region"] = {{"startLine", at.line}, {"startColumn", at.column}};
    return location;
}

// The position in allChecks(). sarifEnvelope writes the rules in that same order, which is what
// makes the index point at the right rule; the two must stay in step.
std::size_t ruleIndex(const std::string& check) {
    const std::vector<CheckInfo>& checks = allChecks();
    for (std::size_t i = 0; i < checks.size(); ++i)
        if (check == checks[i].name) return i;
    return 0;
}

}  // namespace

void writeText(std::ostream& out, const FileDiagnostics& file, const TextStyle& style) {
    const std::map<std::uint32_t, std::string>& source = file.sourceLines;
    for (const Diagnostic& d : file.diagnostics) {
        out << head(file.file, d.at, d.severity, style.colour) << " " << d.message << " "
            << paint(style.colour, colourOf(d.severity), "[" + d.check + "]") << "\n";
        if (style.caret) writeCaret(out, source, d.at, style.colour);
        // Related places are printed as notes whatever the severity of their diagnostic, and
        // without a check name.
        for (const Related& r : d.related) {
            out << head(file.file, r.at, Severity::Note, style.colour) << " " << r.message << "\n";
            if (style.caret) writeCaret(out, source, r.at, style.colour);
        }
    }
}

std::string summaryLine(const std::vector<FileDiagnostics>& files) {
    // Indexed by the value of Severity: Note 0, Warning 1, Error 2. Reordering the enum would swap
    // the totals here and in lintJson.
    std::size_t counts[3] = {0, 0, 0};
    for (const FileDiagnostics& f : files)
        for (const Diagnostic& d : f.diagnostics) ++counts[static_cast<int>(d.severity)];
    // Only a count of 1 is singular, as in "1 error, 0 warnings and 2 notes in 1 file".
    auto plural = [](std::size_t n, const char* word) {
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    return plural(counts[2], "error") + ", " + plural(counts[1], "warning") + " and " +
           plural(counts[0], "note") + " in " + plural(files.size(), "file");
}

// Diagnostics of all files go into one flat list, each naming its file, while the counts are kept
// per file. A file without diagnostics still gets its row of zeros. Related places are not
// counted.
nlohmann::json lintJson(const std::vector<FileDiagnostics>& files) {
    nlohmann::json list = nlohmann::json::array();
    nlohmann::json summary = nlohmann::json::array();
    for (const FileDiagnostics& f : files) {
        std::size_t counts[3] = {0, 0, 0};
        for (const Diagnostic& d : f.diagnostics) {
            ++counts[static_cast<int>(d.severity)];
            nlohmann::json related = nlohmann::json::array();
            for (const Related& r : d.related)
                related.push_back({{"file", f.file},
                                   {"line", position(r.at)},
                                   {"column", columnOf(r.at)},
                                   {"message", r.message}});
            list.push_back({{"file", f.file},
                            {"line", position(d.at)},
                            {"column", columnOf(d.at)},
                            {"severity", severityName(d.severity)},
                            {"check", d.check},
                            {"message", d.message},
                            {"related", related}});
        }
        summary.push_back({{"file", f.file},
                           {"errors", counts[2]},
                           {"warnings", counts[1]},
                           {"notes", counts[0]}});
    }
    return {{"schema_version", 1}, {"files", summary}, {"diagnostics", list}};
}

namespace {

// One result of the log: a diagnostic of file f.
nlohmann::json sarifResult(const FileDiagnostics& f, const Diagnostic& d) {
    nlohmann::json result = {
        {"ruleId", d.check},
        {"ruleIndex", ruleIndex(d.check)},
        {"level", sarifLevel(d.severity)},
        {"message", {{"text", d.message}}},
        {"locations", {{{"physicalLocation", physicalLocation(f.file, d.at)}}}}};
    // The key is absent, not an empty array, when there is nothing related. The ids start at 1.
    if (!d.related.empty()) {
        nlohmann::json related = nlohmann::json::array();
        for (std::size_t i = 0; i < d.related.size(); ++i)
            related.push_back({{"id", i + 1},
                               {"physicalLocation", physicalLocation(f.file, d.related[i].at)},
                               {"message", {{"text", d.related[i].message}}}});
        result["relatedLocations"] = related;
    }
    return result;
}

// The log around its results, which are results.
nlohmann::json sarifEnvelope(const std::vector<FileDiagnostics>& files, const char* toolVersion,
                             nlohmann::json results) {
    // The rules list the whole catalogue with default severities, whatever was found or switched
    // off. A result's own level can differ from its rule's.
    nlohmann::json rules = nlohmann::json::array();
    for (const CheckInfo& c : allChecks())
        rules.push_back({{"id", c.name},
                         {"shortDescription", {{"text", c.summary}}},
                         {"defaultConfiguration", {{"level", sarifLevel(c.severity)}}}});
    nlohmann::json artifacts = nlohmann::json::array();
    for (const FileDiagnostics& f : files)
        artifacts.push_back({{"location", {{"uri", fileUri(f.file)}}}});
    nlohmann::json driver = {{"name", "tarvo-hwdb"},
                             {"version", toolVersion},
                             {"semanticVersion", toolVersion},
                             {"rules", rules}};
    nlohmann::json run = {{"tool", {{"driver", driver}}},
                          {"columnKind", "unicodeCodePoints"},
                          {"artifacts", artifacts},
                          {"results", std::move(results)}};
    return {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
            {"version", "2.1.0"},
            {"runs", nlohmann::json::array({run})}};
}

std::string dumped(const nlohmann::json& value) {
    // Invalid UTF-8, which a file name or message may carry, is replaced instead of making the
    // dump throw. Both SARIF routes need this same two-space layout to match.
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Stands for the results in the dumped envelope: control characters are escaped in a dump, so
// no text of the log (URIs are percent-encoded, the rest comes after) can look like it.
const char* const RESULTS_MARK = "\x01results\x01";

}  // namespace

// Builds the complete log as one tree; writeSarifLog is the route that avoids holding all results
// at once.
nlohmann::json sarifLog(const std::vector<FileDiagnostics>& files, const char* toolVersion) {
    nlohmann::json results = nlohmann::json::array();
    for (const FileDiagnostics& f : files)
        for (const Diagnostic& d : f.diagnostics) results.push_back(sarifResult(f, d));
    return sarifEnvelope(files, toolVersion, std::move(results));
}

// Dumps the envelope with a mark in place of the results, writes the part before it, then the
// results one by one, then the part after it.
void writeSarifLog(TextSink& sink, const std::vector<FileDiagnostics>& files,
                   const char* toolVersion) {
    const std::string envelope = dumped(sarifEnvelope(files, toolVersion, RESULTS_MARK));
    const std::string mark = dumped(RESULTS_MARK);
    // Object keys are dumped in sorted order, so the artifact URIs come before the results and the
    // tool's texts after. The first hit is therefore the mark itself.
    const std::size_t at = envelope.find(mark);
    const std::size_t lineStart = envelope.rfind('\n', at) + 1;
    // The number of leading spaces on the mark's line. "results" sits three levels deep, which
    // gives 6, so each result is indented by 8 and the closing bracket by 6.
    const std::size_t depth = envelope.find_first_not_of(' ', lineStart) - lineStart;
    sink.text().append(envelope, 0, at);
    // Each result dumped alone and indented where the whole tree's dump would put it: line
    // breaks in a dump are all between values, never inside a string.
    const std::string indent(depth + 2, ' ');
    bool first = true;
    for (const FileDiagnostics& f : files)
        for (const Diagnostic& d : f.diagnostics) {
            // Fetched anew for each result, because the sink may have spilled its text after the
            // previous one.
            std::string& out = sink.text();
            out += first ? "[\n" : ",\n";
            first = false;
            out += indent;
            // The dump's first line was indented just above; its later lines get their indent
            // after each line break.
            for (char c : dumped(sarifResult(f, d))) {
                out += c;
                if (c == '\n') out += indent;
            }
            sink.spillIfFull();
        }
    // With no results this gives "[]", as a dump of an empty array does.
    sink.text() += first ? "[]" : "\n" + std::string(depth, ' ') + "]";
    sink.text().append(envelope, at + mark.size(), std::string::npos);
    sink.text() += '\n';
    sink.spill();
}

std::string fileUri(const std::string& path) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out = !path.empty() && path[0] == '/' ? "file://" : "";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits, then the low four: a space, 0x20, becomes "%20". The byte is
            // unsigned, so the shift can't yield a negative index.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace Tool
}  // namespace TarvoHwDb
