// The event engine's INTNX with an alignment letter (zintnx4), and the time
// IDs of a start, an end and an interval.
#include <cmath>

#include "kalends/events_dummies.h"
#include "kalends/interval.h"
#include "kalends/shell.h"
#include "time_ids.h"

namespace kalends::events {

namespace {

constexpr double kDay = 86400;

char letter_of(const char* alignment) {
    if (alignment == nullptr) return 'B';
    switch (alignment[0]) {
        case 'E': return 'E';
        case 'M': return 'M';
        case 'S': return 'S';
        default: return 'B';
    }
}

struct Mdy {
    int32_t m = 0, d = 0, y = 0;
};

bool split(double day, Mdy* out) { return zidmdyd(&out->m, &out->d, &out->y, day) == 0; }

// SAME for month-based stepping on day numbers: the day of the month of
// `start` (counted from the beginning `h` of its interval) in the month that
// lies `months_in` months after r's month, clamped to that month's last day.
// Answers the day, or missing.
double same_month_day(double start_day, double h_day, double r_day, double* next_first) {
    Mdy s, h, r;
    if (!split(start_day, &s) || !split(h_day, &h) || !split(r_day, &r)) return missing();
    const int64_t dm = int64_t(s.m - h.m) + 12 * int64_t(s.y - h.y);
    const int64_t t = r.m + dm;
    const int64_t q = t - 1 >= 0 ? (t - 1) / 12 : -((12 - t) / 12);
    const int64_t month = t - 1 - 12 * q + 1;
    const int64_t year = r.y + q;
    if (year < -100000 || year > 100000) return missing();
    const double first = ziddmdy(static_cast<int32_t>(month), 1, static_cast<int32_t>(year));
    const double next = month == 12 ? ziddmdy(1, 1, static_cast<int32_t>(year + 1))
                                    : ziddmdy(static_cast<int32_t>(month + 1), 1, static_cast<int32_t>(year));
    if (is_missing(first) || is_missing(next)) return missing();
    *next_first = next;
    return first + (r.d - 1) + (s.d - h.d);
}

// SAME for a month interval q (MONTH or DTMONTH) from start to r.
double same_by_months(const IntervalDescriptor& q, double start, double r) {
    const double h = zintnx2(&q, start, 0);
    if (is_missing(h)) return missing();
    double next = 0;
    if (q.units == 's') {
        const double sd = std::floor(start / kDay);
        const double c = same_month_day(sd, std::floor(h / kDay), std::floor(r / kDay), &next);
        if (is_missing(c)) return missing();
        return c < next ? (c - sd) * kDay + start : next * kDay - 1;
    }
    const double c = same_month_day(std::floor(start), std::floor(h), std::floor(r), &next);
    if (is_missing(c)) return missing();
    return c < next ? c : next - 1;
}

}  // namespace

int64_t aligned_time_ids(const IntervalDescriptor& d, double start, double end, double* out,
                         int64_t room) {
    if (is_missing(start) || is_missing(end) || end < start) return 0;
    int64_t k = 0;
    for (; k < room; ++k) {
        const double t = zintnx4(&d, "S", start, static_cast<double>(k));
        if (is_missing(t) || t > end) break;
        if (out != nullptr) out[k] = t;
    }
    return k;
}

}  // namespace kalends::events

using namespace kalends;
using namespace kalends::events;

extern "C" {

double zintnx4(const IntervalDescriptor* d, const char* alignment, double start, double n) {
    if (d == nullptr) return missing();
    const char letter = letter_of(alignment);
    if (letter == 'E') {
        if (is_missing(n)) return missing();
        n = n + 1;
    }
    const double r = zintnx2(d, start, n);
    if (is_missing(r)) return r;
    switch (letter) {
        case 'E':
            return r - 1;
        case 'M': {
            const double next = zintnx2(d, r, 1);
            if (is_missing(next)) return missing();
            return std::floor(0.5 * (r + next) - 0.5);
        }
        case 'S':
            break;
        default:
            return r;
    }
    const uint8_t code = d->code;
    if (code <= kIntSemimonth) {
        const double h = zintnx2(d, start, 0);
        if (is_missing(h)) return missing();
        const double offset = start - h;
        const double next = zintnx2(d, start, n + 1);
        if (!is_missing(next) && offset >= next - r) return next - 1;
        return r + offset;
    }
    if (code == kIntMonth) return same_by_months(*d, start, r);
    if (code == kIntQtr || code == kIntSemiyear || code == kIntYear) {
        IntervalDescriptor q{};
        if (zintstr(d->units == 's' ? "DTMONTH" : "MONTH", -1, &q) != 0) return missing();
        const double per = code == kIntQtr ? 3 : code == kIntSemiyear ? 6 : 12;
        const double mult = d->multiplier > 0 ? d->multiplier : 1;
        const double whole = std::floor(n + 1e-12);
        const double rq = zintnx2(&q, start, mult * whole * per);
        if (is_missing(rq)) return missing();
        return same_by_months(q, start, rq);
    }
    // Retail months, quarters and years, YEARV and custom intervals: SAME as
    // the interval engine's alignment gives it.
    return zintnx3(d, "S", nullptr, start, n);
}

}  // extern "C"
