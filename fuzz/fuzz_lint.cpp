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

// The load of the bytes held in memory gives what the load of the file gave: the same code,
// parse error, version and positions.
void checkBytesLoad(const std::uint8_t* data, std::size_t size, const LoadReport& fromFile,
                    const XmlPositions& filePositions) {
    XmlPositions positions;
    LoadReport report;
    const QuillonHwDbImp imp(reinterpret_cast<const char*>(data), size, &report, &positions);
    FUZZ_CHECK(report.code == fromFile.code);
    FUZZ_CHECK(report.parseError.failed == fromFile.parseError.failed);
    FUZZ_CHECK(report.parseError.line == fromFile.parseError.line);
    FUZZ_CHECK(report.parseError.column == fromFile.parseError.column);
    FUZZ_CHECK(report.formatVersion == fromFile.formatVersion);
    FUZZ_CHECK(positions.size() == filePositions.size());
    const XmlElement* root = imp.documentElement();
    if (!root) return;
    std::vector<const XmlElement*> pending(1, root);
    std::size_t compared = 0;
    while (!pending.empty() && compared < 4096) {
        const XmlElement* e = pending.back();
        pending.pop_back();
        const XmlPosition a = positions.of(*root, *e), b = filePositions.of(*root, *e);
        FUZZ_CHECK(a.line == b.line && a.column == b.column);
        ++compared;
        const XmlElementList children = e->getChildren();
        pending.insert(pending.end(), children.begin(), children.end());
    }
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
    checkBytesLoad(data, size, report, positions);
    if (imp.documentElement()) checkPositions(*imp.documentElement(), positions, lines);

    CheckSettings settings;
    std::string problem;
    FUZZ_CHECK(settings.apply("error", &problem));
    const FileDiagnostics result = lintFile(file.path(), settings, true);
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
    out << lintJson(all).dump();
    // The log written one result at a time is the dump of its whole tree.
    std::string streamed;
    StringSink sink(streamed);
    writeSarifLog(sink, all, "0");
    FUZZ_CHECK(streamed ==
               sarifLog(all, "0").dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
                   "\n");
    return 0;
}
