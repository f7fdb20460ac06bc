/*
 * Turns byte ranges of large arrays into page-aligned madvise calls that let the kernel take the
 * memory back. Both release functions pass their range to adviseWholePages, which shrinks it to
 * the pages it wholly covers, so neighbouring bytes keep their contents. Outside Linux the calls
 * do nothing.
 */
#include "platform/MemoryAdvice.h"

#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace TarvoHwDb {

namespace {

const std::uintptr_t HUGE_PAGE = std::uintptr_t(2) << 20;

// Applies advice to the whole pages of the given size inside [begin + from, begin + to).
void adviseWholePages(const void* begin, std::size_t from, std::size_t to, std::uintptr_t page,
                      int advice) {
#if defined(__linux__)
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
    // The start rounds up and the end down, which needs page to be a power of two: with 4096-byte
    // pages, bytes 10000 to 20000 become 12288 to 16384.
    const std::uintptr_t first = (start + from + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + to) & ~(page - 1);
    // A range without a whole page gives last <= first, where the unsigned length would be 0 or
    // wrap.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, advice);
#else
    (void)begin, (void)from, (void)to, (void)page, (void)advice;
#endif
}

}  // namespace

void releaseRoomPastEnd(const void* data, std::size_t used, std::size_t capacity) {
#if defined(__linux__) && defined(MADV_DONTNEED)
    if (capacity < HUGE_PAGE) return;  // held in small pages
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    adviseWholePages(data, used, capacity, page, MADV_DONTNEED);
#else
    (void)data, (void)used, (void)capacity;
#endif
}

void releaseWholePages(const void* data, std::size_t from, std::size_t to) {
#if defined(__linux__) && defined(MADV_DONTNEED)
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    adviseWholePages(data, from, to, page, MADV_DONTNEED);
#else
    (void)data, (void)from, (void)to;
#endif
}

}  // namespace TarvoHwDb
