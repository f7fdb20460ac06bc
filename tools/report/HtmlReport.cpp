/*
 * Writes a design report as one HTML page that carries its own style, script and data: a contents
 * tree, the design table, the processors with their memory maps, the modules, the debug modules
 * and the parameter values as JSON. writeHtmlReport calls the section writers in page order on one
 * stream, whose buffer passes the text to the sink as it grows, so nothing here builds the page
 * whole. The sections share the Anchors index and a scheme of numbered ids: a link written in one
 * part has to match an id written in another. Processors and their memory maps go by the same
 * index, as do modules and their parameters.
 */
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
#include "report/ReportPage.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// For text that is shown. Attribute values call escapeMarkup directly, so an empty name stays
// empty there instead of turning into a dash.
std::string esc(const std::string& text) {
    return text.empty() ? "-" : escapeMarkup(text);
}

// A stream's buffer that hands what is written to a sink, which passes it on in bounded pieces.
class SinkBuffer : public std::streambuf {
public:
    // The sink is only referenced, so it must outlive this buffer.
    explicit SinkBuffer(TextSink& sink) : m_sink(sink) {
        setp(m_buffer, m_buffer + sizeof m_buffer);
    }

protected:
    // Called when the buffer has no room left: pass empties it, and c then fits. not_eof keeps a
    // call made with eof, which only asks for the buffer to be emptied, from being reported as a
    // failure.
    int_type overflow(int_type c) override {
        pass();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    // A run of text goes straight to the sink. What the buffer already holds was written earlier
    // and must go first, or the page's text would change order.
    std::streamsize xsputn(const char* text, std::streamsize n) override {
        pass();
        m_sink.text().append(text, std::size_t(n));
        m_sink.spillIfFull();
        return n;
    }
    // Moves the buffer's text into the sink and no further: the sink may still hold text after a
    // flush, which is why writeHtmlReport ends with a spill.
    int sync() override {
        pass();
        return 0;
    }

private:
    void pass() {
        m_sink.text().append(pbase(), std::size_t(pptr() - pbase()));
        // Puts the write position back to the start, before the spill that may throw: bytes
        // already in the sink are then not passed a second time.
        setp(m_buffer, m_buffer + sizeof m_buffer);
        m_sink.spillIfFull();
    }

    TextSink& m_sink;
    char m_buffer[4096];
};

// Both arguments go in as they are: text must already be markup, and target one of the page's own
// anchors.
std::string link(const std::string& target, const std::string& text) {
    return "<a href=\"#" + target + "\">" + text + "</a>";
}

// The anchors: processor i (counted from 1) "p<i>", its map "p<i>-map", its rows and blocks
// "p<i>-row-<n>" and "p<i>-block-<n>"; module i "m<i>", debug module i "d<i>". Numbers, not
// names: a name may hold any character.
std::string processorAnchor(std::size_t i) {
    // Indexes count from 0 and anchors from 1, so processor 0 is "p1".
    return "p" + std::to_string(i + 1);
}

std::string moduleAnchor(std::size_t i) {
    return "m" + std::to_string(i + 1);
}

// What the page links to by name: the first module, processor and debug module of each name.
struct Anchors {
    std::unordered_map<std::string, std::size_t> modules, processors, debug;

    explicit Anchors(const DesignReport& report) {
        // emplace leaves an existing entry alone, so when two rows share a name the links lead to
        // the first. A module without a name is not entered and shows as a plain dash.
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
    // Also asked for names that may belong to no processor, such as every instance in the module
    // table; those come back as plain escaped text.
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

// linked has to return text that is not empty, since an empty out is what suppresses the
// separator. The Anchors methods do, as esc turns an empty name into a dash.
template <typename Linker>
std::string linkedList(const std::vector<std::string>& names, Linker linked) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + linked(name);
    return out.empty() ? "-" : out;
}

struct Cell {
    // Written without any escaping, so whoever fills it must escape the design's text first.
    std::string html;
    // The cell's class: "addr" (monospace); on paper "name" breaks anywhere, "note" between words.
    const char* kind = nullptr;
};

// attributes follows the tag's name directly and so has to begin with a blank, as the callers'
// strings do.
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

// Leaves the table body open for the rows that follow; endTable closes it. The names are written
// unescaped, which suits the fixed words passed here.
void header(std::ostream& out, const std::vector<const char*>& names) {
    out << "<thead><tr>";
    for (const char* n : names) out << "<th scope=\"col\">" << n << "</th>";
    out << "</tr></thead>\n<tbody>\n";
}

// Closes what beginTable and header opened. infoSection has no header row and opens the table body
// itself, so the tags still pair up.
void endTable(std::ostream& out) {
    out << "</tbody>\n</table>\n</div>\n";
}

// A table in its own box, which scrolls sideways when the window is narrower than the table.
void beginTable(std::ostream& out, const std::string& classes, const std::string& label) {
    // label lands inside an attribute and must come escaped. tabindex lets the keyboard reach the
    // box in order to scroll it.
    out << "<div class=\"scroll\" tabindex=\"0\" role=\"region\" aria-label=\"" << label
        << "\">\n<table class=\"" << classes << "\">\n";
}

// The module types in the order they first appear, each with its count.
std::vector<std::pair<std::string, std::size_t> > moduleTypes(const DesignReport& report) {
    std::vector<std::pair<std::string, std::size_t> > types;
    std::unordered_map<std::string, std::size_t> at;
    for (const ModuleRow& m : report.modules) {
        // emplace offers the next free index, which is used only for a type not met before; that
        // type then gets an entry with count 0, and the count goes up either way. Types A, B, A
        // end as A 2 and B 1.
        auto found = at.emplace(m.type, types.size());
        if (found.second) types.push_back({m.type, 0});
        ++types[found.first->second].second;
    }
    // The result follows the order naturallySorted gives the names, so the order of first
    // appearance does not reach the caller; at finds each type's count again by its name.
    std::vector<std::string> names;
    for (const auto& t : types) names.push_back(t.first);
    std::vector<std::pair<std::string, std::size_t> > sorted;
    for (const std::string& name : naturallySorted(names)) sorted.push_back(types[at[name]]);
    return sorted;
}

// The tree beside the page: the design, the processors (each with its map, whose ranges are
// listed when opened), the modules by type, the debug modules.
void contents(std::ostream& out, const DesignReport& report) {
    // The fixed link targets fpga, processors, modules and debug are the ids the section writers
    // give their sections, so both sides must change together. The processor list starts open with
    // up to 12 processors and folded from 13 on.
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
        // processorSection writes no "-map" element for a map without ranges, so there is nothing
        // to link to and plain text stands here. Otherwise the inner list is written empty, with
        // only data-ranges telling whose ranges belong in it.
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
    // data-type carries the same escaped text that modulesSection puts on its rows, so the two can
    // be matched; an empty type stays empty there while the visible summary shows a dash.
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
    // Only the values are escaped: the names from infoFields go in as they are and must hold no
    // markup characters.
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
        // A plain char may be signed. Without the cast, bytes from 0x80 up would be negative,
        // count as control characters below and be escaped one by one; as it is, they pass
        // unchanged and UTF-8 text stays whole.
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
    // A name's index is the size of order when the name is first met. A module with WIDTH=32 and
    // DEPTH=8 followed by one with WIDTH=64 gives the modules [[0,"32",1,"8"],[0,"64"]] and the
    // names ["WIDTH","DEPTH"]. The names can only be written last, as they are not all known
    // before the last module.
    std::unordered_map<std::string, std::size_t> names;
    std::vector<std::string> order;
    out << "<script type=\"application/json\" id=\"parameters\">{\"modules\":[";
    for (std::size_t m = 0; m < modules; ++m) {
        out << (m ? ",[" : "[");
        // list is called only for a module that has parameters, and its result lives for one round
        // of the loop, so the values of one module at a time are held here. A module without any
        // still writes an empty array, which keeps the positions equal to the row indexes.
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
    // An estimate of the table's height for the browser to use before the rows are laid out: 100
    // modules give 40 + 22 * 100 = 2240px.
    out << "<div class=\"deferred\" style=\"contain-intrinsic-size: auto "
        << 40 + 22 * report.modules.size() << "px\">\n";
    beginTable(out, "modules find", "modules");
    header(out, {"instance", "type", "version", "class", "memory", "parameters"});
    for (std::size_t i = 0; i < report.modules.size(); ++i) {
        const ModuleRow& m = report.modules[i];
        // parameters is asked by row index, so its numbering has to be that of report.modules.
        const std::size_t count = parameters.count(i);
        // A button rather than a details element: ten thousand of those cost the page a second.
        std::string params = count == 0
                                 ? "-"
                                 : "<button type=\"button\" class=\"params\" data-m=\"" +
                                       std::to_string(i + 1) + "\" aria-expanded=\"false\">" +
                                       std::to_string(count) + "</button>";
        // The instance links to a processor's section when the module is one; a link to the module
        // would only lead back to this row. data-m counts from 1 like the anchor, while the
        // modules array in the parameter data counts from 0.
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

// row counts from 0, the id and the number shown from 1: index 0 under "p1" links to p1-row-1 and
// reads #1.
std::string rowLink(const std::string& anchor, std::size_t row) {
    return link(anchor + "-row-" + std::to_string(row + 1), "#" + std::to_string(row + 1));
}

// What else the map says of a range, its numbers linked: the other port of one memory, the bridge
// window it stands behind, or what a window holds; why an invalid range is not drawn.
std::string noteCell(const MemoryMap& map, std::size_t i, const std::string& anchor,
                     const std::vector<std::vector<std::size_t> >& held) {
    const MapRange& r = map.ranges[i];
    // For an invalid range the problem is the whole note; pairs and windows are not looked at.
    if (!r.valid) return "invalid: " + escapeMarkup(r.problem) + " (not drawn)";
    std::string note;
    auto add = [&note](const std::string& part) { note += (note.empty() ? "" : "; ") + part; };
    if (r.pairedWith != MapRange::NONE) add("one memory with " + rowLink(anchor, r.pairedWith));
    if (r.behind != MapRange::NONE)
        add("behind " + rowLink(anchor, r.behind) + " " + esc(map.ranges[r.behind].module));
    if (!held[i].empty()) {
        std::string list;
        // A window may hold a great many ranges, so at most 8 are linked and the rest only
        // counted: 11 held give 8 links and "and 3 more".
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
    // overlaps may list fewer ranges than conflictCount says there are: 8 listed out of 12 end in
    // "and 4 more".
    if (r.conflictCount > r.overlaps.size())
        out += " and " + std::to_string(r.conflictCount - r.overlaps.size()) + " more";
    return out;
}

void memoryMapTable(std::ostream& out, const MemoryMap& map, const std::string& anchor,
                    const Anchors& anchors) {
    // behind points from a range to its window. This turns the relation round in one pass, so that
    // each window's note can list its ranges, in map order, without searching the map again for
    // every row.
    std::vector<std::vector<std::size_t> > held(map.ranges.size());
    for (std::size_t i = 0; i < map.ranges.size(); ++i)
        if (map.ranges[i].behind != MapRange::NONE) held[map.ranges[i].behind].push_back(i);
    beginTable(out, "memmap find", "memory map of " + escapeMarkup(map.processor));
    // These twelve names must match the cells of each row below in number and order.
    header(out, {"#", "base", "high", "size", "kind", "access", "perm", "module", "range", "memory",
                 "overlaps", "note"});
    for (std::size_t i = 0; i < map.ranges.size(); ++i) {
        const MapRange& r = map.ranges[i];
        std::string number = "#" + std::to_string(i + 1);
        // Only a valid range is drawn and so has a block to link to; the number of an invalid one
        // stays plain text.
        if (r.valid) number = link(anchor + "-block-" + std::to_string(i + 1), number);
        // The processor's anchor is part of the id because every map has a row 1, and ids must
        // differ across the whole page. rowLink builds the same text, so the two must stay alike.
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
    // Called for a map without ranges as well, since such a map may still have some that were
    // passed over.
    for (const PassedOverRange& p : map.passedOver)
        out << "<p class=\"muted passed-over list\">passed over (not in the map): "
            << anchors.module(p.module) << " " << esc(p.baseName) << " " << esc(p.baseText) << ".."
            << esc(p.highText) << ": " << escapeMarkup(p.reason) << "</p>\n";
}

void processorSection(std::ostream& out, const ProcessorRow& p, const MemoryMap& map,
                      const std::string& anchor, const Anchors& anchors) {
    SvgOptions options;
    options.standalone = false;
    // Puts the ids of the picture's blocks under this processor's anchor, where the number links
    // of memoryMapTable lead.
    options.anchorPrefix = anchor;
    // Drawn before the section is begun, because its height goes into the opening tag.
    const SvgPicture picture = map.ranges.empty() ? SvgPicture() : drawMemoryMap(map, options);
    // Off screen, a section is laid out only when reached: a page of many processors opens fast.
    // Its height until then is a guess; the browser keeps the real one once known.
    const double guess = 160 + std::max(24.0 * double(map.ranges.size()), picture.height);
    // For 10 ranges and a picture 500 high the guess is 160 + max(240, 500) = 660px. The
    // conversion to long drops any fraction.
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
    // This id is the target of the "memory map" link in the contents, which is written under the
    // same condition: the map has ranges.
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
    // The row carries no id of its own: the anchor belongs to the processor's section further
    // down, and an id may stand only once in a page.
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
    // A second pass, so that the summary table is complete before the first section. memoryMaps[i]
    // belongs to processor i.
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
        // Unlike a row of the processor table, this one is itself a link target: its id is the one
        // Anchors::debugModule builds, "d1" for index 0. The instance links on to its row in the
        // module table when there is one.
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
    // Declared before the stream that writes to it, so that it is destroyed after the stream.
    SinkBuffer buffer(sink);
    std::ostream out(&buffer);
    // What the sink throws (a failed write) comes out of the stream as it went in.
    out.exceptions(std::ios::badbit);
    // Indexes the whole report before any section is written, because links lead forward as well
    // as back: the processors' peripherals point to module rows that come later in the page.
    const Anchors anchors(report);
    // The page loads nothing: the policy forbids every fetch, so it reads the same offline.
    out << "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
        << "<meta charset=\"utf-8\"/>\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
        << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        << "style-src 'unsafe-inline'; script-src 'unsafe-inline'\"/>\n"
        << "<title>Hardware report: " << esc(report.info.file) << "</title>\n<style>" << pageStyle()
        << "</style>\n</head>\n<body>\n";
    out << "<header>\n<h1>Hardware report</h1>\n<span class=\"muted file\">"
        << esc(report.info.file)
        << "</span>\n<span class=\"find\"><input id=\"search\" type=\"search\" "
           "autocomplete=\"off\" "
        << "placeholder=\"find a name, type, parameter or address\" "
        << "aria-label=\"find a name, type, parameter or address (/ goes here; Enter, Shift+Enter: "
        << "next and previous hit)\"/> <span id=\"found\" class=\"muted\" role=\"status\"></span>"
        << "</span>\n</header>\n<div class=\"page\">\n";
    // Needs no Anchors: it walks the rows themselves and builds each anchor from the row's number,
    // so processors that share a name still get a link each.
    contents(out, report);
    out << "<main>\n";
    infoSection(out, report.info);
    processorsSection(out, report, anchors);
    modulesSection(out, report, anchors, parameters);
    debugSection(out, report.debugModules, anchors);
    out << "<p class=\"muted\">Made by tarvo-hwdb " << TARVOHWDB_VERSION_STRING << ".</p>\n";
    out << "</main>\n</div>\n";
    // Stands before the script on purpose: an inline script runs as soon as the parser reaches it,
    // and by then the tables and this data are in the document.
    parameterData(out, report.modules.size(), parameters);
    // The CDATA marks let an XML parser take the script as plain text, while JavaScript sees them
    // as line comments. The first comment takes in whatever follows on its line, so the code from
    // pageScript has to begin on a later line.
    out << "<script>//<![CDATA[" << pageScript() << "//]]></script>\n";
    out << "</body>\n</html>\n";
    // flush has to come first: it moves the last bytes from the buffer into the sink, and spill
    // then hands them on. The other way round they would stay behind in the sink.
    out.flush();
    sink.spill();
}

}  // namespace Tool
}  // namespace TarvoHwDb
