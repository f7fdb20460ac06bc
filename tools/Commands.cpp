/*
 * Carries out the tool's commands: loads a hardware description, gathers plain rows from it and
 * prints them as text or JSON. All commands but runCheck load through open, which throws when
 * there is no database, so the code after it can use the pointer freely. Those that take a module
 * name check it next, before any query uses it. Gathering is finished before anything is written,
 * so an error thrown on the way leaves stdout without half a result.
 */
#include "Commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "HtmlReport.h"
#include "JsonOutput.h"
#include "LoadDiagnostics.h"
#include "MemoryMapSvg.h"
#include "ParameterListing.h"
#include "TextOutput.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

Style styleFor(const Options& o) {
    Style s;
    s.colour = o.colour;
    return s;
}

// The returned pointer shares ownership with the LoadResult, so the database outlives that local.
// A null db is the only sign of failure tested here; the code and parse error serve just the
// message.
boost::shared_ptr<HwDb> open(const std::string& path) {
    LoadResult result = loadDescription(path);
    if (!result.db) throw ToolError(EXIT_FAILURE_TO_LOAD, describeLoadFailure(path, result));
    return result.db;
}

// Throws with the usage status, so a bad name ends in 2 and not in the 1 of a file that does not
// load. The what argument is only wording for the message.
void requireQueryable(const std::string& text, const char* what) {
    if (!isQueryableName(text))
        throw ToolError(EXIT_USAGE, "'" + cell(text) + "' cannot be a " + what +
                                        ": it is empty, \"*\" or holds ) or ]");
}

// A module name from the command line must be safe to query and name a module exactly.
void requireModule(const HwDb& db, const Options& o) {
    requireQueryable(o.instance, "module name");
    StringList all = db.GetComponents();
    // The comparison is exact and case-sensitive: with a module "cpu_0", neither "cpu" nor "CPU_0"
    // is found. The list comes from the database itself, so a well-formed name that is missing
    // from this design is a usage error too.
    bool found = std::any_of(all.begin(), all.end(),
                             [&](const StringBase& s) { return o.instance == s.c_str(); });
    if (!found)
        throw ToolError(EXIT_USAGE, o.file + ": no module named '" + cell(o.instance) + "'");
}

void writeOutput(const std::string& path, const std::string& content) {
    if (path == "-") {
        std::cout << content;
        return;
    }
    // Binary mode keeps the content byte for byte, without newline translation, and an existing
    // file is replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << content;
    // Closing here flushes the buffer, so a write that fails only at that point, as on a full
    // disk, still sets the stream state tested next. Left to the destructor, that failure would go
    // unnoticed.
    if (out) out.close();
    if (!out)
        throw ToolError(EXIT_FAILURE_TO_LOAD, path + ": cannot write: " + std::strerror(errno));
}

// Any other word, the empty one included, selects all access types, so leaving out --access
// filters nothing.
unsigned accessFilter(const std::string& word) {
    if (word == "instr") return AddrRange::ACCESS_TYPE_INSTR;
    if (word == "data") return AddrRange::ACCESS_TYPE_DATA;
    if (word == "instr-data") return AddrRange::ACCESS_TYPE_INSTR_DATA;
    if (word == "all-instr") return AddrRange::ACCESS_TYPE_ALL_INSTR;
    if (word == "all-data") return AddrRange::ACCESS_TYPE_ALL_DATA;
    return AddrRange::ACCESS_TYPE_ALL;
}

unsigned kindFilter(const std::string& word) {
    if (word == "memory") return AddrRange::RANGE_TYPE_MEMORY;
    if (word == "register") return AddrRange::RANGE_TYPE_REGISTER;
    if (word == "bridge") return AddrRange::RANGE_TYPE_BRIDGE;
    if (word == "unknown") return AddrRange::RANGE_TYPE_UNKNOWN;
    return AddrRange::RANGE_TYPE_ALL;
}

// The rows as one JSON document or as text, as the options ask.
template <class Rows, class Print>
int show(const Options& o, const Rows& rows, Print print) {
    // The overload of toJson follows from the row type, so a new row type needs both a toJson and
    // a print function that takes a stream, the rows and a Style.
    if (o.json)
        writeJson(std::cout, toJson(rows), o.pretty);
    else
        print(std::cout, rows, styleFor(o));
    return EXIT_OK;
}

}  // namespace

RangeFilter rangeFilterFor(const Options& o) {
    RangeFilter f;
    // Kinds add up as bits: "memory" and "bridge" put both RANGE_TYPE_MEMORY and RANGE_TYPE_BRIDGE
    // on top of the value the filter starts with. An unknown word brings in RANGE_TYPE_ALL.
    for (const std::string& kind : o.rangeKinds) f.rangeType |= kindFilter(kind);
    f.accessType = accessFilter(o.access);
    // Any word other than ro or wo leaves the permission as RangeFilter initialises it.
    if (o.perm == "ro") f.accessPerm = AddrRange::ACCESS_PERM_RONLY;
    if (o.perm == "wo") f.accessPerm = AddrRange::ACCESS_PERM_WONLY;
    return f;
}

int runCheck(const Options& o) {
    Style style = styleFor(o);
    nlohmann::json results = nlohmann::json::array();
    bool allLoad = true;
    for (const std::string& path : o.files) {
        LoadResult r = loadDescription(path);
        // The load comes before this test, so a failure does not stop the loop and later files are
        // still checked. For good, bad, good the flag goes true, false, false and the exit status
        // is 1. An empty list of files gives 0.
        allLoad = allLoad && r.db;
        if (o.json) {
            nlohmann::json entry = {{"file", path},
                                    {"ok", bool(r.db)},
                                    {"code", r.code},
                                    {"code_name", loadCodeName(r.code)}};
            if (!r.db) entry["message"] = describeLoadFailure(path, r);
            // The position is added only for a parse failure with a known line, so readers of the
            // JSON must treat line and column as optional.
            if (r.parseError.failed && r.parseError.line > 0) {
                entry["line"] = r.parseError.line;
                entry["column"] = r.parseError.column;
            }
            results.push_back(entry);
        } else if (r.db) {
            std::cout << path << ": " << style.green("ok") << "\n";
        } else {
            // Stdout is buffered apart from stderr; flushing first keeps the messages in file
            // order when both go to the same terminal.
            std::cout.flush();
            std::cerr << describeLoadFailure(path, r) << "\n";
        }
    }
    // In JSON mode failures are entries in this one array and nothing is written to stderr here.
    if (o.json) writeJson(std::cout, results, o.pretty);
    return allLoad ? EXIT_OK : EXIT_FAILURE_TO_LOAD;
}

int runInfo(const Options& o) {
    DesignInfo info = gatherInfo(*open(o.file), o.file);
    return show(o, info, printInfo);
}

int runModules(const Options& o) {
    boost::shared_ptr<HwDb> db = open(o.file);
    if (o.hasModuleType) requireQueryable(o.moduleType, "module type");
    // A null pointer means no type filter. The separate flag tells a missing --type from an empty
    // one, which requireQueryable has already rejected.
    std::vector<ModuleRow> rows = gatherModules(*db, o.hasModuleType ? &o.moduleType : nullptr);
    return show(o, rows, printModules);
}

int runProcessors(const Options& o) {
    boost::shared_ptr<HwDb> db = open(o.file);
    std::vector<ProcessorRow> rows = gatherProcessors(*db, gatherDebugModules(*db));
    return show(o, rows, printProcessors);
}

int runPeripherals(const Options& o) {
    boost::shared_ptr<HwDb> db = open(o.file);
    requireModule(*db, o);
    std::vector<std::string> names;
    for (const StringBase& s : db->GetPeripherals(o.instance.c_str()))
        names.emplace_back(s.c_str(), s.length());
    if (o.json)
        writeJson(std::cout, {{"processor", o.instance}, {"peripherals", names}}, o.pretty);
    else
        printPeripherals(std::cout, names);
    return EXIT_OK;
}

int runParams(const Options& o) {
    boost::shared_ptr<HwDb> db = open(o.file);
    requireModule(*db, o);
    // This reads from the file path, not from db. The list gives the full output when no names are
    // asked for, and otherwise tells which of the asked names exist.
    ParameterList all = listParameters(o.file, o.instance);
    ParameterList shown;
    std::vector<bool> present;
    if (o.names.empty()) {
        // Here present stays empty, whereas with names it has one entry for each entry of shown,
        // in the order asked. A name given twice appears twice.
        shown = all;
    } else {
        for (const std::string& name : o.names) {
            requireQueryable(name, "parameter name");
            StringBase value = db->GetParameterStrValue(o.instance.c_str(), name.c_str());
            shown.emplace_back(name, std::string(value.c_str(), value.length()));
            present.push_back(std::any_of(all.begin(), all.end(),
                                          [&](const auto& p) { return p.first == name; }));
        }
    }
    if (o.json)
        writeJson(std::cout, parametersToJson(o.instance, shown, present), o.pretty);
    else
        printParameters(std::cout, shown, present, styleFor(o));
    return EXIT_OK;
}

int runMemmap(const Options& o) {
    boost::shared_ptr<HwDb> db = open(o.file);
    requireModule(*db, o);
    MemoryMap map = gatherMemoryMap(*db, o.instance, rangeFilterFor(o));
    // The same filtered map feeds the drawing and the listing. With "-" the drawing is all that
    // goes to stdout, since a listing after it would spoil the SVG; with a file path both are
    // produced.
    if (!o.svgOut.empty()) writeOutput(o.svgOut, renderMemoryMapSvg(map, true));
    if (o.svgOut == "-") return EXIT_OK;
    return show(o, map, printMemoryMap);
}

int runDebug(const Options& o) {
    std::vector<DebugRow> rows = gatherDebugModules(*open(o.file));
    return show(o, rows, printDebugModules);
}

int runReport(const Options& o) {
    // The temporary pointer from open keeps the database alive until gatherReport has returned;
    // after that the command works on the report alone.
    DesignReport report = gatherReport(*open(o.file), o.file);
    if (!o.htmlOut.empty()) writeOutput(o.htmlOut, renderHtmlReport(report));
    if (o.htmlOut == "-") return EXIT_OK;
    return show(o, report, printReport);
}

}  // namespace Tool
}  // namespace TarvoHwDb
