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
#include "kalends_test/engine_fixture.h"
#include "kalends_test/intervals.h"
#include "kalends_test/values.h"

namespace kalends::test {

// Day number (days from 1 January 1960) of a proleptic Gregorian date; the
// host calendar agrees up to 28 February 4000.
inline double day(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    return static_cast<double>(
        (sys_days{year{y} / month{m} / std::chrono::day{d}} - sys_days{year{1960} / January / 1}).count());
}

inline double dmiss() { return std::bit_cast<double>(kMissingBits); }

class IntervalTest : public EngineTest {
protected:
    // A descriptor parsed from a name; fails the test when it does not parse.
    static IntervalDescriptor I(const char* name) { return parse(name); }

    // A descriptor of a code and units with multiplier 1, as no name gives
    // it; the trace is cleared.
    IntervalDescriptor raw(uint8_t code, char units) {
        host_.clear_trace();
        IntervalDescriptor d{};
        d.units = units;
        d.code = code;
        d.multiplier = 1;
        return d;
    }

    // The trace holds one line, which contains text.
    void expect_traced(const char* text) {
        ASSERT_EQ(host_.trace().size(), 1u) << text;
        EXPECT_NE(host_.trace()[0].find(text), std::string::npos) << host_.trace()[0];
    }
};

// An impossible code and the trace line it leaves.
struct TracedCode {
    uint8_t code;
    char units;
    const char* line;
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
