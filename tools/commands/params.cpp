// params FILE INSTANCE [NAME...]: a module's parameters, all or by name.
#include <algorithm>

#include "../CommandSupport.h"
#include "../ParameterListing.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

class ParamsCommand : public Command {
public:
    const char* name() const override { return "params"; }
    const char* summary() const override { return "a module's parameters, all or by name"; }
    void configure(CLI::App& sub) override {
        sub.add_option("FILE", file_, "hardware description (XML)")->required();
        sub.add_option("INSTANCE", instance_, "module instance")->required();
        sub.add_option("NAME", names_, "parameter names (all parameters when none)");
        addJsonFlag(sub, json_);
    }
    int run(const GlobalOptions& global) override {
        LoadResult loaded = openLoaded(file_);
        const HwDb* db = loaded.db.get();
        requireModule(*db, file_, instance_);
        ParameterList all = listParameters(*loaded.imp, instance_);
        ParameterList shown;
        std::vector<bool> present;
        if (names_.empty()) {
            shown = all;
        } else {
            for (const std::string& name : names_) {
                requireQueryable(name, "parameter name");
                StringBase value = db->GetParameterStrValue(instance_.c_str(), name.c_str());
                shown.emplace_back(name, std::string(value.c_str(), value.length()));
                present.push_back(std::any_of(all.begin(), all.end(),
                                              [&](const auto& p) { return p.first == name; }));
            }
        }
        if (json_)
            writeJson(std::cout, parametersToJson(instance_, shown, present), global.pretty);
        else
            printParameters(std::cout, shown, present, styleFor(global));
        return EXIT_OK;
    }

private:
    std::string file_, instance_;
    std::vector<std::string> names_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeParamsCommand() { return std::make_unique<ParamsCommand>(); }

}  // namespace Tool
}  // namespace TarvoHwDb
