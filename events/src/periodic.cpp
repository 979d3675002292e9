// The repetitions of an event date every period interval, over the widened
// window of a series; stepping that moves a start out of a gap between
// custom intervals.
#include <algorithm>
#include <cmath>

#include "dummy_support.h"
#include "kalends/interval.h"
#include "model_support.h"

namespace kalends::events::dummy {

namespace {

// Seconds per day, used to move bounds and dates between day units and second units.
constexpr double kDay = 86400;
// Calendar edges in days; under second units the window runs from kFirstDay * kDay to (kLastDay +
// 1) * kDay - 1, the last second of kLastDay.
constexpr double kFirstDay = -138061;
constexpr double kLastDay = 6589335;

// Whether a value lies in a gap between the custom intervals of d; the
// gap's first and last values go out.
bool in_gap(const IntervalDescriptor& d, double value, double* lo, double* hi) {
    // Only a .H special missing from custom_row_of counts as a gap. Any other result, including
    // the .B and .A edges, counts as not in a gap.
    return is_special_missing(custom_row_of(d, value, lo, hi), 'H');
}

// One step of a window bound (see the widening of the series window): .M
// and .I of a custom interval stop the bound at the first / last custom
// interval; other failures of a custom interval step out of a gap.
int32_t step_bound(const IntervalDescriptor& P, const char* alignment, bool begin, double* bound,
                   bool* moves, double n) {
    // A bound already pinned to a custom table edge ignores every later step, so after a stop the
    // shift steps leave it alone.
    if (!*moves) return 0;
    // The bound steps n intervals of P with the given alignment, and a result that is not missing
    // is simply taken.
    const double r = zintnx3(&P, alignment, nullptr, *bound, n);
    if (!is_missing(r)) {
        *bound = r;
        return 0;
    }
    // Only custom intervals have the .M/.I edges and gaps handled below; any other failed step
    // means no window.
    if (P.code != kIntCustom) return kNoWindow;
    if (begin && is_special_missing(r, 'M')) {
        *bound = custom_edge(P, "Begin", false);
        *moves = false;
        return is_missing(*bound) ? kNoWindow : 0;
    }
    if (!begin && is_special_missing(r, 'I')) {
        *bound = custom_edge(P, "End", true);
        *moves = false;
        return is_missing(*bound) ? kNoWindow : 0;
    }
    // A step out of the table stops at its first or last interval.
    if (!in_gap(P, *bound, nullptr, nullptr)) {
        *bound = custom_edge(P, alignment, n > 0);
        *moves = false;
        return is_missing(*bound) ? kNoWindow : 0;
    }
    // Inside a gap the bound goes to IntnxNearestIndex with direction 'N' for a begin bound and
    // 'P' for an end bound. That call picks a value beside the gap and applies the n steps from
    // it, and its status is returned.
    int32_t mode = 1, direction = begin ? 'N' : 'P';
    double value = *bound, steps = n;
    const int32_t status = IntnxNearestIndex(&P, alignment, &mode, &direction, &value, &steps);
    if (status == 0) *bound = value;
    return status;
}

// The series' time ID of an observation number.
double time_id_of(const SeriesSpan* span, double observation) {
    // Observations are 1-based: observation 1 is the beginning of the interval holding
    // base_time_id, and observation 3 is two intervals later.
    return zintnx3(&series_interval(span), "Begin", nullptr, base_time_id(span), observation - 1);
}

}  // namespace

// Finds the repeats of date every period interval: the series window widened by q, converted to
// the period's units, plus the step counts from date to each window end. out is reset first, so a
// failure leaves an empty result that still carries kind. The bare 12 and 24 returns mark a
// missing series interval and a missing period.
int32_t periodic_repeats(const SeriesSpan* span, const IntervalDescriptor* period, const EventQualifiers* q,
                         double date, int32_t kind, PeriodicRepeats* out) {
    *out = PeriodicRepeats{};
    out->kind = kind;
    if (span == nullptr || series_interval(span).code == kIntNone) return 12;
    if (period == nullptr || period->code == kIntNone) return 24;
    if (q == nullptr) return kCannotPlace;
    const IntervalDescriptor& S = series_interval(span);
    const bool obs = S.code == kIntObs;
    int32_t k = kind;
    // An observation-indexed series can repeat only by observations and only from an observation
    // number.
    if (obs && period->code != kIntObs) return kNoDatesHere;
    if (obs && k != kEvKindObs) return kCannotPlace;
    if (is_missing(date)) return kCannotPlace;
    const bool custom_period = period->code == kIntCustom;
    // A date in a gap of a custom period has no interval to repeat from.
    if (custom_period && in_gap(*period, date, nullptr, nullptr)) return kCannotPlace;
    const double given_date = date;
    const int64_t n = span->observations;

    // The window of the series, widened for the qualifiers.
    double B = 0, E = 0;
    if (obs) {
        // Example: n = 10, after = 3, before = 2, shift = 1 gives B = 1 - 2 - 1 = -2 and E = 10 +
        // 1 - 1 = 10.
        B = 1 - (q->after != 0 ? q->after - 1 : 0) - q->shift;
        E = static_cast<double>(n) + (q->before != 0 ? q->before - 1 : 0) - q->shift;
        // Counts of 0: at least the series' own observations, whatever the shift.
        if (q->after == 0) B = std::min(B, 1.0);
        if (q->before == 0) E = std::max(E, static_cast<double>(n));
        // The widened window may exceed the series by at most kMostPeriodValues observations.
        if (E - B + 1 > static_cast<double>(n) + model::kMostPeriodValues) return kNoWindow;
    } else {
        const bool custom = S.code == kIntCustom;
        bool begin_moves = true, end_moves = true;
        // The dated window begins at the interval holding the base time ID and ends n-1 intervals
        // later. On a custom series a .M begin or .I end is stepped once more with zintnx3, and
        // that bound is then pinned.
        B = zintnx3(&S, "Begin", nullptr, base_time_id(span), 0);
        if (is_missing(B)) {
            if (!(custom && is_special_missing(B, 'M'))) return kNoWindow;
            B = zintnx3(&S, "Begin", nullptr, B, 1);
            begin_moves = false;
            if (is_missing(B)) return kNoWindow;
        }
        E = zintnx3(&S, "End", nullptr, B, static_cast<double>(n - 1));
        if (is_missing(E)) {
            if (!(custom && is_special_missing(E, 'I'))) return kNoWindow;
            E = zintnx3(&S, "End", nullptr, E, -1);
            end_moves = false;
            if (is_missing(E)) return kNoWindow;
        }
        // Widening steps by the given pulse when it is above OBS, otherwise by the series
        // interval. A day-unit pulse on a second-unit series is run in seconds.
        IntervalDescriptor P = q->pulse.code > kIntObs ? q->pulse : S;
        if (P.units == 'd' && S.units == 's') P.units = 's';
        // A window too wide for its period is never expanded.
        if (model::widening_values(P, q->before, q->after, *period) > model::kMostPeriodValues)
            return kNoWindow;
        // A second-unit pulse on a day-unit series steps the bounds in seconds, for example day 10
        // becomes 864000, and they are floored back to days afterwards.
        const bool seconds_on_dates = P.units == 's' && S.units == 'd';
        if (seconds_on_dates) B *= kDay, E *= kDay;
        int32_t r = 0;
        // Order matters. The after count moves B back by after-1 pulses and the before count moves
        // E forward by before-1, then both are shifted back by shift. The first failing step's
        // status is returned.
        if (q->after != 0) r = step_bound(P, "Begin", true, &B, &begin_moves, double(1 - q->after));
        if (r == 0 && q->before != 0) r = step_bound(P, "End", false, &E, &end_moves, double(q->before - 1));
        if (r == 0) r = step_bound(P, "Begin", true, &B, &begin_moves, double(-q->shift));
        if (r == 0) r = step_bound(P, "End", false, &E, &end_moves, double(-q->shift));
        if (r != 0) return r;
        // Counts of 0: the window runs to the edge of the calendar on that side.
        const bool in_seconds = P.units == 's';
        if (q->after == 0) B = in_seconds ? kFirstDay * kDay : kFirstDay;
        if (q->before == 0) E = in_seconds ? (kLastDay + 1) * kDay - 1 : kLastDay;
        // Floor division keeps each bound in the day that holds it, so 90000 seconds becomes day
        // 1.
        if (seconds_on_dates) B = std::floor(B / kDay), E = std::floor(E / kDay);
    }

    // Window and date in the units of the period.
    if (period->code == kIntObs) {
        // On a dated series with an OBS period, B, E and any non-observation date become 1-based
        // positions. date2pos's raw index is used even when it lies outside the series, and only
        // kCannot and kNoBase fail.
        if (!obs) {
            const int32_t series_kind = S.units == 's' ? kEvKindDatetime : kEvKindDate;
            int64_t rb = 0, re = 0;
            const int64_t mb = date2pos(&B, series_kind, span, &rb);
            const int64_t me = date2pos(&E, series_kind, span, &re);
            if (mb == kCannot || me == kCannot || mb == kNoBase || me == kNoBase) return kCannotPlace;
            B = static_cast<double>(rb + 1), E = static_cast<double>(re + 1);
            if (k != kEvKindObs) {
                int64_t rd = 0;
                const int64_t md = date2pos(&date, k, span, &rd);
                if (md == kCannot || md == kNoBase) return kCannotPlace;
                date = static_cast<double>(rd + 1);
                k = kEvKindObs;
            }
        }
    } else if (period->units == 's') {
        // Days become seconds by kDay; an observation number is first turned into its interval's
        // time ID.
        if (S.units == 'd') B *= kDay, E *= kDay;
        if (k == kEvKindObs) {
            date = time_id_of(span, date);
            if (S.units == 'd') date *= kDay;
        } else if (k == kEvKindDate) {
            date *= kDay;
        }
        k = kEvKindDatetime;
    } else {
        if (S.units == 's') B = std::floor(B / kDay), E = std::floor(E / kDay);
        if (k == kEvKindObs) {
            date = time_id_of(span, date);
            if (S.units == 's') date = std::floor(date / kDay);
        } else if (k == kEvKindDatetime) {
            date = std::floor(date / kDay);
        }
        k = kEvKindDate;
    }
    // A custom-period date that is lost in the conversion or lands in a gap falls back to the date
    // as given.
    if (custom_period && (is_missing(date) || in_gap(*period, date, nullptr, nullptr))) date = given_date;
    if (is_missing(B) || is_missing(E) || is_missing(date)) return kCannotPlace;

    // The period intervals holding the window's ends.
    int32_t mode = 1;
    // B and E are snapped to the begin and end of the period intervals holding them.
    const double b0 = zintnx3(period, "Begin", nullptr, B, 0);
    // Past an end of the calendar (an interval holding it begins before or
    // ends after the calendar) the window keeps the calendar's own end.
    if (!is_missing(b0)) {
        B = b0;
    } else if (custom_period && !is_special_missing(b0, 'M')) {
        int32_t direction = 'N';
        double steps = 0;
        const int32_t r = IntnxNearestIndex(period, "Begin", &mode, &direction, &B, &steps);
        if (r != 0) return r;
    }
    const double e0 = zintnx3(period, "End", nullptr, E, 0);
    if (!is_missing(e0)) {
        E = e0;
    } else if (custom_period && !is_special_missing(e0, 'I')) {
        int32_t direction = 'P';
        double steps = 0;
        const int32_t r = IntnxNearestIndex(period, "End", &mode, &direction, &E, &steps);
        if (r != 0) return r;
    }
    // c1 and c2 are the zintck2 counts from date to B and to E. They become the first and last
    // step indices that at() tries.
    const double c1 = zintck2(period, date, B), c2 = zintck2(period, date, E);
    if (is_missing(c1) || is_missing(c2)) return kCannotPlace;
    *out = PeriodicRepeats{period, date, k, B, E, trunc64(c1), trunc64(c2)};
    return 0;
}

double PeriodicRepeats::at(int64_t i) const {
    // date is stepped i period intervals with "S" alignment. Steps whose value falls outside B..E
    // give missing, and callers skip them.
    const double d = zintnx3(period, "S", nullptr, date, static_cast<double>(i));
    return !is_missing(d) && d >= B && d <= E ? d : missing();
}


}  // namespace kalends::events::dummy

namespace kalends::events::model {

// Counts the period intervals that a widened window can span: from the calendar's first day to its
// last. When both counts are non-zero, the end is the point before+after-1 pulses past the first
// day if that comes earlier. Returns that count plus one, or 0 for an OBS/none period, a custom
// pulse with both counts set, or a count zintck2 cannot give.
double widening_values(const IntervalDescriptor& pulse, int64_t before, int64_t after,
                       const IntervalDescriptor& period) {
    using dummy::kDay, dummy::kFirstDay, dummy::kLastDay;
    if (period.code <= kIntObs) return 0;
    const bool period_seconds = period.units == 's';
    const double first = period_seconds ? kFirstDay * kDay : kFirstDay;
    double end = period_seconds ? (kLastDay + 1) * kDay - 1 : kLastDay;
    if (before != 0 && after != 0) {
        // A custom pulse ends where its table does, which is not known here.
        if (pulse.code == kIntCustom) return 0;
        // Example: before 3 and after 2 make 4 pulse steps from the calendar's first value.
        const double pulses = static_cast<double>(far_bounded(before)) + static_cast<double>(far_bounded(after)) - 1;
        const bool pulse_seconds = pulse.units == 's';
        double reach = zintnx3(&pulse, "Begin", nullptr, pulse_seconds ? kFirstDay * kDay : kFirstDay, pulses);
        // A step past the calendar runs to its edge.
        if (!is_missing(reach)) {
            // The reach is put into the period's units before it is compared with the calendar
            // end.
            if (pulse_seconds && !period_seconds) reach = std::floor(reach / kDay);
            if (!pulse_seconds && period_seconds) reach *= kDay;
            end = std::min(end, reach);
        }
    }
    const double values = zintck2(&period, first, end);
    return is_missing(values) ? 0 : values + 1;
}

// Checks the given qualifiers before any window is built, and is false when no period was given.
// The pulse is the given one when it is above OBS, otherwise the interval zintic fills for
// kIntSecond; if zintic fails, the check passes.
bool period_window_too_wide(const GivenQualifiers& given) {
    if (given.period_flag == 0) return false;
    IntervalDescriptor pulse{};
    if (given.pulse_flag != 0 && given.pulse.code > kIntObs) {
        pulse = given.pulse;
    } else if (zintic(kIntSecond, &pulse) != 0) {
        return false;
    }
    int64_t before = 0, after = 0;
    effective_counts(given, &before, &after);
    return widening_values(pulse, before, after, given.period) > kMostPeriodValues;
}

}  // namespace kalends::events::model

using namespace kalends;
using namespace kalends::events;
using namespace kalends::events::dummy;

extern "C" {

// Returns the repeats of date inside the widened window as a pool array of doubles with *count
// entries. Failures go through outputs.fail, and an empty step range returns null without a
// status. The block holds 8 bytes per step from first to last, and steps rejected by at() leave
// trailing slots unused.
double* ZTSEVMakePeriodicDates(const SeriesSpan* span, const IntervalDescriptor* period,
                               const EventQualifiers* q, int64_t* count_out, int32_t* kind_out,
                               MemoryPool* pool, double date, int32_t* status_out) {
    DateOutputs outputs(count_out, kind_out, status_out, true);
    int64_t* const count = outputs.count;
    int32_t* const kind = outputs.kind;
    if (pool == nullptr) return outputs.fail(kNoPool);
    PeriodicRepeats repeats;
    if (const int32_t status = periodic_repeats(span, period, q, date, *kind, &repeats); status != 0)
        return outputs.fail(status);
    *kind = repeats.kind;
    if (repeats.last < repeats.first) return nullptr;
    auto* block = static_cast<double*>(model::allocate(pool, (repeats.last - repeats.first + 1) * 8, 9));
    for (int64_t i = repeats.first; i <= repeats.last; ++i) {
        const double d = repeats.at(i);
        if (!is_missing(d)) block[(*count)++] = d;
    }
    return block;
}

// value steps n intervals of d with the given alignment, and for custom d the zintck2 count from
// the result to the start is written back into n. mode is unused. A non-custom failure sets n to
// missing and returns kNoWindow, while a custom .M/.I result is kept with status 0.
int32_t IntnxNearestIndex(const IntervalDescriptor* d, const char* alignment, int32_t* mode,
                          int32_t* direction, double* value, double* n) {
    (void)mode;
    if (d == nullptr || value == nullptr || n == nullptr) return kNoWindow;
    const double start = *value;
    *value = zintnx3(d, alignment, nullptr, start, *n);
    const bool custom = d->code == kIntCustom;
    if (!is_missing(*value)) {
        if (custom) *n = zintck2(d, *value, start);
        return 0;
    }
    if (!custom) {
        *n = missing();
        return kNoWindow;
    }
    if (is_special_missing(*value, 'M') || is_special_missing(*value, 'I')) {
        *n = zintck2(d, *value, start);
        return 0;
    }
    double lo = 0, hi = 0;
    // A custom failure outside a gap cannot be placed.
    if (!in_gap(*d, start, &lo, &hi)) {
        *n = missing();
        return kCannotPlace;
    }
    // lo and hi bound the gap, so lo - 1 and hi + 1 fall in the rows beside it.
    const double prev_b = zintnx3(d, "Begin", nullptr, lo - 1, 0);
    const double prev_e = zintnx3(d, "End", nullptr, lo - 1, 0);
    const double next_b = zintnx3(d, "Begin", nullptr, hi + 1, 0);
    const double next_e = zintnx3(d, "End", nullptr, hi + 1, 0);
    const bool next = direction == nullptr || *direction == 'N';
    // If the rows beside the gap resolve to the same begin or end, that value is used. Otherwise
    // direction 'N' (or none) takes the previous interval's end and 'P' takes the next interval's
    // begin.
    const double c = prev_b == next_b ? prev_b : prev_e == next_e ? prev_e : next ? prev_e : next_b;
    *value = zintnx3(d, alignment, nullptr, c, *n);
    *n = zintck2(d, *value, c);
    return 0;
}

}  // extern "C"
