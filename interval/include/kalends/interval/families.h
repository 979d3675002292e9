// The classification of an interval descriptor that stepping and counting
// share: its family, the route its whole days take, and for the families of
// whole days the period and origin of its boundaries. A new family is added
// here once and handled in both step_days and count_days.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "kalends/calendar_limits.h"
#include "kalends/int_math.h"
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

// Multiplier 1 (or 0, taken as 1) and no shift: the period of the interval
// code itself. Where the shift follows the multiplier, as in the host's
// descriptor, one load tests both.
template <class D>
inline bool plain_period(const D& d) {
    if constexpr (std::is_standard_layout_v<D> && offsetof(D, shift) == offsetof(D, multiplier) + 4 &&
                  sizeof(d.multiplier) == 4 && sizeof(d.shift) == 4) {
        uint64_t both = 0;  // multiplier in the low half, shift in the high half
        std::memcpy(&both, reinterpret_cast<const char*>(&d) + offsetof(D, multiplier), sizeof both);
        if constexpr (std::endian::native == std::endian::little) return both <= 1;
    }
    return d.multiplier >= 0 && d.multiplier <= 1 && d.shift == 0;
}

// How stepping and counting take the whole days of an interval code: the
// day grids and the ordinary calendar's months, quarters, half years and
// years by closed forms of their own, the other date codes by step_days and
// count_days; codes outside the date range have no whole days.
enum class Route : uint8_t {
    kNotDate,
    kGeneral,
    kDayGrid,  // DAY, WEEK, WEEKV
    kMonths,   // MONTH, QTR, SEMIYEAR, YEAR
};

struct DateRoute {
    Route route = Route::kNotDate;
    uint8_t months = 0;  // kMonths: months per interval at multiplier 1
};

inline constexpr std::array<DateRoute, 256> kDateRoutes = [] {
    std::array<DateRoute, 256> t{};
    for (unsigned c = 0; c < t.size(); ++c)
        if (is_date_code(c)) t[c].route = Route::kGeneral;
    for (unsigned c : {kIntDay, kIntWeek, kIntWeekV}) t[c].route = Route::kDayGrid;
    for (auto [c, months] : {std::pair{kIntMonth, 1}, {kIntQtr, 3}, {kIntSemiyear, 6}, {kIntYear, 12}})
        t[c] = {Route::kMonths, static_cast<uint8_t>(months)};
    return t;
}();

constexpr DateRoute date_route(unsigned code) { return kDateRoutes[code & 0xFFu]; }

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

// The interval of a grid holding the whole day x: floor((x - origin) /
// period), for x in the day range and an origin of a descriptor. Days are
// their own index; weeks whose origin lies near day 0, the usual case, add
// whole weeks to make the numerator positive and below 2^24 and divide it
// by a multiplication, with no correction for the sign.
inline constexpr int64_t kNearOrigin = int64_t{1} << 20;
inline constexpr int64_t kWeeksAdded = int64_t{1} << 18;
static_assert(int64_t{kFirstDay} - kNearOrigin + 7 * kWeeksAdded >= 0);
static_assert(int64_t{kLastDay} + kNearOrigin + 7 * kWeeksAdded < int64_t{1} << 24);

// x / 7 for 0 <= x < 2^24 by one multiplication: the multiplier exceeds
// 2^35 / 7 by 3 / 7, so the product exceeds x / 7 by less than 1 / 7.
constexpr int64_t divide_by_7(int64_t x) {
    constexpr uint64_t kMagic = ((uint64_t{1} << 35) + 6) / 7;
    static_assert(kMagic * 7 - (uint64_t{1} << 35) == 3 && 3 * (uint64_t{1} << 24) < (uint64_t{1} << 35) / 7);
    return static_cast<int64_t>((static_cast<uint64_t>(x) * kMagic) >> 35);
}

constexpr int64_t grid_index(int64_t x, const DayGrid& g) {
    if (g.period == 1) return x - g.origin;
    if (g.period == 7 && g.origin >= -kNearOrigin && g.origin <= kNearOrigin)
        return divide_by_7(x - g.origin + 7 * kWeeksAdded) - kWeeksAdded;
    return floor_div(x - g.origin, g.period);
}

static_assert([] {
    for (int64_t origin : {-kNearOrigin - 1, -kNearOrigin, int64_t{-5}, int64_t{-4}, int64_t{3}, kNearOrigin,
                           int64_t{-2147483653}, int64_t{2147483647}})
        for (int64_t x0 : {int64_t{kFirstDay}, int64_t{-8}, int64_t{kLastDay} - 7})
            for (int64_t x = x0; x < x0 + 8; ++x)
                if (grid_index(x, {7, origin}) != floor_div(x - origin, 7)) return false;
    return true;
}());

}  // namespace kalends::interval
