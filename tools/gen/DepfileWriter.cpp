#include "gen/DepfileWriter.h"

#include <cctype>
#include <cstring>

#include "commands/Command.h"
#include "output/TextOutput.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

[[noreturn]] void cannotName(const std::string& path, const std::string& why) {
    throw ToolError(EXIT_USAGE, "a depfile cannot name '" + cell(path) + "': " + why);
}

// The characters ninja reads as part of a name as they stand (besides those written escaped:
// blanks, "#", ":" and "$"); any other ends the name for it.
bool ninjaReads(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 || std::isalnum(u)) return true;
    return std::strchr("+,/_.~(){}%=@[]!-\\", c) != nullptr;
}

// Why make or ninja would read path as something else than the file it names; "" when both
// read it back as written.
std::string unreadable(const std::string& path, bool target) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        switch (c) {
            case ' ':
            case '#':
            case ':':
            case '$': continue;  // written escaped
            case '\t': return "make cannot read a tab in a name";
            case '=': return "make reads '=' as a variable assignment";
            case '[':
                return "make reads '[' as a wildcard, and ninja keeps the backslash that would "
                       "quote it";
            case '%':
                if (target)
                    return "make reads '%' in a target as a pattern, and ninja keeps the "
                           "backslash that would quote it";
                continue;
            case '\\': {
                const char next = i + 1 < path.size() ? path[i + 1] : '\0';
                if (next == '\0' || next == '#' || next == ':')
                    return "make and ninja read a backslash before '#', ':' or the end as a quote";
                continue;
            }
        }
        if (!ninjaReads(c)) {
            const unsigned char u = static_cast<unsigned char>(c);
            return u < 0x20 || u == 0x7F ? std::string("ninja cannot read a control character")
                                         : std::string("ninja cannot read '") + c + "'";
        }
    }
    const std::size_t open = path.find('(');
    if (open != std::string::npos && open > 0 && path.back() == ')' && path.size() - open > 2)
        return "make reads NAME(MEMBER) as a member of an archive";
    return "";
}

std::string makePath(const std::string& path, bool target) {
    if (path.find_first_of("\n\r") != std::string::npos)
        throw ToolError(EXIT_USAGE, "a depfile cannot name a path with a line break in it");
    const std::string why = unreadable(path, target);
    if (!why.empty()) cannotName(path, why);
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == ' ') {
            // Backslashes before a blank are doubled, then the blank escaped.
            for (std::size_t k = i; k > 0 && path[k - 1] == '\\'; --k) out += '\\';
            out += '\\';
        } else if (c == '#' || c == ':') {
            out += '\\';
        } else if (c == '$') {
            out += '$';
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string renderDepfile(const std::vector<std::string>& targets, const std::string& source) {
    std::string out;
    for (const std::string& t : targets) out += (out.empty() ? "" : " ") + makePath(t, true);
    return out + ": " + makePath(source, false) + "\n";
}

}  // namespace Tool
}  // namespace TarvoHwDb
