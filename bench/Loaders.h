// The loaders that the benchmarks set side by side: reading the bytes, a bare expat parse,
// pugixml, libxml2 and this library. Each returns an object that keeps what it loaded alive.
#ifndef TARVOHWDB_BENCH_LOADERS_H
#define TARVOHWDB_BENCH_LOADERS_H

#include <memory>
#include <string>
#include <vector>

namespace bench {

// What a loader holds on to; destroying it releases the loaded document.
class Loaded {
public:
    virtual ~Loaded() {}
};

struct Loader {
    const char* name;   // "read", "expat", "pugixml", "libxml2", "tarvohwdb", "tarvohwdb-4"
    const char* title;  // how the report names it
    // Loads path; null when loading failed.
    std::unique_ptr<Loaded> (*load)(const std::string& path);
};

const std::vector<Loader>& loaders();
const Loader* findLoader(const std::string& name);  // null when unknown

}  // namespace bench

#endif
