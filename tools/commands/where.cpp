// where FILE ADDR... [--processor CPU] [--json]: the ranges that hold each address, on each
// processor's map as memmap shows it.
#include "commands/CommandSupport.h"
#include "design/AddressLookup.h"
#include "output/NumberNotation.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

// Looks each address up on one or more processors' maps and reports failure when an address is
// found on none of them. The CLI must be set up through configure first, which binds the options
// to the fields run reads and sets processorOption_, null until then. Control then goes from the
// address texts to the loaded description, to one unfiltered MemoryMap per processor, and to a
// single report that is both shown and used for the exit code.
class WhereCommand : public Command {
public:
    const char* name() const override { return "where"; }
    const char* summary() const override {
        return "which range, module and bridge hold each address, and the offset into it";
    }
    void configure(CLI::App& sub) override {
        sub.add_option("FILE", file_, "hardware description (XML); - reads standard input")
            ->required();
        sub.add_option("ADDR", texts_, "addresses: decimal or 0x-hex, \"_\" may group digits")
            ->required();
        processorOption_ = sub.add_option("--processor", processor_,
                                          "only this processor's map (default: every one)")
                               ->allow_extra_args(false);
        addJsonFlag(sub, json_);
    }
    int run(const GlobalOptions& global) override {
        // Parsed before the description is opened, so a malformed address ends the command without
        // reading FILE or standard input.
        std::vector<AddressQuery> addresses = readAddresses();
        LoadResult loaded = openLoaded(file_);
        std::vector<MemoryMap> maps;
        for (const std::string& cpu : processors(loaded))
            maps.push_back(gatherMemoryMap(loaded, cpu, RangeFilter()));
        const AddressReport report = lookUpAddresses(std::move(maps), std::move(addresses));
        show(global, json_, report, printAddressReport);
        // One address in no range fails the command even when the others were found; the full
        // report has already been shown.
        for (std::size_t a = 0; a < report.addresses.size(); ++a)
            if (!report.held(a)) return EXIT_FAILED;
        return EXIT_OK;
    }

private:
    std::vector<AddressQuery> readAddresses() const {
        std::vector<AddressQuery> out;
        for (const std::string& text : texts_) {
            AddressQuery query;
            query.text = text;
            std::string why;
            if (!readAddressText(text, &query.address, &why))
                throw ToolError(EXIT_USAGE, "'" + cell(text) + "' is no address: " + why);
            out.push_back(query);
        }
        return out;
    }

    std::vector<std::string> processors(const LoadResult& loaded) const {
        // Tests whether the option was given, not whether its text is empty, so an empty name
        // still goes to requireProcessor instead of selecting every processor.
        if (processorOption_->count() > 0) {
            requireProcessor(*loaded.db, file_, processor_);
            return {processor_};
        }
        std::vector<std::string> all;
        for (const StringBase& name : loaded.db->GetProcessors())
            all.emplace_back(name.c_str(), name.length());
        return all;
    }

    std::string file_, processor_;
    std::vector<std::string> texts_;
    CLI::Option* processorOption_ = nullptr;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makeWhereCommand() {
    return std::make_unique<WhereCommand>();
}

}  // namespace Tool
}  // namespace TarvoHwDb
