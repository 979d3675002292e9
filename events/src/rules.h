// Combination rules over pairs of values and over column ranges.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "kalends/shell.h"

namespace kalends::events {

enum Rule : int32_t {
    kRuleAdd = 1, kRuleMax = 2, kRuleMin = 3, kRuleMinNz = 4,
    kRuleMinMag = 5, kRuleMult = 6, kRuleAnd = 7, kRuleOr = 8,
};

constexpr int32_t kBadRule = 14;

inline bool valid_rule(int32_t rule) { return rule >= kRuleAdd && rule <= kRuleOr; }

inline double clamped_sum(double a, double b) {
    if (a > 0 && b > 0 && b > DBL_MAX - a) return DBL_MAX;
    if (a < 0 && b < 0 && b < -DBL_MAX - a) return -DBL_MAX;
    return a + b;
}

inline double clamped_product(double a, double b) {
    const double fa = std::fabs(a), fb = std::fabs(b);
    if (fa > 1 && fb > 1 && fb > DBL_MAX / fa) return (a < 0) != (b < 0) ? -DBL_MAX : DBL_MAX;
    return a * b;
}

// Both values present, rule valid.
template <int32_t R>
inline double combine_present(double a, double b) {
    if constexpr (R == kRuleAdd) return clamped_sum(a, b);
    if constexpr (R == kRuleMax) return a > b ? a : b;
    if constexpr (R == kRuleMin) return a < b ? a : b;
    if constexpr (R == kRuleMinNz) return a == 0 ? b : b == 0 ? a : (a < b ? a : b);
    if constexpr (R == kRuleMinMag) return std::fabs(b) > std::fabs(a) ? a : b;
    if constexpr (R == kRuleMult) return clamped_product(a, b);
    if constexpr (R == kRuleAnd) return (a == 0 || b == 0) ? 0.0 : 1.0;
    if constexpr (R == kRuleOr) return (a == 0 && b == 0) ? 0.0 : 1.0;
    return a;
}

// The pair form: a missing value gives the other one whatever the rule.
template <int32_t R>
inline double pair_value(double a, double b) {
    if (is_missing(a)) return b;
    if (is_missing(b)) return a;
    return combine_present<R>(a, b);
}

double value_from_rule(int32_t rule, int32_t* status, double a, double b);

// Writes w at column[lo..hi] through the rule (pair form); the status of the
// last write (0, or 14 for a rule outside 1..8 meeting two present values).
int32_t write_span(double* column, int64_t lo, int64_t hi, double w, int32_t rule);

}  // namespace kalends::events
