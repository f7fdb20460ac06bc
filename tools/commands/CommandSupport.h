// What the commands share: loading a description, checking names from the command line, writing
// an output file, and showing rows as text or JSON.
#ifndef TARVOHWDB_TOOLS_COMMANDSUPPORT_H
#define TARVOHWDB_TOOLS_COMMANDSUPPORT_H

#include <iostream>
#include <string>

#include "commands/Command.h"
#include "design/DesignModel.h"
#include "design/LoadDiagnostics.h"
#include "output/JsonOutput.h"
#include "output/TextOutput.h"

namespace TarvoHwDb {
namespace Tool {

// The loaded description, or ToolError(1) with the one-line reason it does not load.
boost::shared_ptr<HwDb> openDescription(const std::string& path);
// The same, with the load report and the implementation behind the database.
LoadResult openLoaded(const std::string& path);

// ToolError(2) when a name from the command line cannot be put into a query.
void requireQueryable(const std::string& text, const char* what);
// ToolError(2) unless instance is queryable and names a module of the design exactly.
void requireModule(const HwDb& db, const std::string& file, const std::string& instance);
// The same, and ToolError(2) when that module is not a processor.
void requireProcessor(const HwDb& db, const std::string& file, const std::string& instance);

// Writes content to path ("-": stdout) as OutputFile writes (output/OutputFile.h), so a failed
// write never leaves a half-written file; ToolError(1) when it cannot be written.
void writeOutput(const std::string& path, std::string content);

// The --json flag every query command takes.
void addJsonFlag(CLI::App& sub, bool& json);

Style styleFor(const GlobalOptions& global);

// The rows as one JSON document or as text, as the options ask.
template <class Rows, class Print>
int show(const GlobalOptions& global, bool json, const Rows& rows, Print print) {
    if (json)
        writeJson(std::cout, toJson(rows), global.pretty);
    else
        print(std::cout, rows, styleFor(global));
    return EXIT_OK;
}

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
