// Properties over the valid range: stepping by 0 is idempotent, counting
// undoes stepping, ends lie just before the next beginning, and the week-date
// and retail splits round-trip.
#include <cmath>
#include <vector>

#include "support.h"

namespace kalends::test {
namespace {

using PropertyTest = IntervalTest;

constexpr double kFirst = -138061;
constexpr double kLast = 6589335;

// Days across the whole range (stride coprime with 7), plus dense stretches
// around the ends of the range and the turns of a few years.
std::vector<double> sample_days(int stride) {
    std::vector<double> days;
    for (double d = kFirst; d <= kLast; d += stride) days.push_back(d);
    for (double d = kFirst; d < kFirst + 800; ++d) days.push_back(d);
    for (double d = kLast - 800; d <= kLast; ++d) days.push_back(d);
    for (int y : {1960, 2015, 2016, 2020, 2021}) {
        const double jan1 = day(y, 1, 1);
        for (double d = jan1 - 10; d < jan1 + 10; ++d) days.push_back(d);
    }
    return days;
}

// The ISO week arithmetic counts every year divisible by 4000 as leap while
// the host calendar does not, so from March of such a year to the start of
// the next ISO year the two calendars need not agree.
bool in_leap_rule_gap(double x) {
    int32_t m = 0, d = 0, y = 0;
    if (zidmdyd(&m, &d, &y, x) != 0) return true;
    return (y % 4000 == 0 && m >= 3) || (y % 4000 == 1 && m == 1);
}

// Whether an interval splits its values by ISO weeks (and so meets that gap).
bool iso_based(const IntervalDescriptor& d) {
    return d.code == kIntYearV || (d.code >= kIntR445Mon && d.code <= kIntR544Mon) ||
           (d.code >= kIntR445Qtr && d.code <= kIntR544Qtr) || (d.code >= kIntR445Yr && d.code <= kIntR544Yr);
}

bool in_gap(const IntervalDescriptor& d, double v) {
    return iso_based(d) && in_leap_rule_gap(d.units == 's' ? std::floor(v / 86400) : v);
}

TEST_F(PropertyTest, SteppingAndCountingAgree) {
    const char* names[] = {
        "DAY", "DAY3.2", "WEEK", "WEEK2.3", "WEEKV", "WEEKV3.10", "WEEKDAY", "WEEKDAY3.2",
        "WEEKDAY67W", "WEEKDAY17W2", "TENDAY", "TENDAY4.3", "SEMIMONTH", "SEMIMONTH3.2",
        "MONTH", "MONTH5.3", "QTR", "QTR.3", "SEMIYEAR", "SEMIYEAR.4", "YEAR", "YEAR.4",
        "YEAR3.20", "YEARV", "YEARV.20", "YEARV2.60", "R445MON", "R454MON3.2", "R544MON",
        "R445QTR", "R454QTR.3", "R544QTR2", "R445YR", "R454YR.6", "R544YR2.13", "DTDAY",
        "DTWEEK", "DTMONTH", "DTYEARV", "DTR445QTR", "DTHOUR", "DTMINUTE15.4", "DTSECOND",
        "HOUR3.2", "OBS", "OBS4.3",
    };
    const std::vector<double> days = sample_days(1499);
    const double steps[] = {-13, -3, -1, 0, 1, 2, 7, 40};
    for (const char* name : names) {
        const IntervalDescriptor d = I(name);
        int checked = 0;
        for (double x : days) {
            // Seconds for datetime and time intervals (at 07:13:20), numbers for observations.
            const double v = d.units == 's' ? x * 86400 + 26000 : x;
            const double b = zintnx2(&d, v, 0);
            if (is_missing(b) || in_gap(d, v) || in_gap(d, b)) continue;
            // OBS reports shifted beginnings but indexes observations unshifted.
            const bool shifted_obs = d.code == kIntObs && d.shift != 0;
            if (!shifted_obs) {
                ASSERT_LE(b, v) << name << " " << v;
            }
            ASSERT_EQ(zintnx2(&d, b, 0), b) << name << " " << v;
            ASSERT_EQ(zintck2(&d, b, v), 0) << name << " " << v;
            for (double n : steps) {
                const double r = zintnx2(&d, v, n);
                if (is_missing(r) || in_gap(d, r)) continue;
                ++checked;
                ASSERT_EQ(zintck2(&d, v, r), n) << name << " " << v << " " << n;
                ASSERT_EQ(zintck2(&d, b, r), n) << name << " " << v << " " << n;
                if (shifted_obs) continue;
                const double e = zintnx3(&d, "E", nullptr, v, n);
                if (is_missing(e) || in_gap(d, e + 1)) continue;
                ASSERT_EQ(zintck2(&d, v, e), n) << name << " " << v << " " << n;
                // The last interval of the calendar ends on its last day; nothing follows it.
                if (e + 1 == (d.units == 's' ? (kLast + 1) * 86400 : kLast + 1)) continue;
                ASSERT_EQ(zintck2(&d, v, e + 1), n + 1) << name << " " << v << " " << n;
            }
        }
        EXPECT_GT(checked, 1000) << name;
    }
}

TEST_F(PropertyTest, SameAlignmentStaysInTheTargetInterval) {
    const char* names[] = {"MONTH", "QTR", "YEAR", "WEEK", "WEEKDAY", "YEARV", "R445MON", "TENDAY",
                           "SEMIMONTH", "DTMONTH", "DTWEEKDAY", "HOUR"};
    const std::vector<double> days = sample_days(7919);
    for (const char* name : names) {
        const IntervalDescriptor d = I(name);
        for (double x : days) {
            const double v = d.units == 's' ? x * 86400 + 26000 : x;
            for (double n : {-5.0, -1.0, 1.0, 3.0}) {
                const double s = zintnx3(&d, "S", nullptr, v, n);
                if (is_missing(s) || in_gap(d, v) || in_gap(d, s)) continue;
                ASSERT_EQ(zintck2(&d, v, s), n) << name << " " << v << " " << n;
                if (n > 0) {
                    ASSERT_EQ(zintck3(&d, v, s), n) << name << " " << v << " " << n;
                }
            }
        }
    }
}

constexpr int32_t kPatterns[3] = {445, 454, 544};
constexpr int32_t kStartWeeks[3][12] = {
    {0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47},
    {0, 4, 9, 13, 17, 22, 26, 30, 35, 39, 43, 48},
    {0, 5, 9, 13, 18, 22, 26, 31, 35, 39, 44, 48},
};

TEST_F(PropertyTest, WeekDatesRoundTrip) {
    const std::vector<double> days = sample_days(11);
    int checked = 0;
    int sunday_checked = 0;
    for (double x : days) {
        if (in_leap_rule_gap(x)) continue;
        double y = 0, w = 0, wd = 0;
        ASSERT_EQ(zidywdd("V", 1, &y, &w, &wd, x), 0) << x;
        ASSERT_GE(w, 1);
        ASSERT_LE(w, 53);
        if (y >= 1582 && y <= 20000) {
            ASSERT_EQ(ziddywd(static_cast<int32_t>(y), static_cast<int32_t>(w), static_cast<int32_t>(wd)), x) << x;
        }
        for (int pattern = 0; pattern < 3; ++pattern) {
            int32_t m = 0, dd = 0, yy = 0;
            ASSERT_EQ(zidmdydf(&m, &dd, &yy, kPatterns[pattern], x), 0);
            ASSERT_EQ(yy, y);
            ASSERT_GE(m, 1);
            ASSERT_LE(m, 12);
            ASSERT_GE(dd, 1);
            if (yy < 1582 || yy > 20000) continue;
            const double first_monday = ziddywd(yy, kStartWeeks[pattern][m - 1] + 1, 1);
            ASSERT_EQ(first_monday + dd - 1, x) << kPatterns[pattern] << " " << x;
        }
        double sy = 0, sw = 0, swd = 0;
        if (zidywdds(0, &sy, &sw, &swd, x) == 0) {
            ASSERT_EQ(ziddywds(static_cast<int32_t>(sy), static_cast<int32_t>(sw), static_cast<int32_t>(swd)), x)
                << x;
            ++sunday_checked;
        }
        ++checked;
    }
    EXPECT_GT(checked, 600000);
    EXPECT_GT(sunday_checked, 600000);
}

}  // namespace
}  // namespace kalends::test
