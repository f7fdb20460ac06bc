#include "lint/Linter.h"

#include <exception>
#include <new>
#include <set>

#include "design/LoadDiagnostics.h"
#include "lint/AttributePositions.h"
#include "lint/Checks.h"
#include "lint/LintDesign.h"
#include "lint/SourceLines.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// The code of each family of checks over a loaded design, in the order they run.
struct FamilyCode {
    CheckFamily family;
    void (*run)(const LintDesign&, Reporter&);
};
const FamilyCode FAMILIES[] = {
    {CheckFamily::Modules, checkModules}, {CheckFamily::AddressRanges, checkAddressRanges},
    {CheckFamily::Buses, checkBuses},     {CheckFamily::DebugTopology, checkDebugTopology},
    {CheckFamily::TypeMap, checkTypeMap},
};

// The load's reason as a diagnostic: at the parse error or the element that broke a load rule,
// the load code last; a file that cannot be read has no place and no code.
Diagnostic loadError(const LoadFailure& failure) {
    Diagnostic d;
    d.at.line = failure.line;
    d.at.column = failure.column;
    d.severity = Severity::Error;
    d.check = checkInfo(CheckId::LoadError).name;
    d.message = failure.text;
    if (failure.codeName) d.message += std::string(" (") + failure.codeName + ")";
    return d;
}

Diagnostic loadError(std::string message) {
    LoadFailure failure;
    failure.text = std::move(message);
    return loadError(failure);
}

std::set<std::uint32_t> linesOf(const std::vector<Diagnostic>& diagnostics) {
    std::set<std::uint32_t> wanted;
    for (const Diagnostic& d : diagnostics) {
        wanted.insert(d.at.line);
        for (const Related& r : d.related) wanted.insert(r.at.line);
    }
    wanted.erase(0);
    return wanted;
}

}  // namespace

std::vector<Diagnostic> lintLoaded(const DescriptionView& view, const CheckSettings& settings,
                                   const std::vector<std::string>* maps, const TypeMap* types) {
    std::vector<Diagnostic> found;
    LintDesign design(view);
    design.limitMapsTo(maps);
    design.useTypeMap(types);
    Reporter reporter(settings, found);
    for (const FamilyCode& f : FAMILIES)
        if (settings.anyEnabled(f.family)) f.run(design, reporter);
    return found;
}

FileDiagnostics lintFile(const std::string& path, const CheckSettings& settings,
                         bool withSourceLines, const std::vector<std::string>* maps,
                         const TypeMap* types) {
    FileDiagnostics result;
    result.file = sourceName(path);
    try {
        LoadRequest request;
        request.positions = true;
        // The bytes also place the diagnostics about one attribute at its name in the tag.
        request.keepBytes = true;
        const LoadResult loaded = loadDescription(path, request);
        if (!loaded.db) {
            result.diagnostics.push_back(loadError(loaded.failure));
        } else {
            result.diagnostics = lintLoaded(*loaded.view, settings, maps, types);
            if (loaded.bytes) pointAtAttributes(*loaded.bytes, result.diagnostics);
        }
        sortByPosition(result.diagnostics);
        if (loaded.bytes && withSourceLines)
            result.sourceLines = sourceLines(*loaded.bytes, linesOf(result.diagnostics));
    } catch (const std::bad_alloc&) {
        throw;  // the tool's failure, said once by main
    } catch (const std::exception& e) {
        result.diagnostics.clear();
        result.sourceLines.clear();
        result.diagnostics.push_back(loadError(std::string("cannot be checked: ") + e.what()));
    }
    return result;
}

}  // namespace Tool
}  // namespace TarvoHwDb
