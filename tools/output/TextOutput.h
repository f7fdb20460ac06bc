// Plain-text output: aligned tables, with bold headings and colours only on a terminal.
#ifndef TARVOHWDB_TOOLS_TEXTOUTPUT_H
#define TARVOHWDB_TOOLS_TEXTOUTPUT_H

#include <ostream>
#include <string>
#include <vector>

#include "design/AddressLookup.h"
#include "design/DesignModel.h"
#include "design/ParameterListing.h"

namespace TarvoHwDb {
namespace Tool {

struct Style {
    bool colour = false;
    std::string bold(const std::string& s) const { return wrap("1", s); }
    std::string red(const std::string& s) const { return wrap("31", s); }
    std::string green(const std::string& s) const { return wrap("32", s); }
    std::string yellow(const std::string& s) const { return wrap("33", s); }

private:
    std::string wrap(const char* code, const std::string& s) const {
        return colour ? "\033[" + std::string(code) + "m" + s + "\033[0m" : s;
    }
};

// A description's text with tabs and line breaks turned into blanks, so a row stays one line.
std::string cell(const std::string& text);

void printInfo(std::ostream& out, const DesignInfo& info, const Style& style);
void printModules(std::ostream& out, const std::vector<ModuleRow>& rows, const Style& style);
void printProcessors(std::ostream& out, const std::vector<ProcessorRow>& rows, const Style& style);
void printPeripherals(std::ostream& out, const std::vector<std::string>& names);
// Named lookups show "(not set)" for a parameter that the module does not carry.
void printParameters(std::ostream& out, const ParameterList& params,
                     const std::vector<bool>& present, const Style& style);
void printMemoryMap(std::ostream& out, const MemoryMap& map, const Style& style);
void printDebugModules(std::ostream& out, const std::vector<DebugRow>& rows, const Style& style);
void printReport(std::ostream& out, const DesignReport& report, const Style& style);
// where: a row per address, processor and range that holds it ("in no range" where none does).
void printAddressReport(std::ostream& out, const AddressReport& report, const Style& style);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
