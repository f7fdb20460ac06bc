// Loading and checking a description, and the helpers every query family shares.
#include "hwdb/QuillonHwDbImp.h"

#include <TarvoHwDb/HwDb.h>

#include <cstring>
#include <new>

namespace TarvoHwDb {

namespace {

// The reader of the file at path.
auto fileReader(const StringBase& path, std::string* keptBytes = nullptr, unsigned threads = 1) {
    // The returned reader holds path by reference, so it must run while the caller's string
    // exists; the constructors meet this because load calls it before returning.
    return [&path, keptBytes, threads](XmlReadOptions& options, XmlReadError* error) {
        options.keptBytes = keptBytes;
        options.threads = threads;
        return XmlReader::readFile(path.c_str(), true, options, error);
    };
}

}  // namespace

QuillonHwDbImp::QuillonHwDbImp(const StringBase& path, unsigned* error)
    : loaded(false), flat(false) {
    LoadReport report;
    load(report, nullptr, fileReader(path));
    if (error) *error = report.code;
}

QuillonHwDbImp::QuillonHwDbImp(const StringBase& path, LoadReport* report)
    : loaded(false), flat(false) {
    // The scratch report takes the place of a null one, so the load steps can write their findings
    // without testing the pointer.
    LoadReport scratch;
    load(report ? *report : scratch, nullptr, fileReader(path));
}

QuillonHwDbImp::QuillonHwDbImp(const StringBase& path, LoadReport* report, XmlPositions* positions,
                               std::string* keptBytes, unsigned threads)
    : loaded(false), flat(false) {
    LoadReport scratch;
    load(report ? *report : scratch, positions, fileReader(path, keptBytes, threads));
}

QuillonHwDbImp::QuillonHwDbImp(const char* data, std::size_t size, LoadReport* report,
                               XmlPositions* positions, unsigned threads)
    : loaded(false), flat(false) {
    LoadReport scratch;
    load(report ? *report : scratch, positions,
         [data, size, threads](XmlReadOptions& options, XmlReadError* error) {
             options.threads = threads;
             return XmlReader::readBuffer(data, size, true, options, error);
         });
}

QuillonHwDbImp::~QuillonHwDbImp() {}

XmlReadOptions QuillonHwDbImp::readOptions() {
    XmlReadOptions options;
    options.indexedAttributes = {"INSTANCE", "MODTYPE", "IPTYPE", "NAME"};
    return options;
}

// Memory running out is code 1, whatever step it hits: what was built goes, and the report
// says why without needing memory of its own.
template <class Read>
void QuillonHwDbImp::load(LoadReport& report, XmlPositions* positions, Read read) {
    try {
        check(report, positions, read);
    } catch (const std::bad_alloc&) {
        // A later step may run out of memory after the tree was built, so it is dropped here;
        // documentElement then gives null, as after a failed parse.
        root.reset();
        loaded = false;
        // Overwrites whatever code check had reached, since it assigns codes ahead of its tests.
        report.code = HwDb::ERROR_NOT_WELL_FORMED;
        report.parseError.failed = true;
        report.parseError.outOfMemory = true;
    }
}

// The checks run in a fixed order and the first that fails decides the code.
template <class Read>
void QuillonHwDbImp::check(LoadReport& report, XmlPositions* positions, Read read) {
    // Clears a caller's reused report, so nothing from an earlier load survives in it.
    report = LoadReport();
    XmlReadOptions options = readOptions();
    options.positions = positions;
    // The tree goes into the member before the checks, so a document that parsed but was refused
    // still has a documentElement while IsLoaded is false.
    root = read(options, &report.parseError);
    if (!root) return;
    const char* version = root->getAttribute("QLNVERSION");
    report.hasFormatVersion = version != nullptr;
    report.formatVersion = version ? version : "";
    report.flatLayout = flat = isFlatLayoutVersion(version);
    // Each code is set ahead of the test it belongs to, so a bare return leaves the right one
    // behind: version 2.0 stops here with ERROR_UNSUPPORTED_VERSION, and 1.0 without SYSTEMINFO
    // stops below with ERROR_NOT_WELL_FORMED.
    report.code = HwDb::ERROR_UNSUPPORTED_VERSION;
    if (!IsSupportedFormatVersion(version)) return;
    report.code = HwDb::ERROR_NOT_WELL_FORMED;
    const XmlElement* systemInfo = root->queryFirst("SYSTEMINFO");
    if (!systemInfo) return;
    const char* hasErrors = systemInfo->getAttribute("HAS_ERRORS");
    report.code = HwDb::ERROR_DESIGN_HAS_ERRORS;
    // Only the exact text TRUE refuses the design; a missing attribute or true in lower case
    // passes.
    if (hasErrors && std::strcmp(hasErrors, "TRUE") == 0) return;
    report.code = HwDb::ERROR_NONE;
    loaded = true;
}

bool QuillonHwDbImp::IsLoaded() const {
    return loaded;
}

bool QuillonHwDbImp::isFlatLayout() const {
    return flat;
}

XmlElementListPtr QuillonHwDbImp::select(const char* pathTemplate, PathValues values) const {
    return root->query(pathTemplate, values);
}

bool QuillonHwDbImp::matchesAny(const char* pathTemplate, PathValues values) const {
    return root->queryFirst(pathTemplate, values) != nullptr;
}

StringBase QuillonHwDbImp::firstMatchAttribute(const char* pathTemplate, PathValues values,
                                               const char* name) const {
    // Only the first match is consulted: if it lacks the attribute, the result is empty even when
    // a later match has it.
    const XmlElement* first = root->queryFirst(pathTemplate, values);
    return first ? StringBase(first->getAttribute(name)) : StringBase();
}

StringBase QuillonHwDbImp::moduleAttribute(const StringBase& instance, const char* name) const {
    // An empty name is answered without a query, so it finds nothing even if a module carries an
    // empty INSTANCE.
    if (isEmptyText(instance)) return StringBase();
    return firstMatchAttribute("MODULES/MODULE[@INSTANCE = %s]", {instance.c_str()}, name);
}

}  // namespace TarvoHwDb
