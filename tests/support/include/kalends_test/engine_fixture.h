// The stand-in host in charge, with this binary's anchors pointing at it, for
// calls straight into the engines.
#pragma once

#include <gtest/gtest.h>

#include "kalends/host.h"
#include "kalends/shell.h"

namespace kalends::test {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        v_global_gcb_anchor = host_.control_block();
        v_global_pidb_anchor = host_.pidb_anchor();
    }
    void TearDown() override { v_global_gcb_anchor = nullptr; }

    host::StandIn host_;
};

}  // namespace kalends::test
