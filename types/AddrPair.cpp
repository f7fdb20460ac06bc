/*
 * Holds an address range as two inclusive 32-bit bounds and answers questions about size,
 * containment, overlap and joining. Size and validity are worked out from the bounds on each read,
 * so they can't go stale. The joining test builds on the overlap test, which builds on the
 * intersection, and a range counts as valid only when its base is strictly below its high.
 */
#include <TarvoHwDb/AddrPair.h>

namespace TarvoHwDb {

namespace {

unsigned maxOf(unsigned a, unsigned b) {
    return a > b ? a : b;
}
unsigned minOf(unsigned a, unsigned b) {
    return a < b ? a : b;
}

// b starts right after a ends, without wrapping past the top of the address space.
bool follows(const AddrPair& a, const AddrPair& b) {
    const unsigned aHigh = a.GetData(AddrPair::NODE_HIGH_ADDR);
    return aHigh != 0xFFFFFFFFu && b.GetData(AddrPair::NODE_BASE_ADDR) == aHigh + 1;
}

}  // namespace

// The bounds are reversed on purpose of the validity test: base is above high, so a default pair
// reads as not valid with size 0.
AddrPair::AddrPair() : m_base(0xFFFFFFFFu), m_high(0) {}
AddrPair::AddrPair(unsigned base, unsigned high) : m_base(base), m_high(high) {}
AddrPair::AddrPair(const AddrPair& other) : m_base(other.m_base), m_high(other.m_high) {}
AddrPair& AddrPair::operator=(const AddrPair& other) {
    m_base = other.m_base;
    m_high = other.m_high;
    return *this;
}
AddrPair::~AddrPair() {}

unsigned AddrPair::GetData(NodeType node) const {
    switch (node) {
        case NODE_BASE_ADDR: return m_base;
        case NODE_HIGH_ADDR: return m_high;
        case NODE_SIZE: return m_base < m_high ? m_high - m_base + 1 : 0;
        case NODE_VALID: return m_base < m_high ? 1 : 0;
    }
    return 0;
}

void AddrPair::SetData(NodeType node, unsigned value) {
    switch (node) {
        case NODE_BASE_ADDR: m_base = value; break;
        case NODE_HIGH_ADDR: m_high = value; break;
        // Counts from the current base, so set the base first: base 0x1000 with size 0x100 gives
        // high 0x10FF. A later change of base leaves high where it is.
        case NODE_SIZE: m_high = m_base + value - 1; break;
        case NODE_VALID: break;
    }
}

bool AddrPair::operator==(const AddrPair& other) const {
    return m_base == other.m_base && m_high == other.m_high;
}
bool AddrPair::operator!=(const AddrPair& other) const {
    return !(*this == other);
}
// Means "contains", not "is larger": for two ranges that only partly overlap, both >= and <= are
// false, so these operators can't serve for sorting.
bool AddrPair::operator>=(const AddrPair& other) const {
    return m_base <= other.m_base && m_high >= other.m_high;
}
bool AddrPair::operator<=(const AddrPair& other) const {
    return m_base >= other.m_base && m_high <= other.m_high;
}

AddrPair AddrPair::Intersection(const AddrPair& a, const AddrPair& b) {
    // Disjoint inputs give a reversed pair: 0x0-0xF and 0x20-0x2F yield base 0x20 and high 0xF,
    // which reads as size 0.
    return AddrPair(maxOf(a.m_base, b.m_base), minOf(a.m_high, b.m_high));
}

bool AddrPair::DoAddrPairsOverlap(const AddrPair& a, const AddrPair& b) {
    const AddrPair common = Intersection(a, b);
    return common.m_base < common.m_high;
}

bool AddrPair::AreContiguous(const AddrPair& a, const AddrPair& b) {
    return follows(b, a) || follows(a, b) || DoAddrPairsOverlap(a, b);
}

bool AddrPair::MakeUnionIfContiguous(const AddrPair& a, const AddrPair& b, AddrPair& out) {
    if (!AreContiguous(a, b)) return false;
    // Both bounds are computed before out is written, so out may be the same object as a or b.
    // When the ranges don't join, out keeps its old value.
    const unsigned base = minOf(a.m_base, b.m_base);
    const unsigned high = maxOf(a.m_high, b.m_high);
    out.m_base = base;
    out.m_high = high;
    return true;
}

}  // namespace TarvoHwDb
