/*
 * Turns a check's finding into a Diagnostic with the severity the settings give, appended in call
 * order; disabled checks add nothing.
 */
#include "lint/Checks.h"

namespace TarvoHwDb {
namespace Tool {

void Reporter::report(CheckId id, Location at, std::string message, std::vector<Related> related) {
    if (!m_settings.enabled(id)) return;
    Diagnostic d;
    d.at = at;
    d.severity = m_settings.severity(id);
    d.check = checkInfo(id).name;
    d.message = std::move(message);
    d.related = std::move(related);
    m_out.push_back(std::move(d));
}

}  // namespace Tool
}  // namespace TarvoHwDb
