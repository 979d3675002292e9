// NWKDOM loaded and called as the host does.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kalends/loader.h"
#include "kalends/shell.h"
#include "kalends/standin_kernel.h"

namespace {

using kalends::host::call;
using kalends::host::CallResult;
using kalends::host::Deliverable;
using kalends::host::FunctionInfo;
using kalends::host::StandIn;
using kalends::host::StandInKernel;
using kalends::host::Value;

constexpr uint32_t kMissingArg = 120833;
constexpr uint32_t kInvalidArg = 120836;

// Days from 1 January 1960 of a civil date (valid for 1582..3999).
constexpr double day(int y, int m, int d) {
    const int a = m <= 2 ? 1 : 0;
    const long yy = y - a;
    const long era = (yy >= 0 ? yy : yy - 399) / 400;
    const long yoe = yy - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<double>(era * 146097 + doe - 719468 + 3653);
}
static_assert(day(1960, 1, 1) == 0);

const double kMissing = std::numeric_limits<double>::quiet_NaN();

class Nwkdom : public ::testing::Test {
protected:
    explicit Nwkdom(bool with_kernel = true) {
        if (with_kernel) host_.set_kernel_handle(kernel_.handle());
    }

    void SetUp() override {
        std::string error;
        plugin_ = Deliverable::open(KALENDS_NWKDOM, host_, &error);
        ASSERT_NE(plugin_, nullptr) << error;
        fn_ = plugin_->find("NWKDOM");
        ASSERT_NE(fn_, nullptr);
    }

    CallResult run(double n, double weekday, double month, double year) {
        const auto before = host_.pool_stats(host_.task_pool());
        std::string error;
        auto result = call(host_, *fn_, {n, weekday, month, year}, 0, &error);
        EXPECT_TRUE(result.has_value()) << error;
        EXPECT_EQ(host_.pool_stats(host_.task_pool()).live_blocks, before.live_blocks);
        EXPECT_TRUE(host_.pool_errors().empty());
        return result.value_or(CallResult{});
    }

    static double number(const CallResult& r) { return std::get<double>(r.result); }

    StandIn host_;
    StandInKernel kernel_{host_};
    std::unique_ptr<Deliverable> plugin_;
    const FunctionInfo* fn_ = nullptr;
};

TEST_F(Nwkdom, FunctionItem) {
    EXPECT_EQ(plugin_->module(), "qebnwkdo");
    ASSERT_EQ(plugin_->functions().size(), 1u);
    EXPECT_EQ(fn_->name, "NWKDOM");
    EXPECT_EQ(fn_->min_args, 4);
    EXPECT_EQ(fn_->max_args, 4);
    EXPECT_FALSE(fn_->character_result);
    EXPECT_EQ(fn_->arg_types, (std::vector<unsigned>{kArgNumeric, kArgNumeric, kArgNumeric, kArgNumeric}));
    // Nothing but the shell, the descriptor and the module entry is exported.
    EXPECT_EQ(plugin_->symbol("qvznwdomon"), nullptr);
    EXPECT_NE(plugin_->symbol("qebnwkdo"), nullptr);
}

TEST_F(Nwkdom, Dates) {
    struct Case {
        double n, weekday, month, year, expected;
    };
    const Case cases[] = {
        {4, 5, 11, 2024, day(2024, 11, 28)},  // fourth Thursday of November
        {5, 2, 5, 2024, day(2024, 5, 27)},    // last Monday of May (May 2024 has four)
        {5, 6, 3, 2024, day(2024, 3, 29)},    // last Friday of March (March 2024 has five)
        {1, 1, 1, 24, day(2024, 1, 7)},       // two-digit year, cutoff 1926
        {1, 1, 1, 26, day(1926, 1, 3)},
        {1, 1, 1, 2024.3, day(2024, 1, 7)},
        {5, 2, 4.5, 2024, day(2024, 4, 29)},
        {2.5, 2, 1, 2024, day(2024, 1, 8)},  // fractions inside the bounds pass
        {3, 6.9, 2, 2024, day(2024, 2, 16)},
        {1, 6, 1, 1582, -138061},            // 1 January 1582 is a Friday
        {5, 4, 12, 20000, 6589329},           // 25 December 20000
        {1, 1, 12, 20000, 6589305},           // 1 December 20000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.weekday << " " << c.month << " " << c.year);
        const CallResult r = run(c.n, c.weekday, c.month, c.year);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(number(r), c.expected);
        EXPECT_EQ(r.flags, (std::vector<int>{0, 0, 0, 0}));
        EXPECT_TRUE(r.log.empty());
    }
}

TEST_F(Nwkdom, ArgumentsAreCheckedInOrder) {
    struct Case {
        double n, weekday, month, year;
        uint32_t status;
        int flagged;  // 1-based
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double a = std::bit_cast<double>(kalends::missing_bits('A'));
    const Case cases[] = {
        {kMissing, 2, 1, 2024, kMissingArg, 1}, {a, 2, 1, 2024, kMissingArg, 1},
        {0, 2, 1, 2024, kInvalidArg, 1},        {5.5, 2, 1, 2024, kInvalidArg, 1},
        {-inf, 2, 1, 2024, kInvalidArg, 1},     {0, 8, 13, kMissing, kInvalidArg, 1},
        {1, kMissing, 1, 2024, kMissingArg, 2}, {1, 8, 1, 2024, kInvalidArg, 2},
        {1, 0.5, 1, 2024, kInvalidArg, 2},      {1, 2, 13, kMissing, kInvalidArg, 3},
        {1, 2, kMissing, 2024, kMissingArg, 3}, {1, 2, 0.9, 2024, kInvalidArg, 3},
        {1, 2, 12.5, 2024, kInvalidArg, 3},     {1, 2, 1, kMissing, kMissingArg, 4},
        {1, 2, 1, 1581, kInvalidArg, 4},        {1, 2, 1, 20001, kInvalidArg, 4},
        {1, 2, 1, -1, kInvalidArg, 4},          {1, 2, 1, -0.5, kInvalidArg, 4},
        {1, 2, 1, inf, kInvalidArg, 4},         {1, 2, 1, 150, kInvalidArg, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " " << c.weekday << " " << c.month << " " << c.year);
        const CallResult r = run(c.n, c.weekday, c.month, c.year);
        EXPECT_EQ(r.status, c.status);
        std::vector<int> flags(4, 0);
        flags[static_cast<size_t>(c.flagged - 1)] = 1;
        EXPECT_EQ(r.flags, flags);
        EXPECT_TRUE(std::isnan(number(r)));  // missing (or, for the year, the host's preset)
    }
}

TEST_F(Nwkdom, YearCutoffOption) {
    host_.set_year_cutoff(1950);
    EXPECT_EQ(number(run(1, 1, 1, 49)), day(2049, 1, 3));
    EXPECT_EQ(number(run(1, 1, 1, 50)), day(1950, 1, 1));
}

TEST_F(Nwkdom, EveryMonthOfAYearAgainstAWalk) {
    // The n-th weekday by walking the days of each month of 2024 and 1900.
    for (int year : {2024, 1900}) {
        for (int month = 1; month <= 12; ++month) {
            const double first = day(year, month, 1);
            const double next = month == 12 ? day(year + 1, 1, 1) : day(year, month + 1, 1);
            for (int weekday = 1; weekday <= 7; ++weekday) {
                std::vector<double> days;
                for (double d = first; d < next; ++d) {
                    const auto w = static_cast<int>(std::fmod(std::fmod(d + 5, 7) + 7, 7)) + 1;  // 1 Sunday
                    if (w == weekday) days.push_back(d);
                }
                for (int n = 1; n <= 5; ++n) {
                    const double expected = n == 5 ? days.back() : days[static_cast<size_t>(n - 1)];
                    ASSERT_EQ(number(run(n, weekday, month, year)), expected)
                        << year << "-" << month << " weekday " << weekday << " n " << n;
                }
            }
        }
    }
}

// Without a kernel the two-digit cutoff of the kernel side is 1926, while the
// year check reads the host's option; the dates do not depend on it.
class NwkdomNoKernel : public Nwkdom {
protected:
    NwkdomNoKernel() : Nwkdom(false) {}
};

TEST_F(NwkdomNoKernel, StillAnswers) {
    host_.set_year_cutoff(1950);
    const CallResult r = run(4, 5, 11, 30);
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(number(r), day(2030, 11, 28));
}

}  // namespace
