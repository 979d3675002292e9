// Series statistics: per slot, per season and overall records, and the
// median of the non-missing values of an array.
#include <cmath>
#include <cstdint>
#include <limits>

#include "kalends/timeid.h"
#include "toolkit.h"

namespace {

using kalends::missing;
using kalends::timeid::is_missing;
using kalends::timeid::kSquareLimit;
using kalends::timeid::kSumLimit;

// Below this fraction of the sum of squares a corrected sum of squares is 0.
constexpr double kCssTolerance = 1.110223024625157e-16;
// Up to this many values the selection runs with the smaller internal limits.
constexpr int64_t kTwo53 = 9007199254740992;

void clear(SeriesStatistics& r) {
    const double m = missing();
    r = SeriesStatistics{};
    // Every value field starts missing, so a record without values reports missing rather than 0,
    // while the counts stay 0.
    r.minimum = r.maximum = r.range = r.sum = r.mean = m;
    r.uss = r.css = r.variance = r.stdDev = r.median = m;
}

// Fills r from the m values collected at the front of v; median_scratch has
// room for m values.
void fill(SeriesStatistics& r, double* v, int64_t m, double* median_scratch) {
    clear(r);
    if (m == 0) return;
    // Values whose magnitude exceeds kSquareLimit/m are counted in largeCount. For example, m 4
    // gives a quarter of the limit.
    const double large = kSquareLimit / static_cast<double>(m);
    int64_t count = 0, large_count = 0;
    double mn = 0, mx = 0, sum = 0, uss = 0;
    bool sum_over = false, uss_over = false;
    for (int64_t i = 0; i < m; ++i) {
        const double x = v[i];
        if (is_missing(x)) continue;
        // The first non-missing value seeds both the minimum and the maximum through count == 0.
        if (count == 0 || x < mn) mn = x;
        if (count == 0 || x > mx) mx = x;
        ++count;
        if (std::fabs(x) > large) ++large_count;
        // The test is on the sum before adding x. Once sum_over is set it stays set and sum stops
        // changing.
        if (sum_over || std::fabs(sum) > kSumLimit || std::fabs(x) > kSumLimit)
            sum_over = true;
        else
            sum += x;
    }
    // The loop ends at the first overflow, so uss holds only the squares added before it.
    for (int64_t i = 0; i < m && !uss_over; ++i) {
        const double x = v[i];
        if (is_missing(x)) continue;
        if (std::fabs(x) > kSquareLimit || uss > kSumLimit || x * x > kSumLimit)
            uss_over = true;
        else
            uss += x * x;
    }
    r.obsCount = m;
    r.nonMissingCount = count;
    r.missingCount = m - count;
    r.largeCount = large_count;
    r.sumOverflow = sum_over;
    r.ussOverflow = uss_over;
    // An all-missing set keeps its value fields missing but still reports its counts.
    if (count == 0) return;
    r.minimum = mn;
    r.maximum = mx;
    r.range = mx - mn;
    if (!sum_over) {
        r.sum = sum;
        r.mean = sum / static_cast<double>(count);
    }
    if (!uss_over) {
        r.uss = uss;
        if (!sum_over) {
            double css = 0;
            if (uss > 0 && count >= 2) {
                // This is uss minus count*mean^2. For example, values 1,2,3 give uss 14, sum 6,
                // mean 2, css 2 and variance 1.
                css = uss - sum * r.mean;
                // Cancellation left below a relative tolerance of uss becomes 0, so near-constant
                // data gives variance 0 and not a tiny or negative one.
                if (css < kCssTolerance * uss) css = 0;
            }
            r.css = css;
            if (count >= 2) {
                r.variance = css > 0 ? css / static_cast<double>(count - 1) : 0;
                r.stdDev = r.variance > 0 ? std::sqrt(r.variance) : 0;
            }
        }
    }
    // Scratch is passed only when missing values are present, so zinttms2 filters them out.
    // Otherwise v itself is reordered by the selection.
    const int32_t status = zinttms2(m, v, count < m ? median_scratch : nullptr, &r.median);
    r.medianStatus = static_cast<uint8_t>(status & 0xFF);
}

bool has_problem(const SeriesStatistics& r) {
    return r.obsCount == 0 || r.nonMissingCount == 0 || r.sumOverflow != 0 || r.ussOverflow != 0 ||
           r.medianStatus != 0;
}

bool invalid(const double* values, const int64_t* slots, int64_t nobs, int64_t start, int64_t n,
             const double* scratch, const SeriesStatistics* records) {
    return values == nullptr || slots == nullptr || scratch == nullptr || records == nullptr || nobs < 1 ||
           n < 1 || start < 0 || start > std::numeric_limits<int64_t>::max() - n;
}

// Adds a record's sum or sum of squares to an accumulated one.
void accumulate(double& acc, double add, int32_t& result) {
    if (is_missing(acc)) return;
    // The limit is tested on the total before adding, and a missing total stays missing.
    if (std::fabs(acc) > kSumLimit) {
        acc = missing();
        result = -1;
        return;
    }
    // A missing addend makes the total missing without setting result.
    acc = is_missing(add) ? missing() : acc + add;
}

}  // namespace

extern "C" {

int32_t zinttms2(int64_t n, double* values, double* scratch, double* out) {
    // out is set to missing first, so every later error return leaves it missing.
    if (out == nullptr) return kTimeIdInvalid;
    *out = missing();
    if (values == nullptr || n < 1) return kTimeIdInvalid;
    double* work = values;
    int64_t m = n;
    // With scratch, only non-missing values are copied and values is left unchanged. Without it,
    // all n values are used and values is reordered in place.
    if (scratch != nullptr) {
        m = 0;
        for (int64_t i = 0; i < n; ++i)
            if (!is_missing(values[i])) scratch[m++] = values[i];
        if (m == 0) return -1;
        work = scratch;
    }
    // This is the 0-based lower middle rank. m 5 gives 2. m 4 gives 1, whose following value is
    // averaged in: 1,3,7,9 gives (3+7)/2 = 5.
    const double rank = static_cast<double>(m % 2 == 1 ? m / 2 : m / 2 - 1);
    double selected = 0, following = 0;
    // Above 2^53 values the variant with room for 66 pending segments instead of 64 is used.
    const int32_t rc = m <= kTwo53 ? zqpsort(m, work, nullptr, 1, &rank, &selected, &following, nullptr, 0, nullptr)
                                   : zqpsort_qornobs(m, work, nullptr, 1, &rank, &selected, &following, nullptr, 0,
                                                     nullptr);
    if (rc != 0) return rc;
    *out = m % 2 == 1 ? selected : (selected + following) * 0.5;
    return 0;
}

int64_t zinttts2(const double* values, const int64_t* slots, int64_t nobs, int64_t start, int64_t n,
                 int32_t unsorted, double* scratch, SeriesStatistics* records) {
    if (invalid(values, slots, nobs, start, n, scratch, records)) return kTimeIdInvalid;
    double* collected = scratch;
    // scratch needs 2*nobs doubles: the first nobs collect a slot's values, and the rest take the
    // median's non-missing copy.
    double* median_scratch = scratch + nobs;
    int64_t problems = 0;
    int64_t cursor = 0;
    bool stopped = false;
    for (int64_t s = start; s < start + n; ++s) {
        int64_t m = 0;
        if (unsorted != 0) {
            for (int64_t o = 0; o < nobs; ++o)
                if (slots[o] == s) collected[m++] = values[o];
        } else {
            // A single cursor walks slots once, which assumes slots ascend.
            while (!stopped && cursor < nobs) {
                const int64_t slot = slots[cursor];
                if (slot < start) {
                    ++cursor;  // before the window: passed over
                } else if (slot == s) {
                    collected[m++] = values[cursor++];
                } else {
                    // A later slot waits for its turn. A slot below s means disorder, and every
                    // remaining slot then gets an empty record.
                    stopped = slot < s;  // out of order: no later slot takes anything
                    break;
                }
            }
        }
        // records is indexed by the absolute slot, so it needs start+n entries.
        fill(records[s], collected, m, median_scratch);
        if (has_problem(records[s])) ++problems;
    }
    return problems;
}

int32_t zinttss2(const double* values, const int64_t* slots, int64_t nobs, int64_t start, int64_t n,
                 int32_t nseasons, const int32_t* season_of_slot, double* scratch, SeriesStatistics* records) {
    if (invalid(values, slots, nobs, start, n, scratch, records) || season_of_slot == nullptr || nseasons < 1)
        return kTimeIdInvalid;
    double* collected = scratch;
    double* median_scratch = scratch + nobs;
    int32_t problems = 0;
    for (int32_t season = 0; season < nseasons; ++season) {
        int64_t m = 0;
        for (int64_t o = 0; o < nobs; ++o) {
            const int64_t s = slots[o];
            // season_of_slot is indexed by absolute slot and needs start+n entries. Season numbers
            // outside 0..nseasons-1 collect nothing.
            if (s >= start && s - start < n && season_of_slot[s] == season) collected[m++] = values[o];
        }
        fill(records[season], collected, m, median_scratch);
        if (has_problem(records[season])) ++problems;
    }
    return problems;
}

int32_t zinttgs2(const SeriesStatistics* records, int64_t count, SeriesStatistics* out, double median) {
    if (out == nullptr || count < 0 || (records == nullptr && count > 0)) return kTimeIdInvalid;
    *out = SeriesStatistics{};
    int32_t result = 0;
    bool any = false;
    double mn = 0, mx = 0;
    for (int64_t i = 0; i < count; ++i) {
        const SeriesStatistics& r = records[i];
        // Records without observations add nothing. Those with only missing values add counts but
        // no values.
        if (r.obsCount <= 0) continue;
        out->obsCount += r.obsCount;
        out->nonMissingCount += r.nonMissingCount;
        out->missingCount += r.missingCount;
        if (r.nonMissingCount <= 0) continue;
        if (!any || r.minimum < mn) mn = r.minimum;
        if (!any || r.maximum > mx) mx = r.maximum;
        any = true;
        accumulate(out->sum, r.sum, result);
        accumulate(out->uss, r.uss, result);
    }
    const double m = missing();
    if (out->nonMissingCount <= 0) {
        out->minimum = out->maximum = out->range = out->mean = m;
        out->uss = out->css = out->variance = out->stdDev = out->median = m;
        return -1;
    }
    out->minimum = mn;
    out->maximum = mx;
    out->range = mx - mn;
    const double nm = static_cast<double>(out->nonMissingCount);
    out->mean = is_missing(out->sum) ? m : out->sum / nm;
    bool css_failed = false;
    if (is_missing(out->uss) || is_missing(out->sum)) {
        out->css = m;
    } else if (std::fabs(out->sum) > kSquareLimit) {
        out->css = m;
        css_failed = true;
    } else {
        // The pooled css comes from the totals. Records {1,2} (uss 5, sum 3) and {3} (uss 9, sum
        // 3) give uss 14, sum 6, mean 2 and css 2.
        const double css = out->uss - out->sum * out->mean;
        out->css = css > 0 ? css : 0;  // rounding can take it below 0
    }
    if (out->nonMissingCount >= 2 && !is_missing(out->css)) {
        out->variance = out->css / (nm - 1);
        out->stdDev = out->variance > 0 ? std::sqrt(out->variance) : 0;
    } else {
        out->variance = out->stdDev = m;
    }
    // The median comes from the caller; it is not derived from the records.
    out->median = median;
    // The -2 from css takes precedence over a -1 from accumulation.
    return css_failed ? -2 : result;
}

}  // extern "C"
