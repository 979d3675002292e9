// Week dates, week-years, retail calendars and the actual/actual day count.
//
// Written once over a flavour F (see policies.h); the ISO week arithmetic and
// the actual/actual count use the plain Gregorian leap rule whatever the
// flavour's own calendar does with years divisible by 4000.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "kalends/calendar_limits.h"
#include "kalends/interval/policies.h"
#include "kalends/interval/units.h"
#include "kalends/interval_types.h"
#include "kalends/shell.h"

namespace kalends::interval {

// The calendar limits and integer helpers of calendar_limits.h and
// int_math.h, also under the names interval:: gave them.
using kalends::floor_div;
using kalends::floor_mod;
using kalends::kFirstDay;
using kalends::kLastDay;

// ---- Constants of the interval arithmetic ----
inline constexpr double kStepFuzz = 1e-12;
inline constexpr double kStepBound = 9007199254740992.0;  // 2^53
inline constexpr int64_t kOverflowGuard = 9007199248151657;
inline constexpr double kValueBound = 1.3407807929942597e152;
inline constexpr int64_t kSecondsPerDay = 86400;
inline constexpr int64_t kIsoIndexOffset = 101921;      // 1960 * 52 + 1
inline constexpr int64_t kFirstTargetYear = 1581;
// The ISO week arithmetic's bias: 4 modulo 7 (so that weeks run Monday to
// Sunday around their Thursday), large enough to keep its remainder positive.
inline constexpr int64_t kIsoWeekBias = 382;
inline constexpr int64_t kLastTargetYear = 20001;

// Whole weeks of the retail year before retail month k (entry k-1).
inline constexpr int32_t kRetailWeeks[3][12] = {
    {0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47},  // r445mon_index
    {0, 4, 9, 13, 17, 22, 26, 30, 35, 39, 43, 48},  // r454mon_index
    {0, 5, 9, 13, 18, 22, 26, 31, 35, 39, 44, 48},  // r544mon_index
};

// Status answers of the calendar routines.
inline constexpr int32_t kCalendarBadDate = -1;
inline constexpr int32_t kCalendarBadSelector = -2;

// Whole x taken as converted to t: the same bits, so that -0 is not one
// (it takes the other path, which answers 0). One integer comparison.
inline bool converts_exactly(double x, int64_t t) {
    return std::bit_cast<uint64_t>(static_cast<double>(t)) == std::bit_cast<uint64_t>(x);
}

// floor(x) as an integer; x must lie within +-2^62 (NaN excluded). A whole
// x, the usual case, is taken as converted: the test is a branch, not a
// fix-up that later arithmetic would wait for. Neither path calls out.
inline int64_t floor_to_int(double x) {
    const auto t = static_cast<int64_t>(x);
    if (converts_exactly(x, t)) [[likely]] return t;
    return t - (static_cast<double>(t) > x ? 1 : 0);
}

// floor(x) as a double, x within +-2^62 (NaN excluded). A whole x but -0
// is returned as it stands, so that what takes the result does not wait for
// a conversion.
inline double floor_value(double x) {
    const auto t = static_cast<int64_t>(x);
    if (converts_exactly(x, t)) [[likely]] return x;
    return static_cast<double>(floor_to_int(x));
}

// floor(x + kStepFuzz) as a double and as an integer, given x_fuzzed = x +
// kStepFuzz; both must lie within +-2^62. A whole x is its own answer: the
// fuzz never carries a whole number up to the next one.
inline double fuzzed_floor_value(double x, double x_fuzzed) {
    const auto t = static_cast<int64_t>(x);
    if (converts_exactly(x, t)) [[likely]] return x;
    return floor_value(x_fuzzed);
}
inline int64_t fuzzed_floor_to_int(double x, double x_fuzzed) {
    const auto t = static_cast<int64_t>(x);
    if (converts_exactly(x, t)) [[likely]] return t;
    return floor_to_int(x_fuzzed);
}

// floor_div for a positive divisor, with the usual periods (weeks, quarters,
// half years, years of months) divided by constants.
constexpr int64_t floor_div_period(int64_t a, int64_t p) {
    switch (p) {
        case 1: return a;
        case 3: return floor_div(a, 3);
        case 6: return floor_div(a, 6);
        case 7: return floor_div(a, 7);
        case 12: return floor_div(a, 12);
        default: return floor_div(a, p);
    }
}

// The overflow guard: true when n steps of `period` days could leave the
// exact integer range (G div |n| < period, without a division).
constexpr bool beyond_guard(int64_t n, int64_t period) {
    if (n == 0 || period <= 0) return false;
    const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    uint64_t product = 0;
    if (__builtin_mul_overflow(magnitude, static_cast<uint64_t>(period), &product)) return true;
    return product > static_cast<uint64_t>(kOverflowGuard);
}

inline bool is_special(double x, char letter) { return is_special_missing(x, letter); }

// Table row of a retail pattern (445, 454, 544), or -1.
constexpr int retail_row(int32_t pattern) {
    switch (pattern) {
        case 445: return 0;
        case 454: return 1;
        case 544: return 2;
        default: return -1;
    }
}

// Start-week table of a retail pattern, or null.
constexpr const int32_t* retail_table(int32_t pattern) {
    const int row = retail_row(pattern);
    return row < 0 ? nullptr : kRetailWeeks[row];
}

// Codes between DAY and WEEK that no interval family claims (WEEKDAY is 27).
constexpr bool is_unassigned_code(unsigned code) { return code == 26 || code == 28 || code == 29; }

// Retail pattern of each interval code, 0 for the ordinary calendar.
inline constexpr std::array<int16_t, 256> kRetailPatterns = [] {
    std::array<int16_t, 256> t{};
    for (unsigned c : {kIntR445Mon, kIntR445Qtr, kIntR445Yr}) t[c] = 445;
    for (unsigned c : {kIntR454Mon, kIntR454Qtr, kIntR454Yr}) t[c] = 454;
    for (unsigned c : {kIntR544Mon, kIntR544Qtr, kIntR544Yr}) t[c] = 544;
    return t;
}();

// Retail pattern of an interval code, 0 for the ordinary calendar.
constexpr int32_t retail_pattern(unsigned code) {
    return code < kRetailPatterns.size() ? kRetailPatterns[code] : 0;
}

// Seconds in the base unit of a time interval (SECOND, MINUTE, HOUR); 0 for
// any other code.
constexpr double time_unit_seconds(unsigned code) {
    switch (code) {
        case kIntSecond: return 1;
        case kIntMinute: return 60;
        case kIntHour: return 3600;
        default: return 0;
    }
}

constexpr bool gregorian_leap(int64_t y) {
    return floor_mod(y, 4) == 0 && (floor_mod(y, 100) != 0 || floor_mod(y, 400) == 0);
}

// Leap years among 1..y (negative y counts backwards, so that the difference
// of two calls counts the leap years of any range).
constexpr int64_t leap_years_through(int64_t y) {
    return floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400);
}

// Day of year (1 January = 1) by the Gregorian month lengths.
constexpr int64_t day_of_year(int64_t m, int64_t d, bool leap) {
    int64_t doy = 31 * (m - 1) + d;
    if (m > 2) doy -= floor_div(4 * m + 23, 10) - (leap ? 1 : 0);  // floor(0.4 m + 2.3)
    return doy;
}

struct ActActResult {
    int64_t days = 0;
    double fraction = 0;
};

// Actual days and actual/actual year fraction from the first date to the
// second. A first date after the second gives both answers negated.
constexpr ActActResult act_act(int64_t m1, int64_t d1, int64_t y1, int64_t m2, int64_t d2, int64_t y2) {
    const bool reversed = y1 != y2 ? y1 > y2 : (m1 != m2 ? m1 > m2 : d1 > d2);
    if (reversed) {
        ActActResult r = act_act(m2, d2, y2, m1, d1, y1);
        return {-r.days, -r.fraction};
    }
    int64_t common = 0;
    int64_t leap = 0;
    auto credit = [&](int64_t year, int64_t days) { (gregorian_leap(year) ? leap : common) += days; };
    const bool leap1 = gregorian_leap(y1);
    const bool leap2 = gregorian_leap(y2);
    if (y1 == y2) {
        credit(y1, day_of_year(m2, d2, leap2) - day_of_year(m1, d1, leap1));
    } else {
        credit(y1, (leap1 ? 366 : 365) - day_of_year(m1, d1, leap1) + 1);
        const int64_t between = y2 - y1 - 1;
        const int64_t leaps = leap_years_through(y2 - 1) - leap_years_through(y1);
        leap += 366 * leaps;
        common += 365 * (between - leaps);
        credit(y2, day_of_year(m2, d2, leap2) - 1);
    }
    return {common + leap, static_cast<double>(common) / 365.0 + static_cast<double>(leap) / 366.0};
}

// ---- Forward declarations of the stepping and counting templates ----
template <IntervalFlavour F>
double step(const typename F::Descriptor& d, double start, double n);
template <IntervalFlavour F>
double count(const typename F::Descriptor& d, double a, double b);

// A plain descriptor of an interval code (multiplier 1, no shift).
template <IntervalFlavour F>
typename F::Descriptor plain_descriptor(uint8_t code, Units units) {
    typename F::Descriptor d{};
    set_units(&d, units);
    d.code = code;
    d.multiplier = 1;
    return d;
}

// ISO weekday (1 Monday .. 7 Sunday) of a date from the flavour's weekday
// service, or 0 when the service does not answer 1..7.
template <IntervalFlavour F>
int32_t iso_weekday(double date) {
    const int32_t w = trunc32(F::weekday_of(date));  // 1 Sunday .. 7 Saturday
    if (w < 1 || w > 7) return 0;
    return w == 1 ? 7 : w - 1;
}

struct IsoWeek {
    int64_t year = -1;
    int64_t week = -1;
    int32_t weekday = -1;  // 1 Monday .. 7 Sunday
};

// Calendar year, day of year (0-based) and weekday (1 Sunday) of a date.
struct YearPosition {
    int64_t year = 0;
    int64_t elapsed = 0;
    int32_t weekday = 0;
};

template <IntervalFlavour F>
int32_t year_position(double date, YearPosition* out) {
    if (is_missing(date)) return kCalendarBadDate;
    int32_t m = 0, d = 0, y = 0;
    if (F::split(date, &m, &d, &y) != 0) return kCalendarBadDate;
    const int32_t w = trunc32(F::weekday_of(date));
    if (w < 1 || w > 7) return kCalendarBadDate;
    out->year = y;
    out->elapsed = day_of_year(m, d, gregorian_leap(y)) - 1;
    out->weekday = w;
    return 0;
}

// ISO 8601 year, week and weekday of a date (the "V" scheme).
template <IntervalFlavour F>
int32_t iso_week(double date, IsoWeek* out) {
    YearPosition p;
    if (int32_t status = year_position<F>(date, &p)) return status;
    const int64_t d = p.weekday - 1;  // 0 Sunday .. 6 Saturday
    auto t = [d](int64_t x) { return x - floor_mod(x - d + kIsoWeekBias, 7) + 3; };
    int64_t year = p.year;
    int64_t T = t(p.elapsed);
    if (T < 0) {
        year = p.year - 1;
        T = t(p.elapsed + 365 + (gregorian_leap(year) ? 1 : 0));
    } else {
        const int64_t T2 = t(p.elapsed - 365 - (gregorian_leap(p.year) ? 1 : 0));
        if (T2 >= 0) {
            year = p.year + 1;
            T = T2;
        }
    }
    out->year = year;
    out->week = floor_div(T, 7) + 1;
    out->weekday = d == 0 ? 7 : static_cast<int32_t>(d);
    return 0;
}

// zidywdd: week number of a date under scheme U (Sunday weeks from the first
// Sunday), W (the same with Monday) or V (ISO 8601). Outputs are -1 until set.
template <IntervalFlavour F>
int32_t week_split(const typename F::Char* scheme, double* year, double* week, double* weekday,
                   double date) {
    double y = -1, k = -1, w = -1;
    int32_t status = kCalendarBadSelector;
    const auto letter = scheme != nullptr ? scheme[0] : 0;
    if (letter == 'V') {
        IsoWeek iso;
        status = iso_week<F>(date, &iso);
        if (status == 0) {
            y = static_cast<double>(iso.year);
            k = static_cast<double>(iso.week);
            w = iso.weekday;
        }
    } else {
        YearPosition p;
        status = year_position<F>(date, &p);
        if (status == 0) {
            y = static_cast<double>(p.year);
            const auto e = static_cast<double>(p.elapsed);
            if (letter == 'U') {
                k = (e - (p.weekday - 1) + 7) / 7;
                w = p.weekday;
            } else if (letter == 'W') {
                k = (e - ((p.weekday + 5) % 7) + 7) / 7;
                w = p.weekday == 1 ? 7 : p.weekday - 1;
            } else {
                status = kCalendarBadSelector;
            }
        }
    }
    if (year) *year = y;
    if (week) *week = k;
    if (weekday) *weekday = w;
    return status;
}

// ziddywd: date of an ISO week date; weeks and weekdays out of range extrapolate.
template <IntervalFlavour F>
double iso_date(int64_t year, int64_t week, int64_t weekday) {
    if (year < INT32_MIN || year > INT32_MAX) return missing();
    const double jan4 = F::mdy(1, 4, static_cast<int32_t>(year));
    if (is_missing(jan4)) return missing();
    const int32_t i = iso_weekday<F>(jan4);
    if (i == 0) return missing();
    return jan4 + static_cast<double>(1 - i) + 7.0 * (static_cast<double>(week) - 1.0) +
           (static_cast<double>(weekday) - 1.0);
}

// The Sunday on or before 4 January of a year, or missing.
template <IntervalFlavour F>
double week_year_first_sunday(int64_t year) {
    if (year < INT32_MIN || year > INT32_MAX) return missing();
    const double jan4 = F::mdy(1, 4, static_cast<int32_t>(year));
    if (is_missing(jan4)) [[unlikely]] {
        // The year after the calendar's last: its 4 January lies beyond the
        // day range, but the Sunday before it may not (it ends the last
        // week-year of the range).
        if (year - 1 < INT32_MIN) return missing();
        const double dec31 = F::mdy(12, 31, static_cast<int32_t>(year - 1));
        if (is_missing(dec31)) return missing();
        const int64_t day = trunc64(dec31) + 4;
        const int64_t sunday = day - weekday_index(day);
        return sunday <= kLastDay ? static_cast<double>(sunday) : missing();
    }
    return step<F>(plain_descriptor<F>(kIntWeek, Units::kDays), jan4, 0);
}

// ziddywds: date of a Sunday-based week-year date (weeks start on Sunday;
// week 1 holds 4 January), or missing.
template <IntervalFlavour F>
double week_year_date(int64_t year, int64_t week, int64_t weekday) {
    if (weekday < 1 || weekday > 7 || week < 1 || week > 53) return missing();
    const double s1 = week_year_first_sunday<F>(year);
    if (is_missing(s1)) return missing();
    const double result = s1 + static_cast<double>(7 * (week - 1) + (weekday - 1));
    if (result > kLastDay) return missing();
    if (week == 53) {
        const double s2 = week_year_first_sunday<F>(year + 1);
        if (is_missing(s2) || !(result < s2)) return missing();
    }
    return result;
}

// zintyrse: start of the Sunday-based week-year holding a date, its year and
// the start of the next one. Missing (year -1) when the date has no year.
template <IntervalFlavour F>
double week_year_start(int32_t* year_out, double* next_out, double date) {
    int32_t year = -1;
    double next = missing();
    double start = missing();
    const double yd = F::year_of(date);
    if (!is_missing(yd)) {
        const int64_t Y = trunc32(yd);
        const double sY = week_year_date<F>(Y, 1, 1);
        if (!is_missing(sY)) {
            int64_t y = Y;
            double s = sY, n = missing();
            if (date < sY) {
                y = Y - 1;
                s = week_year_date<F>(Y - 1, 1, 1);
                n = sY;
            } else {
                n = week_year_date<F>(Y + 1, 1, 1);
                if (!is_missing(n) && !(date < n)) {
                    y = Y + 1;
                    s = n;
                    n = week_year_date<F>(Y + 2, 1, 1);
                }
            }
            if (!is_missing(s) && !is_missing(n) && y >= INT32_MIN && y <= INT32_MAX) {
                year = static_cast<int32_t>(y);
                next = n;
                start = s;
            }
        }
    }
    if (year_out) *year_out = year;
    if (next_out) *next_out = next;
    return start;
}

// zidywdds: Sunday-based week-year, week and weekday (1 Sunday) of a date.
// Mode 1 makes a week 53 week 1 of the next week-year, mode 52 folds it into
// week 52, any other mode keeps it. Outputs are -1 when the date has no week.
template <IntervalFlavour F>
int32_t week_year_split(int32_t mode, double* year_out, double* week_out, double* weekday_out,
                        double date) {
    double year = -1, week = -1, weekday = -1;
    int32_t status = kCalendarBadDate;
    int32_t y = -1;
    double next = 0;
    const double start = week_year_start<F>(&y, &next, date);
    if (!is_missing(start)) {
        const double k = count<F>(plain_descriptor<F>(kIntWeek, Units::kDays), start, date);
        if (!is_missing(k)) {
            status = 0;
            year = y;
            week = k + 1;
            if (mode == 1 && week == 53) {
                year = y + 1.0;
                week = 1;
            } else if (mode == 52 && week > 52) {
                week = 52;
            }
            weekday = static_cast<double>(floor_mod(trunc64(std::floor(date - start)), 7) + 1);
        }
    }
    if (year_out) *year_out = year;
    if (week_out) *week_out = week;
    if (weekday_out) *weekday_out = weekday;
    return status;
}

// zidmdydf: retail (pattern 445, 454, 544) or ordinary (pattern 0) month, day
// of month and year of a date. Another pattern gives -2 with only the year set.
template <IntervalFlavour F>
int32_t retail_split(int32_t* month_out, int32_t* day_out, int32_t* year_out, int32_t pattern,
                     double date) {
    int32_t month = 0, day = 0, year = 0;
    int32_t status = 0;
    if (pattern == 0) {
        status = is_missing(date) ? kCalendarBadDate : F::split(date, &month, &day, &year);
    } else {
        IsoWeek iso;
        status = iso_week<F>(date, &iso);
        if (status == 0) {
            year = static_cast<int32_t>(iso.year);
            const int32_t* table = retail_table(pattern);
            if (table == nullptr) {
                status = kCalendarBadSelector;
            } else {
                int32_t k = 1;
                while (k < 12 && table[k] < iso.week) ++k;
                month = k;
                day = iso.weekday + 7 * static_cast<int32_t>(iso.week - 1 - table[k - 1]);
            }
        }
    }
    if (status == 0 || status == kCalendarBadSelector) {
        if (year_out) *year_out = year;
    }
    if (status == 0) {
        if (month_out) *month_out = month;
        if (day_out) *day_out = day;
    }
    return status;
}

}  // namespace kalends::interval
