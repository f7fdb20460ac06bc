// Text on its way to an output, handed on in pieces of bounded size as it is written: a writer
// appends to text() and calls spillIfFull() between the things it writes, so that an output of
// tens of megabytes reaches its file without ever being held whole.
#ifndef TARVOHWDB_TOOLS_TEXTSINK_H
#define TARVOHWDB_TOOLS_TEXTSINK_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace TarvoHwDb {
namespace Tool {

class TextSink {
public:
    // About how much text is held before it is handed on.
    static const std::size_t PIECE_BYTES = std::size_t(1) << 18;

    // deliver receives the text in order, in pieces; what it throws reaches the writer.
    explicit TextSink(std::function<void(std::string_view)> deliver);
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    // Where a writer appends.
    std::string& text() { return m_text; }
    void spillIfFull() {
        if (m_text.size() >= PIECE_BYTES) spill();
    }
    // Appends a piece a writer made apart (whole, without another copy when it is large).
    void put(std::string_view piece);
    // Hands on everything appended so far; the writer's last call.
    void spill();

private:
    std::function<void(std::string_view)> m_deliver;
    std::string m_text;
};

// A sink that gathers everything into out, for callers that want the whole text.
class StringSink : public TextSink {
public:
    explicit StringSink(std::string& out)
        : TextSink([&out](std::string_view piece) { out.append(piece); }) {}
};

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
