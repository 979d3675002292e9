// Seasonal positions of runs of consecutive intervals.
#include <cmath>
#include <cstdint>
#include <limits>

#include "kalends/interval/custom_layer.h"
#include "kalends/int_math.h"
#include "kalends/interval.h"
#include "kalends/seasonal_index.h"
#include "kalends/shell.h"

namespace {

using kalends::floor_mod;
using kalends::is_missing;

void clear(int32_t* p, int32_t n) {
    for (int32_t i = 0; i < n; ++i) p[i] = 0;
}

IntervalDescriptor plain(const char* base, bool dt) {
    char name[16] = {};
    int32_t n = 0;
    if (dt) {
        name[n++] = 'D';
        name[n++] = 'T';
    }
    for (const char* c = base; *c != 0 && n < 15; ++c) name[n++] = *c;
    IntervalDescriptor d{};
    zintstr(name, n, &d);
    return d;
}

// Positions of weekly intervals in week-years: weeks counted from the week
// that holds the year's fourth day; a 53rd week that collides with the next
// year's first position gets position a (0 when a exceeds L).
int32_t week_positions(const IntervalDescriptor& D, int32_t a, int32_t n, int32_t* P, int32_t L, double x) {
    const bool dt = D.units == 's';
    const bool iso = D.code == kIntWeekV;
    const bool fixed = D.shift == 83;  // plain weeks counted in multiples, no neighbour test
    const IntervalDescriptor W = fixed ? plain(iso ? "WEEKV" : "WEEK", dt) : D;
    const IntervalDescriptor Y = plain(fixed && iso ? "YEARV" : "YEAR", dt);
    const double fourth = dt ? 259200.0 : 3.0;
    const double m = D.multiplier > 1 ? D.multiplier : 1;
    const int32_t collide = L < a ? 0 : a;

    auto position = [&](double h, int64_t* out) {
        if (is_missing(h)) return false;
        const double sy = zintnx2(&Y, h, 0);
        const double ny = zintnx2(&Y, h, 1);
        if (is_missing(sy) || is_missing(ny)) return false;
        const double w1 = zintnx2(&W, sy + fourth, 0);
        const double w2 = zintnx2(&W, ny + fourth, 0);
        if (is_missing(w1) || is_missing(w2)) return false;
        const double c = zintck2(&W, w2 <= h ? w2 : w1, h);
        if (is_missing(c)) return false;
        if (fixed) {
            const int64_t p = kalends::trunc64(c / m);
            *out = (p < 0 || p >= L) ? collide : p;
        } else {
            *out = floor_mod(kalends::trunc64(c), L);
        }
        return true;
    };

    int64_t previous = 0;
    for (int32_t i = 0; i < n; ++i) {
        int64_t p = 0;
        if (!position(zintnx2(&D, x, i), &p)) {
            clear(P, n);
            return -1;
        }
        P[i] = static_cast<int32_t>(p);
        if (!fixed) {
            if (i == 0) {
                int64_t q = 0;
                if (position(zintnx2(&D, x, 1), &q) && q == p) P[0] = collide;
            } else if (p == previous) {
                P[i - 1] = collide;
            }
        }
        previous = p;
    }
    return 0;
}

// The positions of both entries. extended: zintscd2's rules.
int32_t positions(ExtendedIntervalDescriptor* E, bool extended, int32_t a, int32_t n, int32_t* P, int32_t* Lp,
                  double x) {
    if (E == nullptr || P == nullptr || Lp == nullptr || n < 1) return -1;
    int32_t& L = *Lp;
    const int32_t L0 = L;
    const IntervalDescriptor D = E->interval;
    const unsigned code = D.code;
    const bool week = code == kIntWeek || code == kIntWeekV;

    ExtendedIntervalDescriptor local{};
    ExtendedIntervalDescriptor* const given = E->season;
    ExtendedIntervalDescriptor* S = (extended && given != nullptr) ? given : &local;
    auto finish = [&](int32_t rc) {
        if (E->custom_table != nullptr) {
            zcintcReleaseRef(E->custom_table);
            E->custom_table = nullptr;
        }
        if (extended) E->season = given;
        return rc;
    };
    auto none = [&](int32_t rc) {
        clear(P, n);
        return finish(rc);
    };

    const bool obs = D.units == 'o';
    int32_t r = 0;
    if (obs) {
        if (L < 2) return none(1);
    } else {
        int32_t k = 0;
        if (extended && given != nullptr) {
            k = E->nseasons;
        } else if (a == kScdMultiplied && (week || !extended || L > 0)) {
            k = (week && L <= 0) ? 52 : L;
            r = zintmult(E, k, S, week ? (kMultRecompute | kMultNoFold) : (kMultRecompute | kMultPrefer));
            if (extended && r == 0) E->nseasons = k;
        } else if (extended) {
            E->season = S;
            r = zintsea_set(E, S, nullptr, x);
            k = E->nseasons;
        } else {
            r = zintsea(&E->interval, &S->interval, &k, x);
        }
        if (r == 2) return none(-1);
        if (r == 0 && k > 1) {
            if (L < 1) L = k;
        } else if (L < 2) {
            return none(1);
        }
        if (a >= 0 && week) return finish(week_positions(D, a, n, P, L, x));
        if (code == kIntCustom && L0 < 0) {
            for (int32_t i = 0; i < n; ++i) {
                const double s = customINTINDEX(E, x, i);
                if (is_missing(s)) return none(1);
                const int32_t season = kalends::trunc32(s);  // the most negative value when out of range
                if (season == std::numeric_limits<int32_t>::min()) return none(1);
                P[i] = season - 1;
            }
            return finish(0);
        }
    }

    int64_t g = 0;
    if (code == kIntCustom) {
        const double s = customINTINDEX(E, x, 0);
        if (is_missing(s)) {
            if (L0 < 2) return none(1);
        } else {
            g = static_cast<int64_t>(kalends::trunc32(s)) - 1;
        }
    } else if (!obs && r != 1) {
        const double m = zintnx2(&S->interval, x, 0);
        const double f = is_missing(m) ? m : zintnx2(&D, m, 0);
        if (is_missing(m) || is_missing(f)) return none(-1);
        const double first = f < m ? zintnx2(&D, m, 1) : f;
        const double c = zintck2(&D, first, x);
        if (is_missing(c)) return none(-1);
        g = kalends::trunc64(c);
    }
    if (code == kIntWeekV && g >= L) g = a;
    const int64_t modulus = L < 1 ? 1 : L;
    const bool unwrapped = extended && a == kScdUnwrapped;
    for (int32_t i = 0; i < n; ++i) {
        const int64_t p = unwrapped ? g + i : floor_mod(g + i, modulus);
        if (p < std::numeric_limits<int32_t>::min() || p > std::numeric_limits<int32_t>::max()) return none(-1);
        P[i] = static_cast<int32_t>(p);
    }
    return finish(0);
}

}  // namespace

extern "C" {

int32_t zintscd(const IntervalDescriptor* d, int32_t a, int32_t n, int32_t* positions_out, int32_t* seasons,
                double x) {
    if (d == nullptr) return -1;
    ExtendedIntervalDescriptor e{};
    e.interval = *d;
    return positions(&e, false, a, n, positions_out, seasons, x);
}

int32_t zintscd2(ExtendedIntervalDescriptor* e, int32_t a, int32_t n, int32_t* positions_out, int32_t* seasons,
                 double x) {
    return positions(e, true, a, n, positions_out, seasons, x);
}

}  // extern "C"
