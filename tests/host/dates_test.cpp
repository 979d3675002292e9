// Date services of vectors 40 and 164, against a day-by-day walk of the calendar.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "call_slot.h"

namespace kalends {
namespace {

using host::StandIn;
using test::is_missing;
namespace svc = test::svc;

// A quiet NaN in an expected value marks a case that must give the missing value; used as an
// input, it checks that NaN fields are rejected.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// This is the reference leap rule the walk uses to size February, kept apart from the services
// under test. For example, 2000 is leap (divisible by 400), 1900 is common (divisible by 100), and
// 4000 is common (divisible by 4000).
bool walk_leap(int y) {
    // Gregorian, with the years divisible by 4000 common.
    const bool gregorian = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return gregorian && y % 4000 != 0;
}

// Starting at 1 January 1582, the walk keeps its own year, month, day and weekday counters and
// advances them one day per iteration. It checks every date service against them for day numbers
// -138061 to 6589335, where day 0 is 1 January 1960.
TEST(DateServices, EveryDayOfTheRangeAgainstAWalk) {
    StandIn host;
    // These are common-year lengths; February gets its 29th day from walk_leap at the length step
    // below.
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int y = 1582, m = 1, d = 1;
    // Weekdays run from 1 (Sunday) to 7 (Saturday), as WeekdayMonthYear expects, so Friday is 6.
    int weekday = 6;  // 1 January 1582 and 1 January 1960 are Fridays (138061 = 7 x 19723)
    // Only the first five failing days are reported, so a systematic error does not flood the
    // output over millions of days.
    int failures = 0;
    // The bounds are the calendar's first and last days; MdyTruncatesAndChecks also checks one day
    // beyond each end.
    for (int day = -138061; day <= 6589335; ++day) {
        int32_t mm = 0, dd = 0, yy = 0;
        const double date = day;
        // The checks are joined with &&, so once one check fails the later services are not called
        // for that day. The split must return 0 and match, and both joins must give back the same
        // day number.
        const bool ok = svc::zidmdyd(&mm, &dd, &yy, date) == 0 && mm == m && dd == d && yy == y &&
                        svc::ziddmdy(m, d, y) == date && svc::zmdy(m, d, y) == date &&
                        svc::zwekday(date) == weekday && svc::zmonth(date) == m && svc::zyear(date) == y;
        // ++failures is evaluated only when ok is false, so it counts failing days.
        if (!ok && ++failures <= 5) ADD_FAILURE() << "day " << day << " should be " << y << "-" << m << "-" << d;
        // The sample takes every 13th day; 13 is coprime to 7, so the sampled days still fall on
        // every weekday.
        if (day % 13 == 0) {
            // A time of day within the date does not change it.
            EXPECT_EQ(svc::zidmdyd(&mm, &dd, &yy, date + 0.75), 0);
            EXPECT_TRUE(mm == m && dd == d && yy == y) << day;
        }
        // This anchors the epoch: the walk must stand at 1 January 1960 exactly when the day
        // number is 0.
        if (day == 0) {
            EXPECT_TRUE(y == 1960 && m == 1 && d == 1);
        }
        // The weekday cycles 6, 7, 1, 2 and so on. It advances together with the date, so both
        // describe the next day.
        weekday = weekday % 7 + 1;
        // m is still the current month here, so February of a leap year gives 29.
        const int length = m == 2 && walk_leap(y) ? 29 : lengths[m - 1];
        // A day past the month's length rolls to the 1st of the next month, and month 13 rolls to
        // January of the next year.
        if (++d > length) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
    EXPECT_EQ(failures, 0);
    // The counters advanced once past the last day checked, so they stand one day beyond 31
    // December 20000.
    EXPECT_TRUE(y == 20001 && m == 1 && d == 1);  // the walk ended on 31 December 20000
}

TEST(DateServices, MdyTruncatesAndChecks) {
    StandIn host;
    struct Case {
        // The fields are doubles so that fractional, infinite and NaN values reach the service
        // unchanged.
        double month, day, year;
        double expected;  // NaN: missing
    };
    // Example: 2.9/1.9/1960.9 truncates to 2/1/1960, which is 31 days after 1 January 1960. The
    // 4000 rows show that 28 February 4000 is followed directly by 1 March 4000 (745153, then
    // 745154).
    const Case cases[] = {
        {1, 1, 1960, 0},
        {2.9, 1.9, 1960.9, 31},       // truncated toward zero
        {1.999999, 1, 1960, 0},
        {-0.5, 1, 1960, kNaN},        // month 0
        {1, 0.99, 1960, kNaN},        // day 0
        {1, -0.9, 1960, kNaN},
        {1, 1, -0.5, kNaN},           // year 0
        {-1.5, 1, 1960, kNaN},
        {1, 1, 1582, -138061},
        {1, 1, 1581.9, kNaN},         // 1581
        {12, 31, 1581, kNaN},
        {12, 31, 20000.5, 6589335},
        {1, 1, 20001, kNaN},
        {2, 29, 1600, -131428},
        {2, 29, 2000, 14669},
        {2, 29, 2004, 16130},
        {2, 29, 1900, kNaN},
        {2, 29, 4000, kNaN},          // years divisible by 4000 are common
        {2, 29, 8000, kNaN},
        {2, 29, 12000, kNaN},
        {2, 29, 20000, kNaN},
        {3, 1, 4000, 745154},
        {2, 28, 4000, 745153},
        {2, 29, 4004, 746614},
        {13, 1, 2000, kNaN},
        {0, 1, 2000, kNaN},
        {4, 31, 2000, kNaN},
        {1, 32, 2000, kNaN},
        {kNaN, 1, 2000, kNaN},
        {1, kNaN, 2000, kNaN},
        {1, 1, kNaN, kNaN},
        {kInf, 1, 2000, kNaN},
        {1, 1, -kInf, kNaN},
        {1, 1, 1e10, kNaN},
        {4294967297.0, 1, 2000, kNaN},  // out of 32-bit range, not wrapped to 1
    };
    // SCOPED_TRACE labels every failure in the loop with the case's month/day/year.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.month << "/" << c.day << "/" << c.year);
        const double r = svc::zmdy(c.month, c.day, c.year);
        // is_missing compares bit patterns. It singles out the one missing value, which EXPECT_EQ
        // could not match because that value does not compare equal to itself.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(is_missing(r)) << r;
        } else {
            EXPECT_EQ(r, c.expected);
        }
    }
}

// ziddmdy takes int32 fields, so no truncation happens; the bad rows instead probe the 32-bit
// extremes, which must be rejected rather than wrap.
TEST(DateServices, IddmdyTakesWholeNumbers) {
    StandIn host;
    EXPECT_EQ(svc::ziddmdy(1, 1, 1960), 0.0);
    EXPECT_EQ(svc::ziddmdy(12, 31, 20000), 6589335.0);
    // 15 October 1582 is day -137774, that is, 287 days after 1 January 1582 (-138061).
    EXPECT_EQ(svc::ziddmdy(10, 15, 1582), -137774.0);
    const int32_t bad[][3] = {{2, 29, 4000},  {2, 29, 1900}, {1, 1, 1581},      {1, 1, 20001},
                              {0, 1, 2000},   {13, 1, 2000}, {6, 31, 2000},     {1, 0, 2000},
                              {INT32_MIN, 1, 2000}, {1, INT32_MIN, 2000}, {1, 1, INT32_MIN}, {1, 1, INT32_MAX}};
    // The three fields stream without separators; they serve only to identify a failing row.
    for (const auto& b : bad) EXPECT_TRUE(is_missing(svc::ziddmdy(b[0], b[1], b[2]))) << b[0] << b[1] << b[2];
}

// A date is floored to its day before the range check. So -138061.5 floors to -138062 and fails,
// and NaN, infinities and missing fail too.
TEST(DateServices, SplitFailsOutsideTheRange) {
    StandIn host;
    for (double date : {-138062.0, -138061.5, 6589336.0, kNaN, kInf, -kInf, 1e300, test::missing()}) {
        // The value 77 is a sentinel; it proves that a failed split writes none of its outputs.
        int32_t m = 77, d = 77, y = 77;
        EXPECT_NE(svc::zidmdyd(&m, &d, &y, date), 0) << date;
        EXPECT_TRUE(m == 77 && d == 77 && y == 77);
        EXPECT_TRUE(is_missing(svc::zmonth(date)));
        EXPECT_TRUE(is_missing(svc::zyear(date)));
        EXPECT_TRUE(is_missing(svc::zwekday(date)));
    }
    int32_t m = 0, d = 0, y = 0;
    // 6589335.9 floors to 6589335, the last day, so the split still succeeds.
    EXPECT_EQ(svc::zidmdyd(&m, &d, &y, 6589335.9), 0);
    EXPECT_TRUE(m == 12 && d == 31 && y == 20000);
    EXPECT_EQ(svc::zidmdyd(&m, &d, &y, -0.25), 0);  // a date floors to its day
    EXPECT_TRUE(m == 12 && d == 31 && y == 1959);
}

// zwekday floors its argument too: -0.5 and -1 both fall on day -1, a Thursday (5).
TEST(DateServices, WeekdayMonthYear) {
    StandIn host;
    EXPECT_EQ(svc::zwekday(0), 6);     // Friday
    EXPECT_EQ(svc::zwekday(1), 7);     // Saturday
    EXPECT_EQ(svc::zwekday(2), 1);     // Sunday
    EXPECT_EQ(svc::zwekday(-1), 5);
    EXPECT_EQ(svc::zwekday(-0.5), 5);
    EXPECT_EQ(svc::zwekday(23354), 1);  // Sunday 10 December 2023
    // 1960 is a leap year, so day 59 is 29 February and day 60 is 1 March.
    EXPECT_EQ(svc::zmonth(59), 2);      // 29 February 1960
    EXPECT_EQ(svc::zmonth(60), 3);
    EXPECT_EQ(svc::zyear(-1), 1959);
    EXPECT_EQ(svc::zyear(6589335), 20000);
}

// ztimprt gives the seconds into the day, in [0, 86400), and wraps negative times forward. For
// example, -1 gives 86399 and -0.25 gives 86399.75.
TEST(DateServices, TimePart) {
    StandIn host;
    const std::pair<double, double> cases[] = {
        {0, 0},         {86399.5, 86399.5}, {86400, 0}, {-1, 86399},
        {-0.25, 86399.75}, {-86400, 0},     {1e12 + 5, std::fmod(1e12 + 5, 86400.0)},
        {3600 * 25.5, 3600 * 1.5},
    };
    // For 1e12 + 5, which is positive, fmod gives the same remainder, so it serves as the expected
    // value.
    for (auto [dt, tod] : cases) EXPECT_EQ(svc::ztimprt(dt), tod) << dt;
    for (double bad : {kNaN, test::missing(), kInf, -kInf}) EXPECT_TRUE(is_missing(svc::ztimprt(bad)));
    // Adding 86400 to -1e-300 rounds to exactly 86400 in double, yet the result must still fall
    // inside [0, 86400).
    const double tiny = svc::ztimprt(-1e-300);
    EXPECT_TRUE(tiny >= 0 && tiny < 86400);
}

}  // namespace
}  // namespace kalends
