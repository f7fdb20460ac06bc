// info FILE: format version, layout, FPGA and counts.
#include "commands/CommandSupport.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

// Opens one description, reduces it to a DesignInfo and hands that to show(), which gets json_ and
// the text printer to choose from.
class InfoCommand : public Command {
public:
    const char* name() const override { return "info"; }
    const char* summary() const override { return "format version, layout, FPGA and counts"; }
    void configure(CLI::App& sub) override {
        sub.add_option("FILE", file_, "hardware description (XML); - reads standard input")
            ->required();
        addJsonFlag(sub, json_);
    }
    int run(const GlobalOptions& global) override {
        // The opened description is a temporary that this statement lets go of, so DesignInfo has
        // to hold its own data.
        DesignInfo info = gatherInfo(*openDescription(file_), sourceName(file_));
        return show(global, json_, info, printInfo);
    }

private:
    std::string file_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeInfoCommand() {
    return std::make_unique<InfoCommand>();
}

}  // namespace Tool
}  // namespace TarvoHwDb
