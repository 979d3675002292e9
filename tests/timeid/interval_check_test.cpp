// Guessing and checking the interval of time IDs, and guessing the interval
// of a whole series.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "timeid_fixture.h"

namespace {

using kalends::test::missing_value;
using kalends::test::TimeIdTest;

// The ordinary missing value, used inside series to test missing time IDs.
const double M = missing_value();
// Seconds per day. A day number times this gives a datetime value in seconds.
constexpr double kDay = 86400;
// Day 1403 is a Monday (day 0, 1 January 1960, is a Friday).
constexpr double kMonday = 1403;

// Dates from start over weeks whose days (0 Monday .. 6 Sunday) are kept.
std::vector<double> days_of_week(double monday, int weeks, std::vector<int> kept, double scale = 1) {
    // For monday 1403, weeks 2 and kept {0, 1}, the result is 1403, 1404, 1410, 1411. A kept
    // offset of -1 adds the Sunday before each Monday, and scale turns the days into datetimes.
    std::vector<double> v;
    for (int w = 0; w < weeks; ++w)
        for (int d : kept) v.push_back((monday + 7 * w + d) * scale);
    return v;
}

// guess runs zintdgv into a zeroed descriptor and reads back its name and info block; check runs
// zintdcv against a named interval.
class IntervalCheck : public TimeIdTest {
protected:
    struct Guess {
        int32_t result;
        std::string name;
        IntervalGuessInfo info;
    };
    Guess guess(const std::vector<double>& values) {
        Guess g{};
        IntervalDescriptor d{};
        g.result = api_.zintdgv(values.data(), int64_t(values.size()), &d, &g.info);
        g.name = name_of(d);
        return g;
    }
    int32_t check(const std::vector<double>& values, const char* interval_name) {
        const IntervalDescriptor d = interval(interval_name);
        return api_.zintdcv(values.data(), int64_t(values.size()), &d);
    }
};

TEST_F(IntervalCheck, GuessesTheIntervalOfASeries) {
    struct Case {
        const char* what;
        std::vector<double> values;
        int32_t result;
        const char* name;
    };
    // The month starts 0, 31, 60, 91 and 121 are 1 January to 1 May 1960, a leap year. {1, 2, M,
    // 1} gives 10 although it also decreases later, so the first problem in array order decides.
    // Sunday to Thursday only fits WEEKDAY7W with gaps, and two values alone give 30.
    const Case cases[] = {
        {"consecutive days", {20000, 20001, 20002, 20003, 20004}, 0, "DAY"},
        {"month starts", {0, 31, 60, 91, 121}, 0, "MONTH"},
        {"Monday to Friday", days_of_week(kMonday, 3, {0, 1, 2, 3, 4}), 0, "WEEKDAY"},
        {"Monday to Saturday", days_of_week(kMonday, 3, {0, 1, 2, 3, 4, 5}), 0, "WEEKDAY1W"},
        {"Sunday to Thursday", days_of_week(kMonday, 3, {-1, 0, 1, 2, 3}), 1, "WEEKDAY7W"},
        {"Monday to Friday, datetimes", days_of_week(kMonday, 3, {0, 1, 2, 3, 4}, kDay), 0, "DTWEEKDAY"},
        {"Monday to Saturday, datetimes", days_of_week(kMonday, 3, {0, 1, 2, 3, 4, 5}, kDay), 0, "DTWEEKDAY1W"},
        {"observation numbers with a gap", {0, 10, 11, 12}, 1, "WEEKDAY"},
        {"every day of a week, then a gap", {20000, 20001, 20002, 20003, 20004, 20005, 20006, 20010}, 1, "DAY"},
        {"two values", {1, 2}, 30, "?"},
        {"decreasing", {1, 3, 2}, 20, "?"},
        {"repeated", {1, 2, 2}, 21, "?"},
        {"missing first in array order", {1, 2, M, 1}, 10, "?"},
        {"no guess", {0, 1e-3, 3}, 2, "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Guess g = guess(c.values);
        EXPECT_EQ(g.result, c.result);
        // "?" marks a case that checks only the result code.
        if (std::string(c.name) != "?") {
            EXPECT_EQ(g.name, c.name);
        }
    }
}

// The info block of a WEEKDAY guess must carry what zintfmt and zintsea return for the WEEKDAY
// descriptor itself.
TEST_F(IntervalCheck, AWorkingDayWinnerCarriesItsFormatAndSeason) {
    const Guess g = guess(days_of_week(kMonday, 3, {0, 1, 2, 3, 4}));
    ASSERT_EQ(g.name, "WEEKDAY");
    const IntervalDescriptor weekday = interval("WEEKDAY");
    char name[32] = {};
    int16_t length = 0, long_width = 0, short_width = 0;
    // zintfmt pads the name with blanks, which the loop after it trims before the comparison.
    find<decltype(&zintfmt)>("zintfmt")(&weekday, name, &length, &long_width, &short_width);
    while (length > 0 && name[length - 1] == ' ') --length;
    EXPECT_EQ(g.info.long_width, long_width);
    // The info block keeps at most 9 characters of the format name, so only that prefix is
    // compared.
    EXPECT_EQ(g.info.format_name_length, std::min<int16_t>(length, 9));
    EXPECT_EQ(std::string(g.info.format_name, size_t(g.info.format_name_length)),
              std::string(name, size_t(g.info.format_name_length)));
    IntervalDescriptor season{};
    int32_t count = 0;
    // The season is asked for at kMonday, the first value of the guessed series.
    find<decltype(&zintsea)>("zintsea")(&weekday, &season, &count, kMonday);
    EXPECT_EQ(g.info.nseasons, count);
    EXPECT_EQ(name_of(g.info.season), name_of(season));
}

TEST_F(IntervalCheck, ChecksASeriesAgainstAnInterval) {
    struct Case {
        const char* what;
        std::vector<double> values;
        const char* interval;
        int32_t result;
    };
    // A second value inside the same day is a misfit (2), not a repeat (21), which needs equal
    // values. Friday (kMonday + 4) to Saturday fails WEEKDAY, while Friday to the next Monday
    // fits. {0, 31, 91} by MONTH skips the March start at day 60, so it fits only with gaps. A
    // lone missing value gives 0.
    const Case cases[] = {
        {"fits", {0, 1, 2}, "DAY", 0},
        {"gaps", {0, 1, 5}, "DAY", 1},
        {"same day twice", {0, 0.5}, "DAY", 2},
        {"weekend day", {kMonday + 4, kMonday + 5}, "WEEKDAY", 2},
        {"working days", {kMonday + 4, kMonday + 7}, "WEEKDAY", 0},
        {"a datetime passed as a date", {86401, 86402}, "WEEKDAY", 2},
        {"datetime working days", {(kMonday + 4) * kDay, (kMonday + 7) * kDay}, "DTWEEKDAY", 0},
        {"decreasing", {3, 2}, "DAY", 20},
        {"repeated", {3, 3}, "DAY", 21},
        {"missing", {3, M}, "DAY", 10},
        {"a single value", {M}, "DAY", 0},
        {"months", {0, 31, 91}, "MONTH", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check(c.values, c.interval), c.result);
    }
}

// Null values or a null descriptor give kTimeIdInvalid, and zintdgv clears its output descriptor
// before refusing, so d.code reads 0 afterwards.
TEST_F(IntervalCheck, InvalidArgumentsAndDataSetNames) {
    const double v[3] = {1, 2, 3};
    IntervalDescriptor d = interval("DAY");
    EXPECT_EQ(api_.zintdcv(nullptr, 3, &d), kTimeIdInvalid);
    EXPECT_EQ(api_.zintdcv(v, 3, nullptr), kTimeIdInvalid);
    EXPECT_EQ(api_.zintdgv(v, 3, nullptr, nullptr), kTimeIdInvalid);
    EXPECT_EQ(api_.zintdgv(nullptr, 3, &d, nullptr), kTimeIdInvalid);
    EXPECT_EQ(d.code, 0) << "the output is cleared first";
    EXPECT_EQ(api_.zintdgp(nullptr, 1, &d, nullptr), kTimeIdInvalid);
    EXPECT_EQ(api_.zintdcp(nullptr, 1, &d, nullptr), kTimeIdInvalid);
    // A data set name of length 0 is refused before any host service is asked.
    d = interval("DAY");
    IntervalGuessInfo info{};
    // nseasons is preset to 7 so the expectation shows the refusal also clears the info block.
    info.nseasons = 7;
    EXPECT_EQ(api_.zintdgd("work.x", 0, "date", 4, &d, &info), kTimeIdBadDataSetName);
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(info.nseasons, 0);
    // A null name gives the data-set-name code, while a valid name with a null descriptor gives
    // kTimeIdInvalid.
    EXPECT_EQ(api_.zintdcd(nullptr, 6, "date", 4, &d, nullptr), kTimeIdBadDataSetName);
    EXPECT_EQ(api_.zintdcd("work.x", 6, "date", 4, nullptr, nullptr), kTimeIdInvalid);
}

class SeriesGuess : public TimeIdTest {
protected:
    // Calls zinttiu2, or zinttig2 when unsorted_entry is false, with room for triples descriptors.
    // It then names each of the first result descriptors; a negative result leaves the list empty.
    std::vector<std::string> candidates(const std::vector<double>& values, int32_t same, int32_t triples,
                                        int32_t* result, bool unsorted_entry = true) {
        // At least one descriptor is allocated so c[0] can be written even when triples is 0.
        std::vector<IntervalDescriptor> c(static_cast<size_t>(std::max(triples, 1)));
        c[0] = interval("DAY");  // what is there on entry is not read
        *result = unsorted_entry ? api_.zinttiu2(values.data(), int64_t(values.size()), same, triples, c.data())
                                 : api_.zinttig2(values.data(), int64_t(values.size()), same, triples, c.data());
        // Named by the plain interval each candidate nests equal to.
        std::vector<std::string> names;
        // Each candidate is renamed to the first plain interval of the same units that zintc
        // returns 0 against, so expectations can use plain names. Otherwise the name from name_of
        // stays.
        const auto nest = find<decltype(&zintc)>("zintc");
        for (int32_t i = 0; i < *result; ++i) {
            std::string name = name_of(c[size_t(i)]);
            for (const char* plain : {"DAY", "WEEK", "DTDAY", "MONTH"}) {
                const IntervalDescriptor p = interval(plain);
                if (p.units == c[size_t(i)].units && nest(&p, &c[size_t(i)]) == 0) {
                    name = plain;
                    break;
                }
            }
            names.push_back(name);
        }
        return names;
    }
};

TEST_F(SeriesGuess, CandidatesRankedByMisfits) {
    int32_t result = 0;
    EXPECT_EQ(candidates({20000, 20001, 20002}, 0, 1, &result), std::vector<std::string>{"DAY"});
    EXPECT_EQ(result, 1);

    // A week of days (1010 is a Sunday), a repeated day, then weekly.
    const std::vector<double> series = {1010, 1011, 1012, 1013, 1014, 1015, 1016, 1016, 1017, 1024, 1031};
    // The series runs daily from 1010 to 1017 with 1016 twice, then steps a week to 1024 and 1031.
    // With same 0, DAY ranks first.
    EXPECT_EQ(candidates(series, 0, 2, &result), (std::vector<std::string>{"DAY", "WEEK"}));
    EXPECT_EQ(candidates(series, 1, 2, &result), (std::vector<std::string>{"WEEK", "DAY"}))
        << "neighbours in one interval tolerated";
    // A proposal equal to an earlier one adds nothing.
    EXPECT_EQ(candidates(series, 0, 30, &result), (std::vector<std::string>{"DAY", "WEEK"}));

    // The misfit counts are scratch: a shortage is -1.
    host_.fail_next_allocation(host_.task_pool());
    candidates(series, 0, 2, &result, false);
    EXPECT_EQ(result, -1);

    std::vector<double> reversed(series.rbegin(), series.rend());
    const std::vector<double> kept = reversed;
    // The unsorted entry ranks the reversed series like the original and leaves the caller's array
    // as it was.
    EXPECT_EQ(candidates(reversed, 0, 2, &result), (std::vector<std::string>{"DAY", "WEEK"}));
    EXPECT_EQ(reversed, kept);
}

TEST_F(SeriesGuess, FailuresAndTheDayRange) {
    int32_t result = 0;
    // Two values give -1, a missing value -2, and no room (triples 0) 0 candidates.
    candidates({1, 2}, 0, 1, &result);
    EXPECT_EQ(result, -1);
    candidates({1, 2, M}, 0, 1, &result);
    EXPECT_EQ(result, -2);
    candidates({1, 2, 3}, 0, 0, &result);
    EXPECT_EQ(result, 0);
    // Datetimes lie beyond the day range and are no failure.
    EXPECT_EQ(candidates({2e9, 2e9 + kDay, 2e9 + 2 * kDay}, 0, 1, &result), std::vector<std::string>{"DTDAY"});
    // A date interval with a time ID beyond the last valid day.
    candidates({20000, 20001, 20002, 7000000}, 0, 1, &result);
    EXPECT_EQ(result, -3);
    EXPECT_EQ(api_.zinttiu2(nullptr, 3, 0, 1, nullptr), kTimeIdInvalid);
    // The sorting copy is scratch: a shortage is -1.
    host_.fail_next_allocation(host_.task_pool());
    // The unsorted input forces zinttiu2 to sort its copy, which the failing allocation refuses.
    candidates({3, 2, 1}, 0, 1, &result);
    EXPECT_EQ(result, -1);
}

}  // namespace
