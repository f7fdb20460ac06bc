// Advice to the operating system on how the tree's large arrays are used. Best effort: a
// system that cannot follow it leaves the pages as they are, and nothing else changes.
#ifndef TARVOHWDB_PLATFORM_MEMORYADVICE_H
#define TARVOHWDB_PLATFORM_MEMORYADVICE_H

#include <cstddef>
#include <vector>

namespace TarvoHwDb {

// Lookups jump across the arrays at random, and on a large description page-table walks would
// otherwise dominate: the reserved room [data, data + bytes) is faulted in as huge pages as it
// fills, one fault per 2 MiB instead of 512. Call once the room is reserved, before it fills.
void preferHugePages(const void* data, std::size_t bytes);

// The room of [data + used, data + capacity) stays unused once the tree is built; a huge page
// that it shares with the array's last elements was faulted in whole, so its unused part is
// given back.
void releaseRoomPastEnd(const void* data, std::size_t used, std::size_t capacity);

template <class T>
void preferHugePages(const std::vector<T>& array) {
    preferHugePages(array.data(), array.capacity() * sizeof(T));
}

template <class T>
void releaseRoomPastEnd(const std::vector<T>& array) {
    releaseRoomPastEnd(array.data(), array.size() * sizeof(T), array.capacity() * sizeof(T));
}

}  // namespace TarvoHwDb

#endif
