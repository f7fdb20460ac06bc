// Fuzz target: the input bytes read whole and in pieces (on the caller's thread or on threads,
// from memory and from a file) must give the same tree in every part, the same positions, the
// same error with its line and column, and so the same load code.
#include <TarvoHwDb/HwDb.h>

#include <cstdint>
#include <string>

#include "DescriptionModel.h"
#include "FuzzCheck.h"
#include "MemoryFile.h"
#include "SameTree.h"
#include "hwdb/QuillonHwDbImp.h"
#include "platform/XmlReader.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::fuzz;

namespace {

struct Read {
    boost::shared_ptr<XmlElement> root;
    XmlPositions positions;
    XmlReadError error;
};

void read(Read& r, const std::uint8_t* data, std::size_t size, const char* path, XmlSplit split,
          unsigned threads) {
    XmlReadOptions options = QuillonHwDbImp::readOptions();
    options.positions = &r.positions;
    options.split = split;
    options.threads = threads;
    r.root = path ? XmlReader::readFile(path, true, options, &r.error)
                  : XmlReader::readBuffer(reinterpret_cast<const char*>(data), size, true, options,
                                          &r.error);
}

void expectSame(const Read& whole, const Read& pieces) {
    FUZZ_CHECK(whole.error.failed == pieces.error.failed);
    FUZZ_CHECK(whole.error.line == pieces.error.line);
    FUZZ_CHECK(whole.error.column == pieces.error.column);
    FUZZ_CHECK(whole.error.message == pieces.error.message);
    FUZZ_CHECK(!whole.root == !pieces.root);
    if (!whole.root) return;
    FUZZ_CHECK(treeDifference(whole.root->document(), &whole.positions, pieces.root->document(),
                              &pieces.positions)
                   .empty());
    FUZZ_CHECK(DescriptionModel(whole.root.get()).loadCode() ==
               DescriptionModel(pieces.root.get()).loadCode());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file("fuzz-split-description");
    file.write(data, size);
    Read whole;
    read(whole, data, size, nullptr, XmlSplit::never, 1);
    // Threads now and then: they cost more than the parse of a small input.
    const unsigned threads = size % 4 == 0 ? 3 : 1;
    Read inMemory, fromFile;
    read(inMemory, data, size, nullptr, XmlSplit::always, threads);
    expectSame(whole, inMemory);
    read(fromFile, data, size, file.path().c_str(), XmlSplit::always, threads);
    expectSame(whole, fromFile);
    return 0;
}
