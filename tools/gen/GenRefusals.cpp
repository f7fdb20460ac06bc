#include "gen/GenRefusals.h"

#include <sstream>

#include "lint/CheckCatalog.h"
#include "lint/DiagnosticWriters.h"
#include "lint/Linter.h"

namespace TarvoHwDb {
namespace Tool {

std::string lintRefusals(const LoadResult& loaded, const std::string& path,
                         const std::vector<std::string>& processors) {
    std::vector<std::string> maps = processors;
    if (maps.empty())
        for (const StringBase& p : loaded.db->GetProcessors()) maps.push_back(p.c_str());
    const CheckSettings settings = CheckSettings::genRefusals();
    // gen's load keeps no positions, so the checks first only say whether anything is wrong;
    // only a refused description is loaded again, with positions, for lint's own diagnostics
    // (an input that is no regular file from the bytes its first load kept).
    if (lintLoaded(*loaded.view, settings, &maps).empty()) return std::string();
    const FileDiagnostics file = lintFile(path, settings, false, &maps);
    std::ostringstream out;
    writeText(out, file, TextStyle());
    return out.str();
}

}  // namespace Tool
}  // namespace TarvoHwDb
