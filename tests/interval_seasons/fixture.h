// A stand-in host whose control block the interval engine uses.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kalends/host.h"
#include "kalends/interval.h"
#include "kalends/shell.h"

namespace kalends::test {

class SeasonsTest : public ::testing::Test {
protected:
    void SetUp() override { v_global_gcb_anchor = host_.control_block(); }
    void TearDown() override { v_global_gcb_anchor = nullptr; }

    static IntervalDescriptor parse(const char* name) {
        IntervalDescriptor d{};
        EXPECT_EQ(zintstr(name, -1, &d), 0) << name;
        return d;
    }
    static ExtendedIntervalDescriptor extended(const char* name) {
        ExtendedIntervalDescriptor e{};
        e.interval = parse(name);
        return e;
    }
    static std::string name_of(const IntervalDescriptor& d) {
        const int n = d.name_length < 0 ? 0 : (d.name_length > 21 ? 21 : d.name_length);
        return std::string(d.name, static_cast<size_t>(n));
    }
    static bool is_zero(const IntervalDescriptor& d) {
        IntervalDescriptor z{};
        return std::memcmp(&d, &z, sizeof(d)) == 0;
    }

    kalends::host::StandIn host_;
};

}  // namespace kalends::test
