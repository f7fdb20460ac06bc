// Loads one file with one loader in a fresh process and prints, as one JSON object, the time of
// that load, the process's peak resident memory (VmHWM) and its resident memory before loading.
//     load_rss LOADER FILE
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "Loaders.h"

namespace {

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: load_rss LOADER FILE\n");
        return 2;
    }
    const bench::Loader* loader = bench::findLoader(argv[1]);
    if (!loader) {
        std::fprintf(stderr, "load_rss: unknown loader %s\n", argv[1]);
        return 2;
    }
    struct stat info;
    if (::stat(argv[2], &info) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    const long before = statusKiB("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<bench::Loaded> loaded = loader->load(argv[2]);
    const auto stop = std::chrono::steady_clock::now();
    if (!loaded) {
        std::fprintf(stderr, "load_rss: %s could not load %s\n", argv[1], argv[2]);
        return 1;
    }
    const long peak = statusKiB("VmHWM");
    const long held = statusKiB("VmRSS");
    std::printf(
        "{\"loader\": \"%s\", \"file\": \"%s\", \"bytes\": %lld, \"seconds\": %.6f, "
        "\"rss_before_kib\": %ld, \"peak_kib\": %ld, \"held_kib\": %ld}\n",
        argv[1], argv[2], static_cast<long long>(info.st_size),
        std::chrono::duration<double>(stop - start).count(), before, peak, held);
    return 0;
}
