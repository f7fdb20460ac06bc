/*
 * Shared steps for the commands: opening a description, checking names given by the user, and
 * setting up output. A failed load or check throws ToolError with the exit status and message, so
 * a command can go on without testing results.
 */
#include "commands/CommandSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output/OutputFile.h"

namespace TarvoHwDb {
namespace Tool {

LoadResult openLoaded(const std::string& path) {
    LoadResult result = loadDescription(path);
    if (!result.db) throw ToolError(EXIT_FAILURE_TO_LOAD, describeLoadFailure(path, result));
    return result;
}

boost::shared_ptr<HwDb> openDescription(const std::string& path) {
    return openLoaded(path).db;
}

void requireQueryable(const std::string& text, const char* what) {
    if (!isQueryableName(text))
        throw ToolError(EXIT_USAGE,
                        "'" + cell(text) + "' cannot be a " + what + ": it is empty or \"*\"");
}

namespace {

// Compared as C strings, exact and case-sensitive.
bool holds(const StringList& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const StringBase& s) { return name == s.c_str(); });
}

}  // namespace

// The name is checked first, so an empty one or "*" gets its own message and not "no module
// named".
void requireModule(const HwDb& db, const std::string& file, const std::string& instance) {
    requireQueryable(instance, "module name");
    if (!holds(db.GetComponents(), instance))
        throw ToolError(EXIT_USAGE,
                        sourceName(file) + ": no module named '" + cell(instance) + "'");
}

// Goes through requireModule first, so a mistyped name is reported as unknown and not as a module
// of the wrong kind.
void requireProcessor(const HwDb& db, const std::string& file, const std::string& instance) {
    requireModule(db, file, instance);
    if (!holds(db.GetProcessors(), instance))
        throw ToolError(EXIT_USAGE,
                        sourceName(file) + ": module '" + cell(instance) + "' is not a processor");
}

void writeOutput(const std::string& path, std::string content) {
    TextPieces pieces;
    pieces.push_back(std::move(content));
    writeOutputFile(path, std::move(pieces));
}

// The flag is bound by reference, so json must outlive the parse.
void addJsonFlag(CLI::App& sub, bool& json) {
    sub.add_flag("--json", json, "print one JSON document instead of text");
}

Style styleFor(const GlobalOptions& global) {
    Style s;
    s.colour = global.colour;
    return s;
}

}  // namespace Tool
}  // namespace TarvoHwDb
