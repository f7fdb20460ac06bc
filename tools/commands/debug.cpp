// debug FILE: the debug modules and the processors they reach.
#include "commands/CommandSupport.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

class DebugCommand : public Command {
public:
    const char* name() const override { return "debug"; }
    const char* summary() const override {
        return "the debug modules and the processors they reach";
    }
    void configure(CLI::App& sub) override {
        sub.add_option("FILE", file_, "hardware description (XML); - reads standard input")
            ->required();
        addJsonFlag(sub, json_);
    }
    // A file that does not load leaves here as a ToolError from openDescription, so rows are
    // gathered only from a loaded design.
    int run(const GlobalOptions& global) override {
        // The temporary pointer to the database goes at the end of this statement, so the rows
        // must not point into it.
        std::vector<DebugRow> rows = gatherDebugModules(*openDescription(file_));
        return show(global, json_, rows, printDebugModules);
    }

private:
    std::string file_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeDebugCommand() {
    return std::make_unique<DebugCommand>();
}

}  // namespace Tool
}  // namespace TarvoHwDb
