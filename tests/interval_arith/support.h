// Shared fixture and helpers of the interval arithmetic tests.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <string>

#include "kalends/host.h"
#include "kalends/interval.h"
#include "kalends/shell.h"

namespace kalends::test {

// Day number (days from 1 January 1960) of a proleptic Gregorian date; the
// host calendar agrees up to 28 February 4000.
inline double day(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    return static_cast<double>(
        (sys_days{year{y} / month{m} / std::chrono::day{d}} - sys_days{year{1960} / January / 1}).count());
}

inline uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }
inline bool is_ordinary_missing(double x) { return bits(x) == kMissingBits; }
inline double special(char c) { return std::bit_cast<double>(missing_bits(c)); }
inline double dmiss() { return std::bit_cast<double>(kMissingBits); }

class IntervalTest : public ::testing::Test {
protected:
    void SetUp() override { v_global_gcb_anchor = host_.control_block(); }

    // A descriptor parsed from a name; fails the test when it does not parse.
    static IntervalDescriptor I(const char* name) {
        IntervalDescriptor d{};
        const int32_t rc = zintstr(name, -1, &d);
        EXPECT_EQ(rc, 0) << name;
        return d;
    }

    kalends::host::StandIn host_;
};

}  // namespace kalends::test

// Compares a double with an expected value where the expectation may be the
// ordinary missing value.
#define EXPECT_VALUE(actual, expected, context)                                          \
    do {                                                                                   \
        const double a_ = (actual);                                                        \
        const double e_ = (expected);                                                      \
        if (::kalends::is_missing(e_))                                                     \
            EXPECT_TRUE(::kalends::test::is_ordinary_missing(a_)) << (context) << " got " << a_; \
        else                                                                               \
            EXPECT_EQ(a_, e_) << (context);                                                \
    } while (0)
