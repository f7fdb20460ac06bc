// processors FILE: the processors and what debugs them.
#include "commands/CommandSupport.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

// Gathers the processors of a description together with its debug modules and shows the resulting
// rows as text or JSON.
class ProcessorsCommand : public Command {
public:
    const char* name() const override { return "processors"; }
    const char* summary() const override { return "the processors and what debugs them"; }
    void configure(CLI::App& sub) override {
        sub.add_option("FILE", file_, "hardware description (XML); - reads standard input")
            ->required();
        addJsonFlag(sub, json_);
    }
    int run(const GlobalOptions& global) override {
        boost::shared_ptr<HwDb> db = openDescription(file_);
        // The debug modules are gathered first, as a temporary that ends with this statement, so
        // the rows must not refer back into it.
        std::vector<ProcessorRow> rows = gatherProcessors(*db, gatherDebugModules(*db));
        return show(global, json_, rows, printProcessors);
    }

private:
    std::string file_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeProcessorsCommand() {
    return std::make_unique<ProcessorsCommand>();
}

}  // namespace Tool
}  // namespace TarvoHwDb
