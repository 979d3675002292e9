// Interval guessing from three values.
#include "fixture.h"

namespace kalends::fit_test {
namespace {

using GuessTest = HostTest;

// One row: three successive values, the expected return code from zintget, and the expected
// interval name.
struct Case {
    double x1, x2, x3;
    int32_t result;
    const char* name;  // expected name ("" for none)
};

constexpr double kDay = 86400;

TEST_F(GuessTest, Table) {
    const double nan = missing();
    // Equal gaps are not required: 30, 59, 90 is still MONTH because each is a month end. Gaps of
    // 4 then 5 with no calendar interval to explain them give 1.
    const Case cases[] = {
        // Month grid: months, quarters, years, days of month and month ends.
        {0, 31, 60, 0, "MONTH"},
        {0, 91, 182, 0, "QTR"},
        {0, 182, 366, 0, "SEMIYEAR"},
        {0, 366, 731, 0, "YEAR"},
        {14, 45, 74, 0, "MONTH"},
        {30, 59, 90, 0, "MONTH"},     // 31 January, 29 February, 31 March
        {0, 60, 121, 0, "MONTH2"},
        {31, 121, 213, 0, "QTR.2"},   // 1 February, 1 May, 1 August
        // Semimonths, tendays, weeks and days.
        {0, 15, 31, 0, "SEMIMONTH"},
        {0, 10, 20, 0, "TENDAY"},
        {2, 9, 16, 0, "WEEK"},        // Sundays
        {0, 7, 14, 0, "WEEK.6"},      // Fridays
        {2, 16, 30, 0, "WEEK2.8"},
        {9, 23, 37, 0, "WEEK2"},
        {1000, 1002, 1004, 0, "DAY2"},
        {1001, 1003, 1005, 0, "DAY2.2"},
        {1000, 1003, 1004, 0, "DAY"},
        // Small day numbers are observation numbers.
        {1, 2, 3, 0, "1"},
        {10, 20, 30, 0, "10"},
        {3, 6, 12, 0, "3"},
        // Working days: Friday, Tuesday, Thursday.
        {1001, 1004, 1006, 0, "WEEKDAY"},
        // Datetimes.
        {0, 3600, 7200, 0, "HOUR"},
        {0, kDay, 2 * kDay, 0, "DTDAY"},
        {1800, 9000, 16200, 0, "HOUR2"},
        {0, 60, 120, 0, "DAY60"},  // small gaps below one day are dates
        {kDay, kDay + 60, kDay + 120, 0, "MINUTE"},
        {0, 31 * kDay, 60 * kDay, 0, "DTMONTH"},
        {3600, 3600 + 31 * kDay, 3600 + 60 * kDay, 0, "DTMONTH"},
        {1, 1 + 12 * kDay, 1 + 24 * kDay, 1, ""},  // second 1 of 1960: a gap this large is no guess
        {2004 * kDay + 1, 2016 * kDay + 1, 2028 * kDay + 1, 0, "DTDAY12"},
        // Failures.
        {5, 5, 6, 3, ""},
        {6, 5, 7, 3, ""},
        {nan, 1, 2, 2, ""},
        {1, 2, nan, 2, ""},
        {-138062 * kDay, -138061 * kDay, -138060 * kDay, 3, ""},
        {6589333 * kDay, 6589334 * kDay, 6589336 * kDay, 3, ""},
        {0, 4, 9, 1, ""},
        {0, 1, std::numeric_limits<double>::infinity(), 3, ""},
    };
    // Each row starts from its own descriptor and info.
    for (const Case& c : cases) {
        IntervalDescriptor d;
        IntervalGuessInfo info;
        // The byte pattern ensures that a failed guess is seen to overwrite every checked field.
        std::memset(&d, 0x55, sizeof d);
        const int32_t r = zintget(&d, &info, c.x1, c.x2, c.x3);
        const std::string context = show(c.x1) + ", " + show(c.x2) + ", " + show(c.x3);
        EXPECT_EQ(r, c.result) << context;
        EXPECT_EQ(name_of(d), c.name) << context;
        // A failed guess must leave units 'u', code kIntNone and multiplier 1.
        if (r != 0) {
            EXPECT_EQ(d.units, 'u') << context;
            EXPECT_EQ(d.code, kIntNone) << context;
            EXPECT_EQ(d.multiplier, 1) << context;
        } else {
            // The name parses to the descriptor the guess returned.
            const IntervalDescriptor p = parse(name_of(d));
            EXPECT_EQ(p.code, d.code) << context;
            EXPECT_EQ(p.multiplier, d.multiplier) << context;
            // Observation names such as "10" carry no shift, so the shift is compared only for
            // other units.
            if (d.units != 'o') {
                EXPECT_EQ(p.shift, d.shift) << context;
            }
        }
    }
}

// For 11, 21, 31 the name is "10" with no shift, yet the returned observation descriptor still
// holds multiplier 10 and shift 1.
TEST_F(GuessTest, ObservationIntervalsKeepTheShiftFoundForDays) {
    IntervalDescriptor d;
    ASSERT_EQ(zintget(&d, nullptr, 11, 21, 31), 0);
    EXPECT_EQ(name_of(d), "10");
    EXPECT_EQ(d.units, 'o');
    EXPECT_EQ(d.code, kIntObs);
    EXPECT_EQ(d.multiplier, 10);
    EXPECT_EQ(d.shift, 1);
}

// A monthly guess must report the same season count and season as zintsea, which gives 12 here.
// Its format fields must also match zintfmt.
TEST_F(GuessTest, InfoHoldsSeasonAndFormat) {
    IntervalDescriptor d;
    IntervalGuessInfo info;
    ASSERT_EQ(zintget(&d, &info, 0, 31, 60), 0);
    IntervalDescriptor season;
    int32_t count = 0;
    ASSERT_EQ(zintsea(&d, &season, &count, 0), 0);
    EXPECT_EQ(info.nseasons, 12);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(name_of(info.season), name_of(season));
    char name[kFormatNameRoom];
    int16_t length = 0, long_width = 0, short_width = 0;
    zintfmt(&d, name, &length, &long_width, &short_width);
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::string(info.format_name, static_cast<size_t>(info.format_name_length)),
              std::string(name, static_cast<size_t>(length)));
    EXPECT_EQ(info.long_width, long_width);

    // A failed guess leaves the info zeroed.
    std::memset(&info, 0x55, sizeof info);
    ASSERT_EQ(zintget(&d, &info, 5, 5, 6), 3);
    EXPECT_EQ(info.nseasons, 0);
    EXPECT_EQ(info.format_name_length, 0);
    EXPECT_EQ(info.season.code, 0);
}

// A null descriptor returns 1 even when the values would otherwise give a monthly guess.
TEST_F(GuessTest, NullDescriptorIsNoGuess) { EXPECT_EQ(zintget(nullptr, nullptr, 0, 31, 60), 1); }

}  // namespace
}  // namespace kalends::fit_test
