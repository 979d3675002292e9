// Default seasonal cycles, numbers of seasons, season requests and interval
// multiplication.
#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using kalends::test::SeasonsTest;

// Expected zintsea answer for one interval name: status, season name, season units and number of
// seasons.
struct CycleCase {
    const char* interval;
    int status;
    const char* season;  // "" when the season is cleared
    char units;
    int count;
};

// A multiple that divides its season gives seasons/multiple (MONTH4: 12/4 = 3, WEEK13: 52/13 = 4).
// One that does not divide it, such as MONTH5 (12/5) or MINUTE7 (60/7), returns 1 with count 0 and
// a zeroed season. Name case does not matter.
TEST_F(SeasonsTest, DefaultCycles) {
    const std::vector<CycleCase> cases = {
        {"MONTH", 0, "YEAR", 'd', 12},     {"month", 0, "YEAR", 'd', 12},
        {"MONTH6", 0, "YEAR", 'd', 2},     {"MONTH4", 0, "YEAR", 'd', 3},
        {"MONTH5", 1, "", 0, 0},           {"QTR", 0, "YEAR", 'd', 4},
        {"QTR2", 0, "YEAR", 'd', 2},       {"SEMIYEAR", 0, "YEAR", 'd', 2},
        {"YEAR", 0, "YEAR", 'd', 1},       {"YEAR2", 1, "", 0, 0},
        {"DTHOUR", 0, "DTDAY", 's', 24},   {"HOUR", 0, "DTDAY", 's', 24},
        {"HOUR12", 0, "DTDAY", 's', 2},    {"HOUR5", 1, "", 0, 0},
        {"SECOND", 0, "DTMINUTE", 's', 60}, {"MINUTE15", 0, "DTHOUR", 's', 4},
        {"MINUTE7", 1, "", 0, 0},          {"DAY", 0, "WEEK", 'd', 7},
        {"DTDAY", 0, "DTWEEK", 's', 7},    {"WEEKDAY", 0, "WEEK", 'd', 5},
        {"WEEKDAY1W", 0, "WEEK", 'd', 6},  {"WEEKDAY3", 0, "WEEK", 'd', 5},
        {"WEEK", 0, "YEAR", 'd', 52},      {"WEEK13", 0, "YEAR", 'd', 4},
        {"WEEKV", 0, "YEARV", 'd', 52},    {"TENDAY", 0, "YEAR", 'd', 36},
        {"TENDAY9", 0, "YEAR", 'd', 4},    {"SEMIMONTH", 0, "YEAR", 'd', 24},
        {"R445MON", 0, "R445YR", 'd', 12}, {"R454QTR", 0, "R454YR", 'd', 4},
        {"R544YR", 0, "R544YR", 'd', 1},   {"YEARV", 0, "YEARV", 'd', 1},
        {"OBS4", 1, "", 0, 0},
        {"R454MON", 0, "R454YR", 'd', 12}, {"R544MON", 0, "R544YR", 'd', 12},
        {"R544QTR", 0, "R544YR", 'd', 4},  {"R445YR", 0, "R445YR", 'd', 1},
        {"R454YR", 0, "R454YR", 'd', 1},
        // Not listed but filling the season exactly: counted.
        {"MONTH12", 0, "YEAR", 'd', 1},    {"QTR4", 0, "YEAR", 'd', 1},
        {"SEMIMONTH24", 0, "YEAR", 'd', 1}, {"DTMONTH12", 0, "DTYEAR", 's', 1},
    };
    for (const auto& c : cases) {
        const IntervalDescriptor d = parse(c.interval);
        IntervalDescriptor season{};
        // The -7 sentinel shows that the count is written on every status, including 0 on status
        // 1.
        int32_t count = -7;
        EXPECT_EQ(zintsea(&d, &season, &count, 0), c.status) << c.interval;
        EXPECT_EQ(count, c.count) << c.interval;
        if (c.season[0] == 0) {
            EXPECT_TRUE(is_zero(season)) << c.interval;
        } else {
            EXPECT_EQ(name_of(season), c.season) << c.interval;
            // Date seasons report units 'd' and time seasons 's', so an HOUR record gets the DTDAY
            // season with 's'.
            EXPECT_EQ(season.units, c.units) << c.interval;
        }
    }
}

TEST_F(SeasonsTest, NullArgumentsAndNone) {
    const IntervalDescriptor month = parse("MONTH");
    const IntervalDescriptor none = parse("NONE");
    IntervalDescriptor season{};
    int32_t count = 5;
    // A null season, a null count, a null descriptor or the NONE interval all give status 2. With
    // a null season the count is still reset to 0, from 5 here.
    EXPECT_EQ(zintsea(&month, nullptr, &count, 0), 2);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(zintsea(&month, &season, nullptr, 0), 2);
    EXPECT_EQ(zintsea(nullptr, &season, &count, 0), 2);
    EXPECT_EQ(zintsea(&none, &season, &count, 0), 2);
    EXPECT_TRUE(is_zero(season));

    ExtendedIntervalDescriptor record = extended("MONTH"), s{};
    count = 3;
    // The extended form keeps the same null rules, and it too zeroes the count when the season is
    // null.
    EXPECT_EQ(zintsea2(&record, &s, nullptr, 0), 2);
    EXPECT_EQ(zintsea2(&record, nullptr, &count, 0), 2);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(zintsea2(nullptr, &s, &count, 0), 2);
}

TEST_F(SeasonsTest, ExtendedCyclesAnswerObservationsAndWeekRequests) {
    struct Case {
        const char* interval;
        int request;
        const char* season;
        int count;
    };
    // The value passed in count is a request: 52 or 53 chooses the week-year length for WEEK and
    // WEEKV. A zero request gives 52 for WEEK but 53 for WEEKV. Other intervals ignore the request
    // (MONTH with 53 stays 12, WEEK2 gives 26). OBS intervals get their own OBS season with one
    // season.
    const std::vector<Case> cases = {
        {"WEEK", 0, "YEAR", 52},  {"WEEK", 53, "YEAR", 53},  {"WEEK", 52, "YEAR", 52},
        {"WEEKV", 0, "YEARV", 53}, {"WEEKV", 52, "YEARV", 52}, {"WEEKV", 53, "YEARV", 53},
        {"WEEK2", 53, "YEAR", 26}, {"OBS4", 0, "OBS4", 1},     {"OBS", 0, "OBS1", 1},
        {"MONTH", 53, "YEAR", 12},
    };
    for (const auto& c : cases) {
        ExtendedIntervalDescriptor record = extended(c.interval), season{};
        // The 99 would survive if the call left nseasons alone; the check below expects the call
        // to clear it to 0.
        season.nseasons = 99;  // zero-filled by the call
        int32_t count = c.request;
        EXPECT_EQ(zintsea2(&record, &season, &count, 0), 0) << c.interval;
        EXPECT_EQ(count, c.count) << c.interval << " " << c.request;
        EXPECT_EQ(name_of(season.interval), c.season) << c.interval;
        EXPECT_EQ(season.nseasons, 0);
    }
}

TEST_F(SeasonsTest, CustomIntervalsWithoutRegistryAreUnknown) {
    // With INTERVALDS unset no custom name exists; a hand-made custom record
    // has one season and keeps its own name.
    IntervalDescriptor d = parse("MONTH");
    d.code = kIntCustom;
    // Six bytes go in with no terminator; name_length carries the length, so the leftover bytes
    // from the parsed MONTH name do not count.
    std::memcpy(d.name, "MYDAYS", 6);
    d.name_length = 6;
    IntervalDescriptor season{};
    int32_t count = 0;
    EXPECT_EQ(zintsea(&d, &season, &count, 0), 0);
    EXPECT_EQ(count, 1);
}

TEST_F(SeasonsTest, NumberOfSeasonsInANamedCycle) {
    struct Case {
        const char* interval;
        const char* season;
        double date;
        int status;
        int count;
    };
    // zintsea_calc_nseasons counts the record's intervals inside the named season that holds the
    // date. MONTH in YEAR2 gives 24, and WEEKDAY in YEAR at day 0 gives 261. WEEK in YEAR gives 52
    // both at day 0 and at -369, the start of 1958's week 53. MONTH5 in YEAR fails with 1.
    const std::vector<Case> cases = {
        {"MONTH", "QTR", 74, 0, 3},      {"MONTH", "YEAR2", 0, 0, 24},
        {"MONTH5", "YEAR", 0, 1, 0},     {"WEEKDAY", "WEEK", 74, 0, 5},
        {"WEEKDAY", "YEAR", 0, 0, 261},  {"WEEK", "YEAR", 0, 0, 52},
        {"WEEK", "YEAR", -369, 0, 52},   {"DAY", "WEEK", 3, 0, 7},
        {"HOUR", "DTDAY", 86400, 0, 24},
    };
    for (const auto& c : cases) {
        ExtendedIntervalDescriptor record = extended(c.interval), season = extended(c.season);
        // The count is compared only on status 0, since a failing call need not write it.
        int32_t count = -1;
        EXPECT_EQ(zintsea_calc_nseasons(&record, &season, &count, c.date), c.status) << c.interval << "/" << c.season;
        if (c.status == 0) {
            EXPECT_EQ(count, c.count) << c.interval << "/" << c.season;
        }
    }
}

TEST_F(SeasonsTest, SetFromRequests) {
    struct Case {
        const char* interval;
        const char* name;  // requested season name, or null
        int requested;
        int status;
        const char* season;
        int count;
    };
    // With no name, the requested count picks the season: 6 months → SEMIYEAR, 3 → QTR, 1 → MONTH
    // itself, and 0 → the default YEAR. A name plus a count that does not fit it (QTR with 4)
    // returns 2. OBS12 maps to the default YEAR only when no conflicting count is asked. Plain OBS
    // maps to the interval itself.
    const std::vector<Case> cases = {
        {"MONTH", nullptr, 0, 0, "YEAR", 12},     {"MONTH", nullptr, 6, 0, "SEMIYEAR", 6},
        {"MONTH", nullptr, 3, 0, "QTR", 3},       {"MONTH", nullptr, 1, 0, "MONTH", 1},
        {"MONTH", "qtr", 0, 0, "QTR", 3},         {"MONTH", "QTR", 3, 0, "QTR", 3},
        {"MONTH", "QTR", 4, 2, nullptr, 0},       {"MONTH5", "YEAR", 0, 1, nullptr, 0},
        {"MONTH", "OBS12", 0, 0, "YEAR", 12},     {"MONTH", "OBS12", 6, 2, nullptr, 0},
        {"MONTH", "OBS", 0, 0, "MONTH", 1},       {"WEEK", "year", 0, 0, "YEAR", 52},
        {"WEEK", nullptr, 53, 0, "YEAR", 53},     {"DAY", nullptr, 7, 0, "WEEK", 7},
        {"NONE", nullptr, 0, 0, "NONE", 0},       {"R445YR", nullptr, 2, 2, nullptr, 0},
        {"HOUR", nullptr, 24, 0, "DTDAY", 24},
    };
    for (const auto& c : cases) {
        ExtendedIntervalDescriptor record = extended(c.interval), season{};
        // The record points at the season record the call fills in, and the count lands in
        // record.nseasons.
        record.season = &season;
        // A named case pre-fills the season record; otherwise the season stays zero and only the
        // count guides the choice.
        if (c.name != nullptr) season.interval = parse(c.name);
        const int32_t requested = c.requested;
        const std::string label = std::string(c.interval) + "/" + (c.name ? c.name : "-") + "/" +
                                  std::to_string(c.requested);
        EXPECT_EQ(zintsea_set(&record, &season, &requested, 0), c.status) << label;
        if (c.status != 0) continue;
        EXPECT_EQ(name_of(season.interval), c.season) << label;
        EXPECT_EQ(record.nseasons, c.count) << label;
    }
}

TEST_F(SeasonsTest, SetWithoutSeasonRecordChangesOnlyTheCount) {
    ExtendedIntervalDescriptor record = extended("QTR");
    // With no season record and no request, the default count is stored (QTR → 4) and the season
    // pointer stays null. A null record returns 2.
    EXPECT_EQ(zintsea_set(&record, nullptr, nullptr, 0), 0);
    EXPECT_EQ(record.nseasons, 4);
    EXPECT_EQ(record.season, nullptr);
    EXPECT_EQ(zintsea_set(nullptr, nullptr, nullptr, 0), 2);
}

TEST_F(SeasonsTest, MultiplyFoldsRefitsAndCarriesSeasons) {
    struct Case {
        const char* source;
        int k;
        int flags;
        int status;
        const char* target;
        char units;
    };
    // Flags 1 refit a multiple to a named interval when one exists (MONTH*3 → QTR, WEEK*52 →
    // YEAR). Flags 9 keep MONTH3, and flags 5 keep WEEK52. Failure cases return 2: multiplier 0,
    // retail years, and a multiplier whose product overflows.
    const std::vector<Case> cases = {
        {"WEEKV", 104, 1, 0, "YEARV2", 'd'},
        {"WEEK", 52, 1, 0, "YEAR", 'd'},
        {"MONTH", 3, 1, 0, "QTR", 'd'},
        {"MONTH", 12, 1, 0, "YEAR", 'd'},
        {"MONTH", 3, 9, 0, "MONTH3", 'd'},     // no refit
        {"WEEK", 52, 5, 0, "WEEK52", 'd'},     // no folding; weeks are not refitted to years
        {"R445MON", 3, 1, 0, "R445QTR", 'd'},  // simplified, not refitted
        {"DTWEEK", 4, 5, 0, "DTWEEK4", 's'},
        {"WEEKDAY67W", 3, 9, 0, "WEEKDAY67W3", 'd'},
        {"MONTH.1", 2, 9, 0, "MONTH2", 'd'},   // the shift is dropped
        {"R445YR", 2, 1, 2, nullptr, 0},       // no multiple of the retail years can be built
        {"MONTH", 0, 1, 2, nullptr, 0},
        {"MONTH2000000000", 2, 1, 2, nullptr, 0},  // the multiplier would overflow
    };
    for (const auto& c : cases) {
        ExtendedIntervalDescriptor source = extended(c.source), target{}, target_season{};
        // The target's season pointer must come back unchanged whatever the status, as the check
        // below the call expects.
        target.season = &target_season;
        const std::string label = std::string(c.source) + "*" + std::to_string(c.k);
        EXPECT_EQ(zintmult(&source, c.k, &target, c.flags), c.status) << label;
        EXPECT_EQ(target.season, &target_season) << label;
        if (c.status != 0) {
            // A failing multiplication must leave the target interval fully zeroed, not
            // half-built.
            EXPECT_TRUE(is_zero(target.interval)) << label;
            continue;
        }
        EXPECT_EQ(name_of(target.interval), c.target) << label;
        EXPECT_EQ(target.interval.units, c.units) << label;
    }
}

TEST_F(SeasonsTest, RefitWritesTheFittedIntervalsFormat) {
    ExtendedIntervalDescriptor source = extended("MONTH"), target{};
    // MONTH*3 with flags 1 refits to QTR. That result is then compared with what zintfmt reports
    // for QTR.
    ASSERT_EQ(zintmult(&source, 3, &target, 1), 0);
    ASSERT_EQ(target.interval.code, kIntQtr);
    char name[kFormatNameRoom] = {};
    int16_t length = 0, long_width = 0, short_width = 0;
    ASSERT_EQ(zintfmt(&target.interval, name, &length, &long_width, &short_width), 0);
    EXPECT_EQ(target.refit_width, long_width);
    // The stored refit name is cut to at most 9 characters, so the expected name is cut the same
    // way.
    EXPECT_EQ(target.refit_name_length, std::min<int16_t>(length, 9));
    EXPECT_EQ(std::string(target.refit_name, static_cast<size_t>(target.refit_name_length)),
              std::string(name, static_cast<size_t>(std::min<int16_t>(length, 9))));
}

TEST_F(SeasonsTest, MultiplySeasonModes) {
    // Mode 1 recomputes the target's season; mode 2 scales the source's; mode 0 divides the count.
    ExtendedIntervalDescriptor source_season = extended("YEAR");
    ExtendedIntervalDescriptor source = extended("MONTH");
    source.season = &source_season;
    source.nseasons = 12;

    struct Case {
        int flags;
        const char* season;
        int count;
    };
    // With source MONTH in a 12-season YEAR and multiplier 3, flags 17 give YEAR with 12/3 = 4
    // seasons. Flags 2|8 scale the season to YEAR3 and keep 12. Flags 0|8 keep YEAR and divide 12
    // by 3 to get 4.
    for (const Case& c : {Case{17, "YEAR", 4}, Case{2 | 8, "YEAR3", 12}, Case{0 | 8, "YEAR", 4}}) {
        ExtendedIntervalDescriptor target{}, target_season{};
        target.season = &target_season;
        ASSERT_EQ(zintmult(&source, 3, &target, c.flags), 0) << c.flags;
        EXPECT_EQ(name_of(target_season.interval), c.season) << c.flags;
        EXPECT_EQ(target.nseasons, c.count) << c.flags;
    }
    // A null source or a null target returns 2 before anything is written.
    EXPECT_EQ(zintmult(nullptr, 2, &source, 1), 2);
    EXPECT_EQ(zintmult(&source, 2, nullptr, 1), 2);
}

TEST_F(SeasonsTest, DayMultiplesPreferWeeks) {
    ExtendedIntervalDescriptor day = extended("DAY"), target{};
    // Seven days refit to WEEK with shift 0 rather than staying a DAY7 multiple.
    ASSERT_EQ(zintmult(&day, 7, &target, 17), 0);
    EXPECT_EQ(target.interval.code, kIntWeek);
    EXPECT_EQ(target.interval.shift, 0);
}

}  // namespace
