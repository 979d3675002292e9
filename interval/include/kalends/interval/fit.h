// Interval fitting (zintfit): the interval, with multiplier and shift, for
// which two values are the starts of consecutive intervals: stepping once
// from the first, keeping its place inside the interval, lands on the second.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "kalends/interval/guess.h"
#include "kalends/interval/policies.h"
#include "kalends/interval/units.h"

namespace kalends::interval::fit_detail {

using guess_detail::as_int32;
using guess_detail::make;
using guess_detail::start;

// One candidate K (base name, DT form when dt) with the unit U its shift is
// measured in. True with *out the fitted interval.
template <IntervalFlavour F>
bool candidate(std::string_view base, std::string_view unit, bool dt, double a, double b,
               typename F::Descriptor* out) {
    using Desc = typename F::Descriptor;
    Desc K, U;
    if (!make<F>(base, dt, 1, 0, &K) || !make<F>(unit, dt, 1, 0, &U)) return false;
    double c;
    if (K.code == kIntYear && U.code == kIntWeek) {
        // Week-years: counted in the seasonal frame of weeks.
        typename F::Extended k{}, u{};
        k.interval = K;
        u.interval = U;
        c = seasons::ck_seas<F>(&k, &u, a, b);
    } else {
        c = count<F>(K, a, b);
    }
    if (!(c > 0)) return false;
    int64_t mult = 1;
    if (!as_int32(c, &mult) || mult < 1) return false;
    if (mult > 1 && !make<F>(base, dt, mult, 0, &K)) return false;
    if (!(start<F>(K, a) == a && step<F>(K, a, 1) == b)) {
        double k1 = count<F>(U, start<F>(K, a), a);
        double k2 = count<F>(U, start<F>(K, b), b);
        // An interval that begins before the calendar's first day: the other
        // value's place alone (the final step checks it).
        if (is_missing(k1)) k1 = k2;
        if (is_missing(k2)) k2 = k1;
        if (is_missing(k1) || k1 != k2) return false;
        int64_t shift = 0;
        if (!as_int32(k1, &shift)) return false;
        if (shift != 0 && !make<F>(base, dt, mult, shift, &K)) return false;
    }
    const typename F::Char same[2] = {typename F::Char('S'), typename F::Char(0)};
    if (step_aligned<F>(K, same, nullptr, a, 1) != b) return false;
    *out = K;
    return true;
}

constexpr bool one_of(int32_t v, std::initializer_list<int32_t> set) {
    for (int32_t x : set)
        if (v == x) return true;
    return false;
}

// Dates.
template <IntervalFlavour F>
bool dates(double a, double b, typename F::Descriptor* out) {
    const int64_t N = trunc64(std::floor(b) - std::floor(a));  // out of range: no candidate fits
    int32_t ma = 0, da = 0, ya = 0, mb = 0, db = 0, yb = 0, m1 = 0, d1 = 0, y1 = 0;
    if (F::split(std::floor(a), &ma, &da, &ya) != 0 || F::split(std::floor(b), &mb, &db, &yb) != 0) return false;
    const bool a_end = F::split(std::floor(a) + 1, &m1, &d1, &y1) == 0 && d1 == 1;
    const bool b_end = F::split(std::floor(b) + 1, &m1, &d1, &y1) == 0 && d1 == 1;
    const bool tendays = one_of(da, {1, 11, 21}) && one_of(db, {1, 11, 21});
    const bool semimonths = one_of(da, {1, 16}) && one_of(db, {1, 16});

    if (N == 1) return make<F>("DAY", false, 1, 0, out);
    if (N == 3 && trunc32(F::weekday_of(std::floor(a))) == 6) {
        if (candidate<F>("WEEKDAY", "WEEKDAY", false, a, b, out)) return true;
    } else if (N >= 2 && N <= 6) {
        if (candidate<F>("DAY", "DAY", false, a, b, out)) return true;
    } else if (N == 7) {
        if (candidate<F>("WEEK", "DAY", false, a, b, out)) return true;
    } else if (N >= 8 && N <= 11 && tendays) {
        if (candidate<F>("TENDAY", "TENDAY", false, a, b, out)) return true;
    } else if (N >= 13 && N <= 16 && semimonths) {
        if (candidate<F>("SEMIMONTH", "SEMIMONTH", false, a, b, out)) return true;
    } else if (N >= 28 && (da == db || a_end || b_end)) {
        typename F::Descriptor M;
        if (!make<F>("MONTH", false, 1, 0, &M)) return false;
        const int32_t m = trunc32(count<F>(M, a, b));
        const std::string_view base = m % 12 == 0 ? "YEAR" : m % 6 == 0 ? "SEMIYEAR" : m % 3 == 0 ? "QTR" : "MONTH";
        if (candidate<F>(base, "MONTH", false, a, b, out)) return true;
    } else if ((N == 364 || N == 371) && da != db && !a_end && !b_end) {
        if (candidate<F>("YEAR", "WEEK", false, a, b, out)) return true;
    }

    if (semimonths) {
        if (candidate<F>("SEMIMONTH", "SEMIMONTH", false, a, b, out)) return true;
    } else if (tendays) {
        if (candidate<F>("TENDAY", "TENDAY", false, a, b, out)) return true;
    } else if (candidate<F>("SEMIMONTH", "SEMIMONTH", false, a, b, out) ||
               candidate<F>("TENDAY", "TENDAY", false, a, b, out)) {
        return true;
    }
    if (N % 7 == 0) return candidate<F>("WEEK", "DAY", false, a, b, out);
    return candidate<F>("DAY", "DAY", false, a, b, out);
}

// Datetimes.
template <IntervalFlavour F>
bool datetimes(double a, double b, typename F::Descriptor* out) {
    using Desc = typename F::Descriptor;
    if (F::time_of_day(a) == F::time_of_day(b)) {
        Desc day;
        if (!dates<F>(std::floor(a / 86400), std::floor(b / 86400), &day)) return false;
        detail::NameText<typename F::Char, detail::kNameBuffer> t;
        t.add("DT");
        const int32_t n = day.name_length < 0 ? 0 : day.name_length > 13 ? 13 : day.name_length;
        for (int32_t i = 0; i < n; ++i) t.add(day.name[i]);
        return detail::zintstr<F>(t.text, t.length, out) == 0;
    }
    const int64_t N = trunc64(std::floor(b) - std::floor(a));  // out of range: no candidate fits
    if (N % 3600 == 0) {
        if (candidate<F>("HOUR", "HOUR", true, a, b, out)) return true;
    } else if (N % 60 == 0) {
        if (candidate<F>("MINUTE", "MINUTE", true, a, b, out)) return true;
    }
    return candidate<F>("SECOND", "SECOND", true, a, b, out);
}

}  // namespace kalends::interval::fit_detail

namespace kalends::interval {

// zintfit: 0 an interval fits, 1 none does (or the units letter is unknown),
// 2 a or b is missing, 3 b is not at least one unit after a. After anything
// but 0 the descriptor holds the failed answer (NONE, units 'u').
template <IntervalFlavour F, class Info>
int32_t fit(const typename F::Char* units, typename F::Descriptor* d, Info* info, double a, double b) {
    if (d == nullptr) return kFitNone;
    if (info != nullptr) std::memset(static_cast<void*>(info), 0, sizeof(*info));
    guess_detail::fail(d);
    if (is_missing(a) || is_missing(b)) return kFitMissing;
    if (!std::isfinite(a) || !std::isfinite(b) || std::floor(b) - std::floor(a) < 1) return kFitNotRising;
    const int32_t u = units == nullptr ? 0 : static_cast<int32_t>(units[0]);
    bool ok = false;
    switch (u) {
        case units_letter(Units::kDays): ok = fit_detail::dates<F>(a, b, d); break;
        case units_letter(Units::kSeconds): ok = fit_detail::datetimes<F>(a, b, d); break;
        case units_letter(Units::kObservations): ok = fit_detail::candidate<F>("OBS", "OBS", false, a, b, d); break;
        default: break;
    }
    if (!ok || d->code == kIntNone) {
        guess_detail::fail(d);
        return kFitNone;
    }
    guess_detail::fill_info<F>(*d, info, a);
    return kFitOk;
}

}  // namespace kalends::interval
