// Date placement, event windows, pulses and the shape dispatch.
#include <cmath>

#include "dummy_support.h"
#include "kalends/calendar_limits.h"
#include "kalends/interval.h"
#include "kalends/timeid.h"
#include "rules.h"

namespace kalends::events::dummy {

namespace {

// Seconds per day, for moving dates between day units and second units.
constexpr double kDay = 86400;
// 2^63; observation numbers are accepted only within half of it either way.
constexpr double kTwo63 = 9223372036854775808.0;
// How far outside the series a date outside a custom calendar lies.
constexpr int64_t kOutside = int64_t{1} << 40;

// Marks a 0-based raw index, for example with n = 10: -1 is kBefore, 9 stays 9 and 10 is kAfter.
int64_t mark(int64_t raw, int64_t n) { return raw < 0 ? kBefore : raw >= n ? kAfter : raw; }

// The window interval of qualifiers on a series: the pulse interval; an OBS
// pulse (or none) on a dated series is the series interval times the pulse
// multiplier.
bool window_interval(const EventQualifiers* q, const SeriesSpan* span, IntervalDescriptor* P) {
    const uint8_t code = q->pulse.code;
    if ((code == kIntObs || code == kIntNone) && !obs_series(span)) {
        // A multiplier above 1 builds a multiplied series interval with zintmult; if that fails
        // there is no window.
        const int32_t k = code == kIntObs ? q->pulse.multiplier : 1;
        if (k > 1) {
            ExtendedIntervalDescriptor source{};
            source.interval = series_interval(span);
            ExtendedIntervalDescriptor target{};
            if (zintmult(&source, k, &target, kMultRecompute) != 0) return false;
            *P = target.interval;
        } else {
            *P = series_interval(span);
        }
    } else if (code == kIntNone) {
        *P = series_interval(span);
    } else {
        *P = q->pulse;
    }
    // On a second-unit series the window runs in seconds, whichever interval was chosen.
    if (series_units(span) == 's') P->units = 's';
    return true;
}

// A date before the first row of a custom series' table lies before the
// series, one after its last row after it: so far out that only a window
// running to the edge on that side reaches the series. Any other value that
// the time-ID mapping rejects (a gap between rows) cannot be placed.
int64_t outside_custom_calendar(const IntervalDescriptor& S, double value, int64_t n, int64_t* raw) {
    if (S.code != kIntCustom) return kCannot;
    const double found = custom_row_of(S, value, nullptr, nullptr);
    if (is_special_missing(found, 'B')) {
        *raw = -kOutside;
        return kBefore;
    }
    if (is_special_missing(found, 'A')) {
        *raw = n - 1 + kOutside;
        return kAfter;
    }
    return kCannot;
}

// The value a window or shift of interval P steps from: the date in P's
// units (a datetime takes P's DT form, a date counts seconds under a time
// interval, an observation number is the beginning of its observation's
// interval); false when there is none.
bool anchor(const double* date, int32_t kind, const SeriesSpan* span, IntervalDescriptor* P, double* x) {
    const IntervalDescriptor& S = series_interval(span);
    // Kind 0 takes the kind that matches the series units.
    if (kind == 0) kind = kind_of_units(series_units(span));
    if (obs_series(span)) {
        *x = *date;
    } else if (kind == kEvKindObs) {
        *x = zintnx3(&S, "Begin", nullptr, base_time_id(span), *date - 1);
        // An observation's begin is turned into seconds when P runs in seconds and the series does
        // not.
        if (P->units != S.units && P->units == 's') *x *= kDay;
    } else if (kind == kEvKindDate) {
        *x = P->units == 's' ? *date * kDay : *date;
    } else if (kind == kEvKindDatetime) {
        *x = *date;
        // A datetime forces P into seconds even when P's own units are days.
        P->units = 's';
    } else {
        return false;
    }
    return !is_missing(*x);
}

}  // namespace

// Missing when there is neither a first time ID nor stored time IDs; date2pos then reports
// kNoBase.
double base_time_id(const SeriesSpan* span) {
    if (!is_missing(span->first_time_id)) return span->first_time_id;
    if (span->time_ids == nullptr) return missing();
    return span->time_ids[0];
}

// True when the item was given a pulse, except on an observation series whose effective pulse lies
// from kIntSecond to kIntYear; such a pulse is ignored there.
bool uses_pulse(const EventItem* item, const SeriesSpan* span) {
    if (item == nullptr || item->given.pulse_flag == 0) return false;
    const uint8_t code = item->effective.pulse.code;
    return !(obs_series(span) && code >= kIntSecond && code <= kIntYear);
}

// A reference is relative when it has a window of its own, meaning it uses a pulse or has before
// or after other than 1. Null is not relative.
bool is_relative(const EventItem* reference, const SeriesSpan* span) {
    if (reference == nullptr) return false;
    return uses_pulse(reference, span) || reference->effective.before != 1 ||
           reference->effective.after != 1;
}

// Clips lo..hi to 0..n-1 before writing, so n = 10, lo = -3, hi = 4 writes 0..4. An emptied range
// still goes to write_span.
int32_t write_clipped(double* column, int64_t n, int64_t lo, int64_t hi, double w, int32_t rule) {
    if (lo < 0) lo = 0;
    if (hi > n - 1) hi = n - 1;
    return write_span(column, lo, hi, finite_value(w), rule);
}

// A reference that is not relative lends only its shift. It is cleared so later steps ignore its
// window, and its shift moves date only when the item has no shift of its own.
void take_reference_shift(const EventItem* item, EventItem** reference, const SeriesSpan* span,
                          double* date, int32_t* kind) {
    const EventItem* r = *reference;
    if (r == nullptr || is_relative(r, span)) return;
    *reference = nullptr;
    if (r->effective.shift == 0 || item->effective.shift != 0) return;
    shift_observations(r->effective.shift, span, date, kind);
}

// date moves by observations and becomes a 1-based observation number, so raw 4 moved by 3 gives
// observation 8. Dates that cannot be placed stay as they are, and on an observation series only
// observation numbers move.
void shift_observations(int64_t by, const SeriesSpan* span, double* date, int32_t* kind) {
    if (obs_series(span) && *kind != kEvKindObs) return;
    int64_t raw = 0;
    const int64_t m = date2pos(date, *kind, span, &raw);
    if (m == kCannot || m == kNoBase) return;
    const int64_t p = shiftByObs(raw, span->observations, nullptr, static_cast<double>(by));
    *date = static_cast<double>(p) + 1;
    *kind = kEvKindObs;
}

// date is anchored in window interval P, moved by shift "Same" steps, then widened to the begin
// before-1 intervals earlier and the end after-1 intervals later. The bounds become raw series
// positions, and first/last are clipped to 0..n-1. A window wholly past one edge keeps its raw
// bound so that first > last, while a zero count opens that side to the series edge.
int32_t interval_window(const EventQualifiers* q, const double* date, int32_t kind,
                        const SeriesSpan* span, int64_t* first, int64_t* last, int64_t* first_raw,
                        int64_t* last_raw, double* first_value, double* last_value,
                        int32_t* value_kind) {
    IntervalDescriptor P{};
    double x = 0;
    if (!window_interval(q, span, &P) || !anchor(date, kind, span, &P, &x)) return kCannotPlace;
    if (q->shift != 0) x = zintnx3(&P, "Same", nullptr, x, static_cast<double>(q->shift));
    if (is_missing(x)) return kCannotPlace;
    double b = zintnx3(&P, "Begin", nullptr, x, 0);
    double e = zintnx3(&P, "End", nullptr, x, 0);
    // Counts of 0 or 1 keep the interval's own begin or end.
    if (q->before >= 2 && !is_missing(b)) b = zintnx3(&P, "Begin", nullptr, x, static_cast<double>(1 - q->before));
    if (q->after >= 2 && !is_missing(e)) e = zintnx3(&P, "End", nullptr, x, static_cast<double>(q->after - 1));
    // A window that reaches past an end of the calendar is cut there (the
    // intervals of a custom table have no such edge).
    if (P.code != kIntCustom && P.units != 'o') {
        const double day = P.units == 's' ? 86400 : 1;
        if (is_missing(b)) b = kFirstDay * day;
        if (is_missing(e)) e = (kLastDay + 1) * day - (P.units == 's' ? 1 : day);
    }
    if (is_missing(b) || is_missing(e)) return kCannotPlace;
    const int32_t pkind = kind_of_units(P.units);
    const int64_t n = span->observations;
    int64_t rb = 0, re = 0;
    const int64_t mb = date2pos(&b, pkind, span, &rb);
    const int64_t me = date2pos(&e, pkind, span, &re);
    if (mb == kCannot || me == kCannot || mb == kNoBase || me == kNoBase) return kCannotPlace;
    // Example: n = 10, rb = 12 (kAfter), before = 1 gives first 12 and last 9, an empty window;
    // before = 0 would give first 0.
    if (mb == kAfter)
        *first = q->before != 0 ? rb : 0;
    else
        *first = (rb < 0 || q->before == 0) ? 0 : rb;
    if (me == kBefore)
        *last = q->after != 0 ? re : n - 1;
    else
        *last = (re >= n || q->after == 0) ? n - 1 : re;
    *first_raw = rb;
    *last_raw = re;
    if (first_value != nullptr) *first_value = b;
    if (last_value != nullptr) *last_value = e;
    if (value_kind != nullptr) *value_kind = pkind;
    return kDone;
}

int32_t lent_window(const EventItem* reference, const double* date, int32_t kind, const SeriesSpan* span,
                    int64_t* first, int64_t* last, int64_t* first_raw, int64_t* last_raw, double* first_value,
                    double* last_value, int32_t* value_kind) {
    const int32_t status = interval_window(&reference->effective, date, kind, span, first, last, first_raw,
                                           last_raw, first_value, last_value, value_kind);
    // The first kCannotPlace for a reference is recorded in its window_unplaced.
    if (status == kCannotPlace && reference->window_unplaced == 0) reference->window_unplaced = 1;
    return status;
}

namespace {

// The shift of an event position: when the event uses its pulse, a SAME step
// of the interval its window steps by (an OBS pulse: observations of the
// series) from the date in that interval's units; else by observations.
int64_t shift_position(const EventItem* event, const double* date, int32_t kind,
                       const SeriesSpan* span, int64_t raw, int64_t marker, int64_t* out_marker,
                       double* shifted) {
    const double s = static_cast<double>(event->effective.shift);
    const int64_t n = span->observations;
    if (uses_pulse(event, span)) {
        IntervalDescriptor P{};
        double x = 0;
        if (!window_interval(&event->effective, span, &P) || !anchor(date, kind, span, &P, &x)) {
            *out_marker = kCannot;
            return raw;
        }
        *shifted = zintnx3(&P, "Same", nullptr, x, s);
        int64_t r = 0;
        *out_marker = date2pos(shifted, kind_of_units(P.units), span, &r);
        return r;
    }
    // Without a pulse an unplaceable date is not shifted.
    if (marker == kCannot || marker == kNoBase) {
        *out_marker = marker;
        return raw;
    }
    const int64_t r = shiftByObs(raw, n, out_marker, s);
    *shifted = zintnx2(&series_interval(span), base_time_id(span), static_cast<double>(r));
    return r;
}

}  // namespace

namespace {

// The range of a pulse at a date whose reference event (if any) lends only
// its shift.
int32_t plain_pulse_range(const double* given, int32_t kind, EventItem* item, EventItem* reference,
                          const SeriesSpan* span, int64_t* lo, int64_t* hi) {
    double value = *given;
    // The reference's shift is applied to a copy of the date, so the caller's date is untouched.
    take_reference_shift(item, &reference, span, &value, &kind);
    const double* date = &value;
    const EventQualifiers q = bounded(item->effective);
    const int64_t n = span->observations;
    int64_t raw = 0;
    const int64_t m = date2pos(date, kind, span, &raw);
    if (m == kCannot) return kCannotPlace;
    // With no base time ID nothing is written, and lo..hi stays empty.
    if (m == kNoBase) return kDone;
    if (uses_pulse(item, span)) {
        int64_t first = 0, last = 0, fr = 0, lr = 0;
        // With a pulse the range is the calendar window; if ZTSEVCalcBegEnd fails, nothing is
        // written.
        if (ZTSEVCalcBegEnd(&q, date, kind, span, &first, &last, &fr, &lr, nullptr, nullptr) != 0) return kDone;
        *lo = first, *hi = last;
        return kDone;
    }
    const int64_t p = q.shift != 0 ? shiftByObs(raw, n, nullptr, static_cast<double>(q.shift)) : raw;
    *lo = q.before == 0 ? 0 : p - q.before + 1;
    *hi = q.after == 0 ? n - 1 : p + q.after - 1;
    return kDone;
}

// The range of a pulse around the window of a relative reference event.
int32_t relative_pulse_range(const double* date, int32_t kind, EventItem* item, EventItem* reference,
                             const SeriesSpan* span, int64_t* lo, int64_t* hi) {
    int64_t raw = 0;
    const int64_t m = date2pos(date, kind, span, &raw);
    if (m == kCannot) return kCannotPlace;
    if (m == kNoBase) return kDone;
    const EventQualifiers q = bounded(item->effective);
    const int64_t n = span->observations;
    int64_t rf = 0, rl = 0, rfr = 0, rlr = 0;
    double bv = 0, ev = 0;
    int32_t vkind = 0;
    // The reference's window supplies its begin and end values bv and ev.
    if (lent_window(reference, date, kind, span, &rf, &rl, &rfr, &rlr, &bv, &ev, &vkind) != 0) return kDone;
    if (uses_pulse(item, span)) {
        int64_t f1 = 0, l1 = 0, f2 = 0, l2 = 0, r1 = 0, r2 = 0;
        if (ZTSEVCalcBegEnd(&q, &bv, vkind, span, &f1, &l1, &r1, &r2, nullptr, nullptr) != 0) return kDone;
        // The item's pulse window at bv starts the range, and its window at ev ends it.
        if (ZTSEVCalcBegEnd(&q, &ev, vkind, span, &f2, &l2, &r1, &r2, nullptr, nullptr) != 0) return kDone;
        *lo = f1, *hi = l2;
        return kDone;
    }
    if (q.shift != 0) {
        // Example: rfr 3, rlr 6, shift 1, before 2, after 1 gives 3..7.
        rfr += q.shift;
        rlr += q.shift;
    }
    *lo = q.before == 0 ? 0 : rfr - q.before + 1;
    *hi = q.after == 0 ? n - 1 : rlr + q.after - 1;
    return kDone;
}

}  // namespace

// lo..hi starts empty as 0..-1. On an observation series only observation numbers are placed. A
// relative reference lends its whole window, and any other reference only its shift.
int32_t pulse_range(const double* date, int32_t kind, EventItem* item, EventItem* reference,
                    const SeriesSpan* span, int64_t* lo, int64_t* hi) {
    *lo = 0, *hi = -1;
    if (date == nullptr || item == nullptr || span == nullptr) return kDone;
    if (obs_series(span) && kind != kEvKindObs) return kDone;
    if (is_relative(reference, span)) return relative_pulse_range(date, kind, item, reference, span, lo, hi);
    return plain_pulse_range(date, kind, item, reference, span, lo, hi);
}

}  // namespace kalends::events::dummy

using namespace kalends;
using namespace kalends::events;
using namespace kalends::events::dummy;

extern "C" {

// Returns the 0-based raw position through mark, or kCannot or kNoBase. Observation numbers are
// 1-based, so 3.7 truncates to 3 and gives raw 2. Dates and datetimes are put into the series
// units and located by zinttip2 from the base time ID, and a value it rejects goes to
// outside_custom_calendar.
int64_t date2pos(const double* date, int32_t kind, const SeriesSpan* span, int64_t* raw) {
    int64_t ignored = 0;
    if (raw == nullptr) raw = &ignored;
    *raw = 0;
    if (date == nullptr || span == nullptr) return kCannot;
    const int64_t n = span->observations;
    if (kind == kEvKindObs) {
        const double v = std::trunc(*date);
        // The negated range test also refuses NaN.
        if (!(v >= -kTwo63 / 2 && v < kTwo63 / 2)) return kCannot;
        *raw = far_bounded(trunc64(v) - 1);
        return mark(*raw, n);
    }
    if (kind != kEvKindDate && kind != kEvKindDatetime && kind != 0) return kCannot;
    double value = *date;
    const char units = series_units(span);
    if (kind == kEvKindDate && units == 's') value *= kDay;
    // A datetime on a day-unit series is floored to its day.
    if (kind == kEvKindDatetime && units == 'd') value = std::floor(value / kDay);
    const double base = base_time_id(span);
    if (is_missing(base)) return kNoBase;
    int64_t index = 0;
    const int32_t r = zinttip2(&series_interval(span), "B", &value, 1, 0, &index, base, nullptr, nullptr, nullptr);
    if (r < 0) return outside_custom_calendar(series_interval(span), value, n, raw);
    *raw = index;
    return mark(index, n);
}

int64_t shiftByObs(int64_t raw, int64_t n, int64_t* marker, double shift) {
    const int64_t r = far_bounded(static_cast<double>(raw) + shift);
    if (marker != nullptr) *marker = mark(r, n);
    return r;
}

// Returns the event's position after shifts. Each shift_position call starts from the unshifted
// raw position and marker, and the item's call runs after the reference's. marker starts as
// kCannot, so null inputs return 0 with kCannot.
int64_t ZTSEVCalcTimingObs(const EventItem* item, const EventItem* reference, const double* date,
                           int32_t kind, const SeriesSpan* span, int64_t* marker, double* shifted) {
    int64_t ignored_marker = 0;
    double ignored_date = 0;
    if (marker == nullptr) marker = &ignored_marker;
    if (shifted == nullptr) shifted = &ignored_date;
    *marker = kCannot;
    if (item == nullptr || date == nullptr || span == nullptr) return 0;
    *shifted = *date;
    int64_t raw = 0;
    const int64_t m = date2pos(date, kind, span, &raw);
    int64_t position = raw;
    *marker = m;
    if (reference != nullptr && reference->effective.shift != 0)
        position = shift_position(reference, date, kind, span, raw, m, marker, shifted);
    if (item->effective.shift != 0)
        position = shift_position(item, date, kind, span, raw, m, marker, shifted);
    return position;
}

int32_t ZTSEVCalcBegEnd(const EventQualifiers* q, const double* date, int32_t kind,
                        const SeriesSpan* span, int64_t* first, int64_t* last, int64_t* first_raw,
                        int64_t* last_raw, double* first_value, double* last_value) {
    if (q == nullptr || date == nullptr || span == nullptr || first == nullptr || last == nullptr ||
        first_raw == nullptr || last_raw == nullptr)
        return kCannotPlace;
    // Same null checks as the public entry, then interval_window without the value kind.
    return interval_window(q, date, kind, span, first, last, first_raw, last_raw, first_value,
                           last_value, nullptr);
}

// A one-observation window at the date's position moved by shift, with the same edge rules as
// interval_window. Example: n = 10, r = 12, before 1 gives first 12 and last 9, so the window is
// empty.
int32_t ZTSEVCalcBegEndObs(const EventQualifiers* q, const double* date, int32_t kind,
                           const SeriesSpan* span, int64_t* first, int64_t* last,
                           int64_t* first_raw, int64_t* last_raw, void*, void*) {
    if (q == nullptr || date == nullptr || span == nullptr || first == nullptr || last == nullptr ||
        first_raw == nullptr || last_raw == nullptr)
        return kCannotPlace;
    int64_t raw = 0;
    const int64_t m = date2pos(date, kind, span, &raw);
    if (m == kCannot || m == kNoBase) return kCannotPlace;
    const int64_t n = span->observations;
    const int64_t r = far_bounded(static_cast<double>(raw) + static_cast<double>(q->shift));
    *first_raw = *last_raw = r;
    *first = r < 0 ? 0 : (q->before != 0 ? r : 0);
    if (r < 0)
        *last = q->after != 0 ? r : n - 1;
    else
        *last = (r >= n || q->after == 0) ? n - 1 : r;
    return kDone;
}

int32_t ZTSEVDate2Pulse(const double* given, int32_t kind, EventItem* item, EventItem* reference,
                        const SeriesSpan* span, double* column) {
    if (given == nullptr || item == nullptr || span == nullptr || column == nullptr) return kDone;
    int64_t lo = 0, hi = -1;
    const int32_t status = pulse_range(given, kind, item, reference, span, &lo, &hi);
    // A failed range lookup returns its status without writing anything.
    if (status != kDone) return status;
    return write_clipped(column, span->observations, lo, hi, item->effective.value, item->effective.rule);
}

int32_t ZTSEVDate2PulseR(const double* date, int32_t kind, EventItem* item, EventItem* reference,
                         const SeriesSpan* span, double* column) {
    return ZTSEVDate2Pulse(date, kind, item, reference, span, column);
}

int32_t ZTSEVDate2Shape(const double* date, int32_t kind, EventItem* item, EventItem* reference,
                        const SeriesSpan* span, double* column) {
    if (item == nullptr) return kDone;
    // kEvTypePoint and kEvTypeLs write a pulse. kEvTypeLinear, kEvTypeQuad and kEvTypeCubic pass
    // degree 1, 2 and 3 to ZTSEVDate2PolyTerm. Unknown types write nothing and return kDone.
    switch (item->effective.type) {
        case kEvTypePoint:
        case kEvTypeLs:
            if (is_relative(reference, span))
                return ZTSEVDate2PulseR(date, kind, item, reference, span, column);
            return ZTSEVDate2Pulse(date, kind, item, reference, span, column);
        case kEvTypeRamp:
        case kEvTypeTr:
            return ZTSEVDate2Ramp(date, kind, item, reference, span, column);
        case kEvTypeTc:
            return ZTSEVDate2TC(date, kind, item, reference, span, column);
        case kEvTypeLinear:
            return ZTSEVDate2PolyTerm(date, kind, item, reference, 1, span, column);
        case kEvTypeQuad:
            return ZTSEVDate2PolyTerm(date, kind, item, reference, 2, span, column);
        case kEvTypeCubic:
            return ZTSEVDate2PolyTerm(date, kind, item, reference, 3, span, column);
        case kEvTypeInverse:
        case kEvTypeLog:
            return ZTSEVDate2ObsFunc(date, kind, item, reference, span, column);
        default:
            return kDone;
    }
}

}  // extern "C"
