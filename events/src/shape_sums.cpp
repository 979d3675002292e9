// Shapes of many dates summed in one pass over the observations.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dummy_support.h"
#include "rules.h"

namespace kalends::events::dummy {

namespace {

// The value the TC writer gives at exponent x when it is no finite product
// of v and phi^x: the largest double by the sign of v (v itself times the
// largest double when |v| <= 1); `held` false when v phi^x is finite.
double tc_held_value(double v, double phi, double x, bool* held) {
    int32_t status = 0;
    const double r = zpower(&status, phi, x);
    const double magnitude = std::fabs(v);
    *held = status == 1 || (status == 0 && magnitude > 1 && std::fabs(r) > DBL_MAX / magnitude);
    if (!*held) return r * v;
    return magnitude > 1 ? std::copysign(DBL_MAX, v) : DBL_MAX * v;
}

long double binomial(int j, int k) {
    static constexpr int kRows[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    return kRows[j][k];
}

}  // namespace

ShapeSum::ShapeSum(int64_t n) : n_(std::max<int64_t>(n, 0)) {
    const auto size = static_cast<size_t>(n_ + 1);
    covered_.assign(size, 0);
    saturated_.assign(size, 0);
    held_.assign(size, 0);
    for (auto& c : coefficients_) c.assign(size, 0);
}

void ShapeSum::add_polynomial(int64_t a, int64_t b, int64_t center, const long double (&c)[4], uint64_t times) {
    a = std::max<int64_t>(a, 0);
    b = std::min<int64_t>(b, n_ - 1);
    if (a > b || times == 0) return;
    const auto t = static_cast<long double>(times);
    ++covered_[static_cast<size_t>(a)];
    --covered_[static_cast<size_t>(b + 1)];
    // (i - center)^j expanded in powers of i.
    const long double minus_center = -static_cast<long double>(center);
    for (int j = 0; j < 4; ++j) {
        if (c[j] == 0) continue;
        long double power = 1;  // (-center)^(j - k), k from j down
        for (int k = j; k >= 0; --k) {
            const long double change = t * c[j] * binomial(j, k) * power;
            coefficients_[k][static_cast<size_t>(a)] += change;
            coefficients_[k][static_cast<size_t>(b + 1)] -= change;
            power *= minus_center;
        }
    }
}

void ShapeSum::add_decay(int64_t a, int64_t b, double v, double phi, int64_t x, int32_t step, uint64_t times) {
    const int64_t lo = std::max<int64_t>(a, 0), hi = std::min<int64_t>(b, n_ - 1);
    if (lo > hi || times == 0) return;
    x += step * (lo - a);
    const auto t = static_cast<long double>(times);
    ++covered_[static_cast<size_t>(lo)];
    --covered_[static_cast<size_t>(hi + 1)];
    // The sweep runs the way the values shrink, so that what is carried
    // and what leaves it are never larger than what came in.
    const bool forward = (phi <= 1) == (step > 0);
    Decay& d = forward ? forward_ : backward_;
    if (!d.used) {
        d.used = true;
        d.start.assign(static_cast<size_t>(n_ + 1), 0);
        d.end.assign(static_cast<size_t>(n_ + 1), 0);
        d.factor = std::pow(static_cast<long double>(phi), forward ? step : -step);
    }
    const int64_t length = hi - lo + 1;
    const int64_t from = forward ? lo : hi;     // the first observation of the sweep
    const int32_t along = forward ? 1 : -1;     // observations per step of the sweep
    const int64_t x_from = x + step * (from - lo);
    const auto x_at = [&](int64_t k) { return static_cast<double>(x_from) + static_cast<double>(step * along) * static_cast<double>(k); };
    // The values held at the largest double come first: find where they end.
    bool held = false;
    const double held_value = tc_held_value(v, phi, x_at(0), &held);
    int64_t exact = 0;
    if (held) {
        tc_held_value(v, phi, x_at(length - 1), &held);
        if (held) {
            exact = length;
        } else {
            int64_t yes = 0, no = length - 1;
            while (no - yes > 1) {
                const int64_t middle = yes + (no - yes) / 2;
                tc_held_value(v, phi, x_at(middle), &held);
                (held ? yes : no) = middle;
            }
            exact = no;
        }
        const int64_t first = from, last = from + along * (exact - 1);
        const int64_t s = std::min(first, last), e = std::max(first, last);
        ++saturated_[static_cast<size_t>(s)];
        --saturated_[static_cast<size_t>(e + 1)];
        held_[static_cast<size_t>(s)] += t * held_value;
        held_[static_cast<size_t>(e + 1)] -= t * held_value;
    }
    if (exact >= length) return;
    bool unused = false;
    const int64_t enter = from + along * exact;
    d.start[static_cast<size_t>(forward ? enter : n_ - enter)] += t * tc_held_value(v, phi, x_at(exact), &unused);
    // It leaves one step after its last observation, unless that is past the series.
    const int64_t leave = from + along * length;
    if (leave >= 0 && leave <= n_ - 1)
        d.end[static_cast<size_t>(forward ? leave : n_ - leave)] += t * tc_held_value(v, phi, x_at(length), &unused);
}

void ShapeSum::write(double* column) const {
    std::vector<long double> backward;
    if (backward_.used) {
        // Index k of the backward arrays is observation n - k.
        backward.assign(static_cast<size_t>(n_), 0);
        long double carried = 0;
        for (int64_t i = n_ - 1; i >= 0; --i) {
            const auto k = static_cast<size_t>(n_ - i);
            carried = carried * backward_.factor + backward_.start[k] - backward_.end[k];
            backward[static_cast<size_t>(i)] = carried;
        }
    }
    int64_t covered = 0, saturated = 0;
    long double c[4] = {0, 0, 0, 0}, held = 0, carried = 0;
    for (int64_t i = 0; i < n_; ++i) {
        const auto at = static_cast<size_t>(i);
        covered += covered_[at];
        saturated += saturated_[at];
        held += held_[at];
        for (int k = 0; k < 4; ++k) c[k] += coefficients_[k][at];
        if (forward_.used) carried = carried * forward_.factor + forward_.start[at] - forward_.end[at];
        if (covered <= 0) continue;
        const auto x = static_cast<long double>(i);
        long double total = ((c[3] * x + c[2]) * x + c[1]) * x + c[0];
        if (forward_.used) total += carried;
        if (backward_.used) total += backward[at];
        if (saturated > 0) total += held;
        const double value = total > DBL_MAX ? DBL_MAX : total < -DBL_MAX ? -DBL_MAX : static_cast<double>(total);
        int32_t status = 0;
        column[i] = value_from_rule(kRuleAdd, &status, column[i], value);
    }
}

}  // namespace kalends::events::dummy
