// Alignment: stepping that answers the beginning, middle or end of the target
// interval, or the point of it that matches the start's place in its own
// interval (SAME).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kalends/interval/count.h"
#include "kalends/interval/families.h"
#include "kalends/interval/policies.h"
#include "kalends/interval/units.h"

namespace kalends::interval {

namespace align_detail {

// The upper-case alignment letter of a text: 'E', 'M', 'S', or 'B' for anything else.
template <class Char>
char alignment_letter(const Char* text) {
    if (text == nullptr) return 'B';
    switch (text[0]) {
        case 'E': return 'E';
        case 'M': return 'M';
        case 'S': return 'S';
        default: return 'B';
    }
}

// The last shift position before L when the target interval is too short.
template <IntervalFlavour F>
double clamp_before(const typename F::Descriptor& d, const typename F::Descriptor& h, double start,
                    double L) {
    if (is_missing(L)) return missing();
    if (static_cast<uint8_t>(h.code) < kIntDay) return L - 1;
    const Units units = units_of(d) == Units::kSeconds ? Units::kSeconds : Units::kDays;
    typename F::Descriptor unit = plain_descriptor<F>(kIntDay, units);
    if (h.code == kIntWeekday) {
        unit.code = kIntWeekday;
        unit.working_days = h.working_days;
        for (int i = 0; i < 7; ++i) unit.weekend[i] = h.weekend[i];
    }
    const double before = step<F>(unit, L, -1);
    if (is_missing(before)) return missing();
    return units == Units::kSeconds ? before + F::time_of_day(start) : before;
}

// The start of the interval after the one that begins at `begin`, given as
// `next`. When it lies past the calendar, an interval that reaches 31 December
// 20000 ends there: the answer is the day after it (its first second for
// datetimes). The ISO-year and retail families keep a missing value: their
// next start may fall in the last days of the calendar, where it cannot be built.
template <IntervalFlavour F>
double next_or_past_end(const typename F::Descriptor& d, double next, double begin) {
    if (!is_missing(next) || is_missing(begin)) return next;
    const unsigned code = static_cast<uint8_t>(d.code);
    const Family family = family_of(code);
    if (!(family == Family::kDays || family == Family::kWeekday ||
          (family == Family::kMonths && retail_pattern(code) == 0)))
        return next;
    constexpr double kPastEnd = static_cast<double>(kLastDay) + 1;
    if (units_of(d) == Units::kDays) return kPastEnd;
    if (units_of(d) == Units::kSeconds) return kPastEnd * kSecondsPerDay;
    return next;
}

}  // namespace align_detail

// zintnx3: stepping with an alignment. A shift interval given with code 0
// receives the interval's default shift interval.
template <IntervalFlavour F>
double step_aligned(const typename F::Descriptor& d, const typename F::Char* alignment,
                    typename F::Descriptor* shift_interval, double start, double n) {
    using Descriptor = typename F::Descriptor;
    if (is_missing(n)) return missing();
    const char letter = align_detail::alignment_letter(alignment);
    const bool custom = static_cast<uint8_t>(d.code) == kIntCustom;
    if (letter == 'E' && !custom) {
        // One step: the next interval's beginning less one; B only when that is missing.
        double N = step<F>(d, start, n + 1);
        if (is_missing(N)) N = align_detail::next_or_past_end<F>(d, N, step<F>(d, start, n));
        return is_missing(N) ? N : finite_or_missing(N - 1);
    }
    double B = step<F>(d, start, n);
    if (is_missing(B)) {
        if (custom && is_special(B, 'M')) {
            if (letter == 'M') return missing();
        } else if (letter != 'E') {
            return B;
        }
    }
    switch (letter) {
        case 'E': {
            return F::custom_step(d, start, n, true);  // the others are answered above
        }
        case 'M': {
            if (custom) {
                const double E = F::custom_step(d, start, n, true);
                if (is_missing(E)) return E;
                return std::floor((E + B) * 0.5);
            }
            const double N = align_detail::next_or_past_end<F>(d, step<F>(d, B, 1), B);
            if (is_missing(N)) return missing();
            return finite_or_missing(std::floor(std::fma(0.5, N + B, -0.5)));
        }
        case 'S':
            break;
        default:
            return B;
    }

    // SAME.
    if (custom) return B;
    const double B0 = step<F>(d, start, 0);
    Descriptor own{};
    Descriptor* H = shift_interval;
    if (H == nullptr || H->code == 0) {
        if (H == nullptr) H = &own;
        F::shift_interval(d, H);
    }
    const double k = count<F>(*H, B0, start);
    const double S0 = step<F>(*H, B0, k);
    const double next_target = align_detail::next_or_past_end<F>(d, step<F>(d, start, n + 1), B);
    const double SB = step<F>(*H, B, k);
    const double next_shift = align_detail::next_or_past_end<F>(*H, step<F>(*H, B, k + 1), SB);
    const double L = (is_missing(next_target) || is_missing(next_shift)) ? next_shift
                                                                         : std::min(next_target, next_shift);
    const double R = (start - S0) + SB;
    if (is_missing(R) || !std::isfinite(R)) return missing();
    if (R < L) return R;
    return align_detail::clamp_before<F>(d, *H, start, L);
}

// zintck3 is count_continuous in count.h.

}  // namespace kalends::interval
