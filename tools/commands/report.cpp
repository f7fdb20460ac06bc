// report FILE [--html OUT]: everything the other commands show, for the whole design.
#include "commands/CommandSupport.h"
#include "output/OutputFile.h"
#include "report/HtmlReport.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

// Each module's parameters, in the report's module order; none for a module without a name a
// query can take.
std::vector<ParameterList> moduleParameters(const LoadResult& loaded, const DesignReport& report) {
    std::vector<ParameterList> out;
    out.reserve(report.modules.size());
    for (const ModuleRow& m : report.modules)
        out.push_back(isQueryableName(m.instance) ? listParameters(*loaded.view, m.instance)
                                                  : ParameterList());
    return out;
}

class ReportCommand : public Command {
public:
    const char* name() const override { return "report"; }
    const char* summary() const override { return "all of the above for the whole design"; }
    void configure(CLI::App& sub) override {
        sub.add_option("FILE", file_, "hardware description (XML); - reads standard input")
            ->required();
        sub.add_option("--html", htmlOut_, "also write an HTML report to this file ('-': stdout)");
        addJsonFlag(sub, json_);
    }
    int run(const GlobalOptions& global) override {
        if (!htmlOut_.empty()) requireDistinctOutputs({htmlOut_}, {file_});
        LoadResult loaded = openLoaded(file_);
        DesignReport report = gatherReport(loaded, sourceName(file_));
        if (!htmlOut_.empty())
            writeOutput(htmlOut_, renderHtmlReport(report, moduleParameters(loaded, report)));
        if (htmlOut_ == "-") return EXIT_OK;
        return show(global, json_, report, printReport);
    }

private:
    std::string file_, htmlOut_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeReportCommand() {
    return std::make_unique<ReportCommand>();
}

}  // namespace Tool
}  // namespace TarvoHwDb
