#include "lint/Linter.h"

#include <exception>
#include <memory>
#include <new>

#include "design/LoadDiagnostics.h"
#include "hwdb/QuillonHwDbImp.h"
#include "lint/Checks.h"
#include "lint/LintDesign.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// The element that made a loaded tree fail the load rules: the document element for its
// version, SYSTEMINFO for its error mark.
Location failurePosition(const QuillonHwDbImp& imp, const LoadReport& report,
                         const XmlPositions& positions) {
    Location l;
    const XmlReadError& e = report.parseError;
    if (e.failed) {
        l.line = static_cast<std::uint32_t>(e.line);
        l.column = static_cast<std::uint32_t>(e.column);
        return l;
    }
    const XmlElement* root = imp.documentElement();
    if (!root) return l;
    const XmlElement* at = root;
    if (report.code == HwDb::ERROR_DESIGN_HAS_ERRORS) {
        const XmlElement* systemInfo = root->queryFirst("SYSTEMINFO");
        if (systemInfo) at = systemInfo;
    }
    const XmlPosition p = positions.of(*root, *at);
    l.line = p.line;
    l.column = p.column;
    return l;
}

// The reason the tool's check gives, without its "FILE:" (and "LINE:COLUMN:") head, and the
// load code last.
std::string failureMessage(const std::string& path, const LoadReport& report) {
    LoadResult result;
    result.report = report;
    std::string text = describeLoadFailure(path, result).substr(sourceName(path).size());
    const XmlReadError& e = report.parseError;
    const std::string where = ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": ";
    if (e.failed && e.line > 0 && text.compare(0, where.size(), where) == 0)
        return text.substr(where.size());
    if (text.compare(0, 2, ": ") == 0) text.erase(0, 2);
    const std::string code = loadCodeName(report.code);
    if (text.compare(0, code.size() + 2, code + ": ") == 0)
        return text.substr(code.size() + 2) + " (" + code + ")";
    return text;
}

// The code of each family of checks over a loaded design, in the order they run.
struct FamilyCode {
    CheckFamily family;
    void (*run)(const LintDesign&, Reporter&);
};
const FamilyCode FAMILIES[] = {
    {CheckFamily::Modules, checkModules},
    {CheckFamily::AddressRanges, checkAddressRanges},
    {CheckFamily::Buses, checkBuses},
    {CheckFamily::DebugTopology, checkDebugTopology},
};

Diagnostic loadError(Location at, std::string message) {
    Diagnostic d;
    d.at = at;
    d.severity = Severity::Error;
    d.check = checkInfo(CheckId::LoadError).name;
    d.message = std::move(message);
    return d;
}

}  // namespace

FileDiagnostics lintFile(const std::string& path, const CheckSettings& settings) {
    FileDiagnostics result;
    result.file = sourceName(path);
    try {
        result.source = sourcePath(path);
        XmlPositions positions;
        LoadReport report;
        QuillonHwDbImp imp(result.source.c_str(), &report, &positions);
        if (!imp.IsLoaded()) {
            result.diagnostics.push_back(
                loadError(failurePosition(imp, report, positions), failureMessage(path, report)));
            return result;
        }
        LintDesign design(imp, positions);
        Reporter reporter(settings, result.diagnostics);
        for (const FamilyCode& f : FAMILIES)
            if (settings.anyEnabled(f.family)) f.run(design, reporter);
    } catch (const std::bad_alloc&) {
        throw;  // the tool's failure, said once by main
    } catch (const std::exception& e) {
        result.diagnostics.clear();
        result.diagnostics.push_back(
            loadError(Location(), std::string("cannot be checked: ") + e.what()));
    }
    sortByPosition(result.diagnostics);
    return result;
}

}  // namespace Tool
}  // namespace TarvoHwDb
