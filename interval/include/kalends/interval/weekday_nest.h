// Nesting of WEEKDAY intervals: against day-based intervals, weeks, ISO and
// retail intervals, and against other WEEKDAY intervals. Results are those of
// zintc (see nest.h); .W marks two weekend patterns that cannot be reconciled.
#pragma once

#include <cmath>
#include <cstdint>
#include <numeric>

#include "kalends/interval/count.h"
#include "kalends/interval/policies.h"
#include "kalends/interval/units.h"

namespace kalends::interval::nest_detail {

// ---- Result values shared with nest.h ----
inline double mismatch() { return special_missing('M'); }    // lengths no whole multiples
inline double shifted() { return special_missing('S'); }     // boundaries apart
inline double families() { return special_missing('B'); }    // not comparable
inline double patterns() { return special_missing('W'); }    // WEEKDAY patterns
inline double unexpected() { return special_missing('E'); }  // codes not served

// A negated result: special missing values and 0 stay as they are.
inline double negate(double x) {
    if (is_missing(x) || x == 0) return x;
    return -x;
}

// Two periods with residues in one base unit: 0 the same, PA / PB when B
// nests in A, -(PB / PA) the reverse, .M or .S otherwise.
inline double compare(int64_t PA, int64_t rA, int64_t PB, int64_t rB) {
    if (PA < 1 || PB < 1) return missing();
    if (PB < PA) {
        if (PA % PB != 0) return mismatch();
        return floor_mod(rA, PB) == rB ? static_cast<double>(PA / PB) : shifted();
    }
    if (PA < PB) {
        if (PB % PA != 0) return mismatch();
        return floor_mod(rB, PA) == rA ? -static_cast<double>(PB / PA) : shifted();
    }
    return rA == rB ? 0.0 : shifted();
}

inline int64_t multiplier_of(int32_t m) { return m < 1 ? 1 : m; }

// Units of a time interval in a day, or 0.
constexpr int64_t per_day(unsigned c) {
    return c == kIntSecond ? 86400 : c == kIntMinute ? 1440 : c == kIntHour ? 24 : 0;
}

// No rule for B's code.
template <IntervalFlavour F>
double forgot_b(unsigned code) {
    if constexpr (F::kTrace) F::trace("zintc: forgot a B code: %i", static_cast<int>(code));
    return missing();
}

// The DAY rule (nest.h): a DAY interval of multiplier mA and shift sA against B.
template <IntervalFlavour F>
double compday(int64_t mA, int64_t sA, const typename F::Descriptor& B);

// A WEEKDAY interval: its pattern, multiplier and shift.
template <class D>
struct Workweek {
    WeekPattern<D> pattern;
    int64_t m;
    int64_t s;

    explicit Workweek(const D& d) : pattern(d), m(multiplier_of(d.multiplier)), s(d.shift) {}

    int64_t c() const { return pattern.working; }
    bool working(int64_t weekday_index) const { return !pattern.weekend[floor_mod(weekday_index, 7)]; }
    bool whole_weeks() const { return c() > 0 && m % c() == 0; }
    int64_t weeks() const { return m / c(); }

    // Ordinal of a working day (working days numbered consecutively, day 0 or
    // the last working day before it being 0).
    int64_t ordinal(int64_t day) const { return pattern.ordinal(day); }

    // g(W): the week shift (days after Sunday, 0 .. 7k-1) of the WEEK interval of
    // k = m / c weeks whose weeks begin where W's groups begin. Whole weeks only.
    int64_t group_start_shift() const {
        int64_t w = 0;
        const int64_t last = pattern.back_to_working(0, &w);
        const int64_t day = pattern.advance(last, w, s);
        return floor_mod(day - kSundayResidue, 7 * weeks());
    }

    // Groups of m working days that begin on the first working day of ISO
    // weeks (Monday): .B, .M or .S when they do not, else 0.
    double monday_groups() const {
        if (!working(1)) return families();
        if (c() % m != 0) return mismatch();
        if (m >= 2 && floor_mod(ordinal(3), m) != floor_mod(s, m)) return shifted();
        return 0;
    }

    // Against an interval of whole weeks from Monday (YEARV or retail): -1
    // when the groups begin on Mondays, else the result of monday_groups.
    double in_monday_weeks() const {
        if (c() < 1) return missing();
        const double rule = monday_groups();
        return is_missing(rule) ? rule : -1.0;
    }
};

template <IntervalFlavour F>
using WorkweekOf = Workweek<typename F::Descriptor>;

// A WEEKDAY interval against DAY with multiplier mD and shift sD.
template <IntervalFlavour F>
double comp_weekday_day(const WorkweekOf<F>& W, int64_t mD, int64_t sD) {
    const int64_t c = W.c();
    if (c == 7) return compare(W.m, W.s, mD, sD);
    if (c < 1 || c > 5) return missing();
    if (!W.whole_weeks()) return 1;
    const int64_t P = 7 * W.weeks();
    if (P % mD != 0 && mD % P != 0) return mismatch();
    return compare(P, W.group_start_shift(), mD, floor_mod(sD - kSundayResidue, mD));
}

// A WEEKDAY interval against weeks of mK weeks beginning qK days after a Sunday.
template <IntervalFlavour F>
double comp_weekday_week(const WorkweekOf<F>& W, int64_t mK, int64_t qK) {
    const int64_t L = W.c() * mK;  // working days of W in one week interval
    if (L < 1) return missing();
    double x;
    if (L % W.m == 0) x = -static_cast<double>(L / W.m);
    else if (W.m % L == 0) x = static_cast<double>(W.m / L);
    else return mismatch();
    if (!W.working(qK)) return shifted();
    if (W.m == 1 && L > 1) return -static_cast<double>(L);
    if (x == 1 || x == -1) return W.group_start_shift() == qK ? 0.0 : shifted();
    if (x > 0) return floor_mod(W.group_start_shift(), 7 * mK) == qK ? x : shifted();
    // A week interval holds -x groups: its first day must begin a group.
    return floor_mod(W.ordinal(qK + kSundayResidue) - W.s, W.m) == 0 ? x : shifted();
}

// A WEEKDAY interval against WEEKV (weeks beginning on Monday for shift 0).
template <IntervalFlavour F>
double comp_weekday_weekv(const WorkweekOf<F>& W, int64_t mV, int64_t sV) {
    return comp_weekday_week<F>(W, mV, floor_mod(sV + kMondayAfterSunday, 7 * mV));
}

namespace weekday_detail {

// Every group start of l is a group start of s, and every l interval holds
// exactly n s intervals, over one common period of the two patterns (or the
// whole supported range when that is shorter).
template <IntervalFlavour F>
bool groups_agree(const typename F::Descriptor& l, const typename F::Descriptor& s, int64_t n) {
    const Workweek<typename F::Descriptor> wl(l), ws(s);
    const int64_t pl = wl.m / std::gcd(wl.m, wl.c());
    const int64_t ps = ws.m / std::gcd(ws.m, ws.c());
    constexpr int64_t kRangeWeeks = (kLastDay - kFirstDay) / 7 + 2;
    const int64_t g = std::gcd(pl, ps);
    int64_t weeks = pl / g;
    weeks = weeks > kRangeWeeks / ps ? kRangeWeeks : weeks * ps;
    double b = step<F>(l, static_cast<double>(kFirstDay), 1);
    if (is_missing(b)) return false;
    const double end = std::min(b + 7.0 * static_cast<double>(weeks), static_cast<double>(kLastDay));
    const double expected = static_cast<double>(n);
    do {
        if (step<F>(s, b, 0) != b) return false;
        const double next = step<F>(l, b, 1);
        if (is_missing(next)) break;
        if (count<F>(s, b, next) != expected) return false;
        b = next;
    } while (b <= end);
    return true;
}

template <IntervalFlavour F>
bool some_shift_agrees(typename F::Descriptor varied, const typename F::Descriptor& fixed, bool varied_is_long,
                       int64_t n) {
    constexpr int64_t kMaxTrials = 64;
    const int64_t m = multiplier_of(varied.multiplier);
    if (m > kMaxTrials) return false;
    const int32_t own = varied.shift;
    for (int64_t s = 0; s < m; ++s) {
        if (s == own) continue;
        varied.shift = static_cast<int32_t>(s);
        if (varied_is_long ? groups_agree<F>(varied, fixed, n) : groups_agree<F>(fixed, varied, n)) return true;
    }
    return false;
}

// Two WEEKDAY intervals of different patterns, neither spanning whole weeks.
template <IntervalFlavour F>
double partial_weeks(const typename F::Descriptor& A, const typename F::Descriptor& B) {
    using D = typename F::Descriptor;
    const Workweek<D> wa(A), wb(B);
    const int64_t num = wa.m * wb.c();  // A's length in weeks times cA * cB
    const int64_t den = wb.m * wa.c();
    D a = A, b = B;
    set_units(&a, Units::kDays);
    set_units(&b, Units::kDays);
    const D* longer = &a;
    const D* shorter = &b;
    int64_t n;
    double sign = 1;
    if (num % den == 0) {
        n = num / den;
    } else if (den % num == 0) {
        n = den / num;
        longer = &b;
        shorter = &a;
        sign = -1;
    } else {
        return patterns();
    }
    if (groups_agree<F>(*longer, *shorter, n)) return n == 1 ? 0.0 : sign * static_cast<double>(n);
    if (some_shift_agrees<F>(*shorter, *longer, false, n) || some_shift_agrees<F>(*longer, *shorter, true, n))
        return shifted();
    return patterns();
}

}  // namespace weekday_detail

// WEEKDAY against WEEKDAY.
template <IntervalFlavour F>
double comp_weekday_weekday(const typename F::Descriptor& A, const typename F::Descriptor& B) {
    const WorkweekOf<F> wa(A), wb(B);
    if (wa.c() < 1 || wb.c() < 1) return missing();
    bool same = true, shared = false;
    for (int i = 0; i < 7; ++i) {
        same = same && wa.pattern.weekend[i] == wb.pattern.weekend[i];
        shared = shared || (!wa.pattern.weekend[i] && !wb.pattern.weekend[i]);
    }
    if (same) return compare(wa.m, wa.s, wb.m, wb.s);
    if (!shared) return patterns();
    const bool whole_a = wa.whole_weeks(), whole_b = wb.whole_weeks();
    if (whole_a && whole_b)
        return compare(7 * wa.weeks(), wa.group_start_shift(), 7 * wb.weeks(), wb.group_start_shift());
    if (whole_b) {
        if ((wa.c() * wb.weeks()) % wa.m != 0) return mismatch();
        const int64_t g = wb.group_start_shift();
        if (!wa.working(g)) return shifted();
        return comp_weekday_week<F>(wa, wb.weeks(), g);
    }
    if (whole_a) {
        if ((wb.c() * wa.weeks()) % wb.m != 0) return mismatch();
        const int64_t g = wa.group_start_shift();
        if (!wb.working(g)) return shifted();
        return negate(comp_weekday_week<F>(wb, wa.weeks(), g));
    }
    return weekday_detail::partial_weeks<F>(A, B);
}

// A WEEKDAY interval A against any interval B.
template <IntervalFlavour F>
double compweekday(const typename F::Descriptor& A, const typename F::Descriptor& B) {
    const WorkweekOf<F> W(A);
    if (W.c() < 1) return missing();
    const unsigned code = static_cast<uint8_t>(B.code);
    const int64_t mB = multiplier_of(B.multiplier);
    const int64_t sB = B.shift;
    switch (code) {
        case kIntObs:
            return families();
        case kIntSecond:
        case kIntMinute:
        case kIntHour: {
            const double r = compday<F>(1, 0, B);
            if (is_missing(r)) return r;
            if (r < -1) {
                // B spans -r days; its boundaries lie on midnights.
                return comp_weekday_day<F>(W, static_cast<int64_t>(-r), sB / per_day(code));
            }
            const double w = comp_weekday_day<F>(W, 1, 0);
            if (is_missing(w)) return w;
            if (r == 0) return w;
            if (r > 1) return w == 1 ? 1.0 : w * r;
            return r;
        }
        case kIntDay:
            return comp_weekday_day<F>(W, mB, sB);
        case kIntWeekday:
            return comp_weekday_weekday<F>(A, B);
        case kIntWeek:
            return comp_weekday_week<F>(W, mB, sB);
        case kIntWeekV:
            return comp_weekday_weekv<F>(W, mB, sB);
        case kIntTenday:
        case kIntSemimonth:
        case kIntMonth:
        case kIntQtr:
        case kIntSemiyear:
        case kIntYear:
            return families();
        case kIntR445Mon: case kIntR454Mon: case kIntR544Mon:
        case kIntR445Qtr: case kIntR454Qtr: case kIntR544Qtr:
        case kIntR445Yr: case kIntR454Yr: case kIntR544Yr:
        case kIntYearV:
            return W.in_monday_weeks();
        case kIntCustom:
            return missing();
        default:
            return forgot_b<F>(code);
    }
}

}  // namespace kalends::interval::nest_detail
