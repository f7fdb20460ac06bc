// Fuzz target: the input bytes as a description that lint checks with every check on. Lint must
// not crash, hang or read outside the file; every diagnostic names a known check and a position
// inside the input; and the recorded start-tag positions cover every element in document order.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzCheck.h"
#include "MemoryFile.h"
#include "hwdb/QuillonHwDbImp.h"
#include "lint/CheckCatalog.h"
#include "lint/DiagnosticWriters.h"
#include "lint/Linter.h"

using namespace TarvoHwDb;
using namespace TarvoHwDb::Tool;

namespace {

// Lines of the input as the parser counts them (LF, CR LF and a lone CR end one), in any of
// the byte widths a document may use; an upper bound that every position must respect.
std::uint32_t lineBound(const std::uint8_t* data, std::size_t size) {
    std::uint32_t lines = 1;
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] == '\n' || data[i] == '\r') ++lines;
    return lines;
}

// Positions: one per element, in document order, within the input.
void checkPositions(const XmlElement& root, const XmlPositions& positions, std::uint32_t lines) {
    std::size_t elements = 0;
    XmlPosition previous;
    XmlElementList pending(1, &root);
    while (!pending.empty()) {
        const XmlElement* e = pending.back();
        pending.pop_back();
        ++elements;
        const XmlPosition p = positions.of(root, *e);
        FUZZ_CHECK(p.line >= 1 && p.line <= lines && p.column >= 1);
        // Elements of one entity's replacement text share the position of its reference.
        FUZZ_CHECK(p.line > previous.line ||
                   (p.line == previous.line && p.column >= previous.column));
        previous = p;
        const XmlElementList children = e->getChildren();
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    FUZZ_CHECK(elements == positions.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file("fuzz-lint");
    file.write(data, size);
    const std::uint32_t lines = lineBound(data, size);

    LoadReport plain;
    { QuillonHwDbImp imp(file.path().c_str(), &plain); }
    XmlPositions positions;
    LoadReport report;
    QuillonHwDbImp imp(file.path().c_str(), &report, &positions);
    FUZZ_CHECK(report.code == plain.code);  // positions never change what loads
    if (imp.documentElement()) checkPositions(*imp.documentElement(), positions, lines);

    CheckSettings settings;
    std::string problem;
    FUZZ_CHECK(settings.apply("error", &problem));
    const FileDiagnostics result = lintFile(file.path(), settings);
    FUZZ_CHECK(imp.IsLoaded() || result.diagnostics.size() == 1);
    for (const Diagnostic& d : result.diagnostics) {
        FUZZ_CHECK(findCheck(d.check) != nullptr);
        FUZZ_CHECK(d.at.line <= lines);
        FUZZ_CHECK(!imp.IsLoaded() || (d.at.line >= 1 && d.at.column >= 1));
        for (const Related& r : d.related) FUZZ_CHECK(r.at.line >= 1 && r.at.line <= lines);
    }
    std::ostringstream out;
    TextStyle style;
    style.caret = true;
    writeText(out, result, style);
    const std::vector<FileDiagnostics> all(1, result);
    out << lintJson(all).dump() << sarifLog(all, "0").dump();
    return 0;
}
