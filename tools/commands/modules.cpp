// modules FILE [--type T]: every module instance, or those of one type.
#include "commands/CommandSupport.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

// Lists the module instances of a description, either all or those of one module type, as text or
// JSON.
class ModulesCommand : public Command {
public:
    const char* name() const override { return "modules"; }
    const char* summary() const override { return "every module instance, or those of one type"; }
    void configure(CLI::App& sub) override {
        sub.add_option("FILE", file_, "hardware description (XML); - reads standard input")
            ->required();
        type_ = sub.add_option("--type", moduleType_, "only modules of this module type (MODTYPE)");
        addJsonFlag(sub, json_);
    }
    int run(const GlobalOptions& global) override {
        LoadResult loaded = openLoaded(file_);
        // Asks whether the option was given, not whether its text is empty, so an explicit empty
        // type goes to requireQueryable() instead of listing everything.
        bool byType = type_->count() > 0;
        if (byType) requireQueryable(moduleType_, "module type");
        std::vector<ModuleRow> rows = gatherModules(loaded, byType ? &moduleType_ : nullptr);
        return show(global, json_, rows, printModules);
    }

private:
    std::string file_, moduleType_;
    // Set by configure() and owned by the CLI::App, so configure() must come first and the app
    // must still exist when run() follows this pointer.
    CLI::Option* type_ = nullptr;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeModulesCommand() {
    return std::make_unique<ModulesCommand>();
}

}  // namespace Tool
}  // namespace TarvoHwDb
