/*
 * Turns a gathered design report into one complete HTML page, returned as a string. The section
 * functions append to a shared stream in page order, and each writes a short muted note instead of
 * a table when it has nothing to list. Escaping is done where a cell's text is made, because the
 * row and header helpers write what they get unchanged. The styles and the drawings are placed
 * inside the page, so it needs no separate files for them.
 */
#include "HtmlReport.h"

#include <sstream>

#include "Markup.h"
#include "MemoryMapSvg.h"
#include "NaturalOrder.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// Goes into the style element as it stands. The class names addr, overlap and muted must match
// those written by the functions below; renaming one on one side only loses the styling without an
// error.
const char* STYLE = R"(
body { font-family: "DejaVu Sans", Helvetica, Arial, sans-serif; margin: 24px 32px; color: #222; }
h1 { font-size: 22px; margin-bottom: 4px; }
h2 { font-size: 18px; margin-top: 28px; border-bottom: 1px solid #ddd; padding-bottom: 4px; }
h3 { font-size: 15px; margin-top: 20px; }
table { border-collapse: collapse; margin: 8px 0 16px; font-size: 13px; }
th, td { text-align: left; padding: 3px 12px 3px 0; vertical-align: top; }
th { border-bottom: 1px solid #bbb; }
td.addr { font-family: "DejaVu Sans Mono", monospace; }
tr.overlap td { color: #b21f1f; }
.muted { color: #777; }
figure { margin: 8px 0 24px; }
)";

// An empty value becomes "-", so a missing field shows as such and not as a blank cell.
std::string esc(const std::string& text) {
    return text.empty() ? "-" : escapeMarkup(text);
}

std::string joinedEscaped(const std::vector<std::string>& items) {
    std::string out;
    // The separator depends on whether anything has been written yet. An empty item still counts,
    // since esc turns it into "-": the items "a", "" and "b" give "a, -, b". An empty list gives a
    // single "-".
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + esc(item);
    return out.empty() ? "-" : out;
}

// Cells must arrive as finished markup, so text from the design has to pass through esc or
// joinedEscaped first. A null cls leaves the class attribute out.
void row(std::ostream& out, const std::vector<std::string>& cells, const char* cls = nullptr,
         std::size_t addrColumns = 0, std::size_t firstAddr = 0) {
    out << "<tr" << (cls ? std::string(" class=\"") + cls + "\"" : "") << ">";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The address columns are a half-open span: firstAddr 1 with addrColumns 2 marks cells 1
        // and 2, which are base and high in the memory map. The default count of 0 marks none.
        bool addr = i >= firstAddr && i < firstAddr + addrColumns;
        out << (addr ? "<td class=\"addr\">" : "<td>") << cells[i] << "</td>";
    }
    out << "</tr>\n";
}

void header(std::ostream& out, const std::vector<const char*>& names) {
    out << "<tr>";
    for (const char* n : names) out << "<th>" << n << "</th>";
    out << "</tr>\n";
}

void infoSection(std::ostream& out, const DesignInfo& info) {
    out << "<table class=\"info\">\n";
    // Only the value is escaped; the field name is written as infoFields gives it, so names there
    // must be valid markup.
    for (const auto& field : infoFields(info))
        out << "<tr><th>" << field.first << "</th><td>" << esc(field.second) << "</td></tr>\n";
    out << "</table>\n";
}

void modulesSection(std::ostream& out, const std::vector<ModuleRow>& modules) {
    out << "<h2 id=\"modules\">Modules (" << modules.size() << ")</h2>\n";
    if (modules.empty()) {
        out << "<p class=\"muted\">no modules</p>\n";
        return;
    }
    out << "<table class=\"modules\">\n";
    header(out, {"instance", "type", "version", "class", "memory"});
    for (const ModuleRow& m : modules)
        row(out,
            {esc(m.instance), esc(m.type), esc(m.version), esc(m.moduleClass), esc(m.memoryClass)});
    out << "</table>\n";
}

void memoryMapTable(std::ostream& out, const MemoryMap& map) {
    if (map.ranges.empty()) {
        out << "<p class=\"muted\">no address ranges</p>\n";
        return;
    }
    out << "<table class=\"memmap\">\n";
    header(out, {"#", "base", "high", "size", "kind", "access", "perm", "module", "range", "memory",
                 "overlaps"});
    for (std::size_t i = 0; i < map.ranges.size(); ++i) {
        const RangeRow& r = map.ranges[i];
        // Rows are numbered from 1, so index 0 shows as "#1". Module, range and memory names come
        // from the design and are escaped; the formatted numbers, type names and overlap list are
        // inserted directly and must stay free of markup characters. Keep the cells in step with
        // the header above, and the trailing 2, 1 in step with the place of base and high.
        row(out,
            {"#" + std::to_string(i + 1), hex32(r.base), hex32(r.high), humanSize(r.size),
             rangeTypeName(r.rangeType), accessTypeName(r.accessType), accessPermName(r.accessPerm),
             esc(r.module), esc(r.rangeId), esc(r.memoryClass), overlapList(r)},
            r.overlaps.empty() ? nullptr : "overlap", 2, 1);
    }
    out << "</table>\n";
}

// Writes a summary table of all processors first, then a part for each with its peripherals,
// memory map table and drawing.
void processorsSection(std::ostream& out, const DesignReport& report) {
    out << "<h2 id=\"processors\">Processors (" << report.processors.size() << ")</h2>\n";
    if (report.processors.empty()) {
        out << "<p class=\"muted\">no processors</p>\n";
        return;
    }
    out << "<table class=\"processors\">\n";
    header(out, {"instance", "type", "version", "peripherals", "debug"});
    for (const ProcessorRow& p : report.processors)
        row(out,
            {esc(p.instance), esc(p.type), esc(p.version), std::to_string(p.peripherals.size()),
             joinedEscaped(naturallySorted(p.debuggedBy))});
    out << "</table>\n";
    for (std::size_t i = 0; i < report.processors.size(); ++i) {
        const ProcessorRow& p = report.processors[i];
        out << "<h3>Processor " << esc(p.instance) << "</h3>\n";
        if (p.peripherals.empty())
            out << "<p class=\"muted\">no peripherals</p>\n";
        else
            out << "<p>Peripherals: " << joinedEscaped(naturallySorted(p.peripherals)) << "</p>\n";
        // Maps are matched to processors by index alone, so report.memoryMaps must hold an entry
        // for every processor, in the same order. Sorting or filtering one list without the other
        // would show the wrong map or read past the end.
        memoryMapTable(out, report.memoryMaps[i]);
        // An empty map has already been noted by memoryMapTable, so no empty figure follows. The
        // drawing is markup and must not be escaped. The false argument differs from the true that
        // runMemmap passes for a drawing written on its own.
        if (!report.memoryMaps[i].ranges.empty())
            out << "<figure>" << renderMemoryMapSvg(report.memoryMaps[i], false) << "</figure>\n";
    }
}

void debugSection(std::ostream& out, const std::vector<DebugRow>& debug) {
    out << "<h2 id=\"debug\">Debug modules (" << debug.size() << ")</h2>\n";
    if (debug.empty()) {
        out << "<p class=\"muted\">no debug modules</p>\n";
        return;
    }
    out << "<table class=\"debug\">\n";
    header(out, {"instance", "type", "version", "processors"});
    for (const DebugRow& d : debug)
        row(out, {esc(d.instance), esc(d.type), esc(d.version), joinedEscaped(d.processors)});
    // The processors of a debug module keep the order they have in the row, unlike the naturally
    // sorted lists in the processors section.
    out << "</table>\n";
}

}  // namespace

std::string renderHtmlReport(const DesignReport& report) {
    std::ostringstream out;
    // The page is written so that it also reads as XML, with the namespace on the root and a
    // self-closed meta element; new markup should keep to that. The charset is declared ahead of
    // the title, which may hold non-ASCII characters from the file name.
    out << "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
        << "<meta charset=\"utf-8\"/>\n<title>Hardware report: " << esc(report.info.file)
        << "</title>\n<style>" << STYLE << "</style>\n</head>\n<body>\n";
    out << "<h1>Hardware report</h1>\n";
    infoSection(out, report.info);
    processorsSection(out, report);
    modulesSection(out, report.modules);
    debugSection(out, report.debugModules);
    out << "<p class=\"muted\">Made by tarvo-hwdb " << TARVOHWDB_VERSION << ".</p>\n";
    out << "</body>\n</html>\n";
    return out.str();
}

}  // namespace Tool
}  // namespace TarvoHwDb
