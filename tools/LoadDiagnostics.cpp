// Loading through the implementation's constructor keeps the reader's error position, which the
// public factory does not report.
#include "LoadDiagnostics.h"

#include "hwdb/QuillonHwDbImp.h"

#include <memory>

namespace TarvoHwDb {
namespace Tool {

LoadResult loadDescription(const std::string& path) {
    LoadResult result;
    std::unique_ptr<QuillonHwDbImp> imp(new QuillonHwDbImp(path.c_str(), &result.report));
    if (!imp->IsLoaded()) return result;
    result.imp = imp.get();
    result.db.reset(new HwDb(imp.release()));
    return result;
}

std::string describeLoadFailure(const std::string& path, const LoadResult& result) {
    const XmlReadError& e = result.report.parseError;
    std::string head = path + ": " + result.report.codeName() + ": ";
    switch (result.report.code) {
        case HwDb::ERROR_NOT_WELL_FORMED:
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
