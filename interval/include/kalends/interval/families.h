// The classification of an interval descriptor that stepping and counting
// share: its family, and for the families of whole days the period and
// origin of its boundaries. A new family is added here once and handled in
// both step_days and count_days.
#pragma once

#include <array>
#include <cstdint>

#include "kalends/calendar_limits.h"
#include "kalends/interval_types.h"

namespace kalends::interval {

enum class Family : uint8_t {
    kUnassigned,  // no family: the codes between the others, and those above CUSTOM
    kNone,        // NONE
    kObs,         // OBS: observation numbers
    kTime,        // SECOND, MINUTE, HOUR
    kDays,        // DAY, WEEK, WEEKV: fixed periods of days
    kWeekday,     // WEEKDAY: periods of working days
    kYearV,       // YEARV: ISO years
    kMonths,      // TENDAY, SEMIMONTH, months, quarters, half years, years and their retail forms
    kCustom,      // CUSTOM: boundaries from a table
};

inline constexpr std::array<Family, 256> kFamilies = [] {
    std::array<Family, 256> t{};
    t[kIntNone] = Family::kNone;
    t[kIntObs] = Family::kObs;
    for (unsigned c : {kIntSecond, kIntMinute, kIntHour}) t[c] = Family::kTime;
    for (unsigned c : {kIntDay, kIntWeek, kIntWeekV}) t[c] = Family::kDays;
    t[kIntWeekday] = Family::kWeekday;
    t[kIntYearV] = Family::kYearV;
    for (unsigned c : {kIntTenday, kIntSemimonth, kIntMonth, kIntR445Mon, kIntR454Mon, kIntR544Mon, kIntQtr,
                       kIntR445Qtr, kIntR454Qtr, kIntR544Qtr, kIntSemiyear, kIntYear, kIntR445Yr, kIntR454Yr,
                       kIntR544Yr})
        t[c] = Family::kMonths;
    t[kIntCustom] = Family::kCustom;
    return t;
}();

constexpr Family family_of(unsigned code) { return kFamilies[code & 0xFFu]; }

// Codes of the date range: DAY up to (not including) CUSTOM, the unassigned
// codes among them included. Their dates are whole days.
constexpr bool is_date_code(unsigned code) { return code >= kIntDay && code < kIntCustom; }

// A descriptor's multiplier as stepping and counting use it: at least 1.
template <class D>
constexpr int64_t multiplier_of(const D& d) {
    return d.multiplier < 1 ? 1 : d.multiplier;
}

// Boundaries of a DAY, WEEK or WEEKV interval: the days congruent to origin
// modulo period (WEEK weeks begin on Sunday, WEEKV weeks on Monday, each
// moved on by the shift).
struct DayGrid {
    int64_t period;
    int64_t origin;
};
constexpr DayGrid day_grid(unsigned code, int64_t m, int64_t s) {
    if (code == kIntDay) return {m, s};
    return {7 * m, s + (code == kIntWeek ? kSundayResidue : kMondayResidue)};
}

}  // namespace kalends::interval
