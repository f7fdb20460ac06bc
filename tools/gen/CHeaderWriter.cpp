#include "gen/CHeaderWriter.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <thread>

#include "commands/Command.h"
#include "gen/ExportNames.h"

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

// What a macro stands for, kept to name both sides of a collision: 16 bytes, as a large
// design's header holds a million macros.
struct Source {
    enum Kind : std::uint8_t { GUARD, FPGA, RANGE, EXISTS, MEMORY_CLASS, PARAMETER };
    const void* object = nullptr;  // the RangeRow, ExportModule or ExportParameter
    std::uint32_t processor = 0;   // index into ExportModel::processors
    Kind kind = GUARD;
    std::uint8_t detail = 0;  // which FPGA text, which part of a range
};

const char* const FPGA_FIELDS[] = {"architecture", "device", "package", "speed grade"};
const char* const RANGE_PARTS[] = {"base", "high address", "size"};

Source sourceOf(Source::Kind kind, std::uint32_t cpu, const void* object) {
    Source s;
    s.kind = kind;
    s.processor = cpu;
    s.object = object;
    return s;
}

const ExportModule& moduleOwning(const ExportModel& model, const ExportParameter* param) {
    for (const ExportModule& m : model.modules)
        if (!m.parameters.empty() && param >= &m.parameters.front() &&
            param <= &m.parameters.back())
            return m;
    return model.modules.front();
}

std::string describe(const ExportModel& model, const Source& s) {
    std::string what;
    switch (s.kind) {
        case Source::GUARD: return "the include guard";
        case Source::FPGA: what = std::string("the FPGA ") + FPGA_FIELDS[s.detail]; break;
        case Source::RANGE:
            what = std::string("the ") + RANGE_PARTS[s.detail] + " of range " +
                   rangeLabel(*static_cast<const RangeRow*>(s.object));
            break;
        case Source::EXISTS:
        case Source::MEMORY_CLASS: {
            const ExportModule& m = *static_cast<const ExportModule*>(s.object);
            what = std::string(s.kind == Source::EXISTS ? "the presence" : "the memory class") +
                   " of module " + commentText(m.instance);
            break;
        }
        case Source::PARAMETER: {
            const ExportParameter* param = static_cast<const ExportParameter*>(s.object);
            what = "parameter " + commentText(moduleOwning(model, param).instance) + "." +
                   commentText(std::string(param->name));
            break;
        }
    }
    return what + " of " + commentText(model.processors[s.processor].row.instance);
}

[[noreturn]] void collision(const ExportModel& model, const std::string& name, const Source& first,
                            const Source& second) {
    throw ToolError(EXIT_FAILED, model.inputName + ": header name " + name + " stands for both " +
                                     describe(model, first) + " and " + describe(model, second));
}

// Every name is a stem checked here followed by "_" and upper-case letters, digits and "_".
void checkSymbol(const ExportModel& model, const std::string& name, const Source& source) {
    if (!isSymbolName(name))
        throw ToolError(EXIT_FAILED, model.inputName + ": header name '" + commentText(name) +
                                         "' for " + describe(model, source) +
                                         " is no C identifier (give --prefix a leading letter)");
}

// The macros of one module (or of the FPGA): every name begins with stem and "_".
struct Section {
    std::string stem;
    const ExportModule* module = nullptr;  // null for the FPGA section
    std::vector<const RangeRow*> ranges;
    std::vector<std::string> rangeStems;
    bool shared = false;  // another section's names may equal some of these
};

// One processor's part of the header.
struct Block {
    std::uint32_t processor = 0;
    Section fpga;
    std::vector<Section> sections;  // by stem
    std::size_t macros = 0;         // about how many
};

// A name of a shared section, claimed once the blocks are put together.
struct PendingClaim {
    std::size_t offset, length;  // in the text of the blocks it was rendered with
    Source source;
};

// A macro of the section being rendered: its name and its value (with any comment) in the
// section's text.
struct Macro {
    std::size_t name, nameLength, value, valueLength;
    Source source;
};

// Renders a run of blocks into text of its own; each run can go on a thread of its own.
class BlockRenderer {
public:
    explicit BlockRenderer(const ExportModel& model) : m_model(model) {}

    void render(const Block* begin, const Block* end) {
        std::size_t macros = 0;
        for (const Block* b = begin; b != end; ++b) macros += b->macros;
        m_out.reserve(56 * macros);
        for (const Block* b = begin; b != end; ++b) renderBlock(*b);
    }
    std::string& text() { return m_out; }
    const std::vector<PendingClaim>& claims() const { return m_claims; }

private:
    void renderBlock(const Block& block) {
        const ExportProcessor& p = m_model.processors[block.processor];
        m_out += "\n/* Processor " + commentText(p.row.instance) + ": " + commentText(p.row.type) +
                 " " + commentText(p.row.version) + " */\n";
        fpgaMacros(block.fpga.stem, block.processor);
        flushSection("FPGA", block.fpga.shared);
        for (const Section& s : block.sections) {
            for (std::size_t i = 0; i < s.ranges.size(); ++i)
                rangeMacros(block.processor, s.rangeStems[i], *s.ranges[i]);
            moduleMacros(block.processor, s.stem, *s.module);
            const ExportModule& m = *s.module;
            flushSection(commentText(m.instance) +
                             (m.exists ? ": " + commentText(m.type) + " " + commentText(m.version)
                                       : ": no module of the design has this name"),
                         s.shared);
        }
    }

    // Adds the macro named m_name with value (and comment) to the section.
    void add(const std::string& value, const Source& source, const char* comment = nullptr) {
        Macro m;
        m.source = source;
        m.name = m_text.size();
        m.nameLength = m_name.size();
        m_text += m_name;
        m.value = m_text.size();
        m_text += value;
        if (comment) {
            m_text += " /* ";
            m_text += comment;
            m_text += " */";
        }
        m.valueLength = m_text.size() - m.value;
        m_section.push_back(m);
    }

    void setName(const std::string& stem, const char* suffix) {
        m_name = stem;
        m_name += suffix;
    }

    std::string_view text(std::size_t offset, std::size_t length) const {
        return std::string_view(m_text).substr(offset, length);
    }

    // Writes the section's macros by name. Two equal names of the section are a collision;
    // the names of a shared section are noted for claiming.
    void flushSection(const std::string& title, bool shared) {
        if (m_section.empty()) return;
        std::sort(m_section.begin(), m_section.end(), [&](const Macro& a, const Macro& b) {
            return text(a.name, a.nameLength) < text(b.name, b.nameLength);
        });
        std::size_t width = 0;
        for (std::size_t i = 0; i < m_section.size(); ++i) {
            const Macro& m = m_section[i];
            const Macro* before = i > 0 ? &m_section[i - 1] : nullptr;
            width = std::max(width, m.nameLength);
            if (before && text(m.name, m.nameLength) == text(before->name, before->nameLength))
                collision(m_model, std::string(text(m.name, m.nameLength)), before->source,
                          m.source);
        }
        m_out += "\n/* ";
        m_out += title;
        m_out += " */\n";
        for (const Macro& m : m_section) {
            m_out += "#define ";
            if (shared) m_claims.push_back(PendingClaim{m_out.size(), m.nameLength, m.source});
            m_out += text(m.name, m.nameLength);
            m_out.append(width + 1 - m.nameLength, ' ');
            m_out += text(m.value, m.valueLength);
            m_out += '\n';
        }
        m_section.clear();
        m_text.clear();
    }

    void fpgaMacros(const std::string& fpga, std::uint32_t cpu) {
        static const struct {
            const char* suffix;
            std::string ExportModel::*text;
        } FIELDS[] = {{"_ARCHITECTURE", &ExportModel::architecture},
                      {"_DEVICE", &ExportModel::device},
                      {"_PACKAGE", &ExportModel::package},
                      {"_SPEED_GRADE", &ExportModel::speedGrade}};
        for (std::uint8_t i = 0; i < 4; ++i) {
            Source source = sourceOf(Source::FPGA, cpu, nullptr);
            source.detail = i;
            setName(fpga, FIELDS[i].suffix);
            checkSymbol(m_model, m_name, source);
            add(stringLiteral(m_model.*FIELDS[i].text), source);
        }
    }

    void rangeMacros(std::uint32_t cpu, const std::string& stem, const RangeRow& r) {
        if (r.module.empty())
            throw ToolError(EXIT_FAILED, m_model.inputName + ": range " + rangeLabel(r) + " of " +
                                             commentText(m_model.processors[cpu].row.instance) +
                                             " names no module, so it has no name in the header");
        if (r.high < r.base)
            throw ToolError(EXIT_FAILED, m_model.inputName + ": range " + rangeLabel(r) + " of " +
                                             commentText(m_model.processors[cpu].row.instance) +
                                             " ends at " + hex32(r.high) + ", below its base " +
                                             hex32(r.base));
        std::uint64_t size = r.size;
        Source source = sourceOf(Source::RANGE, cpu, &r);
        checkSymbol(m_model, stem, source);
        setName(stem, "_BASE");
        add(hexLiteral(r.base), source);
        source.detail = 1;
        setName(stem, "_HIGH");
        add(hexLiteral(r.high), source);
        source.detail = 2;
        setName(stem, "_SIZE");
        add(hexLiteral(size), source, humanSize(size).c_str());
    }

    // "STEM_BAUDRATE" for "C_BAUDRATE": the parameter's name without "C_", in symbol letters.
    void setParameterName(const std::string& stem, std::string_view name) {
        std::size_t from =
            name.size() >= 2 && (name[0] == 'C' || name[0] == 'c') && name[1] == '_' ? 2 : 0;
        setName(stem, "_");
        for (std::size_t i = from; i < name.size(); ++i) {
            char c = name[i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
                c = '_';
            m_name += c;
        }
    }

    void moduleMacros(std::uint32_t cpu, const std::string& stem, const ExportModule& m) {
        if (!m.exists) return;
        Source source = sourceOf(Source::EXISTS, cpu, &m);
        checkSymbol(m_model, stem, source);
        setName(stem, "_EXISTS");
        add("1", source);
        if (m.memoryClass != "OTHER" || m.moduleClass == "MEMORY_CNTLR") {
            source.kind = Source::MEMORY_CLASS;
            setName(stem, "_MEMORY_CLASS");
            add(stringLiteral(m.memoryClass), source);
        }
        for (const ExportParameter& param : m.parameters) {
            if (!param.number.valid || param.shadowed) continue;
            setParameterName(stem, param.name);
            if (m_name.size() == stem.size() + 1) continue;  // the name was only "C_"
            add(integerLiteral(param.number), sourceOf(Source::PARAMETER, cpu, &param));
        }
    }

    const ExportModel& m_model;
    std::string m_out;
    std::vector<PendingClaim> m_claims;
    std::string m_name;            // the macro being added
    std::string m_text;            // names and values of the section being rendered
    std::vector<Macro> m_section;  // its macros
};

class HeaderBuilder {
public:
    HeaderBuilder(const ExportModel& model, const HeaderOptions& options)
        : m_model(model), m_options(options) {}

    TextPieces build() {
        std::string guard = joinSymbol(guardPrefix(), symbolText(stem(m_model.source))) + "_H";
        checkSymbol(m_model, guard, Source());
        std::vector<Block> blocks;
        for (std::size_t i = 0; i < m_model.processors.size(); ++i) blocks.push_back(blockOf(i));
        bool guardShared = markSharedStems(blocks, guard);
        std::vector<BlockRenderer> runs = renderRuns(blocks);

        // The names of shared sections, copied out of the pieces, claimed in output order.
        std::string claimed;
        NameRegistry names(claimed, 64);
        std::vector<Source> sources;
        auto claim = [&](const std::string& text, std::size_t offset, std::size_t length,
                         const Source& source) {
            std::size_t at = claimed.size();
            claimed.append(text, offset, length);
            std::uint32_t held =
                names.claim(at, length, static_cast<std::uint32_t>(sources.size()));
            if (held != NameRegistry::FREE)
                collision(m_model, claimed.substr(at, length), sources[held], source);
            sources.push_back(source);
        };
        if (guardShared) claim(guard, 0, guard.size(), Source());
        TextPieces pieces(1, "/* Generated by tarvo-hwdb gen from " + commentText(m_model.source) +
                                 ". Do not edit. */\n#ifndef " + guard + "\n#define " + guard +
                                 "\n");
        for (BlockRenderer& run : runs) {
            for (const PendingClaim& c : run.claims())
                claim(run.text(), c.offset, c.length, c.source);
            pieces.push_back(std::move(run.text()));
        }
        pieces.push_back("\n#endif /* " + guard + " */\n");
        return pieces;
    }

private:
    static std::string stem(const std::string& file) {
        std::size_t dot = file.find_last_of('.');
        return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
    }

    bool several() const { return m_model.processors.size() > 1; }

    std::string guardPrefix() const {
        if (m_options.prefixGiven) return symbolText(m_options.prefix);
        return m_model.processors.empty() ? "" : symbolText(m_model.processors[0].row.instance);
    }

    std::string blockPrefix(const ExportProcessor& p) const {
        std::string cpu = symbolText(p.row.instance);
        if (!m_options.prefixGiven) return cpu;
        std::string given = symbolText(m_options.prefix);
        return several() ? joinSymbol(given, cpu) : given;
    }

    // One section per module, by the name its macros carry; a range repeated with the same id
    // and addresses (the same memory through two ports) gives its macros once.
    Block blockOf(std::size_t index) const {
        const ExportProcessor& p = m_model.processors[index];
        Block block;
        block.processor = static_cast<std::uint32_t>(index);
        const std::string prefix = blockPrefix(p);
        block.fpga.stem = joinSymbol(prefix, "FPGA");
        block.macros = 4 + 3 * p.map.ranges.size();
        std::vector<std::string> stems = rangeStems(p.map);
        std::vector<Section>& sections = block.sections;
        std::map<std::string, std::size_t> byInstance;
        for (std::size_t m : p.modules) {
            const ExportModule& module = m_model.modules[m];
            byInstance[module.instance] = sections.size();
            sections.emplace_back();
            sections.back().stem = joinSymbol(prefix, symbolText(module.instance));
            sections.back().module = &module;
            block.macros += 2 + module.parameters.size();
        }
        for (std::size_t i = 0; i < p.map.ranges.size(); ++i) {
            const RangeRow& r = p.map.ranges[i];
            Section& s = sections[byInstance[r.module]];
            bool repeated = std::any_of(s.ranges.begin(), s.ranges.end(), [&](const RangeRow* o) {
                return o->rangeId == r.rangeId && o->base == r.base && o->high == r.high;
            });
            if (repeated) continue;
            s.ranges.push_back(&r);
            s.rangeStems.push_back(joinSymbol(prefix, stems[i]));
        }
        std::stable_sort(sections.begin(), sections.end(),
                         [](const Section& a, const Section& b) { return a.stem < b.stem; });
        return block;
    }

    // Names of two sections can be equal only when the stems are equal or one stem and "_"
    // begin the other ("UART" and "UART_0"); only such sections (and the guard, when a stem
    // and "_" begin it) have their names claimed. The names within a section are compared
    // when it is sorted. Returns whether the guard must be claimed.
    static bool markSharedStems(std::vector<Block>& blocks, const std::string& guard) {
        std::vector<std::pair<std::string_view, bool*> > stems;
        bool guardShared = false;
        stems.emplace_back(guard, &guardShared);
        for (Block& b : blocks) {
            stems.emplace_back(b.fpga.stem, &b.fpga.shared);
            for (Section& s : b.sections) stems.emplace_back(s.stem, &s.shared);
        }
        std::sort(stems.begin(), stems.end());
        for (std::size_t i = 0; i < stems.size(); ++i) {
            std::string_view stem = stems[i].first;
            // Whatever stem begins (or equals) follows it in order, before anything else.
            for (std::size_t j = i + 1; j < stems.size(); ++j) {
                std::string_view other = stems[j].first;
                if (other.compare(0, stem.size(), stem) != 0) break;
                if (other.size() == stem.size() || other[stem.size()] == '_')
                    *stems[i].second = *stems[j].second = true;
            }
        }
        return guardShared;
    }

    // The blocks in a few runs of about equal size, rendered side by side; a failure of the
    // earliest run that fails is passed on. The split depends on the model alone, so the
    // outcome does too.
    std::vector<BlockRenderer> renderRuns(const std::vector<Block>& blocks) const {
        std::size_t total = 0;
        for (const Block& b : blocks) total += b.macros;
        const std::size_t RUNS = total < 20000 ? 1 : 4;
        std::vector<std::size_t> cuts(1, 0);
        std::size_t sum = 0;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            sum += blocks[i].macros;
            if (cuts.size() < RUNS && sum * RUNS >= total * cuts.size()) cuts.push_back(i + 1);
        }
        cuts.push_back(blocks.size());
        std::vector<BlockRenderer> runs(cuts.size() - 1, BlockRenderer(m_model));
        std::vector<std::exception_ptr> failures(runs.size());
        std::vector<std::thread> threads;
        for (std::size_t r = 0; r < runs.size(); ++r)
            threads.emplace_back([&, r] {
                try {
                    runs[r].render(blocks.data() + cuts[r], blocks.data() + cuts[r + 1]);
                } catch (...) {
                    failures[r] = std::current_exception();
                }
            });
        for (std::thread& t : threads) t.join();
        for (const std::exception_ptr& f : failures)
            if (f) std::rethrow_exception(f);
        return runs;
    }

    const ExportModel& m_model;
    const HeaderOptions& m_options;
};

}  // namespace

bool isUsablePrefix(const std::string& prefix) {
    return prefix.empty() || isSymbolName(symbolText(prefix));
}

TextPieces renderCHeaderPieces(const ExportModel& model, const HeaderOptions& options) {
    return HeaderBuilder(model, options).build();
}

std::string renderCHeader(const ExportModel& model, const HeaderOptions& options) {
    return joined(renderCHeaderPieces(model, options));
}

}  // namespace Tool
}  // namespace TarvoHwDb
