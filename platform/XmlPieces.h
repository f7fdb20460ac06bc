// Reading one document in pieces, each by its own parser inside the context of its parents,
// the pieces' trees joined in document order into the tree the whole document gives.
#ifndef TARVOHWDB_PLATFORM_XMLPIECES_H
#define TARVOHWDB_PLATFORM_XMLPIECES_H

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <vector>

#include "platform/XmlReader.h"

namespace TarvoHwDb {

// The document's bytes: in memory at data, or else in the file open at fd (read with pread).
struct XmlPieceSource {
    const char* data = nullptr;
    int fd = -1;
    std::size_t size = 0;
};

// The tree of the document read in at most `pieces` pieces on at most `threads` threads (the
// caller's among them), with options.positions filled as the whole read fills them; or an empty
// pointer when the document cannot be shown to read the same in pieces: it is not UTF-8 or
// US-ASCII, has a document type declaration or no MODULES element to split, a piece does not parse
// in its context, a limit or the memory is reached. The caller then reads it whole, which gives the
// answer, the error and its position.
boost::shared_ptr<XmlElement> readInPieces(const XmlPieceSource& source, bool index,
                                           const XmlReadOptions& options, unsigned pieces,
                                           unsigned threads);

// Where the document could be split for `pieces` pieces: for each of the offsets
// size * j / pieces, the first start tag from there on, up to the next such offset, that is a
// child of the element holding the split points (the "<" of it), scanning that element from its
// first child at offset from. Comments, CDATA sections, processing instructions and attribute
// values are passed over; the scan ends at the end of that element or at anything it does not
// expect, keeping what it found. On more than one thread the stretches between the offsets are
// scanned at once, each from its own first "<", and again from where the one before ended when that
// differs. For tests and the reader.
std::vector<std::size_t> findSplitPoints(const char* data, std::size_t size, std::size_t from,
                                         unsigned pieces, unsigned threads = 1);

}  // namespace TarvoHwDb

#endif
