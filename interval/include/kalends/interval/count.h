// Interval counting: discrete (difference of interval indexes) and continuous
// (whole intervals measured from the first value). Closed form; no allocation.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kalends/interval/policies.h"
#include "kalends/interval/units.h"
#include "kalends/interval/step.h"

namespace kalends::interval {

template <IntervalFlavour F>
double step_aligned(const typename F::Descriptor& d, const typename F::Char* alignment,
                    typename F::Descriptor* shift_interval, double start, double n);

namespace count_detail {

// Index of x in intervals of period P whose boundaries are the x = r0 (mod P).
constexpr int64_t index(int64_t x, int64_t P, int64_t r0) {
    if (P == 1) return x;
    return floor_div_period(x + (r0 != 0 ? P - r0 : 0), P);
}

// DAY, WEEK and WEEKV: periods from the whole day da to the whole day db,
// both of the range.
[[gnu::always_inline]] inline double count_day_grid(unsigned code, int64_t m, int64_t s, int64_t da, int64_t db) {
    const DayGrid g = day_grid(code, m, s);
    return static_cast<double>(grid_index(db, g) - grid_index(da, g));
}

}  // namespace count_detail

// Date families: intervals from the whole day da to the whole day db.
template <IntervalFlavour F>
[[gnu::noinline]] double count_days(const typename F::Descriptor& d, unsigned code, int64_t da, int64_t db) {
    const int64_t m = multiplier_of(d);
    const int64_t s = d.shift;
    using count_detail::index;
    const auto a = static_cast<double>(da);
    const auto b = static_cast<double>(db);
    MonthBase base{};
    switch (family_of(code)) {
        case Family::kDays:
            return count_detail::count_day_grid(code, m, s, da, db);
        case Family::kWeekday: {
            const WeekPattern<typename F::Descriptor> p(d);
            if (p.working == 0) return missing();
            int64_t w = 0;
            const int64_t ka = p.ordinal(p.back_to_working(da, &w));
            const int64_t kb = p.ordinal(p.back_to_working(db, &w));
            return static_cast<double>(index(kb, m, s) - index(ka, m, s));
        }
        case Family::kYearV: {
            IsoWeek wa, wb;
            if (iso_week<F>(a, &wa) != 0 || iso_week<F>(b, &wb) != 0) return missing();
            const int64_t xa = 52 * wa.year + std::min<int64_t>(wa.week, 52) - kIsoIndexOffset;
            const int64_t xb = 52 * wb.year + std::min<int64_t>(wb.week, 52) - kIsoIndexOffset;
            return static_cast<double>(index(xb, 52 * m, s) - index(xa, 52 * m, s));
        }
        case Family::kMonths:
            if (month_base(code, &base)) break;
            [[fallthrough]];
        default:
            if constexpr (F::kTrace) F::trace("zintck2: invalid intcode=%i", static_cast<int>(code));
            return missing();
    }
    const int32_t pattern = retail_pattern(code);
    int32_t ma = 0, dda = 0, ya = 0, mb = 0, ddb = 0, yb = 0;
    if (pattern == 0) {  // the ordinary calendar is the flavour's own split
        if (F::split(a, &ma, &dda, &ya) != 0 || F::split(b, &mb, &ddb, &yb) != 0) return missing();
    } else if (retail_split<F>(&ma, &dda, &ya, pattern, a) != 0 ||
               retail_split<F>(&mb, &ddb, &yb, pattern, b) != 0) {
        return missing();
    }
    const int64_t P = base.months * m;
    if (base.per_year == 12 && P > 1) {
        // P dividing 12: floor((12 (y - 1960) + month - 1 + shift) / P) is
        // (12 / P) (y - 1960) + (month - 1 + shift) / P.
        const int64_t shift = s != 0 ? P - s : 0;
        const YearDivisor* qa = year_divisor(P, shift, ma);
        const YearDivisor* qb = year_divisor(P, shift, mb);
        if (qa != nullptr && qb != nullptr) {
            return static_cast<double>(qa->per_year * (int64_t{yb} - ya) + small_quotient(mb - 1 + shift, *qb) -
                                       small_quotient(ma - 1 + shift, *qa));
        }
    }
    return static_cast<double>(index(month_base_index(code, yb, mb, ddb), P, s) -
                               index(month_base_index(code, ya, ma, dda), P, s));
}

// MONTH, QTR, SEMIYEAR and YEAR (`months` months at multiplier 1) from a
// to b, both dates of the range: the difference of the intervals of the
// months of their whole days, I = 12 (year - 1960) + month - 1. Where the
// period P divides 12, floor((I + shift) / P) is (12 / P) (year - 1960) +
// floor((month - 1 + shift) / P).
template <IntervalFlavour F>
[[gnu::noinline]] double count_months(const typename F::Descriptor& d, int64_t months, double a, double b) {
    SplitDate sa, sb;
    if (F::split(floor_value(a), &sa.month, &sa.day, &sa.year) != 0 ||
        F::split(floor_value(b), &sb.month, &sb.day, &sb.year) != 0)
        return missing();
    const int64_t P = months * multiplier_of(d);
    if (const YearDivisor* q = divisor_of_year(P)) {
        const int64_t shift = d.shift != 0 ? P - d.shift : 0;
        return static_cast<double>(q->per_year * (int64_t{sb.year} - sa.year) +
                                   year_part_quotient(sb.month - 1 + shift, *q) -
                                   year_part_quotient(sa.month - 1 + shift, *q));
    }
    using count_detail::index;
    return static_cast<double>(index(month_base_index(kIntMonth, sb.year, sb.month, sb.day), P, d.shift) -
                               index(month_base_index(kIntMonth, sa.year, sa.month, sa.day), P, d.shift));
}

// count_months at multiplier 1 with no shift, for periods of Months months
// (1, 3, 6 or 12, so dividing 12): nothing but b is kept across the first
// split, and what follows the splits is a few integer operations.
template <IntervalFlavour F, int64_t Months>
[[gnu::always_inline]] inline double count_whole_months(double a, double b) {
    SplitDate sa, sb;
    if (F::split(floor_value(a), &sa.month, &sa.day, &sa.year) != 0 ||
        F::split(floor_value(b), &sb.month, &sb.day, &sb.year) != 0)
        return missing();
    const int64_t years = int64_t{sb.year} - sa.year;
    if constexpr (Months == 1) {
        return static_cast<double>(12 * years + (int64_t{sb.month} - sa.month));
    } else {
        constexpr YearDivisor q = kYearDivisors[Months];
        return static_cast<double>(q.per_year * years + year_part_quotient(sb.month - 1, q) -
                                   year_part_quotient(sa.month - 1, q));
    }
}

template <IntervalFlavour F>
[[gnu::noinline]] double count_values(const typename F::Descriptor& d, double a, double b);

// zintck2: intervals from a to b, counted as boundaries crossed. The dates
// of the day grids are counted here, on a path that saves no registers;
// other dates go to count_months or count_days and every other value to
// count_values.
template <IntervalFlavour F>
double count(const typename F::Descriptor& d, double a, double b) {
    const unsigned code = static_cast<uint8_t>(d.code);
    const DateRoute route = date_route(code);
    if (route.route == Route::kNotDate || units_of(d) != Units::kDays) return count_values<F>(d, a, b);
    // A missing, infinite or out-of-range value fails these tests and gives
    // missing, as for every code but CUSTOM. Whole day counts come without
    // floating-point floors.
    constexpr double kEnd = static_cast<double>(kLastDay + 1);
    if (!(a >= kFirstDay && a < kEnd && b >= kFirstDay && b < kEnd)) return missing();
    if (route.route == Route::kMonths) [[likely]] {
        if (plain_period(d)) [[likely]] {
            if (route.months == 1) [[likely]] return count_whole_months<F, 1>(a, b);
            if (route.months == 3) return count_whole_months<F, 3>(a, b);
            if (route.months == 6) return count_whole_months<F, 6>(a, b);
            return count_whole_months<F, 12>(a, b);
        }
        return count_months<F>(d, route.months, a, b);
    }
    const int64_t da = floor_to_int(a), db = floor_to_int(b);
    if (route.route == Route::kGeneral) return count_days<F>(d, code, da, db);
    return count_detail::count_day_grid(code, multiplier_of(d), d.shift, da, db);
}

// zintck2 for every value but the dates of the date families.
template <IntervalFlavour F>
double count_values(const typename F::Descriptor& d, double a, double b) {
    const unsigned code = static_cast<uint8_t>(d.code);
    const bool custom = code == kIntCustom;
    auto accepted_special = [custom](double x) {
        return custom && (is_special(x, 'M') || is_special(x, 'I'));
    };
    bool special_a = false;
    if (is_missing(a)) {
        if (!accepted_special(a)) return missing();
        special_a = true;
    } else if (!(std::fabs(a) <= kValueBound)) {
        return missing();
    }
    if (is_missing(b)) {
        if (!accepted_special(b)) return missing();
        return F::custom_count(d, special_a ? a : std::floor(a), b);
    }
    if (!(std::fabs(b) <= kValueBound)) return missing();
    if (!special_a) a = std::floor(a);
    b = std::floor(b);

    switch (family_of(code)) {
        case Family::kNone:
            return b - a;
        case Family::kObs: {
            if (units_of(d) != Units::kObservations) return missing();
            const double m = d.multiplier == 0 ? 1.0 : static_cast<double>(d.multiplier);
            return std::floor(b / m) - std::floor(a / m);
        }
        case Family::kCustom:
            return F::custom_count(d, a, b);
        case Family::kTime: {
            if (units_of(d) == Units::kDays) {
                a *= kSecondsPerDay;
                b *= kSecondsPerDay;
            } else if (units_of(d) != Units::kSeconds) {
                return missing();
            }
            const double unit = time_unit_seconds(code);
            const double P = static_cast<double>(multiplier_of(d)) * unit;
            if (P == 1) return b - a;
            const double shift = d.shift != 0 ? P - static_cast<double>(d.shift) * unit : 0.0;
            return std::floor((b + shift) / P) - std::floor((a + shift) / P);
        }
        default:
            break;
    }
    if (code > kIntCustom) {
        if constexpr (F::kTrace) F::trace("zintck2: invalid intcode=%i", static_cast<int>(code));
        return missing();
    }
    if (code < kIntDay) {  // no family; below DAY only dates and datetimes are traced
        if (units_of(d) != Units::kDays && units_of(d) != Units::kSeconds) return missing();
        if constexpr (F::kTrace) F::trace("zintck2: bad intcode=%i", static_cast<int>(code));
        return missing();
    }

    // Datetimes of the date families.
    if (units_of(d) != Units::kSeconds) return missing();
    a = std::floor(a / kSecondsPerDay);
    b = std::floor(b / kSecondsPerDay);
    if (a < kFirstDay || a > kLastDay || b < kFirstDay || b > kLastDay) return missing();
    return count_days<F>(d, code, static_cast<int64_t>(a), static_cast<int64_t>(b));
}

// zintck3: whole intervals from a to b, measured from a itself (SAME
// alignment); never more than the discrete count.
template <IntervalFlavour F>
double count_continuous(const typename F::Descriptor& d, double a, double b) {
    const double c = count<F>(d, a, b);
    if (is_missing(c)) return missing();
    static constexpr typename F::Char kSame[] = {'S', 0};
    const double e = step_aligned<F>(d, kSame, nullptr, a, c);
    if (is_missing(e)) return missing();
    if (e <= b) return c;
    const double f = step_aligned<F>(d, kSame, nullptr, a, c - 1);
    if (is_missing(f) || f > b) return missing();
    return c - 1;
}

}  // namespace kalends::interval
