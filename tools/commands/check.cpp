// check FILE...: whether each file loads, and why not.
#include "commands/CommandSupport.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

class CheckCommand : public Command {
public:
    const char* name() const override { return "check"; }
    const char* summary() const override {
        return "check that each file loads; FILE: ok, or why not";
    }
    void configure(CLI::App& sub) override {
        sub.add_option("FILE", files_, "hardware descriptions (XML); - reads standard input")
            ->required();
        addJsonFlag(sub, json_);
    }
    // Text results are printed file by file, while JSON entries are gathered and written as one
    // array at the end. A file that fails, which a null db marks, does not end the loop.
    int run(const GlobalOptions& global) override {
        Style style = styleFor(global);
        nlohmann::json results = nlohmann::json::array();
        bool allLoad = true;
        for (const std::string& path : files_) {
            LoadResult r = loadDescription(path);
            // One failure settles the status of the whole run: ok, bad, ok still gives
            // EXIT_FAILED.
            allLoad = allLoad && r.db;
            if (json_) {
                results.push_back(entryFor(path, r));
            } else if (r.db) {
                std::cout << sourceName(path) << ": " << style.green("ok") << "\n";
            } else {
                // Pushes out the ok lines so far, so that the message on standard error keeps its
                // place among them.
                std::cout.flush();
                std::cerr << loadFailureLine(r) << "\n";
            }
        }
        if (json_) writeJson(std::cout, results, global.pretty);
        return allLoad ? EXIT_OK : EXIT_FAILED;
    }

private:
    static nlohmann::json entryFor(const std::string& path, const LoadResult& r) {
        nlohmann::json entry = {{"file", sourceName(path)},
                                {"ok", bool(r.db)},
                                {"code", r.report.code},
                                {"code_name", r.report.codeName()}};
        if (!r.db) entry["message"] = loadFailureMessage(r);
        // The position is added only for a parse error whose line is known, so a reader of the
        // JSON must expect failed entries without line and column.
        if (r.report.parseError.failed && r.report.parseError.line > 0) {
            entry["line"] = r.report.parseError.line;
            entry["column"] = r.report.parseError.column;
        }
        return entry;
    }

    std::vector<std::string> files_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeCheckCommand() {
    return std::make_unique<CheckCommand>();
}

}  // namespace Tool
}  // namespace TarvoHwDb
