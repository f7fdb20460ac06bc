// report FILE [--html OUT]: everything the other commands show, for the whole design.
#include "commands/CommandSupport.h"
#include "output/OutputFile.h"
#include "report/HtmlReport.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

// Each module's parameters, read from the description when the page comes to them; none for a
// module without a name a query can take.
class ViewParameters : public ParameterSource {
public:
    ViewParameters(const LoadResult& loaded, const DesignReport& report)
        : m_view(*loaded.view), m_report(report) {}
    std::size_t count(std::size_t i) const override {
        const DescriptionModule* module = moduleOf(i);
        return module ? m_view.parameters(*module).size() : 0;
    }
    ParameterList list(std::size_t i) const override {
        return moduleOf(i) ? listParameters(m_view, m_report.modules[i].instance) : ParameterList();
    }

private:
    const DescriptionModule* moduleOf(std::size_t i) const {
        const std::string& name = m_report.modules[i].instance;
        return isQueryableName(name) ? m_view.findModule(name) : nullptr;
    }

    const DescriptionView& m_view;
    const DesignReport& m_report;
};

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
        DesignReport report;
        {
            // The description is held while the page reads its parameters, not while the text
            // or JSON is printed.
            const LoadResult loaded = openLoaded(file_);
            report = gatherReport(loaded, sourceName(file_));
            if (!htmlOut_.empty()) {
                const ViewParameters parameters(loaded, report);
                writeOutputFile(htmlOut_,
                                [&](TextSink& sink) { writeHtmlReport(report, parameters, sink); });
            }
        }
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
