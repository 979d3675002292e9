// A stand-in host whose control block the interval engine uses.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kalends/interval.h"
#include "kalends_test/engine_fixture.h"
#include "kalends_test/intervals.h"

namespace kalends::test {

class SeasonsTest : public EngineTest {
protected:
    static IntervalDescriptor parse(const char* name) { return test::parse(name); }
    static std::string name_of(const IntervalDescriptor& d) { return test::name_of(d); }
    // Only the interval is filled; every other field stays value-initialized, so season is null
    // and nseasons is 0 until a test sets them.
    static ExtendedIntervalDescriptor extended(const char* name) {
        ExtendedIntervalDescriptor e{};
        e.interval = parse(name);
        return e;
    }
    // True only when every byte matches a value-initialized descriptor. Tests use it to check that
    // a failing call cleared its output.
    static bool is_zero(const IntervalDescriptor& d) {
        IntervalDescriptor z{};
        return std::memcmp(&d, &z, sizeof(d)) == 0;
    }
};

}  // namespace kalends::test
