#include "commands/ProcessBoundary.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

namespace TarvoHwDb {
namespace Tool {

StandardOutputBuffer::StandardOutputBuffer() {
    setp(m_buffer, m_buffer + sizeof m_buffer);
}

bool StandardOutputBuffer::writeAll(const char* text, std::size_t n) {
    while (n > 0 && !m_error) {
        const ssize_t w = write(STDOUT_FILENO, text, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            m_error = w < 0 ? errno : EIO;
            break;
        }
        text += w;
        n -= static_cast<std::size_t>(w);
    }
    return !m_error;
}

bool StandardOutputBuffer::drain() {
    const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    setp(m_buffer, m_buffer + sizeof m_buffer);
    return writeAll(m_buffer, n);
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize StandardOutputBuffer::xsputn(const char* text, std::streamsize n) {
    const std::size_t size = static_cast<std::size_t>(n);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), text, size);
        pbump(static_cast<int>(size));
        return n;
    }
    // A large text goes out directly, after what is buffered.
    if (!drain() || !writeAll(text, size)) return 0;
    return n;
}

int StandardOutputBuffer::sync() {
    return drain() ? 0 : -1;
}

void holdStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

namespace {

// Enough for the destructors of a large result (a JSON document's teardown keeps a stack of
// its children) to run while the failure unwinds.
const std::size_t RESERVE_BYTES = std::size_t(8) << 20;
std::atomic<void*> g_reserve{nullptr};

// glibc gives threads arenas of their own, up to eight per core, each reserving 64 MiB of
// address space: gen's outputs, rendered on threads of their own, took six times what check
// needs. One arena costs them nothing measurable (docs/reliability.md has the figures).
const int DEFAULT_ARENAS = 1;

// The tool's threads (gen's outputs and their pieces, the model's modules, lint -j's files)
// run no recursion deeper than a few frames, yet each reserved the 8 MiB of `ulimit -s`: gen
// with every output starts nine and spent 72 MiB of address space on stacks alone.
const std::size_t THREAD_STACK_BYTES = std::size_t(2) << 20;

void boundThreadStacks() {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    if (pthread_attr_setstacksize(&attributes, THREAD_STACK_BYTES) == 0)
        pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
}

void giveUpReserve() {
    void* reserve = g_reserve.exchange(nullptr);
    if (reserve) munmap(reserve, RESERVE_BYTES);
    throw std::bad_alloc();
}

void takeReserve() {
    void* reserve = mmap(nullptr, RESERVE_BYTES, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserve != MAP_FAILED) g_reserve.store(reserve);
}

const int* g_outOfMemoryStatus = nullptr;
std::terminate_handler g_otherTerminations = nullptr;

bool endedByOutOfMemory() {
    const std::exception_ptr failure = std::current_exception();
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
    }
    return false;
}

[[noreturn]] void terminateOnOutOfMemory() {
    if (g_outOfMemoryStatus && endedByOutOfMemory()) {
        std::cout.flush();
        static const char message[] = "tarvo-hwdb: out of memory\n";
        const ssize_t said = write(STDERR_FILENO, message, sizeof message - 1);
        static_cast<void>(said);
        _exit(*g_outOfMemoryStatus);
    }
    if (g_otherTerminations) g_otherTerminations();
    std::abort();
}

}  // namespace

void endTerminationsByOutOfMemory(const int* status) {
    g_outOfMemoryStatus = status;
    std::terminate_handler previous = std::set_terminate(terminateOnOutOfMemory);
    if (previous != terminateOnOutOfMemory) g_otherTerminations = previous;
}

void prepareForOutOfMemory() {
    mallopt(M_ARENA_MAX, DEFAULT_ARENAS);
    boundThreadStacks();
    if (!g_reserve.load()) takeReserve();
    std::set_new_handler(giveUpReserve);
}

void allowArenas(unsigned threads) {
    mallopt(M_ARENA_MAX, static_cast<int>(std::max(1u, std::min(threads, 64u))));
}

}  // namespace Tool
}  // namespace TarvoHwDb
