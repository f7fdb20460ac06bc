#include "gen/ExportModel.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>

#include "commands/ParallelWork.h"
#include "gen/ExportNames.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// A value that begins as a number does (blanks, a sign, then a digit): meant as one.
bool writtenAsNumber(const char* value) {
    while (*value == ' ' || *value == '\t' || *value == '\r' || *value == '\n') ++value;
    if (*value == '-' || *value == '+') ++value;
    return *value >= '0' && *value <= '9';
}

ExportParameter exportParameter(const XmlElement& p) {
    ExportParameter param;
    param.name = attributeOrEmpty(p, "NAME");
    const char* value = attributeOrEmpty(p, "VALUE");
    param.value = value;
    param.number = parseNumber(value);
    param.unreadable = !param.number.valid && writtenAsNumber(value);
    return param;
}

// Where a module's parts begin in the chunk that holds them.
struct ChunkPlaces {
    std::size_t parameters = 0, tails = 0, macroParameters = 0;
};

// Points m's spans at its parts in chunk, which begin at places.
void pointInto(ExportModule& m, const ExportChunk& chunk, const ChunkPlaces& places) {
    m.parameters =
        ItemSpan<ExportParameter>(chunk.parameters.data() + places.parameters, m.parameters.size());
    m.parameterTails = std::string_view(chunk.tails).substr(places.tails, m.parameterTails.size());
    m.macroParameters = ItemSpan<std::uint32_t>(
        chunk.macroParameters.data() + places.macroParameters, m.macroParameters.size());
}

// Describes the module named instance into m; its parameters, their tails and its macro
// parameters are appended to chunk (m refers to them there until chunk grows again). Returns
// where they begin in chunk.
ChunkPlaces describeModule(const HwDb& db, const DescriptionView& view, const std::string& instance,
                           ExportModule& m, ExportChunk& chunk) {
    ChunkPlaces places;
    places.parameters = chunk.parameters.size();
    places.tails = chunk.tails.size();
    places.macroParameters = chunk.macroParameters.size();
    m.instance = instance;
    // A module without a name a query can take is listed, never looked up.
    const DescriptionModule* e = isQueryableName(instance) ? view.findModule(instance) : nullptr;
    if (!e) return places;
    m.exists = true;
    m.type = e->type;
    m.version = e->version;
    m.moduleClass = e->moduleClass;
    StringBase memoryClass = db.ClassifyMemory(m.type.c_str());
    m.memoryClass.assign(memoryClass.c_str(), memoryClass.length());
    const std::vector<const XmlElement*> parameters = view.parameters(*e);
    const std::vector<bool> shadowed = DescriptionView::shadowedParameters(parameters);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        chunk.parameters.push_back(exportParameter(*parameters[i]));
        chunk.parameters.back().shadowed = shadowed[i];
    }
    // The names are in cache now; the header's plan reads these parts instead, in one pass.
    for (std::size_t i = places.parameters; i < chunk.parameters.size(); ++i) {
        ExportParameter& param = chunk.parameters[i];
        appendSymbolText(chunk.tails, parameterStem(param.name));
        param.tailEnd = static_cast<std::uint32_t>(chunk.tails.size() - places.tails);
    }
    m.parameters =
        ItemSpan<ExportParameter>(chunk.parameters.data() + places.parameters, parameters.size());
    m.parameterTails = std::string_view(chunk.tails).substr(places.tails);
    for (std::uint32_t i = 0; i < m.parameters.size(); ++i)
        if (givesMacro(m, i)) chunk.macroParameters.push_back(i);
    std::sort(chunk.macroParameters.begin() + static_cast<std::ptrdiff_t>(places.macroParameters),
              chunk.macroParameters.end(), [&m](std::uint32_t a, std::uint32_t b) {
                  const int order = parameterTail(m, a).compare(parameterTail(m, b));
                  return order < 0 || (order == 0 && a < b);
              });
    m.macroParameters =
        ItemSpan<std::uint32_t>(chunk.macroParameters.data() + places.macroParameters,
                                chunk.macroParameters.size() - places.macroParameters);
    for (std::size_t k = 0; k < m.macroParameters.size(); ++k) {
        const std::string_view tail = parameterTail(m, m.macroParameters[k]);
        m.longestTail = std::max(m.longestTail, tail.size());
        if (k > 0 && tail == parameterTail(m, m.macroParameters[k - 1])) m.tailRepeated = true;
    }
    return places;
}

// Describes the modules named [begin, end) into out, their parameters into chunk: gathered
// first where the thread's last run left its room, then copied once, each part in one
// allocation of its own size.
void describeModules(const HwDb& db, const DescriptionView& view, const std::string* const* begin,
                     const std::string* const* end, ExportModule* out, ExportChunk& chunk) {
    static thread_local ExportChunk gathered;
    static thread_local std::vector<ChunkPlaces> places;
    gathered.parameters.clear();
    gathered.tails.clear();
    gathered.macroParameters.clear();
    places.clear();
    for (const std::string* const* name = begin; name != end; ++name)
        places.push_back(describeModule(db, view, **name, out[name - begin], gathered));
    chunk.parameters.assign(gathered.parameters.begin(), gathered.parameters.end());
    chunk.tails.assign(gathered.tails);
    chunk.macroParameters.assign(gathered.macroParameters.begin(), gathered.macroParameters.end());
    for (std::size_t i = 0; i < places.size(); ++i) pointInto(out[i], chunk, places[i]);
}

std::vector<ProcessorRow> chosenProcessors(const HwDb& db, const std::vector<std::string>& names) {
    std::vector<ProcessorRow> all = gatherProcessors(db, gatherDebugModules(db));
    if (names.empty()) return all;
    std::vector<ProcessorRow> chosen;
    for (const std::string& name : names)
        for (const ProcessorRow& row : all)
            if (row.instance == name) {
                chosen.push_back(row);
                break;
            }
    return chosen;
}

}  // namespace

std::string descriptionFileName(const std::string& path) {
    if (path == "-") return "stdin";
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

ExportModel gatherExport(const LoadResult& loaded, const std::string& path,
                         const std::vector<std::string>& processors) {
    const HwDb& db = *loaded.db;
    ExportModel model;
    model.source = descriptionFileName(path);
    model.inputName = sourceName(path);
    DesignInfo info = gatherInfo(db, path);
    model.architecture = info.architecture;
    model.device = info.device;
    model.package = info.package;
    model.speedGrade = info.speedGrade;

    std::vector<ProcessorRow> rows = chosenProcessors(db, processors);
    model.processors.resize(rows.size());
    // Each processor's map is read from the unchanging tree into its own slot.
    const unsigned threads = allowedThreads();
    forEachInParallel(rows.size(), rows.size() < 8 ? 1 : threads, [&](std::size_t i) {
        model.processors[i].map = gatherMemoryMap(loaded, rows[i].instance, RangeFilter());
        model.processors[i].row = std::move(rows[i]);
    });

    // Every module that a processor reaches, once, by name; then each processor's share.
    std::map<std::string, std::size_t> position;
    for (const ExportProcessor& p : model.processors) {
        position.emplace(p.row.instance, 0);
        for (const std::string& name : p.row.peripherals) position.emplace(name, 0);
        for (const MapRange& range : p.map.ranges) position.emplace(range.module, 0);
    }
    const DescriptionView& view = *loaded.view;
    std::vector<const std::string*> names;
    for (auto& entry : position) {
        entry.second = names.size();
        names.push_back(&entry.first);
    }
    // Modules are read independently from the unchanging tree: the threads share the work,
    // each filling the slots of the modules it takes, so the result is the same however the
    // work is split.
    model.modules.resize(names.size());
    const std::size_t CHUNK = 64;  // modules handed out at once: a few microseconds each
    const std::size_t chunks = (names.size() + CHUNK - 1) / CHUNK;
    model.chunks.resize(chunks);
    forEachInParallel(chunks, names.size() < 256 ? 1 : threads, [&](std::size_t c) {
        const std::size_t begin = c * CHUNK, end = std::min(names.size(), begin + CHUNK);
        describeModules(db, view, names.data() + begin, names.data() + end,
                        model.modules.data() + begin, model.chunks[c]);
    });
    for (ExportProcessor& p : model.processors) {
        p.modules.push_back(position[p.row.instance]);
        for (const std::string& name : p.row.peripherals) p.modules.push_back(position[name]);
        for (const MapRange& range : p.map.ranges) p.modules.push_back(position[range.module]);
        std::sort(p.modules.begin(), p.modules.end());
        p.modules.erase(std::unique(p.modules.begin(), p.modules.end()), p.modules.end());
    }
    for (ExportProcessor& p : model.processors) p.byType = instancesByType(model, p);
    return model;
}

}  // namespace Tool
}  // namespace TarvoHwDb
