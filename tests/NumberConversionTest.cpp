/*
 * Tables of texts pin down how a number is read and what comes out when there is none.
 * readNumberText keeps all it learned (kind, magnitude, sign, base, reason), unsignedValueOf and
 * signedValueOf narrow such a reading, and Str2UInt and Str2Int go straight from text to a plain
 * value. The last test joins the two routes: a narrowed value has to equal what the direct
 * conversion gives for the same text, so the tables have to change together.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "platform/NumberConversion.h"

using namespace TarvoHwDb;

// Unreadable text and null both give 0, the same as "0", so a caller cannot tell them apart by the
// value. Numbers past the range saturate instead of wrapping: "4294967296" gives 0xFFFFFFFF, not
// 0. Size is judged by value and not by digit count, hence the rows with long runs of leading
// zeros.
TEST(NumberConversion, Str2UInt) {
    struct Case {
        const char* text;
        unsigned value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {" \t42\r\n", 42},
        {"0x2A", 42},
        {"0X2a", 42},
        {"0xFFFFFFFF", 0xFFFFFFFFu},
        {"0x100000000", 0xFFFFFFFFu},
        {"4294967295", 4294967295u},
        {"4294967296", 0xFFFFFFFFu},
        {"99999999999999999999999999", 0xFFFFFFFFu},
        {"0x000000000000000000001", 1},
        {"000000000000000000000000042", 42},
        {"", 0},
        {"   ", 0},
        {"0x", 0},
        {"12abc", 0},
        {"-1", 0},
        {"+1", 0},
        {"1 2", 0},
        {"0x1G", 0},
        {"1.5", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Str2UInt(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(Str2UInt(nullptr), 0u);
}

// A hex text is a magnitude, not a bit pattern: "0xFFFFFFFF" saturates to INT_MAX and does not
// become -1. A sign has to touch the digits or the 0x prefix, so "-0x3" is -3 while "- 1" is 0.
TEST(NumberConversion, Str2Int) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0},
        {"2", 2},
        {" -3 ", -3},
        {"-0x3", -3},
        {"+2", 2},
        {"0x10", 16},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"2000000000", 2000000000},
        {"0xFFFFFFFF", INT_MAX},
        {"-99999999999999999999", INT_MIN},
        {"- 1", 0},
        {"--1", 0},
        {"1.5", 0},
        {"", 0},
        {"-", 0},
        {"abc", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Str2Int(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(Str2Int(nullptr), 0);
}

// 18446744073709551615 and the next number up share the magnitude UINT64_MAX; the kind alone
// separates them. Sign and base seen before a failure are kept: "0x1G" is still Hex and "--1"
// still Minus.
TEST(NumberConversion, ReadingSaysWhatItRead) {
    using K = NumberKind;
    using R = NotNumberReason;
    using S = NumberSign;
    using B = NumberBase;
    struct Case {
        const char* text;
        K kind;
        std::uint64_t magnitude;
        S sign;
        B base;
        R why;
    } cases[] = {
        {"42", K::Number, 42, S::None, B::Decimal, R::None},
        {" 0x2a\t", K::Number, 42, S::None, B::Hex, R::None},
        {"-0X10", K::Number, 16, S::Minus, B::Hex, R::None},
        {"+7", K::Number, 7, S::Plus, B::Decimal, R::None},
        {"18446744073709551615", K::Number, UINT64_MAX, S::None, B::Decimal, R::None},
        {"18446744073709551616", K::TooLarge, UINT64_MAX, S::None, B::Decimal, R::None},
        {"0x10000000000000000", K::TooLarge, UINT64_MAX, S::None, B::Hex, R::None},
        {"0x00000000000000000001", K::Number, 1, S::None, B::Hex, R::None},
        {"", K::NotNumber, 0, S::None, B::Decimal, R::Empty},
        {" \r\n", K::NotNumber, 0, S::None, B::Decimal, R::Empty},
        {"0x", K::NotNumber, 0, S::None, B::Hex, R::NoDigits},
        {"-", K::NotNumber, 0, S::Minus, B::Decimal, R::NoDigits},
        {"12abc", K::NotNumber, 0, S::None, B::Decimal, R::BadCharacter},
        {"- 1", K::NotNumber, 0, S::Minus, B::Decimal, R::BadCharacter},
        {"--1", K::NotNumber, 0, S::Minus, B::Decimal, R::BadCharacter},
        {"0x1G", K::NotNumber, 0, S::None, B::Hex, R::BadCharacter},
    };
    for (const Case& c : cases) {
        const NumberReading r = readNumberText(c.text);
        EXPECT_EQ(r.kind, c.kind) << '"' << c.text << '"';
        EXPECT_EQ(r.magnitude, c.magnitude) << '"' << c.text << '"';
        EXPECT_EQ(r.sign, c.sign) << '"' << c.text << '"';
        EXPECT_EQ(r.base, c.base) << '"' << c.text << '"';
        EXPECT_EQ(r.why, c.why) << '"' << c.text << '"';
    }
    // Null has a reason of its own, apart from Empty, which covers blank text too.
    EXPECT_EQ(readNumberText(nullptr).why, R::Missing);
}

// The narrowings that lint reports from: a number, a saturated one, or no number and why.
TEST(NumberConversion, NarrowedToTheConversionsRanges) {
    struct Case {
        const char* text;
        NumberKind unsignedKind;
        NotNumberReason unsignedWhy;
        NumberKind signedKind;
    } cases[] = {
        {"0xFFFFFFFF", NumberKind::Number, NotNumberReason::None, NumberKind::TooLarge},
        {"4294967296", NumberKind::TooLarge, NotNumberReason::None, NumberKind::TooLarge},
        {"-2147483648", NumberKind::NotNumber, NotNumberReason::Signed, NumberKind::Number},
        {"-2147483649", NumberKind::NotNumber, NotNumberReason::Signed, NumberKind::TooLarge},
        {"+1", NumberKind::NotNumber, NotNumberReason::Signed, NumberKind::Number},
        {"1.5", NumberKind::NotNumber, NotNumberReason::BadCharacter, NumberKind::NotNumber},
    };
    for (const Case& c : cases) {
        const NumberReading r = readNumberText(c.text);
        const UnsignedValue u = unsignedValueOf(r);
        EXPECT_EQ(u.kind, c.unsignedKind) << c.text;
        // A sign of either kind rules out the unsigned value, even in "+1", while the BadCharacter
        // of "1.5" passes through from the reading.
        EXPECT_EQ(u.why, c.unsignedWhy) << c.text;
        EXPECT_EQ(u.value, Str2UInt(c.text)) << c.text;
        const SignedValue s = signedValueOf(r);
        EXPECT_EQ(s.kind, c.signedKind) << c.text;
        EXPECT_EQ(s.value, Str2Int(c.text)) << c.text;
    }
}
