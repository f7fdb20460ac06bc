/*
 * Turns severities into their printed names and defines how diagnostics are ordered and how their
 * subjects compare.
 */
#include "lint/Diagnostic.h"

#include <algorithm>
#include <tuple>

namespace TarvoHwDb {
namespace Tool {

const char* severityName(Severity s) {
    switch (s) {
        case Severity::Note: return "note";
        case Severity::Warning: return "warning";
        case Severity::Error: return "error";
    }
    // Reached only for a value outside the enum.
    return "error";
}

bool FileDiagnostics::hasErrors() const {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.severity == Severity::Error; });
}

void sortByPosition(std::vector<Diagnostic>& diagnostics) {
    // Stable, so diagnostics equal in all four keys, differing perhaps only in their related
    // places, keep the order they were reported in.
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
                     [](const Diagnostic& a, const Diagnostic& b) {
                         return std::tie(a.at.line, a.at.column, a.check, a.message) <
                                std::tie(b.at.line, b.at.column, b.check, b.message);
                     });
}

bool RangeName::operator<(const RangeName& o) const {
    return std::tie(map, module, range) < std::tie(o.map, o.module, o.range);
}

bool RangeName::operator==(const RangeName& o) const {
    return map == o.map && module == o.module && range == o.range;
}

// The lists compare element by element, so order and duplicates matter. nameSubjects sorts them
// and removes repeats first.
bool DiagnosticSubject::operator==(const DiagnosticSubject& o) const {
    return instances == o.instances && ranges == o.ranges && names == o.names &&
           attribute == o.attribute && unplaced == o.unplaced;
}

}  // namespace Tool
}  // namespace TarvoHwDb
