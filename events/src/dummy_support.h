// What the placement, shape, date-expansion and dummy routines share: the
// series' interval and units, position markers, the two window tests,
// clipped writes through the rule, and scratch pools.
#pragma once

#include <cstdint>
#include <vector>

#include "kalends/event_model.h"
#include "kalends/events_dummies.h"
#include "kalends/shell.h"
#include "model_support.h"

namespace kalends::events::dummy {

// Result codes.
enum : int32_t {
    kDone = 0,
    kNoPool = 1,
    kNoObservations = 10,
    kUnresolved = 13,
    kBadRuleCode = 14,
    kCannotPlace = 15,
    kNoDates = 16,
    kBadType = 21,
    kNoDatesHere = 22,
    kWrongClass = 31,
    kNoWindow = -4,
};

// Position markers of date2pos.
enum : int64_t { kCannot = -1, kBefore = -2, kAfter = -3, kNoBase = -4 };

inline const IntervalDescriptor& series_interval(const SeriesSpan* span) {
    return span->interval.interval;
}
inline bool obs_series(const SeriesSpan* span) { return span->interval.interval.code == kIntObs; }
inline char series_units(const SeriesSpan* span) { return span->interval.interval.units; }

// Date kind of values in units 's', 'd' or 'o'.
inline int32_t kind_of_units(char units) {
    return units == 's' ? kEvKindDatetime : units == 'o' ? kEvKindObs : kEvKindDate;
}

// The base time ID of a span: its first time ID, else the first element of
// its time IDs; missing when neither is there.
double base_time_id(const SeriesSpan* span);

// Whether the item shapes its dates with its pulse interval: a pulse was
// given, except a time or date pulse on an observation series.
bool uses_pulse(const EventItem* item, const SeriesSpan* span);
// Whether a reference event changes the window of the dates it lends.
bool is_relative(const EventItem* reference, const SeriesSpan* span);

using model::far_bounded;
// The qualifiers with their before and after counts and shift held within
// +-kFarCount (a caller may have set any).
inline EventQualifiers bounded(const EventQualifiers& q) {
    EventQualifiers b = q;
    b.before = far_bounded(q.before);
    b.after = far_bounded(q.after);
    b.shift = far_bounded(q.shift);
    return b;
}

// A value beyond the largest double keeps its sign at the largest double.
inline double finite_value(double w) {
    constexpr double kMost = 1.7976931348623157e308;
    return w > kMost ? kMost : w < -kMost ? -kMost : w;
}

// Moves a date by `by` observations of the span: the date becomes an
// observation number; unchanged when it cannot be placed (or is no
// observation on a series of observations).
void shift_observations(int64_t by, const SeriesSpan* span, double* date, int32_t* kind);
// A reference event that is not relative lends only its shift: a nonzero one
// moves the date by that many observations, unless the item's own nonzero
// shift replaces it. Rewrites the date and its kind (an observation number)
// and drops the reference then, so that no shift applies twice.
void take_reference_shift(const EventItem* item, EventItem** reference, const SeriesSpan* span,
                          double* date, int32_t* kind);

// The observations [lo, hi] (unclipped; lo > hi: none) a POINT or LS shape
// of the item writes its value over at a date, as ZTSEVDate2Pulse places it;
// kDone, or kCannotPlace when the date cannot be placed.
int32_t pulse_range(const double* date, int32_t kind, EventItem* item, EventItem* reference,
                    const SeriesSpan* span, int64_t* lo, int64_t* hi);

// Writes w (held finite) at every observation of [lo, hi] ∩ [0, n - 1]
// through the rule; the status of the last write (0 when nothing is written).
int32_t write_clipped(double* column, int64_t n, int64_t lo, int64_t hi, double w, int32_t rule);

// The window of qualifiers q at a date (ZTSEVCalcBegEnd) with the kind of the
// first and last values returned.
int32_t interval_window(const EventQualifiers* q, const double* date, int32_t kind,
                        const SeriesSpan* span, int64_t* first, int64_t* last, int64_t* first_raw,
                        int64_t* last_raw, double* first_value, double* last_value,
                        int32_t* value_kind);

// interval_window with the qualifiers of a reference event that lends its
// window; one that cannot be placed is marked on the reference.
int32_t lent_window(const EventItem* reference, const double* date, int32_t kind, const SeriesSpan* span,
                    int64_t* first, int64_t* last, int64_t* first_raw, int64_t* last_raw, double* first_value,
                    double* last_value, int32_t* value_kind);

// Fills n doubles with a value.
inline void fill(double* column, int64_t n, double value) {
    for (int64_t i = 0; i < n; ++i) column[i] = value;
}
// Missing elements become 0.
inline void missing_to_zero(double* column, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
        if (is_missing(column[i])) column[i] = 0;
}

// The count, kind and status outputs of the date routines: a null one is
// kept locally; the count and status start at 0, the kind too unless it is
// an input as well.
class DateOutputs {
public:
    DateOutputs(int64_t* count, int32_t* kind, int32_t* status, bool kind_is_input)
        : count(count != nullptr ? count : &own_count_),
          kind(kind != nullptr ? kind : &own_kind_),
          status(status != nullptr ? status : &own_status_) {
        *this->count = 0;
        *this->status = 0;
        if (!kind_is_input) *this->kind = 0;
    }
    DateOutputs(const DateOutputs&) = delete;
    DateOutputs& operator=(const DateOutputs&) = delete;
    // Ends the routine with a status and no dates.
    double* fail(int32_t code) {
        *status = code;
        return nullptr;
    }

private:
    int64_t own_count_ = 0;
    int32_t own_kind_ = 0, own_status_ = 0;

public:
    int64_t* const count;
    int32_t* const kind;
    int32_t* const status;
};

// The raw row lookup of a custom interval d at a value (the row's begin and
// end out, each may be null): a row number, or .B before the first row, .A
// after the last end, .H in a gap (begin and end then bound the gap). The
// table reference the lookup takes is given back at once.
double custom_row_of(const IntervalDescriptor& d, double value, double* begin, double* end);

// The alignment's value of the first (last: the last) interval of a custom
// interval's table; missing when there is none.
double custom_edge(const IntervalDescriptor& d, const char* alignment, bool last);


// The repetitions of an event date every period interval that can touch a
// series, as ZTSEVMakePeriodicDates gives them: the i-th of first..last, in
// increasing order, is at(i) when that is not missing; kind is theirs.
struct PeriodicRepeats {
    const IntervalDescriptor* period = nullptr;
    double date = 0;
    int32_t kind = 0;
    double B = 0, E = 0;  // the widened window, in the period's units
    int64_t first = 0, last = -1;
    double at(int64_t i) const;
};
// The repetitions of a date of the kind; 0, else the status of
// ZTSEVMakePeriodicDates (never 1: no pool is needed).
int32_t periodic_repeats(const SeriesSpan* span, const IntervalDescriptor* period, const EventQualifiers* q,
                         double date, int32_t kind, PeriodicRepeats* out);

// The shapes of many dates added up by the ADD rule without writing each
// over the observations it covers: each shape is given as pieces (a
// polynomial, or a TC decay over a run of observations), changes of
// coefficients are marked where pieces start and end, and one pass over the
// observations sums them, carrying each decay by its recurrence. The cost
// grows with the pieces plus the observations.
class ShapeSum {
public:
    explicit ShapeSum(int64_t n);
    // sum_j c[j] (i - center)^j at every observation i of [a, b], given
    // `times` times.
    void add_polynomial(int64_t a, int64_t b, int64_t center, const long double (&c)[4], uint64_t times);
    // v phi^(x + step (i - a)) at every observation i of [a, b] (step +-1,
    // phi > 0), held as the TC writer holds each value, `times` times.
    void add_decay(int64_t a, int64_t b, double v, double phi, int64_t x, int32_t step, uint64_t times);
    // Adds each covered observation's sum into the column by the ADD rule.
    void write(double* column) const;

private:
    struct Decay {
        std::vector<long double> start, end;  // values entering and leaving, by observation
        long double factor = 0;               // one step in the sweep's direction
        bool used = false;
    };
    int64_t n_;
    std::vector<int64_t> covered_, saturated_;  // changes of the counts of pieces
    std::vector<long double> coefficients_[4], held_;  // changes of powers of i; of the saturated values
    Decay forward_, backward_;
};
// Adds the shape of the item at a date to the sum instead of writing it:
// kDone, kCannotPlace, or kBadType when the item's shape is not summed so.
int32_t sum_shape(const double* date, int32_t kind, EventItem* item, EventItem* reference,
                  const SeriesSpan* span, uint64_t times, ShapeSum* sum);
// RAMP, TR, LINEAR, QUAD or CUBIC: the shapes whose values run as
// polynomials of the observation, piece by piece.
bool polynomial_shape(int32_t type);
// Whether the item's shapes are summed by a ShapeSum: the ADD rule and a
// RAMP, TR, TC (of a positive finite parameter), LINEAR, QUAD or CUBIC type.
bool summed_shapes(const EventItem* item);

// The value the TC writer writes for v phi^x (held at the largest double
// by the sign of v, 0 where phi^x is undefined at 0, missing otherwise).
double tc_written(double value, double phi, double x);

// w written k times over through the rule, as k writes one after another
// leave it on an observation that held nothing (missing for k = 0).
double written_times(double w, uint64_t k, int32_t rule, int32_t* status);

// Where a shape other than POINT and LS writes at a date: the event
// position, the raw window bounds and the written range before clipping.
struct ShapeWindow {
    int64_t p = 0;
    int64_t w0 = 0, w1 = 0;  // raw bounds
    int64_t lo = 0, hi = 0;  // written range before clipping
    bool interval_form = false;
};
// A shape placed at a date: its window and the observations it writes
// (within the series; last < first: none).
struct PlacedShape {
    ShapeWindow w;
    int64_t first = 0, last = -1;
};
// Places the item's shape (RAMP, TR, TC, a trend, INVERSE or LOG) at a date
// as its writer does: kDone, or kCannotPlace.
int32_t place_shape(const double* date, int32_t kind, EventItem* item, EventItem* reference, const SeriesSpan* span,
                    PlacedShape* out);
// The shape of qualifiers q (bounded) placed in the observation form at
// position p of a series of n observations.
PlacedShape shape_at_position(const EventQualifiers& q, int64_t p, int64_t n);
// The shape of qualifiers q (bounded) at position p with the raw window
// bounds w0 and w1 its placing found.
PlacedShape shape_in_window(const EventQualifiers& q, int64_t p, int64_t w0, int64_t w1, bool interval_form,
                            int64_t n);
// The value the writer of the shape of type q.type writes at observation i
// of a placed shape's [first, last] (q: the item's qualifiers, bounded).
double shape_value(const EventQualifiers& q, const ShapeWindow& w, int64_t i);

// The repetitions of a date of one item (counted `times` times each)
// written through the item's rule without writing each over the
// observations it covers. Each is placed once; at an observation the
// repetitions whose shapes reach it are consecutive, and on each side of it
// their values run one way, so a rule that keeps one value takes it from the
// ends of the run (or by a bisection), and equal values are written k at a
// time: the cost follows the repetitions plus the observations times the
// runs, not times the repetitions, except for values that differ under ADD
// or MULT, each written in turn.
class ShapeFold {
public:
    // `expected`: how many repetitions are to come, at most.
    ShapeFold(EventItem* item, EventItem* reference, const SeriesSpan* span, uint64_t times, size_t expected);
    // Whether an item's shapes can be folded: no POINT or LS, a known rule,
    // a TC parameter that is finite and not negative.
    static bool folds(const EventItem* item);
    // Places the next repetition: kDone, or kCannotPlace (those before it
    // are still written).
    int32_t add(double date, int32_t kind);
    // Writes the repetitions placed into the column; false, writing nothing,
    // when their windows do not move one way with them (the caller shapes
    // them one by one then).
    bool write(double* column) const;

private:
    PlacedShape placed(size_t k) const;
    double value(size_t k, int64_t i) const { return shape_value(q_, placed(k).w, i); }
    EventItem* item_;
    EventItem* reference_;
    const SeriesSpan* span_;
    uint64_t times_;
    EventQualifiers q_;
    int64_t n_;
    size_t expected_;
    bool in_order_ = true;
    // The repetitions that write something: in the observation form a
    // shape is its position's; in the interval form each keeps its window.
    bool interval_form_ = false;
    std::vector<int64_t> positions_;
    std::vector<int64_t> bounds_;  // in the interval form: w0 and w1 of each
};

// A private pool for one call, deleted when the guard goes. Failing to create
// it logs the host status and ends the step (9999).
class ScratchPool {
public:
    ScratchPool();
    ~ScratchPool();
    ScratchPool(const ScratchPool&) = delete;
    ScratchPool& operator=(const ScratchPool&) = delete;
    MemoryPool* get() const { return pool_; }

private:
    MemoryPool* pool_ = nullptr;
};

}  // namespace kalends::events::dummy
