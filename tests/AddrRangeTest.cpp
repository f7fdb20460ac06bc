/*
 * Checks the address range record as a plain store of values: the numbers of its kind codes, the
 * size worked out from its bounds, and the fields read back as given. Copying and assignment are
 * tested by changing one object and comparing the others field by field through a shared helper.
 */
#include <TarvoHwDb/AddrRange.h>
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "TestSupport.h"

using namespace TarvoHwDb;
using TarvoHwDb::test::text;

namespace {

// This is checked while compiling, so adding a default constructor to AddrRange stops the build
// before any test runs.
static_assert(!std::is_default_constructible<AddrRange>::value,
              "hosts cannot build an empty record");

// The exact numbers matter because filters combine them as bits. ALL_INSTR has to equal INSTR |
// INSTR_DATA, 1 | 4 = 5, and ALL_DATA has to equal DATA | INSTR_DATA, 2 | 4 = 6.
TEST(AddrRange, KindCodes) {
    struct Case {
        const char* name;
        unsigned actual, expected;
    } const cases[] = {
        {"RANGE_TYPE_ALL", AddrRange::RANGE_TYPE_ALL, 0},
        {"RANGE_TYPE_UNKNOWN", AddrRange::RANGE_TYPE_UNKNOWN, 0x80000000u},
        {"RANGE_TYPE_MEMORY", AddrRange::RANGE_TYPE_MEMORY, 1},
        {"RANGE_TYPE_REGISTER", AddrRange::RANGE_TYPE_REGISTER, 2},
        {"RANGE_TYPE_BRIDGE", AddrRange::RANGE_TYPE_BRIDGE, 4},
        {"ACCESS_TYPE_ALL", AddrRange::ACCESS_TYPE_ALL, 0},
        {"ACCESS_TYPE_UNKNOWN", AddrRange::ACCESS_TYPE_UNKNOWN, 0x80000000u},
        {"ACCESS_TYPE_INSTR", AddrRange::ACCESS_TYPE_INSTR, 1},
        {"ACCESS_TYPE_DATA", AddrRange::ACCESS_TYPE_DATA, 2},
        {"ACCESS_TYPE_INSTR_DATA", AddrRange::ACCESS_TYPE_INSTR_DATA, 4},
        {"ACCESS_TYPE_ALL_INSTR", AddrRange::ACCESS_TYPE_ALL_INSTR, 5},
        {"ACCESS_TYPE_ALL_DATA", AddrRange::ACCESS_TYPE_ALL_DATA, 6},
        {"ACCESS_PERM_RW", AddrRange::ACCESS_PERM_RW, 0},
        {"ACCESS_PERM_RONLY", AddrRange::ACCESS_PERM_RONLY, 1},
        {"ACCESS_PERM_WONLY", AddrRange::ACCESS_PERM_WONLY, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// The codes are passed by reference, so hosts need their definitions in the library.
TEST(AddrRange, CodesCanBeBoundToReferences) {
    const unsigned& memory = AddrRange::RANGE_TYPE_MEMORY;
    const unsigned& allData = AddrRange::ACCESS_TYPE_ALL_DATA;
    // Reading through both references gives 1 + 6 = 7.
    EXPECT_EQ(memory + allData, 7u);
}

TEST(AddrRange, AddressesAndSize) {
    // The size follows the rule for address pairs: 31 - 16 + 1 = 16, but 0 for inverted or equal
    // bounds. The full space also gives 0, since 2^32 does not fit in 32 bits.
    struct Case {
        unsigned base, high, size;
    } const cases[] = {
        {16, 31, 16},
        {31, 16, 0},
        {0x100, 0x100, 0},
        {0, 0xFFFFFFFFu, 0},
        {1, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        const AddrRange r("periph", "id", c.base, c.high, AddrRange::RANGE_TYPE_MEMORY,
                          AddrRange::ACCESS_TYPE_DATA, AddrRange::ACCESS_PERM_RW);
        EXPECT_EQ(r.GetBaseAddr(), c.base);
        EXPECT_EQ(r.GetHighAddr(), c.high);
        EXPECT_EQ(r.GetSize(), c.size) << c.base << ".." << c.high;
    }
}

TEST(AddrRange, StoresEveryValueUnchanged) {
    // Neither an empty name nor numbers that match no single code are refused or adjusted: type 3
    // is two bits together, and the access value is no defined code.
    const AddrRange r("uart0", "", 1, 2, 3, 0x12345678u, 0xFFFFFFFFu);
    EXPECT_EQ(text(r.GetPeriph()), "uart0");
    EXPECT_EQ(text(r.GetRangeId()), "");
    EXPECT_EQ(r.GetRangeType(), 3u);
    EXPECT_EQ(r.GetAccessType(), 0x12345678u);
    EXPECT_EQ(r.GetAccessPerm(), 0xFFFFFFFFu);
}

// EXPECT checks are used, so one wrong field does not keep the remaining ones from being compared.
void expectRecord(const AddrRange& r, const char* periph, const char* id, unsigned base,
                  unsigned high, unsigned type, unsigned access, unsigned perm) {
    EXPECT_EQ(text(r.GetPeriph()), periph);
    EXPECT_EQ(text(r.GetRangeId()), id);
    EXPECT_EQ(r.GetBaseAddr(), base);
    EXPECT_EQ(r.GetHighAddr(), high);
    EXPECT_EQ(r.GetRangeType(), type);
    EXPECT_EQ(r.GetAccessType(), access);
    EXPECT_EQ(r.GetAccessPerm(), perm);
}

TEST(AddrRange, CopiesAreIndependent) {
    AddrRange source("a", "BASEADDR", 0x10, 0x1F, 1, 2, 1);
    const AddrRange copy(source);
    // Every field differs from the source's, so an assignment that skipped one would be noticed
    // below.
    AddrRange assigned("b", "X", 0, 0, 4, 4, 2);
    assigned = source;
    expectRecord(copy, "a", "BASEADDR", 0x10, 0x1F, 1, 2, 1);
    expectRecord(assigned, "a", "BASEADDR", 0x10, 0x1F, 1, 2, 1);

    // The source takes over a temporary that is gone after this statement; its own new texts must
    // survive that, and the two earlier copies must keep the old ones.
    source = AddrRange("c", "Y", 5, 6, 0x80000000u, 0x80000000u, 0);
    expectRecord(source, "c", "Y", 5, 6, 0x80000000u, 0x80000000u, 0);
    expectRecord(copy, "a", "BASEADDR", 0x10, 0x1F, 1, 2, 1);
    expectRecord(assigned, "a", "BASEADDR", 0x10, 0x1F, 1, 2, 1);

    // The reference names the same object, so the assignment must not discard the texts before it
    // has read them.
    AddrRange& self = assigned;
    assigned = self;
    expectRecord(assigned, "a", "BASEADDR", 0x10, 0x1F, 1, 2, 1);
}

}  // namespace
