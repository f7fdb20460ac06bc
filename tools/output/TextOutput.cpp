#include "output/TextOutput.h"

#include <algorithm>

#include "output/NaturalOrder.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

std::string orDash(const std::string& text) {
    return text.empty() ? "-" : cell(text);
}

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
        m_rows.push_back(std::move(row));
        m_highlights.push_back(highlight);
    }

    void print(std::ostream& out, const Style& style, const char* indent = "") const {
        std::vector<std::size_t> widths(m_headers.size());
        for (std::size_t c = 0; c < m_headers.size(); ++c) widths[c] = m_headers[c].size();
        for (const auto& row : m_rows)
            for (std::size_t c = 0; c < row.size(); ++c)
                widths[c] = std::max(widths[c], row[c].size());
        out << indent << style.bold(line(m_headers, widths)) << "\n";
        for (std::size_t r = 0; r < m_rows.size(); ++r) {
            std::string text = line(m_rows[r], widths);
            out << indent << (m_highlights[r] ? (style.*m_highlights[r])(text) : text) << "\n";
        }
    }

private:
    static std::string line(const std::vector<std::string>& cells,
                            const std::vector<std::size_t>& widths) {
        std::string out;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            out += cells[c];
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
    if (map.ranges.empty()) {
        out << indent << "no address ranges\n";
        printPassedOver(out, map, indent);
        return;
    }
    Table t({"#", "BASE", "HIGH", "SIZE", "KIND", "ACCESS", "PERM", "MODULE", "RANGE", "MEMORY",
             "OVERLAPS", "NOTE"});
    for (std::size_t i = 0; i < map.ranges.size(); ++i) {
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
    for (const DebugRow& d : rows)
        t.add({orDash(d.instance), orDash(d.type), orDash(d.version),
               orDash(joined(d.processors, ", "))});
    t.print(out, style, indent);
}

}  // namespace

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

}  // namespace Tool
}  // namespace TarvoHwDb
