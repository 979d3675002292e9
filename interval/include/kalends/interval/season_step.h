// Season-aware stepping and counting: weeks mapped onto a fixed cycle of 52
// or 53 seasons per year, week-years stepped and counted as years, and weeks
// and year or semimonth beginnings paired with a WEEKDAY pattern. Every other
// combination is plain stepping and counting. Generic over the flavour.
#pragma once

#include <cmath>
#include <cstdint>

#include "kalends/interval/policies.h"
#include "kalends/interval/units.h"
#include "kalends/interval/seasons.h"

namespace kalends::interval::seasons {

// The season record and number of seasons a record is stepped with. The
// caller's records are never changed: what the record lacks is computed
// into *scratch.
template <SeasonalFlavour F>
const Ext<F>* season_frame(const Ext<F>* record, double start, Ext<F>* scratch, int32_t* c) {
    // Cleared before the early return too, so callers get a zeroed scratch even when the record
    // already has everything and nothing is computed.
    zero(scratch);
    *c = record->nseasons;
    const bool has_season = record->season != nullptr && record->season->interval.code != kIntNone;
    // A season record alone is not enough: without a count, zintsea2 still runs, but only to
    // supply the count.
    if (has_season && *c != 0) return record->season;
    int32_t computed = 0;
    zintsea2<F>(record, scratch, &computed, start);
    // A count in the record beats the computed one, and a season in the record beats the one
    // computed into scratch.
    if (*c == 0) *c = computed;
    return has_season ? record->season : scratch;
}

// Number of seasons of a second interval, computed when it is not set.
template <SeasonalFlavour F>
int32_t seasons_of(const Ext<F>* other, double start) {
    if (other->nseasons != 0) return other->nseasons;
    Ext<F> scratch;
    int32_t computed = 0;
    zintsea2<F>(other, &scratch, &computed, start);
    return computed;
}

// A step count as INTNX reads it; false when it is missing or too large.
inline bool step_count(double n, int64_t* out) {
    // The negated comparison below also rejects NaN, since !(NaN < 1e9) is true.
    if (is_missing(n)) return false;
    const double f = std::floor(n + kStepFuzz);
    if (!(std::fabs(f) < 1e9)) return false;
    *out = static_cast<int64_t>(f);
    return true;
}

// Steps n intervals of d from start through step_aligned, with the one-character, zero-terminated
// alignment text S.
template <SeasonalFlavour F>
double step_same(const Desc<F>& d, double start, int64_t n) {
    const typename F::Char same[2] = {typename F::Char('S'), typename F::Char(0)};
    return step_aligned<F>(d, same, nullptr, start, static_cast<double>(n));
}

// Steps like INTNX, but is aware of seasons. With a second interval, three pairings are special
// and any other pairing falls back to plain intnx on the record. Without a second interval, week
// and V-week records are stepped within their season cycle.
template <SeasonalFlavour F>
double nx_seas(Ext<F>* record, const Ext<F>* other, double start, double n) {
    if (record == nullptr) return missing();
    const Desc<F>& r = record->interval;
    const unsigned rc = static_cast<uint8_t>(r.code);
    const int64_t rm = base_multiplier(r);

    if (other != nullptr) {
        const Desc<F>& o = other->interval;
        const unsigned oc = static_cast<uint8_t>(o.code);
        if (rc == kIntWeek && oc == kIntWeekday) {
            // Weeks that begin on the pattern's first working day.
            int32_t first = 7;
            for (int32_t i = 0; i < 7; ++i)
                if (o.weekend[i] == 0) {
                    first = i;
                    break;
                }
            Desc<F> week;
            if (compose<F>(r, kIntWeek, rm, first < 7 ? first : 0, &week) != 0) return missing();
            return intnx<F>(week, start, n);
        }
        // s is the start of the week-year holding start. With 52 or fewer seasons, a date 52 or
        // more weeks past s counts as being in the next week-year.
        if (rc == kIntYear && oc == kIntWeek) {
            // Week-years.
            const int32_t c = seasons_of<F>(other, start);
            int64_t k = 0;
            if (!step_count(n, &k) || is_missing(start)) return missing();
            int32_t year = 0;
            double next = 0;
            double s = week_year_start<F>(&year, &next, start);
            if (is_missing(s)) return missing();
            int64_t Y = year;
            double f = 0;
            if (c <= 52) {
                f = intck<F>(plain_descriptor<F>(kIntWeek, Units::kDays), s, start);
                if (is_missing(f)) return missing();
                if (f >= 52) ++Y;
            }
            // The week-year is recomputed only when it moves. With k == 0 and f < 52, s from
            // week_year_start is returned as is, or 7 days earlier when the 53-week rule below
            // applies.
            if (k != 0 || f >= 52) {
                Y += k * rm;
                s = week_year_date<F>(Y, 1, 1);
                if (is_missing(s)) return missing();
            }
            if (c >= 53) return s;
            // With a 52-season cycle, a preceding year that has a week 53 pulls the start back by
            // that extra week.
            return has_week53<F>(Y - 1) ? s - 7 : s;
        }
        if ((rc == kIntSemimonth || rc == kIntYear) && oc == kIntWeekday) {
            // Beginnings moved forward to a working day.
            const double d = intnx<F>(r, start, n);
            if (is_missing(d)) return d;
            // If d is already a beginning of the weekday interval, it stays. Otherwise it moves
            // forward to the next working-day beginning.
            const double e = intnx<F>(o, d, 0);
            return e == d ? d : intnx<F>(o, d, 1);
        }
        return intnx<F>(r, start, n);
    }

    // A week that is a season of a year has a 52-week cycle. Weeks beyond that cycle fold into the
    // next year, not into a 53rd season.
    if (rc == kIntWeek || rc == kIntWeekV) {
        Ext<F> scratch;
        int32_t c = 0;
        const Ext<F>* season = season_frame<F>(record, start, &scratch, &c);
        const unsigned sc = static_cast<uint8_t>(season->interval.code);
        if (rc == kIntWeek && sc == kIntYear && c > 0 && c <= 52) {
            int64_t k = 0;
            if (!step_count(n, &k)) return missing();
            double Y = 0, W = 0;
            if (week_year_split<F>(1, &Y, &W, nullptr, start) != 0) return missing();
            // W is 1-based. Example: W=10, k=50, c=52 gives g=59, h=1, l=7, which is week 8 of the
            // next year. floor_div keeps negatives right: W=1, k=-1 gives h=-1, l=51.
            const int64_t g = static_cast<int64_t>(W) - 1 + k;
            const int64_t h = floor_div(g, c);
            const int64_t l = g - c * h;
            const int64_t year = static_cast<int64_t>(Y) + h;
            const double o = week_year_date<F>(year, 1, 1);
            if (is_missing(o)) return missing();
            if (l != 0) return step_same<F>(r, o, l);
            return has_week53<F>(year - 1) ? o - 7 : o;
        }
        // V-weeks are counted from the start of the V-year season that holds start. The carry h
        // then moves that season start before the step by l.
        if (rc == kIntWeekV && sc == kIntYearV && c > 0) {
            int64_t k = 0;
            if (!step_count(n, &k)) return missing();
            const Desc<F>& S = season->interval;
            double f0 = intnx<F>(S, start, 0);
            if (is_missing(f0)) return missing();
            const double into = count_continuous<F>(r, f0, start);
            if (is_missing(into)) return missing();
            int64_t w = trunc64(into);
            if (w >= c) w -= 1;  // a week beyond the cycle joins the last season
            const int64_t g = k + w;
            const int64_t h = floor_div(g, c);
            const int64_t l = g - c * h;
            // f0 moves only when the step crosses a season boundary; otherwise it stays at the
            // start of start's own season.
            if (h != 0) f0 = intnx<F>(S, start, static_cast<double>(h));
            if (is_missing(f0)) return missing();
            return step_same<F>(r, f0, l);
        }
    }
    return intnx<F>(r, start, n);
}

template <SeasonalFlavour F>
double ck_seas(Ext<F>* record, const Ext<F>* other, double a, double b) {
    if (record == nullptr) return missing();
    const Desc<F>& r = record->interval;
    const unsigned rc = static_cast<uint8_t>(r.code);
    const double m = static_cast<double>(base_multiplier(r));
    // Truncates toward zero and passes missing through unchanged.
    auto whole = [](double x) { return is_missing(x) ? x : std::trunc(x); };

    if (rc == kIntWeek || rc == kIntWeekV) {
        Ext<F> scratch;
        int32_t c = 0;
        const Ext<F>* season = season_frame<F>(record, a, &scratch, &c);
        const unsigned sc = static_cast<uint8_t>(season->interval.code);
        if ((rc == kIntWeek && sc == kIntYear) || (rc == kIntWeekV && sc == kIntYearV)) {
            // With a cycle longer than 52, the count is the plain week count, truncated.
            if (c > 52) return whole(intck<F>(r, a, b));
            double y1 = 0, w1 = 0, y2 = 0, w2 = 0;
            if (rc == kIntWeek) {
                if (week_year_split<F>(1, &y1, &w1, nullptr, a) != 0 ||
                    week_year_split<F>(1, &y2, &w2, nullptr, b) != 0)
                    return missing();
            } else {
                const typename F::Char iso[2] = {typename F::Char('V'), typename F::Char(0)};
                if (week_split<F>(iso, &y1, &w1, nullptr, a) != 0 || week_split<F>(iso, &y2, &w2, nullptr, b) != 0)
                    return missing();
            }
            // Each week-year counts as 52 weeks. Example: year 10 week 50 to year 11 week 3 gives
            // (52+3-50)/m, which is 5 when m is 1. The result is not truncated.
            return ((y2 - y1) * 52 + w2 - w1) / m;
        }
    }
    if (rc == kIntYear && other != nullptr && static_cast<uint8_t>(other->interval.code) == kIntWeek) {
        // A copy, so the caller's record stays unchanged. Dropping season and table and fixing
        // nseasons makes the nx_seas calls take the week-year branch with a known count.
        Ext<F> o = *other;
        o.season = nullptr;
        o.custom_table = nullptr;
        o.nseasons = seasons_of<F>(other, a);
        const double sa = nx_seas<F>(record, &o, a, 0);
        const double sb = nx_seas<F>(record, &o, b, 0);
        // Mode 1 is passed for cycles of 52 or fewer; otherwise the season count itself is passed
        // to week_year_split.
        const int32_t mode = o.nseasons <= 52 ? 1 : o.nseasons;
        double ya = 0, yb = 0;
        if (week_year_split<F>(mode, &ya, nullptr, nullptr, sa) != 0 ||
            week_year_split<F>(mode, &yb, nullptr, nullptr, sb) != 0)
            return missing();
        return (yb - ya) / m;
    }
    return intck<F>(r, a, b);
}

}  // namespace kalends::interval::seasons
