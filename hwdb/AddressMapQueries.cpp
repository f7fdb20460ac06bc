// Memory-map ranges of a module: the MEMRANGE elements under its MEMORYMAP, filtered by range
// type, access type and permission.
#include <boost/make_shared.hpp>

#include "hwdb/QuillonHwDbImp.h"
#include "platform/NumberConversion.h"

namespace TarvoHwDb {

namespace {

const char* const MEMORY_RANGES = "MODULES/MODULE[@INSTANCE = %s]/MEMORYMAP/MEMRANGE";
// A range with one of these children belongs to a bus below the module, not to the module.
const char* const FLAT_SLAVE_CHILD = "SLVINTERFACES";
const char* const GROUPED_SLAVE_CHILD = "SLAVES";
const char* const RANGE_ID_PREFIX = "C_";
const std::size_t RANGE_ID_PREFIX_LENGTH = 2;

// The MEMTYPE words, built once when the library is loaded and only read afterwards.
const StringBase MEMORY_WORD("MEMORY");
const StringBase REGISTER_WORD("REGISTER");
const StringBase BRIDGE_WORD("BRIDGE");

unsigned rangeTypeOf(const XmlElement& range) {
    const char* memType = range.getAttribute("MEMTYPE");
    if (isExactly(memType, MEMORY_WORD.c_str())) return AddrRange::RANGE_TYPE_MEMORY;
    if (isExactly(memType, REGISTER_WORD.c_str())) return AddrRange::RANGE_TYPE_REGISTER;
    if (isExactly(memType, BRIDGE_WORD.c_str())) return AddrRange::RANGE_TYPE_BRIDGE;
    return AddrRange::RANGE_TYPE_UNKNOWN;
}

unsigned accessTypeOf(const XmlElement& range) {
    const bool instr = isExactly(range.getAttribute("IS_INSTRUCTION"), "TRUE");
    const bool data = isExactly(range.getAttribute("IS_DATA"), "TRUE");
    if (instr && data) return AddrRange::ACCESS_TYPE_INSTR_DATA;
    if (instr) return AddrRange::ACCESS_TYPE_INSTR;
    if (data) return AddrRange::ACCESS_TYPE_DATA;
    return AddrRange::ACCESS_TYPE_UNKNOWN;
}

unsigned accessPermOf(const XmlElement& range) {
    const char* access = range.getAttribute("ACCESS");
    if (isExactly(access, "READ_ONLY")) return AddrRange::ACCESS_PERM_RONLY;
    if (isExactly(access, "WRITE_ONLY")) return AddrRange::ACCESS_PERM_WONLY;
    return AddrRange::ACCESS_PERM_RW;  // "READ_WRITE", and anything unrecognised
}

// Zero passes everything; otherwise filter and code must share a bit.
bool passes(unsigned filter, unsigned code) {
    return filter == 0 || (filter & code) != 0;
}

// A range whose access is unknown passes every access filter.
bool passesAccess(unsigned filter, unsigned accessType) {
    return accessType == AddrRange::ACCESS_TYPE_UNKNOWN || passes(filter, accessType);
}

StringBase withoutPrefix(const StringBase& name) {
    if (name.GetIndexOfString(RANGE_ID_PREFIX, StringBase::COMPARE_IGNORE_CASE, 0,
                              RANGE_ID_PREFIX_LENGTH) != 0)
        return name;
    return name.Extract(RANGE_ID_PREFIX_LENGTH, name.length() - RANGE_ID_PREFIX_LENGTH);
}

// BASENAME loses a leading "C_" twice: "C_C_BASE" and "C_BASE" both give "BASE".
StringBase rangeIdOf(const XmlElement& range) {
    return withoutPrefix(withoutPrefix(StringBase(range.getAttribute("BASENAME"))));
}

// An absent attribute reads as 0, like any text that is not a number.
unsigned addressOf(const XmlElement& range, const char* name) {
    return Str2UInt(range.getAttribute(name));
}

}  // namespace

// Attributes are read only as far as the filters let a range get.
AddrRangeList QuillonHwDbImp::GetAddressRanges(const StringBase& instance,
                                               const unsigned& rangeType,
                                               const unsigned& accessType,
                                               const unsigned& accessPerm) const {
    AddrRangeList result;
    if (isEmptyText(instance)) return result;
    const StringBase slaveChild(isFlatLayout() ? FLAT_SLAVE_CHILD : GROUPED_SLAVE_CHILD);
    XmlElementListPtr ranges = select(MEMORY_RANGES, {instance.c_str()});
    for (const XmlElement* range : *ranges) {
        if (range->queryFirst(slaveChild)) continue;
        const unsigned type = rangeTypeOf(*range);
        if (!passes(rangeType, type)) continue;
        const unsigned access = accessTypeOf(*range);
        if (!passesAccess(accessType, access)) continue;
        const unsigned perm = accessPermOf(*range);
        if (!passes(accessPerm, perm)) continue;
        result.push_back(boost::make_shared<AddrRange>(
            StringBase(range->getAttribute("INSTANCE")), rangeIdOf(*range),
            addressOf(*range, "BASEVALUE"), addressOf(*range, "HIGHVALUE"), type, access, perm));
    }
    return result;
}

}  // namespace TarvoHwDb
