// Fuzz target: the input bytes as a description, and gen's outputs from it, for every
// processor and for each one alone, with the default prefix and with none (the device tree, its
// overlay and memory.x, which are one processor's view, for each one alone). Every output is
// either refused with the tool's one-line error or well-formed: the header holds nothing but
// comments that cannot end early, an include guard, and macros with a C identifier for a name
// (each once) and an integer or string literal for a value, so that no description can inject
// text into C; the linker regions hold only region lines and PROVIDEs; the JSON parses and
// carries every processor; the device tree and the overlay hold only balanced nodes with labels
// and names dtc reads and properties of strings and cells; the Rust module only comments and
// constants of the header's names with literals of their types; memory.x only regions and the
// two aliases.
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "MemoryFile.h"
#include "commands/Command.h"
#include "design/LoadDiagnostics.h"
#include "gen/CHeaderWriter.h"
#include "gen/DepfileWriter.h"
#include "gen/DeviceTreeWriter.h"
#include "gen/ExportModel.h"
#include "gen/JsonExport.h"
#include "gen/LinkerRegionsWriter.h"
#include "gen/MemoryXWriter.h"
#include "gen/RustConstantsWriter.h"
#include "gen/TypeMap.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::Tool;

namespace {

bool startsWith(const std::string& s, const char* prefix) {
    // A string shorter than the prefix compares unequal, so callers need no length check of their
    // own.
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool isName(const std::string& s) {
    // Narrower than C allows: the first character must be an upper-case letter, and no lower-case
    // letter may follow.
    if (s.empty() || s[0] < 'A' || s[0] > 'Z') return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// "/* text */" with printable text that neither ends nor opens a comment.
bool isComment(const std::string& s) {
    if (s.size() < 5 || !startsWith(s, "/* ") || s.compare(s.size() - 3, 3, " */") != 0)
        return false;
    const std::string inner = s.substr(3, s.size() - 6);
    // Bytes from 0x80 up fail in either case: as signed char they are below 0x20, as unsigned
    // above 0x7E. A backslash is refused because one at the end of a line would join the next line
    // to the comment.
    for (char c : inner)
        if (c < 0x20 || c > 0x7E || c == '\\') return false;
    return inner.find("*/") == std::string::npos && inner.find("/*") == std::string::npos;
}

// The string must consist of characters from the given set and must not be empty. The set need not
// be digits: checkLinker passes "rwx".
bool isDigits(const std::string& s, const char* digits) {
    return !s.empty() && s.find_first_not_of(digits) == std::string::npos;
}

bool isStringLiteral(const std::string& s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        char c = s[i];
        if (c == '\\') {
            char next = s[++i];
            // A question mark is accepted only when escaped, since two bare ones could begin a
            // trigraph.
            if (next == '"' || next == '\\' || next == '?') continue;
            // Other escapes need exactly three octal digits before the closing quote, so that a
            // digit following in the text cannot be taken into the escape. In "\101" i is 2 and
            // the size 6, so the digits just fit.
            if (i + 3 > s.size() - 1 || !isDigits(s.substr(i, 3), "01234567")) return false;
            // Stops on the last octal digit; the loop's own step moves past it.
            i += 2;
        } else if (c < 0x20 || c > 0x7E || c == '"' || c == '?') {
            return false;
        }
    }
    return true;
}

bool isIntegerLiteral(const std::string& s) {
    // A leading zero is refused because C would read the number as octal.
    if (s == "0" || (isDigits(s, "0123456789") && s[0] != '0')) return true;
    // Hexadecimal values have at least eight digits, in upper case, after the 0x.
    if (startsWith(s, "0x")) return s.size() >= 10 && isDigits(s.substr(2), "0123456789ABCDEF");
    // The two minimum values need this form: C has no negative literals, and 2147483648 or
    // 9223372036854775808 alone does not fit the signed type.
    if (s == "(-2147483647 - 1)" || s == "(-9223372036854775807 - 1)") return true;
    // Other negative values stand in parentheses, so that they stay whole inside a larger
    // expression: "(-5)" passes, "(-0)" and "-5" do not.
    return startsWith(s, "(-") && s.back() == ')' && s[2] != '0' &&
           isDigits(s.substr(2, s.size() - 3), "0123456789");
}

// value, or value followed by a comment.
bool isValue(const std::string& s) {
    std::size_t comment = s.find(" /* ");
    if (comment != std::string::npos && s[0] != '"')
        return isIntegerLiteral(s.substr(0, comment)) && isComment(s.substr(comment + 1));
    return isIntegerLiteral(s) || isStringLiteral(s);
}

void checkHeader(const std::string& header) {
    std::istringstream lines(header);
    std::string line, guard;
    std::set<std::string> names;
    bool ended = false;
    while (std::getline(lines, line)) {
        // Once #endif has been seen, even an empty line is a failure.
        FUZZ_CHECK(!ended);
        if (line.empty() || isComment(line)) continue;
        if (startsWith(line, "#ifndef ")) {
            FUZZ_CHECK(guard.empty());
            guard = line.substr(8);
            FUZZ_CHECK(isName(guard));
            continue;
        }
        if (startsWith(line, "#endif")) {
            // Before any #ifndef the guard is empty, so an early #endif fails here as well.
            FUZZ_CHECK(line == "#endif /* " + guard + " */");
            ended = true;
            continue;
        }
        FUZZ_CHECK(startsWith(line, "#define "));
        std::string rest = line.substr(8);
        std::size_t blank = rest.find(' ');
        std::string name = rest.substr(0, blank);
        FUZZ_CHECK(isName(name));
        // The guard's own #define enters the set too, so no macro can share its name.
        FUZZ_CHECK(names.insert(name).second);
        // Only the guard may be defined without a value.
        if (blank == std::string::npos) {
            FUZZ_CHECK(name == guard);
            continue;
        }
        // Skips the padding between name and value, however wide; a define with nothing but blanks
        // after its name fails.
        std::size_t value = rest.find_first_not_of(' ', blank);
        FUZZ_CHECK(value != std::string::npos);
        FUZZ_CHECK(isValue(rest.substr(value)));
    }
    FUZZ_CHECK(ended && !guard.empty());
}

void checkLinker(const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    // Filled as region lines are read, so a PROVIDE passes only after the region it refers to.
    std::set<std::string> regions;
    while (std::getline(lines, line)) {
        if (line.empty() || isComment(line) || line == "MEMORY" || line == "{" || line == "}")
            continue;
        if (startsWith(line, "  /* ")) {
            FUZZ_CHECK(isComment(line.substr(2)));
            continue;
        }
        if (startsWith(line, "PROVIDE(__")) {
            std::size_t end = line.find(' ');
            std::string symbol = line.substr(10, end - 10);
            // Cut at the last underscore, because region names may contain some: MAIN_RAM_size
            // belongs to MAIN_RAM.
            std::string region = symbol.substr(0, symbol.rfind('_'));
            FUZZ_CHECK(regions.count(region) == 1);
            // The line is rebuilt from the region name and compared whole, so no additional text
            // can hide in it.
            FUZZ_CHECK(line == "PROVIDE(__" + region + "_start = ORIGIN(" + region + "));" ||
                       line == "PROVIDE(__" + region + "_size = LENGTH(" + region + "));");
            continue;
        }
        FUZZ_CHECK(startsWith(line, "  "));
        // What remains must be a region such as "  RAM (rwx) : ORIGIN = 0x...": the name lies
        // between the indent and " (", the attributes between the parentheses.
        std::size_t open = line.find(" (");
        FUZZ_CHECK(open != std::string::npos);
        std::string name = line.substr(2, open - 2);
        FUZZ_CHECK(isName(name) && regions.insert(name).second);
        std::size_t close = line.find(") : ORIGIN = 0x", open);
        FUZZ_CHECK(close != std::string::npos);
        std::string attributes = line.substr(open + 2, close - open - 2);
        FUZZ_CHECK(!attributes.empty() && isDigits(attributes, "rwx"));
    }
}

bool isLabel(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// A device-tree string: printable ASCII, a quote or backslash only escaped.
bool isDtsString(const std::string& s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] < 0x20 || s[i] > 0x7E) return false;
        if (s[i] == '"') return false;
        // The escaped character must come before the closing quote: in "a\" the backslash would
        // escape that quote, so the string is refused.
        if (s[i] == '\\' && (++i + 1 >= s.size() || (s[i] != '"' && s[i] != '\\'))) return false;
    }
    return true;
}

bool isDtsValue(const std::string& value) {
    // A value is either cells in angle brackets or a list of quoted strings; the first character
    // decides which.
    if (value.front() == '<') {
        if (value.back() != '>') return false;
        std::istringstream parts(value);
        std::string cell;
        // Cells are split at blanks and then stripped of brackets and commas, so <0x40000000
        // 0x10000> is checked as 0x40000000 and 0x10000. Hexadecimal digits are lower case here,
        // unlike in the header.
        while (parts >> cell) {
            if (cell == ">," || cell == "<") continue;
            while (!cell.empty() && (cell.front() == '<')) cell.erase(0, 1);
            while (!cell.empty() && (cell.back() == '>' || cell.back() == ',')) cell.pop_back();
            if (cell.empty()) continue;
            if (!(isDigits(cell, "0123456789") ||
                  (startsWith(cell, "0x") && isDigits(cell.substr(2), "0123456789abcdef"))))
                return false;
        }
        return true;
    }
    // "a", "b": split on the separators outside strings.
    std::size_t at = 0;
    // For "a", "b" the first string ends at 2, the separator is matched at 3, and the second
    // string runs from 5 to 7, which leaves at equal to the size of 8.
    while (at < value.size()) {
        std::size_t end = at + 1;
        while (end < value.size() && !(value[end] == '"' && value[end - 1] != '\\')) ++end;
        if (end >= value.size() || !isDtsString(value.substr(at, end + 1 - at))) return false;
        at = end + 1;
        if (at == value.size()) return true;
        if (value.compare(at, 2, ", ") != 0) return false;
        at += 2;
    }
    // A list that ends in a separator arrives here, since no string follows it.
    return false;
}

void checkDeviceTree(const std::string& text, bool overlay) {
    std::istringstream lines(text);
    std::string line;
    int depth = 0;
    std::set<std::string> labels;
    while (std::getline(lines, line)) {
        const std::size_t indent = line.find_first_not_of('\t');
        const std::string body = indent == std::string::npos ? "" : line.substr(indent);
        if (body.empty() || isComment(body) || body == "/dts-v1/;") continue;
        if (body == "/plugin/;") {
            FUZZ_CHECK(overlay);
            continue;
        }
        // Has to come before the property check, because this line ends with a semicolon too.
        if (body == "};") {
            FUZZ_CHECK(--depth >= 0);
            continue;
        }
        if (body.back() == '{') {
            // The indent of an opening line must be one tab for each node still open, so the
            // layout agrees with the braces.
            FUZZ_CHECK(static_cast<int>(indent) == depth);
            std::string head = body.substr(0, body.size() - 2);
            // At the top level a plain tree may open only the root, and an overlay only a
            // reference to a label, such as &soc_bus.
            if (depth == 0) {
                FUZZ_CHECK(overlay ? head.size() > 1 && head[0] == '&' && isLabel(head.substr(1))
                                   : head == "/");
            } else {
                std::size_t colon;
                // A node may carry several labels, which are peeled off from the left: "a: b:
                // serial@40000000" leaves "serial@40000000". Each must be new in the whole tree,
                // since a reference to a repeated label would be ambiguous.
                while ((colon = head.find(": ")) != std::string::npos) {
                    FUZZ_CHECK(isLabel(head.substr(0, colon)));
                    FUZZ_CHECK(labels.insert(head.substr(0, colon)).second);
                    head.erase(0, colon + 2);
                }
                const std::size_t at = head.find('@');
                // Without an "@", at is npos and the whole head is taken as the name.
                FUZZ_CHECK(isNodeName(head.substr(0, at)));
                if (at != std::string::npos)
                    FUZZ_CHECK(isDigits(head.substr(at + 1), "0123456789abcdef"));
            }
            ++depth;
            continue;
        }
        FUZZ_CHECK(depth > 0 && body.back() == ';');
        const std::size_t eq = body.find(" = ");
        // A property without " = " is a bare flag, whose name is the line less its semicolon.
        const std::string name = body.substr(0, eq == std::string::npos ? body.size() - 1 : eq);
        FUZZ_CHECK(!name.empty() &&
                   name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789,._+#?-") ==
                       std::string::npos);
        if (eq != std::string::npos)
            FUZZ_CHECK(isDtsValue(body.substr(eq + 3, body.size() - eq - 4)));
    }
    // Each opened node has been closed by the end of the text.
    FUZZ_CHECK(depth == 0);
}

// A Rust string literal: printable ASCII, quote and backslash escaped, \u{hex} for the rest.
bool isRustString(const std::string& s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] < 0x20 || s[i] > 0x7E || s[i] == '"') return false;
        if (s[i] != '\\') continue;
        ++i;
        if (s[i] == '"' || s[i] == '\\') continue;
        const std::size_t close = s.find('}', i);
        if (s.compare(i, 2, "u{") != 0 || close == std::string::npos ||
            !isDigits(s.substr(i + 2, close - i - 2), "0123456789abcdef"))
            return false;
        // Continues after the closing brace, so the digits are not looked at again.
        i = close;
    }
    return true;
}

bool isRustNumber(const std::string& s) {
    const std::string digits = s[0] == '-' ? s.substr(1) : s;
    if (startsWith(digits, "0x")) {
        const std::string hex = digits.substr(2);
        // An underscore must have a multiple of four digits, with their underscores, to its right.
        // In 4000_0000 it is at 4 of 9 characters, and 9 - 4 = 5 passes.
        for (std::size_t i = 0; i < hex.size(); ++i)
            if (hex[i] == '_' ? (hex.size() - i) % 5 != 0
                              : !std::isxdigit(static_cast<unsigned char>(hex[i])))
                return false;
        // Eight digits and one underscore make nine characters, the least that is accepted.
        return hex.size() >= 9;
    }
    return isDigits(digits, "0123456789") && (digits == "0" || digits[0] != '0');
}

// The Rust module holds a constant for each macro of the header, by the same name.
void checkRust(const std::string& rust, const std::string& header) {
    std::istringstream lines(rust);
    std::string line;
    std::set<std::string> names;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (startsWith(line, "// ")) {
            for (char c : line) FUZZ_CHECK(c >= 0x20 && c <= 0x7E);
            continue;
        }
        FUZZ_CHECK(startsWith(line, "pub const ") && line.back() == ';');
        const std::size_t colon = line.find(": ");
        // The search starts at the colon; if there is none, both positions are npos, and the check
        // below fails before either is used.
        const std::size_t eq = line.find(" = ", colon);
        FUZZ_CHECK(colon != std::string::npos && eq != std::string::npos);
        const std::string name = line.substr(10, colon - 10);
        const std::string type = line.substr(colon + 2, eq - colon - 2);
        const std::string value = line.substr(eq + 3, line.size() - eq - 4);
        FUZZ_CHECK(isName(name) && names.insert(name).second);
        // The blank after the name prevents a match with a longer macro name. It also rules out
        // the include guard, whose define has no value after it.
        FUZZ_CHECK(header.find("#define " + name + " ") != std::string::npos);
        if (type == "&str")
            FUZZ_CHECK(isRustString(value));
        else if (type == "bool")
            FUZZ_CHECK(value == "true");
        else
            FUZZ_CHECK((type == "usize" || type == "u32" || type == "u64" || type == "i64") &&
                       isRustNumber(value) && (value[0] != '-' || type == "i64"));
    }
}

void checkMemoryX(const std::string& script) {
    std::istringstream lines(script);
    std::string line, rest;
    int aliases = 0;
    // Takes out the alias lines and collects the others, which must then pass the same checks as
    // the linker regions.
    while (std::getline(lines, line)) {
        if (startsWith(line, "REGION_ALIAS(\"")) {
            FUZZ_CHECK(startsWith(line, "REGION_ALIAS(\"FLASH\", ") ||
                       startsWith(line, "REGION_ALIAS(\"RAM\", "));
            const std::size_t comma = line.find(", ");
            // For REGION_ALIAS("RAM", DDR); the name is what remains after dropping ", " before it
            // and ");" behind it.
            FUZZ_CHECK(isName(line.substr(comma + 2, line.size() - comma - 4)) &&
                       line.compare(line.size() - 2, 2, ");") == 0);
            ++aliases;
            continue;
        }
        rest += line + "\n";
    }
    FUZZ_CHECK(aliases <= 2);
    checkLinker(rest);
}

// The outputs that are one processor's view, for the model's one processor.
void generateOneView(const ExportModel& model) {
    // Built once and shared by all inputs, as it does not depend on them.
    static const TypeMap types = TypeMap::builtIn();
    // Two separate try blocks, so a refused device tree does not keep memory.x from being checked.
    // Only a ToolError counts as a refusal; another exception leaves the target and ends the run
    // as a finding.
    try {
        const DeviceTreePlan tree = planDeviceTree(model, 0, types);
        checkDeviceTree(renderDeviceTree(tree), false);
        checkDeviceTree(renderDeviceTreeOverlay(tree, "soc_bus"), true);
        // The notes are empty or end with a complete line.
        const std::string notes = unmappedTypeNotes(tree);
        FUZZ_CHECK(notes.empty() || notes.back() == '\n');
    } catch (const ToolError& e) {
        FUZZ_CHECK(e.status == EXIT_FAILED && std::strchr(e.what(), '\n') == nullptr);
    }
    try {
        const LinkerPlan regions = planLinkerRegions(model);
        checkMemoryX(renderMemoryX(planMemoryX(regions, 0, MemoryXChoice())));
    } catch (const ToolError& e) {
        FUZZ_CHECK(std::strchr(e.what(), '\n') == nullptr);
    }
}

void generate(const LoadResult& loaded, const std::string& path,
              const std::vector<std::string>& processors, const HeaderOptions& options) {
    const ExportModel model = gatherExport(loaded, path, processors);
    // An empty list asks for all processors, so a count can be expected only when names were
    // given.
    FUZZ_CHECK(processors.empty() || model.processors.size() == processors.size());
    std::string header;
    try {
        const HeaderPlan plan = planCHeader(model, options);
        StringSink headerSink(header);
        writeCHeader(plan, headerSink);
        checkHeader(header);
        std::string rust;
        StringSink rustSink(rust);
        // Written from the same plan as the header, so checkRust can look up each constant among
        // the macros.
        writeRustConstants(plan, rustSink);
        checkRust(rust, header);
    } catch (const ToolError& e) {
        FUZZ_CHECK(e.status == EXIT_FAILED && std::strchr(e.what(), '\n') == nullptr);
    }
    // These outputs do not take the header options, so a run with the bare prefix would only
    // repeat them.
    if (model.processors.size() == 1 && !options.prefixGiven) generateOneView(model);
    try {
        checkLinker(renderLinkerRegions(model));
    } catch (const ToolError& e) {
        FUZZ_CHECK(e.status == EXIT_FAILED && std::strchr(e.what(), '\n') == nullptr);
    }
    // Outside any try block: the JSON export may not be refused, and text that does not parse
    // throws out of the target.
    const nlohmann::json document = nlohmann::json::parse(renderJsonExport(model));
    FUZZ_CHECK(document.at("schema_version") == EXPORT_SCHEMA_VERSION);
    FUZZ_CHECK(document.at("processors").size() == model.processors.size());
    FUZZ_CHECK(document.at("modules").size() == model.modules.size());
    // Fixed output names test that a blank is escaped. The path is that of the memory file, has no
    // blank and must appear unchanged.
    FUZZ_CHECK(renderDepfile({"out dir/hw.h", "hw.ld"}, path) ==
               "out\\ dir/hw.h hw.ld: " + path + "\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One file serves all inputs; write replaces its whole content, so nothing of a longer earlier
    // input remains.
    static MemoryFile file("fuzz-gen");
    file.write(data, size);
    const LoadResult loaded = loadDescription(file.path());
    // An input that does not load as a description is no finding; there is just nothing to
    // generate from.
    if (!loaded.db) return 0;
    HeaderOptions byProcessor, bare;
    bare.prefixGiven = true;
    generate(loaded, file.path(), {}, byProcessor);
    generate(loaded, file.path(), {}, bare);
    StringList processors = loaded.db->GetProcessors();
    // At most four processors are tried alone, to bound the time spent on one input; the runs
    // above cover all of them together.
    for (std::size_t i = 0; i < processors.size() && i < 4; ++i) {
        const std::string name(processors[i].c_str(), processors[i].length());
        // A name that fails this test is not asked for alone.
        if (isQueryableName(name)) generate(loaded, file.path(), {name}, byProcessor);
    }
    return 0;
}
