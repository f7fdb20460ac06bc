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

ExportModule describeModule(const HwDb& db, const DescriptionView& view,
                            const std::string& instance) {
    ExportModule m;
    m.instance = instance;
    // A module without a name a query can take is listed, never looked up.
    const DescriptionModule* e = isQueryableName(instance) ? view.findModule(instance) : nullptr;
    if (!e) return m;
    m.exists = true;
    m.type = e->type;
    m.version = e->version;
    m.moduleClass = e->moduleClass;
    StringBase memoryClass = db.ClassifyMemory(m.type.c_str());
    m.memoryClass.assign(memoryClass.c_str(), memoryClass.length());
    const std::vector<const XmlElement*> parameters = view.parameters(*e);
    const std::vector<bool> shadowed = DescriptionView::shadowedParameters(parameters);
    m.parameters.reserve(parameters.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        m.parameters.push_back(exportParameter(*parameters[i]));
        m.parameters.back().shadowed = shadowed[i];
    }
    // The names are in cache now; the header's plan reads these parts instead, in one pass.
    std::size_t bytes = 0;
    for (const ExportParameter& param : m.parameters) bytes += param.name.size();
    m.parameterTails.reserve(bytes);
    for (ExportParameter& param : m.parameters) {
        appendSymbolText(m.parameterTails, parameterStem(param.name));
        param.tailEnd = static_cast<std::uint32_t>(m.parameterTails.size());
    }
    for (std::uint32_t i = 0; i < m.parameters.size(); ++i)
        if (givesMacro(m, i)) m.macroParameters.push_back(i);
    std::sort(m.macroParameters.begin(), m.macroParameters.end(),
              [&m](std::uint32_t a, std::uint32_t b) {
                  const int order = parameterTail(m, a).compare(parameterTail(m, b));
                  return order < 0 || (order == 0 && a < b);
              });
    for (std::size_t k = 0; k < m.macroParameters.size(); ++k) {
        const std::string_view tail = parameterTail(m, m.macroParameters[k]);
        m.longestTail = std::max(m.longestTail, tail.size());
        if (k > 0 && tail == parameterTail(m, m.macroParameters[k - 1])) m.tailRepeated = true;
    }
    return m;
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

    for (ProcessorRow& row : chosenProcessors(db, processors)) {
        ExportProcessor p;
        p.map = gatherMemoryMap(loaded, row.instance, RangeFilter());
        p.row = std::move(row);
        model.processors.push_back(std::move(p));
    }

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
    // Modules are read independently from the unchanging tree: a few threads share the work,
    // each filling the slots of the modules it takes, so the result is the same however the
    // work is split.
    model.modules.resize(names.size());
    const std::size_t CHUNK = 64;  // modules handed out at once: a few microseconds each
    const std::size_t chunks = (names.size() + CHUNK - 1) / CHUNK;
    forEachInParallel(chunks, names.size() < 256 ? 1 : 4, [&](std::size_t c) {
        for (std::size_t i = c * CHUNK; i < names.size() && i < (c + 1) * CHUNK; ++i)
            model.modules[i] = describeModule(db, view, *names[i]);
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
