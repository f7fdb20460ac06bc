// A large output as the pieces it was rendered in, written one after the other: joining them
// first would cost a copy of the whole and twice its memory.
#ifndef TARVOHWDB_TOOLS_TEXTPIECES_H
#define TARVOHWDB_TOOLS_TEXTPIECES_H

#include <string>
#include <vector>

namespace TarvoHwDb {
namespace Tool {

typedef std::vector<std::string> TextPieces;

inline std::string joined(const TextPieces& pieces) {
    std::size_t size = 0;
    for (const std::string& p : pieces) size += p.size();
    std::string out;
    out.reserve(size);
    for (const std::string& p : pieces) out += p;
    return out;
}

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
