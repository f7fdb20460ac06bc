// diff OLD NEW [--only KINDS] [--json]: what changed in the hardware between two descriptions.
// Exit status as diff(1) has it: 0 the same, 1 different, 2 trouble.
#include "commands/CommandSupport.h"
#include "diff/DesignDiff.h"
#include "diff/DiffOutput.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

const int EXIT_SAME = 0;
const int EXIT_DIFFERENT = 1;
const int EXIT_TROUBLE = 2;

class DiffCommand : public Command {
public:
    const char* name() const override { return "diff"; }
    const char* summary() const override {
        return "what changed between two descriptions: + added, - removed, ~ changed";
    }
    void configure(CLI::App& sub) override {
        sub.add_option("OLD", oldFile_, "the earlier hardware description (XML)")->required();
        sub.add_option("NEW", newFile_, "the later hardware description (XML)")->required();
        // The delimiter splits fpga,params into two words and each is checked against the set, so
        // a wrong word is a usage error before run is reached.
        sub.add_option("--only", only_, "only these kinds: fpga,modules,params,memmap,debug")
            ->delimiter(',')
            ->check(CLI::IsMember({"fpga", "modules", "params", "memmap", "debug"}));
        addJsonFlag(sub, json_);
        sub.footer(
            "Exit status: 0 no differences, 1 differences, 2 trouble (a file that does "
            "not load, or a usage error).");
    }
    // Status 1 is taken by differences here, so failures need a status of their own.
    int troubleStatus() const override { return EXIT_TROUBLE; }
    // Loads both files before judging either, then sends the differences through a writer and
    // takes the exit status from the counts.
    int run(const GlobalOptions& global) override {
        LoadResult before = loadDescription(oldFile_);
        LoadResult after = loadDescription(newFile_);
        // Both reasons, as check gives them: a file that does not load is trouble, never a
        // difference.
        bool trouble = false;
        // Pointers and not copies, so that side == &before can tell which path belongs in the
        // message.
        for (const auto* side : {&before, &after}) {
            if (side->db) continue;
            std::cout.flush();
            std::cerr << describeLoadFailure(side == &before ? oldFile_ : newFile_, *side) << "\n";
            trouble = true;
        }
        if (trouble) return EXIT_TROUBLE;

        DiffOptions options = selectedKinds();
        DiffCounts counts;
        if (json_) {
            // finish takes the counts, so it can only come after diffDescriptions has returned;
            // the text branch keeps the same order.
            DiffJsonWriter writer(std::cout, global.pretty, oldFile_, newFile_, options);
            counts = diffDescriptions(before, after, options, writer);
            writer.finish(counts);
        } else {
            DiffTextWriter writer(std::cout, styleFor(global), oldFile_, newFile_);
            counts = diffDescriptions(before, after, options, writer);
            writer.finish(counts);
        }
        std::cout.flush();
        return counts.total() ? EXIT_DIFFERENT : EXIT_SAME;
    }

private:
    // Without --only the defaults of DiffOptions hold. Otherwise every kind is cleared first and
    // the named ones are set: params,memmap leaves just those two on, and a word given twice
    // changes nothing.
    DiffOptions selectedKinds() const {
        DiffOptions options;
        if (only_.empty()) return options;
        for (bool& k : options.kinds) k = false;
        for (const std::string& word : only_) {
            DiffKind kind;
            // kind has no value until the lookup succeeds, so it is used only under this test.
            if (diffKindFromName(word, kind)) options.kinds[kind] = true;
        }
        return options;
    }

    std::string oldFile_, newFile_;
    std::vector<std::string> only_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeDiffCommand() {
    return std::make_unique<DiffCommand>();
}

}  // namespace Tool
}  // namespace TarvoHwDb
