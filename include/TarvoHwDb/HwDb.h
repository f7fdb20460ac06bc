// TarvoHwDb: read-only queries on an FPGA embedded system's hardware description.
//
//   unsigned code;
//   boost::shared_ptr<TarvoHwDb::HwDb> db = TarvoHwDb::CreateHwDb("design.xml", &code);
//   if (db) for (const auto& cpu : db->GetProcessors()) puts(cpu.c_str());
//
// Queries never fail: nothing found is the empty text, an empty list or 0. Text arguments are
// read up to their first NUL, so StringBase("\0", 1) is the empty text. A database never
// changes after it is created, so any number of threads may query one at once.
#ifndef TARVOHWDB_HWDB_H
#define TARVOHWDB_HWDB_H

#include <TarvoHwDb/AddrRange.h>
#include <TarvoHwDb/Export.h>
#include <TarvoHwDb/HwDbImp.h>
#include <TarvoHwDb/StringBase.h>
#include <TarvoHwDb/Version.h>

#include <boost/shared_ptr.hpp>
#include <vector>

namespace TarvoHwDb {

class TARVOHWDB_API HwDb {
public:
    // Load codes of CreateHwDb and IsValid.
    static const unsigned ERROR_NONE = 0;                 // the description loaded
    static const unsigned ERROR_NOT_WELL_FORMED = 1;      // unreadable, not XML, or no SYSTEMINFO
    static const unsigned ERROR_DTD_CHECK_FAILED = 2;     // never produced
    static const unsigned ERROR_DESIGN_HAS_ERRORS = 3;    // SYSTEMINFO's HAS_ERRORS is "TRUE"
    static const unsigned ERROR_UNSUPPORTED_VERSION = 4;  // QLNVERSION does not begin with "1."

    explicit HwDb(HwDbImp* imp);  // takes over imp
    HwDb(const HwDb& other);      // shares other's implementation
    HwDb& operator=(const HwDb& other);
    virtual ~HwDb();

    // System information; "" when absent.
    virtual StringBase GetHwSpecVersion() const;     // the format version (QLNVERSION)
    virtual StringBase GetFPGAArchitecture() const;  // SYSTEMINFO ARCH
    virtual StringBase GetFPGADevice() const;        // SYSTEMINFO DEVICE
    virtual StringBase GetFPGAPackage() const;       // SYSTEMINFO PACKAGE
    virtual StringBase GetFPGASpeedGrade() const;    // SYSTEMINFO SPEEDGRADE

    // Modules. Lists keep document order and repeats unless said otherwise; empty when none.
    virtual StringList GetProcessors(const StringBase& procType) const;     // processors of a type
    virtual StringList GetProcessors() const;                               // every processor
    virtual StringBase GetProcessorType(const StringBase& instance) const;  // its MODTYPE
    virtual StringBase GetProcessorVersion(const StringBase& instance) const;  // its HWVERSION
    virtual StringList GetComponents(const StringBase& modType) const;      // instances of a type
    virtual StringList GetComponents() const;                               // every instance
    virtual unsigned char HasComponent(const StringBase& instance) const;   // 1 if it exists
    virtual StringBase GetComponentType(const StringBase& instance) const;  // MODTYPE
    virtual StringBase GetComponentVersion(const StringBase& instance) const;  // HWVERSION
    virtual StringBase GetComponentClass(const StringBase& instance) const;    // MODCLASS
    // The peripheral list again, exactly what GetPeripherals gives for the same processor (a
    // description lists coprocessors among the peripherals).
    virtual StringList GetCoprocessors(const StringBase& procInstance) const;
    // A processor's peripheral instances, in byte order, each once; empty when none.
    virtual StringList GetPeripherals(const StringBase& procInstance) const;

    // The ranges of a module's memory map that pass all three filters (0 passes everything).
    virtual AddrRangeList GetAddressRanges(const StringBase& instance, const unsigned& rangeType,
                                           const unsigned& accessType,
                                           const unsigned& accessPerm) const;
    // "BRAM", "EXT_DRAM", "EXT_SRAM_FLASH" or "OTHER" for a memory-controller module type.
    virtual StringBase ClassifyMemory(const StringBase& modType) const;
    // A parameter's VALUE; "" when the module or parameter is missing.
    virtual StringBase GetParameterStrValue(const StringBase& instance,
                                            const StringBase& paramName) const;

    // Debug modules, and the processors one of them reaches.
    virtual StringList GetDebugComponents() const;
    virtual StringList GetDebugConnectedProcessors(const StringBase& debugInstance) const;

private:
    boost::shared_ptr<HwDbImp> m_imp;
};

// Loads the description at path. Returns the database, or an empty pointer when it does not
// load; *error (when error is not null) receives the load code either way. Memory running out
// is a load that fails with code 1 and errno set to ENOMEM (errno is left as it was
// otherwise); nothing is thrown.
TARVOHWDB_API boost::shared_ptr<HwDb> CreateHwDb(const StringBase& path, unsigned* error);
TARVOHWDB_API boost::shared_ptr<HwDb> CreateHwDb(const StringBase& path);
// The load code of path: HwDb::ERROR_NONE (0) when it loads. Not a truth value. Out of
// memory: 1, with errno ENOMEM.
TARVOHWDB_API unsigned IsValid(const StringBase& path);

// How the CreateHwDb below loads; a default LoadOptions loads as the forms above do.
struct LoadOptions {
    // The most threads the load may use: 1 loads on the caller's thread alone (no thread is
    // started); 0 one per processor the process may run on. A large description is then read
    // in pieces on the threads; a small one, or any the pieces cannot be proven to read as the
    // whole file does, is read on the caller's thread. Threads that cannot start only slow it.
    unsigned threads = 1;
};
// Loads the description at path as CreateHwDb(path, error) does, with options: the database,
// the code in *error and every answer are exactly those that form gives for the same file.
TARVOHWDB_API boost::shared_ptr<HwDb> CreateHwDb(const StringBase& path, unsigned* error,
                                                 const LoadOptions& options);

}  // namespace TarvoHwDb

#endif
