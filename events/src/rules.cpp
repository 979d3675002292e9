// Combination rules: texts, pairs of values and arrays.
#include <cstring>

#include "kalends/events_dummies.h"
#include "rules.h"

namespace kalends::events {

namespace {

// Applies the pair form to each observation of the inclusive range [lo, hi]. A missing column
// value takes w, and a missing w leaves the column value as it was.
template <int32_t R>
void span_loop(double* column, int64_t lo, int64_t hi, double w) {
    for (int64_t i = lo; i <= hi; ++i) column[i] = pair_value<R>(column[i], w);
}

// Element-wise array form: a missing element gives the other one, except MULT
// and AND, where it gives missing.
template <int32_t R>
void array_loop(const double* a, const double* b, double* out, int64_t count) {
    // When both inputs are present the rule combines them. When one or both are missing, the
    // branch below is chosen at compile time from R.
    for (int64_t i = 0; i < count; ++i) {
        const double x = a[i], y = b[i];
        if (is_missing(x) || is_missing(y)) {
            // Even a single missing operand makes MULT and AND missing, so a gap in either array
            // carries through.
            if constexpr (R == kRuleMult || R == kRuleAnd) {
                out[i] = missing();
            } else if constexpr (R == kRuleOr) {
                // OR reduces the present operand to 0 or 1. When both are missing, other is
                // missing too, so the result is 0.0 rather than missing.
                const double other = is_missing(x) ? y : x;
                out[i] = is_missing(other) || other == 0 ? 0.0 : 1.0;
            } else {
                // For the remaining rules the present operand is copied through. When both are
                // missing this gives y, which is missing.
                out[i] = is_missing(x) ? y : x;
            }
        } else {
            out[i] = combine_present<R>(x, y);
        }
    }
}

// Turns a runtime rule number into a compile-time instantiation of Op. For a rule outside 1..8 it
// returns false and calls nothing, so each caller decides its own fallback.
template <template <int32_t> class Op, class... A>
bool by_rule(int32_t rule, A... args) {
    switch (rule) {
        case kRuleAdd: Op<kRuleAdd>::run(args...); return true;
        case kRuleMax: Op<kRuleMax>::run(args...); return true;
        case kRuleMin: Op<kRuleMin>::run(args...); return true;
        case kRuleMinNz: Op<kRuleMinNz>::run(args...); return true;
        case kRuleMinMag: Op<kRuleMinMag>::run(args...); return true;
        case kRuleMult: Op<kRuleMult>::run(args...); return true;
        case kRuleAnd: Op<kRuleAnd>::run(args...); return true;
        case kRuleOr: Op<kRuleOr>::run(args...); return true;
        default: return false;
    }
}

// SpanOp, ArrayOp and PairOp each give by_rule one run signature per form.
template <int32_t R>
struct SpanOp {
    static void run(double* column, int64_t lo, int64_t hi, double w) { span_loop<R>(column, lo, hi, w); }
};

template <int32_t R>
struct ArrayOp {
    static void run(const double* a, const double* b, double* out, int64_t count) {
        array_loop<R>(a, b, out, count);
    }
};

template <int32_t R>
struct PairOp {
    static void run(double a, double b, double* out) { *out = pair_value<R>(a, b); }
};

}  // namespace

double value_from_rule(int32_t rule, int32_t* status, double a, double b) {
    *status = 0;
    double r = missing();
    // A valid rule yields pair_value<R>, written into r, with status left at 0.
    if (by_rule<PairOp>(rule, a, b, &r)) return r;
    // A rule outside 1..8 still passes a present value through when the other is missing. Two
    // missing values therefore give missing with status 0.
    if (is_missing(a)) return b;
    if (is_missing(b)) return a;
    *status = kBadRule;
    return missing();
}

int32_t write_span(double* column, int64_t lo, int64_t hi, double w, int32_t rule) {
    // An empty range (lo > hi) writes nothing and reports success.
    if (lo > hi) return 0;
    if (by_rule<SpanOp>(rule, column, lo, hi, w)) return 0;
    int32_t status = 0;
    // value_from_rule resets status to 0 on each call, so the value returned reflects only the
    // last observation written.
    for (int64_t i = lo; i <= hi; ++i) column[i] = value_from_rule(rule, &status, column[i], w);
    return status;
}

}  // namespace kalends::events

using namespace kalends::events;

extern "C" {

int32_t ZTSEVRuleFlag2Char(int32_t rule, char* text) {
    // The names are indexed by rule - 1 and follow the enum order, ADD = 1 through OR = 8.
    static constexpr const char* kNames[] = {"ADD", "MAX", "MIN", "MINNZ", "MINMAG", "MULT", "AND", "OR"};
    if (text == nullptr) return 0;
    // The caller's buffer must hold at least 32 chars. It is padded with spaces and never
    // NUL-terminated, so the return value is the only length the caller gets.
    std::memset(text, ' ', 32);
    if (!valid_rule(rule)) {
        // An invalid rule is shown as a single '.', and the return value is 1.
        text[0] = '.';
        return 1;
    }
    const char* name = kNames[rule - 1];
    const size_t n = std::strlen(name);
    std::memcpy(text, name, n);
    return static_cast<int32_t>(n);
}

double ZTSEVValueFromRule(int32_t rule, int32_t* status, double a, double b) {
    // A null status pointer is accepted; the status is then written to a local and discarded.
    int32_t ignored = 0;
    return value_from_rule(rule, status != nullptr ? status : &ignored, a, b);
}

int32_t ZTSEVCombDummyFromRule(const double* a, const double* b, double* out, int64_t count,
                               int32_t rule) {
    // The rule is checked before count and pointers, so a bad rule is reported even for an empty
    // or null input.
    if (!valid_rule(rule)) return kBadRule;
    if (count <= 0) return 0;
    // Null arrays and a non-positive count leave out untouched and still return 0.
    if (a == nullptr || b == nullptr || out == nullptr) return 0;
    by_rule<ArrayOp>(rule, a, b, out, count);
    return 0;
}

}  // extern "C"
