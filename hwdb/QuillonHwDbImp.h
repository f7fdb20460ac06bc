// The one implementation of the database: the loaded element tree and the queries on it.
// Every member is written by the constructor and only read afterwards.
#ifndef TARVOHWDB_HWDB_QUILLONHWDBIMP_H
#define TARVOHWDB_HWDB_QUILLONHWDBIMP_H

#include <TarvoHwDb/HwDbImp.h>

#include <cstring>

#include "hwdb/LoadReport.h"
#include "hwdb/MemoryClass.h"
#include "platform/XmlDocument.h"
#include "platform/XmlReader.h"

namespace TarvoHwDb {

// Every text argument is read up to its first NUL, as the path templates read it: a text whose
// first byte is NUL is the empty text, whatever its length says.
inline bool isEmptyText(const StringBase& text) {
    return text.c_str()[0] == '\0';
}

// Whether text is exactly word: the whole text, byte for byte; false for null. Texts of the
// tree hold no NUL, so the C comparison is the exact one.
inline bool isExactly(const char* text, const char* word) {
    return text && std::strcmp(text, word) == 0;
}

class QuillonHwDbImp : public HwDbImp {
public:
    // Loads the description at path; *error (when given) receives the load code. Running out
    // of memory is code 1, never an exception.
    QuillonHwDbImp(const StringBase& path, unsigned* error);
    // The same, with everything the load found out kept in *report (code, parse error, format
    // version and layout).
    QuillonHwDbImp(const StringBase& path, LoadReport* report);
    // The same, with the start-tag position of every element kept in *positions (for the tool's
    // diagnostics; the other constructors record none), every byte read appended to
    // *keptBytes when given, on at most threads threads (XmlReadOptions::threads).
    QuillonHwDbImp(const StringBase& path, LoadReport* report, XmlPositions* positions,
                   std::string* keptBytes = nullptr, unsigned threads = 1);
    // The same for a description held in memory: the code, report and positions that the load
    // of a file holding these bytes gives.
    QuillonHwDbImp(const char* data, std::size_t size, LoadReport* report, XmlPositions* positions,
                   unsigned threads = 1);
    ~QuillonHwDbImp() override;

    bool IsLoaded() const override;

    // The document element, for the library's own tools; empty when the file did not parse.
    const XmlElement* documentElement() const { return root.get(); }
    // Version "1.1" descriptions use the flat layout, every other accepted one the grouped.
    bool isFlatLayout() const;

    // System information (SystemInfoQueries.cpp).
    StringBase GetHwSpecVersion() const override;
    StringBase GetFPGAArchitecture() const override;
    StringBase GetFPGADevice() const override;
    StringBase GetFPGAPackage() const override;
    StringBase GetFPGASpeedGrade() const override;

    // Modules (ModuleQueries.cpp).
    StringList GetProcessors(const StringBase& procType) const override;
    StringList GetProcessors() const override;
    StringList GetComponents(const StringBase& modType) const override;
    StringList GetPeripherals(const StringBase& procInstance) const override;
    StringBase GetProcessorType(const StringBase& instance) const override;
    StringBase GetProcessorVersion(const StringBase& instance) const override;
    unsigned char HasComponent(const StringBase& instance) const override;
    StringBase GetComponentType(const StringBase& instance) const override;
    StringBase GetComponentVersion(const StringBase& instance) const override;
    StringBase GetComponentClass(const StringBase& instance) const override;
    StringBase GetParameterStrValue(const StringBase& instance,
                                    const StringBase& paramName) const override;

    // Memory maps (AddressMapQueries.cpp) and memory classes (MemoryClassification.cpp).
    AddrRangeList GetAddressRanges(const StringBase& instance, const unsigned& rangeType,
                                   const unsigned& accessType,
                                   const unsigned& accessPerm) const override;
    StringBase ClassifyMemory(const StringBase& modType) const override;

    // Debug topology (DebugQueries.cpp).
    StringList GetDebugComponents() const override;
    StringList GetDebugConnectedProcessors(const StringBase& debugInstance) const override;

    // The attributes by which the queries select modules, parameters, interfaces and ports.
    static XmlReadOptions readOptions();

private:
    // Reads the tree with read(options, error), then checks it; read is the file's or the
    // bytes' reader.
    template <class Read>
    void load(LoadReport& report, XmlPositions* positions, Read read);
    template <class Read>
    void check(LoadReport& report, XmlPositions* positions, Read read);
    // The matches of a path template (platform/XmlQuery.h) on the document element, the
    // caller's names in the places of its markers as values, never as path syntax;
    // matchesAny stops at the first.
    XmlElementListPtr select(const char* pathTemplate, PathValues values) const;
    bool matchesAny(const char* pathTemplate, PathValues values) const;
    // Attribute name of the first match; "" when nothing matches or it is absent.
    StringBase firstMatchAttribute(const char* pathTemplate, PathValues values,
                                   const char* name) const;
    StringBase moduleAttribute(const StringBase& instance, const char* name) const;

    // Debug topology helpers (DebugQueries.cpp).
    // The module types of debug modules, in the order their instances are listed.
    StringList GetDebugComponentTypes() const;
    StringBase GetBusInterfaceBusName(const StringBase& instance, const StringBase& busIfName,
                                      const StringBase& rank) const;
    StringBase GetPortSignalName(const StringBase& instance, const StringBase& portName) const;
    StringList GetSoftDebugConnectedProcessors(const StringBase& debugInstance) const;
    StringList GetJtagConnectedProcessors(const StringBase& jtagInstance) const;
    // The bus names of the module's bus interfaces prefix%d of that rank, or the signal names of
    // its ports prefix%d: one per port number 0..count-1 that the module has, ascending.
    StringList GetNumberedBusNames(const StringBase& instance, const char* prefix,
                                   const StringBase& rank, int count) const;
    StringList GetNumberedSignalNames(const StringBase& instance, const char* prefix,
                                      int count) const;
    // The processors of every type but "kelvane", in the order of GetProcessors.
    StringList GetHardProcessors() const;
    // The two ways a JTAG controller reaches its processors: shared buses, a chain of signals.
    StringList GetJtagBusProcessors(const StringBase& jtagInstance) const;
    StringList GetJtagChainProcessors(const StringBase& jtagInstance) const;

    boost::shared_ptr<XmlElement> root;
    bool loaded;
    bool flat;
};

}  // namespace TarvoHwDb

#endif
