// Interval stepping: the beginning of the interval n intervals from the one
// holding a start value. Closed form for every family; no allocation.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "kalends/interval/families.h"
#include "kalends/interval/policies.h"
#include "kalends/interval/units.h"
#include "kalends/interval/week_dates.h"

namespace kalends::interval {

// ---- WEEKDAY ----

// A weekend pattern: the flags of a descriptor and its working-day count,
// taken from the flags themselves (0 when every day is a weekend day).
template <class D>
struct WeekPattern {
    bool weekend[7];
    int64_t working = 0;

    explicit WeekPattern(const D& d) {
        for (int i = 0; i < 7; ++i) {
            weekend[i] = d.weekend[i] != 0;
            working += weekend[i] ? 0 : 1;
        }
    }

    static int64_t index_of(int64_t day) { return weekday_index(day); }  // 0 Sunday

    // The last working day not after day; *w receives its weekday index.
    int64_t back_to_working(int64_t day, int64_t* w) const {
        int64_t i = index_of(day);
        while (weekend[i]) {
            i = (i + 6) % 7;
            --day;
        }
        *w = i;
        return day;
    }

    // Working days numbered consecutively; day must be a working day.
    int64_t ordinal(int64_t day) const {
        const int64_t q = floor_div(day, 7);
        int64_t k = working * q;
        for (int64_t j = 1; j <= day - 7 * q; ++j) k += weekend[(j + kEpochWeekday) % 7] ? 0 : 1;
        return k;
    }

    // Moves a working day (weekday index w) by steps working days, either way.
    int64_t advance(int64_t day, int64_t w, int64_t steps) const {
        day += 7 * floor_div(steps, working);
        for (int64_t r = floor_mod(steps, working); r > 0; --r) {
            do {
                w = (w + 1) % 7;
                ++day;
            } while (weekend[w]);
        }
        return day;
    }
};

// WEEKDAY stepping on whole days; m is at least 1. False when refused.
template <IntervalFlavour F>
bool weekday(const typename F::Descriptor& d, int64_t day, int64_t n, int64_t m, int64_t s,
             int64_t* out) {
    const WeekPattern<typename F::Descriptor> p(d);
    if (p.working == 0) return false;
    if (beyond_guard(n, m)) return false;
    int64_t w = 0;
    day = p.back_to_working(day, &w);
    int64_t steps = n * m;
    if (m > 1) {
        // Groups of m working days begin at the ordinals congruent to s.
        const int64_t shift = s != 0 ? m - s : 0;
        steps -= floor_mod(p.ordinal(day) + shift, m);
    }
    *out = p.advance(day, w, steps);
    return true;
}

// ---- Month-based families ----

struct MonthBase {
    int64_t per_year;  // base units per year
    int64_t longest;   // longest base unit in days
    int64_t months;    // base units per period for m = 1
};

// Base units of the month-based codes (per_year 0: not month-based).
struct MonthUnit {
    uint8_t per_year = 0;
    uint8_t longest = 0;
    uint8_t months = 0;
};
inline constexpr std::array<MonthUnit, 256> kMonthUnits = [] {
    std::array<MonthUnit, 256> t{};
    t[kIntTenday] = {36, 11, 1};
    t[kIntSemimonth] = {24, 16, 1};
    for (unsigned c : {kIntMonth, kIntR445Mon, kIntR454Mon, kIntR544Mon}) t[c] = {12, 31, 1};
    for (unsigned c : {kIntQtr, kIntR445Qtr, kIntR454Qtr, kIntR544Qtr}) t[c] = {12, 31, 3};
    t[kIntSemiyear] = {12, 31, 6};
    for (unsigned c : {kIntYear, kIntR445Yr, kIntR454Yr, kIntR544Yr}) t[c] = {12, 31, 12};
    return t;
}();

// Base unit of a month-based code; false for a code that is not one.
constexpr bool month_base(unsigned code, MonthBase* b) {
    if (code >= kMonthUnits.size() || kMonthUnits[code].per_year == 0) return false;
    const MonthUnit& u = kMonthUnits[code];
    *b = {u.per_year, u.longest, u.months};
    return true;
}

// Base index of a (year, month, day of month) in the units of a month-based code.
constexpr int64_t month_base_index(unsigned code, int64_t year, int64_t month, int64_t dom) {
    const int64_t M = 12 * (year - 1960) + (month - 1);
    if (code == kIntTenday) return 3 * M + (dom > 10) + (dom > 20);
    if (code == kIntSemimonth) return 2 * M + (dom > 15);
    return M;
}

// A date as the split services give it.
struct SplitDate {
    int32_t month = 0;
    int32_t day = 0;
    int32_t year = 0;
};

// Periods of P whole months where P divides 12 (1, 2, 3, 4, 6, 12): a month's
// place in such a period comes from its place in the year, a small number
// divided by a reciprocal, instead of a signed division of a month count.
struct YearDivisor {
    int64_t per_year = 0;     // 12 / P; 0 when P does not divide 12
    uint32_t reciprocal = 0;  // 2^16 / P + 1
    int64_t period = 0;       // P
};
inline constexpr std::array<YearDivisor, 13> kYearDivisors = [] {
    std::array<YearDivisor, 13> t{};
    for (uint32_t p : {1u, 2u, 3u, 4u, 6u, 12u}) t[p] = {12 / p, (1u << 16) / p + 1, p};
    return t;
}();
inline constexpr int64_t kYearDivisorRange = 24;  // quotients of 0..23 are exact

constexpr int64_t small_quotient(int64_t x, const YearDivisor& p) {
    return (static_cast<uint32_t>(x) * p.reciprocal) >> 16;
}

// The divisor of a month-count period P that divides 12, else null.
constexpr const YearDivisor* divisor_of_year(int64_t P) {
    if (P < 1 || P > 12 || kYearDivisors[P].per_year == 0) return nullptr;
    return &kYearDivisors[P];
}

// floor(x / P) for the period of a year divisor: the usual x, a month's
// place in the year moved by a shift within the period, by the reciprocal.
constexpr int64_t year_part_quotient(int64_t x, const YearDivisor& p) {
    if (x >= 0 && x < kYearDivisorRange) [[likely]] return small_quotient(x, p);
    return floor_div(x, p.period);
}

static_assert([] {
    for (int64_t p = 1; p <= 12; ++p) {
        if (kYearDivisors[p].per_year == 0) continue;
        for (int64_t x = 0; x < kYearDivisorRange; ++x)
            if (small_quotient(x, kYearDivisors[p]) != x / p) return false;
    }
    return true;
}());

// The year divisor of a month-count period P with its offset `shift`, when
// P divides 12, shift lies in 0..P-1 and the month is 1..12; else null.
constexpr const YearDivisor* year_divisor(int64_t P, int64_t shift, int64_t month) {
    if (shift < 0 || shift >= P || month < 1 || month > 12) return nullptr;
    return divisor_of_year(P);
}

// Month-based stepping of a whole day; false when refused.
template <IntervalFlavour F>
[[gnu::always_inline]] inline bool yearbase(unsigned code, int64_t n, int64_t m, int64_t s, int64_t day, double* out) {
    MonthBase b{};
    if (!month_base(code, &b)) {
        if constexpr (F::kTrace) F::trace("zintnx2: yearbase: bad intcode=%i", static_cast<int>(code));
        return false;
    }
    const int32_t pattern = retail_pattern(code);
    int32_t month = 0, dom = 0, year = 0;
    // The ordinary calendar is the flavour's own split.
    const int32_t status = pattern == 0 ? F::split(static_cast<double>(day), &month, &dom, &year)
                                        : retail_split<F>(&month, &dom, &year, pattern, static_cast<double>(day));
    if (status != 0) return false;
    const int64_t P = b.months * m;
    if (beyond_guard(n, b.longest * P)) return false;
    const int64_t shift = s != 0 ? P - s : 0;
    // The target is base unit T = P * (n + floor((I + shift) / P)) - shift
    // (I + n when P is 1), split into years and a unit r of its year.
    int64_t years = 0, r = 0, T = 0;
    const YearDivisor* q = b.per_year == 12 ? year_divisor(P, shift, month) : nullptr;
    if (q != nullptr) {
        // With I = 12 (year - 1960) + month - 1 and P dividing 12,
        // T = 12 (year - 1960) + P k - shift + P n, k = (month - 1 + shift) / P.
        // The whole years of P n are taken apart first, off the path that
        // waits for the split; what is left is v - 12 with v in 1..34.
        const int64_t Pn = P * n;
        const int64_t n_years = floor_div(Pn, 12);
        const int64_t v = (Pn - 12 * n_years) + P * small_quotient(month - 1 + shift, *q) - shift + 12;
        const int64_t carry = static_cast<int64_t>(static_cast<uint64_t>(v) / 12);
        years = (year - 1960) + n_years + carry - 1;
        r = v - 12 * carry;
    } else {
        const int64_t I = month_base_index(code, year, month, dom);
        T = P == 1 ? I + n : P * (n + floor_div_period(I + shift, P)) - shift;
        // Constant divisors: this split is on every month-based step.
        switch (b.per_year) {
            case 12: years = floor_div(T, 12); break;
            case 24: years = floor_div(T, 24); break;
            default: years = floor_div(T, 36); break;
        }
        r = T - years * b.per_year;
    }
    const int64_t target_year = 1960 + years;
    if (target_year < kFirstTargetYear || target_year > kLastTargetYear) return false;
    int64_t tm = r + 1, td = 1;
    if (code == kIntTenday) {
        tm = r / 3 + 1;
        td = 1 + 10 * (r % 3);
    } else if (code == kIntSemimonth) {
        tm = r / 2 + 1;
        td = (T % 2 == 0) ? 1 : 16;
    }
    if (pattern == 0) {
        *out = F::mdy(static_cast<int32_t>(tm), static_cast<int32_t>(td), static_cast<int32_t>(target_year));
    } else {
        const int32_t* table = retail_table(pattern);
        if (table == nullptr || tm < 1 || tm > 12) return false;
        *out = iso_date<F>(target_year, table[tm - 1] + 1, 1);
    }
    return !is_missing(*out);
}

// ---- ISO years ----

template <IntervalFlavour F>
bool yearv(int64_t day, int64_t n, int64_t m, int64_t s, double* out) {
    IsoWeek iso;
    if (iso_week<F>(static_cast<double>(day), &iso) != 0) return false;
    const int64_t week = floor_mod(s, 52) + 1;
    int64_t u = iso.year - floor_mod(iso.year - 1960, m) + floor_div(s, 52);
    if (u > iso.year || (u == iso.year && week > iso.week)) u -= m;
    // Any step the guard refuses would leave the years of the day range.
    if (beyond_guard(n, m)) return false;
    const int64_t target = u + m * n;
    if (target < kFirstTargetYear || target > kLastTargetYear) return false;
    *out = iso_date<F>(target, week, 1);
    return !is_missing(*out);
}

// ---- Date families ----

// More steps than this of any day grid leave the day range, which holds
// fewer days: they are refused before any product is formed.
inline constexpr int64_t kGridStepLimit = int64_t{1} << 24;
static_assert(kGridStepLimit - 1 > kLastDay - kFirstDay);

// DAY, WEEK and WEEKV: the day `steps` periods on from the whole day `day`
// of the range; false when refused. Small enough to sit on the caller's path.
[[gnu::always_inline]] inline bool step_day_grid(unsigned code, int64_t m, int64_t s, int64_t day, int64_t steps,
                                                 double* out) {
    if (steps <= -kGridStepLimit || steps >= kGridStepLimit) return false;
    const DayGrid g = day_grid(code, m, s);
    const int64_t r = g.origin + g.period * (steps + grid_index(day, g));
    if (r < kFirstDay || r > kLastDay) return false;
    *out = static_cast<double>(r);
    return true;
}

// The day n intervals of a date family on from the whole day `day`, or missing.
template <IntervalFlavour F>
[[gnu::noinline]] double step_days(const typename F::Descriptor& d, unsigned code, int64_t day, int64_t steps) {
    const int64_t m = multiplier_of(d);
    const int64_t s = d.shift;
    double result = 0;
    switch (family_of(code)) {
        case Family::kDays:
            if (!step_day_grid(code, m, s, day, steps, &result)) return missing();
            break;
        case Family::kWeekday: {
            int64_t out = 0;
            if (!weekday<F>(d, day, steps, m, s, &out)) return missing();
            result = static_cast<double>(out);
            break;
        }
        case Family::kYearV:
            if (!yearv<F>(day, steps, m, s, &result)) return missing();
            break;
        default:
            if (is_unassigned_code(code)) {
                if constexpr (F::kTrace) F::trace("zintnx2: bad intcode=%i", static_cast<int>(code));
                return missing();
            }
            [[fallthrough]];  // yearbase traces any other code it does not know
        case Family::kMonths:
            if (!yearbase<F>(code, steps, m, s, day, &result)) return missing();
            break;
    }
    if (!(result >= kFirstDay && result <= kLastDay)) return missing();
    return result;
}

// ---- The ordinary calendar's months ----

// Steps of months beyond this leave the year range whatever the period.
inline constexpr int64_t kMonthStepLimit = int64_t{1} << 20;

// The first day of month `month` (0-based) of `year`, or missing when the
// year lies outside the years of the range.
template <IntervalFlavour F>
[[gnu::always_inline]] inline double first_of_month(int64_t year, int64_t month) {
    if (year < kFirstTargetYear || year > kLastTargetYear) return missing();
    const double r = F::mdy(static_cast<int32_t>(month + 1), 1, static_cast<int32_t>(year));
    if (!(r >= kFirstDay && r <= kLastDay)) return missing();
    return r;
}

// The first day of the month `target`, counted from January of year 0, or
// missing when it lies outside the years of the range.
template <IntervalFlavour F>
[[gnu::always_inline]] inline double month_start(int64_t target) {
    if (target < 0) return missing();
    const auto year = static_cast<int64_t>(static_cast<uint64_t>(target) / 12);
    return first_of_month<F>(year, target - 12 * year);
}

// MONTH, QTR, SEMIYEAR and YEAR (`months` months at multiplier 1) from the
// whole day `day` of the range, given as a double. Where the period P
// divides 12, the interval of month I = 12 year + month - 1 is
// floor((I + shift) / P), that is (12 / P) year + floor((month - 1 + shift)
// / P); the target, counted in months from January of year 0, is positive
// for every year of the range. Any other period, and any step that long, by
// step_days.
template <IntervalFlavour F>
[[gnu::noinline]] double step_months(const typename F::Descriptor& d, unsigned code, int64_t months, double day,
                                     int64_t n) {
    const YearDivisor* q = divisor_of_year(months * multiplier_of(d));
    if (q == nullptr || n <= -kMonthStepLimit || n >= kMonthStepLimit)
        return step_days<F>(d, code, static_cast<int64_t>(day), n);
    SplitDate s;
    if (F::split(day, &s.month, &s.day, &s.year) != 0) return missing();
    const int64_t P = q->period;
    const int64_t shift = d.shift != 0 ? P - d.shift : 0;
    return month_start<F>(12 * int64_t{s.year} + P * (year_part_quotient(s.month - 1 + shift, *q) + n) - shift);
}

// step_months at multiplier 1 with no shift, for fewer than kMonthStepLimit
// steps: the period is Months months (1, 3, 6 or 12, dividing 12), and the
// target is Months n months on from the first month of the start's period.
// The years and months of Months n do not wait for the split, so that
// between the split and the date of the target there is little more than an
// addition: years step by years, and the other periods carry a month past
// December into the year. Nothing is kept across the split but the step.
template <IntervalFlavour F, int64_t Months>
[[gnu::noinline]] double step_whole_months(double day, int64_t n) {
    SplitDate s;
    if (F::split(day, &s.month, &s.day, &s.year) != 0) return missing();
    const auto x = static_cast<uint64_t>(s.month - 1);
    int64_t year = 0, month = 0;  // month 0-based
    if (x >= 12) [[unlikely]] {   // a month the split should not give: the month count as it stands
        const int64_t target = 12 * int64_t{s.year} + Months * (floor_div(s.month - 1, Months) + n);
        year = floor_div(target, 12);
        month = target - 12 * year;
    } else if constexpr (Months == 12) {
        year = int64_t{s.year} + n;
    } else {
        const int64_t step = Months * n;
        const int64_t step_years = floor_div(step, 12);
        month = static_cast<int64_t>(x - x % Months) + (step - 12 * step_years);  // 0..22
        const int64_t carry = month >= 12 ? 1 : 0;
        year = int64_t{s.year} + step_years + carry;
        month -= 12 * carry;
    }
    return first_of_month<F>(year, month);
}

// ---- zintnx2 ----

// A result that is not finite is the missing value.
inline double finite_or_missing(double x) { return std::isfinite(x) ? x : missing(); }

template <IntervalFlavour F>
[[gnu::noinline]] double step_values(const typename F::Descriptor& d, double start, double n);

// zintnx2. The dates of the day grids are stepped here, on a path that saves
// no registers; other dates go to step_months or step_days and every other
// value to step_values.
template <IntervalFlavour F>
double step(const typename F::Descriptor& d, double start, double n) {
    const unsigned code = static_cast<uint8_t>(d.code);
    const DateRoute route = date_route(code);
    if (route.route == Route::kNotDate || units_of(d) != Units::kDays) return step_values<F>(d, start, n);
    // A missing, infinite or out-of-range start or step fails these tests
    // and gives missing, as for every code but CUSTOM. Whole day counts come
    // without floating-point floors.
    const double start_fuzzed = start + kStepFuzz;
    if (!(start_fuzzed >= kFirstDay && start_fuzzed < static_cast<double>(kLastDay + 1))) return missing();
    if (!(std::fabs(n) <= kStepBound)) return missing();
    const int64_t steps = fuzzed_floor_to_int(n, n + kStepFuzz);
    if (route.route == Route::kMonths) {
        const double day = fuzzed_floor_value(start, start_fuzzed);
        if (plain_period(d) && steps > -kMonthStepLimit && steps < kMonthStepLimit) [[likely]] {
            switch (route.months) {
                case 1: return step_whole_months<F, 1>(day, steps);
                case 3: return step_whole_months<F, 3>(day, steps);
                case 6: return step_whole_months<F, 6>(day, steps);
                default: return step_whole_months<F, 12>(day, steps);
            }
        }
        return step_months<F>(d, code, route.months, day, steps);
    }
    const int64_t day = fuzzed_floor_to_int(start, start_fuzzed);
    if (route.route == Route::kGeneral) return step_days<F>(d, code, day, steps);
    double result = 0;
    if (!step_day_grid(code, multiplier_of(d), d.shift, day, steps, &result)) return missing();
    return result;
}

// zintnx2 for every value but the dates of the date families.
template <IntervalFlavour F>
double step_values(const typename F::Descriptor& d, double start, double n) {
    const unsigned code = static_cast<uint8_t>(d.code);
    const bool custom = code == kIntCustom;
    bool special_start = false;
    if (is_missing(start)) {
        if (!custom || !(is_special(start, 'M') || is_special(start, 'I'))) return missing();
        special_start = true;
    } else if (!std::isfinite(start)) {
        return missing();
    }
    if (is_missing(n) || std::fabs(n) > kStepBound) return missing();
    if (!special_start) start = std::floor(start + kStepFuzz);
    n = std::floor(n + kStepFuzz);

    switch (family_of(code)) {
        case Family::kNone:
            return start + n;
        case Family::kObs: {
            if (units_of(d) != Units::kObservations) return missing();
            const double m = d.multiplier == 0 ? 1.0 : static_cast<double>(d.multiplier);
            if (m == 1.0) return start + n;
            return finite_or_missing(std::floor(start / m) * m + static_cast<double>(d.shift) + m * n);
        }
        case Family::kCustom:
            return F::custom_step(d, start, n, false);
        case Family::kTime: {
            if (units_of(d) != Units::kSeconds) return missing();
            const double unit = time_unit_seconds(code);
            const double P = static_cast<double>(multiplier_of(d)) * unit;
            const double shift = d.shift != 0 ? P - static_cast<double>(d.shift) * unit : 0.0;
            return finite_or_missing(std::fma(P, n + std::floor((start + shift) / P), -shift));
        }
        default:
            break;
    }
    if (!is_date_code(code)) {  // no family; below DAY only datetimes are traced
        if (code < kIntDay && units_of(d) != Units::kSeconds) return missing();
        if constexpr (F::kTrace) F::trace("zintnx2: bad intcode=%i", static_cast<int>(code));
        return missing();
    }

    // Datetimes of the date families.
    if (units_of(d) != Units::kSeconds) return missing();
    const double day_value = std::floor(start / kSecondsPerDay);
    if (day_value < kFirstDay || day_value > kLastDay) return missing();
    const double result = step_days<F>(d, code, static_cast<int64_t>(day_value),
                                       static_cast<int64_t>(n));  // |n| <= 2^53 + 1
    return is_missing(result) ? result : result * kSecondsPerDay;
}

}  // namespace kalends::interval
