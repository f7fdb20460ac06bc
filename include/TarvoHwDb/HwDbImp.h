// HwDbImp: the abstract interface behind the HwDb facade. Hosts never need it, except to
// build a facade over an implementation of their own (a test double, say).
#ifndef TARVOHWDB_HWDBIMP_H
#define TARVOHWDB_HWDBIMP_H

#include <TarvoHwDb/AddrRange.h>
#include <TarvoHwDb/Export.h>
#include <TarvoHwDb/StringBase.h>

#include <boost/shared_ptr.hpp>
#include <vector>

namespace TarvoHwDb {

// The texts are held by value, so a returned list stays usable whatever happens to the object it
// came from.
typedef std::vector<StringBase> StringList;                        // a list result
// Copying this list copies the pointers, not the ranges: the copies share the same AddrRange
// objects, and a range lives until the last pointer to it goes.
typedef std::vector<boost::shared_ptr<AddrRange> > AddrRangeList;  // an address-range result

// Every query is pure and const, so a concrete class must override each of them, both
// GetProcessors overloads included, before it can be built.
class TARVOHWDB_API HwDbImp {
public:
    // Virtual so that deleting an implementation through a HwDbImp pointer runs the derived
    // destructor too.
    virtual ~HwDbImp();

    virtual bool IsLoaded() const = 0;
    virtual StringBase GetHwSpecVersion() const = 0;
    virtual StringBase GetFPGAArchitecture() const = 0;
    virtual StringBase GetFPGADevice() const = 0;
    virtual StringBase GetFPGAPackage() const = 0;
    virtual StringBase GetFPGASpeedGrade() const = 0;
    virtual StringList GetProcessors(const StringBase& procType) const = 0;
    virtual StringList GetProcessors() const = 0;
    virtual StringList GetComponents(const StringBase& modType) const = 0;
    virtual StringList GetPeripherals(const StringBase& procInstance) const = 0;
    virtual StringBase GetProcessorType(const StringBase& instance) const = 0;
    virtual StringBase GetProcessorVersion(const StringBase& instance) const = 0;
    // Overrides must return unsigned char as well; a bool here would not compile.
    virtual unsigned char HasComponent(const StringBase& instance) const = 0;
    virtual StringBase GetComponentType(const StringBase& instance) const = 0;
    virtual StringBase GetComponentVersion(const StringBase& instance) const = 0;
    virtual StringBase GetComponentClass(const StringBase& instance) const = 0;
    // The filters are references to const: an override that takes them by value declares another
    // function and leaves the class abstract.
    virtual AddrRangeList GetAddressRanges(const StringBase& instance, const unsigned& rangeType,
                                           const unsigned& accessType,
                                           const unsigned& accessPerm) const = 0;
    virtual StringBase ClassifyMemory(const StringBase& modType) const = 0;
    virtual StringBase GetParameterStrValue(const StringBase& instance,
                                            const StringBase& paramName) const = 0;
    virtual StringList GetDebugComponents() const = 0;
    virtual StringList GetDebugConnectedProcessors(const StringBase& debugInstance) const = 0;
};

}  // namespace TarvoHwDb

#endif
