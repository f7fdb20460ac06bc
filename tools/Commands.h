// The tool's commands. Each returns the exit status; usage mistakes and files that do not load
// are thrown as ToolError and turned into one line on stderr by main.
#ifndef TARVOHWDB_TOOLS_COMMANDS_H
#define TARVOHWDB_TOOLS_COMMANDS_H

#include <stdexcept>
#include <string>
#include <vector>

#include "DesignModel.h"

namespace TarvoHwDb {
namespace Tool {

enum ExitStatus { EXIT_OK = 0, EXIT_FAILURE_TO_LOAD = 1, EXIT_USAGE = 2 };

struct ToolError : std::runtime_error {
    ToolError(ExitStatus s, const std::string& message) : std::runtime_error(message), status(s) {}
    ExitStatus status;
};

struct Options {
    std::vector<std::string> files;  // check
    std::string file;
    std::string instance;            // CPU or INSTANCE
    std::vector<std::string> names;  // params NAME...
    std::string moduleType;          // modules --type
    bool hasModuleType = false;
    std::vector<std::string> rangeKinds;  // memmap --type
    std::string access, perm;             // memmap --access, --perm
    std::string svgOut, htmlOut;          // memmap --svg, report --html; "-" is stdout
    bool json = false;
    bool colour = false;  // colours: --color, or stdout is a terminal
    bool pretty = false;  // indented JSON: stdout is a terminal
};

int runCheck(const Options& o);
int runInfo(const Options& o);
int runModules(const Options& o);
int runProcessors(const Options& o);
int runPeripherals(const Options& o);
int runParams(const Options& o);
int runMemmap(const Options& o);
int runDebug(const Options& o);
int runReport(const Options& o);

// The filter that memmap's --type, --access and --perm words ask for.
RangeFilter rangeFilterFor(const Options& o);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
