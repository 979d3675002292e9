// Interval guessing (zintget): which interval, with multiplier and shift,
// makes three values consecutive points of one regular grid. Families are
// tried from the largest to the smallest and the first that fits is taken.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "kalends/interval/construct.h"
#include "kalends/interval/formats.h"
#include "kalends/interval/names.h"
#include "kalends/interval/policies.h"
#include "kalends/interval/units.h"
#include "kalends/interval/season_step.h"
#include "kalends/interval_fit.h"

namespace kalends::interval::guess_detail {

// x counts as a whole number (the strict form compares with < instead of <=).
inline bool whole(double x) {
    const double y = x + 1e-9;
    return y - std::floor(y) <= 1e-6;
}
inline bool whole_strict(double x) {
    const double y = x + 1e-9;
    return y - std::floor(y) < 1e-6;
}

// max(f, g) / min(f, g) is a whole number, both f and g being positive.
inline bool whole_ratio(double f, double g) {
    const double lo = std::min(f, g), hi = std::max(f, g);
    return lo > 0 && whole(hi / lo);
}

// A whole count as a multiplier or shift that names can carry.
inline bool as_int32(double x, int64_t* out) {
    const double r = std::floor(x + 1e-9);
    if (!(r >= 0 && r <= static_cast<double>(std::numeric_limits<int32_t>::max()))) return false;
    *out = static_cast<int64_t>(r);
    return true;
}

// The failed answer: units 'u', code 0 (NONE), multiplier 1, no name.
template <class D>
void fail(D* d) {
    std::memset(static_cast<void*>(d), 0, sizeof(*d));
    set_units(d, Units::kUndefined);
    d->code = kIntNone;
    d->multiplier = 1;
}

// Parses base (with the DT prefix when dt), multiplier m (written when above 1)
// and 0-based shift s (written as s + 1 when not 0) into *out; false when the
// name cannot be written in 21 characters or does not parse.
template <IntervalFlavour F>
bool make(std::string_view base, bool dt, int64_t m, int64_t s, typename F::Descriptor* out) {
    detail::NameText<typename F::Char, detail::kNameBuffer> t;
    if (dt) t.add("DT");
    t.add(base);
    if (m > 1) t.add_number(m);
    if (s != 0) {
        t.add(typename F::Char('.'));
        t.add_number(s + 1);
    }
    if (t.overflow || t.length > detail::kMaxNameLength) return false;
    return detail::zintstr<F>(t.text, t.length, out) == 0;
}

template <IntervalFlavour F>
double start(const typename F::Descriptor& d, double x) {
    return step<F>(d, x, 0);
}

// The three values qualify for a grid of G with a finer unit U: each is a
// G start, or the G starts strictly increase and the offsets in U from them
// are below limit, whole and equal.
template <IntervalFlavour F>
bool on_grid(const typename F::Descriptor& G, const typename F::Descriptor& U, double limit, const double x[3]) {
    double s[3];
    bool starts = true;
    for (int i = 0; i < 3; ++i) {
        s[i] = start<F>(G, x[i]);
        if (is_missing(s[i])) return false;
        starts = starts && s[i] == x[i];
    }
    if (starts) return true;
    if (!(s[0] < s[1] && s[1] < s[2])) return false;
    double o[3];
    for (int i = 0; i < 3; ++i) {
        o[i] = count<F>(U, s[i], x[i]);
        if (!(o[i] < limit) || !whole(o[i])) return false;
    }
    return o[0] == o[1] && o[1] == o[2];
}

// A candidate K (base name, DT form when dt) against the values, counted in
// unit U divided by a; offsets from K's starts measured in S (and, when given,
// also equal in the day unit D). True with *out the fitted interval.
template <IntervalFlavour F>
bool test(std::string_view base, bool dt, const typename F::Descriptor& U, double a, const double x[3],
          typename F::Descriptor* out, const typename F::Descriptor* S = nullptr,
          const typename F::Descriptor* D = nullptr) {
    using Desc = typename F::Descriptor;
    const double f = count<F>(U, x[0], x[1]) / a;
    const double g = count<F>(U, x[1], x[2]) / a;
    if (!whole(f) || !whole(g) || !whole_ratio(f, g)) return false;
    Desc K;
    if (!make<F>(base, dt, 1, 0, &K)) return false;
    const double m = std::min(count<F>(K, x[0], x[1]), count<F>(K, x[1], x[2]));
    int64_t mult = 1;
    if (m > 1 && !as_int32(m, &mult)) return false;
    if (mult > 1 && !make<F>(base, dt, mult, 0, &K)) return false;
    const double s1 = start<F>(K, x[0]);
    if (is_missing(s1)) return false;
    if (s1 == x[0]) {
        *out = K;
        return true;
    }
    const Desc& unit = S != nullptr ? *S : U;
    double w[3];
    for (int i = 0; i < 3; ++i) {
        const double si = i == 0 ? s1 : start<F>(K, x[i]);
        w[i] = count<F>(unit, si, x[i]);
        if (is_missing(w[i])) return false;
        if (D != nullptr && count<F>(*D, si, x[i]) != count<F>(*D, s1, x[0])) return false;
    }
    if (w[0] != w[1] || w[1] != w[2]) return false;
    int64_t shift = 0;
    if (!as_int32(w[0], &shift)) return false;
    if (shift == 0) {
        *out = K;
        return true;
    }
    return make<F>(base, dt, mult, shift, out);
}

// Answers of the date families: an interval fits, none does, or the values
// are refused outright (no other family is tried).
enum class Dates { kFit, kNone, kRefused };

// The date families (DT forms with dt, values in seconds). Small day numbers
// may be observation numbers unless the values are known to be dates.
template <IntervalFlavour F>
Dates dates(bool dt, const double x[3], typename F::Descriptor* out, bool known_dates = false) {
    using Desc = typename F::Descriptor;
    Desc M, D, SM, TD;
    if (!make<F>("DAY", dt, 1, 0, &D) || !make<F>("MONTH", dt, 1, 0, &M) || !make<F>("SEMIMONTH", dt, 1, 0, &SM) ||
        !make<F>("TENDAY", dt, 1, 0, &TD))
        return Dates::kNone;

    // Month grid.
    bool months = on_grid<F>(M, D, 31, x);
    if (!months) {
        double s[3], n[3], nd[3], dist[3];
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            s[i] = start<F>(M, x[i]);
            n[i] = step<F>(M, x[i], 1);
            nd[i] = step<F>(D, x[i], 1);
            dist[i] = count<F>(D, x[i], n[i]);
            const double o = count<F>(D, s[i], x[i]);
            ok = !is_missing(s[i]) && !is_missing(n[i]) && o < 31 && whole(o);
        }
        if (ok && s[0] < s[1] && s[1] < s[2]) {
            const bool last_days = n[0] == nd[0] && n[1] == nd[1] && n[2] == nd[2];
            bool same_distance = n[0] < n[1] && n[1] < n[2];
            for (int i = 0; i < 3 && same_distance; ++i) same_distance = dist[i] < 31 && whole(dist[i]);
            same_distance = same_distance && dist[0] == dist[1] && dist[1] == dist[2];
            months = last_days || same_distance;
        }
    }
    if (months) {
        if (test<F>("YEAR", dt, M, 12, x, out) || test<F>("SEMIYEAR", dt, M, 6, x, out) ||
            test<F>("QTR", dt, M, 3, x, out) || test<F>("MONTH", dt, M, 1, x, out))
            return Dates::kFit;
    }

    if (on_grid<F>(SM, D, 15, x) && test<F>("SEMIMONTH", dt, SM, 1, x, out)) return Dates::kFit;
    if (on_grid<F>(TD, D, 10, x) && test<F>("TENDAY", dt, TD, 1, x, out)) return Dates::kFit;

    // Week grid: whole days (datetimes: the same time of day, in whole hours).
    if (dt) {
        Desc H;
        if (!make<F>("HOUR", false, 1, 0, &H) || !on_grid<F>(D, H, 24, x)) return Dates::kNone;
    } else {
        for (int i = 0; i < 3; ++i)
            if (start<F>(D, x[i]) != x[i]) return Dates::kNone;
    }
    if (test<F>("WEEK", dt, D, 7, x, out)) return Dates::kFit;

    if (test<F>("DAY", dt, D, 1, x, out)) {
        if (x[0] > 0 && x[0] < 1000 && !known_dates) {
            // Small day numbers are taken for observation numbers (datetimes
            // keep their interval); gaps that large are no guess at all.
            const double g1 = std::floor(x[1]) - std::floor(x[0]);
            const double g2 = std::floor(x[2]) - std::floor(x[1]);
            const double m = std::min(g1, g2);
            if (m <= 0 || m >= 1000000) return Dates::kRefused;
            if (dt) return Dates::kFit;
            const int64_t mult = std::fmod(std::max(g1, g2), m) != 0 ? 1 : static_cast<int64_t>(m);
            const int32_t shift = out->shift;
            detail::NameText<typename F::Char, detail::kNameBuffer> t;
            t.add_number(mult);
            if (detail::zintstr<F>(t.text, t.length, out) != 0) return Dates::kRefused;
            out->shift = shift;
        }
        return Dates::kFit;
    }

    // WEEKDAY patterns: counted and shifted in their own working days.
    for (std::string_view base : {"WEEKDAY", "WEEKDAY56W", "WEEKDAY1W", "WEEKDAY7W"}) {
        Desc W;
        if (!make<F>(base, dt, 1, 0, &W)) continue;
        if (test<F>(base, dt, W, 1, x, out, &W, &D)) return Dates::kFit;
    }
    return Dates::kNone;
}

// Evaluation of a time base B (HOUR, MINUTE, SECOND) for datetimes.
template <IntervalFlavour F>
bool time_base(std::string_view base, const double x[3], typename F::Descriptor* out) {
    typename F::Descriptor B;
    if (!make<F>(base, false, 1, 0, &B)) return false;
    return test<F>(base, false, B, 1, x, out);
}

// kind: 'd' the values are dates, 's' datetimes, anything else unknown (their
// magnitude decides).
template <IntervalFlavour F>
int32_t guess_values(const double x[3], typename F::Descriptor* out, char kind = 0) {
    using Desc = typename F::Descriptor;
    for (int i = 0; i < 3; ++i)
        if (is_missing(x[i])) return kFitMissing;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(x[i])) return kFitNotRising;
    const double g1 = std::floor(x[1]) - std::floor(x[0]);
    const double g2 = std::floor(x[2]) - std::floor(x[1]);
    if (g1 < 1 || g2 < 1) return kFitNotRising;
    const double gmin = std::min(g1, g2);
    const bool dt = kind == 's' || (kind != 'd' && (x[2] >= 86400 || x[0] <= -86400 ||
                                                    (gmin >= 3600 && whole_strict(gmin / 3600))));
    const double scale = dt ? 86400 : 1;
    if (x[0] / scale < static_cast<double>(kFirstDay) || x[2] / scale > static_cast<double>(kLastDay))
        return kFitNotRising;
    if (!dt) return dates<F>(false, x, out, kind == 'd') == Dates::kFit ? kFitOk : kFitNone;
    if (whole_strict(g1 / 86400)) {
        const Dates r = dates<F>(true, x, out);
        if (r != Dates::kNone) return r == Dates::kFit ? kFitOk : kFitNone;
    }

    Desc H, MI, S;
    if (!make<F>("HOUR", false, 1, 0, &H) || !make<F>("MINUTE", false, 1, 0, &MI) ||
        !make<F>("SECOND", false, 1, 0, &S))
        return kFitNone;
    if (on_grid<F>(H, MI, 60, x) && time_base<F>("HOUR", x, out)) return kFitOk;
    if (on_grid<F>(MI, S, 60, x) && time_base<F>("MINUTE", x, out)) return kFitOk;
    for (int i = 0; i < 3; ++i)
        if (start<F>(S, x[i]) != x[i]) return kFitNone;
    return time_base<F>("SECOND", x, out) ? kFitOk : kFitNone;
}

// The default seasonal cycle and display format of a fitted interval.
template <IntervalFlavour F, class Info>
void fill_info(const typename F::Descriptor& d, Info* info, double x) {
    if (info == nullptr) return;
    seasons::zintsea<F>(&d, &info->season, &info->nseasons, x);
    typename F::Char name[kFormatNameRoom] = {};
    int16_t length = 0, long_width = 0, short_width = 0;
    detail::zintfmt<F>(&d, name, &length, &long_width, &short_width);
    constexpr int16_t kRoom = static_cast<int16_t>(sizeof(info->format_name) / sizeof(info->format_name[0]));
    const int16_t n = std::clamp<int16_t>(length, 0, kRoom);
    for (int16_t i = 0; i < n; ++i) info->format_name[i] = name[i];
    info->format_name_length = n;
    info->long_width = long_width;
}

}  // namespace kalends::interval::guess_detail

namespace kalends::interval {

// zintget: 0 an interval fits, 1 none does, 2 a value is missing, 3 the values
// do not increase by a whole unit or lie outside the supported range. After
// anything but 0 the descriptor holds the failed answer (NONE, units 'u').
// kind 'd' or 's' says the values are dates or datetimes (see guess_values).
template <IntervalFlavour F, class Info>
int32_t guess(typename F::Descriptor* d, Info* info, double x1, double x2, double x3, char kind = 0) {
    if (d == nullptr) return kFitNone;
    if (info != nullptr) std::memset(static_cast<void*>(info), 0, sizeof(*info));
    std::memset(static_cast<void*>(d), 0, sizeof(*d));
    const double x[3] = {x1, x2, x3};
    int32_t result = guess_detail::guess_values<F>(x, d, kind);
    if (result == kFitOk && d->code == kIntNone) result = kFitNone;
    if (result != kFitOk) {
        guess_detail::fail(d);
        return result;
    }
    guess_detail::fill_info<F>(*d, info, x1);
    return kFitOk;
}

}  // namespace kalends::interval
