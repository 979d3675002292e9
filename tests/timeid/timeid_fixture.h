// qebholid opened by the stand-in host, its time-ID routines found by name,
// and every test checked to give back every task-pool block it took.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "kalends/interval.h"
#include "kalends/timeid.h"
#include "kalends_test/plugin_fixture.h"
#include "kalends_test/values.h"

namespace kalends::test {

// The exported routines, as the deliverable's callers see them.
struct TimeIdApi {
#define KALENDS_TIMEID_FN(name) decltype(&::name) name = nullptr;
#include "timeid_names.inc"
#undef KALENDS_TIMEID_FN
    // Interval engine routines the tests use to build their cases.
    decltype(&::zintstr) zintstr = nullptr;
    decltype(&::zinti2s) zinti2s = nullptr;
};

class TimeIdTest : public PluginTest {
protected:
    void SetUp() override {
        open({KALENDS_HOLID});
#define KALENDS_TIMEID_FN(name) api_.name = find<decltype(&::name)>(#name);
#include "timeid_names.inc"
#undef KALENDS_TIMEID_FN
        api_.zintstr = find<decltype(&::zintstr)>("zintstr");
        api_.zinti2s = find<decltype(&::zinti2s)>("zinti2s");
        live_ = host_.pool_stats(host_.task_pool()).live_blocks;
    }

    void TearDown() override {
        EXPECT_EQ(host_.pool_stats(host_.task_pool()).live_blocks, live_);
        EXPECT_TRUE(host_.pool_errors().empty());
    }

    template <typename F>
    F find(const char* name) {
        void* p = plugin().symbol(name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F>(p);
    }

    IntervalDescriptor interval(const char* name) {
        IntervalDescriptor d{};
        EXPECT_EQ(api_.zintstr(name, -1, &d), 0) << name;
        return d;
    }

    std::string name_of(const IntervalDescriptor& d) {
        char buffer[64] = {};
        int32_t length = sizeof buffer;
        if (api_.zinti2s(buffer, &length, &d) != 0) return "?";
        return std::string(buffer, static_cast<size_t>(length));
    }

    int64_t task_allocations() { return host_.pool_stats(host_.task_pool()).allocations; }

    TimeIdApi api_;
    int64_t live_ = 0;
};

inline double missing_value() { return std::bit_cast<double>(kMissingBits); }

}  // namespace kalends::test
