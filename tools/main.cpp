// tarvo-hwdb: what a hardware description holds, one command away.
//   tarvo-hwdb report examples/designs/dual_core.xml
//   tarvo-hwdb memmap design.xml kv_cpu0 --type memory --svg map.svg
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "Commands.h"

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

CLI::App* command(CLI::App& app, const char* name, const char* description) {
    CLI::App* sub = app.add_subcommand(name, description);
    sub->footer(EXIT_CODES);
    return sub;
}

void addFile(CLI::App* sub, Options& o) {
    sub->add_option("FILE", o.file, "hardware description (XML)")->required();
}

void addJson(CLI::App* sub, Options& o) {
    sub->add_flag("--json", o.json, "print one JSON document instead of text");
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string colourWhen = "auto";
    CLI::App app{
        "Shows what an FPGA system's hardware description holds: its FPGA, modules,\n"
        "processors, parameters, memory maps and debug modules.",
        "tarvo-hwdb"};
    app.set_version_flag("--version", std::string("tarvo-hwdb ") + TARVOHWDB_VERSION);
    app.add_option("--color", colourWhen, "colours on a terminal: auto, always or never")
        ->check(CLI::IsMember({"auto", "always", "never"}));
    app.require_subcommand(1);
    app.footer(std::string("Run 'tarvo-hwdb COMMAND --help' for a command's options.\n") +
               "'tarvo-hwdb FILE' is 'tarvo-hwdb report FILE'.\n" + EXIT_CODES);

    CLI::App* check = command(app, "check", "check that each file loads; FILE: ok, or why not");
    check->add_option("FILE", o.files, "hardware descriptions")->required();
    addJson(check, o);

    CLI::App* info = command(app, "info", "format version, layout, FPGA and counts");
    addFile(info, o);
    addJson(info, o);

    CLI::App* modules = command(app, "modules", "every module instance, or those of one type");
    addFile(modules, o);
    modules->add_option("--type", o.moduleType, "only modules of this module type (MODTYPE)");
    addJson(modules, o);

    CLI::App* processors = command(app, "processors", "the processors and what debugs them");
    addFile(processors, o);
    addJson(processors, o);

    CLI::App* peripherals = command(app, "peripherals", "the peripherals a processor lists");
    addFile(peripherals, o);
    peripherals->add_option("CPU", o.instance, "processor instance")->required();
    addJson(peripherals, o);

    CLI::App* params = command(app, "params", "a module's parameters, all or by name");
    addFile(params, o);
    params->add_option("INSTANCE", o.instance, "module instance")->required();
    params->add_option("NAME", o.names, "parameter names (all parameters when none)");
    addJson(params, o);

    CLI::App* memmap = command(app, "memmap", "a processor's address ranges, by base address");
    addFile(memmap, o);
    memmap->add_option("CPU", o.instance, "processor instance")->required();
    memmap->add_option("--type", o.rangeKinds, "only these kinds: memory,register,bridge,unknown")
        ->delimiter(',')
        ->check(CLI::IsMember({"memory", "register", "bridge", "unknown"}));
    memmap->add_option("--access", o.access, "only ranges with this access")
        ->check(CLI::IsMember({"instr", "data", "instr-data", "all-instr", "all-data"}));
    memmap->add_option("--perm", o.perm, "only read-only or write-only ranges")
        ->check(CLI::IsMember({"ro", "wo"}));
    memmap->add_option("--svg", o.svgOut, "also draw the map as SVG to this file ('-': stdout)");
    addJson(memmap, o);

    CLI::App* debug = command(app, "debug", "the debug modules and the processors they reach");
    addFile(debug, o);
    addJson(debug, o);

    CLI::App* report = command(app, "report", "all of the above for the whole design");
    addFile(report, o);
    report->add_option("--html", o.htmlOut, "also write an HTML report to this file ('-': stdout)");
    addJson(report, o);

    std::vector<std::string> args;
    if (!argumentsFor(app, argc, argv, args)) return EXIT_USAGE;
    try {
        app.parse(args);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
        std::cerr << "tarvo-hwdb: " << oneLine(e.what()) << " (see tarvo-hwdb --help)\n";
        return EXIT_USAGE;
    }
    o.hasModuleType = modules->count("--type") > 0;
    o.colour = wantColour(colourWhen);
    o.pretty = isatty(STDOUT_FILENO);

    try {
        if (*check) return runCheck(o);
        if (*info) return runInfo(o);
        if (*modules) return runModules(o);
        if (*processors) return runProcessors(o);
        if (*peripherals) return runPeripherals(o);
        if (*params) return runParams(o);
        if (*memmap) return runMemmap(o);
        if (*debug) return runDebug(o);
        if (*report) return runReport(o);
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
