// XmlReader: loads an XML file into an immutable element tree with a conforming, non-validating
// parser. No external entity or DTD is ever opened; entity expansion is bounded.
#ifndef TARVOHWDB_PLATFORM_XMLREADER_H
#define TARVOHWDB_PLATFORM_XMLREADER_H

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "platform/XmlDocument.h"
#include "platform/XmlPositions.h"

namespace TarvoHwDb {

// Where and why a load failed.
struct XmlReadError {
    bool failed = false;
    unsigned long line = 0;    // 1-based; 0 when the file could not be read at all
    unsigned long column = 0;  // 1-based, in characters of the line
    std::string message;       // the parser's or the system's own words
    bool outOfMemory = false;  // memory ran out during the load
};

// Whether a document is read in pieces, each by its own parser (see XmlReadOptions::threads).
enum class XmlSplit {
    automatic,  // a large document, when more than one thread is allowed
    always,     // every document that can be read so, on the threads allowed (for tests)
    never,      // every document whole
};

struct XmlReadOptions {
    // Attribute names by which path steps select children often; lookups by them do not scan.
    std::vector<std::string> indexedAttributes;
    // The most attribute text, in bytes, that one tree may hold (entities expanded); a document
    // past it is refused like one that is not well-formed. The default is the document limit;
    // tests lower it to reach the limit with small files.
    std::size_t textBudget = XmlDocument::MAX_BYTES;
    // When given, receives the start-tag position of every element, in document order.
    XmlPositions* positions = nullptr;
    // When given, readFile appends every byte it reads to it, so that a tool that shows source
    // lines never reads the input twice (a FIFO or standard input cannot be read again).
    std::string* keptBytes = nullptr;
    // The most threads a read may use; 0: one per processor the process may run on. A large
    // document that provably reads the same in pieces (UTF-8 or US-ASCII, no document type
    // declaration, split between the children of its MODULES element) is read in twice as many
    // pieces as threads, each thread taking the next; the tree, its positions and every error
    // are exactly those of the read whole, to which any doubt falls back. Threads that cannot
    // be started only make the read slower.
    unsigned threads = 1;
    XmlSplit split = XmlSplit::automatic;
};

class XmlReader {
public:
    // The document element of the file at path, or an empty pointer when the file cannot be
    // read or is not well-formed, or memory runs out (never an exception). With index set, the
    // attributes that options name are indexed.
    static boost::shared_ptr<XmlElement> readFile(const char* path, bool index,
                                                  const XmlReadOptions& options,
                                                  XmlReadError* error);
    // The same for a document held in memory.
    static boost::shared_ptr<XmlElement> readBuffer(const char* data, std::size_t size, bool index,
                                                    const XmlReadOptions& options,
                                                    XmlReadError* error);
};

}  // namespace TarvoHwDb

#endif
