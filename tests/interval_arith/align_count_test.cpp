// Alignment (zintnx3) and counting (zintck2, zintck3).
#include "support.h"

namespace kalends::test {
namespace {

using AlignTest = IntervalTest;
using CountTest = IntervalTest;

// One row of the alignment table: the interval name to parse, the alignment text passed to
// zintnx3, the start value, the step count n and the expected result.
struct AlignCase {
    const char* interval;
    const char* alignment;
    double start;
    // n is a double so that the missing value M can be given as a step count, as in the last row
    // of the table.
    double n;
    double expected;
};

TEST_F(AlignTest, Alignments) {
    // M appears both as an expected result and, in the last row, as an input step count;
    // EXPECT_VALUE does the comparison in every row.
    const double M = missing();
    // Days count from 1 January 1960 as day 0, so 45 is 15 February 1960 and MONTH "B" gives 31, 1
    // February. Datetime and time intervals take seconds, so 45 * 86400.0 is midnight of that same
    // day. The rows at 6589335 probe the last day of the range and those at -138061 probe its
    // first.
    const AlignCase cases[] = {
        {"MONTH", "B", 45, 0, 31},
        {"MONTH", "E", 45, 0, 59},
        {"MONTH", "M", 45, 0, 45},
        {"MONTH", "S", 45, 0, 45},
        {"MONTH", "Same", 30, 1, 59},     // 31 January + 1 month: February is too short
        {"MONTH", "S", 29, 1, 59},
        {"MONTH", "end", 45, 0, 31},      // lower case is the beginning
        {"MONTH", "", 45, 0, 31},
        {"MONTH", "X", 45, 0, 31},
        {"YEAR", "S", day(1960, 3, 15), 1, day(1961, 3, 15)},
        {"YEAR", "S", day(1960, 2, 29), 1, day(1961, 2, 28)},
        {"YEAR", "E", day(1960, 6, 1), 0, day(1960, 12, 31)},
        {"QTR", "S", day(1960, 2, 15), 1, day(1960, 5, 15)},
        {"WEEK", "M", 0, 0, -2},          // Wednesday of Sunday..Saturday
        {"WEEK", "S", 5, 1, 12},
        {"WEEK", "B", -138061, 0, M},     // the week begins in 1581 ...
        {"WEEK", "E", -138061, 0, -138060},  // ... but ends in 1582
        {"WEEK", "M", -138061, 0, M},
        {"WEEKDAY", "S", 2, -1, -1},      // Sunday, one working day back: clamps to Thursday
        {"WEEKDAY2", "S", 3, 1, 5},
        {"DTDAY", "E", 1000, 0, 86399},
        {"DTDAY", "M", 1000, 0, 43199},
        {"DTMONTH", "M", 45 * 86400.0, 0, 3931199},
        {"DTMONTH", "S", 30 * 86400.0 + 3600, 1, 59 * 86400.0 + 3600},
        {"DTWEEKDAY", "S", 2 * 86400.0 + 3600, -1, -86400 + 3600},
        {"HOUR", "E", 3700, 0, 7199},
        {"HOUR", "S", 3700, 1, 7300},
        {"OBS3", "E", 4, 0, 5},
        {"OBS3", "M", 4, 0, 4},
        {"MONTH", "E", 6589335, 0, 6589335},  // the last month ends on the calendar's last day
        {"MONTH", "M", 6589335 - 30, 0, 6589320},
        {"MONTH", "S", 6589335 - 30, 0, 6589305},
        {"DAY", "S", 6589335, 0, 6589335},
        {"DAY", "E", 6589335, 0, 6589335},
        {"WEEK", "E", 6589335, 0, 6589335},  // a Tuesday
        {"WEEKDAY", "M", 6589335, 0, 6589335},
        {"DTMONTH", "E", 6589335 * 86400.0, 0, 6589336 * 86400.0 - 1},
        {"DTDAY", "S", 6589335 * 86400.0 + 5, 0, 6589335 * 86400.0 + 5},
        {"YEARV", "E", 6589335 - 40, 0, M},  // the next ISO year begins in the calendar's last days
        {"HOUR", "B", 1e308, 0, 1e308},
        {"HOUR", "M", 1e308, 0, M},          // results that are not finite are missing
        {"OBS3", "B", 1.7976931348623157e308, 1, M},
        {"OBS3", "M", 1.7976931348623157e308, 0, M},
        {"MONTH", "E", 6589335 - 40, 0, 6589335 - 31},  // 30 November 20000
        {"MONTH", "E", 6589335, 1, M},
        {"MONTH", "S", 45, M, M},
    };
    for (const auto& c : cases) {
        // A fresh zero-initialised descriptor for each row, so nothing from the previous parse
        // carries over.
        IntervalDescriptor d{};
        // zintstr must return 0 for each name. ASSERT ends the test at the first name it cannot
        // parse rather than running zintnx3 on an empty descriptor.
        ASSERT_EQ(zintstr(c.interval, -1, &d), 0) << c.interval;
        // The null third argument gives no shift interval. The message repeats the row's inputs
        // because one test body covers every row.
        EXPECT_VALUE(zintnx3(&d, c.alignment, nullptr, c.start, c.n), c.expected,
                     std::string(c.interval) + " " + c.alignment + " " + std::to_string(c.start) + " " +
                         std::to_string(c.n));
    }
}

// The third argument of zintnx3 sets the units in which the start's offset into its interval is
// kept. The test shows it read and filled for "S" and left as it was for "E".
TEST_F(AlignTest, ShiftInterval) {
    const IntervalDescriptor qtr = I("QTR");
    // Given: counted in days.
    IntervalDescriptor days = I("DAY");
    // The offset is kept in days: 15 February 1960 lies 45 days past 1 January, and 1 April plus
    // 45 days is 16 May.
    EXPECT_EQ(zintnx3(&qtr, "S", &days, day(1960, 2, 15), 1), day(1960, 5, 16));
    EXPECT_EQ(days.code, kIntDay);
    // Given with code 0: the default (MONTH) is used and written back.
    IntervalDescriptor h{};
    // With MONTH the offset is one month and 14 days: 1 April plus a month is 1 May, and 14 more
    // days is 15 May.
    EXPECT_EQ(zintnx3(&qtr, "S", &h, day(1960, 2, 15), 1), day(1960, 5, 15));
    EXPECT_EQ(h.code, kIntMonth);
    EXPECT_EQ(h.units, 'd');
    // Not touched by the other alignments.
    IntervalDescriptor untouched{};
    // QTR "E" from day 45 is 31 March 1960, and the descriptor passed in keeps code 0.
    EXPECT_EQ(zintnx3(&qtr, "E", &untouched, 45, 0), day(1960, 3, 31));
    EXPECT_EQ(untouched.code, 0);
    // Without an interval descriptor the result is the ordinary missing value.
    EXPECT_TRUE(is_ordinary_missing(zintnx3(nullptr, "S", nullptr, 1, 1)));
    // The expected 0 is 1 January 1960, the beginning of the quarter that holds 15 February.
    EXPECT_EQ(zintnx3(&qtr, nullptr, nullptr, 45, 0), 0);  // no text: the beginning
}

// One counting row: the interval, the values a and b, and the counts expected from zintck2
// (discrete) and zintck3 (continuous).
struct CountCase {
    const char* interval;
    double a, b;
    double discrete;
    double continuous;
};

TEST_F(CountTest, Counts) {
    const double M = missing();
    // The two methods differ when b crosses a boundary without completing a step. WEEK from day 5
    // (Wednesday) to 11 crosses the Sunday at day 9, so the discrete count is 1. The continuous
    // count needs 5 + 7 = 12, so it is 0 until b reaches 12. Rows with M show that values outside
    // the calendar, or missing values, give missing from both methods.
    const CountCase cases[] = {
        {"MONTH", 0, 31, 1, 1},
        {"MONTH", 0, 30, 0, 0},
        {"MONTH", 31, 0, -1, -1},
        {"MONTH", 30, 58, 1, 0},  // 31 January + 1 month (SAME) is 29 February
        {"MONTH", 30, 59, 1, 1},
        {"MONTH", 58, 30, -1, -1},
        {"MONTH", 45, 14, -1, -1},  // backwards: 15 February less a month is 15 January
        {"MONTH", 45, 10, -1, -2},  // ... which lies after 11 January, so one more
        {"QTR", day(1960, 3, 31), day(1960, 4, 1), 1, 0},
        {"QTR.2", day(1960, 1, 31), day(1960, 2, 1), 1, 0},
        {"SEMIYEAR", 0, day(1961, 7, 1), 3, 3},
        {"YEAR", day(1960, 3, 15), day(1961, 3, 14), 1, 0},
        {"YEAR", day(1960, 3, 15), day(1961, 3, 15), 1, 1},
        {"YEAR.7", day(1960, 6, 30), day(1960, 7, 1), 1, 0},
        {"TENDAY", day(1960, 1, 10), day(1960, 1, 11), 1, 0},
        {"TENDAY", day(1960, 1, 21), day(1960, 2, 1), 1, 1},
        {"SEMIMONTH", day(1960, 1, 15), day(1960, 1, 16), 1, 0},
        {"WEEK", 0, 1, 0, 0},
        {"WEEK", 0, 2, 1, 0},
        {"WEEK", 5, 11, 1, 0},
        {"WEEK", 5, 12, 1, 1},
        {"WEEKV", 0, 3, 1, 0},
        {"WEEK2", -5, 9, 1, 1},
        {"WEEKDAY", 1, 2, 0, 0},  // Saturday to Sunday
        {"WEEKDAY", 0, 3, 1, 1},  // Friday to Monday
        {"WEEKDAY", 0, 10, 6, 6},
        {"WEEKDAY2", 0, 3, 0, 0},
        {"WEEKDAY2", 0, 4, 1, 1},
        {"DAY", 0, 2.9999999999999, 2, 2},  // no fuzz in counting
        {"DAY3.2", 0, 1, 1, 0},
        {"DTDAY", 86399, 86400, 1, 0},
        {"HOUR", 3599, 3600, 1, 0},
        {"HOUR8.3", 7199, 7200, 1, 0},
        {"MINUTE", 59.9, 60, 1, 0},
        {"SECOND", 1.5, 3.7, 2, 2},
        {"OBS3.2", 1, 4, 1, 1},
        {"OBS", 1, 4, 3, 3},
        {"NONE", 1.5, 4.2, 3, 2},
        {"YEARV", ziddywd(2015, 52, 1), ziddywd(2015, 53, 7), 0, 0},  // weeks 52 and 53 alike
        {"YEARV", ziddywd(2015, 53, 7), ziddywd(2016, 1, 1), 1, 0},
        {"YEARV", ziddywd(2014, 10, 1), ziddywd(2016, 10, 1), 2, 2},
        {"R445MON", ziddywd(2015, 4, 7), ziddywd(2015, 5, 1), 1, 0},
        {"R445MON", ziddywd(2015, 5, 1), ziddywd(2015, 8, 7), 0, 0},
        {"R445MON", ziddywd(2015, 53, 1), ziddywd(2016, 1, 1), 1, 0},
        {"R454QTR", ziddywd(2015, 1, 1), ziddywd(2015, 14, 1), 1, 1},
        {"R544YR", ziddywd(2015, 1, 1), ziddywd(2016, 1, 1), 1, 1},
        {"DAY", -138061, 6589335, 6727396, 6727396},
        {"DAY", 6589335 - 30, 6589335, 30, 30},
        {"MONTH", 6589335 - 61, 6589335, 2, 2},  // 31 October to 31 December 20000
        {"DTDAY", 6589334 * 86400.0, 6589335 * 86400.0 + 1, 1, 1},
        {"DAY", -138061, 6589334, 6727395, 6727395},
        {"DAY", -138062, 0, M, M},
        {"DAY", 0, 6589336, M, M},
        {"DAY", 1e153, 0, M, M},
        {"NONE", 0, -1e153, M, M},
        {"NONE", 0, 1.3e152, 1.3e152, M},  // no step that long
        {"DAY", M, 0, M, M},
        {"DAY", 0, M, M, M},
        {"DTMONTH", -138062 * 86400.0, 0, M, M},  // datetimes outside the calendar
        {"DTMONTH", 0, 6589336 * 86400.0, M, M},
        {"DTWEEK", -1e13, 1e13, M, M},
    };
    for (const auto& c : cases) {
        IntervalDescriptor d{};
        ASSERT_EQ(zintstr(c.interval, -1, &d), 0) << c.interval;
        const std::string context = std::string(c.interval) + " " + std::to_string(c.a) + " " + std::to_string(c.b);
        // Each pair is counted both ways with the same parsed descriptor, so one row checks both
        // methods.
        EXPECT_VALUE(zintck2(&d, c.a, c.b), c.discrete, context + " discrete");
        EXPECT_VALUE(zintck3(&d, c.a, c.b), c.continuous, context + " continuous");
    }
}

// A time interval can count between dates when its units are set to days: HOUR over days 0 to 1 is
// 24.
TEST_F(CountTest, DateUnitsOfTimeIntervals) {
    IntervalDescriptor hour = I("HOUR");
    hour.units = 'd';  // counts between the two midnights
    EXPECT_EQ(zintck2(&hour, 0, 1), 24);
    // The 0.9 of a day adds nothing, so 1.9 counts the same as day 1.
    EXPECT_EQ(zintck2(&hour, 0, 1.9), 24);
    // Units that do not fit the interval make zintck2 return missing; here that is 'o' for HOUR
    // and 'u' for MONTH.
    hour.units = 'o';
    EXPECT_TRUE(is_ordinary_missing(zintck2(&hour, 0, 1)));
    IntervalDescriptor month = I("MONTH");
    month.units = 'u';
    EXPECT_TRUE(is_ordinary_missing(zintck2(&month, 0, 40)));
    // Null descriptors give missing from both counting functions.
    EXPECT_TRUE(is_ordinary_missing(zintck2(nullptr, 0, 1)));
    EXPECT_TRUE(is_ordinary_missing(zintck3(nullptr, 0, 1)));
}

// raw builds descriptors with codes the parser does not produce. zintck2 must then return missing
// and write the expected trace line. Code 5 with units 's' gives "bad intcode", while the other
// codes give "invalid intcode".
TEST_F(CountTest, ImpossibleCodesAreTraced) {
    const TracedCode cases[] = {
        {5, 's', "zintck2: bad intcode=5"},
        {26, 'd', "zintck2: invalid intcode=26"},
        {34, 'd', "zintck2: invalid intcode=34"},
        {66, 'd', "zintck2: invalid intcode=66"},
        {255, 'd', "zintck2: invalid intcode=255"},
    };
    for (const auto& c : cases) {
        IntervalDescriptor d = raw(c.code, c.units);
        EXPECT_TRUE(is_ordinary_missing(zintck2(&d, 100, 200))) << int(c.code);
        // ASSERT_NO_FATAL_FAILURE ends the test at the first trace that is absent or differs.
        ASSERT_NO_FATAL_FAILURE(expect_traced(c.line));
    }
}

}  // namespace
}  // namespace kalends::test
