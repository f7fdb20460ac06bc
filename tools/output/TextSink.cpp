/*
 * Gathers small pieces up to PIECE_BYTES before delivering them.
 */
#include "output/TextSink.h"

namespace TarvoHwDb {
namespace Tool {

TextSink::TextSink(std::function<void(std::string_view)> deliver) : m_deliver(std::move(deliver)) {
    m_text.reserve(PIECE_BYTES + PIECE_BYTES / 4);
}

void TextSink::put(std::string_view piece) {
    if (m_text.size() + piece.size() < PIECE_BYTES) {
        m_text.append(piece);
        return;
    }
    // What was held goes first, which keeps the order; the new piece then follows without being
    // copied.
    spill();
    m_deliver(piece);
}

void TextSink::spill() {
    if (m_text.empty()) return;
    m_deliver(m_text);
    m_text.clear();
}

}  // namespace Tool
}  // namespace TarvoHwDb
