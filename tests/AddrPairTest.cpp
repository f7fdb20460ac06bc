/*
 * Checks the arithmetic of address pairs with tables of cases, each built around a boundary: a
 * single address, inverted bounds, neighbouring pairs and the top of the 32-bit space. The rule
 * behind most expectations is that a pair is valid only when base < high, so one whose bounds are
 * equal counts as empty. Reading and writing single nodes is tested first, then the comparisons,
 * then the relations between two pairs. The last tests cover aliasing and copying, where a result
 * shares an object with an argument or outlives a change to its source.
 */
#include <TarvoHwDb/AddrPair.h>
#include <gtest/gtest.h>

#include <ostream>

using namespace TarvoHwDb;

namespace TarvoHwDb {
// Readable failure messages.
void PrintTo(const AddrPair& p, std::ostream* os) {
    *os << std::hex << "[0x" << p.GetData(AddrPair::NODE_BASE_ADDR) << ", 0x"
        << p.GetData(AddrPair::NODE_HIGH_ADDR) << "]";
}
}  // namespace TarvoHwDb

namespace {

// The highest 32-bit address; adding 1 to it wraps to 0.
const unsigned TOP = 0xFFFFFFFFu;

// Turns any number into a NodeType, so that the tests can pass values that name no node.
AddrPair::NodeType node(unsigned value) {
    return static_cast<AddrPair::NodeType>(value);
}

// The default bounds are inverted as far as they can be, so the pair fails base < high.
TEST(AddrPair, DefaultIsTheEmptyPair) {
    const AddrPair p;
    EXPECT_EQ(p.GetData(AddrPair::NODE_BASE_ADDR), TOP);
    EXPECT_EQ(p.GetData(AddrPair::NODE_HIGH_ADDR), 0u);
    EXPECT_EQ(p.GetData(AddrPair::NODE_SIZE), 0u);
    EXPECT_EQ(p.GetData(AddrPair::NODE_VALID), 0u);
}

TEST(AddrPair, SizeAndValidity) {
    // Size is high - base + 1 for a valid pair: 20 - 10 + 1 = 11. The greatest size that fits is
    // that of 1..TOP, which is TOP. For 0..TOP the size reads 0 although the pair is valid, so a
    // size of 0 alone does not prove a pair empty; NODE_VALID decides.
    struct Case {
        unsigned base, high, size, valid;
    } const cases[] = {
        {10, 20, 11, 1},  {20, 20, 0, 0},  // one address: size 0, not 1
        {20, 10, 0, 0},                    // inverted
        {0, TOP, 0, 1},                    // the whole space: 2^32 wraps to 0
        {1, TOP, TOP, 1}, {0, 1, 2, 1},   {TOP, TOP, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << ".." << c.high);
        const AddrPair p(c.base, c.high);  // stored exactly, nothing swapped
        EXPECT_EQ(p.GetData(AddrPair::NODE_BASE_ADDR), c.base);
        EXPECT_EQ(p.GetData(AddrPair::NODE_HIGH_ADDR), c.high);
        EXPECT_EQ(p.GetData(AddrPair::NODE_SIZE), c.size);
        EXPECT_EQ(p.GetData(AddrPair::NODE_VALID), c.valid);
    }
}

TEST(AddrPair, UnknownNodesReadZeroAndWriteNothing) {
    // A new pair is made for each number, so a stray write by one cannot hide in the next.
    for (unsigned n : {4u, 17u, 0x80000000u, TOP}) {
        AddrPair p(10, 20);
        EXPECT_EQ(p.GetData(node(n)), 0u) << n;
        p.SetData(node(n), 5);
        EXPECT_EQ(p, AddrPair(10, 20)) << n;
    }
    // Validity follows from the bounds and cannot be written: the pair stays 10..20 although 0 was
    // stored.
    AddrPair p(10, 20);
    p.SetData(AddrPair::NODE_VALID, 0);
    EXPECT_EQ(p, AddrPair(10, 20));
}

TEST(AddrPair, SetData) {
    // Writing one bound leaves the other alone, even if that inverts the pair. Writing the size
    // keeps the base and sets high to base + size - 1, modulo 2^32: 100 + 50 - 1 = 149, and
    // 0xFFFFFFF0 + 0x20 - 1 wraps to 0x0F. Size 0 puts high just below base.
    struct Case {
        AddrPair before;
        AddrPair::NodeType node;
        unsigned value;
        AddrPair after;
    } const cases[] = {
        {AddrPair(100, 200), AddrPair::NODE_BASE_ADDR, 150, AddrPair(150, 200)},
        {AddrPair(100, 200), AddrPair::NODE_HIGH_ADDR, 50, AddrPair(100, 50)},
        {AddrPair(100, 200), AddrPair::NODE_SIZE, 50, AddrPair(100, 149)},
        {AddrPair(100, 200), AddrPair::NODE_SIZE, 1, AddrPair(100, 100)},
        {AddrPair(100, 200), AddrPair::NODE_SIZE, 0, AddrPair(100, 99)},
        {AddrPair(0, 200), AddrPair::NODE_SIZE, 0, AddrPair(0, TOP)},
        {AddrPair(0xFFFFFFF0u, 0), AddrPair::NODE_SIZE, 0x20, AddrPair(0xFFFFFFF0u, 0x0F)},
        {AddrPair(), AddrPair::NODE_SIZE, 0x10, AddrPair(TOP, 0x0E)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "node " << c.node << " value " << c.value);
        AddrPair p = c.before;
        p.SetData(c.node, c.value);
        EXPECT_EQ(p, c.after);
    }
}

// A written size of 1 does not read back: high becomes 7 + 1 - 1 = 7, equal to base, and such a
// pair has size 0.
TEST(AddrPair, SizeOneReadsSizeZero) {
    AddrPair p(7, 9);
    p.SetData(AddrPair::NODE_SIZE, 1);
    EXPECT_EQ(p.GetData(AddrPair::NODE_SIZE), 0u);
}

TEST(AddrPair, EqualityAndContainment) {
    // One pair contains another when its base is not greater and its high address not smaller. The
    // order is partial: 0..10 and 5..20 contain each other in neither direction, so a false >=
    // does not imply <=.
    struct Case {
        AddrPair a, b;
        bool equal, contains, within;  // a == b, a >= b, a <= b
    } const cases[] = {
        {AddrPair(0, 100), AddrPair(10, 20), false, true, false},
        {AddrPair(10, 20), AddrPair(0, 100), false, false, true},
        {AddrPair(0, 10), AddrPair(5, 20), false, false, false},
        {AddrPair(5, 20), AddrPair(0, 10), false, false, false},
        {AddrPair(10, 20), AddrPair(10, 20), true, true, true},
        {AddrPair(10, 20), AddrPair(10, 21), false, false, true},
        {AddrPair(0, 100), AddrPair(30, 20), false, true, false},  // bounds only, even inverted
        {AddrPair(), AddrPair(), true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " vs " + testing::PrintToString(c.b));
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
        EXPECT_EQ(c.a >= c.b, c.contains);
        EXPECT_EQ(c.a <= c.b, c.within);
    }
}

// Every relation is symmetric, so each case runs in both argument orders.
TEST(AddrPair, IntersectionOverlapContiguityUnion) {
    // The intersection takes the greater base and the smaller high, and the pairs overlap when
    // that result is valid. 10..20 and 20..30 share one address, giving 20..20, which is not
    // valid; nor does 30's pair begin at 21, so they are not contiguous either. The union takes
    // the smaller base and the greater high.
    struct Case {
        AddrPair a, b, intersection;
        bool overlap, contiguous;
        AddrPair unionPair;  // only when contiguous
    } const cases[] = {
        {AddrPair(10, 20), AddrPair(21, 30), AddrPair(21, 20), false, true, AddrPair(10, 30)},
        {AddrPair(10, 20), AddrPair(20, 30), AddrPair(20, 20), false, false, AddrPair()},
        {AddrPair(10, 20), AddrPair(15, 30), AddrPair(15, 20), true, true, AddrPair(10, 30)},
        {AddrPair(10, 20), AddrPair(22, 30), AddrPair(22, 20), false, false, AddrPair()},
        {AddrPair(0, 100), AddrPair(10, 20), AddrPair(10, 20), true, true, AddrPair(0, 100)},
        {AddrPair(5, 5), AddrPair(5, 5), AddrPair(5, 5), false, false, AddrPair()},
        {AddrPair(5, 5), AddrPair(6, 9), AddrPair(6, 5), false, true, AddrPair(5, 9)},
        // No adjacency across the top of the address space.
        {AddrPair(0xFFFFFF00u, TOP), AddrPair(0, 0xFF), AddrPair(0xFFFFFF00u, 0xFF), false, false,
         AddrPair()},
        {AddrPair(0x10, TOP), AddrPair(0, 0x0F), AddrPair(0x10, 0x0F), false, true,
         AddrPair(0, TOP)},
        {AddrPair(0, TOP), AddrPair(0, TOP), AddrPair(0, TOP), true, true, AddrPair(0, TOP)},
        {AddrPair(TOP - 1, TOP), AddrPair(TOP, TOP), AddrPair(TOP, TOP), false, false, AddrPair()},
        // Inverted pairs go by the same rules.
        {AddrPair(20, 10), AddrPair(0, 100), AddrPair(20, 10), false, false, AddrPair()},
        {AddrPair(30, 10), AddrPair(11, 29), AddrPair(30, 10), false, true, AddrPair(11, 29)},
        {AddrPair(), AddrPair(0, 5), AddrPair(TOP, 0), false, false, AddrPair()},
    };
    for (const Case& c : cases) {
        for (int order = 0; order < 2; ++order) {
            const AddrPair& a = order == 0 ? c.a : c.b;
            const AddrPair& b = order == 0 ? c.b : c.a;
            SCOPED_TRACE(testing::PrintToString(a) + " and " + testing::PrintToString(b));
            EXPECT_EQ(AddrPair::Intersection(a, b), c.intersection);
            EXPECT_EQ(AddrPair::DoAddrPairsOverlap(a, b), c.overlap);
            EXPECT_EQ(AddrPair::AreContiguous(a, b), c.contiguous);
            // No case has 1..2 as its union, so finding it in out afterwards proves that a refused
            // union wrote nothing.
            const AddrPair untouched(1, 2);
            AddrPair out = untouched;
            EXPECT_EQ(AddrPair::MakeUnionIfContiguous(a, b, out), c.contiguous);
            EXPECT_EQ(out, c.contiguous ? c.unionPair : untouched);
        }
    }
}

// The output may be the first argument, the second or both, so the inputs must be read before they
// are overwritten.
TEST(AddrPair, UnionMayOverwriteAnArgument) {
    AddrPair a(10, 20);
    const AddrPair b(21, 30);
    EXPECT_TRUE(AddrPair::MakeUnionIfContiguous(a, b, a));
    EXPECT_EQ(a, AddrPair(10, 30));

    const AddrPair c(15, 40);
    AddrPair d(0, 20);
    EXPECT_TRUE(AddrPair::MakeUnionIfContiguous(c, d, d));
    EXPECT_EQ(d, AddrPair(0, 40));

    AddrPair e(50, 60);
    EXPECT_TRUE(AddrPair::MakeUnionIfContiguous(e, e, e));
    EXPECT_EQ(e, AddrPair(50, 60));

    // These pairs share only address 20 and are not contiguous; the refused call must leave its
    // aliased argument as it was.
    AddrPair f(10, 20);
    EXPECT_FALSE(AddrPair::MakeUnionIfContiguous(f, AddrPair(20, 30), f));
    EXPECT_EQ(f, AddrPair(10, 20));
}

TEST(AddrPair, CopiesAreIndependent) {
    AddrPair source(1, 2);
    AddrPair copy(source);
    AddrPair assigned;
    assigned = source;
    // The source changes only after both copies exist, so a copy that still referred to it would
    // show base 0.
    source.SetData(AddrPair::NODE_BASE_ADDR, 0);
    EXPECT_EQ(copy, AddrPair(1, 2));
    EXPECT_EQ(assigned, AddrPair(1, 2));
}

}  // namespace
