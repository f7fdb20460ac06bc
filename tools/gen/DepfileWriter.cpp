#include "gen/DepfileWriter.h"

#include "commands/Command.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

std::string makePath(const std::string& path) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '\n' || c == '\r')
            throw ToolError(EXIT_USAGE, "a depfile cannot name a path with a line break in it");
        if (c == ' ' || c == '\t') {
            // Backslashes before a blank are doubled, then the blank escaped.
            for (std::size_t k = i; k > 0 && path[k - 1] == '\\'; --k) out += '\\';
            out += '\\';
        } else if (c == '#') {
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
    for (const std::string& t : targets) out += (out.empty() ? "" : " ") + makePath(t);
    return out + ": " + makePath(source) + "\n";
}

}  // namespace Tool
}  // namespace TarvoHwDb
