// Series statistics per slot, per season and overall, and the median.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "timeid_fixture.h"

namespace {

using kalends::test::is_ordinary_missing;
using kalends::test::missing_value;
using kalends::test::TimeIdTest;

// Tests cover the series statistics entry points: zinttms2 for a median, zinttts2 for one
// SeriesStatistics record per slot of a window, zinttss2 for one record per season, and zinttgs2
// for combining records into an overall one. M is the fixture's missing value. Inputs use it for a
// missing observation, and results are checked with is_ordinary_missing wherever a statistic
// cannot be formed. In the window calls, the two numbers after the count are the first slot and
// the number of slots, and records are indexed by slot. The fixture's one_slot puts every value
// into one slot, so single-record behaviour can be tested directly.
const double M = missing_value();

void expect_empty_statistics(const SeriesStatistics& r) {
    // Only statistics that need at least one value are checked; the counts and sum are checked
    // separately by the callers.
    for (double x : {r.minimum, r.maximum, r.range, r.mean, r.uss, r.css, r.variance, r.stdDev, r.median})
        EXPECT_TRUE(is_ordinary_missing(x));
}

class Statistics : public TimeIdTest {
protected:
    // zinttts2 over one slot holding all values.
    SeriesStatistics one_slot(const std::vector<double>& values) {
        std::vector<int64_t> slots(values.size(), 0);
        // Twice the count plus one doubles; a null scratch is rejected, as InvalidArguments shows.
        std::vector<double> scratch(2 * values.size() + 1);
        SeriesStatistics r{};
        const int64_t n = static_cast<int64_t>(values.size());
        // A count of 0 is rejected, so an empty record comes from one observation in slot 1 with a
        // window of slot 0 only. The expected 1 is the same code later calls return when an
        // observation lies past the window.
        if (n == 0) {
            const double none = 0;
            const int64_t slot = 1;
            EXPECT_EQ(api_.zinttts2(&none, &slot, 1, 0, 1, 0, scratch.data(), &r), 1);
        } else {
            api_.zinttts2(values.data(), slots.data(), n, 0, 1, 0, scratch.data(), &r);
        }
        return r;
    }
};

TEST_F(Statistics, MedianOfTheNonMissingValues) {
    struct Case {
        std::vector<double> values;
        bool scratch;
        int32_t result;
        double median;
    };
    // {5,M,1} has median 3 because the missing value is skipped. {1,2,3,4} averages the middle
    // pair to 2.5. With all values missing the call returns -1 and writes a missing median.
    const Case cases[] = {
        {{5, M, 1}, true, 0, 3},
        {{1, 2, 3, 4}, false, 0, 2.5},
        {{4, 1, 3}, false, 0, 3},
        {{7}, false, 0, 7},
        {{M, M}, true, -1, M},
        {{2, 2, 2, 9}, true, 0, 2},
    };
    for (const Case& c : cases) {
        std::vector<double> values = c.values, scratch(values.size());
        double out = 0;
        EXPECT_EQ(api_.zinttms2(int64_t(values.size()), values.data(), c.scratch ? scratch.data() : nullptr, &out),
                  c.result);
        if (std::isnan(c.median)) {
            EXPECT_TRUE(is_ordinary_missing(out));
        } else {
            EXPECT_EQ(out, c.median);
        }
        if (c.scratch) {
            // The comparison treats NaN as equal to NaN, since M is a NaN and never compares equal
            // to itself.
            const bool same = std::equal(values.begin(), values.end(), c.values.begin(),
                                         [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); });
            EXPECT_TRUE(same) << "the values stay as they were";
        }
    }
    double out = 1, v = 1;
    // A count of 0 is rejected and still sets out to missing.
    EXPECT_EQ(api_.zinttms2(0, &v, nullptr, &out), kTimeIdInvalid);
    EXPECT_TRUE(is_ordinary_missing(out));
    EXPECT_EQ(api_.zinttms2(1, nullptr, nullptr, &out), kTimeIdInvalid);
    EXPECT_EQ(api_.zinttms2(1, &v, nullptr, nullptr), kTimeIdInvalid);
}

TEST_F(Statistics, OneSlotRecords) {
    const SeriesStatistics none = one_slot({});
    EXPECT_EQ(none.obsCount, 0);
    expect_empty_statistics(none);
    EXPECT_TRUE(is_ordinary_missing(none.sum));

    const SeriesStatistics only_missing = one_slot({M, M});
    EXPECT_EQ(only_missing.obsCount, 2);
    EXPECT_EQ(only_missing.missingCount, 2);
    EXPECT_EQ(only_missing.nonMissingCount, 0);
    expect_empty_statistics(only_missing);

    const SeriesStatistics single = one_slot({4});
    EXPECT_EQ(single.minimum, 4);
    EXPECT_EQ(single.maximum, 4);
    EXPECT_EQ(single.mean, 4);
    EXPECT_EQ(single.median, 4);
    EXPECT_EQ(single.range, 0);
    EXPECT_EQ(single.uss, 16);
    EXPECT_EQ(single.css, 0);
    // Variance divides by one less than the non-missing count, so a single value leaves it
    // missing.
    EXPECT_TRUE(is_ordinary_missing(single.variance));
    EXPECT_TRUE(is_ordinary_missing(single.stdDev));

    const SeriesStatistics four = one_slot({3, M, 1, 4, 2});
    EXPECT_EQ(four.obsCount, 5);
    EXPECT_EQ(four.nonMissingCount, 4);
    EXPECT_EQ(four.missingCount, 1);
    // From 3,1,4,2: the sum is 10 and the mean 2.5; uss = 9+1+16+4 = 30; css = 30 - 4*2.5^2 = 5;
    // variance = 5/3.
    EXPECT_EQ(four.sum, 10);
    EXPECT_EQ(four.mean, 2.5);
    EXPECT_EQ(four.uss, 30);
    EXPECT_EQ(four.css, 5);
    EXPECT_DOUBLE_EQ(four.variance, 5.0 / 3);
    EXPECT_DOUBLE_EQ(four.stdDev, std::sqrt(5.0 / 3));
    EXPECT_EQ(four.median, 2.5);
    EXPECT_EQ(four.medianStatus, 0);

    // Three copies of 0.1, which has no exact binary form, must still give a css, variance and
    // standard deviation of exactly 0.
    const SeriesStatistics tenths = one_slot({0.1, 0.1, 0.1});
    EXPECT_EQ(tenths.css, 0);
    EXPECT_EQ(tenths.variance, 0);
    EXPECT_EQ(tenths.stdDev, 0);

    // 1e200 squared is past the double range, so uss overflows while the sum does not. css and
    // variance then come back missing.
    const SeriesStatistics huge = one_slot({1e200, 1});
    EXPECT_EQ(huge.ussOverflow, 1);
    EXPECT_EQ(huge.sumOverflow, 0);
    EXPECT_EQ(huge.sum, 1e200 + 1);
    EXPECT_EQ(huge.mean, (1e200 + 1) / 2);
    EXPECT_TRUE(is_ordinary_missing(huge.uss));
    EXPECT_TRUE(is_ordinary_missing(huge.css));
    EXPECT_TRUE(is_ordinary_missing(huge.variance));
    EXPECT_EQ(huge.largeCount, 1);

    // Three times 1e308 is past the largest double, so the sum and mean are missing. The maximum
    // is still kept.
    const SeriesStatistics sum_over = one_slot({1e308, 1e308, 1e308});
    EXPECT_EQ(sum_over.sumOverflow, 1);
    EXPECT_TRUE(is_ordinary_missing(sum_over.sum));
    EXPECT_TRUE(is_ordinary_missing(sum_over.mean));
    EXPECT_EQ(sum_over.maximum, 1e308);
}

TEST_F(Statistics, SlotsOfAWindowAndTheirProblems) {
    // Slots 0..4; the window is 1..3; slot 2 has no observation.
    const std::vector<int64_t> slots = {0, 1, 1, 3, 3, 4};
    const std::vector<double> values = {9, 1, 2, M, 5, 9};
    std::vector<double> scratch(2 * slots.size());
    // The slots are already in order, so unsorted 0 and 1 must give the same records.
    for (int32_t unsorted : {0, 1}) {
        std::vector<SeriesStatistics> records(5);
        // The window covers slots 1..3, so records 0 and 4 must keep their -5 sentinel.
        records[0].obsCount = records[4].obsCount = -5;  // outside the window: untouched
        EXPECT_EQ(api_.zinttts2(values.data(), slots.data(), 6, 1, 3, unsorted, scratch.data(), records.data()), 1);
        EXPECT_EQ(records[0].obsCount, -5);
        EXPECT_EQ(records[4].obsCount, -5);
        EXPECT_EQ(records[1].obsCount, 2);
        EXPECT_EQ(records[1].sum, 3);
        EXPECT_EQ(records[2].obsCount, 0);
        EXPECT_EQ(records[3].obsCount, 2);
        // Slot 3 holds M and 5, so it has two observations, one of them non-missing, and a median
        // of 5.
        EXPECT_EQ(records[3].nonMissingCount, 1);
        EXPECT_EQ(records[3].median, 5);
    }
}

TEST_F(Statistics, SortedModeCursor) {
    std::vector<double> scratch(8);
    {
        // Out of order: the cursor waits at slot 3 and takes nothing after it.
        const std::vector<int64_t> slots = {3, 1, 2};
        const std::vector<double> values = {30, 10, 20};
        std::vector<SeriesStatistics> records(4);
        // With unsorted 0, the observations are read in order. Slot 3 comes first, so the later
        // slots 1 and 2 are not counted.
        api_.zinttts2(values.data(), slots.data(), 3, 1, 3, 0, scratch.data(), records.data());
        EXPECT_EQ(records[1].obsCount, 0);
        EXPECT_EQ(records[2].obsCount, 0);
        EXPECT_EQ(records[3].obsCount, 1);
        EXPECT_EQ(records[3].sum, 30);
    }
    {
        // Observations before the window are passed over, not an end.
        const std::vector<int64_t> slots = {0, 0, 2, 3};
        const std::vector<double> values = {1, 2, 3, 4};
        std::vector<SeriesStatistics> records(4);
        // Slot 0 observations lie before window 2..3. They are skipped, and the call returns 0.
        EXPECT_EQ(api_.zinttts2(values.data(), slots.data(), 4, 2, 2, 0, scratch.data(), records.data()), 0);
        EXPECT_EQ(records[2].sum, 3);
        EXPECT_EQ(records[3].sum, 4);
    }
}

TEST_F(Statistics, Seasons) {
    // Slots 0..5 alternate between seasons 0 and 1; the window is 1..4.
    const std::vector<int64_t> slots = {0, 1, 2, 3, 4, 5, 2};
    const std::vector<double> values = {100, 1, 2, 3, 4, 100, 6};
    const std::vector<int32_t> season = {0, 1, 0, 1, 0, 1};
    std::vector<double> scratch(2 * slots.size());
    std::vector<SeriesStatistics> records(3);
    // season is indexed by slot, and 3 seasons are passed. In window 1..4, season 0 gets 2, 6 and
    // 4 (sum 12, median 4), including the out-of-order slot 2 entry. Season 1 gets 1 and 3, and
    // season 2 gets nothing. The 100s in slots 0 and 5 are excluded.
    EXPECT_EQ(api_.zinttss2(values.data(), slots.data(), 7, 1, 4, 3, season.data(), scratch.data(), records.data()),
              1);
    EXPECT_EQ(records[0].obsCount, 3);
    EXPECT_EQ(records[0].sum, 12);
    EXPECT_EQ(records[0].median, 4);
    EXPECT_EQ(records[1].sum, 4);
    EXPECT_EQ(records[2].obsCount, 0);
}

TEST_F(Statistics, CombinedRecords) {
    std::vector<double> scratch(16);
    std::vector<SeriesStatistics> records(3);
    const std::vector<int64_t> slots = {0, 1, 2};
    const std::vector<double> tenths = {0.1, 0.1, 0.1};
    api_.zinttts2(tenths.data(), slots.data(), 3, 0, 3, 0, scratch.data(), records.data());
    SeriesStatistics all{};
    // In this case the combined median equals the last argument, 0.1.
    EXPECT_EQ(api_.zinttgs2(records.data(), 3, &all, 0.1), 0);
    EXPECT_EQ(all.nonMissingCount, 3);
    EXPECT_EQ(all.css, 0);  // rounding would take it below 0
    EXPECT_EQ(all.variance, 0);
    EXPECT_EQ(all.stdDev, 0);
    EXPECT_EQ(all.median, 0.1);

    const std::vector<double> values = {1, 2, 3};
    api_.zinttts2(values.data(), slots.data(), 3, 0, 3, 0, scratch.data(), records.data());
    EXPECT_EQ(api_.zinttgs2(records.data(), 3, &all, 2), 0);
    EXPECT_EQ(all.sum, 6);
    EXPECT_EQ(all.mean, 2);
    // Values 1,2,3 combine to css (1-2)^2 + 0 + (3-2)^2 = 2 and variance 2/2 = 1.
    EXPECT_EQ(all.css, 2);
    EXPECT_EQ(all.variance, 1);
    EXPECT_EQ(all.range, 2);

    const std::vector<double> gaps = {M, M, M};
    api_.zinttts2(gaps.data(), slots.data(), 3, 0, 3, 0, scratch.data(), records.data());
    // All missing: the call returns -1, keeps the counts, gives a sum of 0, and leaves every value
    // statistic missing.
    EXPECT_EQ(api_.zinttgs2(records.data(), 3, &all, 0), -1);
    EXPECT_EQ(all.obsCount, 3);
    EXPECT_EQ(all.missingCount, 3);
    EXPECT_EQ(all.sum, 0);
    expect_empty_statistics(all);

    const std::vector<double> big = {9e153, 9e153, M};
    api_.zinttts2(big.data(), slots.data(), 3, 0, 3, 0, scratch.data(), records.data());
    // These records make the combination return -2, with css and variance missing.
    EXPECT_EQ(api_.zinttgs2(records.data(), 3, &all, 1), -2);
    EXPECT_TRUE(is_ordinary_missing(all.css));
    EXPECT_TRUE(is_ordinary_missing(all.variance));

    // Three hand-built records of sum 1e308 add to more than the largest double, so the combined
    // sum and mean come back missing with -1.
    std::vector<SeriesStatistics> over(2);
    over[0].obsCount = over[0].nonMissingCount = 1;
    over[0].sum = 1e308;
    over[0].uss = 1;
    over[1] = over[0];
    SeriesStatistics three = over[0];
    over.push_back(three);
    EXPECT_EQ(api_.zinttgs2(over.data(), 3, &all, 0), -1);
    EXPECT_TRUE(is_ordinary_missing(all.sum));
    EXPECT_TRUE(is_ordinary_missing(all.mean));
}

TEST_F(Statistics, InvalidArguments) {
    const double v = 1;
    const int64_t s = 0;
    double scratch[2];
    SeriesStatistics r{};
    const int32_t season = 0;
    // Each call breaks one argument: a null array, a count or number of slots of 0, a negative
    // first slot, a null scratch, a season count of 0, a null season table, or a negative record
    // count.
    EXPECT_EQ(api_.zinttts2(nullptr, &s, 1, 0, 1, 0, scratch, &r), kTimeIdInvalid);
    EXPECT_EQ(api_.zinttts2(&v, nullptr, 1, 0, 1, 0, scratch, &r), kTimeIdInvalid);
    EXPECT_EQ(api_.zinttts2(&v, &s, 0, 0, 1, 0, scratch, &r), kTimeIdInvalid);
    EXPECT_EQ(api_.zinttts2(&v, &s, 1, 0, 0, 0, scratch, &r), kTimeIdInvalid);
    EXPECT_EQ(api_.zinttts2(&v, &s, 1, -1, 1, 0, scratch, &r), kTimeIdInvalid);
    EXPECT_EQ(api_.zinttts2(&v, &s, 1, 0, 1, 0, nullptr, &r), kTimeIdInvalid);
    EXPECT_EQ(api_.zinttss2(&v, &s, 1, 0, 1, 0, &season, scratch, &r), kTimeIdInvalid);
    EXPECT_EQ(api_.zinttss2(&v, &s, 1, 0, 1, 1, nullptr, scratch, &r), kTimeIdInvalid);
    EXPECT_EQ(api_.zinttgs2(&r, -1, &r, 0), kTimeIdInvalid);
    EXPECT_EQ(api_.zinttgs2(nullptr, 1, &r, 0), kTimeIdInvalid);
    EXPECT_EQ(api_.zinttgs2(&r, 1, nullptr, 0), kTimeIdInvalid);
}

}  // namespace
