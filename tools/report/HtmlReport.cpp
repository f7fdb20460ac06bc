#include "report/HtmlReport.h"

#include <TarvoHwDb/Version.h>

#include <sstream>
#include <unordered_map>

#include "output/NaturalOrder.h"
#include "report/Markup.h"
#include "report/MemoryMapSvg.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

const char* STYLE = R"(
body { font-family: "DejaVu Sans", Helvetica, Arial, sans-serif; margin: 0 32px 24px; color: #222; }
header { position: sticky; top: 0; z-index: 1; background: #fff; border-bottom: 1px solid #ddd;
         display: flex; flex-wrap: wrap; align-items: baseline; gap: 4px 24px; padding: 10px 0; }
h1 { font-size: 22px; margin: 0; }
h2 { font-size: 18px; margin-top: 28px; border-bottom: 1px solid #ddd; padding-bottom: 4px; }
h3 { font-size: 15px; margin-top: 20px; }
[id] { scroll-margin-top: 64px; }
input[type=search] { font: inherit; font-size: 14px; width: 24em; padding: 3px 6px; }
nav ul { margin: 4px 0; padding-left: 20px; line-height: 1.5; }
a { color: #1f5fa8; text-decoration: none; }
a:hover { text-decoration: underline; }
table { border-collapse: collapse; margin: 8px 0 16px; font-size: 13px; }
th, td { text-align: left; padding: 3px 10px 3px 0; vertical-align: top; }
th { border-bottom: 1px solid #bbb; }
td.addr { font-family: "DejaVu Sans Mono", monospace; }
tr.overlap td, tr.invalid td { color: #b21f1f; }
tr:target td { background: #fff0a8; }
.muted { color: #777; }
.map { display: flex; flex-wrap: wrap; align-items: flex-start; column-gap: 32px; }
.map > .ranges { flex: none; }
.map > figure { flex: 0 1 auto; min-width: 0; max-width: 100%; overflow-x: auto; margin: 8px 0 24px; }
.deferred { content-visibility: auto; }
svg.memory-map g.range:target rect { stroke: #222; stroke-width: 3; stroke-dasharray: none; }
svg.memory-map g.dim { opacity: 0.2; }
@media print {
  header { position: static; } header > span:last-child { display: none; }
  .deferred { content-visibility: visible; }
}
)";

// Filters every table of class "find" as one types: a row stays when its text holds the query,
// when the query is an address ("0x...") inside the row's range, or when it is the module row of
// such a range. "/" goes to the box, Escape clears it. The CDATA section around the script keeps
// the page well-formed XML.
const char* SCRIPT = R"(
(function () {
  "use strict";
  var box = document.getElementById("search");
  var found = document.getElementById("found");
  var rows = [];
  Array.prototype.forEach.call(document.querySelectorAll("table.find tr"), function (tr) {
    if (tr.querySelector("th")) return;
    var base = tr.getAttribute("data-base"), high = tr.getAttribute("data-high");
    rows.push({
      tr: tr,
      text: tr.textContent.toLowerCase(),
      base: base === null ? NaN : parseInt(base, 16),
      high: high === null ? NaN : parseInt(high, 16),
      module: tr.getAttribute("data-module"),
      instance: tr.getAttribute("data-instance"),
      block: tr.id ? document.getElementById(tr.id.replace("-row-", "-block-")) : null,
      label: tr.id ? document.getElementById(tr.id.replace("-row-", "-label-")) : null
    });
  });
  function addressOf(query) {
    var m = /^0x([0-9a-f]{1,8})$/.exec(query.replace(/_/g, ""));
    return m ? parseInt(m[1], 16) : NaN;
  }
  function apply() {
    var query = box.value.trim().toLowerCase();
    var address = addressOf(query);
    var owners = Object.create(null);
    rows.forEach(function (r) {
      var holds = r.base <= address && address <= r.high;
      r.hit = query === "" || holds || r.text.indexOf(query) >= 0;
      if (holds && r.module !== null) owners[r.module] = true;
    });
    var shown = 0;
    rows.forEach(function (r) {
      if (r.instance !== null && owners[r.instance]) r.hit = true;
      r.tr.hidden = !r.hit;
      if (r.block) r.block.classList.toggle("dim", !r.hit);
      if (r.label) r.label.classList.toggle("dim", !r.hit);
      if (r.hit) ++shown;
    });
    found.textContent = query === "" ? "" : shown + " of " + rows.length + " rows";
  }
  box.addEventListener("input", apply);
  box.addEventListener("keydown", function (event) {
    if (event.key === "Escape") { box.value = ""; apply(); }
  });
  document.addEventListener("keydown", function (event) {
    if (event.key === "/" && event.target === document.body) { event.preventDefault(); box.focus(); }
  });
  if (box.value) apply();
})();
)";

std::string esc(const std::string& text) {
    return text.empty() ? "-" : escapeMarkup(text);
}

std::string joinedEscaped(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + esc(item);
    return out.empty() ? "-" : out;
}

std::string link(const std::string& target, const std::string& text) {
    return "<a href=\"#" + target + "\">" + text + "</a>";
}

// The anchors of processor i (counted from 1): its section, its map, and its map's rows and
// blocks. Numbers, not names: a name may hold any character.
std::string processorAnchor(std::size_t i) {
    return "p" + std::to_string(i + 1);
}

struct Cell {
    std::string html;
    bool address = false;
};

void row(std::ostream& out, const std::vector<Cell>& cells, const std::string& attributes = "") {
    out << "<tr" << attributes << ">";
    for (const Cell& cell : cells)
        out << (cell.address ? "<td class=\"addr\">" : "<td>") << cell.html << "</td>";
    out << "</tr>\n";
}

void header(std::ostream& out, const std::vector<const char*>& names) {
    out << "<tr>";
    for (const char* n : names) out << "<th>" << n << "</th>";
    out << "</tr>\n";
}

void contents(std::ostream& out, const DesignReport& report) {
    out << "<nav id=\"contents\">\n<h2>Contents</h2>\n<ul>\n<li>" << link("fpga", "Design and FPGA")
        << "</li>\n<li>" << link("processors", "Processors") << " (" << report.processors.size()
        << ")";
    if (!report.processors.empty()) {
        out << "\n<ul>\n";
        for (std::size_t i = 0; i < report.processors.size(); ++i) {
            out << "<li>" << link(processorAnchor(i), esc(report.processors[i].instance));
            if (!report.memoryMaps[i].ranges.empty())
                out << ": " << link(processorAnchor(i) + "-map", "memory map") << " ("
                    << report.memoryMaps[i].ranges.size() << ")";
            out << "</li>\n";
        }
        out << "</ul>\n";
    }
    out << "</li>\n<li>" << link("modules", "Modules") << " (" << report.modules.size()
        << ")</li>\n<li>" << link("debug", "Debug modules") << " (" << report.debugModules.size()
        << ")</li>\n</ul>\n</nav>\n";
}

void infoSection(std::ostream& out, const DesignInfo& info) {
    out << "<h2 id=\"fpga\">Design and FPGA</h2>\n<table class=\"info\">\n";
    for (const auto& field : infoFields(info))
        out << "<tr><th>" << field.first << "</th><td>" << esc(field.second) << "</td></tr>\n";
    out << "</table>\n";
}

void modulesSection(std::ostream& out, const DesignReport& report) {
    out << "<h2 id=\"modules\">Modules (" << report.modules.size() << ")</h2>\n";
    if (report.modules.empty()) {
        out << "<p class=\"muted\">no modules</p>\n";
        return;
    }
    std::unordered_map<std::string, std::size_t> processorIndex;
    for (std::size_t i = 0; i < report.processors.size(); ++i)
        processorIndex.emplace(report.processors[i].instance, i);
    out << "<div class=\"deferred\" style=\"contain-intrinsic-size: auto "
        << 40 + 21 * report.modules.size() << "px\">\n<table class=\"modules find\">\n";
    header(out, {"instance", "type", "version", "class", "memory"});
    for (const ModuleRow& m : report.modules) {
        auto processor = processorIndex.find(m.instance);
        std::string instance = processor == processorIndex.end()
                                   ? esc(m.instance)
                                   : link(processorAnchor(processor->second), esc(m.instance));
        row(out,
            {{instance},
             {esc(m.type)},
             {esc(m.version)},
             {esc(m.moduleClass)},
             {esc(m.memoryClass)}},
            " data-instance=\"" + escapeMarkup(m.instance) + "\"");
    }
    out << "</table>\n</div>\n";
}

void memoryMapTable(std::ostream& out, const MemoryMap& map, const std::string& anchor) {
    out << "<table class=\"memmap find\">\n";
    header(out, {"#", "base", "high", "size", "kind", "access", "perm", "module", "range", "memory",
                 "overlaps", "note"});
    for (std::size_t i = 0; i < map.ranges.size(); ++i) {
        const MapRange& r = map.ranges[i];
        std::string number = "#" + std::to_string(i + 1);
        if (r.valid) number = link(anchor + "-block-" + std::to_string(i + 1), number);
        std::string attributes = " id=\"" + anchor + "-row-" + std::to_string(i + 1) + "\"";
        if (!r.valid)
            attributes += " class=\"invalid\"";
        else if (!r.overlaps.empty())
            attributes += " class=\"overlap\"";
        // An invalid range holds no address: the address search passes it by.
        if (r.valid)
            attributes += " data-base=\"" + hex32(r.base).substr(2) + "\" data-high=\"" +
                          hex32(r.high).substr(2) + "\"";
        attributes += " data-module=\"" + escapeMarkup(r.module) + "\"";
        row(out,
            {{number},
             {esc(baseCell(r)), true},
             {esc(highCell(r)), true},
             {r.valid ? humanSize(r.size) : "-"},
             {rangeTypeName(r.rangeType)},
             {accessTypeName(r.accessType)},
             {accessPermName(r.accessPerm)},
             {esc(r.module)},
             {esc(r.rangeId)},
             {esc(r.memoryClass)},
             {overlapList(r)},
             {escapeMarkup(rangeNote(map, i))}},
            attributes);
    }
    out << "</table>\n";
}

// The ranges the library passes over, each with the reason.
void passedOverList(std::ostream& out, const MemoryMap& map) {
    for (const PassedOverRange& p : map.passedOver)
        out << "<p class=\"muted passed-over\">passed over: " << esc(p.module) << " "
            << esc(p.baseName) << " " << esc(p.baseText) << ".." << esc(p.highText) << ": "
            << escapeMarkup(p.reason) << "</p>\n";
}

void processorSection(std::ostream& out, const ProcessorRow& p, const MemoryMap& map,
                      const std::string& anchor) {
    // Off screen, a section is laid out only when reached: a page of many processors opens fast.
    // Its height until then is a guess from its rows; the browser keeps the real one once known.
    out << "<section class=\"processor deferred\" id=\"" << anchor
        << "\" style=\"contain-intrinsic-size: auto " << 160 + 40 * map.ranges.size()
        << "px\">\n<h3>Processor " << esc(p.instance) << "</h3>\n";
    if (p.peripherals.empty())
        out << "<p class=\"muted\">no peripherals</p>\n";
    else
        out << "<p>Peripherals: " << joinedEscaped(naturallySorted(p.peripherals)) << "</p>\n";
    if (map.ranges.empty()) {
        out << "<p class=\"muted\">no address ranges</p>\n";
        passedOverList(out, map);
        out << "</section>\n";
        return;
    }
    SvgOptions picture;
    picture.standalone = false;
    picture.anchorPrefix = anchor;
    out << "<div class=\"map\" id=\"" << anchor << "-map\">\n";
    out << "<div class=\"ranges\">\n";
    memoryMapTable(out, map, anchor);
    passedOverList(out, map);
    out << "</div>\n<figure>" << renderMemoryMapSvg(map, picture)
        << "</figure>\n</div>\n</section>\n";
}

void processorsSection(std::ostream& out, const DesignReport& report) {
    out << "<h2 id=\"processors\">Processors (" << report.processors.size() << ")</h2>\n";
    if (report.processors.empty()) {
        out << "<p class=\"muted\">no processors</p>\n";
        return;
    }
    out << "<table class=\"processors find\">\n";
    header(out, {"instance", "type", "version", "peripherals", "debug"});
    for (std::size_t i = 0; i < report.processors.size(); ++i) {
        const ProcessorRow& p = report.processors[i];
        row(out, {{link(processorAnchor(i), esc(p.instance))},
                  {esc(p.type)},
                  {esc(p.version)},
                  {std::to_string(p.peripherals.size())},
                  {joinedEscaped(naturallySorted(p.debuggedBy))}});
    }
    out << "</table>\n";
    for (std::size_t i = 0; i < report.processors.size(); ++i)
        processorSection(out, report.processors[i], report.memoryMaps[i], processorAnchor(i));
}

void debugSection(std::ostream& out, const std::vector<DebugRow>& debug) {
    out << "<h2 id=\"debug\">Debug modules (" << debug.size() << ")</h2>\n";
    if (debug.empty()) {
        out << "<p class=\"muted\">no debug modules</p>\n";
        return;
    }
    out << "<table class=\"debug find\">\n";
    header(out, {"instance", "type", "version", "processors"});
    for (const DebugRow& d : debug)
        row(out,
            {{esc(d.instance)}, {esc(d.type)}, {esc(d.version)}, {joinedEscaped(d.processors)}});
    out << "</table>\n";
}

}  // namespace

std::string renderHtmlReport(const DesignReport& report) {
    std::ostringstream out;
    // The page loads nothing: the policy forbids every fetch, so it reads the same offline.
    out << "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
        << "<meta charset=\"utf-8\"/>\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
        << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        << "style-src 'unsafe-inline'; script-src 'unsafe-inline'\"/>\n"
        << "<title>Hardware report: " << esc(report.info.file) << "</title>\n<style>" << STYLE
        << "</style>\n</head>\n<body>\n";
    out << "<header>\n<h1>Hardware report</h1>\n<span class=\"muted\">" << esc(report.info.file)
        << "</span>\n<span><input id=\"search\" type=\"search\" autocomplete=\"off\" "
        << "placeholder=\"find an instance, type or address (0x...)\" "
        << "aria-label=\"find an instance, type or address\"/> <span id=\"found\" "
        << "class=\"muted\"></span></span>\n</header>\n";
    contents(out, report);
    infoSection(out, report.info);
    processorsSection(out, report);
    modulesSection(out, report);
    debugSection(out, report.debugModules);
    out << "<p class=\"muted\">Made by tarvo-hwdb " << TARVOHWDB_VERSION_STRING << ".</p>\n";
    out << "<script>//<![CDATA[" << SCRIPT << "//]]></script>\n";
    out << "</body>\n</html>\n";
    return out.str();
}

}  // namespace Tool
}  // namespace TarvoHwDb
