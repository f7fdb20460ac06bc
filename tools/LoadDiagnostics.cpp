// Loading with the load report keeps the reader's error position and the format version, which
// the public factory does not report; the ownership is the factory's own.
#include "LoadDiagnostics.h"

namespace TarvoHwDb {
namespace Tool {

LoadResult loadDescription(const std::string& path) {
    LoadResult result;
    result.db = createWithReport(path.c_str(), result.report, &result.imp);
    return result;
}

std::string describeLoadFailure(const std::string& path, const LoadResult& result) {
    const XmlReadError& e = result.report.parseError;
    std::string head = path + ": " + result.report.codeName() + ": ";
    switch (result.report.code) {
        case HwDb::ERROR_NOT_WELL_FORMED:
            if (e.outOfMemory) return head + "out of memory";
            if (e.failed && e.line > 0)
                return path + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " +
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
