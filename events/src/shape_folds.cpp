// Shapes of many dates of one item folded through its rule observation by
// observation, each observation taking only the dates that decide it.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dummy_support.h"
#include "rules.h"

namespace kalends::events::dummy {

// The first k of 64 or fewer one by one, more by squaring (every rule but an
// unknown one is associative); an unknown rule leaves w or nothing by turns
// (14).
double written_times(double w, uint64_t k, int32_t rule, int32_t* status) {
    *status = 0;
    if (k == 0) return missing();
    if (!valid_rule(rule)) {
        if (k >= 2) *status = kBadRuleCode;
        return k % 2 == 1 ? w : missing();
    }
    int32_t ignored = 0;
    if (k <= 64) {
        double v = w;
        for (uint64_t i = 1; i < k; ++i) v = value_from_rule(rule, &ignored, v, w);
        return v;
    }
    double result = missing(), power = w;
    for (uint64_t left = k; left != 0; left >>= 1) {
        if ((left & 1) != 0) result = value_from_rule(rule, &ignored, result, power);
        if (left > 1) power = value_from_rule(rule, &ignored, power, power);
    }
    return result;
}

namespace {

constexpr uint64_t kMostTimes = uint64_t{1} << 62;

int sign_of(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

}  // namespace

ShapeFold::ShapeFold(EventItem* item, EventItem* reference, const SeriesSpan* span, uint64_t times,
                     size_t expected)
    : item_(item), reference_(reference), span_(span), times_(times), q_(bounded(item->effective)),
      n_(span->observations), expected_(expected) {}

bool ShapeFold::folds(const EventItem* item) {
    const EventQualifiers& q = item->effective;
    if (!valid_rule(q.rule)) return false;
    // A negative parameter turns the sign at every step.
    if (q.type == kEvTypeTc) return std::isfinite(q.tc) && q.tc >= 0;
    return polynomial_shape(q.type) || q.type == kEvTypeInverse || q.type == kEvTypeLog;
}

namespace {

// Whether windows that differ from one repetition to the next (an interval
// form) still leave the values at an observation running one way on each
// side of it: not for ramps, whose lines take their window's length, nor a
// TC decaying to its position and growing after it, whose least exponent
// takes the longer side.
bool folds_varying_windows(const EventQualifiers& q) {
    if (q.type == kEvTypeRamp || q.type == kEvTypeTr) return false;
    return !(q.type == kEvTypeTc && q.slope_before == kEvSlopeDecay && q.slope_after != kEvSlopeDecay);
}

}  // namespace

int32_t ShapeFold::add(double date, int32_t kind) {
    PlacedShape s;
    const int32_t status = place_shape(&date, kind, item_, reference_, span_, &s);
    if (status != kDone || s.first > s.last || !in_order_) return status;
    if (positions_.empty()) {
        interval_form_ = s.w.interval_form;
        positions_.reserve(expected_);
        if (interval_form_) bounds_.reserve(2 * expected_);
    }
    // Positions and windows move one way with the repetitions.
    if (s.w.interval_form != interval_form_ || (interval_form_ && !folds_varying_windows(q_))) in_order_ = false;
    if (!positions_.empty()) {
        const PlacedShape before = placed(positions_.size() - 1);
        if (s.w.p < before.w.p || s.w.w0 < before.w.w0 || s.w.w1 < before.w.w1 || s.first < before.first ||
            s.last < before.last)
            in_order_ = false;
    }
    if (!in_order_) return kDone;
    positions_.push_back(s.w.p);
    if (interval_form_) {
        bounds_.push_back(s.w.w0);
        bounds_.push_back(s.w.w1);
    }
    return kDone;
}

PlacedShape ShapeFold::placed(size_t k) const {
    if (interval_form_) return shape_in_window(q_, positions_[k], bounds_[2 * k], bounds_[2 * k + 1], true, n_);
    return shape_at_position(q_, positions_[k], n_);
}

bool ShapeFold::write(double* column) const {
    if (times_ == 0) return true;
    if (!in_order_) return false;
    const size_t count = positions_.size();
    const int32_t rule = q_.rule;
    const auto times_of = [&](size_t a, size_t b) {  // repetitions [a, b)
        const auto k = static_cast<uint64_t>(b - a);
        return times_ > kMostTimes / k ? kMostTimes : times_ * k;
    };
    int32_t ignored = 0;
    // The dates [a, b) reach observation i and lie on one side of it (or on
    // it): their values run one way.
    const auto fold_part = [&](int64_t i, size_t a, size_t b, double acc) {
        if (a >= b) return acc;
        const double first = value(a, i), last = value(b - 1, i);
        const bool rising = first <= last;
        // The first date of [a, b) whose value is not below 0 (rising), or
        // not above it (falling); b when there is none.
        const auto crossing = [&] {
            size_t lo = a, hi = b;
            while (lo < hi) {
                const size_t middle = lo + (hi - lo) / 2;
                const double v = value(middle, i);
                if (rising ? v >= 0 : v <= 0) hi = middle;
                else lo = middle + 1;
            }
            return lo;
        };
        const auto holds_zero = [&] {
            if (sign_of(first) * sign_of(last) > 0) return false;
            const size_t z = crossing();
            return z < b && value(z, i) == 0;
        };
        const uint64_t times = times_of(a, b);
        double part = missing();
        switch (rule) {
            case kRuleMax:
            case kRuleMin:
                part = value_from_rule(rule, &ignored, first, last);
                break;
            case kRuleMinMag:
                if (sign_of(first) * sign_of(last) > 0) {
                    part = value_from_rule(rule, &ignored, first, last);
                } else {
                    const size_t z = crossing();
                    part = z < b ? value(z, i) : missing();
                    if (z > a) part = value_from_rule(rule, &ignored, value(z - 1, i), part);
                }
                break;
            case kRuleMinNz: {
                // The least value not 0: an end, or next to the zeros at an end.
                const double least = std::min(first, last);
                if (least != 0 || (first == 0 && last == 0)) {
                    part = least;
                    break;
                }
                // Rising from zeros: the first value not 0; falling to zeros:
                // the one before the first 0.
                size_t lo = a, hi = b;
                while (lo < hi) {
                    const size_t middle = lo + (hi - lo) / 2;
                    if ((value(middle, i) != 0) == rising) hi = middle;
                    else lo = middle + 1;
                }
                part = value(rising ? lo : lo - 1, i);
                break;
            }
            case kRuleAnd:
                part = times == 1 ? first : holds_zero() ? 0.0 : 1.0;
                break;
            case kRuleOr:
                part = times == 1 ? first : (first == 0 && last == 0) ? 0.0 : 1.0;
                break;
            default:  // ADD and MULT: each value counts
                if (first == last) return value_from_rule(rule, &ignored, acc, written_times(first, times, rule, &ignored));
                if (rule == kRuleMult && holds_zero()) return value_from_rule(rule, &ignored, acc, 0.0);
                for (size_t k = a; k < b; ++k) {
                    const double v = value(k, i);
                    acc = value_from_rule(rule, &ignored, acc, written_times(v, times_of(k, k + 1), rule, &ignored));
                    // Held at the largest double, a product stays there while
                    // every factor left is at least 1 in magnitude.
                    if (rule == kRuleMult && std::fabs(acc) == DBL_MAX && k + 1 < b) {
                        const double next = value(k + 1, i);
                        if (sign_of(next) * sign_of(last) > 0 && std::fabs(next) >= 1 && std::fabs(last) >= 1) {
                            const bool odd = last < 0 && (times_of(k + 1, b) & 1) != 0;
                            return odd ? -acc : acc;
                        }
                    }
                }
                return acc;
        }
        return value_from_rule(rule, &ignored, acc, part);
    };
    // The dates reaching observation i are [reach, past): their first and
    // last observations and their positions grow with them.
    size_t reach = 0, past = 0, at = 0, after = 0;
    for (int64_t i = 0; i < n_; ++i) {
        while (reach < count && placed(reach).last < i) ++reach;
        while (past < count && placed(past).first <= i) ++past;
        if (reach >= past) continue;
        while (at < count && positions_[at] < i) ++at;
        while (after < count && positions_[after] <= i) ++after;
        const size_t before_end = std::clamp(at, reach, past), on_end = std::clamp(after, reach, past);
        double acc = column[i];
        acc = fold_part(i, reach, before_end, acc);
        acc = fold_part(i, before_end, on_end, acc);
        acc = fold_part(i, on_end, past, acc);
        column[i] = acc;
    }
    return true;
}

}  // namespace kalends::events::dummy
