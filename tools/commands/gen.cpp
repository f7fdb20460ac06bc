// gen FILE [--processor CPU]... [--header OUT.h] [--linker OUT.ld] [--json-out OUT.json]
//          [--depfile OUT.d] [--prefix NAME]: the files a board-support build needs, from one
// load of the description.
#include <algorithm>

#include "commands/CommandSupport.h"
#include "gen/CHeaderWriter.h"
#include "gen/DepfileWriter.h"
#include "gen/ExportModel.h"
#include "gen/GenRefusals.h"
#include "gen/JsonExport.h"
#include "gen/LinkerRegionsWriter.h"
#include "output/OutputSet.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

class GenCommand : public Command {
public:
    const char* name() const override { return "gen"; }
    const char* summary() const override {
        return "write a C header, linker regions, a JSON export and a depfile";
    }
    void configure(CLI::App& sub) override {
        sub.add_option("FILE", file_, "hardware description (XML)")->required();
        sub.add_option("--processor", processors_,
                       "a processor to generate for (repeatable; default: every processor)")
            ->allow_extra_args(false);  // one name per --processor: FILE may follow
        sub.add_option("--header", header_, "write the C header to this file ('-': stdout)");
        sub.add_option("--linker", linker_,
                       "write the GNU ld memory regions to this file ('-': stdout)");
        sub.add_option("--json-out", json_, "write the JSON export to this file ('-': stdout)");
        sub.add_option("--depfile", depfile_,
                       "write a Make rule: the files written depend on FILE");
        prefix_ = sub.add_option("--prefix", prefixText_,
                                 "begin the header's names with NAME (default: the processor)");
        sub.footer("JSON Schema of --json-out: " + installedDocument("gen-export.schema.json") +
                   ".");
    }
    int run(const GlobalOptions&) override {
        checkOutputs();
        HeaderOptions headerOptions;
        headerOptions.prefixGiven = prefix_->count() > 0;
        headerOptions.prefix = prefixText_;
        if (!isUsablePrefix(prefixText_))
            throw ToolError(EXIT_USAGE, "--prefix '" + cell(prefixText_) +
                                            "' must begin with a letter once upper-cased");

        std::vector<std::string> targets;
        for (const std::string* path : {&header_, &linker_, &json_})
            if (!path->empty()) targets.push_back(*path);
        const std::string rule = depfile_.empty() ? std::string() : renderDepfile(targets, file_);

        LoadResult loaded = openLoaded(file_);
        checkProcessors(*loaded.db);
        // An error lint finds in what gen would write stops it here, said as lint says it.
        const std::string refusals = lintRefusals(loaded, file_, processors_);
        if (!refusals.empty()) {
            std::cout.flush();
            std::cerr << refusals;
            return EXIT_FAILED;
        }
        ExportModel model = gatherExport(loaded, file_, processors_);
        // Every name, region and refusal is settled before anything is written.
        HeaderPlan header;
        if (!header_.empty()) header = planCHeader(model, headerOptions);
        LinkerPlan linker;
        if (!linker_.empty()) linker = planLinkerRegions(model);

        // The outputs share nothing but the model and the plans, which stay unchanged: each is
        // formatted and written on a thread of its own, and they take their names together.
        OutputSet outputs;
        if (!header_.empty())
            outputs.addStreaming(header_, [&](TextSink& sink) { writeCHeader(header, sink); });
        if (!linker_.empty())
            outputs.add(linker_, [&] { return TextPieces(1, renderLinkerRegions(linker)); });
        if (!json_.empty())
            outputs.addStreaming(json_, [&](TextSink& sink) { writeJsonExport(model, sink); });
        if (!depfile_.empty()) outputs.add(depfile_, [&] { return TextPieces(1, rule); });
        outputs.commit();
        return EXIT_OK;
    }

private:
    void checkOutputs() const {
        std::vector<std::string> paths;
        for (const std::string* p : {&header_, &linker_, &json_, &depfile_})
            if (!p->empty()) paths.push_back(*p);
        if (header_.empty() && linker_.empty() && json_.empty())
            throw ToolError(EXIT_USAGE,
                            "gen writes nothing without --header, --linker or --json-out");
        if (!depfile_.empty() && file_ == "-")
            throw ToolError(EXIT_USAGE, "--depfile needs a description file, not standard input");
        if (paths.size() > 1 && std::count(paths.begin(), paths.end(), "-") > 0)
            throw ToolError(EXIT_USAGE,
                            "'-' (stdout) can take only one output; name files for the others");
        std::sort(paths.begin(), paths.end());
        auto twice = std::adjacent_find(paths.begin(), paths.end());
        if (twice != paths.end())
            throw ToolError(EXIT_USAGE, "'" + cell(*twice) + "' is given for two outputs");
        requireDistinctOutputs(paths, {file_});
    }

    void checkProcessors(const HwDb& db) {
        StringList all = db.GetProcessors();
        if (all.empty())
            throw ToolError(EXIT_FAILED, sourceName(file_) + ": the design has no processor");
        std::vector<std::string> unique;
        for (const std::string& name : processors_) {
            requireProcessor(db, file_, name);
            if (std::find(unique.begin(), unique.end(), name) == unique.end())
                unique.push_back(name);
        }
        processors_ = unique;
    }

    std::string file_, header_, linker_, json_, depfile_, prefixText_;
    std::vector<std::string> processors_;
    CLI::Option* prefix_ = nullptr;
};

}  // namespace

std::unique_ptr<Command> makeGenCommand() {
    return std::make_unique<GenCommand>();
}

}  // namespace Tool
}  // namespace TarvoHwDb
