// One command of the tool. Each command lives in tools/commands/<name>.cpp, owns its options and
// its flow, and is listed once in CommandTable.cpp; the shared design model and writers do the
// rest.
#ifndef TARVOHWDB_TOOLS_COMMAND_H
#define TARVOHWDB_TOOLS_COMMAND_H

#include <CLI/CLI.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace TarvoHwDb {
namespace Tool {

enum ExitStatus { EXIT_OK = 0, EXIT_FAILURE_TO_LOAD = 1, EXIT_USAGE = 2 };

// A usage mistake or a file that does not load; main prints it as one line on stderr.
struct ToolError : std::runtime_error {
    ToolError(ExitStatus s, const std::string& message) : std::runtime_error(message), status(s) {}
    ExitStatus status;
};

// What the whole tool decides before a command runs.
struct GlobalOptions {
    bool colour = false;  // colours: --color, or stdout is a terminal
    bool pretty = false;  // indented JSON: stdout is a terminal
};

class Command {
public:
    virtual ~Command() = default;
    virtual const char* name() const = 0;
    // One line for the command list of --help.
    virtual const char* summary() const = 0;
    // Adds the command's arguments and options to its subcommand, bound to the command's members.
    virtual void configure(CLI::App& sub) = 0;
    // Runs after a successful parse; returns the exit status or throws ToolError.
    virtual int run(const GlobalOptions& global) = 0;
    // The status when the tool itself fails (out of memory, standard output lost).
    virtual int troubleStatus() const { return EXIT_FAILURE_TO_LOAD; }
};

// Every command of the tool, in the order --help lists them.
std::vector<std::unique_ptr<Command> > makeCommands();

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
