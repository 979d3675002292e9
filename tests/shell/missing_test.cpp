/*
 * Checks the missing-value helpers against fixed bit patterns: the exported rvmissv_struct table,
 * rvMissVal's mapping from a code to a pattern, and the kalends wrappers built on them. It also
 * covers the min/max and truncation helpers from the same header. Patterns are compared as raw
 * bits throughout, since NaNs never compare equal.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "kalends/shell.h"

namespace {

// Raw bit pattern of a double, so NaN payloads can be compared exactly.
uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

// Index 0 is all zero bits and every index from 1 to 28 is a NaN; the 26 letters run from index 3
// to 28.
TEST(Missing, Table) {
    EXPECT_EQ(bits(rvmissv_struct[0]), 0u);
    EXPECT_EQ(bits(rvmissv_struct[1]), 0xFFFFFF0000000000ull);
    EXPECT_EQ(bits(rvmissv_struct[2]), 0xFFFFFE0000000000ull);
    EXPECT_EQ(bits(rvmissv_struct[3]), 0xFFFFFD0000000000ull);   // .A
    EXPECT_EQ(bits(rvmissv_struct[28]), 0xFFFFE40000000000ull);  // .Z
    for (int i = 1; i < 29; ++i) EXPECT_TRUE(std::isnan(rvmissv_struct[i])) << i;
}

TEST(Missing, ByCode) {
    struct Case {
        int32_t code;
        uint64_t pattern;
    };
    // Letters match in either case. '_' and '-' give the index 1 pattern, while '.', 0 and every
    // other code tried, including 300 and -65, fall back to the index 2 pattern.
    const Case cases[] = {
        {'O', 0xFFFFEF0000000000ull}, {'o', 0xFFFFEF0000000000ull}, {'A', 0xFFFFFD0000000000ull},
        {'z', 0xFFFFE40000000000ull}, {'_', 0xFFFFFF0000000000ull}, {'-', 0xFFFFFF0000000000ull},
        {'.', 0xFFFFFE0000000000ull}, {0, 0xFFFFFE0000000000ull},   {'[', 0xFFFFFE0000000000ull},
        {'@', 0xFFFFFE0000000000ull}, {300, 0xFFFFFE0000000000ull}, {-65, 0xFFFFFE0000000000ull},
    };
    for (const Case& c : cases) EXPECT_EQ(bits(rvMissVal(c.code)), c.pattern) << c.code;
    for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(bits(kalends::special_missing(c)), kalends::missing_bits(c));
    EXPECT_EQ(bits(kalends::missing()), kalends::kMissingBits);
    EXPECT_TRUE(kalends::is_missing(kalends::missing()));
    EXPECT_TRUE(kalends::is_missing(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(kalends::is_missing(0.0));
}

TEST(NumericHelpers, MinMax) {
    EXPECT_EQ(min(3, -4), -4);
    EXPECT_EQ(max(3, -4), 3);
    EXPECT_EQ(min(INT32_MIN, INT32_MAX), INT32_MIN);
    EXPECT_EQ(lmin(INT64_MAX, INT64_MIN), INT64_MIN);
    EXPECT_EQ(lmax(INT64_MAX, INT64_MIN), INT64_MAX);
    EXPECT_EQ(lmax(5, 5), 5);
}

// Both helpers truncate toward zero and map NaN, infinities and out-of-range values to the type's
// minimum: 2147483647.9 becomes INT32_MAX but 2147483648.0 becomes INT32_MIN.
// 9223372036854774784.0 is the largest double below 2^63 and converts exactly.
TEST(NumericHelpers, Truncation) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case32 {
        double x;
        int32_t expected;
    };
    const Case32 cases32[] = {
        {nan, INT32_MIN},          {kalends::missing(), INT32_MIN}, {inf, INT32_MIN},
        {-inf, INT32_MIN},         {2147483647.0, INT32_MAX},       {2147483647.9, INT32_MAX},
        {2147483648.0, INT32_MIN}, {-2147483648.0, INT32_MIN},      {-2147483648.9, INT32_MIN},
        {-2147483649.0, INT32_MIN}, {-0.5, 0},                      {0.5, 0},
        {-1.5, -1},                {1e300, INT32_MIN},              {-0.0, 0},
    };
    for (const Case32& c : cases32) EXPECT_EQ(kalends::trunc32(c.x), c.expected) << c.x;
    struct Case64 {
        double x;
        int64_t expected;
    };
    const Case64 cases64[] = {
        {nan, INT64_MIN},  {inf, INT64_MIN}, {-inf, INT64_MIN}, {9223372036854775808.0, INT64_MIN},
        {-9223372036854775808.0, INT64_MIN}, {9223372036854774784.0, 9223372036854774784},
        {-0.5, 0},         {-2.9, -2},       {4294967296.5, 4294967296},
    };
    for (const Case64& c : cases64) EXPECT_EQ(kalends::trunc64(c.x), c.expected) << c.x;
}

}  // namespace
