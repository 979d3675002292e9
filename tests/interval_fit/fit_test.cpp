// Interval fitting of two values.
#include "fixture.h"
#include "kalends/calendar_limits.h"

namespace kalends::fit_test {
namespace {

using FitTest = HostTest;

// One row of the table: the units string passed to zintfit ("d", "s" or "o" in the passing rows),
// the two values to fit, the expected return code, and the expected interval name, which is empty
// when no interval is expected.
struct Case {
    const char* units;
    double a, b;
    int32_t result;
    const char* name;
};

// Seconds in one day, used to build the datetime rows.
constexpr double kDay = 86400;

TEST_F(FitTest, Table) {
    // Rows with a missing value on either side expect return code 2.
    const double nan = missing();
    // Return codes in the failure rows: 3 for an equal, reversed, fractional or infinite gap; 2
    // for a missing value; 1 for unknown units, out-of-range values or gaps too large for any
    // candidate.
    const Case cases[] = {
        // Dates.
        {"d", 0, 1, 0, "DAY"},
        {"d", 0, 2, 0, "DAY2"},
        {"d", 1, 3, 0, "DAY2.2"},
        {"d", 0, 7, 0, "WEEK.6"},
        {"d", 2, 9, 0, "WEEK"},
        {"d", 0, 3, 0, "WEEKDAY"},  // Friday to Monday
        {"d", 1, 4, 0, "DAY3.2"},   // Saturday to Tuesday
        {"d", 0, 10, 0, "TENDAY"},
        {"d", 10, 20, 0, "TENDAY"},
        {"d", 0, 15, 0, "SEMIMONTH"},
        {"d", 15, 31, 0, "SEMIMONTH"},
        {"d", 0, 31, 0, "MONTH"},
        {"d", 14, 45, 0, "MONTH"},
        {"d", 30, 59, 0, "MONTH"},  // month ends
        {"d", 0, 60, 0, "MONTH2"},
        {"d", 0, 91, 0, "QTR"},
        {"d", 0, 182, 0, "SEMIYEAR"},
        {"d", 0, 366, 0, "YEAR"},
        {"d", 0, 731, 0, "YEAR2"},
        {"d", 31, 397, 0, "YEAR.2"},  // 1 February 1960 and 1961
        {"d", 0, 21, 0, "WEEK3.6"},
        {"d", 0, 23, 0, "DAY23"},
        {"d", 0.5, 1.5, 0, "DAY"},
        // At the ends of the calendar: an interval that begins before 1582 or
        // ends on 31 December 20000 fits as anywhere else.
        {"d", kFirstDay, days_before_year(2026) + 1.0, 0, "YEAR444.793"},
        {"d", double(days_before_year(20000)), kLastDay, 0, "YEAR.12"},
        {"d", kLastDay - 2.0, kLastDay, 0, "DAY2.2"},
        // Datetimes.
        {"s", 0, 3600, 0, "DTHOUR"},
        {"s", 0, 7200, 0, "DTHOUR2"},
        {"s", 0, kDay, 0, "DTDAY"},
        {"s", 0, 90, 0, "DTSECOND90"},
        {"s", 0, 120, 0, "DTMINUTE2"},
        {"s", 30, 90, 0, "DTMINUTE"},
        {"s", 3600, 3600 + 31 * kDay, 0, "DTMONTH"},
        {"s", 0, 366 * kDay, 0, "DTYEAR"},
        // Observation numbers.
        {"o", 1, 5, 0, "OBS4.2"},
        {"o", 0, 4, 0, "OBS4"},
        {"o", 3, 4, 0, "OBS"},
        // Failures.
        {"d", 10, 10, 3, ""},
        {"d", 10, 9, 3, ""},
        {"d", 10.2, 10.9, 3, ""},
        {"d", nan, 1, 2, ""},
        {"s", 0, nan, 2, ""},
        {"x", 0, 1, 1, ""},
        {"", 0, 1, 1, ""},
        {"d", 0, std::numeric_limits<double>::infinity(), 3, ""},
        {"d", 6589335, 6589400, 1, ""},
        {"s", 0, 1e12 + 1, 1, ""},
        {"d", 0, 1e300, 1, ""},  // gaps beyond any integer: no candidate
        {"d", -1e300, 0, 1, ""},
        {"s", 0, 1e300, 1, ""},
        {"o", 0, 1e300, 1, ""},
    };
    // Each row gets a fresh descriptor and info, so no earlier row can leave state behind.
    for (const Case& c : cases) {
        IntervalDescriptor d;
        IntervalGuessInfo info;
        // Filling the descriptor with a byte pattern first means the failure checks below only
        // pass if zintfit itself writes the "none" descriptor.
        std::memset(&d, 0x55, sizeof d);
        const int32_t r = zintfit(c.units, &d, &info, c.a, c.b);
        // Every expectation carries the units and both values, so a failing row can be told apart
        // from the others.
        const std::string context = std::string(c.units) + " " + show(c.a) + " -> " + show(c.b);
        EXPECT_EQ(r, c.result) << context;
        EXPECT_EQ(name_of(d), c.name) << context;
        // On success, the descriptor is checked by behaviour, not only by its name.
        if (r == 0) {
            // One step from a, keeping its place, lands on b.
            EXPECT_EQ(zintnx3(&d, "S", nullptr, c.a, 1), c.b) << context;
        } else {
            // A failed fit must leave units 'u', code kIntNone and multiplier 1.
            EXPECT_EQ(d.units, 'u') << context;
            EXPECT_EQ(d.code, kIntNone) << context;
            EXPECT_EQ(d.multiplier, 1) << context;
        }
    }
    // With a null descriptor, zintfit returns 1, and a valid descriptor with null units also
    // returns 1.
    EXPECT_EQ(zintfit(nullptr, nullptr, nullptr, 0, 1), 1);
    IntervalDescriptor d;
    EXPECT_EQ(zintfit(nullptr, &d, nullptr, 0, 1), 1);
}

// An hourly datetime fit reports 24 seasons of DTDAY, and a weekly date fit reports 52 seasons of
// YEAR. In both cases the format fields in the info must match what zintfmt gives for the same
// descriptor.
TEST_F(FitTest, InfoHoldsSeasonAndFormat) {
    IntervalDescriptor d;
    IntervalGuessInfo info;
    ASSERT_EQ(zintfit("s", &d, &info, 0, 3600), 0);
    EXPECT_EQ(info.nseasons, 24);
    EXPECT_EQ(name_of(info.season), "DTDAY");
    char name[kFormatNameRoom];
    int16_t length = 0, long_width = 0, short_width = 0;
    zintfmt(&d, name, &length, &long_width, &short_width);
    EXPECT_EQ(std::string(info.format_name, static_cast<size_t>(info.format_name_length)),
              std::string(name, static_cast<size_t>(length)));
    EXPECT_EQ(info.long_width, long_width);

    ASSERT_EQ(zintfit("d", &d, &info, 0, 7), 0);
    EXPECT_EQ(name_of(info.season), "YEAR");
    EXPECT_EQ(info.nseasons, 52);
}

// Every pair of dates a month-or-less apart across a year fits an interval
// that steps from the first to the second.
TEST_F(FitTest, EveryFitStepsFromFirstToSecond) {
    // 400 start days times 19 gaps give 7600 fits. The gaps cover month lengths 28 to 31, a
    // quarter of 92 days, and year lengths 364 to 366 and 371.
    for (double a = 700; a < 1100; a += 1) {
        for (double gap : {1.0, 2.0, 3.0, 5.0, 7.0, 10.0, 11.0, 14.0, 15.0, 16.0, 28.0, 29.0, 30.0, 31.0, 92.0,
                           364.0, 365.0, 366.0, 371.0}) {
            IntervalDescriptor d;
            // A null info pointer is accepted here.
            const int32_t r = zintfit("d", &d, nullptr, a, a + gap);
            // ASSERT stops the test at the first start day and gap that fail to fit, rather than
            // piling up failures.
            ASSERT_EQ(r, 0) << a << " + " << gap;
            EXPECT_EQ(zintnx3(&d, "S", nullptr, a, 1), a + gap) << a << " + " << gap << " " << name_of(d);
        }
    }
}

}  // namespace
}  // namespace kalends::fit_test
