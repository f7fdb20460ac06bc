// AddrRange: one address range of a module's memory map, as GetAddressRanges reports it.
#ifndef TARVOHWDB_ADDRRANGE_H
#define TARVOHWDB_ADDRRANGE_H

#include <TarvoHwDb/AddrPair.h>
#include <TarvoHwDb/Export.h>
#include <TarvoHwDb/StringBase.h>

namespace TarvoHwDb {

class TARVOHWDB_API AddrRange {
public:
    // Range kinds; a filter ORs them, 0 passes every kind.
    static const unsigned RANGE_TYPE_ALL = 0;                // filter: every range type
    static const unsigned RANGE_TYPE_UNKNOWN = 0x80000000u;  // no known MEMTYPE
    static const unsigned RANGE_TYPE_MEMORY = 1;             // memory
    static const unsigned RANGE_TYPE_REGISTER = 2;           // registers
    static const unsigned RANGE_TYPE_BRIDGE = 4;             // a bridge to another bus
    // Access kinds; ranges of unknown access pass every access filter.
    static const unsigned ACCESS_TYPE_ALL = 0;                // filter: every access type
    static const unsigned ACCESS_TYPE_UNKNOWN = 0x80000000u;  // neither instruction nor data
    static const unsigned ACCESS_TYPE_INSTR = 1;              // instruction access only
    static const unsigned ACCESS_TYPE_DATA = 2;               // data access only
    static const unsigned ACCESS_TYPE_INSTR_DATA = 4;         // instruction and data access
    static const unsigned ACCESS_TYPE_ALL_INSTR = 5;          // filter: INSTR or INSTR_DATA
    static const unsigned ACCESS_TYPE_ALL_DATA = 6;           // filter: DATA or INSTR_DATA
    // Permissions; as a filter, ACCESS_PERM_RW (0) passes every permission.
    static const unsigned ACCESS_PERM_RW = 0;     // read and write
    static const unsigned ACCESS_PERM_RONLY = 1;  // read only
    static const unsigned ACCESS_PERM_WONLY = 2;  // write only

    // Stores every value unchanged; nothing is tested.
    AddrRange(const StringBase& periph, const StringBase& rangeId, const unsigned& baseAddr,
              const unsigned& highAddr, const unsigned& rangeType, const unsigned& accessType,
              const unsigned& accessPerm);
    AddrRange(const AddrRange& other);
    AddrRange& operator=(const AddrRange& other);
    virtual ~AddrRange();

    StringBase GetPeriph() const;    // instance name of the module that owns the range
    StringBase GetRangeId() const;   // the range's name, without its "C_" prefixes
    unsigned GetRangeType() const;   // a RANGE_TYPE_ code
    unsigned GetAccessType() const;  // an ACCESS_TYPE_ code
    unsigned GetAccessPerm() const;  // an ACCESS_PERM_ code
    unsigned GetBaseAddr() const;    // the first address
    unsigned GetHighAddr() const;    // the last address, included
    unsigned GetSize() const;        // high - base + 1 when base < high, else 0

private:
    AddrRange();

    StringBase m_periph;
    StringBase m_rangeId;
    AddrPair m_addresses;
    unsigned m_rangeType;
    unsigned m_accessType;
    unsigned m_accessPerm;
};

}  // namespace TarvoHwDb

#endif
