// The custom-interval index model over a loaded table. Rows are 1-based;
// interval k groups rows g(k-1)+f+1 .. gk+f for multiplier g and shift f.
#include "kalends/interval/custom_model.h"

#include <algorithm>
#include <cmath>

#include "kalends/shell.h"

namespace kalends::interval::custom {

namespace {

// Compares the full bit pattern, so it is true only for the one missing code built from `letter`;
// an ordinary number or any other missing code gives false.
bool is(double x, char letter) {
    return is_missing(x) && __builtin_bit_cast(uint64_t, x) == missing_bits(letter);
}
double dot(char letter) { return __builtin_bit_cast(double, missing_bits(letter)); }
// Any missing input, whatever its letter, comes back as plain kMissing rather than keeping its
// code.
double less_one(double x) { return is_missing(x) ? kMissing : x - 1; }
double plus_one(double x) { return is_missing(x) ? kMissing : x + 1; }

// A 1-based view of the table: B, E and S for row r read element r-1. A negative row count is
// treated as zero, and S gives kMissing when there is no season column.
struct Rows {
    const CustomIntervalTable* t;
    int64_t n() const { return t->rows > 0 ? t->rows : 0; }
    bool has_end() const { return t->end != nullptr; }
    bool has_season() const { return t->season != nullptr; }
    double B(int64_t r) const { return t->begin[r - 1]; }
    double E(int64_t r) const { return t->end[r - 1]; }
    double S(int64_t r) const { return t->season != nullptr ? t->season[r - 1] : kMissing; }
};

// Multiplier g (at least 1) and shift f; -1 when f is not below g.
int32_t grouping(const View& v, int64_t* g, int64_t* f) {
    *g = std::max<int64_t>(1, v.multiplier);
    *f = v.shift;
    // A negative shift is rejected as well; for example, g=3 with f=3 returns -1, and g=3 with f=2
    // is accepted.
    return (*f >= *g || *f < 0) ? -1 : 0;
}

// The first row holding x, scanning in order, with the first BEGIN present
// (e, its row) and the last end present (c, its row) kept for the misses.
struct Scan {
    // raw stays -1 unless some row holds x; first_row and last_row stay -1 while no bound has been
    // seen.
    int64_t raw = -1, first_row = -1, last_row = -1;
    double first = kMissing, last = kMissing;
    Bounds found;
};

// Rows 1..n with END; without END rows 1..n-1, each ending one before the
// next BEGIN present (the end found last is kept over a missing BEGIN).
Scan scan(const Rows& rows, double x) {
    Scan s;
    const bool with_end = rows.has_end();
    // Without END the last row has no known end, so only rows 1..n-1 are scanned.
    const int64_t scanned = with_end ? rows.n() : rows.n() - 1;
    double end = kMissing;
    for (int64_t u = 1; u <= scanned; ++u) {
        const double B = rows.B(u);
        if (with_end) end = rows.E(u);
        else if (!is_missing(rows.B(u + 1))) end = rows.B(u + 1) - 1;
        if (is_missing(s.first) && !is_missing(B)) { s.first = B; s.first_row = u; }
        if (!is_missing(end)) { s.last = end; s.last_row = u; }
        // A row can match only when both its BEGIN and its derived end are present; the first
        // matching row wins.
        if (!is_missing(B) && !is_missing(end) && B <= x && x <= end) {
            s.raw = u;
            s.found.begin = B;
            s.found.end = end;
            s.found.season = rows.S(u);
            return s;
        }
    }
    return s;
}

// How many of the first `count` BEGIN values (strictly increasing) are at
// most x, without a branch on the data. Rows nearly evenly spaced are first
// looked for in a few rows around the straight-line guess between the first
// and the last: when x lies within them they are counted, all at once. Which
// way is taken is a branch, so the count need not wait for the rows that
// bound the window. Otherwise the whole range is halved down to the row.
int64_t rows_at_or_below(const double* b, int64_t count, double x) {
    constexpr int64_t kWindow = 16;
    // The window guess is tried only above 32 rows; smaller ranges go straight to halving.
    if (count > 2 * kWindow) {
        // Linear interpolation: with b[0]=0, b[99]=990 and x=500, the guess is 500/990*99, which
        // is about 50. If the guess is NaN or out of range, the comparisons below fail and halving
        // is used.
        const double guess = (x - b[0]) / (b[count - 1] - b[0]) * static_cast<double>(count - 1);
        if (guess >= 0 && guess < static_cast<double>(count)) {
            // Centres a 16-row window on the guess and clamps it inside the array. The guess 50
            // gives lo=42, and the window is b[42..58].
            const int64_t lo = std::clamp<int64_t>(static_cast<int64_t>(guess) - kWindow / 2, 0, count - 1 - kWindow);
            // Because b[lo+16] exceeds x, no row past the window can count. Rows 0..lo are all at
            // or below x, which gives lo+1, and the 15 rows inside the window are added one by
            // one.
            if (b[lo] <= x && x < b[lo + kWindow]) {
                int64_t below = lo + 1;
                for (int64_t i = 1; i < kWindow; ++i) below += b[lo + i] <= x ? 1 : 0;
                return below;
            }
        }
    }
    // Both places the next step may look at are fetched while this one waits.
    const double* at = b;
    int64_t length = count;
    while (length > 1) {
        const int64_t half = length / 2;
        __builtin_prefetch(at + half / 2);
        __builtin_prefetch(at + half + half / 2);
        // Each step keeps at[0] <= x, or at == b when nothing yet is. A select replaces a branch,
        // and the range shrinks by half every pass.
        at = at[half] <= x ? at + half : at;
        length -= half;
    }
    // When x is below b[0], at stays at b and 0 is returned. When x is at or above every value, at
    // ends on the last element and count is returned.
    return (at - b) + (*at <= x ? 1 : 0);
}

// The same answer on rows in order: the last row whose BEGIN is at most x is
// the only one that can hold it; the first and last bounds are the ends.
Scan bisect(const Rows& rows, double x) {
    Scan s;
    const int64_t n = rows.n();
    const bool with_end = rows.has_end();
    const int64_t scanned = with_end ? n : n - 1;
    // This relies on the sorted table having every BEGIN present. The outer bounds are therefore
    // row 1's BEGIN and the last row's END, or B(n)-1 when there is no END.
    s.first = rows.B(1);
    s.first_row = 1;
    s.last = with_end ? rows.E(n) : rows.B(n) - 1;
    s.last_row = scanned;
    // Rows 1..u begin at or before x.
    const int64_t u = rows_at_or_below(rows.t->begin, scanned, x);
    if (u < 1) return s;
    const double end = with_end ? rows.E(u) : rows.B(u + 1) - 1;
    // An x in a gap between E(u) and the next BEGIN, or past the last end, leaves raw at -1. The
    // caller then builds the answer from first and last.
    if (x <= end) {
        s.raw = u;
        s.found.begin = rows.B(u);
        s.found.end = end;
        s.found.season = rows.S(u);
    }
    return s;
}

}  // namespace

// A table qualifies only if every BEGIN is present. With END, each END must be present, at least
// its BEGIN, and strictly below the next BEGIN. Without END, the begins must strictly increase.
bool rows_sorted(const CustomIntervalTable* t) {
    if (t == nullptr || t->rows < 1 || t->begin == nullptr) return false;
    const Rows rows{t};
    const int64_t n = rows.n();
    for (int64_t u = 1; u <= n; ++u) {
        const double B = rows.B(u);
        if (is_missing(B)) return false;
        if (rows.has_end()) {
            const double E = rows.E(u);
            if (is_missing(E) || E < B) return false;
            if (u < n && !(E < rows.B(u + 1))) return false;
        } else if (u < n && !(B < rows.B(u + 1))) {
            return false;
        }
    }
    return true;
}

int32_t get_index(const View& v, Bounds* out, double k) {
    *out = Bounds{};
    // Only the 'L' code may stand in for a number here. Every other missing value is rejected.
    if (is_missing(k) && !is(k, 'L')) return -1;
    if (v.table == nullptr) return -1;
    int64_t g = 0, f = 0;
    if (grouping(v, &g, &f) != 0) return -1;
    const Rows rows{v.table};
    const int64_t n = rows.n(), h = rows.has_end() ? 1 : 0;
    int64_t kk = 0;
    // For 'L' the index of the last interval is ceil((n-f)/g). For example, n=10, f=1 and g=3 give
    // ceil(9/3)=3.
    if (is(k, 'L')) kk = g == 1 ? n : static_cast<int64_t>(std::ceil(static_cast<double>(n - f) / static_cast<double>(g)));
    else if (std::fabs(k) > 4.0e18) return -1;
    else kk = trunc64(k);
    // The bounds check on |k| above happens before truncation, so trunc64 never sees a value out
    // of range.
    if (kk < 0 || kk > n + 2) return -1;
    // l and m are the first and last rows of interval kk. For g=3, f=1 and kk=2, these are rows
    // 5..7.
    const int64_t l = g * (kk - 1) + f + 1, m = g * kk + f;
    // c is the first row of the interval that has no closing end. For n=10, f=1 and g=3 without
    // END (h=0), c=10-(8%3)=8, so interval 3 (rows 8..10) is open-ended. With END (h=1), c=11, and
    // interval 3 closes at E(10).
    const int64_t c = g == 1 ? n + h : (n + h) - ((n + h - f - 1) % g);
    if (kk >= 1) {
        if (l < c) {
            // A closed interval must lie wholly inside the table.
            if (!(l >= 1 && m <= n && n >= 1)) return -1;
            out->begin = rows.B(l);
            if (rows.has_end()) out->end = rows.E(m);
            else if (m + 1 <= n) out->end = less_one(rows.B(m + 1));
            // Seasons are reported only when each interval is a single row.
            if (g == 1 && rows.has_season()) out->season = rows.S(l);
        } else if (l <= c + g - 1) {
            const int64_t r = l > n ? c : l;
            // This happens only when row c lies beyond the table. With END, that interval starts
            // the day after the last end; the open end is marked 'I'.
            if (r > n) {
                if (n < 1) return -1;
                out->begin = rows.has_end() ? plus_one(rows.E(n)) : rows.B(n);
            } else if (r < 0) {
                return -1;
            } else if (r == 0) {
                if (n < 1) return -1;
                out->begin = dot('M');
            } else {
                out->begin = rows.B(r);
                if (g == 1 && r == n && rows.has_season()) out->season = rows.S(n);
            }
            out->end = dot('I');
        } else {
            return -1;
        }
        return 0;
    }
    // Index 0 is the stretch before the first grouped interval. When f is 0 it ends one before the
    // first BEGIN. When f is above 0 it ends at row f's end, or at 'I' if row f is the last row
    // and there is no END.
    if (f == 0) {
        if (n < 1) return -1;
        out->end = less_one(rows.B(1));
    } else {
        if (f > n) return -1;
        if (f == n) out->end = rows.has_end() ? rows.E(n) : dot('I');
        else out->end = rows.has_end() ? rows.E(f) : less_one(rows.B(f + 1));
    }
    out->begin = dot('M');
    return 0;
}

int32_t get_obs(const View& v, Bounds* out, double r) {
    *out = Bounds{};
    if (is_missing(r) && !is(r, 'L')) return -1;
    if (v.table == nullptr) return -1;
    const Rows rows{v.table};
    const int64_t n = rows.n();
    int64_t k = 0;
    // 'L' means row n, which requires at least one row.
    if (is(r, 'L')) k = n;
    else if (std::fabs(r) > 4.0e18) return -1;
    else k = trunc64(r);
    if (k < 1 || k > n) return -1;
    out->begin = rows.B(k);
    out->season = rows.S(k);
    // With END, a row has its own end. Without END, the end is one before the next BEGIN, and the
    // last row is open-ended ('I').
    if (rows.has_end()) out->end = rows.E(k);
    else if (k < n) out->end = is_missing(rows.B(k + 1)) ? rows.B(k + 1) : rows.B(k + 1) - 1;  // passed on as it is
    else out->end = dot('I');
    return 0;
}

int32_t find_index(const View& v, double* index, Bounds* out, double x) {
    *index = kMissing;
    *out = Bounds{};
    // 'F' and 'M' are mapped directly to indices 1 and 0 without looking at any row.
    if (is(x, 'F') || is(x, 'M')) {
        const double k = is(x, 'F') ? 1 : 0;
        const int32_t r = get_index(v, out, k);
        if (r == 0) *index = k;
        return r;
    }
    if (is(x, 'L')) {
        Bounds last;
        // 'L' is replaced by the BEGIN of the last row, which is then located like an ordinary
        // value.
        if (get_obs(v, &last, dot('L')) != 0) return -1;
        x = last.begin;
    } else if (is_missing(x)) {
        return -1;
    }
    if (v.table == nullptr) return -1;
    int64_t g = 0, f = 0;
    if (grouping(v, &g, &f) != 0) return -1;
    const Rows rows{v.table};
    const int64_t n = rows.n();
    // Without END, a row needs a following BEGIN to have an end, so at least two rows are
    // required.
    if (n < (rows.has_end() ? 1 : 2)) return -1;
    // The branchless search is trusted only when the view says the rows are sorted.
    const Scan s = v.sorted ? bisect(rows, x) : scan(rows, x);
    int64_t raw = s.raw;
    *out = s.found;
    if (raw < 0) {
        // Past the last end the position is open-ended. With END, raw is n+1. Without END,
        // last_row is n-1, so raw is n and that row's season is used.
        if (!is_missing(s.last) && x > s.last) {
            raw = s.last_row + 1;
            out->begin = s.last + 1;
            out->end = dot('I');
            out->season = !rows.has_end() && raw <= n ? rows.S(raw) : kMissing;
        } else if (!is_missing(s.first) && x < s.first) {
            // Before the first BEGIN the position is one row before it. With first_row=1, raw is
            // 0, which maps to index 0.
            raw = s.first_row - 1;
            out->begin = dot('M');
            out->end = s.first - 1;
            out->season = s.first_row >= 2 ? rows.S(s.first_row - 1) : kMissing;
        } else {
            // An x that falls in a gap between rows, or a table with no present bounds, fails.
            return -1;
        }
    }
    if (g == 1) {
        *index = static_cast<double>(raw);
        return 0;
    }
    // Maps a row to its interval. With g=3 and f=1, row 5 gives ceil(4/3)=2, and row 0 gives 0.
    // The bounds are then rebuilt for the whole interval.
    const double k = std::ceil(static_cast<double>(raw - f) / static_cast<double>(g));
    if (get_index(v, out, k) != 0) return -1;
    *index = k;
    return 0;
}

int32_t step(const View& v, double x, double n, Bounds* out) {
    Bounds found;
    double index = kMissing;
    *out = Bounds{};
    // A missing or zero step returns the interval holding x itself.
    const bool none = is_missing(n) || n == 0;
    if (!is_missing(x) || is(x, 'L')) {
        if (find_index(v, &index, &found, x) != 0) return -1;
        if (none) { *out = found; return 0; }
        return get_index(v, out, index + n);
    }
    if (is(x, 'F') || is(x, 'M')) {
        // A zero step is allowed here, but a missing one is not, because n is added to a fixed
        // index.
        if (is_missing(n)) return -1;
        return get_index(v, out, (is(x, 'F') ? 1 : 0) + n);
    }
    if (is(x, 'I')) {
        Bounds last;
        if (get_obs(v, &last, dot('L')) != 0) return -1;
        // The position just after the last row: its BEGIN when its end is open, otherwise its end
        // plus one.
        const double x2 = is(last.end, 'I') ? last.begin : plus_one(last.end);
        find_index(v, &index, &found, x2);
        if (none) { *out = found; return 0; }
        // The status of find_index above is not checked; a missing index or any forward step from
        // this point fails.
        if (n > 0 || is_missing(index)) return -1;
        return get_index(v, out, index + n);
    }
    return -1;
}

double count(const View& v, double a, double b) {
    Bounds found;
    double ia = kMissing, ib = kMissing;
    if (find_index(v, &ia, &found, a) != 0 || is_missing(ia)) return kMissing;
    if (find_index(v, &ib, &found, b) != 0 || is_missing(ib)) return kMissing;
    // Both indices are truncated first. For example, indices 2 and 5 give 3.
    return static_cast<double>(trunc64(ib) - trunc64(ia));
}

double seasons(const View& v) {
    if (v.table == nullptr) return kMissing;
    int64_t g = 0, f = 0;
    // A maximum season is defined only when each interval is one row and a season column exists.
    if (grouping(v, &g, &f) != 0 || g > 1 || v.table->season == nullptr) return kMissing;
    double best = kMissing;
    // Returns the largest present season, or kMissing when every season is missing.
    for (int32_t r = 0; r < v.table->rows; ++r)
        if (!is_missing(v.table->season[r]) && (is_missing(best) || v.table->season[r] > best)) best = v.table->season[r];
    return best;
}

int32_t range(const View& v, int32_t mode, double* first, int64_t* first_row, int32_t* first_source, double* last,
              int64_t* last_row, int32_t* last_source) {
    // Each output pointer may be null, and a null output is simply skipped. A source stays 32 when
    // nothing is found, and becomes 66 for a BEGIN value or 69 for an END value.
    auto set = [](auto* p, auto value) { if (p != nullptr) *p = value; };
    set(first, kMissing); set(last, kMissing);
    set(first_row, int64_t{-1}); set(last_row, int64_t{-1});
    set(first_source, 32); set(last_source, 32);
    if (v.table == nullptr) return -1;
    const int64_t n = Rows{v.table}.n();
    int32_t result = -1;
    // A negative mode finds only the first bound, a positive mode only the last, and zero finds
    // both.
    if (mode <= 0) {
        for (int64_t k = 1; k <= n; ++k) {
            Bounds b;
            if (get_obs(v, &b, static_cast<double>(k)) != 0) break;
            // For the first bound, a row's BEGIN is preferred over its END. For the last bound
            // (below), the END is preferred.
            if (!is_missing(b.begin)) { set(first, b.begin); set(first_row, k); set(first_source, 66); result = 0; break; }
            if (!is_missing(b.end)) { set(first, b.end); set(first_row, k); set(first_source, 69); result = 0; break; }
        }
        if (mode < 0) return result;
    }
    // For mode 0, the return value reflects only whether a last bound was found.
    result = -1;
    for (int64_t k = n; k >= 1; --k) {
        Bounds b;
        if (get_obs(v, &b, static_cast<double>(k)) != 0) break;
        if (!is_missing(b.end)) { set(last, b.end); set(last_row, k); set(last_source, 69); result = 0; break; }
        if (!is_missing(b.begin)) { set(last, b.begin); set(last_row, k); set(last_source, 66); result = 0; break; }
    }
    return result;
}

double find_raw(const View& v, int64_t* raw, double* begin, double* end, double x) {
    double b = kMissing, e = kMissing;
    int64_t r = -1;
    double result = kMissing;
    auto answer = [&](int64_t row, double bb, double ee, double res) { r = row; b = bb; e = ee; result = res; };
    double first = kMissing, last = kMissing;
    int64_t first_row = -1, last_row = -1;
    int32_t first_source = 32, last_source = 32;
    auto before = [&] {
        // If the first bound is a BEGIN, x lies in the stretch before that row, coded 'B'. If it
        // is an END (its BEGIN is missing), that row itself holds x with an open start.
        if (first_source == 66) answer(first_row - 1, dot('M'), first - 1, dot('B'));
        else answer(first_row, dot('M'), first, static_cast<double>(first_row));
    };
    auto after = [&] {
        // Likewise, a last bound taken from a BEGIN means that row is open-ended and holds x. A
        // last bound taken from an END gives the stretch after it, coded 'A'.
        if (last_source == 66) answer(last_row, last, dot('I'), static_cast<double>(last_row));
        else answer(last_row + 1, last + 1, dot('I'), dot('A'));
    };
    // An empty or absent table leaves raw at -1 and every value missing.
    if (v.table != nullptr && v.table->rows > 0) {
        const Rows rows{v.table};
        const int64_t n = rows.n();
        if (is(x, 'M')) {
            if (range(v, -1, &first, &first_row, &first_source, nullptr, nullptr, nullptr) == 0) before();
        } else if (is(x, 'I')) {
            if (range(v, 1, nullptr, nullptr, nullptr, &last, &last_row, &last_source) == 0) after();
        } else if (!is_missing(x) &&
                   range(v, 0, &first, &first_row, &first_source, &last, &last_row, &last_source) == 0 &&
                   !is_missing(first)) {
            if (x < first) before();
            else if (x == first && first_source == 69) answer(first_row, dot('M'), first, static_cast<double>(first_row));
            else if (x > last) after();
            else if (x == last && last_source == 66) answer(last_row, last, dot('I'), static_cast<double>(last_row));
            else if (rows.has_end()) {
                auto row_answer = [&](int64_t k) { answer(k, rows.B(k), rows.E(k), static_cast<double>(k)); };
                if (x == first) row_answer(first_row);
                else if (x == last) row_answer(last_row);
                else {
                    // Walks only the rows between the outer bounds. A gap between the previous END
                    // and this BEGIN is reported against the previous row, coded 'H', with the
                    // gap's own bounds.
                    for (int64_t k = first_row; k <= last_row; ++k) {
                        const double B = rows.B(k);
                        if (k > first_row && !is_missing(B) && !is_missing(rows.E(k - 1)) && rows.E(k - 1) < x && x < B) {
                            answer(k - 1, rows.E(k - 1) + 1, B - 1, dot('H'));
                            break;
                        }
                        if (!is_missing(B) && !is_missing(rows.E(k)) && B <= x && x <= rows.E(k)) {
                            row_answer(k);
                            break;
                        }
                    }
                }
            } else {
                // kept carries the last known derived end across rows whose next BEGIN is missing.
                double kept = kMissing;
                // If nothing matches, result stays missing and raw stays -1.
                for (int64_t k = first_row; k < last_row && k < n; ++k) {
                    if (!is_missing(rows.B(k + 1))) kept = rows.B(k + 1) - 1;
                    if (!is_missing(rows.B(k)) && !is_missing(kept) && rows.B(k) <= x && x <= kept) {
                        answer(k, rows.B(k), kept, static_cast<double>(k));
                        break;
                    }
                }
            }
        }
    }
    if (raw != nullptr) *raw = r;
    if (begin != nullptr) *begin = b;
    if (end != nullptr) *end = e;
    return result;
}

int32_t bounds_format(const View& v, const char** name, int16_t* length, int16_t* width, int16_t* second_width) {
    double first = kMissing, last = kMissing;
    if (range(v, 0, &first, nullptr, nullptr, &last, nullptr, nullptr) != 0 || is_missing(first)) return -1;
    // A small first value is accepted only when a last value can decide the format.
    if (std::fabs(first) < 86400 && is_missing(last)) return -1;
    // Either bound at or above 86400 in magnitude selects DATETIME. For example, first=20000 and
    // last=1.9e9 give DATETIME with length 8.
    const bool datetime = std::fabs(first) >= 86400 || (!is_missing(last) && std::fabs(last) >= 86400);
    *name = datetime ? "DATETIME" : "DATE";
    *length = datetime ? 8 : 4;
    *width = datetime ? 16 : 9;
    *second_width = datetime ? 16 : 7;
    return 0;
}

char units_by_bounds(const View& v) {
    const char* name = nullptr;
    int16_t length = 0, w1 = 0, w2 = 0;
    // Any failure in bounds_format also yields 'd'.
    return bounds_format(v, &name, &length, &w1, &w2) == 0 && length == 8 ? 's' : 'd';
}

}  // namespace kalends::interval::custom
