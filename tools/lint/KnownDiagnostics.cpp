/*
 * Reads, writes and matches the two JSON documents that hold back lint diagnostics. Both are read
 * by one streaming routine, which hands each entry to its own parser and turns a thrown
 * BadDocument into a problem text and false. A baseline is matched by a text key, built the same
 * way from an entry and from a diagnostic, while suppressions are compared field by field. The
 * apply functions take one file at a time and add up their hits in the entries, so the stale and
 * unused notes are right only once every file has been through them.
 */
#include "lint/KnownDiagnostics.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "lint/CheckCatalog.h"
#include "output/DidYouMean.h"

namespace TarvoHwDb {
namespace Tool {

using nlohmann::json;

namespace {

// A shape error in a document: what is wrong, the entry's number from 1 in front.
struct BadDocument {
    std::string what;
};

bool readDocument(const std::string& path, json* out, std::string* problem,
                  const json::parser_callback_t& callback) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *problem = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // Read as it is parsed, never held whole; a stream reads only as far as the document goes.
    *out = json::parse(in, callback, false);
    // Tested before the parse result: a read that fails midway also leaves a broken document, and
    // the read error is the real cause.
    if (in.bad()) {
        *problem = "cannot read " + path;
        return false;
    }
    // The parse runs with exceptions off, so a syntax error comes back as a discarded value.
    if (out->is_discarded()) {
        *problem = path + ": not a JSON document";
        return false;
    }
    return true;
}

// Gives a shared null for an absent key, so that callers handle missing and null as one case. The
// result refers into object or to the static, so it must not outlive object.
const json& member(const json& object, const char* key) {
    static const json null;
    auto found = object.find(key);
    return found == object.end() ? null : *found;
}

// An absent key and a null are alike here: required, they throw "no check (a text)"; optional,
// they give an empty string. A number under an optional key throws "file is not a text or null".
std::string stringOf(const json& object, const char* key, bool required) {
    const json& value = member(object, key);
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null() && !required) return "";
    throw BadDocument{std::string(required ? "no " : "") + key +
                      (required ? " (a text)" : " is not a text or null")};
}

// An empty list is accepted, but an absent or null one throws, so an entry has to say outright
// that it has none.
std::vector<std::string> stringsOf(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_array()) throw BadDocument{std::string("no ") + key + " (a list of texts)"};
    std::vector<std::string> out;
    for (const json& item : value) {
        if (!item.is_string()) throw BadDocument{std::string(key) + " holds something not a text"};
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Refuses a key outside the set, so that a misspelt optional one such as "mesage" stops the read
// instead of passing for absent.
void onlyKeys(const json& object, const std::set<std::string>& keys) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!keys.count(it.key())) throw BadDocument{"unknown key \"" + it.key() + "\""};
}

// The document's list of entries under key, after its schema_version.
const json& entriesOf(const json& document, const char* key) {
    if (!document.is_object()) throw BadDocument{"not a JSON object"};
    onlyKeys(document, {"schema_version", key});
    // A parsed 1 is unsigned and json(1) is signed, but the library compares numbers by value. An
    // absent version is null and fails here too.
    if (member(document, "schema_version") != json(1)) throw BadDocument{"schema_version is not 1"};
    const json& entries = member(document, key);
    if (!entries.is_array()) throw BadDocument{std::string("no ") + key + " (a list)"};
    return entries;
}

// std::unique drops only neighbouring duplicates, hence the sort first: b, a, b becomes a, b, b
// and then a, b.
template <class T>
void sortUnique(std::vector<T>& items) {
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

// ---- subjects as JSON -------------------------------------------------------------------

json subjectJson(const std::string& file, const std::string& check, const DiagnosticSubject& s,
                 std::size_t count) {
    json ranges = json::array();
    for (const RangeName& r : s.ranges)
        ranges.push_back({{"map", r.map}, {"module", r.module}, {"range", r.range}});
    return {{"file", file},
            {"check", check},
            {"instances", s.instances},
            {"ranges", ranges},
            {"names", s.names},
            {"attribute", s.attribute.empty() ? json(nullptr) : json(s.attribute)},
            {"message", s.unplaced.empty() ? json(nullptr) : json(s.unplaced)},
            {"count", count}};
}

// What a baseline entry and a diagnostic are matched by, as one text.
std::string keyOf(const std::string& file, const std::string& check, const DiagnosticSubject& s) {
    // The library's objects keep their keys sorted, so equal subjects give equal text. The count
    // goes because it tells how many, not which. Bytes that are not UTF-8 are replaced, where the
    // default handler would throw.
    json entry = subjectJson(file, check, s, 0);
    entry.erase("count");
    return entry.dump(-1, ' ', false, json::error_handler_t::replace);
}

BaselineEntry entryOf(const json& e) {
    if (!e.is_object()) throw BadDocument{"not a JSON object"};
    onlyKeys(e, {"file", "check", "instances", "ranges", "names", "attribute", "message", "count"});
    const std::string file = stringOf(e, "file", true);
    const std::string check = stringOf(e, "check", true);
    DiagnosticSubject subject;
    subject.instances = stringsOf(e, "instances");
    subject.names = stringsOf(e, "names");
    const json& ranges = member(e, "ranges");
    if (!ranges.is_array()) throw BadDocument{"no ranges (a list)"};
    for (const json& r : ranges) {
        if (!r.is_object()) throw BadDocument{"a range is not a JSON object"};
        onlyKeys(r, {"map", "module", "range"});
        subject.ranges.push_back(
            {stringOf(r, "map", true), stringOf(r, "module", true), stringOf(r, "range", true)});
    }
    subject.attribute = stringOf(e, "attribute", false);
    subject.unplaced = stringOf(e, "message", false);
    const json& count = member(e, "count");
    // The parser stores a whole number without a minus sign as unsigned, so -1 and 2.0 both fail;
    // 0 is refused because such an entry could hold nothing.
    if (!count.is_number_unsigned() || count.get<std::uint64_t>() == 0)
        throw BadDocument{"count is not a number from 1"};
    BaselineEntry entry;
    entry.count = count.get<std::size_t>();
    // Sorted as the tool writes them, so a hand-edited entry matches as well.
    sortUnique(subject.instances);
    sortUnique(subject.ranges);
    sortUnique(subject.names);
    // Built anew by keyOf, not taken from the entry's own text, so its spacing and key order do
    // not affect the match.
    entry.key = keyOf(file, check, subject);
    return entry;
}

Suppression suppressionOf(const json& e) {
    if (!e.is_object()) throw BadDocument{"not a JSON object"};
    onlyKeys(e, {"check", "instances", "file", "reason"});
    Suppression s;
    s.check = stringOf(e, "check", true);
    if (!findCheck(s.check)) {
        std::vector<std::string> names;
        for (const CheckInfo& c : allChecks()) names.push_back(c.name);
        throw BadDocument{"no check is named '" + s.check + "'" + didYouMean(s.check, names)};
    }
    s.instances = stringsOf(e, "instances");
    // A test over no instances is true, so applySuppressions would let such an entry hold every
    // diagnostic of its check.
    if (s.instances.empty())
        throw BadDocument{"instances is empty: -Wno-" + s.check + " turns the whole check off"};
    s.file = stringOf(e, "file", false);
    s.reason = stringOf(e, "reason", true);
    if (s.reason.find_first_not_of(" \t\r\n") == std::string::npos)
        throw BadDocument{"the reason is empty"};
    return s;
}

// "overlapping-ranges about 'cpu', 'timer0' and 'uart0' in design.xml".
std::string describe(const std::string& check, const std::vector<std::string>& instances,
                     const std::vector<std::string>& names, const std::string& file) {
    std::string text = check;
    if (!instances.empty()) text += " about " + nameList(instances, 4);
    if (!names.empty()) text += " (" + nameList(names, 4) + ")";
    if (!file.empty()) text += " in " + file;
    return text;
}

// Names are compared as text, so an entry has to spell the file just as the run does.
bool linted(const std::vector<FileDiagnostics>& files, const std::string& file) {
    return std::any_of(files.begin(), files.end(),
                       [&file](const FileDiagnostics& f) { return f.file == file; });
}

// The entries under key of the document at path, each parsed alone as the document is read
// (a large design's baseline holds tens of thousands: their tree is never built whole).
template <class Parse, class Entry>
bool readEntries(const std::string& path, const char* key, Parse parse, std::vector<Entry>* out,
                 std::string* problem) {
    json document;
    std::size_t number = 0;
    bool inEntries = false;
    // Depth counts the levels open around the event: the document's own keys come at 1, and an
    // object in the list under one of them ends at 2. A range inside an entry ends at 4, so it
    // stays in place until its entry is taken whole.
    const json::parser_callback_t take = [&](int depth, json::parse_event_t event, json& parsed) {
        if (depth == 1 && event == json::parse_event_t::key) inEntries = parsed == key;
        if (depth != 2 || event != json::parse_event_t::object_end || !inEntries) return true;
        ++number;
        out->push_back(parse(parsed));
        return false;  // taken: not kept in the document
    };
    try {
        if (!readDocument(path, &document, problem, take)) return false;
        // Errors from here on concern the whole document, so the number goes back to 0 and the
        // text names no entry. The version is checked only now because its key may follow the
        // list; a bad entry is therefore reported before a wrong version.
        number = 0;
        entriesOf(document, key);
    } catch (const BadDocument& bad) {
        *problem =
            path + ": " + (number ? "entry " + std::to_string(number) + ": " : "") + bad.what;
        return false;
    }
    return true;
}

}  // namespace

// On false, *out still has the path and any entries read before the failure, so it must not be
// used as a baseline.
bool readBaseline(const std::string& path, Baseline* out, std::string* problem) {
    out->path = path;
    return readEntries(path, "entries", entryOf, &out->entries, problem);
}

// Takes what is in file.diagnostics at the time of the call, so a diagnostic that
// applySuppressions has moved out gets no key.
void addBaselineKeys(const FileDiagnostics& file, std::vector<std::string>& keys) {
    // With file and check in front, a plain sort of the keys orders by them first. NUL sorts below
    // every other character, which puts "a" before "a.xml".
    for (const Diagnostic& d : file.diagnostics)
        keys.push_back(file.file + '\0' + d.check + '\0' + keyOf(file.file, d.check, d.subject));
}

void writeBaseline(TextSink& sink, std::vector<std::string> keys) {
    // One entry per file, check and subject, counted; ordered by file, check, then the rest.
    std::sort(keys.begin(), keys.end());
    sink.text() += "{\n  \"entries\": [";
    bool first = true;
    for (std::size_t i = 0; i < keys.size();) {
        // Equal keys are neighbours after the sort: with three alike from i = 4, same stops at 7
        // and the count is 3.
        std::size_t same = i + 1;
        while (same < keys.size() && keys[same] == keys[i]) ++same;
        // The JSON starts after the second NUL: with "a.xml" and "buses" in front, the NULs are at
        // 5 and 11 and text is 12.
        const std::size_t text = keys[i].find('\0', keys[i].find('\0') + 1) + 1;
        json entry =
            json::parse(keys[i].begin() + static_cast<std::ptrdiff_t>(text), keys[i].end());
        entry["count"] = same - i;
        std::string& out = sink.text();
        out += first ? "\n    " : ",\n    ";
        first = false;
        // The entry's own dump, indented where the whole document's dump would put it.
        for (char c : entry.dump(2, ' ', false, json::error_handler_t::replace)) {
            out += c;
            if (c == '\n') out += "    ";
        }
        sink.spillIfFull();
        i = same;
    }
    // Without entries the bracket closes at once, as the library dumps an empty list.
    sink.text() += first ? "],\n" : "\n  ],\n";
    sink.text() += "  \"schema_version\": 1\n}\n";
    sink.spill();
}

// Matches add up in the baseline: an entry with count 2 that meets three equal diagnostics takes
// the first two and leaves the third. Those it holds are dropped, not kept aside as suppressed
// ones are. Subjects must be named beforehand, as they are part of the key.
void applyBaseline(Baseline& baseline, FileDiagnostics& file) {
    // The entries by their key, once per baseline: a large design's baseline holds thousands.
    if (baseline.byKey.empty())
        for (std::size_t i = 0; i < baseline.entries.size(); ++i) {
            // The map's keys are views of the entries' strings, so entries must not be added,
            // removed or changed after this. Entries may share a key; their indices stay in
            // document order, and the earliest with room is filled first.
            baseline.byKey[baseline.entries[i].key].push_back(i);
        }
    std::vector<Diagnostic> kept;
    for (Diagnostic& d : file.diagnostics) {
        BaselineEntry* held = nullptr;
        auto found = baseline.byKey.find(keyOf(file.file, d.check, d.subject));
        if (found != baseline.byKey.end())
            for (std::size_t i : found->second)
                if (baseline.entries[i].matched < baseline.entries[i].count) {
                    held = &baseline.entries[i];
                    break;
                }
        if (held)
            ++held->matched;
        else
            kept.push_back(std::move(d));
    }
    file.diagnostics = std::move(kept);
}

std::vector<std::string> staleBaselineNotes(const Baseline& baseline,
                                            const std::vector<FileDiagnostics>& files) {
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < baseline.entries.size(); ++i) {
        const BaselineEntry& e = baseline.entries[i];
        if (e.matched == e.count) continue;
        // The entry has no separate fields for these, so they are read back from the key. The
        // const lookups below need their members to exist, and keyOf writes all of them.
        const json key = json::parse(e.key);
        const std::string file = key["file"].get<std::string>();
        // An entry of a file outside this run has no matches for that reason alone, which says
        // nothing about a fix.
        if (!linted(files, file)) continue;
        const std::string found = e.matched == 0
                                      ? "matches no diagnostic now"
                                      : "matches " + std::to_string(e.matched) + " of its " +
                                            std::to_string(e.count) + " diagnostics now";
        notes.push_back(baseline.path + ": note: entry " + std::to_string(i + 1) + " (" +
                        describe(key["check"].get<std::string>(),
                                 key["instances"].get<std::vector<std::string> >(),
                                 key["names"].get<std::vector<std::string> >(), file) +
                        ") " + found +
                        "; it is fixed and can go (--write-baseline writes it anew)");
    }
    return notes;
}

bool readSuppressions(const std::string& path, Suppressions* out, std::string* problem) {
    out->path = path;
    return readEntries(path, "suppressions", suppressionOf, &out->entries, problem);
}

// A suppression's instances need only be among those of the diagnostic: one naming cpu holds a
// diagnostic about cpu and uart0, while one naming cpu and timer0 does not.
void applySuppressions(Suppressions& suppressions, FileDiagnostics& file) {
    std::vector<Diagnostic> kept;
    for (Diagnostic& d : file.diagnostics) {
        auto holds = [&](const Suppression& s) {
            if (s.check != d.check || (!s.file.empty() && s.file != file.file)) return false;
            const std::vector<std::string>& about = d.subject.instances;
            return std::all_of(s.instances.begin(), s.instances.end(), [&](const std::string& i) {
                // Needs the diagnostic's instances in sorted order; unsorted, a name that is there
                // could be missed.
                return std::binary_search(about.begin(), about.end(), i);
            });
        };
        auto found = std::find_if(suppressions.entries.begin(), suppressions.entries.end(), holds);
        if (found == suppressions.entries.end()) {
            kept.push_back(std::move(d));
            continue;
        }
        // Only the first entry that holds the diagnostic is counted, so a later one covering the
        // same ground can end up noted as unused.
        ++found->used;
        d.suppression = found->reason;
        file.suppressed.push_back(std::move(d));
    }
    file.diagnostics = std::move(kept);
}

std::vector<std::string> unusedSuppressionNotes(const Suppressions& suppressions,
                                                const std::vector<FileDiagnostics>& files) {
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < suppressions.entries.size(); ++i) {
        const Suppression& s = suppressions.entries[i];
        // An entry without a file is judged by the files of this run, however few they are.
        if (s.used || (!s.file.empty() && !linted(files, s.file))) continue;
        notes.push_back(suppressions.path + ": note: suppression " + std::to_string(i + 1) + " (" +
                        describe(s.check, s.instances, {}, s.file) +
                        ") holds no diagnostic now; it can go");
    }
    return notes;
}

}  // namespace Tool
}  // namespace TarvoHwDb
