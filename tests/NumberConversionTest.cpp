#include <gtest/gtest.h>

#include <climits>

#include "platform/NumberConversion.h"

using namespace TarvoHwDb;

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
