// Fuzz target: the input bytes as a description, and gen's four outputs from it, for every
// processor and for each one alone, with the default prefix and with none. Every output is
// either refused with the tool's one-line error or well-formed: the header holds nothing but
// comments that cannot end early, an include guard, and macros with a C identifier for a name
// (each once) and an integer or string literal for a value, so that no description can inject
// text into C; the linker regions hold only region lines and PROVIDEs; the JSON parses and
// carries every processor.
#include <sys/mman.h>
#include <unistd.h>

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
#include "gen/ExportModel.h"
#include "gen/JsonExport.h"
#include "gen/LinkerRegionsWriter.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::Tool;

namespace {

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool isName(const std::string& s) {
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
    for (char c : inner)
        if (c < 0x20 || c > 0x7E || c == '\\') return false;
    return inner.find("*/") == std::string::npos && inner.find("/*") == std::string::npos;
}

bool isDigits(const std::string& s, const char* digits) {
    return !s.empty() && s.find_first_not_of(digits) == std::string::npos;
}

bool isStringLiteral(const std::string& s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        char c = s[i];
        if (c == '\\') {
            char next = s[++i];
            if (next == '"' || next == '\\' || next == '?') continue;
            if (i + 3 > s.size() - 1 || !isDigits(s.substr(i, 3), "01234567")) return false;
            i += 2;
        } else if (c < 0x20 || c > 0x7E || c == '"' || c == '?') {
            return false;
        }
    }
    return true;
}

bool isIntegerLiteral(const std::string& s) {
    if (s == "0" || (isDigits(s, "0123456789") && s[0] != '0')) return true;
    if (startsWith(s, "0x")) return s.size() >= 10 && isDigits(s.substr(2), "0123456789ABCDEF");
    if (s == "(-2147483647 - 1)" || s == "(-9223372036854775807 - 1)") return true;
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
        FUZZ_CHECK(!ended);
        if (line.empty() || isComment(line)) continue;
        if (startsWith(line, "#ifndef ")) {
            FUZZ_CHECK(guard.empty());
            guard = line.substr(8);
            FUZZ_CHECK(isName(guard));
            continue;
        }
        if (startsWith(line, "#endif")) {
            FUZZ_CHECK(line == "#endif /* " + guard + " */");
            ended = true;
            continue;
        }
        FUZZ_CHECK(startsWith(line, "#define "));
        std::string rest = line.substr(8);
        std::size_t blank = rest.find(' ');
        std::string name = rest.substr(0, blank);
        FUZZ_CHECK(isName(name));
        FUZZ_CHECK(names.insert(name).second);
        if (blank == std::string::npos) {
            FUZZ_CHECK(name == guard);
            continue;
        }
        std::size_t value = rest.find_first_not_of(' ', blank);
        FUZZ_CHECK(value != std::string::npos);
        FUZZ_CHECK(isValue(rest.substr(value)));
    }
    FUZZ_CHECK(ended && !guard.empty());
}

void checkLinker(const std::string& script) {
    std::istringstream lines(script);
    std::string line;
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
            std::string region = symbol.substr(0, symbol.rfind('_'));
            FUZZ_CHECK(regions.count(region) == 1);
            FUZZ_CHECK(line == "PROVIDE(__" + region + "_start = ORIGIN(" + region + "));" ||
                       line == "PROVIDE(__" + region + "_size = LENGTH(" + region + "));");
            continue;
        }
        FUZZ_CHECK(startsWith(line, "  "));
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

void generate(const LoadResult& loaded, const std::string& path,
              const std::vector<std::string>& processors, const HeaderOptions& options) {
    const ExportModel model = gatherExport(loaded, path, processors);
    FUZZ_CHECK(processors.empty() || model.processors.size() == processors.size());
    try {
        checkHeader(renderCHeader(model, options));
    } catch (const ToolError& e) {
        FUZZ_CHECK(e.status == EXIT_FAILED && std::strchr(e.what(), '\n') == nullptr);
    }
    try {
        checkLinker(renderLinkerRegions(model));
    } catch (const ToolError& e) {
        FUZZ_CHECK(e.status == EXIT_FAILED && std::strchr(e.what(), '\n') == nullptr);
    }
    const nlohmann::json document = nlohmann::json::parse(renderJsonExport(model));
    FUZZ_CHECK(document.at("schema_version") == EXPORT_SCHEMA_VERSION);
    FUZZ_CHECK(document.at("processors").size() == model.processors.size());
    FUZZ_CHECK(document.at("modules").size() == model.modules.size());
    FUZZ_CHECK(renderDepfile({"out dir/hw.h", "hw.ld"}, path) ==
               "out\\ dir/hw.h hw.ld: " + path + "\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file("fuzz-gen");
    file.write(data, size);
    const LoadResult loaded = loadDescription(file.path());
    if (!loaded.db) return 0;
    HeaderOptions byProcessor, bare;
    bare.prefixGiven = true;
    generate(loaded, file.path(), {}, byProcessor);
    generate(loaded, file.path(), {}, bare);
    StringList processors = loaded.db->GetProcessors();
    for (std::size_t i = 0; i < processors.size() && i < 4; ++i) {
        const std::string name(processors[i].c_str(), processors[i].length());
        if (isQueryableName(name)) generate(loaded, file.path(), {name}, byProcessor);
    }
    return 0;
}
