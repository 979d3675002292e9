// Datekey expansion to dates, week numbers and periodic dates.
#include "spans.h"

namespace kalends::test {
namespace {

// The stand-in in charge with a pool for the dates; every pool the test
// made is deleted again and no block is left in it.
class DatekeyDates : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        pool_ = xmpoolc(0, 1024, 2);
    }
    void TearDown() override {
        EXPECT_EQ(host_.pool_stats(pool_).live_blocks, 0);
        xmpoold(pool_);
        EXPECT_EQ(host_.live_created_pools(), 0);
        EXPECT_TRUE(host_.pool_errors().empty());
        EngineTest::TearDown();
    }

    // Dates of a flag (status and kind out); the block goes back at once.
    std::vector<double> dates(int64_t flag, const EventQualifiers& q, const SeriesSpan& span,
                              int32_t* status, int32_t* kind = nullptr) {
        int64_t count = -1;
        int32_t k = -1;
        double* block = ZTSEVDatekey2Dates(flag, &q, &span, &count, &k, pool_, status);
        std::vector<double> out;
        if (block != nullptr) out.assign(block, block + count);
        if (block != nullptr) vmfree_handler(pool_, block, -1, 4);
        if (kind != nullptr) *kind = k;
        if (block == nullptr) {
            EXPECT_EQ(count, 0);
        }
        return out;
    }
    std::vector<double> periodic(const SeriesSpan& span, const char* period, const EventQualifiers& q,
                                 double date, int32_t* kind, int32_t* status) {
        const IntervalDescriptor p = parse(period);
        int64_t count = -1;
        double* block = ZTSEVMakePeriodicDates(&span, &p, &q, &count, kind, pool_, date, status);
        std::vector<double> out;
        if (block != nullptr) out.assign(block, block + count);
        if (block != nullptr) vmfree_handler(pool_, block, -1, 4);
        return out;
    }

    MemoryPool* pool_ = nullptr;
};

// Effective qualifiers of a POINT event (counts 1 and 1), or others.
EventQualifiers qualifiers(int64_t before = 1, int64_t after = 1, int64_t shift = 0) {
    EventQualifiers q{};
    q.type = kEvTypePoint;
    q.value = 1;
    q.before = before;
    q.after = after;
    q.shift = shift;
    q.rule = kEvRuleAdd;
    return q;
}

std::vector<double> days(std::initializer_list<double> list) { return list; }

TEST_F(DatekeyDates, HolidaysAndNthWeekdays) {
    const SeriesSpan daily = span_of("DAY", day(2020, 1, 1), 731);  // 2020 and 2021
    int32_t status = -1, kind = 0;
    EXPECT_EQ(dates(24, qualifiers(), daily, &status, &kind), days({day(2020, 12, 25), day(2021, 12, 25)}));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(kind, 8);
    // Third Monday of January (MLK) by its n-th weekday code.
    EXPECT_EQ(dates(8959 + 3 + 5 * 2 + 35 * 1, qualifiers(), daily, &status),
              days({day(2020, 1, 20), day(2021, 1, 18)}));
    // On an observation series: 22 and no dates.
    EXPECT_TRUE(dates(24, qualifiers(), span_of("OBS", 1, 24), &status).empty());
    EXPECT_EQ(status, 22);
    // Codes that are no datekey of this routine: 13.
    for (int64_t flag : {19, 45, 5, 10002 - 10000 + 99}) {
        EXPECT_TRUE(dates(flag, qualifiers(), daily, &status).empty()) << flag;
        EXPECT_EQ(status, 13) << flag;
    }
    // No pool: 1.
    int64_t count = 0;
    const EventQualifiers q = qualifiers();
    EXPECT_EQ(ZTSEVDatekey2Dates(24, &q, &daily, &count, &kind, nullptr, &status), nullptr);
    EXPECT_EQ(status, 1);
    // No first time ID: -4.
    SeriesSpan none = daily;
    none.first_time_id = missing();
    EXPECT_TRUE(dates(24, qualifiers(), none, &status).empty());
    EXPECT_EQ(status, -4);
}

// The window grows for the qualifiers: an after window of 3 DAY pulses
// reaches two days past its date, so a holiday two days before the series
// still touches it; a before window reaches ahead; a shift acts later.
TEST_F(DatekeyDates, WindowGrowsForTheQualifiers) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 3), 100);  // 3 January .. 13 April
    int32_t status = -1;
    EXPECT_TRUE(dates(31, qualifiers(1, 1), daily, &status).empty());  // NEWYEAR
    EventQualifiers q = qualifiers(1, 3);
    q.pulse = parse("DAY");
    EXPECT_EQ(dates(31, q, daily, &status), days({day(2021, 1, 1)}));
    EXPECT_TRUE(dates(31, qualifiers(1, 2), daily, &status).empty());
    EXPECT_EQ(dates(31, qualifiers(1, 3), daily, &status), days({day(2021, 1, 1)}));
    // VALENTINES is inside; EASTER 2021 (4 April) too; a before window of 10
    // days reaches the Easter after the series? 2021-04-04 is inside already.
    EXPECT_EQ(dates(20, qualifiers(), daily, &status), days({day(2021, 4, 4)}));
    // Series ending 1 April: Easter 4 April is reached by a before window of 4 days.
    const SeriesSpan shorter = span_of("DAY", day(2021, 1, 3), 89);
    EXPECT_TRUE(dates(20, qualifiers(3, 1), shorter, &status).empty());
    EXPECT_EQ(dates(20, qualifiers(4, 1), shorter, &status), days({day(2021, 4, 4)}));
    // A shift of -3 days acts three days earlier.
    EXPECT_EQ(dates(20, qualifiers(1, 1, -3), shorter, &status), days({day(2021, 4, 4)}));
}

// A count of 0 runs the window to the edge of the series on that side: the
// datekey's occurrences from the edge of the calendar on the other side
// all touch the series, and every one of them is produced.
TEST_F(DatekeyDates, WindowsToTheEdgeReachTheCalendarsEdge) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 3), 100);
    int32_t status = -1;
    const std::vector<double> ls = dates(24, qualifiers(1, 0), daily, &status);  // CHRISTMAS as an LS
    EXPECT_EQ(status, 0);
    ASSERT_EQ(ls.size(), 2020u - 1582u + 1u);
    EXPECT_EQ(ls.front(), day(1582, 12, 25));
    EXPECT_EQ(ls.back(), day(2020, 12, 25));
    const std::vector<double> ahead = dates(24, qualifiers(0, 1), daily, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(ahead.size(), 20000u - 2021u + 1u);
    EXPECT_EQ(ahead.front(), day(2021, 12, 25));
    EXPECT_EQ(ahead.back(), ziddmdy(12, 25, 20000));
}

TEST_F(DatekeyDates, SeasonsOfTheSeasonalIntervals) {
    int32_t status = -1, kind = 0;
    // QTR season 4 on a QTR.3 series: the quarters beginning in December.
    const SeriesSpan quarterly = span_of("QTR.3", day(2020, 3, 1), 8);  // Mar 2020 .. Feb 2022
    EXPECT_EQ(dates(404, qualifiers(), quarterly, &status, &kind),
              days({day(2020, 12, 1), day(2021, 12, 1)}));
    EXPECT_EQ(kind, 8);
    // SEMIYEAR season 2 with a SEMIYEAR.6 pulse: the half years beginning in December.
    EventQualifiers half = qualifiers();
    half.pulse = parse("SEMIYEAR.6");
    const SeriesSpan monthly = span_of("MONTH", day(2020, 1, 1), 24);
    EXPECT_EQ(dates(202, half, monthly, &status), days({day(2019, 12, 1), day(2020, 12, 1), day(2021, 12, 1)}));
    EXPECT_EQ(dates(201, qualifiers(), monthly, &status), days({day(2020, 1, 1), day(2021, 1, 1)}));
    // MONTH season 2 over 15 January .. 15 March, and 15 February .. 15 March
    // (widened to whole months).
    EXPECT_EQ(dates(1202, qualifiers(), span_of("DAY", day(2021, 1, 15), 60), &status), days({day(2021, 2, 1)}));
    EXPECT_EQ(dates(1202, qualifiers(), span_of("DAY", day(2021, 2, 15), 29), &status), days({day(2021, 2, 1)}));
    // DAY season 2 (Monday): every Monday of the widened window.
    const std::vector<double> mondays = dates(702, qualifiers(), span_of("DAY", day(2021, 3, 3), 14), &status);
    EXPECT_EQ(mondays, days({day(2021, 3, 1), day(2021, 3, 8), day(2021, 3, 15)}));
    // SEMIMONTH season 3: the first half of February; HOUR season 3: 02:00 each day.
    EXPECT_EQ(dates(1503, qualifiers(), monthly, &status), days({day(2020, 2, 1), day(2021, 2, 1)}));
    const SeriesSpan hourly = span_of("HOUR", day(2021, 1, 1) * 86400, 48);
    EXPECT_EQ(dates(2403, qualifiers(), hourly, &status, &kind),
              days({day(2021, 1, 1) * 86400 + 7200, day(2021, 1, 2) * 86400 + 7200}));
    EXPECT_EQ(kind, 10);
    // Retail months: R445MON season 2 begins with ISO week 5.
    const std::vector<double> retail = dates(1302, qualifiers(), span_of("R445MON", day(2021, 1, 4), 12), &status);
    EXPECT_EQ(retail, days({ziddywd(2021, 5, 1)}));
    // A season number beyond the row's seasons is no datekey.
    EXPECT_TRUE(dates(1213, qualifiers(), monthly, &status).empty());
    EXPECT_EQ(status, 13);
}

TEST_F(DatekeyDates, WeekSeasons) {
    int32_t status = -1;
    // Sunday weeks: 2017 begins on a Sunday, so 31 December 2017 begins its
    // week 53; season 1 of 2018 (from Sunday 7 January) also holds that week.
    const SeriesSpan weekly = span_of("WEEK", day(2017, 1, 1), 60);
    const std::vector<double> first = dates(5301, qualifiers(), weekly, &status);
    EXPECT_EQ(status, 0);
    for (double d : {day(2017, 1, 1), day(2017, 12, 31), day(2018, 1, 7)})
        EXPECT_NE(std::find(first.begin(), first.end(), d), first.end()) << show(d);
    EXPECT_EQ(std::find(first.begin(), first.end(), day(2016, 12, 25)), first.end());
    EXPECT_EQ(dates(5353, qualifiers(), weekly, &status), days({day(2017, 12, 31)}));
    EXPECT_EQ(dates(5310, qualifiers(), weekly, &status),
              days({day(2016, 3, 6), day(2017, 3, 5), day(2018, 3, 11)}));
    // ISO weeks: WEEKV season 1 of 2021 begins Monday 4 January; week 53 of 2020.
    const std::vector<double> iso = dates(5201, qualifiers(), span_of("WEEKV", day(2021, 1, 4), 20), &status);
    EXPECT_NE(std::find(iso.begin(), iso.end(), day(2021, 1, 4)), iso.end());
    const std::vector<double> iso53 = dates(5253, qualifiers(), span_of("WEEKV", day(2020, 6, 1), 40), &status);
    EXPECT_EQ(iso53, days({day(2020, 12, 28)}));
}

TEST_F(DatekeyDates, ObservationSeasons) {
    SeriesSpan obs = span_of("OBS", 1, 24);
    obs.interval.nseasons = 12;
    int32_t status = -1, kind = 0;
    EXPECT_EQ(dates(101, qualifiers(), obs, &status, &kind), days({-11, 1, 13, 25, 37}));
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(dates(112, qualifiers(), obs, &status), days({-12, 0, 12, 24, 36}));
    // Season numbers only from 1 to the series' number of seasons.
    EXPECT_TRUE(dates(113, qualifiers(), obs, &status).empty());
    EXPECT_EQ(status, 13);
    EXPECT_TRUE(dates(100, qualifiers(), obs, &status).empty());
    EXPECT_EQ(status, 13);
    obs.interval.nseasons = 0;
    EXPECT_TRUE(dates(101, qualifiers(), obs, &status).empty());
    EXPECT_EQ(status, 13);
}

TEST_F(DatekeyDates, CustomSeasonsNeedACustomInterval) {
    const SeriesSpan monthly = span_of("MONTH", day(2020, 1, 1), 24);
    const EventQualifiers q = qualifiers();
    int64_t count = -1;
    int32_t kind = -1, status = -1;
    EXPECT_EQ(ZTSEVCustDatekey2Dates(10002, &q, &monthly, &count, &kind, pool_, datekey("MONTH_2"), &status),
              nullptr);
    EXPECT_EQ(status, 13);
    EXPECT_EQ(ZTSEVCustDatekey2Dates(10002, &q, &monthly, &count, &kind, pool_, datekey("NOUNDERSCORE"), &status),
              nullptr);
    EXPECT_EQ(status, 13);
    EXPECT_EQ(ZTSEVCustDatekey2Dates(10002, &q, &monthly, &count, &kind, nullptr, datekey("X_2"), &status),
              nullptr);
    EXPECT_EQ(status, 1);
}

TEST_F(DatekeyDates, SundayWeekNumbers) {
    double week = 0, year = 0;
    EXPECT_EQ(zweekyr(1, &week, &year, 1, day(2023, 1, 1)), 0);
    EXPECT_EQ(week, 1);
    EXPECT_EQ(year, 2023);
    EXPECT_EQ(zweekyr(1, &week, &year, 1, day(2022, 12, 31)), 0);
    EXPECT_EQ(week, 52);
    EXPECT_EQ(year, 2022);
    // 1 January 2022 (Saturday) lies before the first Sunday: the last week of 2021.
    EXPECT_EQ(zweekyr(1, &week, &year, 1, day(2022, 1, 1)), 0);
    EXPECT_EQ(week, 52);
    EXPECT_EQ(year, 2021);
    // Week 53 of 2017 (from Sunday 31 December); without keep53 week 1 of 2018.
    EXPECT_EQ(zweekyr(1, &week, &year, 1, day(2017, 12, 31)), 0);
    EXPECT_EQ(week, 53);
    EXPECT_EQ(year, 2017);
    EXPECT_EQ(zweekyr(1, &week, &year, 0, day(2017, 12, 31)), 0);
    EXPECT_EQ(week, 1);
    EXPECT_EQ(year, 2018);
    double frac = 0, offset = 0;
    EXPECT_EQ(weekfrac(1, &frac, &offset, day(2022, 12, 31)), 0);
    EXPECT_NEAR(frac, 365.0 / 7, 1e-12);
    EXPECT_EQ(offset, 2022);
    EXPECT_EQ(weekfrac(1, &frac, &offset, missing()), 15);
}

TEST_F(DatekeyDates, PeriodicRepetitions) {
    const SeriesSpan daily = span_of("DAY", day(2020, 1, 1), 1096);  // 2020 .. 2022
    int32_t kind = 8, status = -1;
    EXPECT_EQ(periodic(daily, "YEAR", qualifiers(), day(2015, 7, 4), &kind, &status),
              days({day(2020, 7, 4), day(2021, 7, 4), day(2022, 7, 4)}));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(kind, 8);
    // An effect that starts 9 days ahead reaches 4 July 2022 from a series
    // that ends 30 June 2022.
    const SeriesSpan to_june = span_of("DAY", day(2020, 1, 1), 912);
    kind = 8;
    EXPECT_EQ(periodic(to_june, "YEAR", qualifiers(10, 1), day(2015, 7, 4), &kind, &status),
              days({day(2020, 7, 4), day(2021, 7, 4), day(2022, 7, 4)}));
    // Observation 3 of a monthly series with a MONTH period: 1 March 2020 and
    // every first of a month of the window; kind 8.
    const SeriesSpan monthly = span_of("MONTH", day(2020, 1, 1), 6);
    kind = 4;
    const std::vector<double> firsts = periodic(monthly, "MONTH", qualifiers(), 3, &kind, &status);
    EXPECT_EQ(firsts, days({day(2020, 1, 1), day(2020, 2, 1), day(2020, 3, 1), day(2020, 4, 1),
                            day(2020, 5, 1), day(2020, 6, 1)}));
    EXPECT_EQ(kind, 8);
    // OBS periods on an observation series; failures keep the caller's kind.
    const SeriesSpan obs = span_of("OBS", 1, 10);
    kind = 4;
    EXPECT_EQ(periodic(obs, "OBS4", qualifiers(), 2, &kind, &status), days({2, 6, 10}));
    EXPECT_EQ(kind, 4);
    kind = 4;
    EXPECT_TRUE(periodic(obs, "YEAR", qualifiers(), 2, &kind, &status).empty());
    EXPECT_EQ(status, 22);
    kind = 8;
    EXPECT_TRUE(periodic(obs, "OBS", qualifiers(), day(2020, 1, 1), &kind, &status).empty());
    EXPECT_EQ(status, 15);
    EXPECT_EQ(kind, 8);
    kind = 8;
    const IntervalDescriptor none{};
    int64_t count = -1;
    const EventQualifiers q = qualifiers();
    EXPECT_EQ(ZTSEVMakePeriodicDates(&daily, &none, &q, &count, &kind, pool_, day(2020, 1, 1), &status), nullptr);
    EXPECT_EQ(status, 24);
    EXPECT_TRUE(periodic(daily, "YEAR", qualifiers(), missing(), &kind, &status).empty());
    EXPECT_EQ(status, 15);
    EXPECT_EQ(kind, 8);
    const IntervalDescriptor year = parse("YEAR");
    EXPECT_EQ(ZTSEVMakePeriodicDates(&daily, &year, &q, &count, &kind, nullptr, day(2020, 1, 1), &status), nullptr);
    EXPECT_EQ(status, 1);
    SeriesSpan no_interval = daily;
    no_interval.interval.interval = IntervalDescriptor{};
    EXPECT_EQ(ZTSEVMakePeriodicDates(&no_interval, &year, &q, &count, &kind, pool_, day(2020, 1, 1), &status), nullptr);
    EXPECT_EQ(status, 12);
}

// An LS-type event (after count 0) repeats from the calendar's first year on.
TEST_F(DatekeyDates, PeriodicWindowsToTheEdge) {
    const SeriesSpan daily = span_of("DAY", day(2020, 1, 1), 1096);
    int32_t kind = 8, status = -1;
    const std::vector<double> ls = periodic(daily, "YEAR", qualifiers(1, 0), day(2015, 7, 4), &kind, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(ls.size(), 2022u - 1582u + 1u);
    EXPECT_EQ(ls.front(), day(1582, 7, 4));
    EXPECT_EQ(ls.back(), day(2022, 7, 4));
}

// On an observation series a side that runs to the edge reaches at least
// the series' own observations, whatever the shift: an occurrence on one of
// them that the shift moves off the series still covers it.
TEST_F(DatekeyDates, ObservationWindowsToTheEdge) {
    const SeriesSpan obs = span_of("OBS", 1, 10);
    int32_t kind = 4, status = -1;
    // Acting 3 observations earlier, the LS of observation 2 starts before the series.
    EXPECT_EQ(periodic(obs, "OBS4", qualifiers(1, 0, -3), 2, &kind, &status), days({2, 6, 10, 14}));
    EXPECT_EQ(status, 0);
    // Acting 3 observations later, observation 10 ends a window from the start after the series.
    kind = 4;
    EXPECT_EQ(periodic(obs, "OBS4", qualifiers(0, 1, 3), 2, &kind, &status), days({-2, 2, 6, 10}));

    SeriesSpan seasons = span_of("OBS", 1, 24);
    seasons.interval.nseasons = 12;
    // Season 1 of 12, a cycle of slack on each side: acting 13 earlier, -11
    // comes in; acting 13 later, 25 and 37 do.
    EXPECT_EQ(dates(101, qualifiers(1, 0, -13), seasons, &status), days({-11, 1, 13, 25, 37, 49}));
    EXPECT_EQ(dates(101, qualifiers(0, 1, 13), seasons, &status), days({-23, -11, 1, 13, 25, 37}));
    EXPECT_EQ(status, 0);
}

TEST_F(DatekeyDates, NearestIndexWithoutCustomIntervals) {
    const IntervalDescriptor month = parse("MONTH");
    int32_t mode = 1, direction = 'N';
    double value = day(2021, 3, 10), n = 2;
    EXPECT_EQ(IntnxNearestIndex(&month, "Begin", &mode, &direction, &value, &n), 0);
    EXPECT_EQ(value, day(2021, 5, 1));
    EXPECT_EQ(n, 2);
    value = day(2021, 3, 10), n = 1e10;
    EXPECT_EQ(IntnxNearestIndex(&month, "End", &mode, &direction, &value, &n), -4);
    EXPECT_TRUE(is_missing(n));
}

}  // namespace
}  // namespace kalends::test
