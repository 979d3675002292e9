// zintnx4: aligned stepping for event time IDs, and the time IDs of a start,
// an end and an interval.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kalends/events_dummies.h"
#include "kalends/interval.h"
#include "kalends_test/dates.h"
#include "kalends_test/engine_fixture.h"
#include "kalends_test/intervals.h"
#include "kalends_test/values.h"
#include "time_ids.h"

namespace kalends::test {
namespace {

using AlignedStep = EngineTest;

// Seconds in a day: date values count days and datetime values count seconds, so this factor
// converts one to the other.
constexpr double kDay = 86400;

// Builds a datetime in seconds from a day number and a clock time; for example, dt(2021, 1, 15,
// 10, 30, 0) is day(2021, 1, 15) * 86400 + 37800.
double dt(int y, int m, int d, int hh, int mm, int ss) {
    return day(y, m, d) * kDay + hh * 3600 + mm * 60 + ss;
}

// One stepping case: the interval name, the alignment string, the start value, the step count n
// and the value zintnx4 must return.
struct StepCase {
    const char* interval;
    const char* alignment;
    double start;
    double n;
    double expected;
};

TEST_F(AlignedStep, Examples) {
    // A missing start or a missing n is expected to give a missing result.
    const double M = missing();
    const StepCase cases[] = {
        {"DAY", "S", day(2021, 3, 10), 2, day(2021, 3, 12)},
        {"WEEK", "S", day(2021, 3, 10), 1, day(2021, 3, 17)},
        {"MONTH", "S", day(2021, 1, 31), 1, day(2021, 2, 28)},
        {"MONTH", "S", day(2021, 1, 31), 2, day(2021, 3, 31)},
        {"MONTH", "SAME", day(2021, 3, 31), -1, day(2021, 2, 28)},
        {"MONTH3.2", "S", day(2022, 1, 15), 0, day(2022, 1, 15)},
        {"MONTH3.2", "S", day(2022, 1, 15), 1, day(2022, 4, 15)},
        {"MONTH2", "S", day(2021, 2, 28), 1, day(2021, 4, 28)},
        {"QTR", "S", day(2021, 11, 15), 1, day(2022, 2, 15)},
        {"QTR2", "S", day(2021, 11, 30), 1, day(2022, 5, 30)},
        {"SEMIYEAR", "S", day(2021, 8, 31), 1, day(2022, 2, 28)},
        {"YEAR", "S", day(2020, 2, 29), 1, day(2021, 2, 28)},
        {"YEAR", "S", day(2020, 2, 29), 4, day(2024, 2, 29)},
        {"DTMONTH", "S", dt(2021, 1, 15, 10, 30, 0), 1, dt(2021, 2, 15, 10, 30, 0)},
        {"DTMONTH", "S", dt(2021, 1, 31, 10, 30, 0), 1, dt(2021, 2, 28, 23, 59, 59)},
        {"DTQTR", "S", dt(2021, 1, 31, 10, 30, 0), 1, dt(2021, 4, 30, 23, 59, 59)},
        {"MONTH", "E", day(2021, 3, 10), M, M},
        {"MONTH", "E", day(2021, 3, 10), 0, day(2021, 3, 31)},
        {"MONTH", "M", day(2021, 3, 10), 0, day(2021, 3, 16)},
        {"MONTH", "B", day(2021, 3, 10), 1, day(2021, 4, 1)},
        {"MONTH", "x", day(2021, 3, 10), 1, day(2021, 4, 1)},
        {"TENDAY", "S", day(2021, 1, 31), 1, day(2021, 2, 10)},  // offset 10 does not fit into 11..20
        {"SEMIMONTH", "S", day(2021, 1, 31), 2, day(2021, 2, 28)},
        {"HOUR", "S", 3600 * 5 + 125, 3, 3600 * 8 + 125},
        {"OBS", "S", 7, 3, 10},
        {"WEEKDAY", "S", day(2021, 3, 12), 1, day(2021, 3, 15)},
        {"DAY", "S", M, 1, M},
    };
    for (const StepCase& c : cases) {
        // The trace names the interval, alignment, start and n, so a failing case can be found
        // among the rows.
        SCOPED_TRACE(std::string(c.interval) + " " + c.alignment + " " + show(c.start) + " " + show(c.n));
        const IntervalDescriptor d = parse(c.interval);
        // Both sides go through show, so missing results are compared in the same way as ordinary
        // values.
        EXPECT_EQ(show(zintnx4(&d, c.alignment, c.start, c.n)), show(c.expected));
    }
    // A null descriptor gives an ordinary missing value rather than stepping.
    EXPECT_TRUE(is_ordinary_missing(zintnx4(nullptr, "S", 0, 1)));
}

// Retail, YEARV (and custom) intervals have no month offset of their own:
// SAME answers what the interval engine's SAME alignment answers.
TEST_F(AlignedStep, SameAgreesWithTheEngineForRetailAndYearv) {
    // Retail, YEARV and shifted names are all checked against zintnx3 with the same S alignment.
    for (const char* name : {"R445MON", "R454QTR", "R544YR", "YEARV", "R445YR2", "YEARV.2"}) {
        const IntervalDescriptor d = parse(name);
        // Starts every third day from 20 December 2019 up to, but not including, 1 March 2021, so
        // the starts land on many offsets within the periods.
        for (double start = day(2019, 12, 20); start < day(2021, 3, 1); start += 3) {
            for (double n : {-3.0, -1.0, 0.0, 1.0, 2.0, 7.0}) {
                SCOPED_TRACE(std::string(name) + " " + show(start) + " " + show(n));
                const double engine = zintnx3(&d, "S", nullptr, start, n);
                EXPECT_EQ(show(zintnx4(&d, "S", start, n)), show(engine));
                // Any nonzero step must move off the start; only n = 0 may return it unchanged.
                if (n != 0) {
                    EXPECT_NE(zintnx4(&d, "S", start, n), start);
                }
            }
        }
    }
}

TEST_F(AlignedStep, TimeIdsNeverPassTheEnd) {
    const IntervalDescriptor month = parse("MONTH");
    // Ten slots are more than any month or week case below fills.
    std::vector<double> ids(10);
    // 15 January to 10 March: 15 January and 15 February; 15 March would pass the end.
    ASSERT_EQ(events::aligned_time_ids(month, day(2021, 1, 15), day(2021, 3, 10), ids.data(), 10), 2);
    EXPECT_EQ(ids[0], day(2021, 1, 15));
    EXPECT_EQ(ids[1], day(2021, 2, 15));
    // Clamped months: 31 January, 28 February, 31 March.
    ASSERT_EQ(events::aligned_time_ids(month, day(2021, 1, 31), day(2021, 3, 31), ids.data(), 10), 3);
    EXPECT_EQ(ids[1], day(2021, 2, 28));
    EXPECT_EQ(ids[2], day(2021, 3, 31));
    const IntervalDescriptor week = parse("WEEK");
    // Weekly from 10 March: 10, 17, 24 and 31 March fit before 6 April, and 7 April would pass it,
    // so there are 4.
    const int64_t n = events::aligned_time_ids(week, day(2021, 3, 10), day(2021, 4, 6), ids.data(), 10);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(ids[3], day(2021, 3, 31));
    // An end before the start yields no time IDs.
    EXPECT_EQ(events::aligned_time_ids(week, day(2021, 3, 10), day(2021, 3, 9), ids.data(), 10), 0);
    EXPECT_EQ(events::aligned_time_ids(week, missing(), day(2021, 3, 9), ids.data(), 10), 0);
    // A capacity of 3 caps the count even though a year of weeks would fit before the end.
    EXPECT_EQ(events::aligned_time_ids(week, day(2021, 3, 10), day(2022, 3, 9), ids.data(), 3), 3);
    // With a null buffer the IDs are only counted: a start equal to the end gives 1.
    EXPECT_EQ(events::aligned_time_ids(week, day(2021, 3, 10), day(2021, 3, 10), nullptr, 10), 1);
}

}  // namespace
}  // namespace kalends::test
