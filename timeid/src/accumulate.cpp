// Accumulating observations into interval slots, and filling the missing
// values of a series.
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
using kalends::timeid::Scratch;

// Mean, standard deviation and corrected sum of squares need a per-cell count of values, because
// the finishing pass of zinttim2 divides by it.
bool keeps_counts(int32_t method) { return method == SLOT_MEAN || method == SLOT_STD || method == SLOT_CSS; }
// Only the standard deviation and the corrected sum of squares also need a per-cell sum of
// squares, kept apart from the running sum in output.
bool keeps_squares(int32_t method) { return method == SLOT_STD || method == SLOT_CSS; }
// The three counting methods start their cells at 0 rather than missing, so every observation adds
// to them.
bool counts_observations(int32_t method) { return method >= SLOT_NOBS && method <= SLOT_NMISS; }

// Cell of window position p and variable v.
int64_t cell(int64_t p, int32_t v, int32_t nvars, int64_t stride, int32_t layout) {
    // Example: p=2, v=1, nvars=3 gives cell 7 with layout 0; with another layout and stride 10 it
    // gives 1*10+2=12.
    return layout == 0 ? p * nvars + v : static_cast<int64_t>(v) * stride + p;
}

// Median of every slot of the window and variable. Observations in slot
// order are taken run by run; otherwise every slot scans all observations.
void medians(const int64_t* slots, int64_t nobs, const double* values, int32_t nvars, int64_t start, int64_t n,
             int32_t layout, double* output, double* collected, double* scratch) {
    // The observations are in slot order only if no slot is below the slot before it; one descent
    // switches every slot to a full scan.
    bool ordered = true;
    for (int64_t o = 1; o < nobs && ordered; ++o) ordered = slots[o - 1] <= slots[o];
    const int64_t total = n * nvars;
    // Slots that collect no value keep this missing median.
    for (int64_t c = 0; c < total; ++c) output[c] = missing();
    for (int32_t v = 0; v < nvars; ++v) {
        int64_t o = 0;
        for (int64_t p = 0; p < n; ++p) {
            const int64_t s = start + p;
            int64_t m = 0;
            // In slot order, o only moves forward across the window. Example: slots {4,4,6} with
            // start 4 and n 3 collect two values for slot 4, none for slot 5 and one for slot 6.
            if (ordered) {
                while (o < nobs && slots[o] < s) ++o;
                while (o < nobs && slots[o] == s) collected[m++] = values[o++ * nvars + v];
            } else {
                for (int64_t i = 0; i < nobs; ++i)
                    if (slots[i] == s) collected[m++] = values[i * nvars + v];
            }
            // zinttms2 may reorder collected, which is refilled for every slot anyway.
            if (m > 0) zinttms2(m, collected, scratch, &output[cell(p, v, nvars, n, layout)]);
        }
    }
}

}  // namespace

extern "C" {

int32_t zinttia2(int64_t slot, int64_t stride, const double* row, int32_t nvars, int64_t start, int64_t n,
                 int32_t layout, int32_t method, double* output, double* squares, int64_t* counts) {
    // With layout 0 the stride is unused; otherwise it must be at least n so that the variables'
    // runs of cells do not overlap.
    if (row == nullptr || output == nullptr || nvars < 1 || n < 1 || start < 0 || (layout != 0 && stride < n))
        return kTimeIdInvalid;
    // An observation whose slot is outside start..start+n-1 is ignored without error.
    if (slot < start || slot - start >= n) return 0;
    const int64_t p = slot - start;
    int32_t result = 0;
    for (int32_t v = 0; v < nvars; ++v) {
        const double x = row[v];
        const int64_t c = cell(p, v, nvars, stride, layout);
        // A missing value changes only the counts of all observations and of missing values, and
        // makes the result 1.
        if (is_missing(x)) {
            result = 1;
            if (method == SLOT_NOBS || method == SLOT_NMISS) output[c] += 1;
            continue;
        }
        double& y = output[c];
        // The first non-missing value of a cell finds it still missing and seeds it: the square
        // for USS, the value itself otherwise. The count starts at 1 and the sum of squares at
        // x*x.
        if (is_missing(y)) {
            if (method == SLOT_USS) {
                if (std::fabs(x) > kSquareLimit) return -1;
                y = x * x;
            } else {
                y = x;
            }
            if (counts != nullptr) counts[c] = 1;
            if (squares != nullptr) {
                if (std::fabs(x) > kSquareLimit) return -1;
                squares[c] = x * x;
            }
            continue;
        }
        // From here on the cell already holds a value, so this is the second or a later value.
        if (counts != nullptr) counts[c] += 1;
        switch (method) {
        case SLOT_SUM:
        case SLOT_MEAN:
            if (std::fabs(y) > kSumLimit || std::fabs(x) > kSumLimit) return -1;
            y += x;
            break;
        case SLOT_FIRST:
            // The first value, set when the cell was seeded, is kept.
            break;
        case SLOT_LAST:
            y = x;
            break;
        case SLOT_MIN:
            if (x < y) y = x;
            break;
        case SLOT_MAX:
            if (x > y) y = x;
            break;
        // output holds the running sum and squares the running sum of squares; zinttim2 turns them
        // into the final statistic.
        case SLOT_STD:
        case SLOT_CSS:
            if (std::fabs(y) > kSumLimit || std::fabs(x) > kSquareLimit) return -1;
            y += x;
            if (squares != nullptr) {
                // Both the stored sum of squares and the new square are bounded, so the addition
                // stays finite.
                if (std::fabs(squares[c]) > kSumLimit || x * x > kSumLimit) return -1;
                squares[c] += x * x;
            }
            break;
        case SLOT_USS:
            if (std::fabs(x) > kSquareLimit) return -1;
            if (std::fabs(y) > kSumLimit || x * x > kSumLimit) return -1;
            y += x * x;
            break;
        case SLOT_NOBS:
        case SLOT_N:
            // For NOBS and N the cell starts at 0, not missing, so each non-missing value lands
            // here rather than seeding the cell.
            y += 1;
            break;
        case SLOT_NMISS:
            break;
        default:  // the median and unknown methods keep the first value
            result = 1;
            break;
        }
    }
    return result;
}

int32_t zinttim2(const int64_t* slots, int64_t nobs, const double* values, int32_t nvars, int64_t start, int64_t n,
                 int32_t layout, int32_t method, double* output) {
    // The last two bounds keep start+n-1 within int64 and n*nvars cells of 8 bytes each within
    // int64, so the byte size of the scratch arrays cannot overflow.
    if (slots == nullptr || values == nullptr || output == nullptr || nobs < 1 || n < 1 || nvars < 1 ||
        start < 0 || start > std::numeric_limits<int64_t>::max() - n ||
        n > std::numeric_limits<int64_t>::max() / 8 / nvars || nobs > std::numeric_limits<int64_t>::max() / nvars)
        return kTimeIdInvalid;
    const int64_t cells = n * nvars;
    Scratch scratch;
    int64_t* counts = keeps_counts(method) ? scratch.take<int64_t>(cells) : nullptr;
    double* squares = keeps_squares(method) ? scratch.take<double>(cells) : nullptr;
    // The median collects at most nobs values per slot, and zinttms2 needs a second array of the
    // same size.
    double* collected = method == SLOT_MEDIAN ? scratch.take<double>(nobs) : nullptr;
    double* median_scratch = method == SLOT_MEDIAN ? scratch.take<double>(nobs) : nullptr;
    if (scratch.failed()) return -1;

    if (method == SLOT_MEDIAN) {
        medians(slots, nobs, values, nvars, start, n, layout, output, collected, median_scratch);
        return 0;
    }
    const double preset = counts_observations(method) ? 0.0 : missing();
    for (int64_t c = 0; c < cells; ++c) output[c] = preset;
    for (int64_t o = 0; o < nobs; ++o) {
        // The stride n matches the layout output[v * n + p] of the header. Observations are
        // accumulated in their given order, which matters for FIRST and LAST.
        if (zinttia2(slots[o], n, values + o * nvars, nvars, start, n, layout, method, output, squares, counts) < 0)
            return -2;
    }
    // A cell with one value already holds that value, so only counts of 2 or more are divided.
    if (method == SLOT_MEAN) {
        for (int64_t c = 0; c < cells; ++c)
            if (counts[c] >= 2) output[c] /= static_cast<double>(counts[c]);
    } else if (method == SLOT_CSS || method == SLOT_STD) {
        for (int64_t c = 0; c < cells; ++c) {
            const int64_t k = counts[c];
            // The corrected sum of squares needs at least one value and the standard deviation at
            // least two.
            if (k < (method == SLOT_CSS ? 1 : 2)) {
                output[c] = missing();
                continue;
            }
            const double sum = output[c];
            // Uses the identity sum of squares minus sum squared over k. Example: values 1, 2, 3
            // give sum 6 and squares 14, so css = 14 - 6*2 = 2 and the standard deviation is
            // sqrt(2/2) = 1.
            double css = squares[c] - sum * (sum / static_cast<double>(k));
            if (!(css > 0)) css = 0;  // rounding can take it below 0
            output[c] = method == SLOT_CSS ? css : std::sqrt(css / static_cast<double>(k - 1));
        }
    }
    return 0;
}

int32_t zinttis2(const double* values, int64_t n, int32_t method, double* output, double* replacement,
                 int64_t* replaced, double constant) {
    // The outputs are reset before the argument checks, so a caller sees a missing replacement and
    // -1 replaced even on failure.
    if (replacement != nullptr) *replacement = missing();
    if (replaced != nullptr) *replaced = -1;
    if (values == nullptr || output == nullptr || n < 1) return -1;

    // The first pass counts the non-missing values and keeps the one statistic that the method
    // fills with.
    int64_t present = 0;
    double fill = missing();
    double sum = 0;
    for (int64_t i = 0; i < n; ++i) {
        const double x = values[i];
        if (is_missing(x)) continue;
        switch (method) {
        case FILL_MEAN: sum += x; break;
        case FILL_FIRST: if (present == 0) fill = x; break;
        case FILL_LAST: fill = x; break;
        case FILL_MIN: if (present == 0 || x < fill) fill = x; break;
        case FILL_MAX: if (present == 0 || x > fill) fill = x; break;
        default: break;
        }
        ++present;
    }
    if (method == FILL_MEAN && present > 0) fill = sum / static_cast<double>(present);
    if (method == FILL_MEDIAN) {
        Scratch scratch;
        double* work = scratch.take<double>(n, kPoolArrayA);
        if (scratch.failed()) return -2;
        // The status of zinttms2 is not checked; if no median is produced, fill keeps whatever
        // value it already had.
        zinttms2(n, const_cast<double*>(values), work, &fill);
    }

    int64_t count = 0;
    if (method == FILL_PREVIOUS || method == FILL_NEXT) {
        // PREVIOUS walks forward and NEXT walks backward, carrying the last non-missing value
        // seen. Example: {m,3,m,5,m} with PREVIOUS becomes {m,3,3,5,5}, with 3 replaced and
        // replacement 5; with NEXT it becomes {3,3,5,5,m}, with replacement 3.
        const bool forward = method == FILL_PREVIOUS;
        double carried = missing();
        for (int64_t k = 0; k < n; ++k) {
            const int64_t i = forward ? k : n - 1 - k;
            const double x = values[i];
            if (is_missing(x)) {
                output[i] = carried;
                // A leading missing value under PREVIOUS (or a trailing one under NEXT) is still
                // counted, even though it receives missing.
                ++count;
            } else {
                carried = x;
                output[i] = x;
            }
        }
        fill = carried;
    } else {
        // Only MEAN through MEDIAN fill with a computed statistic; CONSTANT and any other method
        // outside that range take constant.
        const bool constant_fill = method < FILL_MEAN || method > FILL_MEDIAN;
        if (constant_fill) fill = constant;
        for (int64_t i = 0; i < n; ++i) {
            const double x = values[i];
            if (is_missing(x)) {
                output[i] = fill;
                ++count;
            } else {
                output[i] = x;
            }
        }
    }
    if (replacement != nullptr) *replacement = fill;
    if (replaced != nullptr) *replaced = count;
    // With no non-missing value, every output is the fill value and the result is 1.
    return present == 0 ? 1 : 0;
}

}  // extern "C"
