// Ramp, TC, trend and observation-function shapes.
#include <algorithm>
#include <cmath>

#include "dummy_support.h"
#include "rules.h"

namespace kalends::events::dummy {

namespace {

using Window = ShapeWindow;

// kYes means the window is filled in. kNothing means the date gives nothing to write, and callers
// return kDone. kFailed becomes kCannotPlace.
enum class Placed { kYes, kNothing, kFailed };

using WindowFn = int32_t (*)(const EventQualifiers*, const double*, int32_t, const SeriesSpan*,
                             int64_t*, int64_t*, int64_t*, int64_t*, double*, double*);

// Adapts ZTSEVCalcBegEndObs to the WindowFn signature. It drops the two trailing double outputs so
// that it can stand in for ZTSEVCalcBegEnd when no pulse is used.
int32_t observation_window(const EventQualifiers* q, const double* date, int32_t kind,
                           const SeriesSpan* span, int64_t* first, int64_t* last, int64_t* first_raw,
                           int64_t* last_raw, double*, double*) {
    return ZTSEVCalcBegEndObs(q, date, kind, span, first, last, first_raw, last_raw, nullptr, nullptr);
}

// The window of the observation form around w->p.
void observation_bounds(const EventQualifiers& q, Window* w) {
    // A before count B covers B observations ending at p, and an after count A covers A
    // observations starting at p. For example p = 10, B = 3, A = 2 gives w0 = 8, w1 = 11.
    w->w0 = w->p - q.before + 1;
    w->w1 = w->p + q.after - 1;
}
// The written range of a window: to the edge of the series on a side of count 0.
void written_bounds(const EventQualifiers& q, int64_t n, Window* w) {
    // A count of 0 on one side makes the written range run to that end of the series: lo = 0 or hi
    // = n - 1. This replaces the w0 or w1 bound for that side.
    w->lo = q.before == 0 ? 0 : w->w0;
    w->hi = q.after == 0 ? n - 1 : w->w1;
}

// Observation form: p from the date's position plus the item's shift (or
// from the timing routine, for the trends). Interval form: p from the
// timing routine, the window from the interval windows (around a relative
// reference event's window when there is one).
Placed place(const double* date, int32_t kind, const EventItem* item, const EventItem* reference,
             const EventQualifiers& q, const SeriesSpan* span, bool timed_position, Window* w) {
    // A series indexed by observations accepts only observation-kind dates, so any other kind
    // places nothing.
    if (obs_series(span) && kind != kEvKindObs) return Placed::kNothing;
    const int64_t n = span->observations;
    const bool relative = is_relative(reference, span);
    w->interval_form = uses_pulse(item, span) || relative;
    int64_t marker = 0;
    // Trend types and the interval form take p from the timing routine. Its marker output carries
    // the failure codes tested below.
    if (timed_position || w->interval_form) {
        w->p = ZTSEVCalcTimingObs(item, reference, date, kind, span, &marker, nullptr);
    } else {
        int64_t raw = 0;
        marker = date2pos(date, kind, span, &raw);
        // Otherwise p is the date's raw position, moved by the item's shift in observations when
        // that shift is nonzero.
        w->p = q.shift != 0 ? shiftByObs(raw, n, nullptr, static_cast<double>(q.shift)) : raw;
    }
    // kCannot stops the caller with a failure, while kNoBase only means there is nothing to write.
    if (marker == kCannot) return Placed::kFailed;
    if (marker == kNoBase) return Placed::kNothing;
    if (!w->interval_form) {
        observation_bounds(q, w);
    } else if (!relative) {
        int64_t first = 0, last = 0;
        // Only the raw bounds, written into w0 and w1, are kept; the first and last outputs are
        // discarded. A nonzero result places nothing.
        if (ZTSEVCalcBegEnd(&q, date, kind, span, &first, &last, &w->w0, &w->w1, nullptr, nullptr) != 0)
            return Placed::kNothing;
    } else {
        int64_t rf = 0, rl = 0, rfr = 0, rlr = 0, f = 0, l = 0, unused = 0;
        double bv = 0, ev = 0;
        int32_t vkind = 0;
        // A relative item borrows its reference's window values: bv at the start and ev at the
        // end, along with their kind.
        if (lent_window(reference, date, kind, span, &rf, &rl, &rfr, &rlr, &bv, &ev, &vkind) != 0)
            return Placed::kNothing;
        // w0 is the start of this item's own window around bv, and w1 is the end of its window
        // around ev. Each is worked out with the same window routine that the item would use for
        // its own date.
        const WindowFn around = uses_pulse(item, span) ? ZTSEVCalcBegEnd : observation_window;
        if (around(&q, &bv, vkind, span, &f, &l, &w->w0, &unused, nullptr, nullptr) != 0)
            return Placed::kNothing;
        if (around(&q, &ev, vkind, span, &f, &l, &unused, &w->w1, nullptr, nullptr) != 0)
            return Placed::kNothing;
    }
    // The written range is derived last, so that each of the three forms gets the same edge
    // handling for zero counts.
    written_bounds(q, n, w);
    return Placed::kYes;
}

// The span of observations that exist.
int64_t clip_lo(int64_t lo) { return lo < 0 ? 0 : lo; }
// Clipping to [0, n - 1] keeps writes inside the series; a range entirely outside comes out empty.
int64_t clip_hi(int64_t hi, int64_t n) { return hi > n - 1 ? n - 1 : hi; }

// Any slope value other than kEvSlopeDecay counts as growth.
bool growth(int64_t slope) { return slope != kEvSlopeDecay; }

// v times num / den.
struct Ratio {
    // The value written is v * num / den. The fraction is kept exact so that callers can test for
    // the full value and build line slopes from integers.
    int64_t num = 0;
    int64_t den = 1;
    // True exactly when the ratio is 1, so the full value v is written.
    bool full() const { return num == den; }
};

// The ramp as a broken line of ratios of v.
class Ramp {
public:
    Ramp(const EventQualifiers& q, const Window& w) : q_(q), w_(w) {
        const int64_t B = q.before, A = q.after;
        sb_ = growth(q.slope_before);
        sa_ = growth(q.slope_after);
        // Two zero counts give unbounded lines through p. Counts of 1 and 1 give a single
        // observation at p. Equal slope kinds on both sides give one line across the window, and
        // differing kinds give a tent or a V with a separate length on each side.
        if (B == 0 && A == 0) {
            case_ = Case::kWhole;
        } else if (B == 1 && A == 1) {
            case_ = Case::kPoint;
        } else if (sb_ == sa_) {
            case_ = Case::kLine;
            if (w.interval_form) {
                s_ = w.w0;
                e_ = w.w1;
                // Lengths are floored at 1 so that no ratio has a zero denominator.
                l_ = std::max<int64_t>(w.w1 - w.w0, 1);
            } else {
                // In the observation form a side's own observation counts once. For example B = 3,
                // A = 2 gives l_ = 3, s_ = p - 2, e_ = p + 1. With B = 0, A = 3, l_ = 2 and the
                // line starts at p.
                l_ = (B >= 1 && A >= 1) ? (B - 1) + (A - 1) : B + A - 1;
                l_ = std::max<int64_t>(l_, 1);
                s_ = B >= 1 ? w.w0 : w.p;
                e_ = A >= 2 ? w.w1 : w.p;
            }
        } else {
            case_ = Case::kSides;
            if (w.interval_form) {
                lb_ = std::max<int64_t>(w.p - w.w0, 1);
                la_ = std::max<int64_t>(w.w1 - w.p, 1);
            } else {
                lb_ = B - 1;
                la_ = A - 1;
                // A side with count 0 borrows the other side's length, or 1 when the other side is
                // too short.
                if (B == 0) lb_ = A >= 2 ? A - 1 : 1;
                if (A == 0) la_ = B >= 2 ? B - 1 : 1;
            }
            // In kSides, sb_ set means the after side decays, which gives a tent. With both counts
            // below 2 the side lengths could be 0, so the flat tent uses the unbounded form with
            // denominator 1 instead.
            flat_tent_ = sb_ && B < 2 && A < 2;
        }
    }

    Ratio at(int64_t i) const {
        const int64_t p = w_.p;
        switch (case_) {
            case Case::kWhole: {
                const bool g = i <= p ? sb_ : sa_;
                // The ratio is 0 at p and changes by one v per observation with no bound. Growth
                // gives i - p, which is negative before p; decay gives p - i.
                return {g ? i - p : p - i, 1};
            }
            case Case::kPoint:
                // The point case writes only at p, and the value written there is 0.
                return {0, 1};
            case Case::kLine:
                // Growth rises from 0 at s_ to l_/l_ at s_ + l_. Decay falls to 0 at e_.
                return sb_ ? Ratio{i - s_, l_} : Ratio{e_ - i, l_};
            case Case::kSides:
                if (sb_) {  // tent
                    if (flat_tent_) return {i < p ? i - p : p - i, 1};
                    // The tent reaches the full value at p. For example lb_ = 3 and i = p - 1 give
                    // 2/3.
                    if (i < p) return {lb_ - (p - i), lb_};
                    if (i > p) return {la_ - (i - p), la_};
                    return {1, 1};
                }
                // The V is 0 at p and reaches l/l at the ends of the window. For example la_ = 2
                // and i = p + 2 give 2/2.
                if (i < p) return {p - i, lb_};  // V
                if (i > p) return {i - p, la_};
                return {0, 1};
        }
        return {0, 1};
    }

    // The written range; a single observation for a one-observation window.
    int64_t lo() const { return case_ == Case::kPoint ? w_.p : case_ == Case::kWhole ? INT64_MIN / 2 : w_.lo; }
    int64_t hi() const { return case_ == Case::kPoint ? w_.p : case_ == Case::kWhole ? INT64_MAX / 2 : w_.hi; }
    bool holds_after() const {
        // A ramp that is at its full value at w1 keeps that value after the window. Callers apply
        // this to RAMP only, not TR.
        return case_ != Case::kWhole && q_.after >= 1 && at(w_.w1).full();
    }
    bool holds_before(int64_t n) const {
        // Holding before the window needs an observation before w0, so w0 must lie inside the
        // series and above 0.
        return case_ != Case::kWhole && q_.before >= 1 && w_.w0 > 0 && w_.w0 <= n - 1 &&
               at(w_.w0).full();
    }

private:
    enum class Case { kWhole, kPoint, kLine, kSides };
    const EventQualifiers& q_;
    const Window& w_;
    Case case_ = Case::kWhole;
    bool sb_ = true, sa_ = true, flat_tent_ = false;
    int64_t s_ = 0, e_ = 0, l_ = 1, lb_ = 1, la_ = 1;
};

// The runs of a TC shape: run(a, b, r, sign) for each run of consecutive
// observations [a, b] whose exponent is (running exponent) x sign, the
// running exponent starting at r.
template <class Run>
void tc_runs(const EventQualifiers& q, const Window& w, Run run) {
    const int64_t p = w.p;
    // e0 and e1 are the ends of the window, with each count floored at 1. In the interval form
    // they are the window bounds as given.
    const int64_t e0 = w.interval_form ? w.w0 : p - std::max<int64_t>(q.before, 1) + 1;
    const int64_t e1 = w.interval_form ? w.w1 : p + std::max<int64_t>(q.after, 1) - 1;
    const bool gb = growth(q.slope_before), ga = growth(q.slope_after);
    auto part = [&](int64_t a, int64_t b, int64_t r, int32_t sign) {
        if (a <= b) run(a, b, r, sign);
    };
    const int64_t lo = w.lo, hi = w.hi;
    if (gb && ga) {
        // Growth on both sides gives an exponent of e1 - i, which falls to 0 at e1. For example e1
        // = 12 gives 2 at i = 10.
        part(lo, hi, lo - e1, -1);                      // e = E1 - i
    } else if (!gb && !ga) {
        // Decay on both sides gives an exponent of i - e0, which is 0 at e0 and rises from there.
        part(lo, hi, lo - e0, +1);                      // e = i - E0
    } else if (gb) {
        part(lo, std::min(hi, p - 1), lo - p, -1);      // e = p - i
        const int64_t a = std::max(lo, p);
        part(a, hi, a - p, +1);                         // e = i - p
    } else {
        // m is the longer side's distance from p. The exponent is largest, at m, on p and falls by
        // one per observation on each side.
        const int64_t m = std::max(e1 - p, p - e0);
        part(lo, std::min(hi, p - 1), lo - p + m, +1);  // e = m - (p - i)
        const int64_t a = std::max(lo, p);
        part(a, hi, a - p - m, -1);                     // e = m - (i - p)
    }
}

// Writes value(i) at every existing observation of [lo, hi] through the rule.
template <class F>
int32_t write_each(double* column, int64_t n, int64_t lo, int64_t hi, int32_t rule, F value) {
    int32_t status = 0;
    // Observations outside the series are skipped. Status is reset by each value_from_rule call,
    // so it reflects the last observation.
    for (int64_t i = clip_lo(lo), last = clip_hi(hi, n); i <= last; ++i)
        column[i] = value_from_rule(rule, &status, column[i], finite_value(value(i)));
    return status;
}

// The ramp's value at an observation of its line.
double ramp_value(const Ramp& ramp, double v, int64_t i) {
    const Ratio r = ramp.at(i);
    const double num = static_cast<double>(r.num), den = static_cast<double>(r.den);
    // The product is formed before the division for accuracy. If it overflows, the ratio is
    // divided first. For example v = 1e308 with 5/10 gives v * 0.5.
    const double x = v * num;
    return std::isfinite(x) ? x / den : v * (num / den);
}

double trend_value(const EventQualifiers& q, const Window& w, double power, int64_t i) {
    // Gives v * (i - p)^power. For example p = 4, i = 6, power 2 gives 4v.
    return q.value * std::pow(static_cast<double>(i - w.p), power);
}

// The TC value at an observation of its runs.
double tc_value(const EventQualifiers& q, const Window& w, int64_t i) {
    // The value is missing for an observation outside every run.
    double value = missing();
    tc_runs(q, w, [&](int64_t a, int64_t b, int64_t r, int32_t sign) {
        // The exponent is the run's starting value r plus the distance from a, times the run's
        // sign.
        if (i >= a && i <= b) value = tc_written(q.value, q.tc, static_cast<double>(r + (i - a)) * sign);
    });
    return value;
}

// INVERSE and LOG: t counts observations from the window's start (from
// observation 0 when the window runs to the start of the series).
double function_value(const EventQualifiers& q, const Window& w, int64_t i) {
    // t starts at 1, so INVERSE gives v and LOG gives 0 at the start. For example w0 = 5, i = 7
    // gives t = 3, so v/3 or v ln 3.
    const int64_t start = q.before == 0 ? 0 : w.w0;
    const double t = static_cast<double>(i - start + 1);
    return q.type == kEvTypeInverse ? q.value / t : q.value * std::log(t);
}

// Places a shape's window at the date and hands it to the shape: 15 when
// the date cannot be placed, 0 when there is nothing to write.
template <class Shape>
int32_t shape_at(const double* date, int32_t kind, EventItem* item, EventItem* reference,
                 const SeriesSpan* span, double* column, bool timed, Shape shape) {
    // A null input writes nothing and reports success rather than an error.
    if (date == nullptr || item == nullptr || span == nullptr || column == nullptr) return kDone;
    // The date is copied so that take_reference_shift can change the value, the kind and the
    // reference without touching the caller's date.
    double value = *date;
    take_reference_shift(item, &reference, span, &value, &kind);
    // Every shape uses this bounded copy of the item's effective qualifiers, not the qualifiers
    // themselves.
    const EventQualifiers q = bounded(item->effective);
    Window w;
    const Placed placed = place(&value, kind, item, reference, q, span, timed, &w);
    if (placed == Placed::kFailed) return kCannotPlace;
    if (placed == Placed::kNothing) return kDone;
    // Whatever the shape returns, such as a write status, becomes the result.
    return shape(q, w, span->observations);
}

}  // namespace

// Ramps and TR are piecewise linear, and the trends are single powers of i - p. This is the set
// that ShapeSum can build as polynomials and ShapeFold treats as polynomial.
bool polynomial_shape(int32_t type) {
    switch (type) {
        case kEvTypeRamp:
        case kEvTypeTr:
        case kEvTypeLinear:
        case kEvTypeQuad:
        case kEvTypeCubic:
            return true;
        default:
            return false;
    }
}

bool summed_shapes(const EventItem* item) {
    const EventQualifiers& q = item->effective;
    // Summing applies only to ADD. A TC needs a finite, positive parameter for its decay sweeps.
    if (q.rule != kRuleAdd) return false;
    if (q.type == kEvTypeTc) return std::isfinite(q.tc) && q.tc > 0;
    return polynomial_shape(q.type);
}

namespace {

// The observations a placed shape writes, within the series.
void written_observations(const EventQualifiers& q, PlacedShape* s, int64_t n) {
    const Window& w = s->w;
    int64_t lo = w.lo, hi = w.hi;
    // Ramps and TR use the Ramp's range instead of the window. A held RAMP extends that range to
    // the end of the series on the held side.
    if (q.type == kEvTypeRamp || q.type == kEvTypeTr) {
        const Ramp ramp(q, w);
        lo = ramp.lo();
        hi = ramp.hi();
        if (q.type == kEvTypeRamp && ramp.holds_after() && w.w1 < n - 1) hi = n - 1;
        if (q.type == kEvTypeRamp && ramp.holds_before(n)) lo = 0;
    }
    // The result is clipped to the series and may be empty, with first > last.
    s->first = clip_lo(lo);
    s->last = clip_hi(hi, n);
}

}  // namespace

int32_t place_shape(const double* date, int32_t kind, EventItem* item, EventItem* reference, const SeriesSpan* span,
                    PlacedShape* out) {
    *out = PlacedShape{};
    // With a null item or span the output stays empty and the result is kDone.
    if (item == nullptr || span == nullptr) return kDone;
    const int32_t type = item->effective.type;
    // The trend types, kEvTypeLinear through kEvTypeCubic by value, take their position from the
    // timing routine.
    const bool timed = type >= kEvTypeLinear && type <= kEvTypeCubic;
    // The lambda below records the window; no column is written.
    double unused = 0;  // shape_at writes nothing itself
    return shape_at(date, kind, item, reference, span, &unused, timed,
                    [&](const EventQualifiers& q, const Window& w, int64_t n) {
                        out->w = w;
                        written_observations(q, out, n);
                        return kDone;
                    });
}

// Rebuilds the observation-form window from a stored position alone, so a caller needs to keep
// only p.
PlacedShape shape_at_position(const EventQualifiers& q, int64_t p, int64_t n) {
    Window w;
    w.p = p;
    observation_bounds(q, &w);
    return shape_in_window(q, w.p, w.w0, w.w1, false, n);
}

// Rebuilds a placed shape from a stored position and window, with the written range derived as
// place_shape derives it.
PlacedShape shape_in_window(const EventQualifiers& q, int64_t p, int64_t w0, int64_t w1, bool interval_form,
                            int64_t n) {
    PlacedShape s;
    s.w.p = p;
    s.w.w0 = w0;
    s.w.w1 = w1;
    s.w.interval_form = interval_form;
    written_bounds(q, n, &s.w);
    written_observations(q, &s, n);
    return s;
}

double shape_value(const EventQualifiers& q, const ShapeWindow& w, int64_t i) {
    switch (q.type) {
        case kEvTypeRamp:
        case kEvTypeTr: {
            const Ramp ramp(q, w);
            if (i >= ramp.lo() && i <= ramp.hi()) return finite_value(ramp_value(ramp, q.value, i));
            // Outside the ramp's range the full value v is returned, whether or not the ramp holds
            // there.
            return finite_value(q.value);  // held beyond the window
        }
        case kEvTypeTc:
            return tc_value(q, w, i);
        case kEvTypeLinear:
            return finite_value(trend_value(q, w, 1, i));
        case kEvTypeQuad:
            return finite_value(trend_value(q, w, 2, i));
        case kEvTypeCubic:
            return finite_value(trend_value(q, w, 3, i));
        case kEvTypeInverse:
        case kEvTypeLog:
            return finite_value(function_value(q, w, i));
        default:
            return missing();
    }
}

int32_t sum_shape(const double* date, int32_t kind, EventItem* item, EventItem* reference,
                  const SeriesSpan* span, uint64_t times, ShapeSum* sum) {
    // A null item, or one that summed_shapes rejects, returns kBadType before any placing.
    if (item == nullptr || !summed_shapes(item)) return kBadType;
    // shape_at writes nothing itself: any column will do.
    double unused = 0;
    const int32_t type = item->effective.type;
    if (type == kEvTypeTc) {
        return shape_at(date, kind, item, reference, span, &unused, false,
                        [&](const EventQualifiers& q, const Window& w, int64_t) {
                            tc_runs(q, w, [&](int64_t a, int64_t b, int64_t r, int32_t sign) {
                                // exponent (r + i - a) x sign
                                int64_t x = 0;
                                // sign is ±1, so the product can only fail for the most negative
                                // r. Such a run is skipped.
                                if (__builtin_mul_overflow(r, sign, &x)) return;
                                // Each run becomes one geometric sweep: v times tc raised to an
                                // exponent that moves by sign per observation, counted times over.
                                sum->add_decay(a, b, q.value, q.tc, x, sign, times);
                            });
                            return kDone;
                        });
    }
    if (type == kEvTypeRamp || type == kEvTypeTr) {
        return shape_at(date, kind, item, reference, span, &unused, false,
                        [&](const EventQualifiers& q, const Window& w, int64_t n) {
                            const long double v = q.value;
                            const Ramp ramp(q, w);
                            // Linear on each side of p and at p itself.
                            const int64_t lo = std::max<int64_t>(ramp.lo(), 0), hi = std::min<int64_t>(ramp.hi(), n - 1);
                            // The range is split before p, at p and after p, because a tent or V
                            // changes slope at p. A line is still linear on each part.
                            const int64_t sides[3][2] = {{lo, std::min(hi, w.p - 1)},
                                                         {std::max(lo, w.p), std::min(hi, w.p)},
                                                         {std::max(lo, w.p + 1), hi}};
                            for (const auto& side : sides) {
                                const int64_t a = side[0], b = side[1];
                                if (a > b) continue;
                                const Ratio first = ramp.at(a), last = ramp.at(b);
                                const long double den = static_cast<long double>(first.den);
                                const long double slope =
                                    b > a ? static_cast<long double>(last.num - first.num) / static_cast<long double>(b - a) : 0;
                                // Each part is v * num / den as a line centred at a, and the parts
                                // share one den. For example a tent side with lb_ = 3 over [p - 3,
                                // p - 1] runs 0/3 to 2/3, a slope of v/3 per observation.
                                const long double c[4] = {v * static_cast<long double>(first.num) / den, v * slope / den, 0, 0};
                                sum->add_polynomial(a, b, a, c, times);
                            }
                            if (q.type == kEvTypeRamp) {
                                const long double held[4] = {static_cast<long double>(finite_value(q.value)), 0, 0, 0};
                                // A held RAMP adds the constant v beyond the window, matching the
                                // writes of ZTSEVDate2Ramp.
                                if (ramp.holds_after() && w.w1 < n - 1) sum->add_polynomial(w.w1 + 1, n - 1, 0, held, times);
                                if (ramp.holds_before(n)) sum->add_polynomial(0, w.w0 - 1, 0, held, times);
                            }
                            return kDone;
                        });
    }
    const int power = type == kEvTypeLinear ? 1 : type == kEvTypeQuad ? 2 : 3;
    return shape_at(date, kind, item, reference, span, &unused, true,
                    [&](const EventQualifiers& q, const Window& w, int64_t) {
                        long double c[4] = {0, 0, 0, 0};
                        // A single term v * (i - p)^power over [lo, hi], centred at p;
                        // add_polynomial clips it to the series.
                        c[power] = q.value;
                        sum->add_polynomial(w.lo, w.hi, w.p, c, times);
                        return kDone;
                    });
}

}  // namespace kalends::events::dummy

using namespace kalends;
using namespace kalends::events;
using namespace kalends::events::dummy;

extern "C" {

int32_t ZTSEVDate2Ramp(const double* date, int32_t kind, EventItem* item, EventItem* reference,
                       const SeriesSpan* span, double* column) {
    auto ramp_shape = [&](const EventQualifiers& q, const Window& w, int64_t n) {
        const double v = q.value;
        const Ramp ramp(q, w);
        // The ramp is written through the rule; for RAMP the held sides follow. The status
        // returned is that of the last of these writes.
        int32_t status =
            write_each(column, n, ramp.lo(), ramp.hi(), q.rule, [&](int64_t i) { return ramp_value(ramp, v, i); });
        if (q.type == kEvTypeRamp) {
            if (ramp.holds_after() && w.w1 < n - 1)
                status = write_clipped(column, n, w.w1 + 1, n - 1, v, q.rule);
            if (ramp.holds_before(n)) status = write_clipped(column, n, 0, w.w0 - 1, v, q.rule);
        }
        return status;
    };
    return shape_at(date, kind, item, reference, span, column, false, ramp_shape);
}

int32_t ZTSEVDate2TC(const double* date, int32_t kind, EventItem* item, EventItem* reference,
                     const SeriesSpan* span, double* column) {
    auto tc_shape = [&](const EventQualifiers& q, const Window& w, int64_t n) {
        // Each run is written from index a with its own starting exponent. Both are passed by
        // pointer, and the result is always kDone once placed.
        tc_runs(q, w, [&](int64_t a, int64_t b, int64_t r, int32_t sign) {
            int64_t index = a, exponent = r;
            ZTSEVDummyTCValues(column, n, &index, b, &exponent, q.rule, q.value, q.tc, sign);
        });
        return kDone;
    };
    return shape_at(date, kind, item, reference, span, column, false, tc_shape);
}

int32_t ZTSEVDate2PolyTerm(const double* date, int32_t kind, EventItem* item, EventItem* reference,
                           int32_t power, const SeriesSpan* span, double* column) {
    // The power comes from the caller, unlike sum_shape, which derives it from the type.
    const double pw = static_cast<double>(power);
    auto trend_shape = [&](const EventQualifiers& q, const Window& w, int64_t n) {
        return write_each(column, n, w.lo, w.hi, q.rule, [&](int64_t i) { return trend_value(q, w, pw, i); });
    };
    return shape_at(date, kind, item, reference, span, column, true, trend_shape);
}

int32_t ZTSEVDate2ObsFunc(const double* date, int32_t kind, EventItem* item, EventItem* reference,
                          const SeriesSpan* span, double* column) {
    if (item == nullptr) return kDone;
    const int32_t type = item->effective.type;
    // Only INVERSE and LOG are accepted; any other type returns kBadType before placing.
    if (type != kEvTypeInverse && type != kEvTypeLog) return kBadType;
    auto function_shape = [&](const EventQualifiers& q, const Window& w, int64_t n) {
        return write_each(column, n, w.lo, w.hi, q.rule, [&](int64_t i) { return function_value(q, w, i); });
    };
    return shape_at(date, kind, item, reference, span, column, false, function_shape);
}

}  // extern "C"
