/*
 * Turns the changes a diff finds into text lines or one JSON document, keeping no list of them. On
 * the text path `add` builds a line with `changeLine`, which joins `subject` (what changed) and
 * `valueText` (each side). On the JSON path `add` sends the object from `changeToJson` and
 * `valueJson` through `dumped`. Both paths switch on a value's shape, so a new shape needs a case
 * in each. Either writer needs its `add` calls first and then one `finish`, which writes the
 * ending from the counts.
 */
#include "diff/DiffOutput.h"

#include "design/DesignModel.h"

namespace TarvoHwDb {
namespace Tool {

using nlohmann::json;

namespace {

// A text as one line, with "" standing for the empty text so that it stays visible.
std::string shown(const std::string& s) {
    return s.empty() ? "\"\"" : cell(s);
}

std::string addresses(const MapRange& r) {
    // An invalid range shows the texts its addresses were written as, plus the problem, instead of
    // the numeric fields.
    if (!r.valid)
        return shown(r.baseText) + ".." + shown(r.highText) + " (invalid: " + cell(r.problem) + ")";
    return hex32(r.base) + ".." + hex32(r.high) + " (" + humanSize(r.size) + ")";
}

std::string rangeAttributes(const MapRange& r) {
    return std::string(rangeTypeName(r.rangeType)) + " " + accessTypeName(r.accessType) + " " +
           accessPermName(r.accessPerm);
}

// Leaves base, high address and size out, so a range that only moved still counts as having the
// same attributes.
bool sameAttributes(const MapRange& a, const MapRange& b) {
    return a.rangeType == b.rangeType && a.accessType == b.accessType &&
           a.accessPerm == b.accessPerm;
}

std::string rangeText(const MapRange& r, bool withAttributes) {
    return addresses(r) + (withAttributes ? " " + rangeAttributes(r) : "");
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + shown(item);
    return out;
}

std::string valueText(const Change& c, const DiffValue& v) {
    switch (v.shape) {
        case DiffValue::NONE: return "";
        case DiffValue::TEXT: return shown(v.text);
        case DiffValue::MODULE:
            return shown(v.module.type) + " " + shown(v.module.version) + " " +
                   shown(v.module.moduleClass);
        case DiffValue::RANGE: {
            // Finds the opposite side by address, not by content, so `v` must be a reference to
            // one of `c`'s own two values. A copy of the old value would be compared with itself
            // and lose its attributes.
            const DiffValue& other = &v == &c.oldValue ? c.newValue : c.oldValue;
            // Attributes appear when the range stands alone (added or removed) or when they differ
            // between the sides; a plain move shows just the addresses.
            bool attributes =
                other.shape != DiffValue::RANGE || !sameAttributes(v.range, other.range);
            return rangeText(v.range, attributes);
        }
        case DiffValue::MAP:
            return "processor with " + plural(v.peripheralCount, "peripheral", "peripherals") +
                   ", " + plural(v.rangeCount, "range", "ranges");
        case DiffValue::LIST:
            return v.list.empty() ? "reaches no processor" : "reaches " + joined(v.list);
    }
    return "";
}

// What the change is about: "uart0 C_BAUDRATE", "kv_cpu0 range dram0 BASEADDR", "device".
std::string subject(const Change& c) {
    std::string s = c.hasInstance ? shown(c.instance) : "";
    auto add = [&s](const std::string& part) { s += (s.empty() ? "" : " ") + part; };
    if (c.field == "ranges") {
        // The new side names the range when it has one; for a removed range only the old side
        // does.
        const MapRange& r =
            c.newValue.shape == DiffValue::RANGE ? c.newValue.range : c.oldValue.range;
        // An empty range id becomes "-", while an empty module name becomes a pair of quotes.
        add("range " + shown(r.module) + " " + (r.rangeId.empty() ? "-" : cell(r.rangeId)));
    } else if (c.field == "peripherals") {
        add("peripheral");
    } else if (!c.field.empty()) {
        add(shown(c.field));
    }
    return s;
}

std::string changeLine(const Change& c) {
    // Moved and resized changes share "~" with changed ones.
    const char marker = c.type == CHANGE_ADDED ? '+' : c.type == CHANGE_REMOVED ? '-' : '~';
    std::string line = std::string(1, marker) + " " + diffKindName(c.kind) + " " + subject(c);
    // For these fields the value reads on from the subject without a colon: field "peripherals"
    // with the text uart0 ends in "peripheral uart0".
    const bool listOnly = c.field == "peripherals" || c.field == "reaches";
    if (c.type == CHANGE_ADDED || c.type == CHANGE_REMOVED) {
        const DiffValue& v = c.type == CHANGE_ADDED ? c.newValue : c.oldValue;
        line += (listOnly ? " " : ": ") + valueText(c, v);
        if (!c.renamePartner.empty())
            line += std::string(" (likely renamed ") + (c.type == CHANGE_ADDED ? "from " : "to ") +
                    shown(c.renamePartner) + ")";
        return line;
    }
    // The type word is left out for a plain change, since "~" already says it, but ranges always
    // carry it to tell changed from moved and resized.
    if (c.type != CHANGE_CHANGED || c.field == "ranges")
        line += std::string(" ") + changeTypeName(c.type);
    return line + ": " + valueText(c, c.oldValue) + " -> " + valueText(c, c.newValue);
}

// Texts go in unaltered, without the quoting of empty ones that the text lines use. An empty list
// stays an array, distinct from the null of a side that has no value.
json valueJson(const DiffValue& v) {
    switch (v.shape) {
        case DiffValue::NONE: return nullptr;
        case DiffValue::TEXT: return v.text;
        case DiffValue::MODULE:
            return {{"type", v.module.type},
                    {"version", v.module.version},
                    {"class", v.module.moduleClass}};
        case DiffValue::RANGE:
            // An invalid range has null for base, high and size, so a reader can't take them for
            // real addresses; the written texts are kept either way.
            return {{"module", v.range.module},
                    {"range", v.range.rangeId},
                    {"base", v.range.valid ? json(v.range.base) : json(nullptr)},
                    {"high", v.range.valid ? json(v.range.high) : json(nullptr)},
                    {"size", v.range.valid ? json(v.range.size) : json(nullptr)},
                    {"base_text", v.range.baseText},
                    {"high_text", v.range.highText},
                    {"valid", v.range.valid},
                    {"problem", v.range.valid ? json(nullptr) : json(v.range.problem)},
                    {"kind", rangeTypeName(v.range.rangeType)},
                    {"access", accessTypeName(v.range.accessType)},
                    {"permission", accessPermName(v.range.accessPerm)}};
        case DiffValue::MAP: return {{"peripherals", v.peripheralCount}, {"ranges", v.rangeCount}};
        case DiffValue::LIST: return v.list;
    }
    return nullptr;
}

std::string dumped(const json& value, bool pretty, const char* indent) {
    // Bytes that are not valid UTF-8 are replaced, where the library's default handler would throw
    // in the middle of the output.
    std::string text = value.dump(pretty ? 2 : -1, ' ', false, json::error_handler_t::replace);
    if (!pretty) return text;
    std::string out;
    for (char c : text) {
        out += c;
        // Line breaks inside strings are escaped by `dump`, so each one found here is layout and
        // can be indented. The first line gets no indent; the caller has already placed it.
        if (c == '\n') out += indent;
    }
    return out;
}

}  // namespace

json changeToJson(const Change& c) {
    return {{"kind", diffKindName(c.kind)},
            {"change", changeTypeName(c.type)},
            {"instance", c.hasInstance ? json(c.instance) : json(nullptr)},
            {"field", c.field.empty() ? json(nullptr) : json(c.field)},
            {"old", valueJson(c.oldValue)},
            {"new", valueJson(c.newValue)},
            {"likely_rename", c.renamePartner.empty() ? json(nullptr) : json(c.renamePartner)}};
}

DiffTextWriter::DiffTextWriter(std::ostream& out, const Style& style, std::string oldFile,
                               std::string newFile)
    : m_out(out), m_style(style), m_oldFile(std::move(oldFile)), m_newFile(std::move(newFile)) {}

void DiffTextWriter::add(const Change& change) {
    // The file names wait for the first change, so a diff without any prints just "no changes".
    if (!m_started) {
        m_out << m_style.bold("--- " + cell(m_oldFile)) << "\n"
              << m_style.bold("+++ " + cell(m_newFile)) << "\n";
        m_started = true;
    }
    std::string line = changeLine(change);
    if (change.type == CHANGE_ADDED)
        line = m_style.green(line);
    else if (change.type == CHANGE_REMOVED)
        line = m_style.red(line);
    else
        line = m_style.yellow(line);
    m_out << line << "\n";
}

void DiffTextWriter::finish(const DiffCounts& counts) {
    if (counts.total() == 0) {
        m_out << "no changes\n";
        return;
    }
    // Likely renames stay outside the total: 2 added, 1 removed and 1 likely rename give "3
    // changes: 2 added, 1 removed, 0 changed, 1 likely rename".
    std::string line = plural(counts.total(), "change", "changes") + ": " +
                       std::to_string(counts.added) + " added, " + std::to_string(counts.removed) +
                       " removed, " + std::to_string(counts.changed) + " changed";
    if (counts.renames) line += ", " + plural(counts.renames, "likely rename", "likely renames");
    m_out << m_style.bold(line) << "\n";
}

DiffJsonWriter::DiffJsonWriter(std::ostream& out, bool pretty, std::string oldFile,
                               std::string newFile, const DiffOptions& options)
    : m_out(out),
      m_pretty(pretty),
      m_oldFile(std::move(oldFile)),
      m_newFile(std::move(newFile)),
      m_only(json::array()) {
    // `m_only` starts as an array, so it prints as [] rather than null if no kind is selected.
    // Kinds follow enum order.
    for (int k = 0; k < DIFF_KIND_COUNT; ++k)
        if (options.kinds[k]) m_only.push_back(diffKindName(DiffKind(k)));
    // The document is opened on construction, so `finish` is needed even when no change arrives.
    m_out << (m_pretty ? "{\n  \"changes\": [" : "{\"changes\":[");
}

void DiffJsonWriter::add(const Change& change) {
    // The comma goes before each change but the first, as `add` can't know which one is last.
    if (!m_first) m_out << ",";
    m_first = false;
    if (m_pretty) m_out << "\n    ";
    m_out << dumped(changeToJson(change), m_pretty, "    ");
}

void DiffJsonWriter::writeMember(const char* key, const json& value, bool last) {
    m_out << (m_pretty ? "\n  " : "") << json(key).dump() << (m_pretty ? ": " : ":")
          << dumped(value, m_pretty, "  ") << (last ? "" : ",");
}

void DiffJsonWriter::finish(const DiffCounts& counts) {
    // With no changes the bracket closes on the same line, giving "[]" in both layouts.
    m_out << (m_pretty && !m_first ? "\n  ]," : "],");
    // These members are streamed one by one, so nothing sorts them: a new key must be put in its
    // sorted place by hand, and only the final call passes true to drop the comma.
    writeMember("new", m_newFile, false);
    writeMember("old", m_oldFile, false);
    writeMember("only", m_only, false);
    writeMember("schema_version", DIFF_SCHEMA_VERSION, false);
    writeMember("summary",
                {{"changes", counts.total()},
                 {"added", counts.added},
                 {"removed", counts.removed},
                 {"changed", counts.changed},
                 {"likely_renames", counts.renames}},
                true);
    m_out << (m_pretty ? "\n}\n" : "}\n");
}

}  // namespace Tool
}  // namespace TarvoHwDb
