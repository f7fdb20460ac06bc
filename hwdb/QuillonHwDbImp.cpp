// Loading and checking a description, and the helpers every query family shares.
#include "hwdb/QuillonHwDbImp.h"

#include <TarvoHwDb/HwDb.h>

#include <cstring>

namespace TarvoHwDb {

namespace {

void report(unsigned* error, unsigned code) {
    if (error) *error = code;
}

bool isSupportedVersion(const StringBase& version) {
    return version.length() >= 2 && std::strncmp(version.c_str(), "1.", 2) == 0;
}

}  // namespace

QuillonHwDbImp::QuillonHwDbImp(const StringBase& path, unsigned* error) : loaded(false) {
    load(path, error, nullptr);
}

QuillonHwDbImp::QuillonHwDbImp(const StringBase& path, unsigned* error, XmlReadError* parseError)
    : loaded(false) {
    load(path, error, parseError);
}

QuillonHwDbImp::~QuillonHwDbImp() {}

XmlReadOptions QuillonHwDbImp::readOptions() {
    XmlReadOptions options;
    options.indexedAttributes = {"INSTANCE", "MODTYPE", "IPTYPE", "NAME"};
    return options;
}

// The checks run in a fixed order and the first that fails decides the code.
void QuillonHwDbImp::load(const StringBase& path, unsigned* error, XmlReadError* parseError) {
    root = XmlReader::readFile(path.c_str(), true, readOptions(), parseError);
    if (!root) return report(error, HwDb::ERROR_NOT_WELL_FORMED);
    version = root->getAttribute("QLNVERSION");
    if (!isSupportedVersion(version)) return report(error, HwDb::ERROR_UNSUPPORTED_VERSION);
    const XmlElement* systemInfo = root->queryFirst("SYSTEMINFO");
    if (!systemInfo) return report(error, HwDb::ERROR_NOT_WELL_FORMED);
    const char* hasErrors = systemInfo->getAttribute("HAS_ERRORS");
    if (hasErrors && std::strcmp(hasErrors, "TRUE") == 0)
        return report(error, HwDb::ERROR_DESIGN_HAS_ERRORS);
    loaded = true;
    report(error, HwDb::ERROR_NONE);
}

bool QuillonHwDbImp::IsLoaded() const {
    return loaded;
}

bool QuillonHwDbImp::isFlatLayout() const {
    return version.Compare("1.1", StringBase::COMPARE_IGNORE_CASE) == 0;
}

XmlElementListPtr QuillonHwDbImp::select(const StringBase& path) const {
    return root->query(path);
}

bool QuillonHwDbImp::matchesAny(const StringBase& path) const {
    return root->queryFirst(path) != nullptr;
}

StringBase QuillonHwDbImp::firstMatchAttribute(const StringBase& path, const char* name) const {
    const XmlElement* first = root->queryFirst(path);
    return first ? StringBase(first->getAttribute(name)) : StringBase();
}

StringBase QuillonHwDbImp::moduleAttribute(const StringBase& instance, const char* name) const {
    if (isEmptyText(instance)) return StringBase();
    return firstMatchAttribute(
        StringBase::doFormat("MODULES/MODULE[@INSTANCE = %s]", instance.c_str()), name);
}

}  // namespace TarvoHwDb
