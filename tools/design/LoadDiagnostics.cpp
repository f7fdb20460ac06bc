// Loading with the load report keeps the reader's error position and the format version, which
// the public factory does not report; the ownership is the factory's own.
#include "design/LoadDiagnostics.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace TarvoHwDb {
namespace Tool {

namespace {

// Copies standard input into an anonymous in-memory file; -1 when there is none to make.
int spoolStandardInput() {
    int fd = memfd_create("tarvo-hwdb-stdin", MFD_CLOEXEC);
    if (fd < 0) return -1;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(fd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return fd;  // what fitted stays; the rest cannot be kept
            done += w;
        }
    }
    return fd;
}

}  // namespace

std::string sourcePath(const std::string& path) {
    if (path != "-") return path;
    static const int fd = spoolStandardInput();
    return fd < 0 ? std::string("/dev/null") : "/proc/self/fd/" + std::to_string(fd);
}

std::string sourceName(const std::string& path) {
    return path == "-" ? "<stdin>" : path;
}

LoadResult loadDescription(const std::string& path) {
    LoadResult result;
    result.db = createWithReport(sourcePath(path).c_str(), result.report, &result.imp);
    return result;
}

std::string describeLoadFailure(const std::string& path, const LoadResult& result) {
    const XmlReadError& e = result.report.parseError;
    const std::string name = sourceName(path);
    std::string head = name + ": " + result.report.codeName() + ": ";
    switch (result.report.code) {
        case HwDb::ERROR_NOT_WELL_FORMED:
            if (e.outOfMemory) return head + "out of memory";
            if (e.failed && e.line > 0)
                return name + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " +
                       e.message + " (ERROR_NOT_WELL_FORMED)";
            if (e.failed) return head + e.message;
            return head + "the document element has no SYSTEMINFO child";
        case HwDb::ERROR_UNSUPPORTED_VERSION: {
            const LoadReport& r = result.report;
            return head +
                   (r.formatVersion.empty()
                        ? std::string("no format version (QLNVERSION)")
                        : "format version \"" + r.formatVersion + "\" is not supported") +
                   "; it must begin with \"1.\"";
        }
        case HwDb::ERROR_DESIGN_HAS_ERRORS:
            return head +
                   "the design tools marked the design as having errors (HAS_ERRORS=\"TRUE\")";
    }
    return head + "does not load";
}

}  // namespace Tool
}  // namespace TarvoHwDb
