// What gen writes, gathered once from one load: the chosen processors with their memory maps,
// and every module they reach with all its parameters, numbers read exactly. The C header,
// linker regions and JSON writers all render this one model.
#ifndef TARVOHWDB_TOOLS_EXPORTMODEL_H
#define TARVOHWDB_TOOLS_EXPORTMODEL_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "design/DesignModel.h"
#include "design/LoadDiagnostics.h"
#include "gen/InstancesByType.h"
#include "output/NumberNotation.h"

namespace TarvoHwDb {
namespace Tool {

// Texts of parameters point into the loaded element tree: a model lives no longer than the
// LoadResult it was gathered from.
struct ExportParameter {
    std::string_view name, value;
    ParsedNumber number;      // valid when the value is a number
    bool unreadable = false;  // not a number, but written like one ("115k2", "1.5", "0x"): the
                              // header says so in a comment where its macro would stand
    bool shadowed = false;    // an earlier parameter of the module has this name: the library
                              // answers with that one
    // Where its part of macro names (the name without "C_", in symbol letters) ends in its
    // module's parameterTails; it begins where the one of the parameter before ends.
    std::uint32_t tailEnd = 0;
};

// A run of items that the model keeps elsewhere (ExportModel::chunks), read as a vector is.
template <class T>
class ItemSpan {
public:
    ItemSpan() = default;
    ItemSpan(const T* items, std::size_t count) : m_items(items), m_count(count) {}
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const T& operator[](std::size_t i) const { return m_items[i]; }

private:
    const T* m_items = nullptr;
    std::size_t m_count = 0;
};

struct ExportModule {
    std::string instance;
    bool exists = false;  // a MODULE of the design carries this instance name
    std::string type, version, moduleClass;
    std::string memoryClass;               // ClassifyMemory of the type
    ItemSpan<ExportParameter> parameters;  // in document order
    std::string_view parameterTails;       // their parts of macro names, one after another
    // What the header's plan needs of the parameters, found once per module on the model's
    // threads: those that give a macro, by their part of macro names (then document order);
    // the longest such part; whether two of them share one.
    ItemSpan<std::uint32_t> macroParameters;
    std::size_t longestTail = 0;
    bool tailRepeated = false;
};

// Where the modules of one run keep their parameters, tails and macro parameters, each in one
// allocation: the model's threads would otherwise queue on the allocator's lock for a few small
// allocations per module.
struct ExportChunk {
    std::vector<ExportParameter> parameters;
    std::string tails;
    std::vector<std::uint32_t> macroParameters;
};

// The part of macro names of module.parameters[i]: "BAUDRATE" for "C_BAUDRATE".
inline std::string_view parameterTail(const ExportModule& module, std::size_t i) {
    const std::uint32_t begin = i == 0 ? 0 : module.parameters[i - 1].tailEnd;
    return std::string_view(module.parameterTails)
        .substr(begin, module.parameters[i].tailEnd - begin);
}

// Whether module.parameters[i] gives a macro of the header: a number (or a comment in its place
// for one that is written like a number and is none), the first of its name (the one the
// library answers with), and more to its name than "C_".
inline bool givesMacro(const ExportModule& module, std::size_t i) {
    const ExportParameter& param = module.parameters[i];
    return (param.number.valid || param.unreadable) && !param.shadowed &&
           !parameterTail(module, i).empty();
}

struct ExportProcessor {
    ProcessorRow row;  // instance, type, version, peripherals, debug modules that reach it
    MemoryMap map;     // every range of its memory map, by base address
    // Indexes into ExportModel::modules of the processor itself, its peripherals and the
    // owners of its ranges, in the order of the modules.
    std::vector<std::size_t> modules;
    // The module types of its map with their instances, for loops (InstancesByType.h).
    std::vector<TypeInstances> byType;
};

struct ExportModel {
    std::string source;     // the description's file name, without its folders
    std::string inputName;  // the description as messages name it ("<stdin>" for "-")
    std::string architecture, device, package, speedGrade;
    std::vector<ExportModule> modules;        // by instance name (byte order), each once
    std::vector<ExportProcessor> processors;  // in the order asked for
    std::vector<ExportChunk> chunks;          // what the modules' spans refer to

    ExportModel() = default;
    ExportModel(ExportModel&&) = default;
    ExportModel& operator=(ExportModel&&) = default;
    // A copy's modules would still refer to the original's chunks.
    ExportModel(const ExportModel&) = delete;
    ExportModel& operator=(const ExportModel&) = delete;
};

// The description's file name without its folders, what generated files name as their source:
// "stdin" for "-".
std::string descriptionFileName(const std::string& path);

// The model of the processors named (each must be a processor of the loaded design), or of
// every processor when none is named. It refers to loaded's element tree.
ExportModel gatherExport(const LoadResult& loaded, const std::string& path,
                         const std::vector<std::string>& processors);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
