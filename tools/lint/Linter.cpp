#include "lint/Linter.h"

#include <exception>
#include <fstream>
#include <memory>
#include <new>
#include <set>

#include "design/LoadDiagnostics.h"
#include "lint/AttributePositions.h"
#include "lint/Checks.h"
#include "lint/DiagnosticSubjects.h"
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

// Whether placing the diagnostics at attributes, or their source lines, needs the file's bytes.
bool needsBytes(const std::vector<Diagnostic>& diagnostics, bool withSourceLines) {
    for (const Diagnostic& d : diagnostics) {
        if (d.at.line && (withSourceLines || d.at.attribute)) return true;
        for (const Related& r : d.related)
            if (r.at.line && (withSourceLines || r.at.attribute)) return true;
    }
    return false;
}

// A regular file's bytes, read once more; null when that fails (the places stay at the tags
// and no source line is shown).
std::shared_ptr<const std::string> readAgain(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    auto bytes = std::make_shared<std::string>();
    // Room for the whole file at once: grown by doubling, the text would briefly be held twice
    // over, and that moment would be lint's peak.
    const std::streamoff size = in.tellg();
    if (size > 0) bytes->reserve(static_cast<std::size_t>(size));
    in.seekg(0);
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
        bytes->append(chunk, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) return nullptr;
    return bytes;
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
                         const TypeMap* types, bool withSubjects) {
    FileDiagnostics result;
    result.file = sourceName(path);
    try {
        LoadRequest request;
        request.positions = true;
        // The bytes also place the diagnostics about one attribute at its name in the tag.
        request.keepBytes = true;
        request.onlyUnrereadable = true;
        std::shared_ptr<const std::string> bytes;
        bool regular = false;
        {
            const LoadResult loaded = loadDescription(path, request);
            if (!loaded.db) {
                result.diagnostics.push_back(loadError(loaded.failure));
                if (withSubjects) nameUnplacedSubjects(result.diagnostics);
            } else {
                result.diagnostics = lintLoaded(*loaded.view, settings, maps, types);
                // By the elements' start tags, before the attribute positions move them.
                if (withSubjects) nameSubjects(*loaded.view, result.diagnostics);
            }
            bytes = loaded.bytes;
            regular = loaded.regularFile;
        }
        // The tree is gone before a regular file is read again, so that the two are never
        // held at once.
        if (!bytes && regular && needsBytes(result.diagnostics, withSourceLines))
            bytes = readAgain(path);
        if (bytes) pointAtAttributes(*bytes, result.diagnostics);
        sortByPosition(result.diagnostics);
        if (bytes && withSourceLines)
            result.sourceLines = sourceLines(*bytes, linesOf(result.diagnostics));
    } catch (const std::bad_alloc&) {
        throw;  // the tool's failure, said once by main
    } catch (const std::exception& e) {
        result.diagnostics.clear();
        result.sourceLines.clear();
        result.diagnostics.push_back(loadError(std::string("cannot be checked: ") + e.what()));
        if (withSubjects) nameUnplacedSubjects(result.diagnostics);
    }
    return result;
}

}  // namespace Tool
}  // namespace TarvoHwDb
