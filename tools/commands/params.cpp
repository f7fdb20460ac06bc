// params FILE INSTANCE [NAME...] [--value]: a module's parameters, all or by name.
#include <algorithm>

#include "commands/CommandSupport.h"
#include "design/ParameterListing.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

// Prints the parameters of one module: all of them, the named ones in the order asked, or bare
// values for scripts. run() builds two parallel lists, shown with names and values and present
// with a flag for each requested name, and passes them to the JSON, text or value printer. When no
// names are given, present stays empty, so a printer may index it only if names were asked for.
class ParamsCommand : public Command {
public:
    const char* name() const override { return "params"; }
    const char* summary() const override { return "a module's parameters, all or by name"; }
    void configure(CLI::App& sub) override {
        sub.add_option("FILE", file_, "hardware description (XML); - reads standard input")
            ->required();
        sub.add_option("INSTANCE", instance_, "module instance")->required();
        sub.add_option("NAME", names_, "parameter names (all parameters when none)");
        // Added here rather than with addJsonFlag(), because excludes() below needs the option
        // pointer.
        CLI::Option* json =
            sub.add_flag("--json", json_, "print one JSON document instead of text");
        sub.add_flag("--value", valuesOnly_,
                     "print only the values of the named parameters, one a line; status 1 when "
                     "one is not set")
            ->excludes(json);
    }
    int run(const GlobalOptions& global) override {
        // Also protects printValues(), which reads present[i] for each shown entry and would run
        // past an empty list.
        if (valuesOnly_ && names_.empty())
            throw ToolError(EXIT_USAGE, "params --value needs the parameter NAMEs to print");
        LoadResult loaded = openLoaded(file_);
        const HwDb* db = loaded.db.get();
        requireModule(*db, file_, instance_);
        ParameterList all = listParameters(*loaded.view, instance_);
        ParameterList shown;
        std::vector<bool> present;
        if (names_.empty()) {
            shown = all;
        } else {
            for (const std::string& name : names_) {
                requireQueryable(name, "parameter name");
                StringBase value = db->GetParameterStrValue(instance_.c_str(), name.c_str());
                // Built with an explicit length, so a zero character inside the value does not cut
                // it short.
                shown.emplace_back(name, std::string(value.c_str(), value.length()));
                // Presence is looked up by name in the full list, not judged from the value, so a
                // listed parameter with an empty value still counts as set.
                present.push_back(std::any_of(all.begin(), all.end(),
                                              [&](const auto& p) { return p.first == name; }));
            }
        }
        if (valuesOnly_) return printValues(shown, present);
        if (json_)
            writeJson(std::cout, parametersToJson(instance_, shown, present), global.pretty);
        else
            printParameters(std::cout, shown, present, styleFor(global));
        return EXIT_OK;
    }

private:
    // The bare values for scripts; when a parameter is not set, nothing on stdout, so that a
    // script never reads a value into the wrong variable.
    int printValues(const ParameterList& shown, const std::vector<bool>& present) const {
        bool allSet = true;
        // Goes through all names before giving up, so one run reports each missing one: for A B C
        // with B unset, one message names B, no value is printed and the status is EXIT_FAILED.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (present[i]) continue;
            allSet = false;
            std::cerr << sourceName(file_) << ": module '" << cell(instance_)
                      << "' has no parameter '" << cell(shown[i].first) << "'\n";
        }
        if (!allSet) return EXIT_FAILED;
        for (const auto& p : shown) std::cout << cell(p.second) << "\n";
        return EXIT_OK;
    }

    std::string file_, instance_;
    std::vector<std::string> names_;
    bool json_ = false;
    bool valuesOnly_ = false;
};

}  // namespace

std::unique_ptr<Command> makeParamsCommand() {
    return std::make_unique<ParamsCommand>();
}

}  // namespace Tool
}  // namespace TarvoHwDb
