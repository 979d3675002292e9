// Multiple order-statistic selection: the values of several ranks of an
// array, optionally weighted, with the value after each. Ranks that ask for
// the smallest or largest values are served by scans; the others by
// partitioning segments that hold ranks, small segments by insertion.
// Values, weights and records move together.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "kalends/timeid.h"
#include "toolkit.h"

namespace {

// Relative tolerance of weighted boundary tests (1 + 2^-42), applied to
// cumulative weights so that rounding in the sums below a value never moves
// a target that lies on a boundary.
constexpr double kTolerance = 1.0000000000002274;
// Segments of fewer elements are sorted by insertion.
constexpr int64_t kSmall = 11;
// Rounds of the extreme phase; ranks left after them go to partitioning, so
// ranks crowding both ends cost no scan per rank.
constexpr int kExtremeRounds = 4;

template <bool Weighted, bool Records, int Capacity>
class Selector {
public:
    Selector(int64_t n, double* values, double* weights, double scale, char* records, size_t record_size,
             char* scratch, int32_t k, double* out, double* next)
        : n_(n), a_(values), w_(weights), scale_(scale), rec_(records), rsize_(record_size), tmp_(scratch),
          k_(k), out_(out), next_(next) {}

    void run() {
        int64_t lo = 0, hi = n_ - 1;
        int32_t j0 = 0, j1 = k_ - 1;
        double below = 0;
        double above = 0;  // smallest value above the stretch, when have_above
        bool have_above = false;
        if (out_[0] <= 1 || out_[k_ - 1] >= static_cast<double>(n_))
            extremes(lo, hi, below, j0, j1, above, have_above);
        if (j0 > j1) return;
        if (lo > hi) {  // only reachable with negative weights
            const double v = a_[lo < n_ ? lo : n_ - 1];
            for (int32_t j = j0; j <= j1; ++j) serve(j, v, v);
            return;
        }
        segments({lo, hi, below, j0, j1, above, have_above});
    }

private:
    struct Segment {
        int64_t lo, hi;
        double below;  // count or scaled weight below the segment
        int32_t j0, j1;
        double after;  // smallest value above the segment, when has_after
        bool has_after;
    };

    double following(const Segment& s, int64_t i) const {
        return i < s.hi ? a_[i + 1] : s.has_after ? s.after : a_[i];
    }

    double weight(int64_t i) const {
        if constexpr (Weighted) return w_[i] * scale_;
        return 1.0;
    }
    // Whether target t lies at or below the cumulative weight c.
    static bool within(double t, double c) {
        if constexpr (Weighted) return t <= c * kTolerance;
        return t <= c;
    }
    // Whether target t lies on the cumulative weight c (given within()).
    static bool at_end(double t, double c) {
        if constexpr (Weighted) return t * kTolerance >= c;
        return t >= c;
    }

    void swap(int64_t i, int64_t j) {
        std::swap(a_[i], a_[j]);
        if constexpr (Weighted) std::swap(w_[i], w_[j]);
        if constexpr (Records) {
            if (i != j) {
                char* x = rec_ + static_cast<size_t>(i) * rsize_;
                char* y = rec_ + static_cast<size_t>(j) * rsize_;
                std::memcpy(tmp_, x, rsize_);
                std::memcpy(x, y, rsize_);
                std::memcpy(y, tmp_, rsize_);
            }
        }
    }

    void serve(int32_t j, double value, double following) {
        out_[j] = value;
        if (next_ != nullptr) next_[j] = following;
    }

    // Serves the ranks that ask for the smallest or largest remaining value,
    // moving those values out of the stretch lo..hi each round.
    void extremes(int64_t& lo, int64_t& hi, double& below, int32_t& j0, int32_t& j1, double& above,
                  bool& have_above) {
        double top = static_cast<double>(n_);  // cumulative weight at the stretch's end
        for (int round = 0; round < kExtremeRounds && j0 <= j1 && lo <= hi; ++round) {
            double mn = a_[lo], mx = a_[lo], wmn = weight(lo), wmx = weight(lo);
            double second_mn = 0;
            bool has_second_mn = false;
            for (int64_t i = lo + 1; i <= hi; ++i) {
                const double x = a_[i];
                const double wx = weight(i);
                if (x < mn) {
                    second_mn = mn;
                    has_second_mn = true;
                    mn = x;
                    wmn = wx;
                } else if (x == mn) {
                    wmn += wx;
                } else if (x > mn && (!has_second_mn || x < second_mn)) {
                    second_mn = x;
                    has_second_mn = true;
                }
                if (x > mx) {
                    mx = x;
                    wmx = wx;
                } else if (x == mx) {
                    wmx += wx;
                }
            }
            const double low_end = below + wmn;
            const double high_start = top - wmx;
            const bool low = within(out_[j0], low_end);
            const bool high = !within(out_[j1], high_start);
            if (!low && !high) break;
            if (low) {
                const double after = has_second_mn ? second_mn : have_above ? above : mn;
                while (j0 <= j1 && within(out_[j0], low_end)) {
                    serve(j0, mn, at_end(out_[j0], low_end) ? after : mn);
                    ++j0;
                }
            }
            if (high) {
                const double after = have_above ? above : mx;
                while (j1 >= j0 && !within(out_[j1], high_start)) {
                    serve(j1, mx, at_end(out_[j1], top) ? after : mx);
                    --j1;
                }
            }
            if (j0 > j1) return;
            if (low) {
                int64_t d = lo;
                for (int64_t i = lo; i <= hi; ++i)
                    if (a_[i] == mn) swap(i, d++);
                lo = d;
                below = low_end;
            }
            if (high && lo <= hi) {
                int64_t d = hi;
                for (int64_t i = hi; i >= lo; --i)
                    if (a_[i] == mx) swap(i, d--);
                hi = d;
                top = high_start;
                above = mx;
                have_above = true;
            }
        }
    }

    int64_t median3(int64_t i, int64_t j, int64_t m) const {
        const double x = a_[i], y = a_[j], z = a_[m];
        if (x < y) return y < z ? j : (x < z ? m : i);
        return x < z ? i : (y < z ? m : j);
    }

    int64_t pivot(int64_t lo, int64_t hi) const {
        const int64_t size = hi - lo + 1;
        const int64_t mid = lo + size / 2;
        if (size <= 40) return median3(lo, mid, hi);
        const int64_t e = size / 8, q = size / 4;
        return median3(median3(lo, lo + e, lo + q), median3(mid - e, mid, mid + e),
                       median3(hi - q, hi - e, hi));
    }

    double part_weight(int64_t from, int64_t count) const {
        if constexpr (!Weighted) return static_cast<double>(count);
        double s = 0;
        for (int64_t i = from; i < from + count; ++i) s += w_[i];
        return s * scale_;
    }

    void sort_small(const Segment& s) {
        for (int64_t i = s.lo + 1; i <= s.hi; ++i)
            for (int64_t j = i; j > s.lo && a_[j - 1] > a_[j]; --j) swap(j - 1, j);
        if constexpr (Weighted) {
            int64_t i = s.lo;
            double c = s.below;
            for (int32_t j = s.j0; j <= s.j1; ++j) {
                const double t = out_[j];
                while (i < s.hi && !within(t, c + weight(i))) c += weight(i++);
                const bool end = t * kTolerance >= c + weight(i);
                serve(j, a_[i], end ? following(s, i) : a_[i]);
            }
        } else {
            const int64_t size = s.hi - s.lo + 1;
            for (int32_t j = s.j0; j <= s.j1; ++j) {
                const double t = out_[j];
                int64_t pos = kalends::trunc64(std::ceil(t - s.below)) - 1;
                if (pos < 0) pos = 0;
                if (pos > size - 1) pos = size - 1;
                const int64_t i = s.lo + pos;
                const bool end = t >= s.below + static_cast<double>(pos + 1);
                serve(j, a_[i], end ? following(s, i) : a_[i]);
            }
        }
    }

    // Partitions s around a pivot (median of three, or of three medians of
    // three): smaller or equal values before it, larger or equal after it.
    // Serves the ranks that fall on the pivot or on the end of the part
    // before it, and gives the parts that still hold ranks (0, 1 or 2).
    int split(const Segment& s, Segment* parts) {
        swap(s.lo, pivot(s.lo, s.hi));
        const double p = a_[s.lo];
        // Both scans stop on values equal to the pivot, so runs of equal
        // values split evenly. The other two samples of the median bound
        // the first scan; the pivot at s.lo bounds the second.
        int64_t i = s.lo, j = s.hi + 1;
        for (;;) {
            while (a_[++i] < p) {
            }
            while (p < a_[--j]) {
            }
            if (i >= j) break;
            swap(i, j);
        }
        swap(s.lo, j);
        const bool has_left = j > s.lo, has_right = j < s.hi;
        const double c_left = s.below + part_weight(s.lo, j - s.lo);
        const double c_pivot = c_left + weight(j);

        int32_t j0 = s.j0;
        const int32_t left_first = j0;
        while (j0 <= s.j1 && has_left && within(out_[j0], c_left) && !at_end(out_[j0], c_left)) ++j0;
        const int32_t left_last = j0 - 1;
        if (j0 <= s.j1 && has_left && within(out_[j0], c_left)) {
            double largest = a_[s.lo];
            for (int64_t m = s.lo + 1; m < j; ++m) largest = std::max(largest, a_[m]);
            while (j0 <= s.j1 && within(out_[j0], c_left)) serve(j0++, largest, p);
        }
        bool have_smallest = false;
        double smallest = p;
        while (j0 <= s.j1 && (!has_right || within(out_[j0], c_pivot))) {
            double after = p;
            if (at_end(out_[j0], c_pivot)) {
                if (!has_right) {
                    if (s.has_after) after = s.after;
                } else {
                    if (!have_smallest) {
                        smallest = a_[j + 1];
                        for (int64_t m = j + 2; m <= s.hi; ++m) smallest = std::min(smallest, a_[m]);
                        have_smallest = true;
                    }
                    after = smallest;
                }
            }
            serve(j0++, p, after);
        }
        int count = 0;
        if (left_last >= left_first) parts[count++] = {s.lo, j - 1, s.below, left_first, left_last, p, true};
        if (j0 <= s.j1) parts[count++] = {j + 1, s.hi, c_pivot, j0, s.j1, s.after, s.has_after};
        return count;
    }

    // Works through the pending segments, always going on with the smaller
    // part and keeping the larger pending, so at most log2(n) are pending.
    void segments(Segment first) {
        Segment stack[Capacity];
        int depth = 0;
        stack[depth++] = first;
        while (depth > 0) {
            Segment s = stack[--depth];
            for (;;) {
                const int64_t size = s.hi - s.lo + 1;
                if (size < kSmall) {
                    sort_small(s);
                    break;
                }
                Segment parts[2];
                const int count = split(s, parts);
                if (count == 0) break;
                if (count == 1) {
                    s = parts[0];
                    continue;
                }
                const bool first_smaller = parts[0].hi - parts[0].lo <= parts[1].hi - parts[1].lo;
                stack[depth++] = first_smaller ? parts[1] : parts[0];
                s = first_smaller ? parts[0] : parts[1];
            }
        }
    }

    int64_t n_;
    double* a_;
    double* w_;
    double scale_;
    char* rec_;
    size_t rsize_;
    char* tmp_;
    int32_t k_;
    double* out_;
    double* next_;
};

template <int Capacity>
int32_t select(int64_t n, double* values, double* weights, int32_t k, const double* ranks, double* out,
               double* next, void* records, int32_t record_size, void* scratch) {
    if (n < 1 || k < 1 || values == nullptr || ranks == nullptr || out == nullptr) return -1;
    if (records != nullptr && (record_size < 1 || scratch == nullptr)) return -1;
    if (!(ranks[0] >= -1)) return -1;
    for (int32_t j = 1; j < k; ++j)
        if (!(ranks[j] >= ranks[j - 1])) return -1;
    if (weights == nullptr && ranks[k - 1] > static_cast<double>(n - 1)) return -1;

    for (int32_t j = 0; j < k; ++j) out[j] = ranks[j] + 1;
    double scale = 1;
    if (weights != nullptr) {
        double sum = 0;
        for (int64_t i = 0; i < n; ++i) sum += weights[i];
        if (!(sum > 1e-12)) return -2;
        scale = static_cast<double>(n) / sum;
    }
    char* rec = static_cast<char*>(records);
    char* tmp = static_cast<char*>(scratch);
    const size_t rsize = record_size > 0 ? static_cast<size_t>(record_size) : 0;
    if (weights != nullptr) {
        if (rec != nullptr)
            Selector<true, true, Capacity>(n, values, weights, scale, rec, rsize, tmp, k, out, next).run();
        else
            Selector<true, false, Capacity>(n, values, weights, scale, rec, rsize, tmp, k, out, next).run();
    } else {
        if (rec != nullptr)
            Selector<false, true, Capacity>(n, values, weights, scale, rec, rsize, tmp, k, out, next).run();
        else
            Selector<false, false, Capacity>(n, values, weights, scale, rec, rsize, tmp, k, out, next).run();
    }
    return 0;
}

}  // namespace

extern "C" {

int32_t zqpsort(int64_t n, double* values, double* weights, int32_t k, const double* ranks, double* out,
                double* next, void* records, int32_t record_size, void* scratch) {
    return select<64>(n, values, weights, k, ranks, out, next, records, record_size, scratch);
}

int32_t zqpsort_qornobs(int64_t n, double* values, double* weights, int32_t k, const double* ranks,
                        double* out, double* next, void* records, int32_t record_size, void* scratch) {
    return select<66>(n, values, weights, k, ranks, out, next, records, record_size, scratch);
}

}  // extern "C"
