// tarvo-hwdb: what a hardware description holds, one command away.
//   tarvo-hwdb report examples/designs/dual_core.xml
//   tarvo-hwdb memmap design.xml kv_cpu0 --type memory --svg map.svg
#include <sys/stat.h>
#include <unistd.h>

#include <TarvoHwDb/Version.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "Command.h"

using namespace TarvoHwDb::Tool;

namespace {

const char* const EXIT_CODES =
    "Exit status: 0 success, 1 a file that does not load (or an output that cannot be written),\n"
    "2 a usage error (unknown command or option, or a name the design does not hold).";

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool isRegularFile(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool isCommand(const CLI::App& app, const std::string& word) {
    return !app.get_subcommands([&](const CLI::App* sub) { return sub->get_name() == word; })
                .empty();
}

// "tarvo-hwdb design.xml" is the report on that design; any other first word that is not an
// option must be a command. CLI11 wants the arguments last first.
bool argumentsFor(const CLI::App& app, int argc, char** argv, std::vector<std::string>& args) {
    args.assign(argv + 1, argv + argc);
    bool word = !args.empty() && !args[0].empty() && args[0][0] != '-';
    if (word && !isCommand(app, args[0]) && isRegularFile(argv[1]))
        args.insert(args.begin(), "report");
    if (word && !isCommand(app, args[0])) {
        std::cerr << "tarvo-hwdb: unknown command '" << oneLine(args[0])
                  << "' (see tarvo-hwdb --help)\n";
        return false;
    }
    std::reverse(args.begin(), args.end());
    return true;
}

bool wantColour(const std::string& when) {
    if (when == "always") return true;
    if (when == "never") return false;
    const char* noColour = std::getenv("NO_COLOR");
    return isatty(STDOUT_FILENO) && !(noColour && *noColour);
}

}  // namespace

int main(int argc, char** argv) {
    std::string colourWhen = "auto";
    CLI::App app{
        "Shows what an FPGA system's hardware description holds: its FPGA, modules,\n"
        "processors, parameters, memory maps and debug modules.",
        "tarvo-hwdb"};
    app.set_version_flag("--version", std::string("tarvo-hwdb ") + TARVOHWDB_VERSION_STRING);
    app.add_option("--color", colourWhen, "colours on a terminal: auto, always or never")
        ->check(CLI::IsMember({"auto", "always", "never"}));
    app.require_subcommand(1);
    app.footer(std::string("Run 'tarvo-hwdb COMMAND --help' for a command's options.\n") +
               "'tarvo-hwdb FILE' is 'tarvo-hwdb report FILE'.\n" + EXIT_CODES);

    std::vector<std::unique_ptr<Command> > commands = makeCommands();
    std::vector<CLI::App*> subcommands;
    for (const std::unique_ptr<Command>& c : commands) {
        CLI::App* sub = app.add_subcommand(c->name(), c->summary());
        sub->footer(EXIT_CODES);
        c->configure(*sub);
        subcommands.push_back(sub);
    }

    std::vector<std::string> args;
    if (!argumentsFor(app, argc, argv, args)) return EXIT_USAGE;
    try {
        app.parse(args);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
        std::cerr << "tarvo-hwdb: " << oneLine(e.what()) << " (see tarvo-hwdb --help)\n";
        return EXIT_USAGE;
    }
    GlobalOptions global;
    global.colour = wantColour(colourWhen);
    global.pretty = isatty(STDOUT_FILENO);

    try {
        for (std::size_t i = 0; i < commands.size(); ++i)
            if (*subcommands[i]) return commands[i]->run(global);
    } catch (const ToolError& e) {
        std::cout.flush();
        std::cerr << (e.status == EXIT_USAGE ? "tarvo-hwdb: " : "") << oneLine(e.what()) << "\n";
        return e.status;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "tarvo-hwdb: " << oneLine(e.what()) << "\n";
        return EXIT_FAILURE_TO_LOAD;
    }
    return EXIT_USAGE;
}
