// Seasonality: default seasonal cycles, the number of intervals in a cycle,
// setting a record's season from a request, and interval multiplication,
// generic over the flavour (see policies.h). Season-aware stepping and
// counting are in season_step.h.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "kalends/interval/align.h"
#include "kalends/interval/construct.h"
#include "kalends/interval/names.h"
#include "kalends/interval/policies.h"
#include "kalends/interval/units.h"
#include "kalends/interval_seasons.h"

namespace kalends::interval::seasons {

// Results of the seasonality routines (kSeason* at the C boundary).
enum class SeasonResult : int32_t {
    kOk = kSeasonOk,
    kNoCycle = kSeasonNoCycle,  // no cycle, or its bounds are no interval bounds
    kRefused = kSeasonRefused,  // a null argument, interval NONE, or a request that cannot be met
};
constexpr int32_t to_c(SeasonResult r) { return static_cast<int32_t>(r); }

using detail::kMaxNameLength;
using detail::kNameBuffer;

template <SeasonalFlavour F>
using Desc = typename F::Descriptor;
template <SeasonalFlavour F>
using Ext = typename F::Extended;

// ---- Small helpers ----

// Upper-cases a name of at most kMaxNameLength characters in place.
template <SeasonalFlavour F>
void upper_name(typename F::Char* name, int32_t n) {
    if (n > 0) F::upper(name, n > kMaxNameLength ? kMaxNameLength : n);
}

template <class R>
void zero(R* r) {
    std::memset(static_cast<void*>(r), 0, sizeof(*r));
}

template <SeasonalFlavour F>
double intnx(const Desc<F>& d, double x, double n) {
    return step<F>(d, x, n);
}
template <SeasonalFlavour F>
double intck(const Desc<F>& d, double a, double b) {
    return count<F>(d, a, b);
}

inline bool is_week_code(unsigned code) { return code == kIntWeek || code == kIntWeekV; }

// A record's multiplier as used in the cycle tables: at least 1.
template <class D>
int64_t base_multiplier(const D& d) {
    return d.multiplier < 1 ? 1 : d.multiplier;
}

// Builds an interval from its parts and parses it: [DT] base [weekend digits W]
// [multiplier] [.shift]. The DT prefix goes on codes above HOUR when units
// is 's'; the weekend pattern of `pattern` is kept for WEEKDAY. Custom
// intervals take the base name of their INTERVALDS entry. Nonzero when the
// name cannot be built or does not parse (out cleared).
template <SeasonalFlavour F>
int32_t compose(const Desc<F>& like, uint8_t code, int64_t multiplier, int64_t shift, Desc<F>* out) {
    using C = typename F::Char;
    zero(out);
    if (multiplier < 1 || multiplier > std::numeric_limits<int32_t>::max() || shift < 0) return kNameBadMultiplier;
    detail::NameText<C, 48> t;
    if (code == kIntCustom) {
        C base[kNameBuffer] = {};
        const int32_t n = F::custom_base(like, base, kNameBuffer);
        if (n <= 0 || n > kMaxNameLength) return kNameUnknown;
        for (int32_t i = 0; i < n; ++i) t.add(base[i]);
    } else {
        // The plain construction decides which codes can be built at all.
        Desc<F> plain;
        zero(&plain);
        const int32_t r = detail::zinticms<F>(code, multiplier > 1 ? static_cast<int32_t>(multiplier) : 0, 0, &plain);
        if (r != 0) {
            zero(out);
            return r;
        }
        if (code > kIntHour && units_of(like) == Units::kSeconds) t.add("DT");
        t.add(detail::base_name(code));
        if (code == kIntWeekday && !(detail::default_weekend(like) && like.working_days == 5)) {
            for (int i = 0; i < 7; ++i)
                if (like.weekend[i] != 0) t.add(C('1' + i));
            t.add(C('W'));
        }
    }
    if (multiplier > 1) t.add_number(multiplier);
    if (shift > 0) {
        t.add(C('.'));
        t.add_number(shift + 1);
    }
    if (t.overflow || t.length > kMaxNameLength) return kNameBadLength;
    const int32_t r = detail::zintstr<F>(t.text, t.length, out);
    if (r != 0) zero(out);
    return r;
}

// Parses a plain ASCII name with the DT prefix when dt is set; the multiplier
// is written when above 1, or always when `written` (the OBS cycle: "OBS1").
template <SeasonalFlavour F>
int32_t parse_plain(std::string_view base, bool dt, int64_t multiplier, Desc<F>* out, bool written = false) {
    using C = typename F::Char;
    detail::NameText<C, 48> t;
    if (dt) t.add("DT");
    t.add(base);
    if (multiplier > 1 || written) t.add_number(multiplier);
    zero(out);
    if (t.overflow || t.length > kMaxNameLength) return kNameBadLength;
    return detail::zintstr<F>(t.text, t.length, out);
}

// The week-year y (Sunday-based) has a week 53.
template <SeasonalFlavour F>
bool has_week53(int64_t y) {
    return !is_missing(week_year_date<F>(y, 53, 1));
}

// ---- Default cycles ----

// Season interval name and listed count of a code (count 0: count it);
// false for a code without a default cycle.
constexpr bool default_cycle(unsigned code, int64_t b, int32_t working_days, std::string_view* name,
                             int32_t* count) {
    auto listed = [&](int64_t whole, std::initializer_list<int64_t> extra, int64_t upto) {
        bool ok = b <= upto;
        for (int64_t e : extra) ok = ok || b == e;
        *count = ok ? static_cast<int32_t>(whole / b) : 0;
    };
    *count = 0;
    switch (code) {
        case kIntSecond: *name = "MINUTE"; listed(60, {10, 12, 15, 20, 30}, 6); return true;
        case kIntMinute: *name = "HOUR"; listed(60, {10, 12, 15, 20, 30}, 6); return true;
        case kIntHour: *name = "DAY"; listed(24, {6, 8, 12}, 4); return true;
        case kIntDay: *name = "WEEK"; *count = b == 1 ? 7 : 0; return true;
        case kIntWeekday: *name = "WEEK"; *count = working_days; return true;
        case kIntWeek: *name = "YEAR"; listed(52, {4, 13, 26}, 2); return true;
        case kIntWeekV: *name = "YEARV"; listed(52, {4, 13, 26}, 2); return true;
        case kIntTenday: *name = "YEAR"; listed(36, {6, 9, 12, 18}, 4); return true;
        case kIntSemimonth: *name = "YEAR"; listed(24, {6, 8, 12}, 4); return true;
        case kIntMonth: *name = "YEAR"; listed(12, {6}, 4); return true;
        case kIntR445Mon: *name = "R445YR"; listed(12, {6}, 4); return true;
        case kIntR454Mon: *name = "R454YR"; listed(12, {6}, 4); return true;
        case kIntR544Mon: *name = "R544YR"; listed(12, {6}, 4); return true;
        case kIntQtr: *name = "YEAR"; listed(4, {}, 2); return true;
        case kIntR445Qtr: *name = "R445YR"; listed(4, {}, 2); return true;
        case kIntR454Qtr: *name = "R454YR"; listed(4, {}, 2); return true;
        case kIntR544Qtr: *name = "R544YR"; listed(4, {}, 2); return true;
        case kIntSemiyear: *name = "YEAR"; *count = b == 1 ? 2 : 0; return true;
        case kIntYear: *name = "YEAR"; *count = b == 1 ? 1 : 0; return true;
        case kIntR445Yr: *name = "R445YR"; *count = b == 1 ? 1 : 0; return true;
        case kIntR454Yr: *name = "R454YR"; *count = b == 1 ? 1 : 0; return true;
        case kIntR544Yr: *name = "R544YR"; *count = b == 1 ? 1 : 0; return true;
        case kIntYearV: *name = "YEARV"; *count = b == 1 ? 1 : 0; return true;
        default: return false;
    }
}

// Custom interval: the season is the interval itself, multiplied by the
// largest SEASON value when there is one above 1.
template <SeasonalFlavour F>
SeasonResult custom_cycle(const Desc<F>& iv, Desc<F>* season, int32_t* count, bool rebuild_single) {
    using C = typename F::Char;
    C name[kNameBuffer] = {};
    const int32_t n = iv.name_length < 0 ? 0 : (iv.name_length > kMaxNameLength ? kMaxNameLength : iv.name_length);
    for (int32_t i = 0; i < n; ++i) name[i] = C(iv.name[i]);
    detail::zintstr<F>(name, n, season);
    const double s = F::custom_seasons(iv);
    const int64_t m = base_multiplier(*season);
    if (!is_missing(s) && s > 1) {
        const int32_t k = trunc32(s);
        *count = k;
        Desc<F> rebuilt;
        if (compose<F>(iv, kIntCustom, m * k, 0, &rebuilt) == 0) *season = rebuilt;
    } else {
        *count = 1;
        Desc<F> rebuilt;
        if (rebuild_single && m >= 2 && compose<F>(iv, kIntCustom, m, 0, &rebuilt) == 0) *season = rebuilt;
    }
    return SeasonResult::kOk;
}

// Counts the intervals of iv in the cycle of season that holds date; 0, or 1
// (season cleared) when the cycle bounds are no interval bounds.
template <SeasonalFlavour F>
SeasonResult count_cycle(const Desc<F>& iv, Desc<F>* season, int32_t* count, double date) {
    double l = intnx<F>(*season, date, 0);
    if (is_missing(l)) l = 0;
    const double r = intnx<F>(*season, l, 1);
    const double t = intnx<F>(iv, l, 0);
    const double u = intnx<F>(iv, r, 0);
    if (is_missing(r) || is_missing(t) || is_missing(u) || t != l || u != r) {
        zero(season);
        return SeasonResult::kNoCycle;
    }
    const double c = intck<F>(iv, l, r);
    const int32_t k = is_missing(c) ? 0 : trunc32(c);
    if (k <= 0) {
        zero(season);
        *count = 0;
        return SeasonResult::kNoCycle;
    }
    *count = k;
    return SeasonResult::kOk;
}

// The default cycle of iv. extended: zintsea2's answers (OBS, 52/53 request,
// custom rebuild); request: the count on entry.
template <SeasonalFlavour F>
SeasonResult default_season(const Desc<F>& iv, Desc<F>* season, int32_t* count, double date, bool extended,
                       int32_t request) {
    const unsigned code = static_cast<uint8_t>(iv.code);
    const int64_t b = base_multiplier(iv);
    if (code == kIntCustom) return custom_cycle<F>(iv, season, count, extended);
    if (code == kIntObs) {
        if (!extended) return SeasonResult::kNoCycle;
        if (parse_plain<F>("OBS", false, b, season, true) != 0) {
            zero(season);
            return SeasonResult::kNoCycle;
        }
        *count = 1;
        return SeasonResult::kOk;
    }
    std::string_view name;
    int32_t listed = 0;
    if (!default_cycle(code, b, iv.working_days, &name, &listed)) return SeasonResult::kNoCycle;
    if (extended && b == 1) {
        if (code == kIntWeek) listed = request == 53 ? 53 : 52;
        if (code == kIntWeekV) listed = request == 52 ? 52 : 53;
    }
    if (parse_plain<F>(name, units_of(iv) == Units::kSeconds, 1, season) != 0) {
        zero(season);
        return SeasonResult::kNoCycle;
    }
    if (listed != 0) {
        *count = listed;
        return SeasonResult::kOk;
    }
    return count_cycle<F>(iv, season, count, date);
}

template <SeasonalFlavour F>
SeasonResult zintsea(const Desc<F>* interval, Desc<F>* season, int32_t* count, double date) {
    if (season == nullptr) {
        if (count != nullptr) *count = 0;
        return SeasonResult::kRefused;
    }
    zero(season);
    if (count == nullptr) return SeasonResult::kRefused;
    *count = 0;
    if (interval == nullptr || interval->code == kIntNone) return SeasonResult::kRefused;
    return default_season<F>(*interval, season, count, date, false, 0);
}

template <SeasonalFlavour F>
SeasonResult zintsea2(const Ext<F>* record, Ext<F>* season, int32_t* count, double date) {
    if (count == nullptr) {
        if (season != nullptr) zero(season);
        return SeasonResult::kRefused;
    }
    const int32_t request = *count;
    if (season == nullptr) {
        *count = 0;
        return SeasonResult::kRefused;
    }
    zero(season);
    *count = 0;
    if (record == nullptr || record->interval.code == kIntNone) return SeasonResult::kRefused;
    return default_season<F>(record->interval, &season->interval, count, date, true, request);
}

// ---- Stepping and counting in the seasonal frame (season_step.h) ----

template <SeasonalFlavour F>
double nx_seas(Ext<F>* record, const Ext<F>* other, double start, double n);
template <SeasonalFlavour F>
double ck_seas(Ext<F>* record, const Ext<F>* other, double a, double b);

// ---- Number of seasons at a date ----

template <SeasonalFlavour F>
SeasonResult zintsea_calc_nseasons(Ext<F>* record, Ext<F>* season, int32_t* count, double date) {
    if (record == nullptr || season == nullptr || count == nullptr) return SeasonResult::kRefused;
    const Desc<F>& I = record->interval;
    const Desc<F>& S = season->interval;
    const unsigned ic = static_cast<uint8_t>(I.code), sc = static_cast<uint8_t>(S.code);
    const bool week_year = ic == kIntWeek && sc == kIntYear;
    const bool iso_year = ic == kIntWeekV && sc == kIntYearV;
    const bool working =
        ic == kIntWeekday && (sc == kIntWeek || sc == kIntSemimonth || sc == kIntYear);
    double start, next;
    if (week_year || iso_year || working) {
        start = nx_seas<F>(season, record, date, 0);
        next = nx_seas<F>(season, record, start, 1);
    } else {
        start = intnx<F>(S, date, 0);
        if (is_missing(start)) start = 0;
        next = intnx<F>(S, start, 1);
    }
    double f0, f1;
    if (week_year || iso_year) {
        f0 = nx_seas<F>(record, nullptr, start, 0);
        f1 = nx_seas<F>(record, nullptr, next, 0);
    } else {
        f0 = intnx<F>(I, start, 0);
        f1 = intnx<F>(I, next, 0);
    }
    if (is_missing(start) || is_missing(next) || is_missing(f0) || is_missing(f1) || f0 != start ||
        f1 != next)
        return SeasonResult::kNoCycle;
    int64_t k = 0;
    if (week_year) {
        const int32_t mode = record->nseasons == 53 ? 53 : 1;
        double y1 = 0, w1 = 0, y2 = 0, w2 = 0;
        if (week_year_split<F>(mode, &y1, &w1, nullptr, start) != 0 ||
            week_year_split<F>(mode, &y2, &w2, nullptr, next) != 0)
            return SeasonResult::kNoCycle;
        k = trunc64((y2 - y1) * 52 + w2 - w1);
        if (I.multiplier > 1) k /= I.multiplier;
    } else {
        const double c = intck<F>(I, start, next);
        k = is_missing(c) ? 0 : trunc32(c);
    }
    if (k <= 0 || k > std::numeric_limits<int32_t>::max()) {
        *count = 0;
        return SeasonResult::kNoCycle;
    }
    *count = static_cast<int32_t>(k);
    return SeasonResult::kOk;
}

// ---- Interval multiplication ----

template <SeasonalFlavour F>
SeasonResult zintmult(const Ext<F>* source, int32_t k, Ext<F>* target, int32_t flags);

// ---- Setting a record's season ----

template <SeasonalFlavour F>
SeasonResult zintsea_set(Ext<F>* record, const Ext<F>* name_record, const int32_t* requested, double date) {
    using C = typename F::Char;
    if (record == nullptr) return SeasonResult::kRefused;
    int32_t n = (requested != nullptr && *requested > 0) ? *requested : 0;
    // The name is copied first: the name record may be the season record itself.
    C name[kNameBuffer] = {};
    int32_t name_length = 0;
    auto take_name = [&](const Desc<F>& d) {
        name_length = d.name_length > kMaxNameLength ? kMaxNameLength : d.name_length;
        if (name_length < 0) name_length = 0;
        for (int32_t i = 0; i < name_length; ++i) name[i] = C(d.name[i]);
    };
    if (name_record != nullptr && name_record->interval.name_length > 0) take_name(name_record->interval);
    if (n == 0 && name_length == 0) {
        if (record->nseasons > 0) {
            n = record->nseasons;
            if (record->season != nullptr && record->season->interval.name_length > 0)
                take_name(record->season->interval);
        } else if (record->season != nullptr && record->season->interval.name_length > 0) {
            take_name(record->season->interval);
        }
    }

    Ext<F> local;
    zero(&local);
    Ext<F>* season = record->season != nullptr ? record->season : &local;

    if (record->interval.code == kIntNone) {
        zero(season);
        parse_plain<F>("NONE", false, 1, &season->interval);
        return SeasonResult::kOk;
    }
    if (n == 0 && name_length == 0) return zintsea2<F>(record, season, &record->nseasons, date);

    if (name_length > 0) {
        zero(season);
        if (detail::zintstr<F>(name, name_length, &season->interval) != 0) {
            zero(season);
            return SeasonResult::kRefused;  // a season name that is no interval contradicts any cycle
        }
        if (season->interval.code == kIntObs) {
            const int32_t m = season->interval.multiplier < 1 ? 1 : season->interval.multiplier;
            if (n == 0) n = m;
            else if (n != m) return SeasonResult::kRefused;
        } else {
            const SeasonResult status = zintsea_calc_nseasons<F>(record, season, &record->nseasons, date);
            if (status != SeasonResult::kOk) return status;
            if (n > 0 && n != record->nseasons) return SeasonResult::kRefused;
            upper_name<F>(season->interval.name, season->interval.name_length);
            return SeasonResult::kOk;
        }
    }
    if (n > 1) {
        if (zintmult<F>(record, n, season, kMultRecompute | kMultPrefer) != SeasonResult::kOk) return SeasonResult::kRefused;
        record->nseasons = n;
    } else {
        Ext<F>* keep = season->season;
        zero(season);
        season->season = keep;
        const Desc<F>& iv = record->interval;
        C own[kNameBuffer] = {};
        const int32_t ol = iv.name_length < 0 ? 0 : (iv.name_length > kMaxNameLength ? kMaxNameLength : iv.name_length);
        for (int32_t i = 0; i < ol; ++i) own[i] = C(iv.name[i]);
        if (detail::zintstr<F>(own, ol, &season->interval) != 0) season->interval = iv;
        record->nseasons = 1;
    }
    upper_name<F>(season->interval.name, season->interval.name_length);
    return SeasonResult::kOk;
}

namespace mult_detail {

// A weekly multiple of 52 or 53 weeks becomes years: WEEK into YEAR (52
// first), WEEKV into YEARV (53 first).
template <SeasonalFlavour F>
void fold_weeks_into_years(Desc<F>* t) {
    const unsigned code = static_cast<uint8_t>(t->code);
    if (code != kIntWeek && code != kIntWeekV) return;
    const uint8_t year = code == kIntWeek ? kIntYear : kIntYearV;
    const int32_t first = code == kIntWeek ? 52 : 53;
    const int32_t second = code == kIntWeek ? 53 : 52;
    Desc<F> built;
    if (t->multiplier % first == 0 && compose<F>(*t, year, t->multiplier / first, 0, &built) == 0) *t = built;
    else if (t->multiplier % second == 0 && compose<F>(*t, year, t->multiplier / second, 0, &built) == 0) *t = built;
}

// The multiple simplified; failing that, replaced by the interval fitted to
// its first cycle when that nests with it (prefer: WEEK for unshifted DAY and
// WEEKDAY sources, and any longer fitted interval for DAY).
template <SeasonalFlavour F>
void refit_multiple(Ext<F>* target, const Ext<F>* source, bool prefer) {
    Desc<F>& t = target->interval;
    Ext<F> probe = *target;
    if (detail::zintrsimp<F>(&probe.interval) == 0) {
        t = probe.interval;
        return;
    }
    Ext<F> frame = *target;
    frame.season = nullptr;
    const double s0 = nx_seas<F>(&frame, source, 0, 0);
    const double s1 = nx_seas<F>(&frame, source, s0, 1);
    Desc<F> fitted;
    zero(&fitted);
    int16_t width = 0, name_length = 0;
    typename F::Char fname[9] = {};
    if (is_missing(s0) || is_missing(s1) || F::fit(t.units, s0, s1, &fitted, &width, fname, &name_length) != 0)
        return;
    const double z = F::nest(t, fitted);
    const unsigned sc = static_cast<uint8_t>(source->interval.code);
    bool take = false;
    if (z == 0) {
        take = true;
        if (prefer && (sc == kIntDay || sc == kIntWeekday) && source->interval.shift == 0 &&
            fitted.code == kIntWeek) {
            Desc<F> plain;
            if (compose<F>(fitted, kIntWeek, base_multiplier(fitted), 0, &plain) == 0) fitted = plain;
        }
    } else if (prefer && sc == kIntDay && static_cast<uint8_t>(fitted.code) > kIntWeek) {
        take = true;
    }
    if (!take) return;
    t = fitted;
    target->refit_width = width;
    target->refit_name_length = name_length;
    for (int i = 0; i < 9; ++i) target->refit_name[i] = i < name_length ? fname[i] : 0;
}

// The season of the multiple: recomputed (mode 1), or carried from the source
// with its multiplier scaled by k (mode 2) or its number of seasons divided
// by k (modes 0 and 3).
template <SeasonalFlavour F>
void carry_season(Ext<F>* target, const Ext<F>* source, int32_t k, int32_t mode) {
    if (mode == 1) {
        zintsea2<F>(target, target->season, &target->nseasons, 0);
        return;
    }
    int32_t c = source->nseasons;
    Ext<F>* inner = target->season->season;
    if (source->season != nullptr && source->season != target->season) {
        *target->season = *source->season;
        target->season->custom_table = nullptr;
    } else if (source->season == nullptr) {
        int32_t computed = c;
        zintsea2<F>(source, target->season, &computed, 0);
        if (c == 0) c = computed;
    }
    target->season->season = inner;
    if (mode == 2) {
        target->nseasons = c;
        Desc<F>& s = target->season->interval;
        const int64_t scaled = base_multiplier(s) * static_cast<int64_t>(k);
        Desc<F> built;
        if (s.code != kIntNone && compose<F>(s, static_cast<uint8_t>(s.code), scaled, s.shift, &built) == 0)
            s = built;
    } else {
        target->nseasons = c / k;
    }
}

}  // namespace mult_detail

// The multiple: built from the source's name, weekly multiples folded into
// years, simplified or refitted; then its season.
template <SeasonalFlavour F>
SeasonResult zintmult(const Ext<F>* source, int32_t k, Ext<F>* target, int32_t flags) {
    if (source == nullptr || target == nullptr) return SeasonResult::kRefused;
    Ext<F>* own_season = target->season;
    if (source == target || (own_season != nullptr && own_season == source)) {
        // Work from a copy when the records overlap.
        const Ext<F> copy = *source;
        return zintmult<F>(&copy, k, target, flags);
    }
    auto fail = [&] {
        zero(target);
        target->season = own_season;
        return SeasonResult::kRefused;
    };
    const int64_t sm = source->interval.multiplier < 1 ? 1 : source->interval.multiplier;
    const int64_t m = sm * static_cast<int64_t>(k);
    if (k < 1 || m > std::numeric_limits<int32_t>::max()) return fail();

    *target = *source;
    target->season = own_season;
    target->custom_table = nullptr;  // the source's owner holds (and releases) the reference
    target->nseasons = 0;
    Desc<F> built;
    if (compose<F>(source->interval, static_cast<uint8_t>(source->interval.code), m, 0, &built) != 0) return fail();
    target->interval = built;

    if (target->interval.multiplier > 1) {
        if ((flags & kMultNoFold) == 0) mult_detail::fold_weeks_into_years<F>(&target->interval);
        if ((flags & kMultNoRefit) == 0 && static_cast<uint8_t>(target->interval.code) != kIntWeekV)
            mult_detail::refit_multiple<F>(target, source, (flags & kMultPrefer) != 0);
    }
    if (target->season != nullptr) mult_detail::carry_season<F>(target, source, k, flags & 3);
    return SeasonResult::kOk;
}

}  // namespace kalends::interval::seasons
