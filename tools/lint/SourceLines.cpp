/*
 * Cuts the bytes into lines in one pass that ends after the highest wanted number. Each finished
 * line goes to keep, which stores it only if it is wanted and valid UTF-8, so a missing key means
 * that the line cannot be shown.
 */
#include "lint/SourceLines.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// The lead byte gives the length of a sequence: 0xE2 >> 4 is 14, so two bytes of the form 10xxxxxx
// must follow. A continuation byte in the lead position gets length 0 and fails.
bool isValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

void keep(std::map<std::uint32_t, std::string>& lines, std::uint32_t number, std::string line,
          const std::set<std::uint32_t>& wanted) {
    if (!wanted.count(number)) return;
    static const std::string bom = "\xEF\xBB\xBF";
    if (number == 1 && line.compare(0, 3, bom) == 0) line.erase(0, 3);
    if (isValidUtf8(line)) lines[number] = std::move(line);
}

}  // namespace

std::map<std::uint32_t, std::string> sourceLines(std::string_view bytes,
                                                 const std::set<std::uint32_t>& wanted) {
    std::map<std::uint32_t, std::string> lines;
    if (wanted.empty() || bytes.empty()) return lines;
    if (bytes[0] == '\xFF' || bytes[0] == '\xFE') return lines;  // a UTF-16 byte-order mark
    const std::uint32_t last = *wanted.rbegin();
    std::uint32_t number = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size() && number <= last; ++i) {
        const char c = bytes[i];
        if (c == '\0') return lines;
        if (c != '\n' && c != '\r') continue;
        keep(lines, number++, std::string(bytes.substr(start, i - start)), wanted);
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // The last line may have no line end. After a final line end, start equals the size and this
    // line is empty.
    if (number <= last && start <= bytes.size()) {
        std::string_view rest = bytes.substr(start);
        if (rest.find('\0') == std::string_view::npos)
            keep(lines, number, std::string(rest), wanted);
    }
    return lines;
}

}  // namespace Tool
}  // namespace TarvoHwDb
