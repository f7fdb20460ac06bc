#include "commands/CommandSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output/DidYouMean.h"
#include "output/OutputFile.h"

namespace TarvoHwDb {
namespace Tool {

LoadResult openLoaded(const std::string& path) {
    LoadResult result = loadDescription(path);
    if (!result.db) throw ToolError(EXIT_FAILED, loadFailureLine(result));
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

std::vector<std::string> texts(const StringList& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const StringBase& s : list) out.emplace_back(s.c_str(), s.length());
    return out;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string theProcessors(const std::vector<std::string>& processors) {
    return processors.empty() ? " (the design has no processor)"
                              : " (processors: " + nameList(processors) + ")";
}

}  // namespace

void requireModule(const HwDb& db, const std::string& file, const std::string& instance) {
    requireQueryable(instance, "module name");
    const std::vector<std::string> modules = texts(db.GetComponents());
    if (!holds(modules, instance))
        throw ToolError(EXIT_USAGE, sourceName(file) + ": no module named '" + cell(instance) +
                                        "'" + didYouMean(instance, modules));
}

void requireProcessor(const HwDb& db, const std::string& file, const std::string& instance) {
    requireQueryable(instance, "module name");
    const std::vector<std::string> processors = texts(db.GetProcessors());
    if (holds(processors, instance)) return;
    const bool module = holds(texts(db.GetComponents()), instance);
    throw ToolError(EXIT_USAGE, sourceName(file) + ": " +
                                    (module ? "module '" + cell(instance) + "' is not a processor"
                                            : "no processor named '" + cell(instance) + "'" +
                                                  didYouMean(instance, processors)) +
                                    theProcessors(processors));
}

CLI::Validator oneOf(const std::vector<std::string>& names) {
    std::string choices;
    for (const std::string& name : names) choices += (choices.empty() ? "" : ",") + name;
    return CLI::Validator(
        [names](std::string& value) -> std::string {
            if (holds(names, value)) return "";
            return "'" + cell(value) + "' is none of " + nameList(names, names.size()) +
                   didYouMean(value, names);
        },
        "{" + choices + "}");
}

void writeOutput(const std::string& path, std::string content) {
    TextPieces pieces;
    pieces.push_back(std::move(content));
    writeOutputFile(path, std::move(pieces));
}

std::string installedDocument(const std::string& name) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string relative = TARVOHWDB_BIN_TO_DOC;
    if (n > 0 && !relative.empty()) {
        std::string bin(self, static_cast<std::size_t>(n));
        bin.erase(bin.find_last_of('/') + 1);
        const std::string beside = bin + relative + "/" + name;
        if (access(beside.c_str(), R_OK) == 0) {
            char resolved[4096];
            if (realpath(beside.c_str(), resolved)) return resolved;
            return beside;
        }
    }
    return std::string(TARVOHWDB_DOC_DIR) + "/" + name;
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
