// Interval nesting (zintc): how interval B relates to interval A.
//
//   0        the same interval (same length, same boundaries)
//   n >= 2   every A interval consists of exactly n B intervals; -n the reverse
//   1 / -1   a whole but varying number (MONTH against DAY)
//   .M .S .B .W .E   lengths, shifts, families, WEEKDAY patterns, codes
//   missing  no answer (custom intervals other than two identical ones, ...)
//
// Each family of A has its rule; periods and residues are compared in A's
// base unit. Residues are boundary positions: a boundary lies at x with
// x = residue (mod period); week residues count days after a Sunday.
#pragma once

#include <cstdint>
#include <numeric>
#include <optional>

#include "kalends/interval/policies.h"
#include "kalends/interval/weekday_nest.h"
#include "kalends/shell.h"

namespace kalends::interval {

namespace nest_detail {

constexpr bool is_time(unsigned c) { return c == kIntSecond || c == kIntMinute || c == kIntHour; }
constexpr bool is_calendar(unsigned c) {  // TENDAY, SEMIMONTH and the month, quarter, half-year and year
    return c == kIntTenday || c == kIntSemimonth || c == kIntMonth || c == kIntQtr || c == kIntSemiyear ||
           c == kIntYear;
}
constexpr bool is_retail_month(unsigned c) { return c >= kIntR445Mon && c <= kIntR544Mon; }
constexpr bool is_retail_quarter(unsigned c) { return c >= kIntR445Qtr && c <= kIntR544Qtr; }
constexpr bool is_retail_year(unsigned c) { return c >= kIntR445Yr && c <= kIntR544Yr; }
constexpr bool is_retail(unsigned c) { return is_retail_month(c) || is_retail_quarter(c) || is_retail_year(c); }
constexpr bool is_code(unsigned c) {
    return c == kIntNone || c == kIntObs || is_time(c) || c == kIntDay || c == kIntWeekday || c == kIntWeek ||
           c == kIntWeekV || is_calendar(c) || is_retail(c) || c == kIntYearV || c == kIntCustom;
}
// Retail pattern row: 0 for 4-4-5, 1 for 4-5-4, 2 for 5-4-4.
constexpr int retail_row_of(unsigned c) {
    if (is_retail_month(c)) return static_cast<int>(c - kIntR445Mon);
    if (is_retail_quarter(c)) return static_cast<int>(c - kIntR445Qtr);
    return static_cast<int>(c - kIntR445Yr);
}
// Seconds in one unit of a time interval.
constexpr int64_t seconds_of(unsigned c) {
    return c == kIntSecond ? 1 : c == kIntMinute ? 60 : c == kIntHour ? 3600 : 0;
}

// Period of an interval in its base unit (seconds, days, tendays, semimonths,
// months or ISO weeks).
constexpr int64_t period_of(unsigned c, int64_t m) {
    if (c == kIntMinute) return 60 * m;
    if (c == kIntHour) return 3600 * m;
    if (c == kIntQtr || is_retail_quarter(c)) return 3 * m;
    if (c == kIntSemiyear) return 6 * m;
    if (c == kIntYear || is_retail_year(c)) return 12 * m;
    if (c == kIntYearV) return 52 * m;
    return m;
}
constexpr int64_t residue_of(unsigned c, int64_t s) {
    if (c == kIntMinute) return 60 * s;
    if (c == kIntHour) return 3600 * s;
    return s;
}

// Days after a Sunday of the boundaries of WEEK (m weeks, shift s).
constexpr int64_t week_residue(int64_t m, int64_t s) { return floor_mod(s + kSundayResidue, 7 * m); }

// A time interval B (mB units, shift sB) against an interval holding whole
// days: 1 when B's boundaries include every midnight, .S when B's length
// divides a day but its shift puts them apart, else missing.
inline double time_in_days(unsigned code, int64_t mB, int64_t sB) {
    const int64_t units = per_day(code);
    if (units % mB != 0) return missing();
    return sB == 0 ? 1.0 : shifted();
}

// DAY (m days, shift s) against an interval of whole weeks from Monday (YEARV
// or retail): 1 for single days or weeks from Monday, else .M or .S.
inline double days_in_monday_weeks(int64_t m, int64_t s) {
    if (m > 1) {
        if (m != 7) return mismatch();
        if (s != 3) return shifted();
    }
    return 1;
}

// WEEK (m weeks, shift s) against an interval of whole weeks from Monday:
// 1 for single weeks from Monday, else .M or .S.
inline double week_in_monday_weeks(int64_t m, int64_t s) {
    if (m > 1) return mismatch();
    return s == 1 ? 1.0 : shifted();
}

// An interval that nests once in the other only when single and unshifted:
// 1, else .S or .M.
inline double single_unshifted(int64_t m, int64_t s) {
    if (s != 0) return shifted();
    return m > 1 ? mismatch() : 1.0;
}

// A TENDAY, SEMIMONTH, MONTH, QTR, SEMIYEAR or YEAR interval against a B of
// another family (mB units, shift sB); nullopt when B is of that family.
template <IntervalFlavour F>
std::optional<double> calendar_against_other(unsigned code, int64_t mB, int64_t sB) {
    if (is_calendar(code)) return std::nullopt;
    if (is_time(code)) return time_in_days(code, mB, sB);
    if (is_retail(code)) return families();
    switch (code) {
        case kIntObs:
        case kIntWeekday:
        case kIntWeek:
        case kIntWeekV:
        case kIntYearV:
            return families();
        case kIntDay: return (mB == 1 && sB == 0) ? 1.0 : missing();
        case kIntCustom: return missing();
        default: return forgot_b<F>(code);
    }
}

template <IntervalFlavour F>
double compisowk(const typename F::Descriptor& A, const typename F::Descriptor& B);
template <IntervalFlavour F>
double compretmon(const typename F::Descriptor& A, const typename F::Descriptor& B);
template <IntervalFlavour F>
double compweek(int64_t mA, int64_t sA, const typename F::Descriptor& B);

// A WEEKV, YEARV or retail interval A against a time interval B: B is taken
// as the DAY interval D that spans the least common multiple of B and a day
// (F intervals of B), and D is compared with A by the DAY rule.
template <IntervalFlavour F>
double time_route(const typename F::Descriptor& A, const typename F::Descriptor& B) {
    const unsigned code = static_cast<uint8_t>(B.code);
    const int64_t units = per_day(code);
    if (units == 0) {
        if constexpr (F::kTrace) F::trace("zintc: forgot a time code: %i", static_cast<int>(code));
        return missing();
    }
    const int64_t mB = multiplier_of(B.multiplier);
    const int64_t sB = B.shift;
    const int64_t g = std::gcd(mB, units);
    const int64_t dm = mB / g;
    double f = static_cast<double>(units / g);
    int64_t ds = 0;
    if (floor_mod(sB, units) == 0) ds = sB / units;
    else f = shifted();
    const double t = compday<F>(dm, ds, A);
    for (char letter : {'E', 'B', 'S'})
        if (is_special(f, letter) || is_special(t, letter)) return special_missing(letter);
    if (is_missing(t)) return t;
    if (t == 0) return f;
    if (t == 1 || t == -1) return -t;
    if (t < 0) return -(t * f);
    // D holds t intervals of A, so B holds t / f of them.
    const double q = t / f;
    return q == std::floor(q) ? -q : mismatch();
}

// The DAY rule: DAY (mA days, shift sA) against B.
template <IntervalFlavour F>
double compday(int64_t mA, int64_t sA, const typename F::Descriptor& B) {
    const unsigned code = static_cast<uint8_t>(B.code);
    const int64_t mB = multiplier_of(B.multiplier);
    const int64_t sB = B.shift;
    if (is_time(code)) {
        const int64_t f = per_day(code);
        return compare(mA * f, sA * f, mB, sB);
    }
    if (is_retail(code) || code == kIntYearV) return negate(days_in_monday_weeks(mA, sA));
    if (is_calendar(code)) return (mA > 1 || sA != 0) ? missing() : -1.0;
    switch (code) {
        case kIntObs: return families();
        case kIntDay: return compare(mA, sA, mB, sB);
        case kIntWeek: return compare(mA, sA, 7 * mB, week_residue(mB, sB));
        case kIntWeekV: return compare(mA, sA, 7 * mB, floor_mod(sB + kMondayResidue, 7 * mB));
        case kIntWeekday: return negate(comp_weekday_day<F>(WorkweekOf<F>(B), mA, sA));
        case kIntCustom: return missing();
        default: return forgot_b<F>(code);
    }
}

// The WEEK rule: WEEK (mA weeks, shift sA) against B.
template <IntervalFlavour F>
double compweek(int64_t mA, int64_t sA, const typename F::Descriptor& B) {
    const unsigned code = static_cast<uint8_t>(B.code);
    const int64_t mB = multiplier_of(B.multiplier);
    const int64_t sB = B.shift;
    const int64_t r = week_residue(mA, sA);
    if (is_time(code)) {
        const int64_t f = per_day(code);
        return compare(7 * mA * f, r * f, mB, sB);
    }
    if (is_calendar(code)) return families();
    if (is_retail(code) || code == kIntYearV) return negate(week_in_monday_weeks(mA, sA));
    switch (code) {
        case kIntObs: return families();
        case kIntDay: return compare(7 * mA, r, mB, sB);
        case kIntWeekday: return negate(comp_weekday_week<F>(WorkweekOf<F>(B), mA, sA));
        case kIntWeek: return compare(7 * mA, sA, 7 * mB, sB);
        case kIntWeekV: return compare(7 * mA, sA, 7 * mB, floor_mod(sB + kMondayAfterSunday, 7 * mB));
        case kIntCustom: return missing();
        default: return forgot_b<F>(code);
    }
}

// A time interval A (seconds) against B.
template <IntervalFlavour F>
double comptime(const typename F::Descriptor& A, const typename F::Descriptor& B) {
    const unsigned ca = static_cast<uint8_t>(A.code);
    const unsigned code = static_cast<uint8_t>(B.code);
    const int64_t PA = period_of(ca, multiplier_of(A.multiplier));
    const int64_t rA = residue_of(ca, A.shift);
    const int64_t mB = multiplier_of(B.multiplier);
    const int64_t sB = B.shift;
    if (is_time(code)) {
        const int64_t u = seconds_of(code);
        return compare(PA, rA, mB * u, sB * u);
    }
    if (is_calendar(code)) {
        if (86400 % PA != 0) return missing();
        return rA == 0 ? -1.0 : shifted();
    }
    if (is_retail(code)) return negate(compretmon<F>(B, A));
    switch (code) {
        case kIntObs: return families();
        case kIntDay: return compare(PA, rA, 86400 * mB, 86400 * sB);
        case kIntWeek: return compare(PA, rA, 604800 * mB, 86400 * week_residue(mB, sB));
        case kIntWeekday: return negate(compweekday<F>(B, A));
        case kIntWeekV:
        case kIntYearV: return negate(compisowk<F>(B, A));
        case kIntCustom: return missing();
        default: return forgot_b<F>(code);
    }
}

// TENDAY or SEMIMONTH A (in its own units) against B.
template <IntervalFlavour F>
double comptenday(const typename F::Descriptor& A, const typename F::Descriptor& B) {
    const unsigned ca = static_cast<uint8_t>(A.code);
    const unsigned code = static_cast<uint8_t>(B.code);
    const int64_t mA = multiplier_of(A.multiplier), sA = A.shift;
    const int64_t mB = multiplier_of(B.multiplier), sB = B.shift;
    const int64_t k = ca == kIntTenday ? 3 : 2;  // units per month
    if (const std::optional<double> other = calendar_against_other<F>(code, mB, sB)) return *other;
    switch (code) {
        case kIntTenday:
        case kIntSemimonth: return code == ca ? compare(mA, sA, mB, sB) : families();
        case kIntMonth: return compare(mA, sA, k * mB, k * sB);
        case kIntQtr: return compare(mA, sA, 3 * k * mB, k * sB);
        case kIntSemiyear: return compare(mA, sA, 6 * k * mB, k * sB);
        case kIntYear: return compare(mA, sA, 12 * k * mB, k * sB);
        default: return forgot_b<F>(code);
    }
}

// MONTH, QTR, SEMIYEAR or YEAR A (in months) against B.
template <IntervalFlavour F>
double compmonth(const typename F::Descriptor& A, const typename F::Descriptor& B) {
    const unsigned ca = static_cast<uint8_t>(A.code);
    const unsigned code = static_cast<uint8_t>(B.code);
    const int64_t PA = period_of(ca, multiplier_of(A.multiplier)), rA = A.shift;
    const int64_t mB = multiplier_of(B.multiplier), sB = B.shift;
    if (const std::optional<double> other = calendar_against_other<F>(code, mB, sB)) return *other;
    switch (code) {
        case kIntTenday: return compare(3 * PA, 3 * rA, mB, sB);
        case kIntSemimonth: return compare(2 * PA, 2 * rA, mB, sB);
        case kIntMonth: return compare(PA, rA, mB, sB);
        case kIntQtr: return compare(PA, rA, 3 * mB, sB);
        case kIntSemiyear: return compare(PA, rA, 6 * mB, sB);
        case kIntYear: return compare(PA, rA, 12 * mB, sB);
        default: return forgot_b<F>(code);
    }
}

// WEEKV or YEARV A against B.
template <IntervalFlavour F>
double compisowk(const typename F::Descriptor& A, const typename F::Descriptor& B) {
    const bool yearv = static_cast<uint8_t>(A.code) == kIntYearV;
    const unsigned code = static_cast<uint8_t>(B.code);
    const int64_t mA = multiplier_of(A.multiplier), sA = A.shift;
    const int64_t mB = multiplier_of(B.multiplier), sB = B.shift;
    if (is_time(code)) return time_route<F>(A, B);
    if (is_calendar(code)) return families();
    if (is_retail(code)) return yearv ? negate(compretmon<F>(B, A)) : negate(single_unshifted(mA, sA));
    switch (code) {
        case kIntObs: return families();
        case kIntDay:
            if (!yearv) return compare(7 * mA, floor_mod(sA + kMondayResidue, 7 * mA), mB, sB);
            return days_in_monday_weeks(mB, sB);
        case kIntWeekday: {
            const WorkweekOf<F> W(B);
            if (W.c() < 1) return missing();
            if (!yearv) return negate(comp_weekday_weekv<F>(W, mA, sA));
            return negate(W.in_monday_weeks());
        }
        case kIntWeek: return negate(compweek<F>(mB, sB, A));
        case kIntWeekV:
            if (!yearv) return compare(7 * mA, sA, 7 * mB, sB);
            return single_unshifted(mB, sB);
        case kIntYearV:
            if (yearv) return compare(52 * mA, sA, 52 * mB, sB);
            return negate(single_unshifted(mA, sA));
        case kIntCustom: return missing();
        default: return forgot_b<F>(code);
    }
}

// A retail month, quarter or year A (in retail months) against B.
template <IntervalFlavour F>
double compretmon(const typename F::Descriptor& A, const typename F::Descriptor& B) {
    const unsigned ca = static_cast<uint8_t>(A.code);
    const unsigned code = static_cast<uint8_t>(B.code);
    const int64_t PA = period_of(ca, multiplier_of(A.multiplier)), rA = A.shift;
    const int64_t mB = multiplier_of(B.multiplier), sB = B.shift;
    if (is_time(code)) return time_route<F>(A, B);
    if (is_calendar(code)) return families();
    if (is_retail(code)) {
        const bool same_pattern = retail_row_of(ca) == retail_row_of(code);
        if (is_retail_month(code)) {
            if (!same_pattern) {
                if (PA % 3 != 0 && mB % 3 != 0) return mismatch();
                if (rA % 3 != 0 || sB % 3 != 0) return shifted();
            }
            return compare(PA, rA, mB, sB);
        }
        if (!same_pattern && (rA % 3 != 0 || sB % 3 != 0)) return shifted();
        return compare(PA, rA, (is_retail_quarter(code) ? 3 : 12) * mB, sB);
    }
    switch (code) {
        case kIntObs: return families();
        case kIntDay: return days_in_monday_weeks(mB, sB);
        case kIntWeekday: return negate(WorkweekOf<F>(B).in_monday_weeks());
        case kIntWeek: return week_in_monday_weeks(mB, sB);
        case kIntWeekV: return single_unshifted(mB, sB);
        case kIntYearV: {
            // B's years begin in week (sB mod 52) + 1 of year sB div 52 of its
            // cycle: a retail month start of A's pattern, or the shifts differ.
            const int32_t* weeks = kRetailWeeks[retail_row_of(ca)];
            const int64_t week = floor_mod(sB, 52);
            for (int64_t k = 0; k < 12; ++k)
                if (weeks[k] == week) return compare(PA, rA, 12 * mB, k + 12 * floor_div(sB, 52));
            return shifted();
        }
        case kIntCustom: return missing();
        default: return forgot_b<F>(code);
    }
}

// Custom interval names compared ignoring case.
inline bool same_name_folded(const char* a, const char* b, int32_t n) { return wzbcup(a, b, n) == 0; }
template <class C>
bool same_name_folded(const C* a, const C* b, int32_t n) {
    auto fold = [](C c) { return (c >= C('a') && c <= C('z')) ? C(c - C('a') + C('A')) : c; };
    for (int32_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

}  // namespace nest_detail

// zintc(A, B).
template <IntervalFlavour F>
double nest(const typename F::Descriptor& A, const typename F::Descriptor& B) {
    using namespace nest_detail;
    const unsigned ca = static_cast<uint8_t>(A.code);
    const unsigned cb = static_cast<uint8_t>(B.code);
    const int64_t mA = multiplier_of(A.multiplier), mB = multiplier_of(B.multiplier);
    const int64_t sA = A.shift;

    if (ca == cb && A.shift == B.shift && ca != kIntWeekday && ca != kIntCustom && is_code(ca)) {
        if (mA == mB) return 0;
        if (mA > mB) return mA % mB == 0 ? static_cast<double>(mA / mB) : mismatch();
        return mB % mA == 0 ? -static_cast<double>(mB / mA) : mismatch();
    }
    if (is_time(ca)) return comptime<F>(A, B);
    if (is_calendar(ca)) {
        if (ca == kIntTenday || ca == kIntSemimonth) return comptenday<F>(A, B);
        return compmonth<F>(A, B);
    }
    if (is_retail(ca)) return compretmon<F>(A, B);
    switch (ca) {
        case kIntObs:
            if (cb != kIntObs) return families();
            return compare(mA, sA, mB, B.shift);
        case kIntDay: return compday<F>(mA, sA, B);
        case kIntWeek: return compweek<F>(mA, sA, B);
        case kIntWeekV:
        case kIntYearV: return compisowk<F>(A, B);
        case kIntWeekday: return compweekday<F>(A, B);
        case kIntCustom: {
            if (cb != kIntCustom || A.name_length != B.name_length) return missing();
            const int32_t n = A.name_length;
            constexpr int32_t kRoom = static_cast<int32_t>(sizeof(A.name) / sizeof(A.name[0]));
            if (n < 1 || n > kRoom) return missing();
            return same_name_folded(A.name, B.name, n) ? 0.0 : missing();
        }
        default:
            if constexpr (F::kTrace) F::trace("zintc: forgot A code: %i", static_cast<int>(ca));
            return missing();
    }
}

}  // namespace kalends::interval
