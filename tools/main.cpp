// tarvo-hwdb: what a hardware description holds, one command away.
//   tarvo-hwdb report examples/designs/dual_core.xml
//   tarvo-hwdb memmap design.xml kv_cpu0 --type memory --svg map.svg
#include <TarvoHwDb/Version.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "commands/Command.h"
#include "commands/CommandSupport.h"
#include "commands/ProcessBoundary.h"
#include "output/DidYouMean.h"

using namespace TarvoHwDb::Tool;

namespace {

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool endsWith(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    return std::equal(tail.rbegin(), tail.rend(), text.rbegin(), [](char a, char b) {
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}

// A first word that is not a command but names a file, or looks as if it meant to, is the
// report on it; a missing one then gets "cannot open" rather than "unknown command".
bool looksLikePath(const std::string& word) {
    struct stat st;
    return word == "-" || word.find('/') != std::string::npos || endsWith(word, ".xml") ||
           stat(word.c_str(), &st) == 0;
}

std::vector<std::string> commandNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

bool isCommand(const CLI::App& app, const std::string& word) {
    const std::vector<std::string> names = commandNames(app);
    return std::find(names.begin(), names.end(), word) != names.end();
}

// "tarvo-hwdb design.xml" is the report on that design; any other first word that is not an
// option must be a command. CLI11 wants the arguments last first.
bool argumentsFor(const CLI::App& app, int argc, char** argv, std::vector<std::string>& args) {
    args.assign(argv + 1, argv + argc);
    bool word = !args.empty() && (args[0] == "-" || (!args[0].empty() && args[0][0] != '-'));
    if (word && !isCommand(app, args[0]) && looksLikePath(args[0]))
        args.insert(args.begin(), "report");
    if (word && !isCommand(app, args[0])) {
        std::cerr << "tarvo-hwdb: unknown command '" << oneLine(args[0]) << "'"
                  << didYouMean(args[0], commandNames(app)) << " (see tarvo-hwdb --help)\n";
        return false;
    }
    std::reverse(args.begin(), args.end());
    return true;
}

// The words of an option for the shell's completion: "--json", "--svg=" (takes a value),
// "--perm=ro|wo" (one of these values); positionals by name, "FILE..." when repeated.
std::string completionWord(CLI::Option& option) {
    if (option.get_positional())
        return option.get_name(true) + (option.get_items_expected_max() > 1 ? "..." : "");
    std::string word = "--" + option.get_lnames().front();
    if (option.get_expected_max() == 0) return word;
    word += '=';
    try {
        std::string choices = option.get_validator()->get_description();
        if (choices.size() > 2 && choices.front() == '{' && choices.back() == '}') {
            choices = choices.substr(1, choices.size() - 2);
            std::replace(choices.begin(), choices.end(), ',', '|');
            word += choices;
        }
    } catch (const CLI::OptionNotFound&) {
    }
    return word;
}

std::string completionLine(const std::string& scope, CLI::App& app) {
    std::string line = scope;
    for (CLI::Option* option : app.get_options()) {
        if (option->get_lnames().empty() && !option->get_positional()) continue;
        line += " " + completionWord(*option);
    }
    return line;
}

// What the bash completion asks the tool: the global options, then each command with its
// options and arguments, one line each, so that new commands complete without a new script.
int printCompletionWords(CLI::App& app) {
    std::cout << completionLine("tarvo-hwdb", app) << "\n";
    for (CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        std::cout << completionLine(sub->get_name(), *sub) << "\n";
    return EXIT_OK;
}

// The help that a parse error points at: the command's when one was given.
std::string helpFor(CLI::App& app) {
    std::vector<CLI::App*> given = app.get_subcommands();
    return given.empty() ? std::string("tarvo-hwdb --help")
                         : "tarvo-hwdb " + given.front()->get_name() + " --help";
}

bool wantColour(const std::string& when) {
    if (when == "always") return true;
    if (when == "never") return false;
    const char* noColour = std::getenv("NO_COLOR");
    return isatty(STDOUT_FILENO) && !(noColour && *noColour);
}

// The command line parsed and the chosen command run; *trouble becomes that command's status for
// a failure of the tool itself (out of memory, standard output lost) once it is known.
int runTool(int argc, char** argv, int* trouble) {
    std::string colourWhen = "auto";
    CLI::App app{
        "Shows what an FPGA system's hardware description holds: its FPGA, modules,\n"
        "processors, parameters, memory maps and debug modules.",
        "tarvo-hwdb"};
    app.set_version_flag("--version", std::string("tarvo-hwdb ") + TARVOHWDB_VERSION_STRING);
    app.add_option("--color", colourWhen, "colours on a terminal: auto, always or never")
        ->check(oneOf({"auto", "always", "never"}));
    app.require_subcommand(1);

    std::vector<std::unique_ptr<Command> > commands = makeCommands();
    std::vector<CLI::App*> subcommands;
    for (const std::unique_ptr<Command>& c : commands) {
        CLI::App* sub = app.add_subcommand(c->name(), c->summary());
        c->configure(*sub);
        const std::string own = sub->get_footer();
        sub->footer((own.empty() ? "" : own + "\n") + exitStatusHelp(c->name()));
        subcommands.push_back(sub);
    }

    // After the commands, which would take it over as their own.
    app.footer(std::string("Run 'tarvo-hwdb COMMAND --help' for a command's options.\n") +
               "'tarvo-hwdb FILE' is 'tarvo-hwdb report FILE'.\n" + exitStatusHelp(""));

    if (argc == 2 && std::string(argv[1]) == "--completion-words") return printCompletionWords(app);

    std::vector<std::string> args;
    if (!argumentsFor(app, argc, argv, args)) return EXIT_USAGE;
    try {
        app.parse(args);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
        std::cerr << "tarvo-hwdb: " << oneLine(e.what()) << " (see " << helpFor(app) << ")\n";
        return EXIT_USAGE;
    }
    GlobalOptions global;
    global.colour = wantColour(colourWhen);
    global.pretty = isatty(STDOUT_FILENO);

    try {
        for (std::size_t i = 0; i < commands.size(); ++i) {
            if (!*subcommands[i]) continue;
            *trouble = commands[i]->troubleStatus();
            return commands[i]->run(global);
        }
    } catch (const ToolError& e) {
        std::cout.flush();
        std::cerr << (e.status == EXIT_USAGE ? "tarvo-hwdb: " : "") << oneLine(e.what()) << "\n";
        return e.status;
    } catch (const std::bad_alloc&) {
        throw;  // main's, wherever it happens
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "tarvo-hwdb: " << oneLine(e.what()) << "\n";
        return *trouble;
    }
    return EXIT_USAGE;
}

// Standard output is flushed and checked: output that was lost is a failure, never status 0.
int finishStandardOutput(const StandardOutputBuffer& out, int status, int trouble) {
    std::cout.flush();
    if (!out.error()) return status;
    std::cerr << "tarvo-hwdb: cannot write standard output: " << std::strerror(out.error()) << "\n";
    return std::max(status, trouble);
}

}  // namespace

int main(int argc, char** argv) {
    holdStandardDescriptors();
    prepareForOutOfMemory();
    static StandardOutputBuffer out;
    std::streambuf* const original = std::cout.rdbuf(&out);
    int trouble = EXIT_FAILED;
    endTerminationsByOutOfMemory(&trouble);
    int status;
    // Memory running out anywhere (load, model, render, output) ends here, once.
    try {
        status = runTool(argc, argv, &trouble);
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::cerr << "tarvo-hwdb: out of memory\n";
        status = trouble;
    }
    status = finishStandardOutput(out, status, trouble);
    std::cout.rdbuf(original);
    return status;
}
