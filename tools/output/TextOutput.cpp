/*
 * Turns the design's rows, memory maps and address answers into text for people to read. Several
 * public functions only call a file-local table printer without an indent; printReport calls the
 * same printers with one, under its headings. Each table is gathered whole in a Table first, since
 * the column widths depend on every row, and only then written to the stream. Names taken from the
 * design pass through cell or orDash, so a line break in one cannot split a row. A table that
 * would have no rows is replaced by a short sentence such as "no modules".
 */
#include "output/TextOutput.h"

#include <algorithm>

#include "output/NaturalOrder.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// Only a text with no characters at all becomes a dash; one made of blanks stays blank.
std::string orDash(const std::string& text) {
    return text.empty() ? "-" : cell(text);
}

// orDash makes each item at least one character long, so out is empty only before the first item
// and the separator test holds even for empty names: "" and "a" give "-, a" with a comma
// separator. An empty list gives "", which callers wrap in orDash where a dash is wanted.
std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += separator;
        out += orDash(item);
    }
    return out;
}

// Columns padded to their widest cell; the last column is not padded.
class Table {
public:
    explicit Table(std::vector<std::string> headers) : m_headers(std::move(headers)) {}

    // highlight: how the row is coloured on a terminal (null for none).
    void add(std::vector<std::string> row,
             std::string (Style::*highlight)(const std::string&) const = nullptr) {
        // A row may have fewer cells than there are headers but not more: print indexes the
        // widths, sized by the headers, with the column of each cell.
        m_rows.push_back(std::move(row));
        // Grows in step with m_rows, null entries included, because print reads both with the same
        // index.
        m_highlights.push_back(highlight);
    }

    void print(std::ostream& out, const Style& style, const char* indent = "") const {
        // Widths count bytes and start from the headers, so a header longer than every cell below
        // it still fits its column.
        std::vector<std::size_t> widths(m_headers.size());
        for (std::size_t c = 0; c < m_headers.size(); ++c) widths[c] = m_headers[c].size();
        for (const auto& row : m_rows)
            for (std::size_t c = 0; c < row.size(); ++c)
                widths[c] = std::max(widths[c], row[c].size());
        out << indent << style.bold(line(m_headers, widths)) << "\n";
        for (std::size_t r = 0; r < m_rows.size(); ++r) {
            // Laid out before it is coloured: escape codes take no room on the screen and would
            // push the columns out of line if they were counted.
            std::string text = line(m_rows[r], widths);
            out << indent << (m_highlights[r] ? (style.*m_highlights[r])(text) : text) << "\n";
        }
    }

private:
    static std::string line(const std::vector<std::string>& cells,
                            const std::vector<std::size_t>& widths) {
        // An empty last cell, such as a NOTE with nothing to say, leaves the padding before it at
        // the end of the line; that is why blanks are trimmed after the loop.
        std::string out;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            out += cells[c];
            // Two blanks part the columns: a cell of 3 bytes in a column 8 wide gets 8 - 3 + 2 =
            // 7. The width must be no smaller than the cell, as the subtraction is unsigned; print
            // sees to that.
            if (c + 1 < cells.size()) out += std::string(widths[c] - cells[c].size() + 2, ' ');
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }

    std::vector<std::string> m_headers;
    std::vector<std::vector<std::string> > m_rows;
    std::vector<std::string (Style::*)(const std::string&) const> m_highlights;
};

void heading(std::ostream& out, const Style& style, const std::string& title) {
    out << style.bold(title) << "\n";
}

// Values line up 17 characters after the indent: a name of 4 gets 13 blanks. No field name may be
// longer than 17, or the unsigned subtraction would wrap to a huge count.
void printInfoRows(std::ostream& out, const DesignInfo& info, const char* indent) {
    for (const auto& field : infoFields(info))
        out << indent << field.first << std::string(17 - field.first.size(), ' ')
            << orDash(field.second) << "\n";
}

// The ranges the library passes over, each with the reason, below the map.
void printPassedOver(std::ostream& out, const MemoryMap& map, const char* indent) {
    for (const PassedOverRange& p : map.passedOver)
        out << indent << "passed over: " << orDash(p.module) << " " << orDash(p.baseName) << " "
            << orDash(p.baseText) << ".." << orDash(p.highText) << ": " << p.reason << "\n";
}

void printRanges(std::ostream& out, const MemoryMap& map, const Style& style, const char* indent) {
    // The early return still prints the ranges passed over, since a map without ranges may have
    // those to show.
    if (map.ranges.empty()) {
        out << indent << "no address ranges\n";
        printPassedOver(out, map, indent);
        return;
    }
    Table t({"#", "BASE", "HIGH", "SIZE", "KIND", "ACCESS", "PERM", "MODULE", "RANGE", "MEMORY",
             "OVERLAPS", "NOTE"});
    for (std::size_t i = 0; i < map.ranges.size(); ++i) {
        // Validity is asked first: an invalid range is red and its size a dash whatever it
        // overlaps, and yellow is left for a valid range that overlaps another.
        const MapRange& r = map.ranges[i];
        t.add({"#" + std::to_string(i + 1), cell(baseCell(r)), cell(highCell(r)),
               r.valid ? humanSize(r.size) : "-", rangeTypeName(r.rangeType),
               accessTypeName(r.accessType), accessPermName(r.accessPerm), orDash(r.module),
               orDash(r.rangeId), orDash(r.memoryClass), overlapList(r), cell(rangeNote(map, i))},
              !r.valid             ? &Style::red
              : r.overlaps.empty() ? nullptr
                                   : &Style::yellow);
    }
    t.print(out, style, indent);
    printPassedOver(out, map, indent);
}

void printModuleTable(std::ostream& out, const std::vector<ModuleRow>& rows, const Style& style,
                      const char* indent) {
    if (rows.empty()) {
        out << indent << "no modules\n";
        return;
    }
    Table t({"INSTANCE", "TYPE", "VERSION", "CLASS", "MEMORY"});
    for (const ModuleRow& m : rows)
        t.add({orDash(m.instance), orDash(m.type), orDash(m.version), orDash(m.moduleClass),
               orDash(m.memoryClass)});
    t.print(out, style, indent);
}

void printProcessorTable(std::ostream& out, const std::vector<ProcessorRow>& rows,
                         const Style& style, const char* indent) {
    if (rows.empty()) {
        out << indent << "no processors\n";
        return;
    }
    // PERIPHERALS holds only the count; printReport lists the names under each processor.
    Table t({"INSTANCE", "TYPE", "VERSION", "PERIPHERALS", "DEBUG"});
    for (const ProcessorRow& p : rows)
        t.add({cell(p.instance), orDash(p.type), orDash(p.version),
               std::to_string(p.peripherals.size()),
               orDash(joined(naturallySorted(p.debuggedBy), ", "))});
    t.print(out, style, indent);
}

void printDebugTable(std::ostream& out, const std::vector<DebugRow>& rows, const Style& style,
                     const char* indent) {
    if (rows.empty()) {
        out << indent << "no debug modules\n";
        return;
    }
    Table t({"INSTANCE", "TYPE", "VERSION", "PROCESSORS"});
    // The processors keep the order they have in the row, while the DEBUG column of the processor
    // table is sorted.
    for (const DebugRow& d : rows)
        t.add({orDash(d.instance), orDash(d.type), orDash(d.version),
               orDash(joined(d.processors, ", "))});
    t.print(out, style, indent);
}

// Rows count from 0 in the model and from 1 in the text: index 0 shows as #1, as in the # column
// of printRanges.
std::string rowNumber(std::size_t row) {
    return "#" + std::to_string(row + 1);
}

// What else holds the address on the same map: the other port, a conflict, a range passed over.
std::string holderNote(const MemoryMap& map, const AddressHolder& h) {
    std::string note;
    auto add = [&note](const std::string& part) { note += (note.empty() ? "" : "; ") + part; };
    // pairedWith is used as an index only when pairHolds is set; for a range without a partner it
    // may be MapRange::NONE, which is no row.
    if (h.pairHolds) add("one memory with " + rowNumber(map.ranges[h.row].pairedWith));
    for (std::size_t row : h.conflicts) add("conflicts with " + rowNumber(row));
    if (map.ranges[h.row].rangeType == AddrRange::RANGE_TYPE_BRIDGE)
        add("bridge window: no range behind it holds the address");
    return note;
}

std::string passedOverNote(const MemoryMap& map, const AddressAnswer& answer) {
    // The introduction is written once, before the first range: two of them read "passed over
    // here: m1 B1, m2 B2". With none the note stays empty, which the caller tests.
    std::string note;
    for (std::size_t i : answer.passedOver) {
        const PassedOverRange& p = map.passedOver[i];
        note += (note.empty() ? "passed over here: " : ", ") + orDash(p.module) + " " +
                orDash(p.baseName);
    }
    return note;
}

std::size_t invalidRanges(const MemoryMap& map) {
    std::size_t count = 0;
    for (const MapRange& r : map.ranges) count += !r.valid;
    return count;
}

// An invalid range has no addresses to hold one; memmap shows why it is invalid.
std::string unreadNote(const MemoryMap& map) {
    // Gives "" when every range is valid, so the caller can append the result untested. Two
    // invalid ranges give " (and 2 ranges are invalid: memmap shows why)".
    const std::size_t count = invalidRanges(map);
    if (count == 0) return "";
    return " (and " + std::to_string(count) + (count == 1 ? " range is" : " ranges are") +
           " invalid: memmap shows why)";
}

std::string wayCell(const MemoryMap& map, const AddressHolder& h) {
    // through may list fewer bridges than bridgeCount, and leading dots then stand for the rest.
    // With bridgeCount 3 and only index 4 of module bus0 listed, the cell reads "... > #5 bus0";
    // with no bridge at all it is "-".
    std::string way = h.bridgeCount > h.through.size() ? "..." : "";
    for (std::size_t row : h.through)
        way += (way.empty() ? "" : " > ") + rowNumber(row) + " " + orDash(map.ranges[row].module);
    return way.empty() ? "-" : way;
}

}  // namespace

// Each replaced character becomes exactly one blank, so the length stays the same; all other bytes
// pass unchanged.
std::string cell(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

void printInfo(std::ostream& out, const DesignInfo& info, const Style&) {
    printInfoRows(out, info, "");
}

void printModules(std::ostream& out, const std::vector<ModuleRow>& rows, const Style& style) {
    printModuleTable(out, rows, style, "");
}

void printProcessors(std::ostream& out, const std::vector<ProcessorRow>& rows, const Style& style) {
    printProcessorTable(out, rows, style, "");
}

void printPeripherals(std::ostream& out, const std::vector<std::string>& names) {
    if (names.empty()) out << "no peripherals\n";
    for (const std::string& name : naturallySorted(names)) out << orDash(name) << "\n";
}

void printParameters(std::ostream& out, const ParameterList& params,
                     const std::vector<bool>& present, const Style& style) {
    if (params.empty()) {
        out << "no parameters\n";
        return;
    }
    Table t({"NAME", "VALUE"});
    for (std::size_t i = 0; i < params.size(); ++i) {
        // present may be shorter than params, or empty; a parameter it does not reach counts as
        // set.
        bool missing = i < present.size() && !present[i];
        t.add({cell(params[i].first), missing ? "(not set)" : cell(params[i].second)},
              missing ? &Style::yellow : nullptr);
    }
    t.print(out, style);
}

void printMemoryMap(std::ostream& out, const MemoryMap& map, const Style& style) {
    printRanges(out, map, style, "");
}

void printDebugModules(std::ostream& out, const std::vector<DebugRow>& rows, const Style& style) {
    printDebugTable(out, rows, style, "");
}

void printReport(std::ostream& out, const DesignReport& report, const Style& style) {
    heading(out, style, "Design");
    printInfoRows(out, report.info, "  ");
    out << "\n";
    heading(out, style, "Modules (" + std::to_string(report.modules.size()) + ")");
    printModuleTable(out, report.modules, style, "  ");
    out << "\n";
    heading(out, style, "Processors (" + std::to_string(report.processors.size()) + ")");
    printProcessorTable(out, report.processors, style, "  ");
    // memoryMaps runs parallel to processors: entry i is the map of processor i.
    for (std::size_t i = 0; i < report.processors.size(); ++i) {
        const ProcessorRow& p = report.processors[i];
        out << "\n";
        heading(out, style, "Processor " + cell(p.instance));
        out << "  "
            << (p.peripherals.empty()
                    ? std::string("no peripherals")
                    : "peripherals: " + joined(naturallySorted(p.peripherals), ", "))
            << "\n";
        out << "  memory map:\n";
        printRanges(out, report.memoryMaps[i], style, "    ");
    }
    out << "\n";
    heading(out, style, "Debug modules (" + std::to_string(report.debugModules.size()) + ")");
    printDebugTable(out, report.debugModules, style, "  ");
}

void printAddressReport(std::ostream& out, const AddressReport& report, const Style& style) {
    if (report.maps.empty()) {
        out << "no processors\n";
        return;
    }
    Table t({"ADDRESS", "PROCESSOR", "#", "MODULE", "RANGE", "KIND", "BASE", "HIGH", "OFFSET",
             "THROUGH", "NOTE"});
    // answers[a][m] belongs to address a and map m. Each pair gives at least one row, so an
    // address that no range holds still shows once for every processor.
    for (std::size_t a = 0; a < report.addresses.size(); ++a) {
        const std::string address = hex32(report.addresses[a].address);
        for (std::size_t m = 0; m < report.maps.size(); ++m) {
            const MemoryMap& map = report.maps[m];
            const AddressAnswer& answer = report.answers[a][m];
            const std::string passed = passedOverNote(map, answer);
            if (answer.holders.empty()) {
                t.add({address, orDash(map.processor), "-", "-", "-", "-", "-", "-", "-", "-",
                       "in no range" + unreadNote(map) + (passed.empty() ? "" : "; " + passed)},
                      &Style::yellow);
                continue;
            }
            // Several ranges may hold one address and each gets a row, with the note on ranges
            // passed over repeated on all of them. Base and high are formatted without a check
            // because an invalid range is never a holder.
            for (const AddressHolder& h : answer.holders) {
                const MapRange& r = map.ranges[h.row];
                std::string note = holderNote(map, h);
                if (!passed.empty()) note += (note.empty() ? "" : "; ") + passed;
                t.add({address, orDash(map.processor), rowNumber(h.row), orDash(r.module),
                       orDash(r.rangeId), rangeTypeName(r.rangeType), hex32(r.base), hex32(r.high),
                       hex32(h.offset), wayCell(map, h), note},
                      h.conflicts.empty() ? nullptr : &Style::yellow);
            }
        }
    }
    // One table for all addresses, so the columns line up from one address to the next.
    t.print(out, style);
}

}  // namespace Tool
}  // namespace TarvoHwDb
