// Seasonal positions of runs of intervals and the seasonal dummy row.
#include <cmath>
#include <vector>

#include "fixture.h"
#include "kalends/seasonal_index.h"

namespace {

using kalends::test::SeasonsTest;

using Positions = std::vector<int32_t>;

Positions run(const IntervalDescriptor& d, int32_t a, int32_t n, int32_t* seasons, double x, int32_t* rc) {
    Positions p(static_cast<size_t>(n), -99);
    *rc = zintscd(&d, a, n, p.data(), seasons, x);
    return p;
}

TEST_F(SeasonsTest, PositionsRunAndWrap) {
    struct Case {
        const char* interval;
        int32_t a;
        int32_t seasons;
        double x;
        int32_t rc;
        int32_t seasons_after;
        Positions expected;
    };
    const std::vector<Case> cases = {
        {"MONTH", 0, -1, 74, 0, 12, {2}},
        {"MONTH", 0, -1, 305, 0, 12, {10, 11, 0, 1}},       // November 1960 onwards
        {"MONTH", 0, 6, 305, 0, 6, {4, 5, 0}},              // the caller's number of seasons wins
        {"QTR", 0, -1, 74, 0, 4, {0, 1}},
        {"DAY", 0, -1, 0, 0, 7, {5, 6, 0}},                 // 1 January 1960 is a Friday
        {"MONTH5", 0, -1, 74, 1, -1, {0, 0}},               // no cycle and no count: positions 0
        {"MONTH5", 0, 4, 74, 0, 4, {0, 1, 2, 3, 0}},        // no cycle, the caller's count
        {"NONE", 0, -1, 0, -1, -1, {0}},
        {"OBS", 0, -1, 5, 1, -1, {0, 0}},
        {"OBS", 0, 3, 5, 0, 3, {0, 1, 2, 0}},
        {"WEEK", 0, 52, -376, 0, 52, {51, 0, 0, 1}},        // week 53 of 1958 collides with 1959's week 1
        {"WEEK", 7, 52, -376, 0, 52, {51, 7, 0, 1}},
        {"WEEK", 60, 52, -376, 0, 52, {51, 0, 0, 1}},       // a start code above L gives 0
        {"WEEK", 0, 52, -12, 0, 52, {50, 51, 0}},
        {"WEEK", 0, 52, -369, 0, 52, {0, 0}},
        {"WEEKV", 52, 53, -11, 0, 53, {51, 52, 0}},          // ISO 1959 has 53 weeks
        {"DTWEEK", 0, 52, -376 * 86400.0, 0, 52, {51, 0, 0, 1}},  // datetimes: as the dates
        {"DTWEEKV", 52, 53, -11 * 86400.0 + 5, 0, 53, {51, 52, 0}},
        {"WEEK", 0, 52, -138059, 0, 52, {0, 1}},             // 3 January 1582, a Sunday
        {"WEEK", 0, 52, -138061, -1, 52, {0, 0}},            // its week begins in 1581
        {"WEEKV", 0, 52, -138058, 0, 52, {0, 1}},            // 4 January 1582, a Monday
        {"WEEK", 0, 52, 6589326 - 7, 0, 52, {50, 51, 0}},    // 15 December 20000 onwards
        {"WEEKV", 0, 52, 6589327 - 7, 0, 52, {50, 51}},      // 16 December 20000, a Monday
    };
    for (const auto& c : cases) {
        const IntervalDescriptor d = parse(c.interval);
        int32_t seasons = c.seasons, rc = 0;
        const Positions p = run(d, c.a, static_cast<int32_t>(c.expected.size()), &seasons, c.x, &rc);
        EXPECT_EQ(rc, c.rc) << c.interval << " a=" << c.a << " x=" << c.x;
        EXPECT_EQ(p, c.expected) << c.interval << " a=" << c.a << " x=" << c.x;
        EXPECT_EQ(seasons, c.seasons_after) << c.interval << " a=" << c.a;
    }
}

TEST_F(SeasonsTest, MultipliedWeekCycles) {
    // With start code -2 the cycle is the week multiplied by L: positions count
    // weeks from the beginning of the four-week interval that holds the date.
    const IntervalDescriptor week = parse("WEEK"), week4 = parse("WEEK4");
    for (double x : {2.0, 30.0, -369.0}) {
        int32_t seasons = 4, rc = 0;
        const Positions p = run(week, kScdMultiplied, 5, &seasons, x, &rc);
        EXPECT_EQ(rc, 0);
        const int32_t g = static_cast<int32_t>(zintck2(&week, zintnx2(&week4, x, 0), x));
        for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(p[static_cast<size_t>(i)], (g + i) % 4) << x;
    }
    int32_t none = 0, rc = 0;
    run(week, kScdMultiplied, 1, &none, 2, &rc);  // 0 seasons: a cycle of 52 weeks
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(none, 52);
}

TEST_F(SeasonsTest, PositionsRefuseBadArguments) {
    const IntervalDescriptor month = parse("MONTH");
    int32_t seasons = -1, cell = 0;
    EXPECT_EQ(zintscd(nullptr, 0, 1, &cell, &seasons, 0), -1);
    EXPECT_EQ(zintscd(&month, 0, 0, &cell, &seasons, 0), -1);
    EXPECT_EQ(zintscd(&month, 0, 1, nullptr, &seasons, 0), -1);
    EXPECT_EQ(zintscd(&month, 0, 1, &cell, nullptr, 0), -1);
    EXPECT_EQ(zintscd2(nullptr, 0, 1, &cell, &seasons, 0), -1);
}

TEST_F(SeasonsTest, ExtendedPositionsUseTheRecordsSeason) {
    ExtendedIntervalDescriptor e = extended("MONTH"), season = extended("SEMIYEAR");
    e.season = &season;
    e.nseasons = 6;
    int32_t seasons = 6;
    Positions p(3);
    EXPECT_EQ(zintscd2(&e, kScdUnwrapped, 3, p.data(), &seasons, 227), 0);  // August 1960
    EXPECT_EQ(p, (Positions{1, 2, 3}));                                     // not wrapped
    EXPECT_EQ(zintscd2(&e, 0, 3, p.data(), &seasons, 227), 0);
    EXPECT_EQ(p, (Positions{1, 2, 3}));
    EXPECT_EQ(zintscd2(&e, 0, 6, (p.resize(6), p.data()), &seasons, 227), 0);
    EXPECT_EQ(p, (Positions{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(e.season, &season);

    // Without a season the record's default cycle is searched; the record's
    // season pointer is left as it was.
    ExtendedIntervalDescriptor plain = extended("QTR");
    int32_t l = -1;
    Positions q(2);
    EXPECT_EQ(zintscd2(&plain, 0, 2, q.data(), &l, 74), 0);
    EXPECT_EQ(q, (Positions{0, 1}));
    EXPECT_EQ(l, 4);
    EXPECT_EQ(plain.season, nullptr);

    // A multiplied cycle stores its number of seasons.
    ExtendedIntervalDescriptor week = extended("WEEK");
    l = 4;
    EXPECT_EQ(zintscd2(&week, kScdMultiplied, 2, q.data(), &l, 2), 0);
    EXPECT_EQ(week.nseasons, 4);
}

TEST_F(SeasonsTest, SeasonalDummyRows) {
    const IntervalDescriptor month = parse("MONTH");
    std::vector<double> row(12, -1);
    double q = kalends::missing();
    zintscy(&month, 2, 12, 0, row.data(), &q, 0);
    EXPECT_EQ(row, (std::vector<double>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, -1}));  // 11 written
    zintscy(&month, 11, 12, 1, row.data(), &q, 0);
    EXPECT_EQ(row[11], 1);
    EXPECT_EQ(row[2], 0);
    zintscy(&month, 11, 12, 0, row.data(), &q, 0);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(row[static_cast<size_t>(i)], 0);

    // The last week of a weekly year: the share of the week holding 1 January
    // 1961 (a Sunday, so the whole week) that lies after it.
    const IntervalDescriptor week = parse("WEEK");
    std::vector<double> weekly(52, -1);
    q = kalends::missing();
    zintscy(&week, 52, 52, 1, weekly.data(), &q, 100);
    EXPECT_DOUBLE_EQ(q, 1.0);
    EXPECT_DOUBLE_EQ(weekly[0], 1.0);
    EXPECT_DOUBLE_EQ(weekly[51], 0.0);
    q = 0.25;
    zintscy(&week, 52, 52, 1, weekly.data(), &q, 100);
    EXPECT_DOUBLE_EQ(weekly[0], 0.25);
    EXPECT_DOUBLE_EQ(weekly[51], 0.75);
}

}  // namespace
