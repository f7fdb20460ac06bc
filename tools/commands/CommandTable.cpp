// The tool's commands: a new command adds its file under commands/ and one line here.
#include "commands/Command.h"

namespace TarvoHwDb {
namespace Tool {

// These factories are declared here and not in a header. Each must be defined in namespace Tool,
// outside the unnamed namespace of its command's file, or the link fails.
std::unique_ptr<Command> makeCheckCommand();
std::unique_ptr<Command> makeInfoCommand();
std::unique_ptr<Command> makeModulesCommand();
std::unique_ptr<Command> makeProcessorsCommand();
std::unique_ptr<Command> makePeripheralsCommand();
std::unique_ptr<Command> makeParamsCommand();
std::unique_ptr<Command> makeMemmapCommand();
std::unique_ptr<Command> makeDebugCommand();
std::unique_ptr<Command> makeReportCommand();
std::unique_ptr<Command> makeDiffCommand();
std::unique_ptr<Command> makeLintCommand();
std::unique_ptr<Command> makeGenCommand();
std::unique_ptr<Command> makeWhereCommand();

// Builds the commands in the order of the list below. The factories share one signature, so the
// braces deduce to a list of function pointers; the caller owns the objects.
std::vector<std::unique_ptr<Command> > makeCommands() {
    std::vector<std::unique_ptr<Command> > all;
    for (auto make :
         {makeCheckCommand, makeInfoCommand, makeModulesCommand, makeProcessorsCommand,
          makePeripheralsCommand, makeParamsCommand, makeMemmapCommand, makeDebugCommand,
          makeReportCommand, makeDiffCommand, makeLintCommand, makeGenCommand, makeWhereCommand})
        all.push_back(make());
    return all;
}

}  // namespace Tool
}  // namespace TarvoHwDb
