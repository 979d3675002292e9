// Stepping (zintnx2) per family, its failures and the trace of impossible codes.
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

#include "support.h"

namespace kalends::test {
namespace {

using StepTest = IntervalTest;

struct StepCase {
    const char* interval;
    double start;
    double n;
    double expected;  // missing(): the ordinary missing value
};

void run(const StepCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const StepCase& c = cases[i];
        IntervalDescriptor d{};
        ASSERT_EQ(zintstr(c.interval, -1, &d), 0) << c.interval;
        EXPECT_VALUE(zintnx2(&d, c.start, c.n), c.expected,
                     std::string(c.interval) + " start " + std::to_string(c.start) + " n " + std::to_string(c.n));
    }
}

TEST_F(StepTest, DayBasedFamilies) {
    const StepCase cases[] = {
        {"DAY", 10, 3, 13},
        {"DAY", -0.5, 0, -1},
        {"DAY", 10, 0.9999999999999, 11},  // the fuzz makes it one step
        {"DAY", 2.9999999999999, 0, 3},
        {"DAY", 10, -0.5, 9},
        {"DAY3", 4, 0, 3},
        {"DAY3.2", 4, 0, 4},
        {"DAY3.2", 3, 0, 1},
        {"WEEK", 0, 0, -5},   // Sunday 27 December 1959
        {"WEEKV", 0, 0, -4},  // Monday 28 December 1959
        {"WEEK.2", 0, 0, -4},
        {"WEEK", 0, 1, 2},
        {"WEEK", 2, -1, -5},
        {"WEEK2", 0, 0, -5},
        {"WEEK2", 0, 1, 9},
        {"WEEK2.8", 0, 0, -12},  // shift 8 days: Sunday of the second week
        {"WEEKV2.3", 0, 0, -2},  // Wednesday-based fortnights
        {"DTDAY", 86399.5, 1, 86400},
        {"DTWEEK", 0, 0, -5 * 86400.0},
    };
    run(cases, std::size(cases));
}

TEST_F(StepTest, Weekdays) {
    const StepCase cases[] = {
        {"WEEKDAY", 1, 0, 0},   // Saturday: the Friday before
        {"WEEKDAY", 1, 1, 3},   // and one working day on: Monday
        {"WEEKDAY", 0, 1, 3},
        {"WEEKDAY", 3, -1, 0},
        {"WEEKDAY", 2, 5, 7},   // Sunday counts from Friday
        {"WEEKDAY", 0, -5, -7},
        {"WEEKDAY", 0, 11, 17},
        {"WEEKDAY2", 0, 0, 0},  // Friday and Monday form one group
        {"WEEKDAY2", 3, 0, 0},
        {"WEEKDAY2", 4, 0, 4},  // Tuesday and Wednesday the next
        {"WEEKDAY2", 5, 0, 4},
        {"WEEKDAY2", 0, 1, 4},
        {"WEEKDAY2", 3, -1, -2},
        {"WEEKDAY2.2", 0, 0, -1},  // Thursday pairs with Friday
        {"WEEKDAY2.2", -1, 0, -1},
        {"WEEKDAY2.2", 3, 0, 3},
        {"WEEKDAY67W", 0, 0, -1},  // Friday and Saturday off: Thursday
        {"WEEKDAY67W", 2, 0, 2},   // Sunday works
        {"WEEKDAY67W", -1, 1, 2},
        {"WEEKDAY17W", 1, 0, 0},
        {"WEEKDAY7W", 1, 1, 2},    // six working days
        {"DTWEEKDAY", 86400.0 + 5, 1, 3 * 86400.0},
    };
    run(cases, std::size(cases));
}

TEST_F(StepTest, MonthBasedFamilies) {
    const StepCase cases[] = {
        {"MONTH", 45, 1, 60},  // 15 February 1960 to 1 March
        {"MONTH", 45, 0, 31},
        {"MONTH", 45, -2, day(1959, 12, 1)},
        {"MONTH", 45, 120, day(1970, 2, 1)},
        {"MONTH3.2", day(1960, 1, 15), 0, day(1959, 11, 1)},
        {"QTR", day(1960, 5, 15), 0, day(1960, 4, 1)},
        {"QTR.2", day(1960, 1, 15), 0, day(1959, 11, 1)},  // quarters from February, May, ...
        {"QTR.2", day(1960, 2, 1), 1, day(1960, 5, 1)},
        {"SEMIYEAR", day(1960, 8, 15), 0, day(1960, 7, 1)},
        {"YEAR", day(1960, 8, 15), 1, day(1961, 1, 1)},
        {"YEAR.7", day(1960, 3, 1), 0, day(1959, 7, 1)},  // years from July
        {"YEAR2", day(1963, 3, 1), 0, day(1962, 1, 1)},
        {"TENDAY", day(1960, 1, 15), 0, day(1960, 1, 11)},
        {"TENDAY", day(1960, 1, 15), 1, day(1960, 1, 21)},
        {"TENDAY", day(1960, 1, 31), 1, day(1960, 2, 1)},
        {"TENDAY", day(1960, 1, 1), -1, day(1959, 12, 21)},
        {"SEMIMONTH", day(1960, 1, 20), 0, day(1960, 1, 16)},
        {"SEMIMONTH", day(1960, 1, 20), 1, day(1960, 2, 1)},
        {"SEMIMONTH", day(1960, 1, 10), -1, day(1959, 12, 16)},
        {"DTMONTH", 45 * 86400.0 + 3600, 1, 60 * 86400.0},  // midnight of 1 March
        {"DTYEAR", -1, 0, day(1959, 1, 1) * 86400},
    };
    run(cases, std::size(cases));
}

TEST_F(StepTest, IsoAndRetailFamilies) {
    const StepCase cases[] = {
        {"YEARV", day(2016, 1, 1), 0, day(2014, 12, 29)},  // ISO year 2015
        {"YEARV", day(2016, 1, 1), 1, day(2016, 1, 4)},
        {"YEARV.2", day(2015, 1, 2), 0, day(2014, 1, 6)},  // years from ISO week 2
        {"YEARV.2", day(2015, 1, 5), 0, day(2015, 1, 5)},
        {"YEARV2", day(2015, 6, 1), 0, ziddywd(2014, 1, 1)},
        {"R445MON", ziddywd(2015, 6, 3), 0, ziddywd(2015, 5, 1)},  // month 2 begins with week 5
        {"R445MON", ziddywd(2015, 5, 1), 1, ziddywd(2015, 9, 1)},
        {"R445MON", ziddywd(2015, 53, 7), 0, ziddywd(2015, 48, 1)},
        {"R445MON", ziddywd(2015, 53, 7), 1, ziddywd(2016, 1, 1)},
        {"R454MON", ziddywd(2015, 10, 1), 0, ziddywd(2015, 10, 1)},
        {"R454MON", ziddywd(2015, 9, 7), 0, ziddywd(2015, 5, 1)},
        {"R544MON", ziddywd(2015, 5, 7), 0, ziddywd(2015, 1, 1)},
        {"R445QTR", ziddywd(2015, 5, 1), 1, ziddywd(2015, 14, 1)},
        {"R544QTR.2", ziddywd(2015, 3, 1), 0, ziddywd(2014, 45, 1)},  // quarters from month 2
        {"R445YR", ziddywd(2015, 30, 1), 1, ziddywd(2016, 1, 1)},
        {"DTR445MON", ziddywd(2015, 6, 3) * 86400 + 7, 0, ziddywd(2015, 5, 1) * 86400},
    };
    run(cases, std::size(cases));
}

TEST_F(StepTest, TimeAndObservationFamilies) {
    const StepCase cases[] = {
        {"HOUR", 3700, 0, 3600},
        {"HOUR", 3700, 2, 10800},
        {"DTHOUR", 1e12, 1, 1000000000800.0},  // time intervals ignore the day range
        {"DTHOUR", -1e13, 0, -10000000000800.0},
        {"MINUTE15", 1000, 0, 900},
        {"SECOND", 10.5, 1, 11},
        {"HOUR8.3", 0, 0, -21600},  // boundaries at 02:00, 10:00, 18:00
        {"HOUR8.3", 7200, 0, 7200},
        {"OBS", 5, 2, 7},
        {"OBS3", 1, 0, 0},
        {"OBS3.2", 0, 0, 1},
        {"OBS3.2", 1, 0, 1},
        {"OBS3.2", 2, 0, 1},
        {"OBS3.2", 3, 0, 4},
        {"OBS3", -1, 1, 0},
    };
    run(cases, std::size(cases));
}

TEST_F(StepTest, Failures) {
    const double M = missing();
    const StepCase cases[] = {
        {"DAY", 10, 1e16, M},
        {"DAY", 10, 9007199254740992.0, M},         // beyond the overflow guard
        {"DAY", 10, -9007199254740992.0 * 2, M},
        {"MONTH", 0, 290555000000000.0, M},          // guard: longest month times n
        {"MONTH", 0, 300000, M},                     // target year after 20001
        {"DAY", -138062, 0, M},                      // before 1 January 1582
        {"DAY", -138061, 0, -138061},
        {"DAY", -138061, -1, M},
        {"DAY", 6589335, 1, M},                      // after 31 December 20000
        {"YEAR", day(1582, 6, 1), -1, M},
        {"YEAR", day(1582, 6, 1), 0, -138061},
        {"WEEK", -138061, 0, M},                     // its Sunday lies in 1581
        {"YEARV", -138061, 0, M},
        {"DTDAY", -138062 * 86400.0, 0, M},
        {"HOUR", 0, M, M},
        {"HOUR", M, 0, M},
        {"DAY", INFINITY, 0, M},
        {"DAY", 0, INFINITY, M},
        {"MONTH", 0, 1e300, M},
        {"WEEKDAY1000000", 0, 1e13, M},              // guard: multiplier times n
        {"YEARV1000000", 0, 1e13, M},
        {"WEEKDAY", 0, -9007199254000000.0, M},
    };
    run(cases, std::size(cases));
}

TEST_F(StepTest, UnitsMustFitTheFamily) {
    IntervalDescriptor d = I("OBS");
    d.units = 'd';
    EXPECT_TRUE(is_ordinary_missing(zintnx2(&d, 1, 1)));
    d = I("HOUR");
    d.units = 'd';
    EXPECT_TRUE(is_ordinary_missing(zintnx2(&d, 1, 1)));
    d = I("MONTH");
    d.units = 'o';
    EXPECT_TRUE(is_ordinary_missing(zintnx2(&d, 1, 1)));
    d = I("NONE");
    EXPECT_EQ(zintnx2(&d, 2.5, 3.5), 5.0);
    EXPECT_TRUE(is_ordinary_missing(zintnx2(nullptr, 1, 1)));
}

TEST_F(StepTest, HandBuiltDescriptors) {
    // A zero-filled descriptor is NONE.
    IntervalDescriptor d{};
    EXPECT_EQ(zintnx2(&d, 4, 2), 6);
    // OBS with multiplier 0 counts as OBS.
    d = IntervalDescriptor{};
    d.units = 'o';
    d.code = kIntObs;
    EXPECT_EQ(zintnx2(&d, 4, 2), 6);
    EXPECT_EQ(zintck2(&d, 4, 9), 5);
    // DAY with multiplier 0 counts as DAY.
    d.units = 'd';
    d.code = kIntDay;
    EXPECT_EQ(zintnx2(&d, 4, 2), 6);
    // WEEKDAY with every day a weekend day has no working day to land on.
    d.code = kIntWeekday;
    for (auto& f : d.weekend) f = 1;
    EXPECT_TRUE(is_ordinary_missing(zintnx2(&d, 4, 2)));
    EXPECT_TRUE(is_ordinary_missing(zintck2(&d, 4, 9)));
    // WEEKDAY without weekend flags works every day, whatever its count says.
    for (auto& f : d.weekend) f = 0;
    d.working_days = 0;
    EXPECT_EQ(zintnx2(&d, 4, 2), 6);
    EXPECT_EQ(zintck2(&d, 4, 9), 5);
    // Months, quarters, half years and years with multiplier 0 or below step
    // and count as at multiplier 1, with and without a shift.
    for (const char* name : {"MONTH", "QTR", "SEMIYEAR", "YEAR", "QTR.2", "YEAR.7"}) {
        const IntervalDescriptor one = I(name);
        for (int32_t m : {0, -1, -12, INT32_MIN}) {
            d = one;
            d.multiplier = m;
            for (double x : {-138061.0, -1.0, 59.0, 24472.0, 6589335.0}) {
                for (double n : {-25.0, -1.0, 0.0, 1.0, 13.0}) {
                    EXPECT_EQ(std::bit_cast<uint64_t>(zintnx2(&d, x, n)), std::bit_cast<uint64_t>(zintnx2(&one, x, n)))
                        << name << " " << m << " " << x << " " << n;
                }
                EXPECT_EQ(std::bit_cast<uint64_t>(zintck2(&d, x, 24472)), std::bit_cast<uint64_t>(zintck2(&one, x, 24472)))
                    << name << " " << m << " " << x;
            }
        }
    }
}

TEST_F(StepTest, ImpossibleCodesAreTraced) {
    const TracedCode cases[] = {
        {5, 's', "zintnx2: bad intcode=5"},
        {26, 'd', "zintnx2: bad intcode=26"},
        {33, 'd', "zintnx2: yearbase: bad intcode=33"},
        {49, 'd', "zintnx2: yearbase: bad intcode=49"},
        {66, 'd', "zintnx2: bad intcode=66"},
        {200, 'd', "zintnx2: bad intcode=200"},
    };
    for (const auto& c : cases) {
        IntervalDescriptor d = raw(c.code, c.units);
        EXPECT_TRUE(is_ordinary_missing(zintnx2(&d, 100, 1))) << int(c.code);
        ASSERT_NO_FATAL_FAILURE(expect_traced(c.line));
        // Alignment and counting refuse them too.
        EXPECT_TRUE(is_ordinary_missing(zintnx3(&d, "E", nullptr, 100, 1))) << int(c.code);
        EXPECT_TRUE(is_ordinary_missing(zintnx3(&d, "S", nullptr, 100, 1))) << int(c.code);
        EXPECT_TRUE(is_ordinary_missing(zintck2(&d, 100, 200))) << int(c.code);
    }
}

TEST_F(StepTest, CustomIntervalsGoToTheCustomLayer) {
    IntervalDescriptor d{};
    d.units = 'd';
    d.code = kIntCustom;
    d.multiplier = 1;
    std::memcpy(d.name, "MYCAL", 5);
    d.name_length = 5;
    // No custom interval is registered: the layer answers missing; other
    // special starts never reach it.
    EXPECT_TRUE(is_missing(zintnx2(&d, 10, 1)));
    EXPECT_TRUE(is_missing(zintnx2(&d, special('M'), 1)));
    EXPECT_TRUE(is_ordinary_missing(zintnx2(&d, special('A'), 1)));
    EXPECT_TRUE(is_ordinary_missing(zintnx2(&d, dmiss(), 1)));
    EXPECT_TRUE(is_missing(zintck2(&d, special('I'), 3)));
    EXPECT_TRUE(is_ordinary_missing(zintck2(&d, special('B'), 3)));
    EXPECT_TRUE(is_missing(zintnx3(&d, "S", nullptr, 10, 1)));
    EXPECT_TRUE(host_.trace().empty());
}

TEST_F(StepTest, HugeWeekdayMultiplesAnswerAtOnce) {
    const IntervalDescriptor d = I("WEEKDAY2000000000");
    const auto t0 = std::chrono::steady_clock::now();
    const double b = zintnx2(&d, 0, 0);
    const double b1 = zintnx2(&d, 0, 1);
    const double b2 = zintnx2(&d, 1e6, -1);
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(elapsed, std::chrono::seconds(1));
    // Day 0 is in the group of working-day ordinal 0; the groups are 400
    // million weeks long, so neighbours lie outside the day range.
    EXPECT_EQ(b, 0);
    EXPECT_TRUE(is_ordinary_missing(b1));
    EXPECT_TRUE(is_ordinary_missing(b2));
    EXPECT_EQ(zintck2(&d, 0, 6589335), 0);
    EXPECT_EQ(zintck2(&d, -138061, 0), 1);
}

}  // namespace
}  // namespace kalends::test
