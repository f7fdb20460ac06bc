// Advice to the operating system on the tree's large arrays: which of their pages it may take
// back. Best effort: a system that cannot follow it leaves the pages as they are, and nothing
// else changes.
//
// The arrays ask for no huge pages. A load writes each of its pages once, in order, and on a
// virtual machine that hands freed memory back to its host a huge page is a block the host must
// give back and clear first: a load then spent up to a third of its time in the kernel. What
// lookups gain from huge pages (a hit on a large tree reads a few pages at random) is a few
// hundred nanoseconds at most, millions of lookups before one load's loss is won back.
#ifndef TARVOHWDB_PLATFORM_MEMORYADVICE_H
#define TARVOHWDB_PLATFORM_MEMORYADVICE_H

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace TarvoHwDb {

// The room of [data + used, data + capacity) stays unused once the tree is built. A system that
// backs large allocations with huge pages on its own faults in whole the one it shares with the
// array's last elements, so its unused part is given back.
void releaseRoomPastEnd(const void* data, std::size_t used, std::size_t capacity);

// The pages wholly inside [data + from, data + to) are given back: their contents are no
// longer needed (a piece of a tree read in parallel, once joined into the whole).
void releaseWholePages(const void* data, std::size_t from, std::size_t to);

// An allocator whose resize leaves new elements of trivial types unset: a tree joined from pieces
// sizes its arrays first and fills them from several threads, so no thread writes the pages
// twice and none faults in pages for the others.
template <class T>
struct UnsetOnResize : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetOnResize<U>;
    };
    UnsetOnResize() = default;
    template <class U>
    UnsetOnResize(const UnsetOnResize<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T, class A>
void releaseRoomPastEnd(const std::vector<T, A>& array) {
    releaseRoomPastEnd(array.data(), array.size() * sizeof(T), array.capacity() * sizeof(T));
}

}  // namespace TarvoHwDb

#endif
