// The facade, the factory and the load check.
#include <TarvoHwDb/HwDb.h>

#include <cerrno>
#include <memory>
#include <new>

#include "hwdb/QuillonHwDbImp.h"

namespace TarvoHwDb {

// These definitions carry no values, which stand in the class. They give the constants storage,
// which code needs when it binds one to a reference, as a const unsigned& parameter does; before
// C++17 such a use would not link without them.
const unsigned HwDb::ERROR_NONE;
const unsigned HwDb::ERROR_NOT_WELL_FORMED;
const unsigned HwDb::ERROR_DTD_CHECK_FAILED;
const unsigned HwDb::ERROR_DESIGN_HAS_ERRORS;
const unsigned HwDb::ERROR_UNSUPPORTED_VERSION;

HwDbImp::~HwDbImp() {}

// The facade takes over imp, so the caller must release its own hold, as createWithReport does.
// The pointer must not be null, because the forwarding methods below use it unchecked.
HwDb::HwDb(HwDbImp* imp) : m_imp(imp) {}
// Copying a facade copies only the m_imp handle; nothing is loaded again.
HwDb::HwDb(const HwDb& other) : m_imp(other.m_imp) {}
HwDb& HwDb::operator=(const HwDb& other) {
    m_imp = other.m_imp;
    return *this;
}
HwDb::~HwDb() {}

StringBase HwDb::GetHwSpecVersion() const {
    return m_imp->GetHwSpecVersion();
}
StringBase HwDb::GetFPGAArchitecture() const {
    return m_imp->GetFPGAArchitecture();
}
StringBase HwDb::GetFPGADevice() const {
    return m_imp->GetFPGADevice();
}
StringBase HwDb::GetFPGAPackage() const {
    return m_imp->GetFPGAPackage();
}
StringBase HwDb::GetFPGASpeedGrade() const {
    return m_imp->GetFPGASpeedGrade();
}

StringList HwDb::GetProcessors(const StringBase& procType) const {
    return m_imp->GetProcessors(procType);
}
StringList HwDb::GetProcessors() const {
    return m_imp->GetProcessors();
}
StringBase HwDb::GetProcessorType(const StringBase& instance) const {
    return m_imp->GetProcessorType(instance);
}
StringBase HwDb::GetProcessorVersion(const StringBase& instance) const {
    return m_imp->GetProcessorVersion(instance);
}
StringList HwDb::GetComponents(const StringBase& modType) const {
    return m_imp->GetComponents(modType);
}
StringList HwDb::GetComponents() const {
    // Asking for "*" through the one-argument query means the two forms cannot drift apart.
    return m_imp->GetComponents("*");
}
unsigned char HwDb::HasComponent(const StringBase& instance) const {
    return m_imp->HasComponent(instance);
}
StringBase HwDb::GetComponentType(const StringBase& instance) const {
    return m_imp->GetComponentType(instance);
}
StringBase HwDb::GetComponentVersion(const StringBase& instance) const {
    return m_imp->GetComponentVersion(instance);
}
StringBase HwDb::GetComponentClass(const StringBase& instance) const {
    return m_imp->GetComponentClass(instance);
}
StringList HwDb::GetCoprocessors(const StringBase& procInstance) const {
    // This goes to the same call as GetPeripherals, so both give the same list for a processor; a
    // change to that query changes both answers.
    return m_imp->GetPeripherals(procInstance);
}
StringList HwDb::GetPeripherals(const StringBase& procInstance) const {
    return m_imp->GetPeripherals(procInstance);
}
AddrRangeList HwDb::GetAddressRanges(const StringBase& instance, const unsigned& rangeType,
                                     const unsigned& accessType, const unsigned& accessPerm) const {
    return m_imp->GetAddressRanges(instance, rangeType, accessType, accessPerm);
}
StringBase HwDb::ClassifyMemory(const StringBase& modType) const {
    return m_imp->ClassifyMemory(modType);
}
StringBase HwDb::GetParameterStrValue(const StringBase& instance,
                                      const StringBase& paramName) const {
    return m_imp->GetParameterStrValue(instance, paramName);
}
StringList HwDb::GetDebugComponents() const {
    return m_imp->GetDebugComponents();
}
StringList HwDb::GetDebugConnectedProcessors(const StringBase& debugInstance) const {
    return m_imp->GetDebugConnectedProcessors(debugInstance);
}

boost::shared_ptr<HwDb> createWithReport(const StringBase& path, LoadReport& report,
                                         unsigned threads) {
    try {
        // The constructor does the load and fills report. The two null arguments mean that no
        // positions are recorded and no input bytes are kept.
        std::unique_ptr<QuillonHwDbImp> imp(
            new QuillonHwDbImp(path, &report, nullptr, nullptr, threads));
        // On this return imp is deleted, while report, which belongs to the caller, keeps the
        // reason.
        if (!imp->IsLoaded()) return boost::shared_ptr<HwDb>();
        // The facade's storage is allocated before imp is released to it, and shared_ptr
        // deletes what it was given when its own allocation fails: nothing leaks, nothing is
        // freed twice.
        return boost::shared_ptr<HwDb>(new HwDb(imp.release()));
    } catch (const std::bad_alloc&) {
        // The load may have written another code before memory ran out, even that of success, so
        // the code is set again here. The outOfMemory flag is what CreateHwDb later turns into
        // ENOMEM.
        report.code = HwDb::ERROR_NOT_WELL_FORMED;
        report.parseError.failed = true;
        report.parseError.outOfMemory = true;
        return boost::shared_ptr<HwDb>();
    }
}

// errno says ENOMEM when memory ran out and is the caller's own otherwise, whatever the calls
// of the load left in it.
boost::shared_ptr<HwDb> CreateHwDb(const StringBase& path, unsigned* error) {
    return CreateHwDb(path, error, LoadOptions());
}

boost::shared_ptr<HwDb> CreateHwDb(const StringBase& path, unsigned* error,
                                   const LoadOptions& options) {
    // Taken before anything else, because the load's own calls may change errno.
    const int callersErrno = errno;
    LoadReport report;
    boost::shared_ptr<HwDb> db = createWithReport(path, report, options.threads);
    // The code is written on success too, so a caller need not set its variable beforehand; a null
    // error means the code is not wanted.
    if (error) *error = report.code;
    // This has to follow the load. If errno was 2 on entry, it is 2 again after a file that is not
    // well-formed, and ENOMEM only when memory ran out.
    errno = report.parseError.outOfMemory ? ENOMEM : callersErrno;
    return db;
}

boost::shared_ptr<HwDb> CreateHwDb(const StringBase& path) {
    return CreateHwDb(path, nullptr);
}

unsigned IsValid(const StringBase& path) {
    unsigned code = HwDb::ERROR_NOT_WELL_FORMED;
    // The check is a complete load whose database is dropped on return, so it costs as much as
    // CreateHwDb. A caller that wants the data afterwards does better to call CreateHwDb and read
    // its code.
    boost::shared_ptr<HwDb> db = CreateHwDb(path, &code);
    if (db) return HwDb::ERROR_NONE;
    return code;
}

}  // namespace TarvoHwDb
