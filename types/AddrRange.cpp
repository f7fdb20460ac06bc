/*
 * Describes one address range of a peripheral: two identifying strings, an address pair, and codes
 * for range type, access type and permission. The constructor stores what it is given without
 * checking it, and the getters hand the values back. Address questions are passed on to the
 * AddrPair member, so its rules for size apply here too.
 */
#include <TarvoHwDb/AddrRange.h>

namespace TarvoHwDb {

// The values are given in the class; these definitions provide storage. The constructor takes its
// codes by const reference, and binding a constant to a reference can need an object with an
// address.
const unsigned AddrRange::RANGE_TYPE_ALL;
const unsigned AddrRange::RANGE_TYPE_UNKNOWN;
const unsigned AddrRange::RANGE_TYPE_MEMORY;
const unsigned AddrRange::RANGE_TYPE_REGISTER;
const unsigned AddrRange::RANGE_TYPE_BRIDGE;
const unsigned AddrRange::ACCESS_TYPE_ALL;
const unsigned AddrRange::ACCESS_TYPE_UNKNOWN;
const unsigned AddrRange::ACCESS_TYPE_INSTR;
const unsigned AddrRange::ACCESS_TYPE_DATA;
const unsigned AddrRange::ACCESS_TYPE_INSTR_DATA;
const unsigned AddrRange::ACCESS_TYPE_ALL_INSTR;
const unsigned AddrRange::ACCESS_TYPE_ALL_DATA;
const unsigned AddrRange::ACCESS_PERM_RW;
const unsigned AddrRange::ACCESS_PERM_RONLY;
const unsigned AddrRange::ACCESS_PERM_WONLY;

// Never called; the codes are set so that a stray default record reads as unknown.
AddrRange::AddrRange()
    : m_rangeType(RANGE_TYPE_UNKNOWN),
      m_accessType(ACCESS_TYPE_UNKNOWN),
      m_accessPerm(ACCESS_PERM_RW) {}

// A base above the high address is accepted as it stands; the range then reports size 0.
AddrRange::AddrRange(const StringBase& periph, const StringBase& rangeId, const unsigned& baseAddr,
                     const unsigned& highAddr, const unsigned& rangeType,
                     const unsigned& accessType, const unsigned& accessPerm)
    : m_periph(periph),
      m_rangeId(rangeId),
      m_addresses(baseAddr, highAddr),
      m_rangeType(rangeType),
      m_accessType(accessType),
      m_accessPerm(accessPerm) {}

AddrRange::AddrRange(const AddrRange& other) = default;
AddrRange& AddrRange::operator=(const AddrRange& other) = default;
AddrRange::~AddrRange() {}

StringBase AddrRange::GetPeriph() const {
    return m_periph;
}
StringBase AddrRange::GetRangeId() const {
    return m_rangeId;
}
unsigned AddrRange::GetRangeType() const {
    return m_rangeType;
}
unsigned AddrRange::GetAccessType() const {
    return m_accessType;
}
unsigned AddrRange::GetAccessPerm() const {
    return m_accessPerm;
}
unsigned AddrRange::GetBaseAddr() const {
    return m_addresses.GetData(AddrPair::NODE_BASE_ADDR);
}
unsigned AddrRange::GetHighAddr() const {
    return m_addresses.GetData(AddrPair::NODE_HIGH_ADDR);
}
// Derived from both inclusive bounds: 0x1000 to 0x1FFF gives 0x1000.
unsigned AddrRange::GetSize() const {
    return m_addresses.GetData(AddrPair::NODE_SIZE);
}

}  // namespace TarvoHwDb
