// The stand-in host in charge, with this binary's anchors pointing at it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kalends/custom_layer.h"
#include "kalends/host.h"
#include "kalends/interval_names.h"
#include "kalends/shell.h"

namespace kalends::testing {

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

// Parses a name the test knows to be valid.
inline IntervalDescriptor parse(const std::string& text) {
    IntervalDescriptor d;
    std::memset(&d, 0, sizeof d);
    EXPECT_EQ(zintstr(text.c_str(), static_cast<int32_t>(text.size()), &d), 0) << text;
    return d;
}

}  // namespace kalends::testing
