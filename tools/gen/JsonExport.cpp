#include "gen/JsonExport.h"

#include <charconv>
#include <cstdio>

#include "output/PiecesInOrder.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// The length of the well-formed UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        length = 3;
    else if (c >= 0xF0 && c <= 0xF4)
        length = 4;
    else
        return 0;
    if (c == 0xE0) low = 0xA0;   // no overlong forms
    if (c == 0xED) high = 0x9F;  // no surrogates
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    if (i + length > s.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if (d < (k == 1 ? low : 0x80) || d > (k == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

// Streams one indented document into a string: nothing is built in between, so a design of
// ten thousand modules costs one pass, split over threads. The other commands' small documents
// go through nlohmann::json; for this one (45 MB for the 67 MB benchmark description) building
// that tree and dumping it costs about 0.3 s more on one thread, and the tree's memory, which
// would put gen past its budget against check.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : m_out(out) {}
    // A writer that goes on inside depth open brackets of another one, as if it had written
    // what that one wrote (first: nothing yet in the innermost), so that pieces of one
    // document can be written apart and joined.
    JsonWriter(std::string& out, std::size_t depth, bool first)
        : m_out(out), m_empty(depth, false) {
        if (depth) m_empty.back() = first;
    }
    // A writer that goes on where other stopped, into out.
    JsonWriter(std::string& out, const JsonWriter& other)
        : m_out(out),
          m_empty(other.m_empty),
          m_inlineFrom(other.m_inlineFrom),
          m_afterKey(other.m_afterKey) {}
    std::size_t depth() const { return m_empty.size(); }
    // Something was written inside the innermost bracket by a writer that went on for this one.
    void continued() { m_empty.back() = false; }

    void beginObject() { open('{'); }
    // An object on one line, for the many small ones (a parameter).
    void beginInlineObject() {
        open('{');
        m_inlineFrom = m_empty.size();
    }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    void key(const char* name) {
        item();
        m_out += '"';
        m_out += name;
        m_out += "\": ";
        m_afterKey = true;
    }
    void value(std::string_view text) {
        item();
        m_out += '"';
        escape(text);
        m_out += '"';
    }
    void value(std::uint64_t number) {
        item();
        decimal(number);
    }
    void value(const ParsedNumber& number) {
        if (!number.valid) return null();
        item();
        if (number.negative) m_out += '-';
        decimal(number.magnitude);
    }
    void value(bool flag) {
        item();
        m_out += flag ? "true" : "false";
    }
    void null() {
        item();
        m_out += "null";
    }
    void textOrNull(bool present, const std::string& text) {
        if (present)
            value(text);
        else
            null();
    }
    void strings(const std::vector<std::string>& list) {
        beginArray();
        for (const std::string& s : list) value(s);
        endArray();
    }

private:
    void open(char bracket) {
        item();
        m_out += bracket;
        m_empty.push_back(true);
    }
    void close(char bracket) {
        bool empty = m_empty.back();
        bool inlined = m_empty.size() >= m_inlineFrom;
        m_empty.pop_back();
        if (m_empty.size() < m_inlineFrom) m_inlineFrom = NOT_INLINE;
        if (!empty && !inlined) newline();
        m_out += bracket;
    }
    // Before a value or key: the comma and line break that separate it from the one before.
    void item() {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        if (m_empty.empty()) return;
        bool first = m_empty.back();
        m_empty.back() = false;
        if (m_empty.size() >= m_inlineFrom) {
            if (!first) m_out += ", ";
            return;
        }
        if (!first) m_out += ',';
        newline();
    }
    void decimal(std::uint64_t number) {
        char buffer[24];
        char* end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
        m_out.append(buffer, end);
    }
    void newline() {
        m_out += '\n';
        m_out.append(2 * m_empty.size(), ' ');
    }
    void escape(std::string_view text) {
        std::size_t plain = 0;
        while (plain < text.size()) {
            unsigned char c = static_cast<unsigned char>(text[plain]);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
            ++plain;
        }
        m_out.append(text.data(), plain);
        for (std::size_t i = plain; i < text.size();) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            std::size_t length = utf8Length(text, i);
            if (length == 0) {
                m_out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
                ++i;
                continue;
            }
            if (length > 1) {
                m_out.append(text.data() + i, length);
            } else if (c == '"' || c == '\\') {
                m_out += '\\';
                m_out += static_cast<char>(c);
            } else if (c < 0x20) {
                static const char* const SHORT = "btn\0fr";
                if (c >= 8 && c <= 13 && c != 11) {
                    m_out += '\\';
                    m_out += SHORT[c - 8];
                } else {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    m_out += buffer;
                }
            } else {
                m_out += static_cast<char>(c);
            }
            i += length;
        }
    }

    static const std::size_t NOT_INLINE = ~std::size_t(0);
    std::string& m_out;
    std::vector<bool> m_empty;              // per open bracket: nothing written inside yet
    std::size_t m_inlineFrom = NOT_INLINE;  // depth from which everything stays on one line
    bool m_afterKey = false;
};

void writeFpga(JsonWriter& w, const ExportModel& model) {
    w.beginObject();
    w.key("architecture");
    w.value(model.architecture);
    w.key("device");
    w.value(model.device);
    w.key("package");
    w.value(model.package);
    w.key("speed_grade");
    w.value(model.speedGrade);
    w.endObject();
}

void writeModule(JsonWriter& w, const ExportModule& m) {
    w.beginObject();
    w.key("class");
    w.textOrNull(m.exists, m.moduleClass);
    w.key("exists");
    w.value(m.exists);
    w.key("instance");
    w.value(m.instance);
    w.key("memory_class");
    w.textOrNull(m.exists, m.memoryClass);
    w.key("parameters");
    w.beginArray();
    for (const ExportParameter& p : m.parameters) {
        w.beginInlineObject();
        w.key("name");
        w.value(p.name);
        w.key("number");
        w.value(p.number);
        w.key("value");
        w.value(p.value);
        w.endObject();
    }
    w.endArray();
    w.key("type");
    w.textOrNull(m.exists, m.type);
    w.key("version");
    w.textOrNull(m.exists, m.version);
    w.endObject();
}

void writeRangeRef(JsonWriter& w, const MapRange& r) {
    w.key("base");
    w.value(std::uint64_t(r.base));
    w.key("high");
    w.value(std::uint64_t(r.high));
}

// Another range of the map that the range is related to (its bridge window, the other port of
// its memory), as memmap gives it, or null.
void writeRelatedRange(JsonWriter& w, const char* key, std::size_t other,
                       const std::vector<MapRange>& all) {
    w.key(key);
    if (other == MapRange::NONE) return w.null();
    w.beginObject();
    writeRangeRef(w, all[other]);
    w.key("module");
    w.value(all[other].module);
    w.key("range");
    w.value(all[other].rangeId);
    w.endObject();
}

// The ranges the library's map passes over, with the reason, as memmap gives them.
void writePassedOver(JsonWriter& w, const std::vector<PassedOverRange>& passedOver) {
    w.key("passed_over");
    w.beginArray();
    for (const PassedOverRange& p : passedOver) {
        w.beginObject();
        w.key("base_name");
        w.value(p.baseName);
        w.key("base_text");
        w.value(p.baseText);
        w.key("high_text");
        w.value(p.highText);
        w.key("module");
        w.value(p.module);
        w.key("reason");
        w.value(p.reason);
        w.endObject();
    }
    w.endArray();
}

void writeRange(JsonWriter& w, const MapRange& r, const std::vector<MapRange>& all) {
    w.beginObject();
    w.key("access");
    w.value(std::string(accessTypeName(r.accessType)));
    w.key("base");
    w.value(std::uint64_t(r.base));
    writeRelatedRange(w, "behind", r.behind, all);
    w.key("high");
    w.value(std::uint64_t(r.high));
    w.key("kind");
    w.value(std::string(rangeTypeName(r.rangeType)));
    w.key("memory_class");
    w.textOrNull(!r.memoryClass.empty(), r.memoryClass);
    w.key("module");
    w.value(r.module);
    w.key("overlaps");
    w.beginArray();
    for (std::size_t i : r.overlaps) {
        w.beginObject();
        writeRangeRef(w, all[i]);
        w.key("module");
        w.value(all[i].module);
        w.key("range");
        w.value(all[i].rangeId);
        w.endObject();
    }
    w.endArray();
    writeRelatedRange(w, "paired_with", r.pairedWith, all);
    w.key("permission");
    w.value(std::string(accessPermName(r.accessPerm)));
    w.key("range");
    w.value(r.rangeId);
    w.key("size");
    w.value(r.size);
    w.endObject();
}

// Each module type of the map with its instances in natural order of their names, as the
// header's PREFIX_<TYPE>_INST_<i>_... macros number them.
void writeInstancesByType(JsonWriter& w, const ExportProcessor& p) {
    w.beginArray();
    for (const TypeInstances& t : p.byType) {
        w.beginObject();
        w.key("count");
        w.value(std::uint64_t(t.ranges.size()));
        w.key("instances");
        w.beginArray();
        for (std::size_t i = 0; i < t.ranges.size(); ++i) {
            const MapRange& r = p.map.ranges[t.ranges[i]];
            w.beginObject();
            writeRangeRef(w, r);
            w.key("index");
            w.value(std::uint64_t(i));
            w.key("instance");
            w.value(r.module);
            w.key("range");
            w.value(r.rangeId);
            w.key("size");
            w.value(r.size);
            w.endObject();
        }
        w.endArray();
        w.key("type");
        w.value(t.type);
        w.endObject();
    }
    w.endArray();
}

void writeProcessor(JsonWriter& w, const ExportProcessor& p) {
    w.beginObject();
    w.key("debugged_by");
    w.strings(p.row.debuggedBy);
    w.key("instance");
    w.value(p.row.instance);
    w.key("instances_by_type");
    writeInstancesByType(w, p);
    writePassedOver(w, p.map.passedOver);
    w.key("peripherals");
    w.strings(p.row.peripherals);
    w.key("ranges");
    w.beginArray();
    for (const MapRange& r : p.map.ranges) writeRange(w, r, p.map.ranges);
    w.endArray();
    w.key("type");
    w.value(p.row.type);
    w.key("version");
    w.value(p.row.version);
    w.endObject();
}

// Where the modules (most of the document) are cut into pieces of about PIECE_PARAMETERS
// parameters each, by the model alone: cuts[k] is piece k's first module.
std::vector<std::size_t> moduleCuts(const std::vector<ExportModule>& modules) {
    const std::size_t PIECE_PARAMETERS = 6144;  // about half a megabyte of text
    std::vector<std::size_t> cuts(1, 0);
    std::size_t sum = 0;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        sum += modules[i].parameters.size() + 4;
        if (sum >= PIECE_PARAMETERS && i + 1 < modules.size()) {
            cuts.push_back(i + 1);
            sum = 0;
        }
    }
    cuts.push_back(modules.size());
    return cuts;
}

// The modules in pieces written side by side and handed on in order; the pieces one after
// the other are what one writer would have written.
void writeModules(const ExportModel& model, std::size_t depth, TextSink& sink) {
    const std::vector<ExportModule>& modules = model.modules;
    if (modules.empty()) return;
    const std::vector<std::size_t> cuts = moduleCuts(modules);
    const unsigned threads = modules.size() < 512 ? 1 : pieceThreads();
    renderPiecesInOrder(
        cuts.size() - 1, threads, 2 * threads,
        [&](std::size_t k, std::string& text) {
            const std::size_t begin = cuts[k], end = cuts[k + 1];
            std::size_t parameters = 0;
            for (std::size_t i = begin; i < end; ++i) parameters += modules[i].parameters.size();
            text.reserve(80 * parameters + 256 * (end - begin));
            JsonWriter w(text, depth, begin == 0);
            for (std::size_t i = begin; i < end; ++i) writeModule(w, modules[i]);
        },
        sink);
}

}  // namespace

void writeJsonExport(const ExportModel& model, TextSink& sink) {
    JsonWriter w(sink.text());
    w.beginObject();
    w.key("fpga");
    writeFpga(w, model);
    w.key("modules");
    w.beginArray();
    writeModules(model, w.depth(), sink);
    if (!model.modules.empty()) w.continued();
    JsonWriter rest(sink.text(), w);
    rest.endArray();
    rest.key("processors");
    rest.beginArray();
    for (const ExportProcessor& p : model.processors) {
        writeProcessor(rest, p);
        sink.spillIfFull();
    }
    rest.endArray();
    rest.key("schema_version");
    rest.value(std::uint64_t(EXPORT_SCHEMA_VERSION));
    rest.key("source");
    rest.value(model.source);
    rest.endObject();
    sink.text() += '\n';
    sink.spill();
}

std::string renderJsonExport(const ExportModel& model) {
    std::string out;
    StringSink sink(out);
    writeJsonExport(model, sink);
    return out;
}

}  // namespace Tool
}  // namespace TarvoHwDb
