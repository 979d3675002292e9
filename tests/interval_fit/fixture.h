// The stand-in host in charge, with this binary's anchors pointing at it.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "kalends/host.h"
#include "kalends/interval.h"
#include "kalends/shell.h"

namespace kalends::fit_test {

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        v_global_gcb_anchor = host_.control_block();
        v_global_pidb_anchor = host_.pidb_anchor();
    }
    void TearDown() override { v_global_gcb_anchor = nullptr; }

    host::StandIn host_;
};

inline std::string name_of(const IntervalDescriptor& d) {
    const int n = d.name_length < 0 ? 0 : d.name_length > 22 ? 22 : d.name_length;
    return std::string(d.name, static_cast<size_t>(n));
}

inline IntervalDescriptor parse(const std::string& text) {
    IntervalDescriptor d;
    std::memset(&d, 0, sizeof d);
    EXPECT_EQ(zintstr(text.c_str(), static_cast<int32_t>(text.size()), &d), 0) << text;
    return d;
}

// A result written as the host shows it: a number, "." for the ordinary
// missing value, ".X" for a special one.
inline std::string show(double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    if (bits == kMissingBits) return ".";
    for (char c = 'A'; c <= 'Z'; ++c)
        if (bits == missing_bits(c)) return std::string(".") + c;
    if (x != x) return "NaN";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    return buf;
}

}  // namespace kalends::fit_test
