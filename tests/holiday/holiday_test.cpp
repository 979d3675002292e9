// The holiday functions of qebholid, loaded and called as the host does.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kalends/loader.h"
#include "kalends/shell.h"
#include "kalends/standin_kernel.h"
#include "kalends_test/plugin_fixture.h"
#include "kalends_test/values.h"

namespace {


// A quiet NaN, one of the two forms of a missing numeric argument fed to the functions below; both
// forms are expected to give the same status and flags.
const double kNaN = std::nan("");
// The bits from kalends::missing_bits('A') reinterpreted as a double give a second missing value,
// distinct from kNaN. Several cases repeat a kNaN case with it to show that both forms are treated
// alike.
const double kMissingA = std::bit_cast<double>(kalends::missing_bits('A'));

// Holiday names in table order. Each kYears row indexes its md pairs by the same position, so
// reordering this list means reordering every row. The count of 25 is also the loop bound in
// EveryHolidayOnItsRule.
const char* const kNames[25] = {
    "EASTER",   "THANKSGIVING", "BOXING",          "CANADA",       "CHRISTMAS",          "FATHERS",
    "HALLOWEEN", "USINDEPENDENCE", "LABOR",        "MEMORIAL",     "MOTHERS",            "NEWYEAR",
    "THANKSGIVINGCANADA", "VALENTINES", "VICTORIA", "CANADAOBSERVED", "MLK",              "USPRESIDENTS",
    "VETERANS", "VETERANSUSG",  "VETERANSUSPS",    "COLUMBUS",     "JUNETEENTH",         "JUNETEENTHUSG",
    "JUNETEENTHUSPS",
};

using kalends::test::is_ordinary_missing;

// Days from 1 January 1960 of a date of the host calendar: the Gregorian
// calendar, except that years divisible by 4000 are not leap years.
int64_t gregorian_days(int64_t y, int64_t m, int64_t d) {
    // Moves January and February to the end of the previous year so that a leap day is the last
    // day of its year; for example, 29 February 2024 is counted in year 2023.
    y -= m <= 2;
    // Floor division into 400-year eras that stays right for negative years: y = -1 gives -400 /
    // 400 = -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the year counted from 1 March, with March as month 0 and February as month 11. For 1
    // March, (0 + 2) / 5 + 1 - 1 = 0; for 1 January, the month is 10 and (1530 + 2) / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Each 400-year era has 146097 days. The count starts from an epoch far in the past, so date
    // uses only differences of two results.
    return era * 146097 + doe;
}
// Day number as the host counts it: 1 January 1960 is day 0, and earlier dates are negative.
double date(int y, int m, int d) {
    int64_t days = gregorian_days(y, m, d) - gregorian_days(1960, 1, 1);
    // Removes one day for each year divisible by 4000 whose 29 February falls before the date,
    // since the host has no such leap day. For 25 December 20000 the years are 4000, 8000, 12000
    // and 16000, plus 20000 itself because the month is after February, so 5 days. Years below
    // 4000 never enter the loop.
    for (int64_t k = 4000; k < y || (k == y && m > 2); k += 4000) --days;
    return static_cast<double>(days);
}
// 1 Sunday .. 7 Saturday; day 0 is a Friday.
double weekday(double day) {
    // The cast truncates toward zero, so only whole day numbers give a correct weekday.
    const int64_t n = static_cast<int64_t>(day);
    // Adding 7 keeps the remainder non-negative for days before 1960, and the 5 aligns day 0 with
    // Friday. Day 0 gives (0 + 7 + 5) % 7 + 1 = 6; day -1 gives 11 % 7 + 1 = 5, a Thursday.
    return static_cast<double>((n % 7 + 7 + 5) % 7 + 1);
}

// Fixture that sets up the kernel and opens the holiday module; run calls a function by name and
// returns its status, per-argument flags, log and result.
class HolidayFunctions : public kalends::test::PluginTest {
protected:
    void SetUp() override {
        // The longest name, THANKSGIVINGCANADA, has 18 characters, so 64 leaves HOLIDAYNAME
        // answers uncut unless a test passes a smaller capacity to run.
        capacity_ = 64;
        use_kernel();
        open({KALENDS_HOLID});
    }

    // Expects a clean answer: status 0, nothing flagged, nothing logged.
    static void expect_clean(const CallResult& r) {
        EXPECT_EQ(r.status, 0u);
        // Each argument has a flag, and a clean call sets none.
        for (int f : r.flags) EXPECT_EQ(f, 0);
        EXPECT_TRUE(r.log.empty());
    }
};

// Checks the seven declared functions and the module's entry point.
TEST_F(HolidayFunctions, FunctionItems) {
    const unsigned N = kArgNumeric, C = kArgCharacter;
    const char* const m = "qebholid";
    // The two numbers are the fewest and most arguments: for example, HOLIDAY takes a name and a
    // year plus an optional locale, so 2 to 3. The boolean is set only for HOLIDAYNAME.
    const kalends::test::FunctionRow rows[] = {
        {m, "HOLIDAY", 2, 3, false, {C, N, C}},      {m, "HOLIDAYCOUNT", 1, 2, false, {N, C}},
        {m, "HOLIDAYNAME", 1, 3, true, {N, N, C}},   {m, "HOLIDAYTEST", 2, 3, false, {C, N, C}},
        {m, "HOLIDAYNX", 2, 4, false, {C, N, N, C}}, {m, "HOLIDAYCK", 3, 4, false, {C, N, N, C}},
        {m, "HOLIDAYNY", 2, 4, false, {C, N, N, C}},
    };
    EXPECT_EQ(plugin().module(), "qebholid");
    ASSERT_EQ(plugin().functions().size(), 7u);
    for (size_t i = 0; i < 7; ++i) kalends::test::expect_declared(plugin().functions()[i], rows[i]);
    // The entry point carries the module's own name and takes one int32.
    auto entry = reinterpret_cast<void* (*)(int32_t)>(plugin().symbol("qebholid"));
    ASSERT_NE(entry, nullptr);
    // The pool's allocation count is taken before the two calls, so the comparison after them
    // shows that both calls, which return null, allocated nothing from the module table pool.
    const auto before = host_.pool_stats(host_.module_table_pool());
    EXPECT_EQ(entry(0), nullptr);
    EXPECT_EQ(entry(3), nullptr);
    EXPECT_EQ(host_.pool_stats(host_.module_table_pool()).allocations, before.allocations);
}

// Month and day of each holiday, in table order, for years that cover a leap
// and common years, 17 May on a Monday (2021, 1582), 1 July and 11 November
// on a Sunday (2018), 19 June on a Saturday (2021) and a Sunday (2022),
// 11 November on a Saturday (2023) and the first supported year.
struct YearRow {
    int year;
    // One month/day pair per holiday, indexed like kNames.
    int md[25][2];
};
// The observed-day holidays show the weekend shifts. In 2018, 1 July is a Sunday, so
// CANADAOBSERVED is 2 July. In 2023, 11 November is a Saturday, so VETERANSUSG moves back to the
// 10th while VETERANSUSPS stays. In 2022, 19 June is a Sunday, so both Juneteenth variants move to
// the 20th.
const YearRow kYears[] = {
    {1582, {{4, 18}, {11, 25}, {12, 26}, {7, 1}, {12, 25}, {6, 20}, {10, 31}, {7, 4}, {9, 6}, {5, 31}, {5, 9},
            {1, 1}, {10, 11}, {2, 14}, {5, 24}, {7, 1}, {1, 18}, {2, 15}, {11, 11}, {11, 11}, {11, 11}, {10, 11},
            {6, 19}, {6, 18}, {6, 19}}},
    {2018, {{4, 1}, {11, 22}, {12, 26}, {7, 1}, {12, 25}, {6, 17}, {10, 31}, {7, 4}, {9, 3}, {5, 28}, {5, 13},
            {1, 1}, {10, 8}, {2, 14}, {5, 21}, {7, 2}, {1, 15}, {2, 19}, {11, 11}, {11, 12}, {11, 12}, {10, 8},
            {6, 19}, {6, 19}, {6, 19}}},
    {2021, {{4, 4}, {11, 25}, {12, 26}, {7, 1}, {12, 25}, {6, 20}, {10, 31}, {7, 4}, {9, 6}, {5, 31}, {5, 9},
            {1, 1}, {10, 11}, {2, 14}, {5, 24}, {7, 1}, {1, 18}, {2, 15}, {11, 11}, {11, 11}, {11, 11}, {10, 11},
            {6, 19}, {6, 18}, {6, 19}}},
    {2022, {{4, 17}, {11, 24}, {12, 26}, {7, 1}, {12, 25}, {6, 19}, {10, 31}, {7, 4}, {9, 5}, {5, 30}, {5, 8},
            {1, 1}, {10, 10}, {2, 14}, {5, 23}, {7, 1}, {1, 17}, {2, 21}, {11, 11}, {11, 11}, {11, 11}, {10, 10},
            {6, 19}, {6, 20}, {6, 20}}},
    {2023, {{4, 9}, {11, 23}, {12, 26}, {7, 1}, {12, 25}, {6, 18}, {10, 31}, {7, 4}, {9, 4}, {5, 29}, {5, 14},
            {1, 1}, {10, 9}, {2, 14}, {5, 22}, {7, 1}, {1, 16}, {2, 20}, {11, 11}, {11, 10}, {11, 11}, {10, 9},
            {6, 19}, {6, 19}, {6, 19}}},
    {2024, {{3, 31}, {11, 28}, {12, 26}, {7, 1}, {12, 25}, {6, 16}, {10, 31}, {7, 4}, {9, 2}, {5, 27}, {5, 12},
            {1, 1}, {10, 14}, {2, 14}, {5, 20}, {7, 1}, {1, 15}, {2, 19}, {11, 11}, {11, 11}, {11, 11}, {10, 14},
            {6, 19}, {6, 19}, {6, 19}}},
};

// For each year and holiday, HOLIDAY and HOLIDAYNY with its default count must give the same day.
// HOLIDAYTEST must answer 1 on that day and 0 on the days either side.
TEST_F(HolidayFunctions, EveryHolidayOnItsRule) {
    for (const YearRow& row : kYears) {
        for (int i = 0; i < 25; ++i) {
            const double expected = date(row.year, row.md[i][0], row.md[i][1]);
            SCOPED_TRACE(std::string(kNames[i]) + " " + std::to_string(row.year));
            CallResult r = run("HOLIDAY", {kNames[i], double(row.year)});
            expect_clean(r);
            EXPECT_EQ(number(r), expected);
            r = run("HOLIDAYNY", {kNames[i], double(row.year)});
            expect_clean(r);
            EXPECT_EQ(number(r), expected);
            r = run("HOLIDAYTEST", {kNames[i], expected});
            expect_clean(r);
            EXPECT_EQ(number(r), 1);
            // The neighbouring days are checked only for their value, not for a clean status.
            EXPECT_EQ(number(run("HOLIDAYTEST", {kNames[i], expected - 1})), 0);
            EXPECT_EQ(number(run("HOLIDAYTEST", {kNames[i], expected + 1})), 0);
        }
    }
}

// 20000 is the last year accepted; date() applies the host's skipped 4000-year leap days to the
// expected values.
TEST_F(HolidayFunctions, LastSupportedYear) {
    struct Case {
        const char* name;
        int month, day;
    };
    for (const Case& c : {Case{"EASTER", 4, 23}, Case{"NEWYEAR", 1, 1}, Case{"CHRISTMAS", 12, 25},
                          Case{"BOXING", 12, 26}, Case{"HALLOWEEN", 10, 31}}) {
        SCOPED_TRACE(c.name);
        const CallResult r = run("HOLIDAY", {c.name, 20000.0});
        expect_clean(r);
        EXPECT_EQ(number(r), date(20000, c.month, c.day));
    }
    // Weekday rules in 20000: the right weekday within the right days.
    struct Span {
        const char* name;
        int month, first, last;
        double weekday;
    };
    // Weekday 5 is Thursday, 2 Monday and 1 Sunday. A seven-day span holds exactly one of each
    // weekday, so the span and weekday together pin the day: Thanksgiving's Thursday must fall on
    // 22–28 November.
    for (const Span& s : {Span{"THANKSGIVING", 11, 22, 28, 5}, Span{"MEMORIAL", 5, 25, 31, 2},
                          Span{"VICTORIA", 5, 18, 24, 2}, Span{"LABOR", 9, 1, 7, 2}, Span{"FATHERS", 6, 15, 21, 1}}) {
        SCOPED_TRACE(s.name);
        const double d = number(run("HOLIDAY", {s.name, 20000.0}));
        EXPECT_GE(d, date(20000, s.month, s.first));
        EXPECT_LE(d, date(20000, s.month, s.last));
        EXPECT_EQ(weekday(d), s.weekday);
    }
}

// Years below 100 are expanded through a cutoff window. With no cutoff set, 25 becomes 2025 and 26
// becomes 1926, so the window is 1926–2025. With a cutoff of 1950, 49 becomes 2049 and 50 becomes
// 1950. A year of 24.7 is truncated to 24 before expansion.
TEST_F(HolidayFunctions, TwoDigitYears) {
    struct Case {
        std::optional<int32_t> cutoff;
        double year;
        int expanded;
    };
    const Case cases[] = {
        {std::nullopt, 24, 2024}, {std::nullopt, 25, 2025}, {std::nullopt, 26, 1926}, {std::nullopt, 0, 2000},
        {std::nullopt, 99, 1999}, {std::nullopt, 24.7, 2024}, {1950, 49, 2049},      {1950, 50, 1950},
    };
    for (const Case& c : cases) {
        host_.set_year_cutoff(c.cutoff);
        SCOPED_TRACE(c.year);
        CallResult r = run("HOLIDAY", {"CHRISTMAS", c.year});
        expect_clean(r);
        EXPECT_EQ(number(r), date(c.expanded, 12, 25));
        r = run("HOLIDAYNY", {"NEWYEAR", c.year, 1.0});
        expect_clean(r);
        EXPECT_EQ(number(r), date(c.expanded, 1, 1));
    }
    // Restores the default window for the checks that follow.
    host_.set_year_cutoff(std::nullopt);
    // A mixed-case name goes through expansion like an upper-case one.
    EXPECT_EQ(number(run("HOLIDAY", {"Thanksgiving", 23.0})), date(2023, 11, 23));
    // Years of 100 and more stay as they are.
    EXPECT_EQ(number(run("HOLIDAY", {"CHRISTMAS", 2024.7})), date(2024, 12, 25));
}

// Years outside 1582–20000 give kInvalid, while kNaN and kMissingA give kMissingArg. Either way,
// only the year is flagged, the result is an ordinary missing value and nothing is logged.
TEST_F(HolidayFunctions, YearOutsideTheRangeOrMissing) {
    struct Case {
        double year;
        uint32_t status;
    };
    const Case cases[] = {{1581, kInvalid}, {20001, kInvalid}, {-5, kInvalid}, {1e300, kInvalid},
                          {kNaN, kMissingArg}, {kMissingA, kMissingArg}};
    for (const char* fn : {"HOLIDAY", "HOLIDAYNY"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fn) + " " + std::to_string(c.year));
            const CallResult r = run(fn, {"christmas", c.year});
            EXPECT_EQ(r.status, c.status);
            // The name is lower case yet not flagged, so only the year is at fault.
            EXPECT_EQ(r.flags, (std::vector<int>{0, 1}));
            EXPECT_TRUE(is_ordinary_missing(number(r)));
            EXPECT_TRUE(r.log.empty());
        }
    }
    // The name is checked first: an unknown name with a missing year flags the name only.
    const CallResult r = run("HOLIDAY", {"NOSUCHDAY", kNaN});
    EXPECT_EQ(r.status, kInvalid);
    EXPECT_EQ(r.flags, (std::vector<int>{1, 0}));
}

// Names match without regard to case and after trimming blanks at both ends.
TEST_F(HolidayFunctions, NamesInAnyCaseWithSurroundingBlanks) {
    const double christmas = date(2024, 12, 25);
    for (const char* name : {"CHRISTMAS", "christmas", "  Christmas   ", "cHrIsTmAs "}) {
        SCOPED_TRACE(name);
        const CallResult r = run("HOLIDAY", {name, 2024.0});
        expect_clean(r);
        EXPECT_EQ(number(r), christmas);
    }
    // 19 June 2022 is a Sunday, so JUNETEENTHUSPS falls on the 20th.
    EXPECT_EQ(number(run("HOLIDAY", {" junEteenthusps", 2022.0})), date(2022, 6, 20));
}

// Prefixes, inner blanks and extra characters do not match. A blank-only name logs as empty, since
// it is trimmed first, and a long name is logged cut to its first 31 characters.
TEST_F(HolidayFunctions, UnknownNames) {
    const std::string long_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    struct Case {
        std::string name;
        std::string logged;
    };
    const Case cases[] = {
        {"EAST", "EAST"},           {"CHRIST MAS", "CHRIST MAS"}, {"CHRISTMAS2", "CHRISTMAS2"},
        {"", ""},                   {"    ", ""},                 {long_name, long_name.substr(0, 31)},
        {std::string("EASTER\0", 7), std::string("EASTER")},
        // Control bytes reach the log escaped.
        {"NO\x1b[2JPE", "NO\\x1B[2JPE"},       {"A\tB\x7f", "A\\x09B\\x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CallResult r = run("HOLIDAY", {c.name, 2024.0});
        EXPECT_EQ(r.status, kInvalid);
        EXPECT_EQ(r.flags, (std::vector<int>{1, 0}));
        EXPECT_TRUE(is_ordinary_missing(number(r)));
        ASSERT_EQ(r.log.size(), 1u);
        // Each unknown name logs exactly one message, from catalogue 1023 with number 352.
        EXPECT_EQ(r.log[0].catalogue, 1023);
        EXPECT_EQ(r.log[0].number, 352);
        // The message is searched for anywhere in the text, because it begins with a prefix naming
        // the function.
        EXPECT_NE(r.log[0].text.find("HOLIDAY: " + c.logged + " is neither"), std::string::npos) << r.log[0].text;
    }
}

// A locale argument of blanks is still a locale argument for the message.
TEST_F(HolidayFunctions, UnknownNameWithBlankLocale) {
    // Message 353 rather than 352 is the one UnknownNameInEveryFunction gets with a real locale.
    // The blank locale itself is not flagged, only the name.
    const CallResult r = run("HOLIDAY", {"XMAS", 2024.0, "   "});
    EXPECT_EQ(r.status, kInvalid);
    EXPECT_EQ(r.flags, (std::vector<int>{1, 0, 0}));
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0].number, 353);
}

// All five functions that take a holiday name flag it the same way and log the same message
// numbers.
TEST_F(HolidayFunctions, UnknownNameInEveryFunction) {
    struct Case {
        const char* function;
        std::vector<Value> args;
    };
    const Case cases[] = {
        {"HOLIDAY", {"XMAS", 2024.0}},
        {"HOLIDAYTEST", {"XMAS", 0.0}},
        {"HOLIDAYNX", {"XMAS", 0.0, 1.0}},
        {"HOLIDAYCK", {"XMAS", 0.0, 365.0}},
        {"HOLIDAYNY", {"XMAS", 2024.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        CallResult r = run(c.function, c.args);
        EXPECT_EQ(r.status, kInvalid);
        EXPECT_EQ(r.flags[0], 1);
        EXPECT_TRUE(is_ordinary_missing(number(r)));
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0].number, 352);
        // The message must start at position 0 with this prefix.
        EXPECT_EQ(r.log[0].text.find(std::string("NOTE: Invalid argument to ") + c.function + ":"), 0u)
            << r.log[0].text;
        // With the locale argument the message names the trimmed locale.
        std::vector<Value> with_locale = c.args;
        // Blanks around the locale are trimmed before it appears in the message.
        with_locale.push_back(std::string("  fr_CA  "));
        r = run(c.function, with_locale);
        EXPECT_EQ(r.status, kInvalid);
        // The locale is never flagged, even when the message uses it.
        EXPECT_EQ(r.flags.back(), 0);
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0].catalogue, 1023);
        EXPECT_EQ(r.log[0].number, 353);
        EXPECT_NE(r.log[0].text.find("XMAS is neither a predefined holiday nor a datekey of the EVENTDS data sets in the locale fr_CA "),
                  std::string::npos)
            << r.log[0].text;
    }
}

// A locale, including one of blanks, leaves predefined answers and a clean status unchanged.
TEST_F(HolidayFunctions, LocaleDoesNotChangePredefinedAnswers) {
    CallResult r = run("HOLIDAY", {"EASTER", 2024.0, "en_US"});
    expect_clean(r);
    EXPECT_EQ(number(r), date(2024, 3, 31));
    r = run("HOLIDAYCOUNT", {date(2024, 12, 25), "   "});
    expect_clean(r);
    EXPECT_EQ(number(r), 1);
}

// Only the first missing numeric argument is flagged: with both HOLIDAYNX numbers missing, the
// flags are {0, 1, 0}. These functions answer kInvalid for a missing value, unlike HOLIDAY and
// HOLIDAYNY, which answer kMissingArg for a missing year, and they log nothing.
TEST_F(HolidayFunctions, MissingArguments) {
    struct Case {
        const char* function;
        std::vector<Value> args;
        std::vector<int> flags;
    };
    const double d = date(2024, 12, 25);
    const Case cases[] = {
        {"HOLIDAYTEST", {"CHRISTMAS", kNaN}, {0, 1}},
        {"HOLIDAYTEST", {"CHRISTMAS", kMissingA, "fr"}, {0, 1, 0}},
        {"HOLIDAYNX", {"CHRISTMAS", kNaN}, {0, 1}},
        {"HOLIDAYNX", {"CHRISTMAS", d, kNaN}, {0, 0, 1}},
        {"HOLIDAYNX", {"CHRISTMAS", kNaN, kNaN}, {0, 1, 0}},
        {"HOLIDAYCK", {"CHRISTMAS", kNaN, d}, {0, 1, 0}},
        {"HOLIDAYCK", {"CHRISTMAS", d, kNaN}, {0, 0, 1}},
        {"HOLIDAYCK", {"CHRISTMAS", kNaN, kNaN, "fr"}, {0, 1, 0, 0}},
        {"HOLIDAYNY", {"CHRISTMAS", 2024.0, kMissingA}, {0, 0, 1}},
        {"HOLIDAYCOUNT", {kNaN}, {1}},
        {"HOLIDAYCOUNT", {kMissingA, "fr"}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.args.size()));
        const CallResult r = run(c.function, c.args);
        EXPECT_EQ(r.status, kInvalid);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_TRUE(is_ordinary_missing(number(r)));
        EXPECT_TRUE(r.log.empty());
    }
    struct NameCase {
        std::vector<Value> args;
        std::vector<int> flags;
    };
    // HOLIDAYNAME follows the same first-missing rule but answers with empty text rather than a
    // missing number.
    for (const NameCase& c : {NameCase{{kNaN}, {1}}, NameCase{{d, kNaN}, {0, 1}},
                              NameCase{{kNaN, kNaN, "fr"}, {1, 0, 0}}, NameCase{{d, kMissingA, "fr"}, {0, 1, 0}}}) {
        SCOPED_TRACE(c.args.size());
        const CallResult r = run("HOLIDAYNAME", c.args);
        EXPECT_EQ(r.status, kInvalid);
        EXPECT_EQ(text(r), "");
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_TRUE(r.log.empty());
    }
}

TEST_F(HolidayFunctions, HolidayTestOffTheDay) {
    const double christmas = date(2024, 12, 25);
    // These dates are 6 a.m. on Christmas Eve, floored to the 24th; Christmas of a year before
    // 1582; a day in 20001, past the last year; and a number far beyond any year.
    for (double d : {christmas - 0.25, date(1581, 12, 25), date(20000, 12, 25) + 7, 1e15}) {
        SCOPED_TRACE(d);
        const CallResult r = run("HOLIDAYTEST", {"CHRISTMAS", d});
        expect_clean(r);
        EXPECT_EQ(number(r), 0);
    }
    // The date is floored: any time of the day is the day.
    EXPECT_EQ(number(run("HOLIDAYTEST", {"CHRISTMAS", christmas + 0.5})), 1);
}

// n counts occurrences from the date. With n = 0 the answer is the latest occurrence on or before
// the date, with n = k > 0 it is the k-th strictly after, and with n < 0 it is counted back from n
// = 0. When n is omitted it is 1. From 24 December 2023, n = 0 is Christmas 2022, because
// Christmas 2023 has not yet come.
TEST_F(HolidayFunctions, HolidayNx) {
    struct Case {
        const char* name;
        double from;
        std::optional<double> n;
        double expected;
    };
    const double nan = kNaN;
    const Case cases[] = {
        // On the holiday itself.
        {"CHRISTMAS", date(2023, 12, 25), 1.0, date(2024, 12, 25)},
        {"CHRISTMAS", date(2023, 12, 25), std::nullopt, date(2024, 12, 25)},
        {"CHRISTMAS", date(2023, 12, 25), 0.0, date(2023, 12, 25)},
        {"CHRISTMAS", date(2023, 12, 25), -1.0, date(2022, 12, 25)},
        {"CHRISTMAS", date(2023, 12, 25), 2.0, date(2025, 12, 25)},
        // Before the holiday of the year.
        {"CHRISTMAS", date(2023, 12, 24), 1.0, date(2023, 12, 25)},
        {"CHRISTMAS", date(2023, 12, 24), 0.0, date(2022, 12, 25)},
        {"CHRISTMAS", date(2023, 12, 24), -1.0, date(2021, 12, 25)},
        {"CHRISTMAS", date(2023, 12, 24), 2.0, date(2024, 12, 25)},
        // After it.
        {"EASTER", date(2024, 4, 1), 1.0, date(2025, 4, 20)},
        {"EASTER", date(2024, 4, 1), 0.0, date(2024, 3, 31)},
        {"EASTER", date(2024, 4, 1), -1.0, date(2023, 4, 9)},
        {"EASTER", date(2024, 4, 1), 2.0, date(2026, 4, 5)},
        // n is truncated: -0.5 is 0, the latest on or before the date.
        {"CHRISTMAS", date(2023, 12, 25), -0.5, date(2023, 12, 25)},
        {"CHRISTMAS", date(2023, 12, 24), 2.5, date(2024, 12, 25)},
        // The stepped year is used as it is: no two-digit expansion.
        {"CHRISTMAS", date(1600, 12, 25), -1550.0, nan},
        // Past the last supported year.
        {"CHRISTMAS", date(20000, 12, 26), 1.0, nan},
        {"CHRISTMAS", date(1582, 1, 1), -1.0, nan},
        {"CHRISTMAS", date(2023, 12, 25), HUGE_VAL, nan},
        {"CHRISTMAS", date(2023, 12, 25), -HUGE_VAL, nan},
        {"CHRISTMAS", HUGE_VAL, 0.0, nan},
    };
    for (const Case& c : cases) {
        // value_or(99) only labels an omitted n in the trace.
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.from) + " " + std::to_string(c.n.value_or(99)));
        std::vector<Value> args{c.name, c.from};
        if (c.n) args.push_back(*c.n);
        const CallResult r = run("HOLIDAYNX", args);
        expect_clean(r);
        // A NaN in expected stands for an ordinary missing answer, which still comes with a clean
        // status.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(is_ordinary_missing(number(r)));
        } else {
            EXPECT_EQ(number(r), c.expected);
        }
    }
}

// HOLIDAYCK counts occurrences whose day lies in [start, end], with both ends included. A start
// half a day past 1 January 2020 excludes that New Year, and a reversed range counts 0. 1582
// through 20000 holds 20000 - 1582 + 1 = 18419 Christmases.
TEST_F(HolidayFunctions, HolidayCk) {
    struct Case {
        const char* name;
        double start, end;
        double expected;
    };
    const Case cases[] = {
        {"NEWYEAR", date(2020, 1, 1), date(2022, 1, 1), 3},
        {"NEWYEAR", date(2022, 1, 1), date(2020, 1, 1), 0},
        {"NEWYEAR", date(2020, 1, 1) + 0.5, date(2022, 1, 1), 2},
        {"NEWYEAR", date(2020, 1, 1), date(2020, 1, 1), 1},
        {"NEWYEAR", date(2020, 1, 2), date(2020, 12, 31), 0},
        {"EASTER", date(2024, 1, 1), date(2024, 3, 30), 0},
        {"EASTER", date(2024, 1, 1), date(2024, 3, 31), 1},
        {"VETERANSUSG", date(2023, 11, 11), date(2023, 11, 11), 0},
        {"CHRISTMAS", date(1582, 1, 1), date(20000, 12, 31), 18419},
        // A bound outside the calendar counts the part of the range inside it.
        {"CHRISTMAS", -1e12, 1e12, 18419},
        {"CHRISTMAS", -HUGE_VAL, HUGE_VAL, 18419},
        {"EASTER", -138062, date(2026, 12, 31), 445},
        {"EASTER", -138061, date(2026, 12, 31), 445},
        {"NEWYEAR", date(19999, 6, 1), 1e9, 1},
        {"CHRISTMAS", 1e12, 2e12, 0},
        {"CHRISTMAS", 1e12, -1e12, 0},
        {"CHRISTMAS", -2e12, -1e12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.start) + " " + std::to_string(c.end));
        const CallResult r = run("HOLIDAYCK", {c.name, c.start, c.end});
        expect_clean(r);
        EXPECT_EQ(number(r), c.expected);
    }
}

// HOLIDAYNY picks the n-th occurrence within the year, and a fixed-rule holiday has only one. So
// only n = 1, the default, or 1.5 truncated to 1 finds MLK; 0, 2 and -1 give a clean missing
// answer.
TEST_F(HolidayFunctions, HolidayNy) {
    struct Case {
        std::optional<double> n;
        bool found;
    };
    for (const Case& c : {Case{std::nullopt, true}, Case{1.0, true}, Case{2.0, false}, Case{0.0, false},
                          Case{-1.0, false}, Case{1.5, true}}) {
        std::vector<Value> args{"MLK", 2024.0};
        if (c.n) args.push_back(*c.n);
        SCOPED_TRACE(c.n.value_or(99));
        const CallResult r = run("HOLIDAYNY", args);
        expect_clean(r);
        if (c.found) {
            EXPECT_EQ(number(r), date(2024, 1, 15));
        } else {
            EXPECT_TRUE(is_ordinary_missing(number(r)));
        }
    }
}

// The holidays of shared days, in the order HOLIDAYNAME numbers them.
TEST_F(HolidayFunctions, CountAndNameOnSharedDays) {
    struct Case {
        int y, m, d;
        std::vector<std::string> names;
    };
    // 11 November 2024 is a Monday, so all three Veterans variants share it. In 2023 it is a
    // Saturday, so VETERANSUSG moves to the Friday. 1 January 1582 and 26 December 20000 probe
    // both ends of the range.
    const Case cases[] = {
        {2024, 12, 25, {"CHRISTMAS"}},
        {2024, 11, 11, {"VETERANS", "VETERANSUSG", "VETERANSUSPS"}},  // a Monday
        {2023, 11, 11, {"VETERANS", "VETERANSUSPS"}},                 // a Saturday
        {2023, 11, 10, {"VETERANSUSG"}},
        {2018, 11, 11, {"VETERANS"}},                                 // a Sunday
        {2018, 11, 12, {"VETERANSUSG", "VETERANSUSPS"}},
        {2024, 7, 1, {"CANADA", "CANADAOBSERVED"}},
        {2018, 7, 1, {"CANADA"}},
        {2018, 7, 2, {"CANADAOBSERVED"}},
        {2024, 10, 14, {"THANKSGIVINGCANADA", "COLUMBUS"}},
        {2022, 6, 19, {"FATHERS", "JUNETEENTH"}},
        {2022, 6, 20, {"JUNETEENTHUSG", "JUNETEENTHUSPS"}},
        {2024, 3, 31, {"EASTER"}},
        {2024, 1, 2, {}},
        {1582, 1, 1, {"NEWYEAR"}},
        {20000, 12, 26, {"BOXING"}},
    };
    for (const Case& c : cases) {
        const double day = date(c.y, c.m, c.d);
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
        CallResult r = run("HOLIDAYCOUNT", {day});
        expect_clean(r);
        // The count equals the number of listed names, and 0 for an ordinary day.
        EXPECT_EQ(number(r), double(c.names.size()));
        r = run("HOLIDAYNAME", {day});
        expect_clean(r);
        // Without an index, HOLIDAYNAME answers the first name.
        EXPECT_EQ(text(r), c.names.empty() ? "" : c.names[0]);
        // i runs one past the last name, so index count + 1 must also give empty text.
        for (size_t i = 0; i <= c.names.size(); ++i) {
            r = run("HOLIDAYNAME", {day, double(i + 1)});
            expect_clean(r);
            EXPECT_EQ(text(r), i < c.names.size() ? c.names[i] : "");
        }
    }
}

TEST_F(HolidayFunctions, CountAndNameOffTheDay) {
    const double christmas = date(2024, 12, 25);
    // HOLIDAYCOUNT floors the date; HOLIDAYNAME takes it as it is.
    EXPECT_EQ(number(run("HOLIDAYCOUNT", {christmas + 0.5})), 1);
    EXPECT_EQ(text(run("HOLIDAYNAME", {christmas + 0.5, 1.0, "en"})), "");
    // These are the day after the last supported date and a day far before the first; both must
    // give 0 and empty text with a clean status.
    for (double d : {date(20000, 12, 31) + 1, -1e300}) {
        SCOPED_TRACE(d);
        CallResult r = run("HOLIDAYCOUNT", {d});
        expect_clean(r);
        EXPECT_EQ(number(r), 0);
        r = run("HOLIDAYNAME", {d, 1.0, "en"});
        expect_clean(r);
        EXPECT_EQ(text(r), "");
    }
}

TEST_F(HolidayFunctions, HolidayNameOfNoWholeCount) {
    const double day = date(2024, 11, 11);
    // Unlike HOLIDAYNY's count, the index 1.5 is not truncated. An index of 4 is past the three
    // names of that day, and 0, -1 and 1e300 fall outside any index.
    for (double n : {0.0, -1.0, 1.5, 4.0, 1e300}) {
        SCOPED_TRACE(n);
        const CallResult r = run("HOLIDAYNAME", {day, n});
        expect_clean(r);
        EXPECT_EQ(text(r), "");
    }
}

TEST_F(HolidayFunctions, HolidayNameCutToTheCapacity) {
    const double day = date(2024, 10, 14);
    // run's third argument is the result capacity, so THANKSGIVINGCANADA is cut to its first 4
    // characters, and a capacity of 0 gives empty text.
    EXPECT_EQ(text(run("HOLIDAYNAME", {day, 1.0}, 4)), "THAN");
    EXPECT_EQ(text(run("HOLIDAYNAME", {day, 2.0}, 8)), "COLUMBUS");
    EXPECT_EQ(text(run("HOLIDAYNAME", {day, 1.0}, 0)), "");
}

// Option values that leave the predefined holidays in use. Until the event
// data sets are read no value names a readable data set, so the data-set
// modes answer as the predefined one.
TEST_F(HolidayFunctions, EventdsKeepingThePredefinedHolidays) {
    const std::optional<std::string> values[] = {
        std::nullopt, "", "(DEFAULTS)", "(defaults)", "(DEFAULTS) ", "mylib.events", "(mylib.events DEFAULTS)",
        "(nodefaults)",
        // Without parentheses the option's first and last characters are
        // dropped: the item is ODEFAULT, a data set.
        "NODEFAULTS",
    };
    const double day = date(2024, 11, 11);
    // set_eventds sets the host's EVENTDS option for the following calls, and nullopt leaves it
    // unset.
    for (const auto& value : values) {
        SCOPED_TRACE(value.value_or("<unset>"));
        host_.set_eventds(value);
        CallResult r = run("HOLIDAY", {"christmas", 2024.0});
        expect_clean(r);
        EXPECT_EQ(number(r), date(2024, 12, 25));
        r = run("HOLIDAYCOUNT", {day, "en_US"});
        expect_clean(r);
        // 11 November 2024 still has its three Veterans holidays.
        EXPECT_EQ(number(r), 3);
        r = run("HOLIDAYNAME", {day, 3.0});
        expect_clean(r);
        EXPECT_EQ(text(r), "VETERANSUSPS");
        // One Veterans Day in each year from 2020 to 2024.
        EXPECT_EQ(number(run("HOLIDAYCK", {"VETERANS", date(2020, 1, 1), date(2024, 12, 31)})), 5);
    }
}

// NODEFAULTS leaves the events of the data sets only; with none read, no
// name is found and nothing can be counted.
TEST_F(HolidayFunctions, EventdsWithoutThePredefinedHolidays) {
    const double day = date(2024, 12, 25);
    // The third value shows that blanks inside the parentheses are allowed.
    for (const char* value : {"(NODEFAULTS)", "(mylib.events NODEFAULTS)", "( NODEFAULTS )"}) {
        SCOPED_TRACE(value);
        host_.set_eventds(std::string(value));
        for (const char* fn : {"HOLIDAY", "HOLIDAYNY"}) {
            CallResult r = run(fn, {"CHRISTMAS", 2024.0});
            // An unknown holiday name flags the name, as in UnknownNames, and logs message 352
            // without a locale argument.
            EXPECT_EQ(r.status, kInvalid);
            EXPECT_EQ(r.flags, (std::vector<int>{1, 0}));
            EXPECT_TRUE(is_ordinary_missing(number(r)));
            ASSERT_EQ(r.log.size(), 1u);
            EXPECT_EQ(r.log[0].number, 352);
        }
        // With a locale argument the message is 353, as for an unknown name.
        CallResult r = run("HOLIDAYTEST", {"CHRISTMAS", day, "de"});
        EXPECT_EQ(r.status, kInvalid);
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0].number, 353);

        // HOLIDAYCOUNT keeps status 0 and flags nothing, yet answers missing and logs one message
        // from catalogue 744.
        r = run("HOLIDAYCOUNT", {day});
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(r.flags, std::vector<int>{0});
        EXPECT_TRUE(is_ordinary_missing(number(r)));
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0].catalogue, 744);
        EXPECT_EQ(r.log[0].number, 350);
        EXPECT_NE(r.log[0].text.find("HOLIDAYCOUNT"), std::string::npos);

        // A locale changes the number from 350 to 351 and names the trimmed locale.
        r = run("HOLIDAYCOUNT", {day, " fr_CA "});
        EXPECT_EQ(r.status, 0u);
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0].number, 351);
        EXPECT_NE(r.log[0].text.find("locale fr_CA:"), std::string::npos) << r.log[0].text;

        // Here a blank locale counts as none and gives 350, unlike HOLIDAY, where a blank locale
        // still switched the message.
        r = run("HOLIDAYCOUNT", {day, "   "});
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0].number, 350);

        // HOLIDAYNAME answers empty text cleanly, with no log.
        r = run("HOLIDAYNAME", {day, 1.0, "fr"});
        expect_clean(r);
        EXPECT_EQ(text(r), "");
    }
}

}  // namespace
