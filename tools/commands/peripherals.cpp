// peripherals FILE CPU: the peripherals a processor lists.
#include "commands/CommandSupport.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

// Prints the peripherals listed for one processor, as text or JSON. The processor name goes
// through requireProcessor() before it is used in the query, and the names are copied into plain
// strings that both output forms share.
class PeripheralsCommand : public Command {
public:
    const char* name() const override { return "peripherals"; }
    const char* summary() const override { return "the peripherals a processor lists"; }
    void configure(CLI::App& sub) override {
        sub.add_option("FILE", file_, "hardware description (XML); - reads standard input")
            ->required();
        sub.add_option("CPU", processor_, "processor instance")->required();
        addJsonFlag(sub, json_);
    }
    int run(const GlobalOptions& global) override {
        boost::shared_ptr<HwDb> db = openDescription(file_);
        requireProcessor(*db, file_, processor_);
        std::vector<std::string> names;
        // Copies by pointer and length, in the order the query returns them, with no sorting or
        // removal of duplicates.
        for (const StringBase& s : db->GetPeripherals(processor_.c_str()))
            names.emplace_back(s.c_str(), s.length());
        // The JSON form repeats the processor name beside the list; the text form prints the names
        // alone.
        if (json_)
            writeJson(std::cout, {{"processor", processor_}, {"peripherals", names}},
                      global.pretty);
        else
            printPeripherals(std::cout, names);
        return EXIT_OK;
    }

private:
    std::string file_, processor_;
    bool json_ = false;
};

}  // namespace

std::unique_ptr<Command> makePeripheralsCommand() {
    return std::make_unique<PeripheralsCommand>();
}

}  // namespace Tool
}  // namespace TarvoHwDb
