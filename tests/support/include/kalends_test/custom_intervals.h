// Custom intervals for a test: CSV tables written into a scratch library,
// INTERVALDS naming them, and the stand-in kernel whose manager loads them.
// At the end the task ends (its clean-ups run) and every table reference the
// engines took must have come back.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kalends/datasets.h"
#include "kalends/host.h"
#include "kalends/shell.h"
#include "kalends/standin_kernel.h"
#include "kalends_test/scratch_dir.h"

namespace kalends::test {

class CustomIntervals {
public:
    // Writes each (member, CSV text) into a new directory assigned as libref,
    // sets INTERVALDS and puts the kernel behind host and the engines.
    void set_up(host::StandIn& host, const std::string& libref,
                const std::vector<std::pair<std::string, std::string>>& tables, const std::string& intervalds) {
        ASSERT_TRUE(dir_.made());
        for (const auto& [member, text] : tables) dir_.write(member + ".csv", text);
        ASSERT_EQ(host::assign_library(libref, dir_.string()), "");
        host.set_intervalds(intervalds);
        kernel_.emplace(host);
        host.set_kernel_handle(kernel_->handle());
        Exported_QVHandle = kernel_->handle();
    }

    // Ends the task (with host's anchors in place) and checks the references.
    void tear_down(host::StandIn& host) {
        if (!kernel_) return;
        host.end_task();
        EXPECT_EQ(kernel_->custom_references(), 0);
        EXPECT_EQ(kernel_->custom_bad_releases(), 0);
        Exported_QVHandle = nullptr;
        kernel_.reset();
    }

    host::StandInKernel& kernel() { return *kernel_; }

private:
    ScratchDir dir_{"kalends-custom"};
    std::optional<host::StandInKernel> kernel_;
};

}  // namespace kalends::test
