// Escaping of description texts for SVG and HTML. Every text that comes from a description goes
// through here: a module may be named "<script>".
#ifndef TARVOHWDB_TOOLS_MARKUP_H
#define TARVOHWDB_TOOLS_MARKUP_H

#include <string>

namespace TarvoHwDb {
namespace Tool {

// The text with & < > " ' as character references, safe in element content and in attribute
// values of both XML and HTML. Control characters that XML 1.0 forbids become U+FFFD.
inline std::string escapeMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    out += "\xEF\xBF\xBD";
                else
                    out += c;
        }
    }
    return out;
}

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
