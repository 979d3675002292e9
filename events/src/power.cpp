// Guarded powers and the TC value writer.
#include <cfloat>
#include <cmath>

#include "kalends/events_dummies.h"
#include "dummy_support.h"
#include "rules.h"

using namespace kalends;
using namespace kalends::events;

namespace {

constexpr double kTwo53 = 9007199254740992.0;
constexpr double kTwo512 = 1.3407807929942597e154;

// |x| to the whole power k >= 1 by repeated squaring.
double power_by_squaring(double x, uint64_t k) {
    // Walks the bits of k from the lowest: k=5 (binary 101) multiplies result by x, then by x^4.
    // Base is not squared after the last bit, so no extra product can overflow.
    double result = 1, base = x;
    while (k != 0) {
        if (k & 1) result *= base;
        k >>= 1;
        if (k != 0) base *= base;
    }
    return result;
}

}  // namespace

// Scales value by zpower(phi, x). Status 0 clamps a product past DBL_MAX to ±DBL_MAX, keeping the
// sign of r*value. Status 1 gives ±DBL_MAX when |value|>1, status 3 gives 0 and any other status
// gives missing.
double kalends::events::dummy::tc_written(double value, double phi, double x) {
    int32_t power_status = 0;
    const double r = zpower(&power_status, phi, x);
    const double magnitude = std::fabs(value);
    switch (power_status) {
        case 0:
            // Tested before multiplying, so the product never becomes infinite.
            if (magnitude > 1 && std::fabs(r) > DBL_MAX / magnitude) return (r < 0) != (value < 0) ? -DBL_MAX : DBL_MAX;
            return r * value;
        case 1:
            return magnitude > 1 ? (value >= 0 ? DBL_MAX : -DBL_MAX) : DBL_MAX * value;
        case 3:
            return 0;
        default:
            return missing();
    }
}

extern "C" {

// Status 2 marks a missing input or a negative base with a fractional exponent, 1 an overflowing
// power and 3 zero to a non-positive power. A null status pointer is redirected to a local.
double zpower(int32_t* status, double x, double y) {
    int32_t ignored = 0;
    if (status == nullptr) status = &ignored;
    *status = 0;
    if (is_missing(x) || is_missing(y)) {
        *status = 2;
        return missing();
    }
    // These return before the zero-base error, so 0^1 gives 0 rather than status 3.
    if (y > 0 && x == 0) return 0;
    if (y == 1) return x;
    if (y <= 0 && x == 0) {
        *status = 3;
        return missing();
    }
    if (y == 0) return 1;
    const bool whole = std::fabs(y) < kTwo53 && y == std::floor(y);
    if (x < 0 && !whole) {
        *status = 2;
        return missing();
    }
    const bool odd = whole && std::fmod(y, 2.0) != 0;
    const double ax = std::fabs(x);
    if (ax == 1) return x == -1 && odd ? -1 : 1;
    // Exponents this large overflow or vanish for any |x|≠1: x=2 with y=2^600 sets status 1, while
    // x=0.5 with the same y returns 0.
    if (std::fabs(y) >= kTwo512) {
        if ((ax > 1) == (y > 0)) {
            *status = 1;
            return missing();
        }
        return 0;
    }
    const double t = 1.0000000000000007 * y * std::log(ax);
    if (t >= 709.782712893384) {
        *status = 1;
        return missing();
    }
    if (t <= -708.3964185) return 0;
    double r;
    // Squaring serves only whole exponents with small |t|. Here |y|<2^53, so the cast to uint64_t
    // is exact.
    if (whole && std::fabs(t) < 72.0873067782343) {
        r = power_by_squaring(ax, static_cast<uint64_t>(std::fabs(y)));
        if (y < 0) r = 1 / r;
    } else {
        r = std::pow(ax, y);
    }
    return x < 0 && odd ? -r : r;
}

// Fills cells *index..last (clipped to n-1), merging each old cell with value*phi^(exponent*sign)
// through value_from_rule. Index and exponent advance together and end one past the last cell.
// Returns 10 on bad arguments.
int32_t ZTSEVDummyTCValues(double* column, int64_t n, int64_t* index, int64_t last,
                           int64_t* exponent, int32_t rule, double value, double phi, int32_t sign) {
    if (column == nullptr || index == nullptr || exponent == nullptr) return 10;
    if (!(*index <= last && *index < n)) return 10;
    // A negative start moves to cell 0 and raises the exponent to match: index -3 with exponent 5
    // becomes index 0 with exponent 8.
    if (*index < 0) {
        if (__builtin_sub_overflow(*exponent, *index, exponent)) return 10;
        *index = 0;
    }
    if (last < 0 || n < 1) return 10;
    if (last > n - 1) last = n - 1;
    int32_t status = 0;
    for (; *index <= last; ++*index, ++*exponent) {
        const double w = dummy::tc_written(value, phi, static_cast<double>(*exponent) * sign);
        column[*index] = value_from_rule(rule, &status, column[*index], w);
    }
    return status;
}

}  // extern "C"
