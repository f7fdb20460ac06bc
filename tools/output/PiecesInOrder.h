// One large output rendered as consecutive pieces on a few threads and handed to its sink in
// order as each piece and every one before it are done. No thread renders more than window
// pieces ahead of the one being handed on, so the output's memory is bounded by window pieces
// whatever its size. Threads are a help, never a condition: one that cannot start is done
// without, and the calling thread renders whatever no thread took; the text is the same
// however many ran.
#ifndef TARVOHWDB_TOOLS_PIECESINORDER_H
#define TARVOHWDB_TOOLS_PIECESINORDER_H

#include <cstddef>
#include <functional>
#include <string>

#include "output/TextSink.h"

namespace TarvoHwDb {
namespace Tool {

// render(i, text) appends piece i to text (empty when it is called) and touches nothing that
// another piece writes. Throws what the first failing piece threw, after every piece before it
// reached sink.
void renderPiecesInOrder(std::size_t count, unsigned threads, std::size_t window,
                         const std::function<void(std::size_t, std::string&)>& render,
                         TextSink& sink);

// The threads a large output's pieces are rendered on: up to four, never more than the CPUs the
// process may use (more would only wait, each holding its stack and its pieces' room).
unsigned pieceThreads();

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
