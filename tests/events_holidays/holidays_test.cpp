// Predefined holidays, Easter and the n-th weekday of a month.
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fixture.h"

namespace kalends::testing {
namespace {

using Holidays = HolidayTest;

// Easter by Oudin's formulation of the Gregorian computus: month and day.
struct MonthDay {
    int32_t month;
    int32_t day;
};
// Uses integer arithmetic only and relies on truncating division for positive years. For 2024: g =
// 10, c = 20, h = 214 % 30 = 4, i = 4, j = 2521 % 7 = 1, l = 3, month = 3 + 43 / 44 = 3, day = 3 +
// 28 = 31. That is 31 March, matching KnownHolidayDates.
MonthDay oudin_easter(int64_t y) {
    const int64_t g = y % 19;
    const int64_t c = y / 100;
    const int64_t h = (c - c / 4 - (8 * c + 13) / 25 + 19 * g + 15) % 30;
    // i equals h except when h is 28 or 29. For h = 29, (29 / 30) is 0, so i = 28. For h = 28, i
    // stays 28 when g ≤ 10, because (21 - g) / 11 is 1, and becomes 27 when g > 10.
    const int64_t i = h - (h / 28) * (1 - (29 / (h + 1)) * ((21 - g) / 11));
    const int64_t j = (y + y / 4 + i + 2 - c + c / 4) % 7;
    const int64_t l = i - j;
    // (l + 40) / 44 is 1 once l ≥ 4, moving the date to April.
    const int64_t month = 3 + (l + 40) / 44;
    // month / 4 is 1 only for April, which takes 31 days off the March-based count l + 28.
    const int64_t day = l + 28 - 31 * (month / 4);
    return {static_cast<int32_t>(month), static_cast<int32_t>(day)};
}

// The n-th (5: last) weekday of a month, by walking it.
double nth(int32_t y, int32_t m, int32_t weekday, int32_t n) {
    // Every month has at least four of each weekday, so n from 1 to 4 always indexes an existing
    // day.
    const std::vector<double> days = weekdays_in(y, m, weekday);
    if (days.empty()) return missing();
    // Any n of 5 or more picks the last occurrence, whether the month has four or five.
    return n >= 5 ? days.back() : days[static_cast<size_t>(n - 1)];
}

// A fixed day moved off a weekend: Sunday to Monday, and with `saturday`
// Saturday to Friday.
double observed(int32_t y, int32_t m, int32_t d, bool saturday) {
    const double date = ymd(y, m, d);
    // zwekday numbers Sunday 1 and Saturday 7.
    const double w = zwekday(date);
    if (w == 1) return date + 1;
    if (saturday && w == 7) return date - 1;
    return date;
}

struct Expected {
    const char* name;
    std::function<double(int32_t)> date;
};

const std::vector<Expected>& expectations() {
    // The row order must match the holiday codes, starting at 20, which the name, code and date
    // tests all rely on. The static table is built once and reused.
    static const std::vector<Expected> table = {
        {"EASTER", [](int32_t y) { auto e = oudin_easter(y); return ymd(y, e.month, e.day); }},
        {"THANKSGIVING", [](int32_t y) { return nth(y, 11, 5, 4); }},
        {"BOXING", [](int32_t y) { return ymd(y, 12, 26); }},
        {"CANADA", [](int32_t y) { return ymd(y, 7, 1); }},
        {"CHRISTMAS", [](int32_t y) { return ymd(y, 12, 25); }},
        {"FATHERS", [](int32_t y) { return nth(y, 6, 1, 3); }},
        {"HALLOWEEN", [](int32_t y) { return ymd(y, 10, 31); }},
        {"USINDEPENDENCE", [](int32_t y) { return ymd(y, 7, 4); }},
        {"LABOR", [](int32_t y) { return nth(y, 9, 2, 1); }},
        {"MEMORIAL", [](int32_t y) { return nth(y, 5, 2, 5); }},
        {"MOTHERS", [](int32_t y) { return nth(y, 5, 1, 2); }},
        {"NEWYEAR", [](int32_t y) { return ymd(y, 1, 1); }},
        {"THANKSGIVINGCANADA", [](int32_t y) { return nth(y, 10, 2, 2); }},
        {"VALENTINES", [](int32_t y) { return ymd(y, 2, 14); }},
        {"VICTORIA",
         [](int32_t y) {
             // The Monday falling on 18..24 May is the last Monday before 25 May.
             for (int32_t d = 18; d <= 24; ++d)
                 if (zwekday(ymd(y, 5, d)) == 2) return ymd(y, 5, d);
             return missing();
         }},
        {"CANADAOBSERVED", [](int32_t y) { return observed(y, 7, 1, false); }},
        {"MLK", [](int32_t y) { return nth(y, 1, 2, 3); }},
        {"USPRESIDENTS", [](int32_t y) { return nth(y, 2, 2, 3); }},
        {"VETERANS", [](int32_t y) { return ymd(y, 11, 11); }},
        {"VETERANSUSG", [](int32_t y) { return observed(y, 11, 11, true); }},
        {"VETERANSUSPS", [](int32_t y) { return observed(y, 11, 11, false); }},
        {"COLUMBUS", [](int32_t y) { return nth(y, 10, 2, 2); }},
        {"JUNETEENTH", [](int32_t y) { return ymd(y, 6, 19); }},
        {"JUNETEENTHUSG", [](int32_t y) { return observed(y, 6, 19, true); }},
        {"JUNETEENTHUSPS", [](int32_t y) { return observed(y, 6, 19, false); }},
    };
    return table;
}

int32_t len(const char* s) { return static_cast<int32_t>(std::strlen(s)); }

TEST_F(Holidays, NameTableHoldsTheHolidaysInCodeOrder) {
    const auto& table = expectations();
    ASSERT_EQ(table.size(), 25u);
    for (int32_t i = 0; i < 25; ++i) {
        // Each datekeyname row is 32 characters, blank-padded, and datekeynamel holds the name's
        // length without the padding.
        const std::string row(datekeyname[i], 32);
        const std::string name = table[static_cast<size_t>(i)].name;
        EXPECT_EQ(datekeynamel[i], len(name.c_str())) << name;
        EXPECT_EQ(row, name + std::string(32 - name.size(), ' ')) << "row " << i;
    }
}

TEST_F(Holidays, HolidayNamesMatchWholeInAnyCase) {
    // Codes are assigned in table order from 20, so JUNETEENTHUSPS, the 25th row, is 44.
    int32_t code = 20;
    for (const Expected& e : expectations()) {
        std::string lower = e.name;
        // Subtracting 'A' and adding 'a' lowers correctly only because every name is upper-case
        // letters.
        for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
        std::string mixed = e.name;
        mixed[0] = static_cast<char>(mixed[0] - 'A' + 'a');
        EXPECT_EQ(zholnchk(e.name, len(e.name)), code) << e.name;
        EXPECT_EQ(zholnchk(lower.c_str(), len(e.name)), code) << lower;
        EXPECT_EQ(zholnchk(mixed.c_str(), len(e.name)), code) << mixed;
        ++code;
    }
    struct Reject {
        const char* text;
        int32_t length;
    };
    // The match is on the whole length given. Any extra, missing or blank character, or a length
    // of zero or less, rejects the name.
    const Reject rejects[] = {
        {"EASTER ", 7},         // a trailing blank counted
        {"EAST", 4},            // a prefix
        {"EASTERS", 7},         // longer
        {" EASTER", 7},         // a leading blank
        {"EASTER", 5},          // the length cuts the name
        {"CHRISTMASDAY", 12},
        {"MONTH_3", 7},
        {"", 0},
        {"EASTER", -6},
        {"EASTER", 0},
    };
    for (const Reject& r : rejects) {
        EXPECT_EQ(zholnchk(r.text, r.length), 0) << r.text << "/" << r.length;
    }
    EXPECT_EQ(zholnchk(nullptr, 6), 0);
    EXPECT_EQ(zholnchk("JUNETEENTHUSPS", 14), 44);
}

TEST_F(Holidays, EveryHolidayFollowsItsRuleOverManyYears) {
    // Common and leap years, century years, the first and last years, the
    // years divisible by 4000 (no leap day in the host calendar) and around.
    const int32_t years[] = {1582, 1583, 1584, 1600, 1700, 1800, 1900, 1999, 2000, 2018, 2020,
                             2021, 2022, 2023, 2024, 2025, 2100, 3999, 4000, 4001, 7999,
                             8000, 12000, 12345, 16000, 19999, 20000};
    for (int32_t y : years) {
        // zholidat takes the code and zholiday the name; both must give the rule's date for each
        // year.
        uint32_t code = 20;
        for (const Expected& e : expectations()) {
            const double want = e.date(y);
            // A missing value from the rule helper would make the comparison meaningless, so the
            // test stops there.
            ASSERT_FALSE(is_missing(want)) << e.name << " " << y;
            const double got = zholidat(code, y);
            EXPECT_EQ(got, want) << e.name << " " << y << ": " << show(got) << " want " << show(want);
            EXPECT_EQ(zholiday(e.name, len(e.name), y), want) << e.name << " " << y;
            ++code;
        }
    }
}

TEST_F(Holidays, KnownHolidayDates) {
    struct Case {
        uint32_t code;
        double year;
        double want;
    };
    // Codes follow the table: 20 EASTER, 21 THANKSGIVING, 22 BOXING, 24 CHRISTMAS, 29 MEMORIAL, 31
    // NEWYEAR, 34 VICTORIA, 35 CANADAOBSERVED, 36 MLK, 39–40 VETERANSUSG/USPS, 43–44
    // JUNETEENTHUSG/USPS. Fractional years such as 2024.7 count as the whole year.
    const Case cases[] = {
        {20, 2024, ymd(2024, 3, 31)},   {20, 1582, ymd(1582, 4, 18)},
        {21, 2024, ymd(2024, 11, 28)},  {29, 2024, ymd(2024, 5, 27)},   // May 2024: four Mondays
        {29, 2021, ymd(2021, 5, 31)},   {36, 2024, ymd(2024, 1, 15)},   // May 2021: five Mondays
        {34, 2024, ymd(2024, 5, 20)},   {34, 2021, ymd(2021, 5, 24)},   // 17 May 2021 a Monday
        {35, 2018, ymd(2018, 7, 2)},    {35, 2023, ymd(2023, 7, 1)},    // 1 July 2023 a Saturday
        {39, 2023, ymd(2023, 11, 10)},  {39, 2018, ymd(2018, 11, 12)},  // Saturday; Sunday
        {40, 2023, ymd(2023, 11, 11)},  {40, 2018, ymd(2018, 11, 12)},
        {43, 2021, ymd(2021, 6, 18)},   {43, 2022, ymd(2022, 6, 20)},
        {44, 2021, ymd(2021, 6, 19)},   {44, 2022, ymd(2022, 6, 20)},
        {24, 2024.7, ymd(2024, 12, 25)}, {24, 20000.5, ymd(20000, 12, 25)},
        {31, 1582, ymd(1582, 1, 1)},    {24, 20000, ymd(20000, 12, 25)},
        {22, 20000, ymd(20000, 12, 26)},
    };
    for (const Case& c : cases) {
        const double got = zholidat(c.code, c.year);
        EXPECT_EQ(got, c.want) << c.code << " " << c.year << ": " << show(got);
    }
}

TEST_F(Holidays, TwoDigitYearsExpandThroughTheCutoff) {
    // With cutoff 1926, a two-digit year below 26 goes to the 2000s and one of 26 or more to the
    // 1900s: 25 gives 2025 and 26 gives 1926.
    EXPECT_EQ(zholidat(24, 24), ymd(2024, 12, 25));  // cutoff 1926 when the option is unset
    EXPECT_EQ(zholidat(24, 25), ymd(1925 + 100, 12, 25));
    EXPECT_EQ(zholidat(24, 26), ymd(1926, 12, 25));
    EXPECT_EQ(zholiday("christmas", 9, 0), ymd(2000, 12, 25));
    // Moving the cutoff to 1950 moves the split to 50: 49 gives 2049, and 50 and 99 give 1950 and
    // 1999.
    host_.set_year_cutoff(1950);
    EXPECT_EQ(zholidat(24, 49), ymd(2049, 12, 25));
    EXPECT_EQ(zholidat(24, 50), ymd(1950, 12, 25));
    EXPECT_EQ(zholiday("CHRISTMAS", 9, 99), ymd(1999, 12, 25));
}

TEST_F(Holidays, MissingForUnknownCodesAndUnusableYears) {
    // Only codes 20..44 name holidays; every other code, including the largest unsigned value,
    // gives ordinary missing.
    const uint32_t bad_codes[] = {0, 19, 45, 100, 0xFFFFFFFFu};
    for (uint32_t code : bad_codes) {
        for (double y : {1960.0, 2024.0, 24.0}) {
            EXPECT_TRUE(is_ordinary_missing(zholidat(code, y))) << code << " " << y;
        }
    }
    // 100 and 999 are not two-digit years and fall below 1582, so they are rejected like any year
    // outside 1582..20000. Negative, non-finite and missing years, including a special missing,
    // also give ordinary missing.
    const double bad_years[] = {1581, 1581.9, 20001, 100, 999, -1, -0.5, missing(),
                                special_missing('A'), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), 1e300};
    for (uint32_t code = 20; code <= 44; ++code) {
        for (double y : bad_years) {
            EXPECT_TRUE(is_ordinary_missing(zholidat(code, y))) << code << " " << y;
        }
    }
    EXPECT_TRUE(is_ordinary_missing(zholiday("NOSUCHDAY", 9, 2024)));
    EXPECT_TRUE(is_ordinary_missing(zholiday("EASTER", 6, 1581)));
    EXPECT_TRUE(is_ordinary_missing(zholiday("EASTER", 6, missing())));
}

TEST_F(Holidays, EasterAgreesWithAnIndependentComputusInEveryYear) {
    // Checks each of the 18419 years from 1582 to 20000 against oudin_easter. ASSERT stops at the
    // first mismatch instead of reporting thousands.
    for (int32_t y = 1582; y <= 20000; ++y) {
        const MonthDay e = oudin_easter(y);
        const double got = zeaster(y);
        ASSERT_EQ(got, ymd(y, e.month, e.day)) << y << ": " << show(got);
        // A Sunday until the first year without its leap day; the computus
        // is kept as it stands after that.
        if (y < 4000) {
            ASSERT_EQ(zwekday(got), 1) << y;
        }
    }
    // The year is truncated, so 2025.9 gives Easter of 2025.
    EXPECT_EQ(zeaster(2025.9), ymd(2025, 4, 20));
    EXPECT_EQ(zeaster(20000.9), zeaster(20000));
    for (double y : {1581.0, 1581.99, 20001.0, -2024.0, 0.0, missing(), 1e19,
                     std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(is_ordinary_missing(zeaster(y))) << y;
    }
}

// n runs to 6 so that values past 5 are checked against the last-occurrence rule of nth.
TEST_F(Holidays, NthWeekdayMatchesAWalkOfTheMonth) {
    const int32_t years[] = {1582, 1600, 1900, 2000, 2023, 2024, 4000, 19999, 20000};
    for (int32_t y : years) {
        for (int32_t m = 1; m <= 12; ++m) {
            for (int32_t w = 1; w <= 7; ++w) {
                for (int32_t n = 1; n <= 6; ++n) {
                    const double got = znwdomon(w, n, m, y);
                    const double want = nth(y, m, w, n);
                    ASSERT_EQ(got, want) << y << "-" << m << " weekday " << w << " n " << n << ": "
                                         << show(got) << " want " << show(want);
                }
            }
        }
    }
}

TEST_F(Holidays, NthWeekdayEdges) {
    struct Case {
        int32_t weekday;
        double n, month, year;
        double want;
    };
    // n, month and year are doubles, so the cases can pass fractional and huge values. Fractions
    // are truncated, and any n of 5 or more, up to 1e300, gives the last occurrence.
    const Case cases[] = {
        {2, 7, 1, 2024, ymd(2024, 1, 29)},        // beyond 5: the last
        {2, 1e300, 1, 2024, ymd(2024, 1, 29)},
        {2, 5, 1, 2024, ymd(2024, 1, 29)},        // January 2024: five Mondays
        {2, 5, 2, 2024, ymd(2024, 2, 26)},        // February 2024: four
        {5, 5, 2, 2024, ymd(2024, 2, 29)},        // a leap day
        {4, 5, 12, 20000, ymd(20000, 12, 25)},    // last Wednesday of the range
        {3, 5, 12, 20000, ymd(20000, 12, 31)},    // the last day of the range
        {6, 1, 1, 1582, ymd(1582, 1, 1)},         // 1 January 1582 is a Friday
        {5, 1, 1, 1582, ymd(1582, 1, 7)},         // its week began in 1581
        {1, 1, 1, 2024.3, ymd(2024, 1, 7)},       // a fractional year counts whole
        {2, 5, 4.5, 2024, ymd(2024, 4, 29)},      // a fractional month counts whole
        {3, 2.9, 10, 2024, ymd(2024, 10, 8)},     // a fractional n counts whole
    };
    for (const Case& c : cases) {
        const double got = znwdomon(c.weekday, c.n, c.month, c.year);
        EXPECT_EQ(got, c.want) << c.weekday << " " << c.n << " " << c.month << " " << c.year << ": "
                               << show(got);
    }
    // The decision's example: the last Wednesday of December 20000.
    EXPECT_EQ(zwekday(znwdomon(4, 5, 12, 20000)), 4);
    EXPECT_EQ(znwdomon(4, 5, 12, 20000), nth(20000, 12, 4, 5));

    // Weekdays outside 1..7, months outside 1..12, years outside 1582..20000, missing arguments
    // and n = -1e300 all give ordinary missing; the want field is unused.
    const Case missing_cases[] = {
        {0, 1, 1, 2024, 0},  {8, 1, 1, 2024, 0},         {-1, 1, 1, 2024, 0},
        {2, missing(), 1, 2024, 0}, {2, 1, 13, 2024, 0},  {2, 1, 0, 2024, 0},
        {2, 1, missing(), 2024, 0}, {2, 1, 1, 1581, 0},   {2, 1, 1, 20001, 0},
        {2, 1, 1, missing(), 0},    {2, -1e300, 1, 2024, 0}, {2, 1, 1e300, 2024, 0},
    };
    for (const Case& c : missing_cases) {
        EXPECT_TRUE(is_ordinary_missing(znwdomon(c.weekday, c.n, c.month, c.year)))
            << c.weekday << " " << c.n << " " << c.month << " " << c.year;
    }
}

}  // namespace
}  // namespace kalends::testing
