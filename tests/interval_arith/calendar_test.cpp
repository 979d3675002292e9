// Week dates, Sunday-based week-years, retail splits and the actual/actual count.
#include "support.h"

namespace kalends::test {
namespace {

using CalendarTest = IntervalTest;

struct WeekCase {
    const char* scheme;
    double date;
    double year, week, weekday;
};

TEST_F(CalendarTest, WeekNumbersBySchemes) {
    const WeekCase cases[] = {
        {"V", day(2015, 1, 1), 2015, 1, 4},    // Thursday
        {"V", day(2016, 1, 1), 2015, 53, 5},   // Friday in the last week of 2015
        {"V", day(2014, 12, 29), 2015, 1, 1},  // Monday of week 1 of 2015
        {"V", day(2015, 12, 31), 2015, 53, 4},
        {"V", day(2012, 1, 1), 2011, 52, 7},   // Sunday
        {"V", day(1960, 1, 1), 1959, 53, 5},
        {"V", day(2020, 12, 31), 2020, 53, 4},
        {"V", day(2008, 12, 29), 2009, 1, 1},
        {"Vee", day(2015, 1, 1), 2015, 1, 4},  // only the first character counts
        {"U", day(2011, 1, 1), 2011, 1.0 / 7, 7},  // a Saturday 1 January: week 0
        {"U", day(2011, 1, 2), 2011, 8.0 / 7, 1},  // the first Sunday starts week 1
        {"W", day(2011, 1, 2), 2011, 2.0 / 7, 7},  // Sunday before the first Monday
        {"W", day(2011, 1, 3), 2011, 9.0 / 7, 1},
    };
    for (const auto& c : cases) {
        double y = 0, w = 0, wd = 0;
        EXPECT_EQ(zidywdd(c.scheme, 1, &y, &w, &wd, c.date), 0) << c.scheme << " " << c.date;
        EXPECT_EQ(y, c.year) << c.scheme << " " << c.date;
        EXPECT_DOUBLE_EQ(w, c.week) << c.scheme << " " << c.date;
        EXPECT_EQ(wd, c.weekday) << c.scheme << " " << c.date;
    }
}

TEST_F(CalendarTest, WeekNumbersRefuseUnknownSchemesAndBadDates) {
    for (const char* scheme : {"X", "v", "", static_cast<const char*>(nullptr)}) {
        double y = 0, w = 0, wd = 0;
        EXPECT_NE(zidywdd(scheme, 1, &y, &w, &wd, day(2015, 1, 1)), 0) << (scheme ? scheme : "null");
        EXPECT_EQ(w, -1);
        EXPECT_EQ(wd, -1);
    }
    double y = 0, w = 0, wd = 0;
    EXPECT_NE(zidywdd("V", 1, &y, &w, &wd, dmiss()), 0);
    EXPECT_NE(zidywdd("V", 1, &y, &w, &wd, 7e6), 0);  // after 31 December 20000
    EXPECT_EQ(y, -1);
    EXPECT_EQ(w, -1);
}

TEST_F(CalendarTest, IsoWeekDates) {
    EXPECT_EQ(ziddywd(2015, 1, 1), day(2014, 12, 29));
    EXPECT_EQ(ziddywd(2015, 53, 7), day(2016, 1, 3));
    EXPECT_EQ(ziddywd(2009, 1, 1), day(2008, 12, 29));
    EXPECT_EQ(ziddywd(2015, 0, 1), day(2014, 12, 22));   // extrapolates
    EXPECT_EQ(ziddywd(2015, 1, 8), day(2015, 1, 5));
    EXPECT_TRUE(is_ordinary_missing(ziddywd(1581, 1, 1)));  // no 4 January 1581 in the calendar
    EXPECT_TRUE(is_ordinary_missing(ziddywd(INT32_MAX, 1, 1)));
}

TEST_F(CalendarTest, SundayWeekYearDates) {
    EXPECT_EQ(ziddywds(2015, 1, 1), day(2015, 1, 4));
    EXPECT_EQ(ziddywds(2015, 52, 7), day(2016, 1, 2));
    EXPECT_EQ(ziddywds(2014, 53, 1), day(2014, 12, 28));  // 2014 has 53 weeks
    EXPECT_EQ(ziddywds(2014, 53, 7), day(2015, 1, 3));
    for (int wd = 1; wd <= 7; ++wd) EXPECT_TRUE(is_ordinary_missing(ziddywds(2015, 53, wd))) << wd;
    EXPECT_TRUE(is_ordinary_missing(ziddywds(2015, 54, 1)));
    EXPECT_TRUE(is_ordinary_missing(ziddywds(2015, 0, 1)));
    EXPECT_TRUE(is_ordinary_missing(ziddywds(2015, 1, 0)));
    EXPECT_TRUE(is_ordinary_missing(ziddywds(2015, 1, 8)));
    EXPECT_TRUE(is_ordinary_missing(ziddywds(INT32_MAX, 53, 1)));
}

TEST_F(CalendarTest, SundayWeekYearStart) {
    int32_t y = 0;
    double next = 0;
    // 1 January 2015 lies before Sunday 4 January 2015: week-year 2014.
    EXPECT_EQ(zintyrse(&y, &next, day(2015, 1, 1)), day(2013, 12, 29));
    EXPECT_EQ(y, 2014);
    EXPECT_EQ(next, day(2015, 1, 4));
    EXPECT_EQ(zintyrse(&y, &next, day(2015, 1, 4)), day(2015, 1, 4));
    EXPECT_EQ(y, 2015);
    EXPECT_EQ(next, day(2016, 1, 3));
    // 31 December 2019 already belongs to week-year 2020 (it starts 29 December 2019).
    EXPECT_EQ(zintyrse(&y, &next, day(2019, 12, 31)), day(2019, 12, 29));
    EXPECT_EQ(y, 2020);
    EXPECT_EQ(next, day(2021, 1, 3));
    EXPECT_TRUE(is_ordinary_missing(zintyrse(&y, &next, dmiss())));
    EXPECT_EQ(y, -1);
}

// The last week-year of the range ends on Saturday 28 December 20000: the
// calendar cannot build 4 January 20001, yet the Sunday before it is a day
// of the range, so the whole week-year 20000 has its weeks.
TEST_F(CalendarTest, SundayWeekYearsAtTheEndOfTheRange) {
    const IntervalDescriptor week = I("WEEK");
    const double start20000 = zintnx2(&week, ziddmdy(1, 4, 20000), 0);
    const double start20001 = ziddmdy(12, 29, 20000);
    ASSERT_EQ(zwekday(start20001), 1);  // a Sunday
    EXPECT_EQ(ziddywds(20001, 1, 1), start20001);
    EXPECT_EQ(ziddywds(20001, 1, 3), ziddmdy(12, 31, 20000));
    EXPECT_TRUE(is_ordinary_missing(ziddywds(20001, 1, 4)));  // 1 January 20001
    EXPECT_TRUE(is_ordinary_missing(ziddywds(20000, 53, 1)));  // 52 weeks
    EXPECT_EQ(ziddywds(20000, 52, 7), ziddmdy(12, 28, 20000));
    int32_t y = 0;
    double next = 0;
    for (double date : {ziddmdy(1, 10, 20000), ziddmdy(7, 1, 20000), ziddmdy(12, 28, 20000)}) {
        EXPECT_EQ(zintyrse(&y, &next, date), start20000) << date;
        EXPECT_EQ(y, 20000);
        EXPECT_EQ(next, start20001);
    }
    double wy = 0, w = 0, wd = 0;
    EXPECT_EQ(zidywdds(0, &wy, &w, &wd, ziddmdy(12, 28, 20000)), 0);
    EXPECT_EQ(wy, 20000);
    EXPECT_EQ(w, 52);
    EXPECT_EQ(wd, 7);
    // The week-year 20001 has no end in the range.
    EXPECT_TRUE(is_ordinary_missing(zintyrse(&y, &next, ziddmdy(12, 30, 20000))));
    EXPECT_NE(zidywdds(0, &wy, &w, &wd, ziddmdy(12, 30, 20000)), 0);
}

TEST_F(CalendarTest, SundayWeekYearSplitModes) {
    struct Case {
        int32_t mode;
        double date;
        double year, week, weekday;
    } cases[] = {
        {0, day(2014, 12, 30), 2014, 53, 3},
        {1, day(2014, 12, 30), 2015, 1, 3},
        {52, day(2014, 12, 30), 2014, 52, 3},
        {1, day(2014, 12, 27), 2014, 52, 7},
        {52, day(2014, 12, 27), 2014, 52, 7},
        {1, day(2015, 1, 4), 2015, 1, 1},
        {1, day(2015, 1, 3), 2015, 1, 7},  // week 53 of 2014 as week 1 of 2015
        {0, day(2013, 12, 29), 2014, 1, 1},
    };
    for (const auto& c : cases) {
        double y = 0, w = 0, wd = 0;
        EXPECT_EQ(zidywdds(c.mode, &y, &w, &wd, c.date), 0);
        EXPECT_EQ(y, c.year) << c.mode << " " << c.date;
        EXPECT_EQ(w, c.week) << c.mode << " " << c.date;
        EXPECT_EQ(wd, c.weekday) << c.mode << " " << c.date;
    }
    double y = 0, w = 0, wd = 0;
    EXPECT_NE(zidywdds(0, &y, &w, &wd, dmiss()), 0);
    EXPECT_EQ(w, -1);
}

TEST_F(CalendarTest, RetailSplits) {
    struct Case {
        int32_t pattern;
        double date;
        int32_t month, dom, year;
    } cases[] = {
        {445, ziddywd(2015, 4, 7), 1, 28, 2015},  // week 4: month 1
        {445, ziddywd(2015, 5, 1), 2, 1, 2015},   // Monday of week 5: day 1 of month 2
        {445, ziddywd(2015, 48, 1), 12, 1, 2015},
        {445, ziddywd(2015, 53, 7), 12, 42, 2015},  // week 53 belongs to month 12
        {445, ziddywd(2015, 13, 7), 3, 35, 2015},
        {454, ziddywd(2015, 9, 1), 2, 29, 2015},
        {454, ziddywd(2015, 10, 1), 3, 1, 2015},
        {544, ziddywd(2015, 5, 1), 1, 29, 2015},
        {544, ziddywd(2015, 6, 1), 2, 1, 2015},
        {445, day(2016, 1, 1), 12, 40, 2015},       // ISO year 2015
        {0, day(2016, 2, 29), 2, 29, 2016},
    };
    for (const auto& c : cases) {
        int32_t m = 0, d = 0, y = 0;
        EXPECT_EQ(zidmdydf(&m, &d, &y, c.pattern, c.date), 0) << c.pattern << " " << c.date;
        EXPECT_EQ(m, c.month) << c.pattern << " " << c.date;
        EXPECT_EQ(d, c.dom) << c.pattern << " " << c.date;
        EXPECT_EQ(y, c.year) << c.pattern << " " << c.date;
    }
    int32_t m = -7, d = -7, y = 0;
    EXPECT_EQ(zidmdydf(&m, &d, &y, 446, day(2015, 6, 1)), -2);
    EXPECT_EQ(y, 2015);  // only the year is set
    EXPECT_EQ(m, -7);
    EXPECT_EQ(d, -7);
    EXPECT_NE(zidmdydf(&m, &d, &y, 0, dmiss()), 0);
    EXPECT_NE(zidmdydf(&m, &d, &y, 445, -200000), 0);
}

TEST_F(CalendarTest, ActualActual) {
    struct Case {
        int32_t m1, d1, y1, m2, d2, y2;
        int64_t days;
        double fraction;
    } cases[] = {
        {1, 1, 2016, 3, 1, 2016, 60, 60.0 / 366},
        {12, 31, 2015, 1, 1, 2016, 1, 1.0 / 365},
        {1, 1, 2015, 1, 1, 2015, 0, 0},
        {3, 1, 2015, 3, 1, 2016, 366, 306.0 / 365 + 60.0 / 366},
        {1, 1, 1999, 1, 1, 2003, 1461, 1095.0 / 365 + 366.0 / 366},
        {1, 1, 1900, 1, 1, 1901, 365, 1},          // 1900 is common
        {1, 1, 2000, 1, 1, 2001, 366, 1},          // 2000 is leap
        {1, 1, 4000, 1, 1, 4001, 366, 1},          // Gregorian rule: 4000 is leap here
        {3, 1, 2016, 1, 1, 2016, -60, -60.0 / 366},  // reversed: negated
        {1, 1, 1582, 12, 31, 20000, 6727401, 0},
    };
    for (const auto& c : cases) {
        int64_t days = -1;
        double fraction = -1;
        diff_actact(c.m1, c.d1, c.y1, c.m2, c.d2, c.y2, &days, &fraction);
        EXPECT_EQ(days, c.days) << c.y1 << "-" << c.m1 << "-" << c.d1 << " " << c.y2;
        if (c.fraction != 0 || c.days == 0) {
            EXPECT_NEAR(fraction, c.fraction, 1e-12) << c.y1;
        }
    }
    // Extreme years stay in closed form and in range.
    int64_t days = 0;
    double fraction = 0;
    diff_actact(1, 1, INT32_MIN, 12, 31, INT32_MAX, &days, &fraction);
    EXPECT_GT(days, int64_t{1567000000000});
    diff_actact(1, 1, 2000, 1, 2, 2000, nullptr, nullptr);  // outputs optional
}

// The host calendar makes 4000 a common year while the ISO arithmetic counts
// it leap; both are kept, so ISO weeks after February 4000 sit one day apart
// from the host's weekday.
TEST_F(CalendarTest, Year4000KeepsBothLeapRules) {
    EXPECT_TRUE(is_ordinary_missing(ziddmdy(2, 29, 4000)));
    double y = 0, w = 0, wd = 0;
    ASSERT_EQ(zidywdd("V", 1, &y, &w, &wd, ziddmdy(1, 10, 4000)), 0);
    EXPECT_EQ(ziddywd(static_cast<int32_t>(y), static_cast<int32_t>(w), static_cast<int32_t>(wd)),
              ziddmdy(1, 10, 4000));
}

}  // namespace
}  // namespace kalends::test
