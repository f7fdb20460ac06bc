// Out of memory in a load, allocation by allocation: allocation_failures DESCRIPTION.
//
// The program replaces the global operator new, which the library (and the XML parser, which
// allocates through it) calls for all its memory, so that the k-th allocation from a point on
// fails. For every k through one load, CreateHwDb and IsValid must give what a host is promised:
// the empty pointer, code 1 and errno ENOMEM, never an exception. Under the sanitizer pass, the
// leak check at exit shows that each failed load freed what it had built. When the test build
// reads every document in pieces (TARVOHWDB_SPLIT_LOAD=always), a failure inside the pieces
// makes the load read the document whole, so a load may also succeed, exactly as without one.
#include <TarvoHwDb/HwDb.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Allocations left until the one that fails; 0 when no failure is armed.
unsigned long g_countdown = 0;
bool g_failed = false;

void* allocate(std::size_t size) noexcept {
    if (g_countdown != 0 && --g_countdown == 0) {
        g_failed = true;
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}

void armFailure(unsigned long k) {
    g_failed = false;
    g_countdown = k;
}

// Whether the armed allocation was reached (and failed) since armFailure.
bool disarm() {
    g_countdown = 0;
    return g_failed;
}

int g_errors = 0;

void expect(bool condition, const char* what, unsigned long k) {
    if (condition) return;
    std::fprintf(stderr, "allocation %lu: %s\n", k, what);
    ++g_errors;
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

int main(int argc, char** argv) {
    using namespace TarvoHwDb;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DESCRIPTION.xml\n", argv[0]);
        return 2;
    }
    const StringBase path(argv[1]);
    const char* split = std::getenv("TARVOHWDB_SPLIT_LOAD");
    const bool inPieces = split && std::strcmp(split, "always") == 0;
    unsigned long k = 1;
    for (;; ++k) {
        unsigned code = 99;
        errno = 0;
        armFailure(k);
        boost::shared_ptr<HwDb> db = CreateHwDb(path, &code);
        const int error = errno;
        if (!disarm()) {  // the load needs fewer than k allocations
            expect(db && code == HwDb::ERROR_NONE, "the load without a failure", k);
            expect(error == 0, "errno after a load without a failure", k);
            break;
        }
        if (inPieces && db) {
            expect(code == HwDb::ERROR_NONE && error == 0, "a load read whole after a failure", k);
            continue;
        }
        expect(!db, "CreateHwDb gave a database", k);
        expect(code == HwDb::ERROR_NOT_WELL_FORMED, "CreateHwDb's code is not 1", k);
        expect(error == ENOMEM, "errno is not ENOMEM after CreateHwDb", k);

        errno = 0;
        armFailure(k);
        const unsigned valid = IsValid(path);
        const int validError = errno;
        if (disarm() && !(inPieces && valid == HwDb::ERROR_NONE && validError == 0)) {
            expect(valid == HwDb::ERROR_NOT_WELL_FORMED, "IsValid's code is not 1", k);
            expect(validError == ENOMEM, "errno is not ENOMEM after IsValid", k);
        }
    }
    std::printf("%lu allocations failed one at a time, %d errors\n", k - 1, g_errors);
    return g_errors == 0 ? 0 : 1;
}
