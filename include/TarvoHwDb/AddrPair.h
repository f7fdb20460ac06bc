// AddrPair: a span of 32-bit addresses from a base to a high address, both included.
// A pair holds addresses only when base < high; all arithmetic wraps modulo 2^32.
#ifndef TARVOHWDB_ADDRPAIR_H
#define TARVOHWDB_ADDRPAIR_H

#include <TarvoHwDb/Export.h>

namespace TarvoHwDb {

class TARVOHWDB_API AddrPair {
public:
    // What GetData reads and SetData writes. Any unsigned value may be passed: values other
    // than these read 0 and write nothing.
    enum NodeType : unsigned {
        NODE_BASE_ADDR = 0,  // the base address
        NODE_HIGH_ADDR = 1,  // the high address
        NODE_SIZE = 2,       // high - base + 1 when base < high, else 0
        NODE_VALID = 3       // 1 when base < high, else 0 (read only)
    };

    AddrPair();                              // the empty pair: base 0xFFFFFFFF, high 0
    AddrPair(unsigned base, unsigned high);  // exactly these bounds; nothing is tested
    AddrPair(const AddrPair& other);
    AddrPair& operator=(const AddrPair& other);
    virtual ~AddrPair();

    unsigned GetData(NodeType node) const;  // the selected value; 0 for an unknown node
    // Sets the base, the high address, or the size (moving the high address to base + size - 1);
    // NODE_VALID and unknown nodes change nothing.
    void SetData(NodeType node, unsigned value);

    bool operator==(const AddrPair& other) const;  // both bounds equal
    bool operator!=(const AddrPair& other) const;
    bool operator>=(const AddrPair& other) const;  // this pair contains other
    bool operator<=(const AddrPair& other) const;  // this pair lies within other

    // Base max(a, b), high min(a, b); for disjoint pairs the base ends up above the high address.
    static AddrPair Intersection(const AddrPair& a, const AddrPair& b);
    // Whether the intersection holds addresses; sharing a single address is not overlapping.
    static bool DoAddrPairsOverlap(const AddrPair& a, const AddrPair& b);
    // Whether one follows the other directly (no wrap past 0xFFFFFFFF) or they overlap.
    static bool AreContiguous(const AddrPair& a, const AddrPair& b);
    // When contiguous, sets out to the span of both and returns true; otherwise leaves out alone
    // and returns false. out may be a or b.
    static bool MakeUnionIfContiguous(const AddrPair& a, const AddrPair& b, AddrPair& out);

private:
    unsigned m_base;
    unsigned m_high;
};

}  // namespace TarvoHwDb

#endif
