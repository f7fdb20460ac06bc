// The tool's exit statuses, named once, and what each means for each command: the one list that
// --help prints and that the man page's EXIT STATUS and the README quote (tools/tests check that
// they do).
#ifndef TARVOHWDB_TOOLS_EXITSTATUS_H
#define TARVOHWDB_TOOLS_EXITSTATUS_H

#include <string>
#include <vector>

namespace TarvoHwDb {
namespace Tool {

enum ExitStatus {
    EXIT_OK = 0,      // success
    EXIT_FAILED = 1,  // the file or the design fails: it does not load, lint found an error,
                      // gen refuses it, params --value names a parameter that is not set, an
                      // output cannot be written
    EXIT_USAGE = 2    // the command line is wrong
};

// diff's own, as diff(1) has them.
enum DiffExitStatus { EXIT_SAME = 0, EXIT_DIFFERENT = 1, EXIT_TROUBLE = 2 };

struct ExitStatusMeaning {
    int status;
    const char* meaning;  // one sentence, no full stop
};

// What each status means for command; for "" the tool's own, over every command.
const std::vector<ExitStatusMeaning>& exitStatusesOf(const std::string& command);

// The list as --help ends with it: "Exit status:" and a line per status.
std::string exitStatusHelp(const std::string& command);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
