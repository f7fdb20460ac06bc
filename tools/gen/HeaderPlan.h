// The plan of gen's C header, made before anything is written: every macro of every
// processor's block, by name within its section, with what it stands for. Making the plan
// raises every refusal (a name that is no C identifier, two macros of one name, a range that
// ends below its base or names no module); the writer then only formats it.
#ifndef TARVOHWDB_TOOLS_HEADERPLAN_H
#define TARVOHWDB_TOOLS_HEADERPLAN_H

#include <cstdint>
#include <string>
#include <vector>

#include "gen/ExportModel.h"

namespace TarvoHwDb {
namespace Tool {

struct HeaderOptions {
    bool prefixGiven = false;  // --prefix was given (possibly empty)
    std::string prefix;        // as given; upper-cased like every other name
};

// What a macro stands for, by indexes into the model, as messages name it.
struct MacroSource {
    enum Kind : std::uint8_t { GUARD, FPGA, RANGE, EXISTS, MEMORY_CLASS, PARAMETER, BY_TYPE };
    std::uint32_t processor = 0;  // index into ExportModel::processors
    std::uint32_t module = 0;     // index into ExportModel::modules (EXISTS, MEMORY_CLASS,
                                  // PARAMETER); BY_TYPE: into the processor's byType
    std::uint32_t item = 0;       // RANGE: index into the processor's map.ranges; PARAMETER: into
                                  // the module's parameters; BY_TYPE: the instance's number
    Kind kind = GUARD;
    std::uint8_t detail = 0;  // FPGA: which text; RANGE: base, high address or size; BY_TYPE:
                              // the count (0), or the instance's base, high address or size
};

// A macro of a section: its MacroSource without the processor and module, which are the
// section's. The plan keeps these for the few macros of a section that are not parameters:
// a large design's header holds a million parameter macros, which the plan does not copy.
struct PlannedMacro {
    std::uint32_t item = 0;
    MacroSource::Kind kind = MacroSource::GUARD;
    std::uint8_t detail = 0;
};

// A macro of a section other than a parameter's, and where it stands among the parameters.
struct OtherMacro {
    PlannedMacro macro;
    std::uint32_t parametersBefore = 0;  // how many of the module's macroParameters precede it
};

// The macros of one module (or of the FPGA): every name begins with stem and "_". In name
// order they are the module's macroParameters (when withParameters) with the others among
// them, as forEachMacro gives them.
struct HeaderSection {
    std::string stem;
    std::uint32_t module = 0;  // index into ExportModel::modules; unused for the FPGA section
    bool withParameters = false;
    std::vector<OtherMacro> others;  // by name
    std::size_t count = 0;           // macros in all
    std::size_t width = 0;           // the longest name
};

// A comment of a processor's block about a range whose macros say less than an engineer
// looks for: one the processor reaches through a bridge's window (its macros are there; the
// comment names the window), or one the map passes over (it has no macros; the comment gives
// the reason). It stands in the section of the range's module, or after the block's sections
// when the module has none there.
struct HeaderNote {
    enum Kind : std::uint8_t { BEHIND_BRIDGE, PASSED_OVER };
    static constexpr std::uint32_t NO_SECTION = 0xFFFFFFFFu;
    std::uint32_t section = NO_SECTION;  // index into the block's sections
    std::uint32_t item = 0;  // BEHIND_BRIDGE: into the processor's map.ranges; PASSED_OVER: into
                             // its map.passedOver
    Kind kind = BEHIND_BRIDGE;
};

// One processor's part of the header.
struct HeaderBlock {
    std::uint32_t processor = 0;
    HeaderSection fpga;
    std::vector<HeaderSection> sections;  // by stem
    // The instances of each module type of the map, one section a type (its module is the
    // index into the processor's byType): PREFIX_<TYPE>_COUNT and PREFIX_<TYPE>_INST_<i>_BASE,
    // _HIGH and _SIZE.
    std::vector<HeaderSection> typeSections;
    // Of each range of the processor's map, what its macros' names hold between the stem of
    // its module's section and the suffix: "" or a key ("MEM0" in "CPU_DDR_MEM0_BASE").
    std::vector<std::string> rangeKeys;
    std::size_t macros = 0;
    std::vector<HeaderNote> notes;  // by section (NO_SECTION last), then by item
};

struct HeaderPlan {
    const ExportModel* model = nullptr;
    std::string guard;
    std::vector<HeaderBlock> blocks;  // in the order of the processors
};

// Whether --prefix text can begin macro names (empty, or a letter first once upper-cased).
bool isUsablePrefix(const std::string& prefix);

// The plan of the header of model. Throws ToolError(1) when two macros would get the same
// name, when a name is no C identifier, or when a range ends below its base or names no module.
// The plan refers to model.
HeaderPlan planCHeader(const ExportModel& model, const HeaderOptions& options);

// f(macro) for each macro of section, in name order.
template <class F>
void forEachMacro(const ExportModel& model, const HeaderSection& section, F f) {
    const ItemSpan<std::uint32_t> parameters = section.withParameters
                                                   ? model.modules[section.module].macroParameters
                                                   : ItemSpan<std::uint32_t>();
    std::size_t other = 0;
    for (std::size_t k = 0;; ++k) {
        while (other < section.others.size() && section.others[other].parametersBefore == k)
            f(section.others[other++].macro);
        if (k == parameters.size()) break;
        PlannedMacro parameter;
        parameter.item = parameters[k];
        parameter.kind = MacroSource::PARAMETER;
        f(parameter);
    }
}

// f(macro) for each macro of a section of block.typeSections, in their order: the count, then
// each instance's base, high address and size.
template <class F>
void forEachTypeMacro(const ExportModel& model, const HeaderBlock& block,
                      const HeaderSection& section, F f) {
    const TypeInstances& t = model.processors[block.processor].byType[section.module];
    PlannedMacro macro;
    macro.kind = MacroSource::BY_TYPE;
    f(macro);
    for (std::uint32_t i = 0; i < t.ranges.size(); ++i)
        for (std::uint8_t part = 1; part <= 3; ++part) {
            macro.item = i;
            macro.detail = part;
            f(macro);
        }
}

// The name of a planned macro is its section's stem, "_" and this, which it appends to out.
void appendMacroTail(std::string& out, const HeaderPlan& plan, const HeaderBlock& block,
                     const HeaderSection& section, const PlannedMacro& macro);

// The blocks in pieces of about 8,192 macros each, for the writers that render pieces on
// threads: cuts[k] is piece k's first block, the last entry blocks.size(). A block is never
// cut, so a piece is larger only when one block is.
std::vector<std::size_t> pieceCuts(const std::vector<HeaderBlock>& blocks);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
