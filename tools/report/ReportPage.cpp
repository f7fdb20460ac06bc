/*
 * Supplies the style sheet and the script of an HTML report as two constant texts, each handed out
 * by its own function. The texts depend on each other: the script sets classes such as dim,
 * current, match and hit and the --header height, and the style sheet gives them their look. In
 * the script, one record per processor section ties together its picture, table rows and contents
 * entry. Drawing a picture and building the search index may happen in either order, since
 * whichever comes second links rows to blocks. A search settles rows first, then sections, then
 * parts, because each step reads the result of the one before.
 */
#include "report/ReportPage.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// The style sheet: a light palette and a dark one, tables in boxes of their own that scroll
// sideways, the contents beside the page from 1,100 px, each picture beside its table from
// 1,400 px, and the page on paper (landscape, headers repeated, pictures in slices).
const char* const STYLE = R"(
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
const char* const SCRIPT = R"JS(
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

}  // namespace

// Returns a pointer to static text, valid for the whole run and not to be freed. Rule order
// matters: the print block comes last so that, at equal specificity, it overrides the screen rules
// for sticky positions, grids and scrolling boxes. The 1100px limit also stands in the script,
// which opens or folds the contents by it, so change both together. The 56px header height holds
// only until the script measures the real one. In print, whole pictures are hidden and the slices
// the script adds to the page are shown instead. The text must not contain a closing parenthesis
// followed by a double quote, which would end the literal.
const char* pageStyle() {
    return STYLE;
}

// Returns static text like pageStyle(); its literal has a JS delimiter because the script itself
// contains a parenthesis followed by a quote. It must run after the page's elements exist, as it
// measures the header at once. Row and block ids must differ only in "-row-" and "-block-":
// p1-row-3 finds p1-block-3. Rows without addresses hold NaN, so no address matches them.
// Parameter texts are joined, with each start recorded: with starts 0 and 10, a hit at 12 marks
// module 2, as data-m counts from 1. For printing, width 1250 gives scale 0.8 and budget 775, so
// cuts 300, 700, 900 end the first slice at 700.
const char* pageScript() {
    return SCRIPT;
}

}  // namespace Tool
}  // namespace TarvoHwDb
