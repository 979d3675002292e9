// Stepping and counting in a seasonal frame. Week-years used below (Sunday
// weeks; week 1 holds 4 January): 1958 has 53 weeks (week 52 begins day
// -376, week 53 day -369), 1959 has 52 (week 1 begins -362, week 51 -12,
// week 52 -5), 1960 begins on day 2 and 1961 on day 366.
#include <cmath>
#include <vector>

#include "fixture.h"

namespace {

using kalends::test::SeasonsTest;

class SeasonStepTest : public SeasonsTest {
protected:
    // A record with its season interval and number of seasons set.
    struct Framed {
        ExtendedIntervalDescriptor record{};
        ExtendedIntervalDescriptor season{};
    };
    static void frame(Framed* f, const char* interval, const char* season, int count) {
        f->record = extended(interval);
        f->season = extended(season);
        f->record.season = &f->season;
        f->record.nseasons = count;
    }
};

TEST_F(SeasonStepTest, WeeksInA52SeasonYear) {
    Framed f;
    frame(&f, "WEEK", "YEAR", 52);
    struct Case {
        double start, n, expected;
    };
    const std::vector<Case> cases = {
        {-5, 1, 2},       // week 52 of a 52-week year: the next week-year's first Sunday
        {-376, 1, -369},  // week 52 of a 53-week year: the Sunday of week 53
        {-369, 1, -355},  // from week 53: the next week-year's week 2
        {-369, 0, -369},  // week 53 begins the next week-year's first season
        {-366, 0, -369},
        {-12, 0, -12},    {-10, 1, -5},  {2, -1, -5}, {2, 52, 366}, {-362, -1, -376},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zintnx_seas(&f.record, nullptr, c.start, c.n), c.expected) << c.start << " " << c.n;
    EXPECT_TRUE(std::isnan(zintnx_seas(&f.record, nullptr, kalends::missing(), 0)));
    EXPECT_TRUE(std::isnan(zintnx_seas(&f.record, nullptr, 0, kalends::missing())));
    EXPECT_TRUE(std::isnan(zintnx_seas(nullptr, nullptr, 0, 0)));
}

TEST_F(SeasonStepTest, WeeksWith53SeasonsArePlainWeeks) {
    Framed f;
    frame(&f, "WEEK", "YEAR", 53);
    IntervalDescriptor week = parse("WEEK");
    for (double start : {-376.0, -369.0, -5.0, 100.0})
        for (double n : {-2.0, 0.0, 1.0, 60.0})
            EXPECT_EQ(zintnx_seas(&f.record, nullptr, start, n), zintnx2(&week, start, n));
}

TEST_F(SeasonStepTest, RecordWithoutSeasonGetsItsDefault) {
    ExtendedIntervalDescriptor week = extended("WEEK");
    EXPECT_EQ(zintnx_seas(&week, nullptr, -376, 1), -369);
    EXPECT_EQ(week.nseasons, 0);  // the caller's record is not changed
    ExtendedIntervalDescriptor month = extended("MONTH");
    EXPECT_EQ(zintnx_seas(&month, nullptr, 74, 1), 91);
}

TEST_F(SeasonStepTest, IsoWeeksFoldWeek53IntoTheLastSeason) {
    // ISO 1959 has 53 weeks: week 52 begins Monday day -11, week 53 day -4;
    // ISO 1960 begins day 3.
    Framed f;
    frame(&f, "WEEKV", "YEARV", 52);
    EXPECT_EQ(zintnx_seas(&f.record, nullptr, -4, 0), -11);
    EXPECT_EQ(zintnx_seas(&f.record, nullptr, -4, 1), 3);
    EXPECT_EQ(zintnx_seas(&f.record, nullptr, -11, 1), 3);
    EXPECT_EQ(zintnx_seas(&f.record, nullptr, 3, -1), -11);
    Framed g;
    frame(&g, "WEEKV", "YEARV", 53);
    EXPECT_EQ(zintnx_seas(&g.record, nullptr, -11, 1), -4);
}

TEST_F(SeasonStepTest, WeekYearsAsYears) {
    ExtendedIntervalDescriptor year = extended("YEAR"), year2 = extended("YEAR2"), week = extended("WEEK");
    EXPECT_EQ(zintnx_seas(&year, &week, 0, 1), 2);
    EXPECT_EQ(zintnx_seas(&year, &week, 0, 0), -369);  // 1959's first season opens with 1958's week 53
    EXPECT_EQ(zintnx_seas(&year2, &week, 0, 1), 366);  // two week-years per step
    EXPECT_EQ(zintnx_seas(&year, &week, -369, 0), -369);  // week 53 opens the next year's first season
    EXPECT_EQ(zintnx_seas(&year, &week, -400, 1), -369);
    week.nseasons = 53;
    EXPECT_EQ(zintnx_seas(&year, &week, -369, 0), -733);
    EXPECT_EQ(zintnx_seas(&year, &week, -400, 1), -362);
    // A missing or very large step count steps nowhere.
    EXPECT_TRUE(std::isnan(zintnx_seas(&year, &week, 0, kalends::missing())));
    EXPECT_TRUE(std::isnan(zintnx_seas(&year, &week, 0, 1e9)));
    EXPECT_TRUE(std::isnan(zintnx_seas(&year, &week, 0, -1e12)));
}

TEST_F(SeasonStepTest, WeekdayPairings) {
    ExtendedIntervalDescriptor week = extended("WEEK"), weekday = extended("WEEKDAY"),
                               fri_sat = extended("WEEKDAY67W"), semimonth = extended("SEMIMONTH"),
                               year = extended("YEAR");
    EXPECT_EQ(zintnx_seas(&week, &fri_sat, 0, 0), -5);  // weeks begin on Sunday
    EXPECT_EQ(zintnx_seas(&week, &weekday, 0, 0), -4);  // weeks begin on Monday
    EXPECT_EQ(zintnx_seas(&week, &weekday, 0, 1), 3);
    EXPECT_EQ(zintnx_seas(&semimonth, &weekday, 20, 0), 17);   // Saturday 16 January -> Monday
    EXPECT_EQ(zintnx_seas(&semimonth, &weekday, 10, 0), 0);    // Friday 1 January stays
    EXPECT_EQ(zintnx_seas(&year, &weekday, 400, 0), 367);      // Sunday 1 January 1961 -> Monday
    EXPECT_EQ(zintnx_seas(&semimonth, &week, 20, 0), 15);      // any other pair steps plainly
}

TEST_F(SeasonStepTest, Counting) {
    Framed f;
    frame(&f, "WEEK", "YEAR", 52);
    EXPECT_EQ(zintck_seas(&f.record, nullptr, -12, -5), 1);
    EXPECT_EQ(zintck_seas(&f.record, nullptr, -5, 2), 1);
    EXPECT_EQ(zintck_seas(&f.record, nullptr, -376, -362), 1);  // week 53 shares the next year's first season
    EXPECT_EQ(zintck_seas(&f.record, nullptr, 2, 366), 52);
    Framed g;
    frame(&g, "WEEK", "YEAR", 53);
    EXPECT_EQ(zintck_seas(&g.record, nullptr, -376, -362), 2);
    Framed two;
    frame(&two, "WEEK2", "YEAR", 26);
    EXPECT_DOUBLE_EQ(zintck_seas(&two.record, nullptr, -12, -5), 0.5);  // fractions of multiples are kept
    Framed iso;
    frame(&iso, "WEEKV", "YEARV", 52);
    EXPECT_EQ(zintck_seas(&iso.record, nullptr, -11, 3), 1);
    EXPECT_EQ(zintck_seas(&iso.record, nullptr, -4, 3), 0);  // ISO week 53 of 1959 counts with week 1
    ExtendedIntervalDescriptor year = extended("YEAR"), year2 = extended("YEAR2"), week = extended("WEEK");
    EXPECT_EQ(zintck_seas(&year, &week, 0, 400), 2);
    EXPECT_EQ(zintck_seas(&year, &week, -369, -362), 0);
    EXPECT_EQ(zintck_seas(&year2, &week, 0, 400), 1);
    ExtendedIntervalDescriptor month = extended("MONTH");
    EXPECT_EQ(zintck_seas(&month, nullptr, 0, 74), 2);
    EXPECT_TRUE(std::isnan(zintck_seas(&f.record, nullptr, kalends::missing(), 3)));
}

}  // namespace
