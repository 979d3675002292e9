// Guessing the interval of a series from triples sampled over all of it,
// candidates ranked by how many neighbours they misfit.
#include <algorithm>
#include <cstring>
#include <utility>

#include "kalends/interval.h"
#include "kalends/timeid.h"
#include "toolkit.h"

namespace {

using kalends::timeid::is_missing;
using kalends::timeid::kFirstDay;
using kalends::timeid::kPastLastDay;
using kalends::timeid::Scratch;

// Neighbours of the ascending time IDs that are not one interval apart.
int64_t misfits(const IntervalDescriptor& candidate, const double* t, int64_t n, bool same_interval) {
    int64_t count = 0;
    // The first ID seeds previous, and each later ID is compared with the one before it. So n IDs
    // form n-1 neighbour pairs and give at most n-1 misfits.
    double previous = zintnx2(&candidate, t[0], 0);
    for (int64_t i = 1; i < n; ++i) {
        const double aligned = zintnx2(&candidate, t[i], 0);
        const double steps = zintck2(&candidate, previous, aligned);
        previous = aligned;
        // A step of exactly 1 always fits. A step of 0 (two IDs in one interval) fits only when
        // same_interval allows repeats. Any other count, negative ones included, is a misfit.
        if (steps == 1 || (steps == 0 && same_interval)) continue;
        ++count;
    }
    return count;
}

// zinttig2 with the kind of the time IDs ('d', 's' or 0 when unknown).
int32_t guess_ascending(const double* time_ids, int64_t n, int32_t same_interval, int32_t triples,
                        IntervalDescriptor* candidates, char units) {
    if (time_ids == nullptr || candidates == nullptr) return kTimeIdInvalid;
    if (n < 3) return -1;
    // Each triple takes three consecutive IDs, so at most n-2 start positions exist. For example,
    // triples 5 with n 4 gives k 2.
    const int64_t k = std::min<int64_t>(triples, n - 2);
    if (k <= 0) return 0;
    // The starts are spread evenly over 0..n-3. For example, n 20 and k 4 give step 17/3 = 5 and
    // starts 0, 5, 10, while the last is forced to 17, so the final triple always ends at the last
    // ID.
    const int64_t step = k >= 2 ? (n - 3) / (k - 1) : 0;
    int32_t found = 0;
    for (int64_t j = 0; j < k; ++j) {
        const int64_t p = j == k - 1 && k >= 2 ? n - 3 : j * step;
        IntervalDescriptor d{};
        // A triple that yields no interval is skipped rather than failing the whole guess.
        if (kalends::interval::guess_of_kind(&d, nullptr, time_ids[p], time_ids[p + 1], time_ids[p + 2], units) != 0)
            continue;
        bool known = false;
        // zintc returning 0 is taken as a match, and duplicates are dropped. candidates therefore
        // needs room for min(triples, n-2) descriptors.
        for (int32_t c = 0; c < found && !known; ++c) known = zintc(&candidates[c], &d) == 0;
        if (!known) candidates[found++] = d;
    }
    // With one candidate or none there is nothing to rank, so no scratch is taken.
    if (found <= 1) return found;

    Scratch scratch;
    int64_t* score = scratch.take<int64_t>(found);
    if (scratch.failed()) return -1;
    for (int32_t c = 0; c < found; ++c) score[c] = misfits(candidates[c], time_ids, n, same_interval != 0);
    // This exchange sort orders candidates by ascending misfit count, moving each with its score.
    // Equal scores need not keep their found order: scores 2,2,1 end as the third, second, first
    // candidate.
    for (int32_t l = 0; l < found; ++l)
        for (int32_t m = l + 1; m < found; ++m)
            if (score[m] < score[l]) {
                std::swap(score[l], score[m]);
                std::swap(candidates[l], candidates[m]);
            }
    return found;
}

}  // namespace

namespace kalends::timeid {

int32_t guess_series_of_kind(const double* time_ids, int64_t n, int32_t same_interval, int32_t triples,
                             IntervalDescriptor* candidates, char units) {
    if (time_ids == nullptr || candidates == nullptr) return kTimeIdInvalid;
    if (n < 3) return -1;
    bool descending = false, outside_days = false;
    // Any missing ID rejects the whole series with -2 before anything is guessed.
    for (int64_t i = 0; i < n; ++i) {
        const double t = time_ids[i];
        if (is_missing(t)) return -2;
        if (t < kFirstDay || t > kPastLastDay - 1) outside_days = true;
        // descending is set when any ID is smaller than its predecessor, i.e. whenever the series
        // is not nondecreasing.
        if (i > 0 && t < time_ids[i - 1]) descending = true;
    }
    const double* series = time_ids;
    Scratch scratch;
    // Unordered input is sorted in a copy, leaving the caller's array as it was, because misfits
    // compares neighbours in ascending order.
    if (descending) {
        double* copy = scratch.take<double>(n, kPoolArrayA);
        if (scratch.failed()) return -1;
        std::memcpy(copy, time_ids, static_cast<size_t>(n) * sizeof(double));
        std::sort(copy, copy + n);
        series = copy;
    }
    const int32_t found = guess_ascending(series, n, same_interval, triples, candidates, units);
    // The day range holds for date intervals only.
    if (outside_days)
        for (int32_t c = 0; c < found; ++c)
            if (candidates[c].units == 'd') return -3;
    return found;
}

}  // namespace kalends::timeid

extern "C" {

int32_t zinttig2(const double* time_ids, int64_t n, int32_t same_interval, int32_t triples,
                 IntervalDescriptor* candidates) {
    // No check for missing IDs and no sorting happen here; the caller must pass ascending IDs.
    // Units 0 leaves the kind open.
    return guess_ascending(time_ids, n, same_interval, triples, candidates, 0);
}

int32_t zinttiu2(const double* time_ids, int64_t n, int32_t same_interval, int32_t triples,
                 IntervalDescriptor* candidates) {
    return kalends::timeid::guess_series_of_kind(time_ids, n, same_interval, triples, candidates, 0);
}

}  // extern "C"
