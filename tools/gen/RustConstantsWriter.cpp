#include "gen/RustConstantsWriter.h"

#include <cstdio>

#include "gen/ExportNames.h"
#include "output/PiecesInOrder.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// The code point of the UTF-8 sequence at text[i] (i moved past it); U+FFFD for a byte that
// begins no valid sequence.
std::uint32_t nextCodePoint(const std::string& text, std::size_t& i) {
    const unsigned char lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    const int length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead >= 0xF5) return 0xFFFD;
    std::uint32_t code = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
        code = (code << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFD;
    return code;
}

// A text as a Rust string literal: quote and backslash escaped, every character outside
// printable ASCII as \u{...}, so that no text ends the literal early and rustc's lints on
// invisible or direction-changing characters never fire.
void appendStringLiteral(std::string& out, const std::string& text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t c = nextCodePoint(text, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c <= 0x7E) {
            out += static_cast<char>(c);
        } else {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
            out += escape;
        }
    }
    out += '"';
}

// "0x4060_0000": upper-case hex, at least eight digits, "_" between groups of four.
void appendHex(std::string& out, std::uint64_t value) {
    std::string literal;  // "0x40600000": short enough to need no room of its own up to 2^52
    appendHexLiteral(literal, value);
    const std::size_t digits = literal.size() - 2;
    out += "0x";
    for (std::size_t i = 0; i < digits; ++i) {
        if (i > 0 && (digits - i) % 4 == 0) out += '_';
        out += literal[2 + i];
    }
}

void appendNumber(std::string& out, const ParsedNumber& number) {
    const std::uint64_t INT32_LIMIT = std::uint64_t(1) << 31;
    if (number.negative) {
        out += "i64 = -";
        appendDecimal(out, number.magnitude);
        return;
    }
    out += number.magnitude <= 0xFFFFFFFFu ? "u32 = " : "u64 = ";
    if (number.hex || number.magnitude >= INT32_LIMIT)
        appendHex(out, number.magnitude);
    else
        appendDecimal(out, number.magnitude);
}

class ModuleWriter {
public:
    ModuleWriter(const HeaderPlan& plan, std::string& out)
        : m_plan(plan), m_model(*plan.model), m_out(out) {}

    void write(const HeaderBlock* begin, const HeaderBlock* end) {
        std::size_t macros = 0;
        for (const HeaderBlock* b = begin; b != end; ++b) macros += b->macros;
        m_out.reserve(64 * macros);
        for (const HeaderBlock* b = begin; b != end; ++b) writeBlock(*b);
    }

private:
    void writeBlock(const HeaderBlock& block) {
        const ExportProcessor& p = m_model.processors[block.processor];
        m_out += "\n// Processor " + commentText(p.row.instance) + ": " + commentText(p.row.type) +
                 " " + commentText(p.row.version) + "\n";
        writeSection(block, block.fpga, "FPGA");
        for (const HeaderSection& s : block.sections) {
            const ExportModule& m = m_model.modules[s.module];
            writeSection(block, s,
                         commentText(m.instance) +
                             (m.exists ? ": " + commentText(m.type) + " " + commentText(m.version)
                                       : ": no module of the design has this name"));
        }
        for (const HeaderSection& s : block.typeSections) writeTypeSection(block, s);
    }

    void writeSection(const HeaderBlock& block, const HeaderSection& section,
                      const std::string& title) {
        if (section.count == 0) return;
        m_out += "\n// ";
        m_out += title;
        m_out += '\n';
        forEachMacro(m_model, section, [&](const PlannedMacro& macro) {
            if (macro.kind == MacroSource::GUARD) return;
            if (macro.kind == MacroSource::PARAMETER) {
                const ExportParameter& p = m_model.modules[section.module].parameters[macro.item];
                if (!p.number.valid) return writeUnreadable(block, section, macro, p);
            }
            writeConstant(block, section, macro);
        });
    }

    void appendName(const HeaderBlock& block, const HeaderSection& section,
                    const PlannedMacro& macro) {
        m_out += section.stem;
        m_out += '_';
        appendMacroTail(m_out, m_plan, block, section, macro);
    }

    void writeUnreadable(const HeaderBlock& block, const HeaderSection& section,
                         const PlannedMacro& macro, const ExportParameter& p) {
        m_out += "// ";
        appendName(block, section, macro);
        m_out += ": ";
        m_out += commentText(std::string(p.name));
        m_out += " is \"";
        m_out += commentText(std::string(p.value));
        m_out += "\", not a number; no constant\n";
    }

    void appendValue(const HeaderBlock& block, const HeaderSection& section,
                     const PlannedMacro& s) {
        switch (s.kind) {
            case MacroSource::GUARD: break;
            case MacroSource::FPGA: {
                static std::string ExportModel::*const FIELDS[] = {
                    &ExportModel::architecture, &ExportModel::device, &ExportModel::package,
                    &ExportModel::speedGrade};
                m_out += "&str = ";
                appendStringLiteral(m_out, m_model.*FIELDS[s.detail]);
                break;
            }
            case MacroSource::RANGE: {
                const MapRange& r = m_model.processors[block.processor].map.ranges[s.item];
                const std::uint64_t value = s.detail == 0   ? r.base
                                            : s.detail == 1 ? r.high
                                                            : r.size;
                // The whole 4 GiB does not fit a 32-bit target's usize.
                m_out += value > 0xFFFFFFFFu ? "u64 = " : "usize = ";
                appendHex(m_out, value);
                break;
            }
            case MacroSource::EXISTS: m_out += "bool = true"; break;
            case MacroSource::MEMORY_CLASS:
                m_out += "&str = ";
                appendStringLiteral(m_out, m_model.modules[section.module].memoryClass);
                break;
            case MacroSource::PARAMETER:
                appendNumber(m_out, m_model.modules[section.module].parameters[s.item].number);
                break;
            case MacroSource::BY_TYPE: appendByTypeValue(block, section, s); break;
        }
    }

    // The instances of one type in their order, as the header's macros: the count, then each
    // one's base, high address and size.
    void writeTypeSection(const HeaderBlock& block, const HeaderSection& section) {
        const TypeInstances& t = m_model.processors[block.processor].byType[section.module];
        m_out += "\n// Instances of type ";
        m_out += commentText(t.type);
        m_out += ", in natural order of their names\n";
        forEachTypeMacro(m_model, block, section,
                         [&](const PlannedMacro& macro) { writeConstant(block, section, macro); });
    }

    void writeConstant(const HeaderBlock& block, const HeaderSection& section,
                       const PlannedMacro& macro) {
        m_out += "pub const ";
        appendName(block, section, macro);
        m_out += ": ";
        appendValue(block, section, macro);
        m_out += ";\n";
    }

    void appendByTypeValue(const HeaderBlock& block, const HeaderSection& section,
                           const PlannedMacro& s) {
        const ExportProcessor& p = m_model.processors[block.processor];
        const TypeInstances& t = p.byType[section.module];
        if (s.detail == 0) {
            m_out += "usize = ";
            appendDecimal(m_out, t.ranges.size());
            return;
        }
        const MapRange& r = p.map.ranges[t.ranges[s.item]];
        const std::uint64_t value = s.detail == 1 ? r.base : s.detail == 2 ? r.high : r.size;
        m_out += value > 0xFFFFFFFFu ? "u64 = " : "usize = ";
        appendHex(m_out, value);
    }

    const HeaderPlan& m_plan;
    const ExportModel& m_model;
    std::string& m_out;
};

}  // namespace

void writeRustConstants(const HeaderPlan& plan, TextSink& sink) {
    sink.text() += "// Generated by tarvo-hwdb gen from " + commentText(plan.model->source) +
                   ". Do not edit.\n// One constant for each macro of the C header, with its "
                   "name and value.\n";
    std::size_t total = 0;
    for (const HeaderBlock& b : plan.blocks) total += b.macros;
    const std::vector<std::size_t> cuts = pieceCuts(plan.blocks);
    const unsigned threads = total < 20000 ? 1 : pieceThreads();
    renderPiecesInOrder(
        cuts.size() - 1, threads, 2 * threads,
        [&](std::size_t k, std::string& text) {
            ModuleWriter(plan, text)
                .write(plan.blocks.data() + cuts[k], plan.blocks.data() + cuts[k + 1]);
        },
        sink);
    sink.spill();
}

std::string renderRustConstants(const ExportModel& model, const HeaderOptions& options) {
    std::string out;
    StringSink sink(out);
    writeRustConstants(planCHeader(model, options), sink);
    return out;
}

}  // namespace Tool
}  // namespace TarvoHwDb
