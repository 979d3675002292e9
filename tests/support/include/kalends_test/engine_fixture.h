// The stand-in host in charge, with this binary's anchors pointing at it, for
// calls straight into the engines.
#pragma once

#include <gtest/gtest.h>

#include "kalends/host.h"
#include "kalends/shell.h"

namespace kalends::test {

// Points this binary's anchors at a stand-in host, or at none (null).
inline void anchor(host::StandIn* host) {
    v_global_gcb_anchor = host != nullptr ? host->control_block() : nullptr;
    v_global_pidb_anchor = host != nullptr ? host->pidb_anchor() : nullptr;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { anchor(&host_); }
    void TearDown() override { anchor(nullptr); }

    host::StandIn host_;
};

}  // namespace kalends::test
