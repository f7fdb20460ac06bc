#include "commands/CommandSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace TarvoHwDb {
namespace Tool {

LoadResult openLoaded(const std::string& path) {
    LoadResult result = loadDescription(path);
    if (!result.db) throw ToolError(EXIT_FAILURE_TO_LOAD, loadFailureLine(result));
    return result;
}

boost::shared_ptr<HwDb> openDescription(const std::string& path) {
    return openLoaded(path).db;
}

void requireQueryable(const std::string& text, const char* what) {
    if (!isQueryableName(text))
        throw ToolError(EXIT_USAGE, "'" + cell(text) + "' cannot be a " + what +
                                        ": it is empty, \"*\" or holds ) or ]");
}

namespace {

bool holds(const StringList& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const StringBase& s) { return name == s.c_str(); });
}

}  // namespace

void requireModule(const HwDb& db, const std::string& file, const std::string& instance) {
    requireQueryable(instance, "module name");
    if (!holds(db.GetComponents(), instance))
        throw ToolError(EXIT_USAGE,
                        sourceName(file) + ": no module named '" + cell(instance) + "'");
}

void requireProcessor(const HwDb& db, const std::string& file, const std::string& instance) {
    requireModule(db, file, instance);
    if (!holds(db.GetProcessors(), instance))
        throw ToolError(EXIT_USAGE,
                        sourceName(file) + ": module '" + cell(instance) + "' is not a processor");
}

namespace {

[[noreturn]] void cannotWrite(const std::string& path, int error) {
    throw ToolError(EXIT_FAILURE_TO_LOAD, path + ": cannot write: " + std::strerror(error));
}

}  // namespace

std::string writeTemporary(const std::string& path, const std::vector<std::string>& pieces) {
    std::string temporary = path + ".tmp." + std::to_string(getpid());
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) cannotWrite(path, errno);
    bool written = true;
    for (const std::string& piece : pieces)
        written = written && std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
    int error = errno;
    if (std::fclose(out) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) return temporary;
    std::remove(temporary.c_str());
    cannotWrite(path, error);
}

std::string writeTemporary(const std::string& path, const std::string& content) {
    return writeTemporary(path, std::vector<std::string>(1, content));
}

void finishTemporary(const std::string& temporary, const std::string& path, bool keep) {
    if (keep && std::rename(temporary.c_str(), path.c_str()) == 0) return;
    int error = errno;
    std::remove(temporary.c_str());
    if (keep) cannotWrite(path, error);
}

void writeOutput(const std::string& path, const std::string& content) {
    if (path == "-") {
        std::cout << content;
        return;
    }
    finishTemporary(writeTemporary(path, content), path, true);
}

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
