// What the tool sets up once for its whole run, before any command: standard output that
// remembers why a write failed, the three standard descriptors held open, and a reserve of
// memory that makes "out of memory" an error message rather than an abort.
#ifndef TARVOHWDB_TOOLS_PROCESSBOUNDARY_H
#define TARVOHWDB_TOOLS_PROCESSBOUNDARY_H

#include <streambuf>

namespace TarvoHwDb {
namespace Tool {

// std::cout's buffer: writes go to descriptor 1 and every failure is kept, so that the tool
// can exit with an error instead of 0 when what it printed was lost.
class StandardOutputBuffer : public std::streambuf {
public:
    StandardOutputBuffer();
    // errno of the first write that failed; 0 when every write so far succeeded.
    int error() const { return m_error; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize n) override;
    int sync() override;

private:
    bool drain();
    bool writeAll(const char* text, std::size_t n);

    char m_buffer[1 << 16];
    int m_error = 0;
};

// A descriptor 0, 1 or 2 that is closed gets /dev/null opened read-only in its place: no file
// the tool opens can take the number and receive what is meant for standard output or
// standard error, and writing to a closed standard output still fails (EBADF).
void holdStandardDescriptors();

// Bounds the allocator's per-thread arenas (to one) and the stacks of the threads started
// later (to 2 MiB), keeps a reserve of address space and makes
// operator new give it up at the first failure, so that the destructors that run while the
// std::bad_alloc unwinds can still allocate.
void prepareForOutOfMemory();
// Memory running out where no exception may pass ends the tool as it does anywhere else: a
// JSON document's teardown allocates inside a destructor, and a std::bad_alloc there would
// terminate. Then what was printed is flushed, "out of memory" said and *status returned.
void endTerminationsByOutOfMemory(const int* status);
// One arena for each of threads that work on inputs of their own (lint -j): each holds its own
// file's memory, and sharing one arena would make them queue on its lock.
void allowArenas(unsigned threads);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
