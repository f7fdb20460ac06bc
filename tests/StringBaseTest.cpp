/*
 * Pins down how the text class treats null, embedded NULs, letter case, byte order, ranges and
 * format directives. The tests share no state, so each can run alone. Comparison and search walk
 * tables of cases and print the texts of a failing row. In both, kind 1 ignores the case of ASCII
 * letters and kind 0 respects it.
 */
#include <TarvoHwDb/StringBase.h>
#include <gtest/gtest.h>

#include <climits>

using namespace TarvoHwDb;

TEST(StringBase, NullAndEmptyAreTheEmptyText) {
    EXPECT_STREQ(StringBase(static_cast<const char*>(nullptr)).c_str(), "");
    EXPECT_EQ(StringBase(static_cast<const char*>(nullptr)).length(), 0u);
    // Starts from a non-empty text, so the check fails if assigning null leaves the old content in
    // place.
    StringBase s("x");
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(StringBase(), StringBase(""));
}

TEST(StringBase, KeepsEmbeddedBytesByLength) {
    // The explicit length carries the text past the NUL, where strlen would stop at 1. Comparison
    // has to go past it too, or this text would equal "a".
    StringBase s("a\0b", 3);
    EXPECT_EQ(s.length(), 3u);
    EXPECT_NE(s, StringBase("a"));
}

TEST(StringBase, CompareKinds) {
    // Kind 7 acts as kind 0. "[" and "{" (0x5B, 0x7B), like "@" and "`" (0x40, 0x60), differ by
    // 0x20 just as "A" and "a" do, so folding that bit without checking for a letter would make
    // them equal.
    struct Case {
        const char* a;
        const char* b;
        int kind;
        bool equal;
    } cases[] = {
        {"1.1", "1.1", 1, true},  {"1.10", "1.1", 1, false}, {"ABC", "abc", 1, true},
        {"ABC", "abc", 0, false}, {"ABC", "abc", 7, false},  {"Ä", "ä", 1, false},
        {"", "", 1, true},        {"a", "", 1, false},       {"s0", "S0", 1, true},
        {"[", "{", 1, false},     {"@", "`", 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringBase(c.a).Compare(c.b, c.kind) == 0, c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(StringBase(c.a).Compare(StringBase(c.b), c.kind) == 0, c.equal) << c.a;
    }
    EXPECT_LT(StringBase("a").Compare("b", 0), 0);
    EXPECT_GT(StringBase("b").Compare("a", 0), 0);
    EXPECT_LT(StringBase("ab").Compare("abc", 1), 0);
}

TEST(StringBase, LessThanIsUnsignedByteOrder) {
    EXPECT_TRUE(StringBase("A") < StringBase("B"));
    EXPECT_TRUE(StringBase("B") < StringBase("a"));
    EXPECT_TRUE(StringBase("a") < StringBase("ab"));
    // 0xC3 is 195 unsigned but -61 as a signed char, which would sort before "z" (122).
    EXPECT_TRUE(StringBase("z") < StringBase("\xc3\xa9"));  // bytes above 0x7F sort last
    EXPECT_FALSE(StringBase("a") < StringBase("a"));
    EXPECT_TRUE(StringBase("") < StringBase("a"));
}

TEST(StringBase, GetIndexOfString) {
    struct Case {
        const char* text;
        const char* needle;
        int kind;
        long index;
    } cases[] = {
        {"DDR3_ctrl", "ddr", 1, 0}, {"my_ddr", "ddr", 1, 3},  {"DDR3_ctrl", "ddr", 0, -1},
        {"sdram", "ddr", 1, -1},    {"dd", "ddr", 1, -1},     {"abc", "", 1, 0},
        {"", "a", 1, -1},           {"xddrddr", "ddr", 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringBase(c.text).GetIndexOfString(c.needle, c.kind), c.index)
            << c.text << " / " << c.needle;
}

TEST(StringBase, RangedSearchFindsOnlyWhollyInsideTheRange) {
    const StringBase s("xC_C_y");
    EXPECT_EQ(s.GetIndexOfString("C_", 1, 0, 2), -1);  // "xC" holds no "C_"
    EXPECT_EQ(s.GetIndexOfString("C_", 1, 0, 3), 1);
    EXPECT_EQ(s.GetIndexOfString("C_", 1, 3, 2), 3);
    EXPECT_EQ(s.GetIndexOfString("c_", 1, 1, 2), 1);
    EXPECT_EQ(s.GetIndexOfString("C_", 1, 10, 2), -1);  // past the end
    // Start 3 plus the largest size_t wraps to 2, so the end has to be clamped without that sum.
    // Results count from the start of the text, not of the range.
    EXPECT_EQ(s.GetIndexOfString("C_", 1, 3, static_cast<std::size_t>(-1)), 3);
}

TEST(StringBase, ExtractClampsToTheText) {
    const StringBase s("C_BASEADDR");
    EXPECT_EQ(s.Extract(2, s.length()), StringBase("BASEADDR"));
    EXPECT_EQ(s.Extract(2, 4), StringBase("BASE"));
    // A start equal to the length (10) or beyond it gives the empty text.
    EXPECT_EQ(s.Extract(10, 3), StringBase(""));
    EXPECT_EQ(s.Extract(99, 3), StringBase(""));
    EXPECT_EQ(s.Extract(8, static_cast<std::size_t>(-1)), StringBase("DR"));
}

TEST(StringBase, DoFormat) {
    EXPECT_EQ(StringBase::doFormat("MODULE[@INSTANCE = %s]/X[(@NAME = %s)]", "cpu0", ""),
              StringBase("MODULE[@INSTANCE = cpu0]/X[(@NAME = )]"));
    EXPECT_EQ(StringBase::doFormat("KVDEBUG_%d", 12), StringBase("KVDEBUG_12"));
    // INT_MIN has no positive int counterpart, so formatting by negating the value would overflow.
    EXPECT_EQ(StringBase::doFormat("%d|%d|%d", 0, -7, INT_MIN), StringBase("0|-7|-2147483648"));
    EXPECT_EQ(StringBase::doFormat("%u", 4294967295u), StringBase("4294967295"));
    EXPECT_EQ(StringBase::doFormat("100%%"), StringBase("100%"));
    const char* volatile none = nullptr;  // hidden from the format checker on purpose
    EXPECT_EQ(StringBase::doFormat("[%s]", none), StringBase("[]"));
    // A %s argument is inserted as it stands, directives inside it included.
    EXPECT_EQ(StringBase::doFormat("<%s>", "%d%s"), StringBase("<%d%s>"));
}
