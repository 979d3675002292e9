// NWKDOM loaded and called as the host does.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kalends_test/dates.h"
#include "kalends_test/plugin_fixture.h"
#include "kalends_test/values.h"

namespace {

using kalends::test::day;

const double kMissing = std::numeric_limits<double>::quiet_NaN();

class Nwkdom : public kalends::test::PluginTest {
protected:
    explicit Nwkdom(bool with_kernel = true) : with_kernel_(with_kernel) {}

    void SetUp() override {
        capacity_ = 0;
        if (with_kernel_) use_kernel();
        open({KALENDS_NWKDOM});
        ASSERT_NE(plugin().find("NWKDOM"), nullptr);
    }

    CallResult run(double n, double weekday, double month, double year) {
        return PluginTest::run("NWKDOM", {n, weekday, month, year});
    }

private:
    bool with_kernel_;
};

TEST_F(Nwkdom, FunctionItem) {
    const unsigned N = kArgNumeric;
    expect_one_function_each({{"qebnwkdo", "NWKDOM", 4, 4, false, {N, N, N, N}}});
    // Nothing but the shell, the descriptor and the module entry is exported.
    EXPECT_EQ(plugin().symbol("qvznwdomon"), nullptr);
    EXPECT_NE(plugin().symbol("qebnwkdo"), nullptr);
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
    const double a = kalends::test::special('A');
    const Case cases[] = {
        {kMissing, 2, 1, 2024, kMissingArg, 1}, {a, 2, 1, 2024, kMissingArg, 1},
        {0, 2, 1, 2024, kInvalid, 1},           {5.5, 2, 1, 2024, kInvalid, 1},
        {-inf, 2, 1, 2024, kInvalid, 1},        {0, 8, 13, kMissing, kInvalid, 1},
        {1, kMissing, 1, 2024, kMissingArg, 2}, {1, 8, 1, 2024, kInvalid, 2},
        {1, 0.5, 1, 2024, kInvalid, 2},         {1, 2, 13, kMissing, kInvalid, 3},
        {1, 2, kMissing, 2024, kMissingArg, 3}, {1, 2, 0.9, 2024, kInvalid, 3},
        {1, 2, 12.5, 2024, kInvalid, 3},        {1, 2, 1, kMissing, kMissingArg, 4},
        {1, 2, 1, 1581, kInvalid, 4},           {1, 2, 1, 20001, kInvalid, 4},
        {1, 2, 1, -1, kInvalid, 4},             {1, 2, 1, -0.5, kInvalid, 4},
        {1, 2, 1, inf, kInvalid, 4},            {1, 2, 1, 150, kInvalid, 4},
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

TEST_F(Nwkdom, EveryCheckedArgumentHasADate) {
    // The checks leave whole n, weekday and month (fractions are cut) and the
    // years 1582..20000; at both ends of the calendar every one has a date.
    for (double year : {1582.0, 1582.9, 20000.0, 20000.9}) {
        for (double month = 1; month <= 12; month += 0.5) {
            for (double weekday = 1; weekday <= 7; ++weekday) {
                for (double n = 1; n <= 5; n += 0.5) {
                    const CallResult r = run(n, weekday, month, year);
                    ASSERT_EQ(r.status, 0u) << n << " " << weekday << " " << month << " " << year;
                    ASSERT_FALSE(std::isnan(number(r))) << n << " " << weekday << " " << month << " " << year;
                }
            }
        }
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
