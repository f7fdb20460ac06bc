/*
 * Holds the wording of the tool's exit statuses and lays it out for a command's help. One table,
 * keyed by command name, is built on first use and not changed afterwards. A lookup hands out a
 * reference to a command's list, or to the general list when the name has no entry, and the help
 * text is wrapped from that list. The texts are separate from the code that exits, so a change to
 * what a command returns has to be made here too.
 */
#include "commands/ExitStatus.h"

#include <map>

namespace TarvoHwDb {
namespace Tool {

namespace {

// Wordings shared by the entries below: changing one changes the help of every command that uses
// it.
const char* const LOADS = "success";
const char* const DOES_NOT_LOAD =
    "the file does not load or cannot be read, memory runs out, or standard output cannot be "
    "written";
const char* const USAGE = "a usage error";

// The vector keeps the order in which the help prints a command's statuses.
typedef std::map<std::string, std::vector<ExitStatusMeaning> > Table;

// A static inside the function is built at the first call, whatever the order in which other
// files' globals are set up, and references into it stay good until the program ends.
const Table& table() {
    static const Table statuses = {
        {"",
         {{EXIT_OK, LOADS},
          {EXIT_FAILED,
           "the file or the design fails: it does not load or cannot be read, lint reported an "
           "error, gen refuses the design, params --value names a parameter that is not set, an "
           "output or standard output cannot be written, or memory runs out"},
          {EXIT_USAGE,
           "a usage error: an unknown command or option, a bad option value, a module name the "
           "design does not hold, a module that is not a processor where one is needed, or an "
           "output that is the input"}}},
        {"check",
         {{EXIT_OK, "every file loads"},
          {EXIT_FAILED,
           "a file does not load or cannot be read, memory runs out, or standard output cannot "
           "be written"},
          {EXIT_USAGE, USAGE}}},
        {"info", {{EXIT_OK, LOADS}, {EXIT_FAILED, DOES_NOT_LOAD}, {EXIT_USAGE, USAGE}}},
        {"modules", {{EXIT_OK, LOADS}, {EXIT_FAILED, DOES_NOT_LOAD}, {EXIT_USAGE, USAGE}}},
        {"processors", {{EXIT_OK, LOADS}, {EXIT_FAILED, DOES_NOT_LOAD}, {EXIT_USAGE, USAGE}}},
        {"peripherals",
         {{EXIT_OK, LOADS},
          {EXIT_FAILED, DOES_NOT_LOAD},
          {EXIT_USAGE, "a usage error, or CPU is no processor of the design"}}},
        {"params",
         {{EXIT_OK, LOADS},
          {EXIT_FAILED,
           "the file does not load or cannot be read, with --value a named parameter is not "
           "set, memory runs out, or standard output cannot be written"},
          {EXIT_USAGE, "a usage error, or INSTANCE is no module of the design"}}},
        {"memmap",
         {{EXIT_OK, LOADS},
          {EXIT_FAILED,
           "the file does not load or cannot be read, the --svg output or standard output cannot "
           "be written, or memory runs out"},
          {EXIT_USAGE,
           "a usage error, CPU is no processor of the design, or the --svg output is the input"}}},
        {"debug", {{EXIT_OK, LOADS}, {EXIT_FAILED, DOES_NOT_LOAD}, {EXIT_USAGE, USAGE}}},
        {"report",
         {{EXIT_OK, LOADS},
          {EXIT_FAILED,
           "the file does not load or cannot be read, the --html output or standard output "
           "cannot be written, or memory runs out"},
          {EXIT_USAGE, "a usage error, or the --html output is the input"}}},
        {"diff",
         {{EXIT_SAME, "no differences"},
          {EXIT_DIFFERENT, "differences"},
          {EXIT_TROUBLE,
           "trouble: a file does not load or cannot be read, memory runs out, standard output "
           "cannot be written, or a usage error"}}},
        {"lint",
         {{EXIT_OK, "no error reported (warnings and notes allowed)"},
          {EXIT_FAILED,
           "an error was reported (a file that does not load included), the --sarif output or "
           "standard output cannot be written, or memory runs out"},
          {EXIT_USAGE,
           "a usage error (an unknown check name included), or the --sarif output is an "
           "input"}}},
        {"gen",
         {{EXIT_OK, "every output written"},
          {EXIT_FAILED,
           "the file does not load or cannot be read, gen refuses the design (two names that "
           "become one symbol, overlapping memory, a range that ends below its base, a name no C "
           "identifier can begin with, no processor, two nodes of one label, no one region for "
           "FLASH or RAM), the type map does not read, an output cannot be written, or memory "
           "runs out"},
          {EXIT_USAGE,
           "a usage error, a --processor that is no processor of the design (or more than one "
           "for a device tree or memory.x), or an output that is the input or another output"}}},
        {"where",
         {{EXIT_OK, "every address is held by a range of some processor's map (of --processor's)"},
          {EXIT_FAILED,
           "an address is in no range, the file does not load or cannot be read, memory runs "
           "out, or standard output cannot be written"},
          {EXIT_USAGE,
           "a usage error, an ADDR that is no 32-bit address, or a --processor that is no "
           "processor of the design"}}},
    };
    return statuses;
}

}  // namespace

// An unknown command gets the tool's general list instead of an error. at() would throw
// std::out_of_range without that entry, so it must stay in the table.
const std::vector<ExitStatusMeaning>& exitStatusesOf(const std::string& command) {
    auto found = table().find(command);
    return found == table().end() ? table().at("") : found->second;
}

// Each meaning wrapped at 90 columns, under its own start.
std::string exitStatusHelp(const std::string& command) {
    // Five columns is the width of what precedes a meaning: two spaces, a one-digit status and two
    // spaces. A two-digit status would need a wider indent.
    const std::size_t width = 90, indent = 5;
    std::string out = "Exit status:";
    for (const ExitStatusMeaning& s : exitStatusesOf(command)) {
        std::string line = "  " + std::to_string(s.status) + "  ";
        const std::string meaning = s.meaning;
        std::size_t start = 0;
        while (start < meaning.size()) {
            std::size_t end = meaning.size();
            // Status 1 of check shows the wrap: its meaning has 93 characters, and 5 + 93 is over
            // 90. The search for a space goes back from 85 and finds one right there, so the first
            // line ends after "be" at exactly 90 columns and "written" goes on the next.
            if (line.size() + end - start > width) {
                end = meaning.rfind(' ', start + (width - line.size()));
                // No space lies within the width, so the word is too long for the line: it is kept
                // whole and the line runs over, up to the next space or the end.
                if (end == std::string::npos || end <= start) end = meaning.find(' ', start);
                if (end == std::string::npos) end = meaning.size();
            }
            out += "\n" + line + meaning.substr(start, end - start);
            line = std::string(indent, ' ');
            // Steps over the space the line was broken at. At the end of the meaning there is
            // none, and start reaching the size ends the loop.
            start = end < meaning.size() ? end + 1 : end;
        }
    }
    return out;
}

}  // namespace Tool
}  // namespace TarvoHwDb
