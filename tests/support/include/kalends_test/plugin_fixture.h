// Deliverables opened by the stand-in host and called as the host calls
// them; every call is checked to give back all it took.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kalends/host.h"
#include "kalends/loader.h"
#include "kalends/standin_kernel.h"

namespace kalends::test {

// A function as its deliverable should declare it.
struct FunctionRow {
    const char* module;
    const char* name;
    int min_args;
    int max_args;
    bool character_result;
    std::vector<unsigned> arg_types;
};

inline void expect_declared(const host::FunctionInfo& fn, const FunctionRow& row) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fn.module, row.module);
    EXPECT_EQ(fn.name, row.name);
    EXPECT_EQ(fn.min_args, row.min_args);
    EXPECT_EQ(fn.max_args, row.max_args);
    EXPECT_EQ(fn.character_result, row.character_result);
    EXPECT_EQ(fn.arg_types, row.arg_types);
}

class PluginTest : public ::testing::Test {
protected:
    using CallResult = host::CallResult;
    using Value = host::Value;

    // Statuses of a missing and of an invalid argument.
    static constexpr uint32_t kMissingArg = 120833;
    static constexpr uint32_t kInvalid = 120836;

    // Opens deliverables (from SetUp); a failure ends the test.
    void open(std::initializer_list<const char*> paths) {
        for (const char* path : paths) {
            std::string error;
            plugins_.push_back(host::Deliverable::open(path, host_, &error));
            ASSERT_NE(plugins_.back(), nullptr) << error;
        }
    }

    // Gives the stand-in a stand-in kernel (before open); calls then also
    // give back its objects.
    void use_kernel() {
        kernel_.emplace(host_);
        host_.set_kernel_handle(kernel_->handle());
    }

    // The first deliverable opened.
    const host::Deliverable& plugin() const { return *plugins_.front(); }

    // Each deliverable opened, in order, is the module of its row and declares
    // that one function only.
    void expect_one_function_each(const std::vector<FunctionRow>& rows) {
        ASSERT_EQ(plugins_.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].name);
            EXPECT_EQ(plugins_[i]->module(), rows[i].module);
            ASSERT_EQ(plugins_[i]->functions().size(), 1u);
            expect_declared(plugins_[i]->functions()[0], rows[i]);
        }
    }

    // A function of any deliverable opened; a test failure when there is none.
    const host::FunctionInfo& function(const char* name) {
        for (const auto& p : plugins_)
            if (const host::FunctionInfo* fn = p->find(name)) return *fn;
        ADD_FAILURE() << "no function " << name;
        static const host::FunctionInfo none;
        return none;
    }

    // Calls a function as the host does and checks that the call gave back
    // every pool block, option value, created pool and kernel object it took,
    // freed as many task-pool blocks as it allocated, and upset no pool.
    host::CallResult run(const char* name, const std::vector<host::Value>& args, int64_t capacity) {
        const host::PoolStats task = host_.pool_stats(host_.task_pool());
        const host::PoolStats lifetime = host_.pool_stats(host_.task_lifetime_pool());
        const host::PoolStats option = host_.pool_stats(host_.option_pool());
        const int64_t pools = host_.live_created_pools();
        const int64_t kernel_objects = kernel_ ? kernel_->live_objects() : 0;
        std::string error;
        auto result = host::call(host_, function(name), args, capacity, &error);
        EXPECT_TRUE(result.has_value()) << name << ": " << error;
        const host::PoolStats task_after = host_.pool_stats(host_.task_pool());
        EXPECT_EQ(task_after.live_blocks, task.live_blocks) << name;
        EXPECT_EQ(task_after.allocations - task.allocations, task_after.frees - task.frees) << name;
        EXPECT_EQ(host_.pool_stats(host_.task_lifetime_pool()).live_blocks, lifetime.live_blocks) << name;
        EXPECT_EQ(host_.pool_stats(host_.option_pool()).live_blocks, option.live_blocks) << name;
        EXPECT_EQ(host_.live_created_pools(), pools) << name;
        if (kernel_) {
            EXPECT_EQ(kernel_->live_objects(), kernel_objects) << name;
        }
        EXPECT_TRUE(host_.pool_errors().empty()) << name;
        task_allocations_ = task_after.allocations - task.allocations;
        return result.value_or(host::CallResult{});
    }
    host::CallResult run(const char* name, const std::vector<host::Value>& args) {
        return run(name, args, capacity_);
    }

    static double number(const host::CallResult& r) { return std::get<double>(r.result); }
    static std::string text(const host::CallResult& r) { return std::get<std::string>(r.result); }

    // Torn down in reverse: the deliverables, then the kernel, then the host.
    host::StandIn host_;
    std::optional<host::StandInKernel> kernel_;
    std::vector<std::unique_ptr<host::Deliverable>> plugins_;
    int64_t capacity_ = 32;         // result capacity of run() without one
    int64_t task_allocations_ = 0;  // task-pool blocks the last call allocated
};

}  // namespace kalends::test
