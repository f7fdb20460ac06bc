#include "gen/CHeaderWriter.h"

#include <algorithm>
#include <cstdio>

#include "gen/ExportNames.h"
#include "output/PiecesInOrder.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// "kc7x325t" as a C string literal: quote, backslash and "?" (trigraphs) escaped, every byte
// outside printable ASCII as a three-digit octal escape.
std::string stringLiteral(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '?') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u > 0x7E) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", u);
            out += octal;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Formats a run of planned blocks into text of its own; each run can go on a thread of its own.
class BlockWriter {
public:
    BlockWriter(const HeaderPlan& plan, std::string& out)
        : m_plan(plan), m_model(*plan.model), m_out(out) {}

    void write(const HeaderBlock* begin, const HeaderBlock* end) {
        std::size_t macros = 0;
        for (const HeaderBlock* b = begin; b != end; ++b) macros += b->macros;
        m_out.reserve(56 * macros);
        for (const HeaderBlock* b = begin; b != end; ++b) writeBlock(*b);
    }

private:
    void writeBlock(const HeaderBlock& block) {
        const ExportProcessor& p = m_model.processors[block.processor];
        m_out += "\n/* Processor " + commentText(p.row.instance) + ": " + commentText(p.row.type) +
                 " " + commentText(p.row.version) + " */\n";
        writeSection(block, block.fpga, "FPGA");
        for (const HeaderSection& s : block.sections) {
            if (s.count == 0) continue;
            const ExportModule& m = m_model.modules[s.module];
            writeSection(block, s,
                         commentText(m.instance) +
                             (m.exists ? ": " + commentText(m.type) + " " + commentText(m.version)
                                       : ": no module of the design has this name"));
        }
        writeUnplacedNotes(block);
        for (const HeaderSection& s : block.typeSections) writeTypeSection(block, s);
    }

    // The instances of one type, in their order: the count, then each one's base, high address
    // and size, so that C code can loop over them.
    void writeTypeSection(const HeaderBlock& block, const HeaderSection& section) {
        const ExportProcessor& p = m_model.processors[block.processor];
        const TypeInstances& t = p.byType[section.module];
        m_out += "\n/* Instances of type ";
        m_out += commentText(t.type);
        m_out += ", in natural order of their names */\n";
        forEachTypeMacro(m_model, block, section,
                         [&](const PlannedMacro& macro) { writeMacro(block, section, macro); });
    }

    void writeMacro(const HeaderBlock& block, const HeaderSection& section,
                    const PlannedMacro& macro) {
        m_out += "#define ";
        const std::size_t start = m_out.size();
        m_out += section.stem;
        m_out += '_';
        appendMacroTail(m_out, m_plan, block, section, macro);
        m_out.append(section.width + 1 - (m_out.size() - start), ' ');
        appendValue(block, section, macro);
        m_out += '\n';
    }

    void writeSection(const HeaderBlock& block, const HeaderSection& section,
                      const std::string& title) {
        if (section.count == 0) return;
        m_out += "\n/* ";
        m_out += title;
        m_out += " */\n";
        writeSectionNotes(block, section);
        forEachMacro(m_model, section, [&](const PlannedMacro& macro) {
            if (macro.kind == MacroSource::PARAMETER) {
                const ExportParameter& p = m_model.modules[section.module].parameters[macro.item];
                if (!p.number.valid) return writeUnreadable(block, section, macro, p);
            }
            writeMacro(block, section, macro);
        });
    }

    // The notes of a module's section, below its title (none for the FPGA's).
    void writeSectionNotes(const HeaderBlock& block, const HeaderSection& section) {
        if (&section == &block.fpga) return;
        const std::uint32_t index = static_cast<std::uint32_t>(&section - block.sections.data());
        auto n = std::lower_bound(
            block.notes.begin(), block.notes.end(), index,
            [](const HeaderNote& note, std::uint32_t s) { return note.section < s; });
        for (; n != block.notes.end() && n->section == index; ++n) writeNote(block, *n);
    }

    // The notes of ranges whose modules have no section in the block, after its sections.
    void writeUnplacedNotes(const HeaderBlock& block) {
        auto n = std::lower_bound(
            block.notes.begin(), block.notes.end(), HeaderNote::NO_SECTION,
            [](const HeaderNote& note, std::uint32_t s) { return note.section < s; });
        if (n == block.notes.end()) return;
        m_out += "\n/* Ranges of modules without macros here */\n";
        for (; n != block.notes.end(); ++n) writeNote(block, *n);
    }

    // "Behind bridge periph_bridge (0x44A00000-0x44AFFFFF): spi0 BASEADDR 0x44A10000-0x44A1FFFF"
    // or, as memmap says it, "Passed over: spi_flash C_BASEADDR 0x44A10000..0x44A1FFFF: REASON
    // (no _BASE, _HIGH or _SIZE)".
    void writeNote(const HeaderBlock& block, const HeaderNote& note) {
        const MemoryMap& map = m_model.processors[block.processor].map;
        auto text = [](const std::string& t) { return commentText(t.empty() ? "-" : t); };
        m_out += "/* ";
        if (note.kind == HeaderNote::BEHIND_BRIDGE) {
            const MapRange& r = map.ranges[note.item];
            const MapRange& bridge = map.ranges[r.behind];
            m_out += "Behind bridge " + text(bridge.module) + " (" + hex32(bridge.base) + "-" +
                     hex32(bridge.high) + "): " + text(r.module) + " " + text(r.rangeId) + " " +
                     hex32(r.base) + "-" + hex32(r.high);
        } else {
            const PassedOverRange& p = map.passedOver[note.item];
            m_out += "Passed over: " + text(p.module) + " " + text(p.baseName) + " " +
                     text(p.baseText) + ".." + text(p.highText) + ": " + commentText(p.reason) +
                     " (no _BASE, _HIGH or _SIZE)";
        }
        m_out += " */\n";
    }

    // A parameter written like a number that is none: said where its macro would stand.
    void writeUnreadable(const HeaderBlock& block, const HeaderSection& section,
                         const PlannedMacro& macro, const ExportParameter& p) {
        m_out += "/* ";
        m_out += section.stem;
        m_out += '_';
        appendMacroTail(m_out, m_plan, block, section, macro);
        m_out += ": ";
        m_out += commentText(std::string(p.name));
        m_out += " is \"";
        m_out += commentText(std::string(p.value));
        m_out += "\", not a number; no macro */\n";
    }

    void appendValue(const HeaderBlock& block, const HeaderSection& section,
                     const PlannedMacro& s) {
        switch (s.kind) {
            case MacroSource::GUARD: break;
            case MacroSource::FPGA: {
                static std::string ExportModel::*const FIELDS[] = {
                    &ExportModel::architecture, &ExportModel::device, &ExportModel::package,
                    &ExportModel::speedGrade};
                m_out += stringLiteral(m_model.*FIELDS[s.detail]);
                break;
            }
            case MacroSource::RANGE: {
                const MapRange& r = m_model.processors[block.processor].map.ranges[s.item];
                if (s.detail == 0) {
                    appendHexLiteral(m_out, r.base);
                } else if (s.detail == 1) {
                    appendHexLiteral(m_out, r.high);
                } else {
                    const std::uint64_t size = r.size;
                    appendHexLiteral(m_out, size);
                    m_out += " /* ";
                    m_out += humanSize(size);
                    m_out += " */";
                }
                break;
            }
            case MacroSource::EXISTS: m_out += '1'; break;
            case MacroSource::MEMORY_CLASS:
                m_out += stringLiteral(m_model.modules[section.module].memoryClass);
                break;
            case MacroSource::PARAMETER:
                appendIntegerLiteral(m_out,
                                     m_model.modules[section.module].parameters[s.item].number);
                break;
            case MacroSource::BY_TYPE: appendByTypeValue(block, section, s); break;
        }
    }

    // The count, or the base (with the instance's name), high address or size of instance i.
    void appendByTypeValue(const HeaderBlock& block, const HeaderSection& section,
                           const PlannedMacro& s) {
        const ExportProcessor& p = m_model.processors[block.processor];
        const TypeInstances& t = p.byType[section.module];
        if (s.detail == 0) {
            appendDecimal(m_out, t.ranges.size());
            return;
        }
        const MapRange& r = p.map.ranges[t.ranges[s.item]];
        if (s.detail == 1) {
            appendHexLiteral(m_out, r.base);
            m_out += " /* ";
            m_out += commentText(r.module);
            m_out += " */";
        } else if (s.detail == 2) {
            appendHexLiteral(m_out, r.high);
        } else {
            appendHexLiteral(m_out, r.size);
        }
    }

    const HeaderPlan& m_plan;
    const ExportModel& m_model;
    std::string& m_out;
};

}  // namespace

void writeCHeader(const HeaderPlan& plan, TextSink& sink) {
    const std::string& guard = plan.guard;
    sink.text() += "/* Generated by tarvo-hwdb gen from " + commentText(plan.model->source) +
                   ". Do not edit. */\n#ifndef " + guard + "\n#define " + guard + "\n";
    std::size_t total = 0;
    for (const HeaderBlock& b : plan.blocks) total += b.macros;
    const std::vector<std::size_t> cuts = pieceCuts(plan.blocks);
    const unsigned threads = total < 20000 ? 1 : pieceThreads();
    renderPiecesInOrder(
        cuts.size() - 1, threads, 2 * threads,
        [&](std::size_t k, std::string& text) {
            BlockWriter(plan, text)
                .write(plan.blocks.data() + cuts[k], plan.blocks.data() + cuts[k + 1]);
        },
        sink);
    sink.text() += "\n#endif /* " + guard + " */\n";
    sink.spill();
}

std::string renderCHeader(const ExportModel& model, const HeaderOptions& options) {
    std::string out;
    StringSink sink(out);
    writeCHeader(planCHeader(model, options), sink);
    return out;
}

}  // namespace Tool
}  // namespace TarvoHwDb
