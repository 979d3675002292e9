// The host calendar: its range, its leap rule and its epoch. Dates are day
// counts from 1 January 1960 (day 0); the calendar is the Gregorian one
// except that years divisible by 4000 are common years.
#pragma once

#include <cstdint>

#include "kalends/int_math.h"

namespace kalends {

inline constexpr int32_t kFirstYear = 1582;
inline constexpr int32_t kLastYear = 20000;
inline constexpr int32_t kFirstDay = -138061;  // 1 January 1582
inline constexpr int32_t kLastDay = 6589335;   // 31 December 20000

// The two-digit-year cutoff when no option or named value sets one.
inline constexpr int32_t kDefaultYearCutoff = 1926;

// Weekday index (0 Sunday .. 6 Saturday) of day 0: 1 January 1960 is a Friday.
inline constexpr int64_t kEpochWeekday = 5;
// Sundays are the days congruent to kSundayResidue modulo 7, Mondays the next ones.
inline constexpr int64_t kSundayResidue = -kEpochWeekday;
inline constexpr int64_t kMondayResidue = kSundayResidue + 1;
inline constexpr int64_t kMondayAfterSunday = kMondayResidue - kSundayResidue;

// Weekday index (0 Sunday .. 6 Saturday) of a day count.
constexpr int64_t weekday_index(int64_t day) { return floor_mod(day + kEpochWeekday, 7); }

// Divisible by 4 and either not by 100, or by 400 but not by 4000.
constexpr bool is_leap_year(int64_t y) {
    return y % 4 == 0 && (y % 100 != 0 || (y % 400 == 0 && y % 4000 != 0));
}

// A two-digit year (0..99) placed in the hundred years that begin at the cutoff year.
constexpr int64_t expand_two_digit_year(int64_t y, int64_t cutoff) {
    const int64_t e = floor_mod(cutoff, 100);
    return y + cutoff - e + (y < e ? 100 : 0);
}

// Day count of the day before 1 January of year y (y >= 1): day n of the
// year is days_before_year(y) + n.
inline constexpr int64_t kDaysBeforeYearOffset = 715875;  // cancels the days of years 1..1959
constexpr int64_t days_before_year(int64_t y) {
    const int64_t p = y - 1;
    return 365 * y + floor_div(p, 4) - floor_div(p, 100) + floor_div(p, 400) - floor_div(p, 4000) -
           kDaysBeforeYearOffset;
}

static_assert(weekday_index(0) == 5);
static_assert(days_before_year(1960) == -1);
static_assert(days_before_year(kFirstYear) + 1 == kFirstDay);
static_assert(days_before_year(kLastYear + 1) == kLastDay);

}  // namespace kalends
