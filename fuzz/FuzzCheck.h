// Checks of the fuzz targets: a failed check prints where and aborts, which libFuzzer and the
// replay programs both report as a finding.
#ifndef TARVOHWDB_FUZZ_FUZZCHECK_H
#define TARVOHWDB_FUZZ_FUZZCHECK_H

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

#endif
