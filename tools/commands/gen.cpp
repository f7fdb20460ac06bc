// gen FILE [--processor CPU]... [--header OUT.h] [--linker OUT.ld] [--json-out OUT.json]
//          [--depfile OUT.d] [--prefix NAME] [--rust OUT.rs] [--dts OUT.dts]
//          [--dts-overlay OUT.dtso --overlay-target LABEL] [--type-map FILE.json]
//          [--memory-x OUT.x [--flash REGION] [--ram REGION]]: the files a board-support
// build, an operating system's device tree and Rust firmware need, from one load of the
// description.
#include <algorithm>

#include "commands/CommandSupport.h"
#include "gen/CHeaderWriter.h"
#include "gen/DepfileWriter.h"
#include "gen/DeviceTreeWriter.h"
#include "gen/ExportModel.h"
#include "gen/GenRefusals.h"
#include "gen/JsonExport.h"
#include "gen/LinkerRegionsWriter.h"
#include "gen/MemoryXWriter.h"
#include "gen/RustConstantsWriter.h"
#include "gen/TypeMap.h"
#include "output/OutputSet.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

// Turns one load of a description into up to eight output files. The options fill the strings
// below; run checks them against each other, loads the design, lets lint refuse it, gathers one
// model, plans the outputs from it and writes them as a set. Checks that need only the command
// line come before the description is read.
class GenCommand : public Command {
public:
    const char* name() const override { return "gen"; }
    const char* summary() const override {
        return "write a C header, linker regions, a JSON export, a depfile, Rust constants, a "
               "device tree and a memory.x";
    }
    // An output option that is not given leaves its string empty, and the rest of the class tests
    // for that to see what was asked for.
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
        // The option itself is kept because run asks for its count(): the text alone could not
        // tell an empty --prefix from none.
        prefix_ = sub.add_option("--prefix", prefixText_,
                                 "begin the header's names with NAME (default: the processor)");
        configureStack(sub);
        sub.footer("JSON Schema of --json-out: " + installedDocument("gen-export.schema.json") +
                   "; of --type-map: " + installedDocument("gen-type-map.schema.json") +
                   "; the default type map: " + installedDocument("gen-type-map.json") + ".");
    }
    int run(const GlobalOptions&) override {
        checkOutputs();
        HeaderOptions headerOptions;
        headerOptions.prefixGiven = prefix_->count() > 0;
        headerOptions.prefix = prefixText_;
        if (!isUsablePrefix(prefixText_))
            throw ToolError(EXIT_USAGE, "--prefix '" + cell(prefixText_) +
                                            "' must begin with a letter once upper-cased");

        // The depfile is no target of its own rule: --header a.h with --depfile a.d lists a.h
        // alone. '-' cannot be among the targets when a rule is made, as checkOutputs refuses it
        // beside a second output.
        std::vector<std::string> targets;
        for (const std::string* path : {&header_, &linker_, &json_})
            if (!path->empty()) targets.push_back(*path);
        for (const std::string* path : {&rust_, &dts_, &overlay_, &memoryX_})
            if (!path->empty()) targets.push_back(*path);
        // The user's map is merged over the built-in one, so the order of the two matters. It is
        // read before the description, so a map that does not read ends the run early.
        TypeMap types = TypeMap::builtIn();
        if (!typeMap_.empty()) types.merge(TypeMap::read(typeMap_));
        const std::string rule = depfile_.empty() ? std::string() : renderDepfile(targets, file_);

        LoadResult loaded = openLoaded(file_);
        // Must come before the two calls that take processors_, since it checks the names and
        // drops repeats.
        checkProcessors(*loaded.db);
        // An error lint finds in what gen would write stops it here, said as lint says it.
        const std::string refusals = lintRefusals(loaded, file_, processors_);
        if (!refusals.empty()) {
            std::cout.flush();
            std::cerr << refusals;
            return EXIT_FAILED;
        }
        ExportModel model = gatherExport(loaded, file_, processors_);
        // The plans outlive the outputs' threads, which read them.
        HeaderPlan header;
        // Locals are destroyed in reverse order. The model and the plans must stay above outputs,
        // because the lambdas given to it hold references to them, also when a later plan throws.
        LinkerPlan linker;
        MemoryXPlan memoryX;
        DeviceTreePlan tree;
        // The outputs share nothing but the model and the plans, which stay unchanged: each is
        // formatted and written on a thread of its own, and they take their names together,
        // or none does. The JSON export reads the model alone, so it is under way while the
        // others are planned; a refusal of the plans leaves no trace of it.
        OutputSet outputs;
        if (!json_.empty())
            outputs.addStreaming(json_, [&](TextSink& sink) { writeJsonExport(model, sink); });
        // Every name, region and refusal is settled before the others are written.
        if (!header_.empty() || !rust_.empty()) header = planCHeader(model, headerOptions);
        // memory.x is planned from the linker plan, so that plan is made for --memory-x too, even
        // without --linker.
        if (!linker_.empty() || !memoryX_.empty()) linker = planLinkerRegions(model);
        // checkProcessors has made sure by now that this output concerns a single processor. An
        // empty flash_ or ram_ means the option was not given.
        if (!memoryX_.empty()) memoryX = planMemoryX(linker, 0, MemoryXChoice{flash_, ram_});
        // One plan serves the device tree, the overlay and the notes on unmapped types at the end.
        if (!dts_.empty() || !overlay_.empty()) tree = planDeviceTree(model, 0, types);

        // There are two ways to add an output: addStreaming lets the writer fill a sink as it
        // goes, add takes a function that returns the text. The lambdas capture by reference, so
        // what they read must not change from here on.
        if (!header_.empty())
            outputs.addStreaming(header_, [&](TextSink& sink) { writeCHeader(header, sink); });
        if (!linker_.empty())
            outputs.add(linker_, [&] { return TextPieces(1, renderLinkerRegions(linker)); });
        // The rule joins the same set, so it takes its name together with the files it describes.
        if (!depfile_.empty()) outputs.add(depfile_, [&] { return TextPieces(1, rule); });
        if (!rust_.empty())
            outputs.addStreaming(rust_, [&](TextSink& sink) { writeRustConstants(header, sink); });
        if (!dts_.empty()) outputs.add(dts_, [&] { return TextPieces(1, renderDeviceTree(tree)); });
        if (!overlay_.empty())
            outputs.add(overlay_, [&] {
                return TextPieces(1, renderDeviceTreeOverlay(tree, overlayTarget_));
            });
        if (!memoryX_.empty())
            outputs.add(memoryX_, [&] { return TextPieces(1, renderMemoryX(memoryX)); });
        outputs.commit();
        // A type the map lacks is never dropped: its node is there, disabled, and said here.
        if (!dts_.empty() || !overlay_.empty()) {
            std::cout.flush();
            std::cerr << unmappedTypeNotes(tree);
        }
        return EXIT_OK;
    }

private:
    void configureStack(CLI::App& sub) {
        sub.add_option("--rust", rust_,
                       "write the header's values as Rust constants to this file ('-': stdout)");
        sub.add_option("--dts", dts_,
                       "write the processor's device tree (source) to this file ('-': stdout)");
        sub.add_option("--dts-overlay", overlay_,
                       "write its peripherals as a device-tree overlay to this file ('-': stdout)");
        sub.add_option("--overlay-target", overlayTarget_,
                       "the label of the board's node the overlay adds the peripherals to");
        sub.add_option("--type-map", typeMap_,
                       "add or replace the device-tree nodes of module types from this JSON file");
        sub.add_option(
            "--memory-x", memoryX_,
            "write the processor's memories as memory.x for Rust firmware ('-': stdout)");
        sub.add_option("--flash", flash_,
                       "the region memory.x aliases FLASH (default: the "
                       "executable read-only memory)");
        sub.add_option("--ram", ram_,
                       "the region memory.x aliases RAM (default: the largest "
                       "writable memory)");
    }

    // The options of the outputs beside the header: each needs what it works with.
    void checkStackOptions() const {
        // The overlay and its label come as a pair: this test and the next refuse either one
        // alone, so the test of the label's form sees only a label that will be used.
        if (!overlay_.empty() && overlayTarget_.empty())
            throw ToolError(EXIT_USAGE,
                            "--dts-overlay needs --overlay-target LABEL, the label of "
                            "the board's node it adds to");
        if (overlay_.empty() && !overlayTarget_.empty())
            throw ToolError(EXIT_USAGE, "--overlay-target is for --dts-overlay");
        if (!overlayTarget_.empty() && !isDeviceTreeLabel(overlayTarget_))
            throw ToolError(EXIT_USAGE, "--overlay-target '" + cell(overlayTarget_) +
                                            "' is no device-tree label (a letter or '_', then "
                                            "letters, digits and '_')");
        // From here on, an option that would have no effect is refused rather than ignored.
        if (!typeMap_.empty() && dts_.empty() && overlay_.empty())
            throw ToolError(EXIT_USAGE, "--type-map is for --dts and --dts-overlay");
        if ((!flash_.empty() || !ram_.empty()) && memoryX_.empty())
            throw ToolError(EXIT_USAGE, "--flash and --ram are for --memory-x");
        // Standard input can be read only once, so the two cannot share it.
        if (typeMap_ == "-" && file_ == "-")
            throw ToolError(EXIT_USAGE, "the description and --type-map cannot both be '-'");
    }

    // The outputs that are one processor's view need one processor.
    void checkOneProcessor(const HwDb& db) const {
        // Only the first option that applies is named in the message: with --dts and --memory-x it
        // is --dts.
        const char* option = !dts_.empty()       ? "--dts"
                             : !overlay_.empty() ? "--dts-overlay"
                             : !memoryX_.empty() ? "--memory-x"
                                                 : nullptr;
        if (!option) return;
        // Relies on checkProcessors having dropped repeats, so that cpu0 given twice counts as
        // one.
        if (processors_.size() == 1) return;
        StringList all = db.GetProcessors();
        // No --processor means every processor, which is still one when the design has just one.
        if (processors_.empty() && all.size() == 1) return;
        std::string names;
        // Joins the quoted names as a sentence would: for a, b and c the separators are nothing, a
        // comma and " and ", giving 'a', 'b' and 'c'; two names give 'a' and 'b'.
        for (std::size_t i = 0; i < all.size(); ++i)
            names += std::string(i == 0                ? ""
                                 : i + 1 == all.size() ? " and "
                                                       : ", ") +
                     "'" + cell(std::string(all[i].c_str(), all[i].length())) + "'";
        throw ToolError(EXIT_USAGE, std::string(option) +
                                        " is one processor's view: name one with --processor "
                                        "(processors: " +
                                        names + ")");
    }

    void checkOutputs() const {
        std::vector<std::string> paths;
        for (const std::string* p : {&header_, &linker_, &json_, &depfile_})
            if (!p->empty()) paths.push_back(*p);
        for (const std::string* p : {&rust_, &dts_, &overlay_, &memoryX_})
            if (!p->empty()) paths.push_back(*p);
        // The depfile does not count here: alone it would be a rule with no targets.
        if (header_.empty() && linker_.empty() && json_.empty() && rust_.empty() && dts_.empty() &&
            overlay_.empty() && memoryX_.empty())
            throw ToolError(EXIT_USAGE,
                            "gen writes nothing without --header, --linker, --json-out, --rust, "
                            "--dts, --dts-overlay or --memory-x");
        checkStackOptions();
        // A Make rule names its input by path, and standard input has none.
        if (!depfile_.empty() && file_ == "-")
            throw ToolError(EXIT_USAGE, "--depfile needs a description file, not standard input");
        // A lone '-' passes. --header - with --linker r.ld is refused, and so is '-' given twice,
        // before the test for repeats is reached.
        if (paths.size() > 1 && std::count(paths.begin(), paths.end(), "-") > 0)
            throw ToolError(EXIT_USAGE,
                            "'-' (stdout) can take only one output; name files for the others");
        // Sorting puts equal paths side by side, which adjacent_find needs; the order itself
        // carries no meaning.
        std::sort(paths.begin(), paths.end());
        auto twice = std::adjacent_find(paths.begin(), paths.end());
        if (twice != paths.end())
            throw ToolError(EXIT_USAGE, "'" + cell(*twice) + "' is given for two outputs");
        // The type map is an input as well, so no output may land on it.
        std::vector<std::string> inputs(1, file_);
        if (!typeMap_.empty()) inputs.push_back(typeMap_);
        requireDistinctOutputs(paths, inputs);
    }

    // Replaces processors_ with the checked list, so it is not const. An empty list stays empty
    // and goes on meaning every processor.
    void checkProcessors(const HwDb& db) {
        StringList all = db.GetProcessors();
        // The design is at fault here and not the command line, hence EXIT_FAILED rather than
        // EXIT_USAGE.
        if (all.empty())
            throw ToolError(EXIT_FAILED, sourceName(file_) + ": the design has no processor");
        std::vector<std::string> unique;
        // Keeps the first of each name in the order given: a, b, a becomes a, b.
        for (const std::string& name : processors_) {
            requireProcessor(db, file_, name);
            if (std::find(unique.begin(), unique.end(), name) == unique.end())
                unique.push_back(name);
        }
        processors_ = unique;
        checkOneProcessor(db);
    }

    std::string file_, header_, linker_, json_, depfile_, prefixText_;
    std::string rust_, dts_, overlay_, overlayTarget_, typeMap_, memoryX_, flash_, ram_;
    std::vector<std::string> processors_;
    // Points at an option that the CLI::App owns. run dereferences it, so configure must have been
    // called first, on an app that still exists.
    CLI::Option* prefix_ = nullptr;
};

}  // namespace

std::unique_ptr<Command> makeGenCommand() {
    return std::make_unique<GenCommand>();
}

}  // namespace Tool
}  // namespace TarvoHwDb
