// memmap FILE CPU [--type ...] [--access ...] [--perm ...] [--svg OUT]: a processor's ranges.
#include "commands/CommandSupport.h"
#include "output/OutputFile.h"
#include "report/MemoryMapSvg.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

// Loads a description, gathers one processor's address ranges through a filter and prints them as
// text or JSON, with an SVG drawing on request. accessFilter() and kindFilter() turn option words
// into AddrRange constants and fall back to the ALL value, which accessFilter() relies on for the
// empty word of a missing --access. filter() combines the words into the RangeFilter that
// gatherMemoryMap() takes.
unsigned accessFilter(const std::string& word) {
    if (word == "instr") return AddrRange::ACCESS_TYPE_INSTR;
    if (word == "data") return AddrRange::ACCESS_TYPE_DATA;
    if (word == "instr-data") return AddrRange::ACCESS_TYPE_INSTR_DATA;
    if (word == "all-instr") return AddrRange::ACCESS_TYPE_ALL_INSTR;
    if (word == "all-data") return AddrRange::ACCESS_TYPE_ALL_DATA;
    return AddrRange::ACCESS_TYPE_ALL;
}

unsigned kindFilter(const std::string& word) {
    if (word == "memory") return AddrRange::RANGE_TYPE_MEMORY;
    if (word == "register") return AddrRange::RANGE_TYPE_REGISTER;
    if (word == "bridge") return AddrRange::RANGE_TYPE_BRIDGE;
    if (word == "unknown") return AddrRange::RANGE_TYPE_UNKNOWN;
    return AddrRange::RANGE_TYPE_ALL;
}

class MemmapCommand : public Command {
public:
    const char* name() const override { return "memmap"; }
    const char* summary() const override { return "a processor's address ranges, by base address"; }
    void configure(CLI::App& sub) override {
        sub.add_option("FILE", file_, "hardware description (XML); - reads standard input")
            ->required();
        sub.add_option("CPU", processor_, "processor instance")->required();
        // The comma splits one argument into several words, each checked: memory,bridge puts two
        // entries in kinds_.
        sub.add_option("--type", kinds_, "only these kinds: memory,register,bridge,unknown")
            ->delimiter(',')
            ->check(oneOf({"memory", "register", "bridge", "unknown"}));
        sub.add_option("--access", access_, "only ranges with this access")
            ->check(oneOf({"instr", "data", "instr-data", "all-instr", "all-data"}));
        sub.add_option("--perm", perm_, "only read-only or write-only ranges")
            ->check(oneOf({"ro", "wo"}));
        sub.add_option("--svg", svgOut_, "also draw the map as SVG to this file ('-': stdout)");
        addJsonFlag(sub, json_);
    }
    int run(const GlobalOptions& global) override {
        // Compared before the description is opened, so a drawing cannot replace its own input.
        if (!svgOut_.empty()) requireDistinctOutputs({svgOut_}, {file_});
        LoadResult loaded = openLoaded(file_);
        requireProcessor(*loaded.db, file_, processor_);
        MemoryMap map = gatherMemoryMap(loaded, processor_, filter());
        if (!svgOut_.empty()) writeOutput(svgOut_, renderMemoryMapSvg(map, true));
        // A drawing on standard output must not be followed by text or JSON; with a named file,
        // both are produced.
        if (svgOut_ == "-") return EXIT_OK;
        return show(global, json_, map, printMemoryMap);
    }

private:
    RangeFilter filter() const {
        RangeFilter f;
        // Kinds are OR-ed together, so memory,bridge selects both. Without --type the loop does
        // nothing and rangeType keeps its initial value.
        for (const std::string& kind : kinds_) f.rangeType |= kindFilter(kind);
        f.accessType = accessFilter(access_);
        // An empty perm_ matches neither line and leaves accessPerm as RangeFilter set it.
        if (perm_ == "ro") f.accessPerm = AddrRange::ACCESS_PERM_RONLY;
        if (perm_ == "wo") f.accessPerm = AddrRange::ACCESS_PERM_WONLY;
        return f;
    }

    std::string file_, processor_;
    std::vector<std::string> kinds_;
    std::string access_, perm_, svgOut_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeMemmapCommand() {
    return std::make_unique<MemmapCommand>();
}

}  // namespace Tool
}  // namespace TarvoHwDb
