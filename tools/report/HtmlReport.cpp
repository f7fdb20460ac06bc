#include "report/HtmlReport.h"

#include <TarvoHwDb/Version.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <unordered_map>

#include "output/NaturalOrder.h"
#include "report/Markup.h"
#include "report/MemoryMapSvg.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

const char* STYLE = R"(
:root { --bg: #ffffff; --fg: #1a1a1a; --muted: #595959; --link: #1f5fa8; --line: #c8c8c8;
        --head: #f2f2f2; --hit: #fff0a8; --bad: #b21f1f; --invalid: #8a4b00; --focus: #1f5fa8;
        --header: 56px; color-scheme: light dark; }
@media (prefers-color-scheme: dark) {
  :root { --bg: #16181c; --fg: #e6e6e6; --muted: #a8a8a8; --link: #8ab4f8; --line: #3a3d44;
          --head: #23262d; --hit: #3a3000; --bad: #ff8a80; --invalid: #f0b060; --focus: #8ab4f8; }
}
body { font-family: "DejaVu Sans", Helvetica, Arial, sans-serif; margin: 0; color: var(--fg);
       background: var(--bg); }
header { position: sticky; top: 0; z-index: 2; background: var(--bg);
         border-bottom: 1px solid var(--line); display: flex; flex-wrap: wrap;
         align-items: baseline; gap: 4px 24px; padding: 8px 16px; }
h1 { font-size: 22px; margin: 0; }
h2 { font-size: 18px; margin-top: 28px; border-bottom: 1px solid var(--line); padding-bottom: 4px; }
h3 { font-size: 15px; margin-top: 20px; }
[id] { scroll-margin-top: calc(var(--header) + 8px); }
header .file { overflow-wrap: anywhere; }
input[type=search] { font: inherit; font-size: 14px; width: min(24em, 80vw); padding: 3px 6px;
                     color: var(--fg); background: var(--bg); border: 1px solid var(--muted); }
a { color: var(--link); text-decoration: none; }
a:hover { text-decoration: underline; }
:focus-visible { outline: 3px solid var(--focus); outline-offset: 2px; }
svg a:focus-visible { outline: none; }
svg a:focus-visible rect.block { stroke: #1a1a1a; stroke-width: 4; stroke-dasharray: none; }
.page { padding: 0 16px 24px; }
main { min-width: 0; }
nav#contents ul { margin: 2px 0; padding-left: 16px; line-height: 1.5; list-style: none; }
nav#contents > details > ul { padding-left: 0; }
nav#contents summary { cursor: pointer; }
nav#contents li, nav#contents summary { overflow-wrap: anywhere; }
nav#contents .count, .muted { color: var(--muted); }
@media (min-width: 1100px) {
  .page { display: grid; grid-template-columns: 240px minmax(0, 1fr); column-gap: 24px; }
  nav#contents { position: sticky; top: var(--header); align-self: start; overflow: auto;
                 max-height: calc(100vh - var(--header)); padding-top: 8px; }
}
.scroll { overflow-x: auto; max-width: 100%; }
table { border-collapse: collapse; margin: 8px 0 16px; font-size: 13px; }
th, td { text-align: left; padding: 3px 10px 3px 0; vertical-align: top; white-space: nowrap; }
th { border-bottom: 1px solid var(--muted); }
table.info th { border-bottom: 0; padding-right: 24px; }
td.addr { font-family: "DejaVu Sans Mono", monospace; }
tr.overlap td { color: var(--bad); }
tr.invalid td { color: var(--invalid); font-style: italic; }
tr:target td, tr.current td { background: var(--hit); }
p.list { overflow-wrap: anywhere; line-height: 1.6; }
button.params { font: inherit; color: var(--link); background: none; border: 0; padding: 0;
                cursor: pointer; }
button.params::before { content: "\25B8  "; }
button.params[aria-expanded=true]::before { content: "\25BE  "; }
button.params.match { background: var(--hit); }
table.parameters { margin: 4px 0; font-size: 12px; }
table.parameters tr.hit td { background: var(--hit); }
.map > figure { margin: 8px 0 24px; overflow: auto; max-width: 100%; min-width: 0; }
.map > .ranges { min-width: 0; }
@media (min-width: 1400px) {
  .map { display: grid; grid-template-columns: fit-content(62%) minmax(0, 1fr); column-gap: 24px;
         align-items: start; }
  .map > figure { position: sticky; top: calc(var(--header) + 4px);
                  max-height: calc(100vh - var(--header) - 8px); }
}
.deferred { content-visibility: auto; }
svg.memory-map g.range:target rect.block, svg.memory-map g.range.current rect.block {
  stroke: #1a1a1a; stroke-width: 4; stroke-dasharray: none; }
svg.memory-map g.dim { opacity: 0.2; }
.print-only { display: none; }
@page { size: A4 landscape; margin: 10mm; }
@media print {
  header { position: static; } header .find, nav#contents { display: none; }
  .page { display: block; padding: 0; }
  .deferred { content-visibility: visible; }
  .scroll, .map > figure { overflow: visible; max-height: none; position: static; }
  .map { display: block; }
  table { font-size: 8pt; width: 100%; }
  th, td { padding: 1px 6px 1px 0; }
  td.name, td.note { white-space: normal; }
  td.name { overflow-wrap: anywhere; }
  thead { display: table-header-group; }
  tr { break-inside: avoid; }
  figure svg.memory-map:not(.slice) { display: none; }
  .print-only { display: block; }
  svg.slice { display: block; break-inside: avoid; max-width: 100%; height: auto; }
}
)";

// The page's own script: pictures drawn when near, the contents' long lists written when opened,
// module parameters shown when opened, the search (sections, pictures, lists and contents entries
// without a hit hidden; Enter and Shift+Enter go from hit to hit, exact names first; an address in
// any notation finds the ranges that hold it), "/" to the box, and pictures sliced for printing.
// The CDATA section around it keeps the page well-formed XML.
const char* SCRIPT = R"JS(
(function () {
  "use strict";
  var $ = function (id) { return document.getElementById(id); };
  var box = $("search"), found = $("found"), header = document.querySelector("header");
  var all = function (selector, root) {
    return Array.prototype.slice.call((root || document).querySelectorAll(selector));
  };

  // Link targets land below the header, whatever its height.
  function measureHeader() {
    document.documentElement.style.setProperty("--header", header.offsetHeight + "px");
  }
  measureHeader();
  if (window.ResizeObserver) new ResizeObserver(measureHeader).observe(header);

  // The contents stay open beside the page on a wide window, folded on a narrow one.
  var toc = $("toc"), wide = window.matchMedia("(min-width: 1100px)");
  function placeContents() { toc.open = wide.matches; }
  placeContents();
  if (wide.addEventListener) wide.addEventListener("change", placeContents);

  // Pictures are kept as text until they come near the window: the page opens without laying
  // out thousands of blocks. A link to a block, the search and printing draw them at once.
  var sections = all("section.processor").map(function (section) {
    return { section: section, figure: section.querySelector("figure"), rows: [], drawn: false,
             nav: document.querySelector('nav li[data-section="' + section.id + '"]'),
             peripherals: section.querySelector("p.peripherals"), table: section.querySelector(".ranges"),
             name: section.dataset.name.toLowerCase(), listText: null };
  });
  var sectionOf = Object.create(null);
  sections.forEach(function (s) { sectionOf[s.section.id] = s; });
  function draw(s) {
    if (s.drawn || !s.figure) return;
    s.drawn = true;
    var source = s.figure.querySelector("script.picture");
    if (!source) return;
    var t = document.createElement("template");
    t.innerHTML = source.textContent;
    s.figure.replaceChildren(t.content);
    s.rows.forEach(function (r) { r.block = $(r.tr.id.replace("-row-", "-block-")); });
    s.rows.forEach(showDim);
  }
  function drawFor(id) {
    var m = /^(p\d+)-/.exec(id || "");
    if (m && sectionOf[m[1]]) draw(sectionOf[m[1]]);
  }
  if (window.IntersectionObserver) {
    var near = new IntersectionObserver(function (entries) {
      entries.forEach(function (e) {
        if (!e.isIntersecting) return;
        near.unobserve(e.target);
        draw(sectionOf[e.target.closest("section").id]);
      });
    }, { rootMargin: "1500px 0px" });
    sections.forEach(function (s) { if (s.figure) near.observe(s.figure); });
  } else {
    sections.forEach(draw);
  }
  document.addEventListener("click", function (event) {
    var a = event.target.closest && event.target.closest("a[href^='#']");
    if (a) drawFor(a.getAttribute("href").slice(1));
  }, true);
  window.addEventListener("hashchange", function () { drawFor(location.hash.slice(1)); });
  if (location.hash) drawFor(location.hash.slice(1));

  // The contents' long lists are written when first opened.
  $("contents").addEventListener("toggle", function (event) {
    var list = event.target.querySelector(":scope > ul.lazy");
    if (!list || !event.target.open || list.childElementCount) return;
    var items = list.dataset.ranges
      ? all("#" + list.dataset.ranges + " table.memmap tbody tr").map(function (tr) {
          return [tr.id, tr.cells[0].textContent + " " + tr.dataset.module]; })
      : all("table.modules tbody tr").filter(function (tr) {
          return tr.dataset.type === list.dataset.type; }).map(function (tr) {
          return [tr.id, tr.dataset.instance || "-"]; });
    var fragment = document.createDocumentFragment();
    items.forEach(function (item) {
      var li = document.createElement("li"), a = document.createElement("a");
      a.href = "#" + item[0];
      a.textContent = item[1];
      li.appendChild(a);
      fragment.appendChild(li);
    });
    list.appendChild(fragment);
  }, true);

  // Parameters: one list of names, and per module (name index, value) pairs; a table is written
  // when a module's parameters are opened.
  var parameters = null;
  function parameterData() {
    if (!parameters) {
      var source = $("parameters");
      parameters = source ? JSON.parse(source.textContent) : { names: [], modules: [] };
      var text = [], starts = [], length = 0;
      parameters.modules.forEach(function (list) {
        var lines = "";
        for (var i = 0; i < list.length; i += 2) lines += parameters.names[list[i]] + " " + list[i + 1] + "\n";
        lines = lines.toLowerCase();
        starts.push(length);
        text.push(lines);
        length += lines.length;
      });
      parameters.text = text.join("");
      parameters.starts = starts;
    }
    return parameters;
  }
  function toggleParameters(button) {
    var open = button.getAttribute("aria-expanded") !== "true", table = button.nextElementSibling;
    button.setAttribute("aria-expanded", String(open));
    if (!table) {
      table = parameterTable(Number(button.dataset.m));
      button.parentNode.appendChild(table);
      index().forEach(function (r) { if (r.params === button) r.paramTable = table; });
    }
    table.hidden = !open;
  }
  function parameterTable(m) {
    var data = parameterData(), list = data.modules[m - 1] || [];
    var table = document.createElement("table");
    table.className = "parameters";
    for (var i = 0; i < list.length; i += 2) {
      var tr = table.insertRow(), name = data.names[list[i]];
      tr.insertCell().textContent = name;
      tr.insertCell().textContent = list[i + 1];
      tr.dataset.text = (name + " " + list[i + 1]).toLowerCase();
    }
    markParameters(table);
    return table;
  }
  function markParameters(table) {
    all("tr", table).forEach(function (tr) {
      tr.classList.toggle("hit", query !== "" && tr.dataset.text.indexOf(query) >= 0);
    });
  }
  document.addEventListener("click", function (event) {
    var button = event.target.closest && event.target.closest("button.params");
    if (button) toggleParameters(button);
  });

  // The search index, built when first needed.
  var rows = null, query = "", hits = [], current = -1, typeEntries = all("nav li[data-type]");
  var parts = all("main > section.part").map(function (part) {
    return { part: part, tables: all("table.find", part),
             nav: document.querySelector('nav li[data-part="' + part.id + '"]') };
  });
  function index() {
    if (rows) return rows;
    rows = [];
    all("table.find > tbody > tr").forEach(function (tr) {
      var section = tr.closest("section.processor"), base = tr.dataset.base, high = tr.dataset.high;
      var r = { tr: tr, text: tr.textContent.toLowerCase(), hit: true, dim: false, block: null,
                name: (tr.dataset.module || tr.dataset.instance || "").toLowerCase(),
                instance: tr.dataset.instance, module: tr.dataset.module,
                base: base === undefined ? NaN : parseInt(base, 16),
                high: high === undefined ? NaN : parseInt(high, 16),
                section: section ? sectionOf[section.id] : null,
                table: tr.closest("table"), m: tr.dataset.m ? Number(tr.dataset.m) : 0,
                type: tr.dataset.type, params: tr.querySelector("button.params"), match: false,
                paramTable: null, shown: true };
      if (r.section) {
        r.section.rows.push(r);
        if (r.section.drawn) r.block = $(tr.id.replace("-row-", "-block-"));
      }
      rows.push(r);
    });
    return rows;
  }
  // An address in any notation: 0x4060_1234, 4060_1234h, 0b..., or decimal.
  function addressOf(text) {
    var t = text.replace(/[_\s]/g, ""), m;
    var value = (m = /^0x([0-9a-f]{1,8})$/.exec(t)) || (m = /^([0-9a-f]{1,8})h$/.exec(t))
      ? parseInt(m[1], 16)
      : (m = /^0b([01]{1,32})$/.exec(t)) ? parseInt(m[1], 2)
      : /^[0-9]{1,10}$/.test(t) ? Number(t) : NaN;
    return value <= 0xFFFFFFFF ? value : NaN;
  }
  function showDim(r) {
    var dim = query !== "" && !r.hit;
    if (r.block && r.dim !== dim) {
      r.dim = dim;
      r.block.classList.toggle("dim", dim);
      var label = $(r.tr.id.replace("-row-", "-label-"));
      if (label) label.classList.toggle("dim", dim);
    }
  }
  function setHidden(element, hidden) {
    if (element && element.hidden !== hidden) element.hidden = hidden;
  }
  function parameterHits() {
    var data = parameterData(), hit = Object.create(null), text = data.text, starts = data.starts;
    var at = text.indexOf(query), module = 0;
    while (at >= 0) {
      while (module + 1 < starts.length && starts[module + 1] <= at) ++module;
      hit[module + 1] = true;
      if (module + 1 >= starts.length) break;
      at = text.indexOf(query, starts[module + 1]);
    }
    return hit;
  }
  function apply() {
    index();
    query = box.value.trim().toLowerCase();
    var address = addressOf(query), owners = Object.create(null);
    var byParameter = query.length >= 2 && $("parameters") ? parameterHits() : {};
    var exact = [], other = [], tablesHit = new Set(), typesHit = Object.create(null), processors = 0;
    rows.forEach(function (r) {
      var holds = r.base <= address && address <= r.high;
      r.hit = query === "" || holds || r.text.indexOf(query) >= 0 || byParameter[r.m] === true;
      if (holds && r.module) owners[r.module] = true;
    });
    rows.forEach(function (r) {
      if (query !== "" && r.instance !== undefined && owners[r.instance]) r.hit = true;
      if (r.shown !== r.hit) {
        r.shown = r.hit;
        r.tr.hidden = !r.hit;
      }
      if (r.block) showDim(r);
      if (!r.hit || query === "") return;
      tablesHit.add(r.table);
      if (r.type !== undefined) typesHit[r.type] = true;
      (r.name === query ? exact : other).push(r);
    });
    rows.forEach(function (r) {
      if (!r.params) return;
      var match = query !== "" && byParameter[r.m] === true;
      if (r.match !== match) {
        r.match = match;
        r.params.classList.toggle("match", match);
      }
      if (r.paramTable) markParameters(r.paramTable);
    });
    sections.forEach(function (s) {
      if (s.listText === null) s.listText = s.peripherals ? s.peripherals.textContent.toLowerCase() : "";
      var rowHit = s.rows.some(function (r) { return r.hit; });
      var listHit = s.listText.indexOf(query) >= 0;
      var shown = query === "" || rowHit || listHit || s.name.indexOf(query) >= 0;
      if (query !== "" && rowHit) ++processors;
      setHidden(s.section, !shown);
      setHidden(s.nav, !shown);
      setHidden(s.peripherals, query !== "" && !listHit);
      setHidden(s.table, query !== "" && !rowHit && s.rows.length > 0);
      setHidden(s.figure, query !== "" && !rowHit);
    });
    parts.forEach(function (p) {
      var keep = query === "" || tablesHit.size > 0 && p.tables.some(function (t) { return tablesHit.has(t); }) ||
        p.part.id === "processors" && sections.some(function (s) { return !s.section.hidden; });
      setHidden(p.part, !keep);
      setHidden(p.nav, !keep);
      p.tables.forEach(function (t) { setHidden(t.parentNode, query !== "" && !tablesHit.has(t)); });
    });
    typeEntries.forEach(function (li) {
      setHidden(li, query !== "" && !typesHit[li.dataset.type]);
    });
    hits = exact.concat(other);
    current = -1;
    found.textContent = query === "" ? "" : hits.length === 0 ? "no hits"
      : hits.length + (hits.length === 1 ? " hit" : " hits") + " in " + processors +
        (processors === 1 ? " processor" : " processors");
  }
  function go(step) {
    if (!hits.length) return;
    if (current >= 0) {
      hits[current].tr.classList.remove("current");
      if (hits[current].block) hits[current].block.classList.remove("current");
    }
    current = (current + step + hits.length) % hits.length;
    var r = hits[current];
    if (r.section) draw(r.section);
    r.tr.classList.add("current");
    r.tr.scrollIntoView({ block: "center" });
    if (r.block) {
      r.block.classList.add("current");
      var figure = r.section.figure, b = r.block.getBoundingClientRect(), f = figure.getBoundingClientRect();
      if (figure.scrollHeight > figure.clientHeight) figure.scrollTop += b.top - f.top - f.height / 2;
    }
    found.textContent = (current + 1) + " of " + found.textContent.replace(/^\d+ of /, "");
  }
  var pending = 0;
  box.addEventListener("input", apply);
  box.addEventListener("keydown", function (event) {
    if (event.key === "Escape") { box.value = ""; apply(); }
    else if (event.key === "Enter") { event.preventDefault(); go(event.shiftKey ? -1 : 1); }
  });
  document.addEventListener("keydown", function (event) {
    var t = event.target;
    if (event.key === "/" && !(t.closest && t.closest("input, textarea, select, [contenteditable]"))) {
      event.preventDefault();
      box.focus();
      box.select();
    }
  });
  // The index is built while the page is idle after it opened, so the first key is quick too.
  window.addEventListener("load", function () {
    pending = setTimeout(function () { index(); if ($("parameters")) parameterData(); }, 50);
  });
  if (box.value) apply();

  // On paper each picture is printed in slices that each fit a page and end between labels.
  var slices = [];
  window.addEventListener("beforeprint", function () {
    sections.forEach(draw);
    all("figure svg.memory-map").forEach(function (svg) {
      var width = Number(svg.getAttribute("width")), height = Number(svg.getAttribute("height"));
      var scale = Math.min(1, 1000 / width), budget = 620 / scale;
      var cuts = (svg.dataset.cuts || String(height)).split(" ").map(Number);
      var holder = document.createElement("div"), top = 0;
      holder.className = "print-only";
      while (top < height - 0.5) {
        var end = cuts.filter(function (c) { return c > top + 0.5 && c <= top + budget; }).pop();
        if (end === undefined) end = cuts.filter(function (c) { return c > top + 0.5; })[0] || height;
        var slice = svg.cloneNode(true);
        all("[id]", slice).forEach(function (e) { e.removeAttribute("id"); });
        slice.classList.add("slice");
        slice.setAttribute("viewBox", "0 " + top + " " + width + " " + (end - top));
        slice.setAttribute("height", end - top);
        holder.appendChild(slice);
        top = end;
      }
      svg.parentNode.appendChild(holder);
      slices.push(holder);
    });
  });
  window.addEventListener("afterprint", function () {
    slices.forEach(function (holder) { holder.remove(); });
    slices = [];
  });
})();
)JS";

std::string esc(const std::string& text) {
    return text.empty() ? "-" : escapeMarkup(text);
}

// A stream's buffer that hands what is written to a sink, which passes it on in bounded pieces.
class SinkBuffer : public std::streambuf {
public:
    explicit SinkBuffer(TextSink& sink) : m_sink(sink) {
        setp(m_buffer, m_buffer + sizeof m_buffer);
    }

protected:
    int_type overflow(int_type c) override {
        pass();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize n) override {
        pass();
        m_sink.text().append(text, std::size_t(n));
        m_sink.spillIfFull();
        return n;
    }
    int sync() override {
        pass();
        return 0;
    }

private:
    void pass() {
        m_sink.text().append(pbase(), std::size_t(pptr() - pbase()));
        setp(m_buffer, m_buffer + sizeof m_buffer);
        m_sink.spillIfFull();
    }

    TextSink& m_sink;
    char m_buffer[4096];
};

std::string link(const std::string& target, const std::string& text) {
    return "<a href=\"#" + target + "\">" + text + "</a>";
}

// The anchors: processor i (counted from 1) "p<i>", its map "p<i>-map", its rows and blocks
// "p<i>-row-<n>" and "p<i>-block-<n>"; module i "m<i>", debug module i "d<i>". Numbers, not
// names: a name may hold any character.
std::string processorAnchor(std::size_t i) {
    return "p" + std::to_string(i + 1);
}

std::string moduleAnchor(std::size_t i) {
    return "m" + std::to_string(i + 1);
}

// What the page links to by name: the first module, processor and debug module of each name.
struct Anchors {
    std::unordered_map<std::string, std::size_t> modules, processors, debug;

    explicit Anchors(const DesignReport& report) {
        for (std::size_t i = 0; i < report.modules.size(); ++i)
            if (!report.modules[i].instance.empty()) modules.emplace(report.modules[i].instance, i);
        for (std::size_t i = 0; i < report.processors.size(); ++i)
            processors.emplace(report.processors[i].instance, i);
        for (std::size_t i = 0; i < report.debugModules.size(); ++i)
            debug.emplace(report.debugModules[i].instance, i);
    }
    // The name, linked to its module's row when there is one.
    std::string module(const std::string& name) const {
        auto found = modules.find(name);
        return found == modules.end() ? esc(name) : link(moduleAnchor(found->second), esc(name));
    }
    std::string processor(const std::string& name) const {
        auto found = processors.find(name);
        return found == processors.end() ? esc(name)
                                         : link(processorAnchor(found->second), esc(name));
    }
    std::string debugModule(const std::string& name) const {
        auto found = debug.find(name);
        return found == debug.end() ? esc(name)
                                    : link("d" + std::to_string(found->second + 1), esc(name));
    }
};

template <typename Linker>
std::string linkedList(const std::vector<std::string>& names, Linker linked) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + linked(name);
    return out.empty() ? "-" : out;
}

struct Cell {
    std::string html;
    // The cell's class: "addr" (monospace); on paper "name" breaks anywhere, "note" between words.
    const char* kind = nullptr;
};

void row(std::ostream& out, const std::vector<Cell>& cells, const std::string& attributes = "") {
    out << "<tr" << attributes << ">";
    for (const Cell& cell : cells) {
        if (cell.kind)
            out << "<td class=\"" << cell.kind << "\">";
        else
            out << "<td>";
        out << cell.html << "</td>";
    }
    out << "</tr>\n";
}

void header(std::ostream& out, const std::vector<const char*>& names) {
    out << "<thead><tr>";
    for (const char* n : names) out << "<th scope=\"col\">" << n << "</th>";
    out << "</tr></thead>\n<tbody>\n";
}

void endTable(std::ostream& out) {
    out << "</tbody>\n</table>\n</div>\n";
}

// A table in its own box, which scrolls sideways when the window is narrower than the table.
void beginTable(std::ostream& out, const std::string& classes, const std::string& label) {
    out << "<div class=\"scroll\" tabindex=\"0\" role=\"region\" aria-label=\"" << label
        << "\">\n<table class=\"" << classes << "\">\n";
}

// The module types in the order they first appear, each with its count.
std::vector<std::pair<std::string, std::size_t> > moduleTypes(const DesignReport& report) {
    std::vector<std::pair<std::string, std::size_t> > types;
    std::unordered_map<std::string, std::size_t> at;
    for (const ModuleRow& m : report.modules) {
        auto found = at.emplace(m.type, types.size());
        if (found.second) types.push_back({m.type, 0});
        ++types[found.first->second].second;
    }
    std::vector<std::string> names;
    for (const auto& t : types) names.push_back(t.first);
    std::vector<std::pair<std::string, std::size_t> > sorted;
    for (const std::string& name : naturallySorted(names)) sorted.push_back(types[at[name]]);
    return sorted;
}

// The tree beside the page: the design, the processors (each with its map, whose ranges are
// listed when opened), the modules by type, the debug modules.
void contents(std::ostream& out, const DesignReport& report) {
    out << "<nav id=\"contents\" aria-label=\"contents\">\n<details id=\"toc\"><summary>Contents"
        << "</summary>\n<ul>\n<li data-part=\"fpga\">" << link("fpga", "Design and FPGA")
        << "</li>\n<li data-part=\"processors\"><details"
        << (report.processors.size() <= 12 ? " open=\"open\"" : "") << "><summary>"
        << link("processors", "Processors") << " <span class=\"count\">("
        << report.processors.size() << ")</span></summary>\n<ul>\n";
    for (std::size_t i = 0; i < report.processors.size(); ++i) {
        const std::string anchor = processorAnchor(i);
        out << "<li data-section=\"" << anchor << "\"><details><summary>"
            << link(anchor, esc(report.processors[i].instance)) << "</summary><ul><li>";
        if (report.memoryMaps[i].ranges.empty())
            out << "<span class=\"muted\">no address ranges</span>";
        else
            out << "<details><summary>" << link(anchor + "-map", "memory map")
                << " <span class=\"count\">(" << report.memoryMaps[i].ranges.size()
                << ")</span></summary><ul class=\"lazy\" data-ranges=\"" << anchor
                << "\"></ul></details>";
        out << "</li></ul></details></li>\n";
    }
    out << "</ul></details></li>\n<li data-part=\"modules\"><details><summary>"
        << link("modules", "Modules") << " <span class=\"count\">(" << report.modules.size()
        << ")</span></summary>\n<ul>\n";
    for (const auto& type : moduleTypes(report))
        out << "<li data-type=\"" << escapeMarkup(type.first) << "\"><details><summary>"
            << esc(type.first) << " <span class=\"count\">(" << type.second
            << ")</span></summary><ul class=\"lazy\" data-type=\"" << escapeMarkup(type.first)
            << "\"></ul></details></li>\n";
    out << "</ul></details></li>\n<li data-part=\"debug\">" << link("debug", "Debug modules")
        << " <span class=\"count\">(" << report.debugModules.size()
        << ")</span></li>\n</ul>\n</details>\n</nav>\n";
}

void infoSection(std::ostream& out, const DesignInfo& info) {
    out << "<section class=\"part\" id=\"fpga\">\n<h2>Design and FPGA</h2>\n";
    beginTable(out, "info find", "design and FPGA");
    out << "<tbody>\n";
    for (const auto& field : infoFields(info))
        out << "<tr><th scope=\"row\">" << field.first << "</th><td>" << esc(field.second)
            << "</td></tr>\n";
    endTable(out);
    out << "</section>\n";
}

// Every parameter of every module, as data the page shows when a module's parameters are opened:
// {"names": [every name once], "modules": [[name index, value, ...] per module row]}. JSON
// strings with < > & as escapes, so the block is inert in HTML and well-formed in XML.
void jsonString(std::ostream& out, const std::string& text) {
    out << '"';
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '<': out << "\\u003c"; break;
            case '>': out << "\\u003e"; break;
            case '&': out << "\\u0026"; break;
            default:
                if (u < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
                    out << buffer;
                } else {
                    out << c;
                }
        }
    }
    out << '"';
}

// One module at a time, each name numbered when first met; the names follow the modules.
void parameterData(std::ostream& out, std::size_t modules, const ParameterSource& parameters) {
    std::unordered_map<std::string, std::size_t> names;
    std::vector<std::string> order;
    out << "<script type=\"application/json\" id=\"parameters\">{\"modules\":[";
    for (std::size_t m = 0; m < modules; ++m) {
        out << (m ? ",[" : "[");
        const ParameterList list = parameters.count(m) ? parameters.list(m) : ParameterList();
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto name = names.emplace(list[i].first, order.size());
            if (name.second) order.push_back(list[i].first);
            out << (i ? "," : "") << name.first->second << ',';
            jsonString(out, list[i].second);
        }
        out << ']';
    }
    out << "],\"names\":[";
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i) out << ',';
        jsonString(out, order[i]);
    }
    out << "]}</script>\n";
}

void modulesSection(std::ostream& out, const DesignReport& report, const Anchors& anchors,
                    const ParameterSource& parameters) {
    out << "<section class=\"part\" id=\"modules\">\n<h2>Modules (" << report.modules.size()
        << ")</h2>\n";
    if (report.modules.empty()) {
        out << "<p class=\"muted\">no modules</p>\n</section>\n";
        return;
    }
    out << "<div class=\"deferred\" style=\"contain-intrinsic-size: auto "
        << 40 + 22 * report.modules.size() << "px\">\n";
    beginTable(out, "modules find", "modules");
    header(out, {"instance", "type", "version", "class", "memory", "parameters"});
    for (std::size_t i = 0; i < report.modules.size(); ++i) {
        const ModuleRow& m = report.modules[i];
        const std::size_t count = parameters.count(i);
        // A button rather than a details element: ten thousand of those cost the page a second.
        std::string params = count == 0
                                 ? "-"
                                 : "<button type=\"button\" class=\"params\" data-m=\"" +
                                       std::to_string(i + 1) + "\" aria-expanded=\"false\">" +
                                       std::to_string(count) + "</button>";
        row(out,
            {{anchors.processor(m.instance), "name"},
             {esc(m.type), "name"},
             {esc(m.version)},
             {esc(m.moduleClass)},
             {esc(m.memoryClass)},
             {params}},
            " id=\"" + moduleAnchor(i) + "\" data-m=\"" + std::to_string(i + 1) +
                "\" data-instance=\"" + escapeMarkup(m.instance) + "\" data-type=\"" +
                escapeMarkup(m.type) + "\"");
    }
    endTable(out);
    out << "</div>\n</section>\n";
}

std::string rowLink(const std::string& anchor, std::size_t row) {
    return link(anchor + "-row-" + std::to_string(row + 1), "#" + std::to_string(row + 1));
}

// What else the map says of a range, its numbers linked: the other port of one memory, the bridge
// window it stands behind, or what a window holds; why an invalid range is not drawn.
std::string noteCell(const MemoryMap& map, std::size_t i, const std::string& anchor,
                     const std::vector<std::vector<std::size_t> >& held) {
    const MapRange& r = map.ranges[i];
    if (!r.valid) return "invalid: " + escapeMarkup(r.problem) + " (not drawn)";
    std::string note;
    auto add = [&note](const std::string& part) { note += (note.empty() ? "" : "; ") + part; };
    if (r.pairedWith != MapRange::NONE) add("one memory with " + rowLink(anchor, r.pairedWith));
    if (r.behind != MapRange::NONE)
        add("behind " + rowLink(anchor, r.behind) + " " + esc(map.ranges[r.behind].module));
    if (!held[i].empty()) {
        std::string list;
        const std::size_t shown = std::min<std::size_t>(held[i].size(), 8);
        for (std::size_t k = 0; k < shown; ++k)
            list += (k ? ", " : "") + rowLink(anchor, held[i][k]);
        if (held[i].size() > shown)
            list += " and " + std::to_string(held[i].size() - shown) + " more";
        add("window of " + list);
    }
    return note;
}

std::string overlapCell(const MapRange& r, const std::string& anchor) {
    if (r.overlaps.empty()) return "";
    std::string out;
    for (std::size_t k = 0; k < r.overlaps.size(); ++k)
        out += (k ? ", " : "") + rowLink(anchor, r.overlaps[k]);
    if (r.conflictCount > r.overlaps.size())
        out += " and " + std::to_string(r.conflictCount - r.overlaps.size()) + " more";
    return out;
}

void memoryMapTable(std::ostream& out, const MemoryMap& map, const std::string& anchor,
                    const Anchors& anchors) {
    std::vector<std::vector<std::size_t> > held(map.ranges.size());
    for (std::size_t i = 0; i < map.ranges.size(); ++i)
        if (map.ranges[i].behind != MapRange::NONE) held[map.ranges[i].behind].push_back(i);
    beginTable(out, "memmap find", "memory map of " + escapeMarkup(map.processor));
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
             {esc(baseCell(r)), "addr"},
             {esc(highCell(r)), "addr"},
             {r.valid ? humanSize(r.size) : "-"},
             {rangeTypeName(r.rangeType)},
             {accessTypeName(r.accessType)},
             {accessPermName(r.accessPerm)},
             {anchors.module(r.module), "name"},
             {esc(r.rangeId), "note"},
             {esc(r.memoryClass)},
             {overlapCell(r, anchor), "note"},
             {noteCell(map, i, anchor, held), "note"}},
            attributes);
    }
    endTable(out);
}

// The ranges the library passes over, each with the reason.
void passedOverList(std::ostream& out, const MemoryMap& map, const Anchors& anchors) {
    for (const PassedOverRange& p : map.passedOver)
        out << "<p class=\"muted passed-over list\">passed over (not in the map): "
            << anchors.module(p.module) << " " << esc(p.baseName) << " " << esc(p.baseText) << ".."
            << esc(p.highText) << ": " << escapeMarkup(p.reason) << "</p>\n";
}

void processorSection(std::ostream& out, const ProcessorRow& p, const MemoryMap& map,
                      const std::string& anchor, const Anchors& anchors) {
    SvgOptions options;
    options.standalone = false;
    options.anchorPrefix = anchor;
    const SvgPicture picture = map.ranges.empty() ? SvgPicture() : drawMemoryMap(map, options);
    // Off screen, a section is laid out only when reached: a page of many processors opens fast.
    // Its height until then is a guess; the browser keeps the real one once known.
    const double guess = 160 + std::max(24.0 * double(map.ranges.size()), picture.height);
    out << "<section class=\"processor deferred\" id=\"" << anchor << "\" data-name=\""
        << escapeMarkup(p.instance) << "\" style=\"contain-intrinsic-size: auto " << long(guess)
        << "px\">\n<h3>Processor " << esc(p.instance) << "</h3>\n";
    if (p.peripherals.empty())
        out << "<p class=\"muted peripherals\">no peripherals</p>\n";
    else
        out << "<p class=\"peripherals list\">Peripherals (" << p.peripherals.size() << "): "
            << linkedList(naturallySorted(p.peripherals),
                          [&](const std::string& n) { return anchors.module(n); })
            << "</p>\n";
    if (map.ranges.empty()) {
        out << "<p class=\"muted\">no address ranges</p>\n";
        passedOverList(out, map, anchors);
        out << "</section>\n";
        return;
    }
    out << "<div class=\"map\" id=\"" << anchor << "-map\">\n<div class=\"ranges\">\n";
    memoryMapTable(out, map, anchor, anchors);
    passedOverList(out, map, anchors);
    // The picture as text, drawn by the page when it comes near the window.
    out << "</div>\n<figure tabindex=\"0\" aria-label=\"memory map picture of "
        << escapeMarkup(p.instance)
        << "\"><div class=\"placeholder\" style=\"width: " << long(picture.width)
        << "px; height: " << long(picture.height)
        << "px\"></div><script type=\"image/svg+xml\" class=\"picture\">" << picture.svg
        << "</script></figure>\n</div>\n</section>\n";
}

void processorsSection(std::ostream& out, const DesignReport& report, const Anchors& anchors) {
    out << "<section class=\"part\" id=\"processors\">\n<h2>Processors ("
        << report.processors.size() << ")</h2>\n";
    if (report.processors.empty()) {
        out << "<p class=\"muted\">no processors</p>\n</section>\n";
        return;
    }
    beginTable(out, "processors find", "processors");
    header(out, {"instance", "type", "version", "peripherals", "debug"});
    for (std::size_t i = 0; i < report.processors.size(); ++i) {
        const ProcessorRow& p = report.processors[i];
        row(out,
            {{link(processorAnchor(i), esc(p.instance))},
             {esc(p.type)},
             {esc(p.version)},
             {std::to_string(p.peripherals.size())},
             {linkedList(naturallySorted(p.debuggedBy),
                         [&](const std::string& n) { return anchors.debugModule(n); })}},
            " data-instance=\"" + escapeMarkup(p.instance) + "\"");
    }
    endTable(out);
    for (std::size_t i = 0; i < report.processors.size(); ++i)
        processorSection(out, report.processors[i], report.memoryMaps[i], processorAnchor(i),
                         anchors);
    out << "</section>\n";
}

void debugSection(std::ostream& out, const std::vector<DebugRow>& debug, const Anchors& anchors) {
    out << "<section class=\"part\" id=\"debug\">\n<h2>Debug modules (" << debug.size()
        << ")</h2>\n";
    if (debug.empty()) {
        out << "<p class=\"muted\">no debug modules</p>\n</section>\n";
        return;
    }
    beginTable(out, "debug find", "debug modules");
    header(out, {"instance", "type", "version", "processors"});
    for (std::size_t i = 0; i < debug.size(); ++i) {
        const DebugRow& d = debug[i];
        row(out,
            {{anchors.module(d.instance)},
             {esc(d.type)},
             {esc(d.version)},
             {"<span class=\"list\">" +
              linkedList(d.processors, [&](const std::string& n) { return anchors.processor(n); }) +
              "</span>"}},
            " id=\"d" + std::to_string(i + 1) + "\" data-instance=\"" + escapeMarkup(d.instance) +
                "\"");
    }
    endTable(out);
    out << "</section>\n";
}

}  // namespace

void writeHtmlReport(const DesignReport& report, const ParameterSource& parameters,
                     TextSink& sink) {
    SinkBuffer buffer(sink);
    std::ostream out(&buffer);
    // What the sink throws (a failed write) comes out of the stream as it went in.
    out.exceptions(std::ios::badbit);
    const Anchors anchors(report);
    // The page loads nothing: the policy forbids every fetch, so it reads the same offline.
    out << "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
        << "<meta charset=\"utf-8\"/>\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
        << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        << "style-src 'unsafe-inline'; script-src 'unsafe-inline'\"/>\n"
        << "<title>Hardware report: " << esc(report.info.file) << "</title>\n<style>" << STYLE
        << "</style>\n</head>\n<body>\n";
    out << "<header>\n<h1>Hardware report</h1>\n<span class=\"muted file\">"
        << esc(report.info.file)
        << "</span>\n<span class=\"find\"><input id=\"search\" type=\"search\" "
           "autocomplete=\"off\" "
        << "placeholder=\"find a name, type, parameter or address\" "
        << "aria-label=\"find a name, type, parameter or address (/ goes here; Enter, Shift+Enter: "
        << "next and previous hit)\"/> <span id=\"found\" class=\"muted\" role=\"status\"></span>"
        << "</span>\n</header>\n<div class=\"page\">\n";
    contents(out, report);
    out << "<main>\n";
    infoSection(out, report.info);
    processorsSection(out, report, anchors);
    modulesSection(out, report, anchors, parameters);
    debugSection(out, report.debugModules, anchors);
    out << "<p class=\"muted\">Made by tarvo-hwdb " << TARVOHWDB_VERSION_STRING << ".</p>\n";
    out << "</main>\n</div>\n";
    parameterData(out, report.modules.size(), parameters);
    out << "<script>//<![CDATA[" << SCRIPT << "//]]></script>\n";
    out << "</body>\n</html>\n";
    out.flush();
    sink.spill();
}

}  // namespace Tool
}  // namespace TarvoHwDb
