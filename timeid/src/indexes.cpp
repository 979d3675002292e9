// Time IDs to interval indexes, and the slots a set of indexes reaches.
#include <cmath>
#include <cstdint>
#include <limits>

#include "custom_bridge.h"
#include "kalends/interval.h"
#include "kalends/timeid.h"
#include "toolkit.h"

namespace {

using kalends::missing;
using kalends::timeid::is_missing;
using kalends::timeid::kFirstDay;
using kalends::timeid::kPastLastDay;
using kalends::timeid::kTwo63;

// Whether t lies in the range of the interval's units.
bool in_range(char units, double t) {
    // Dates must lie in [kFirstDay, kPastLastDay); datetimes lie in the same days counted in
    // seconds (86400 per day). Any other units are not bounded.
    if (units == 'd') return t >= kFirstDay && t < kPastLastDay;
    if (units == 's') return t >= kFirstDay * 86400 && t < kPastLastDay * 86400;
    return true;
}

// Callers read a missing result as a time ID the interval cannot place.
double align(const IntervalDescriptor* interval, const char* alignment, double t) {
    return zintnx3(interval, alignment, nullptr, t, 0);
}

// The first decrease returns at once. Example: {0,1,1,3} is non-decreasing, {0,2,1} decreases and
// {0,1,3} is increasing.
int32_t order_class(const int64_t* indexes, int64_t n) {
    bool equal = false;
    for (int64_t i = 1; i < n; ++i) {
        if (indexes[i] < indexes[i - 1]) return kOrderDecreases;
        if (indexes[i] == indexes[i - 1]) equal = true;
    }
    return equal ? kOrderNonDecreasing : kOrderIncreasing;
}

int32_t custom_indexes(const IntervalDescriptor* interval, const char* alignment, double* time_ids, int64_t n,
                       int32_t known_order, int64_t* indexes, double base, int64_t* largest, double* first,
                       double* last) {
    // Only base, the interval, the time IDs and their count are set; every other field of the
    // request stays zero.
    kalends::timeid::CustomTimeIdRequest request{};
    request.base = base;
    request.interval.interval = *interval;
    request.time_ids = time_ids;
    request.count = n;
    int32_t order_flags = 0, bound_flags = 0;
    // The indexes come back through the relative output; no absolute indexes, statuses or before
    // and after counts are requested.
    const int32_t rc = kalends::timeid::check_custom_time_ids(&request, alignment, 1, nullptr, indexes,
                                                              &order_flags, &bound_flags, nullptr, nullptr,
                                                              nullptr, first, last);
    // The engine's codes map onto the index failures: -1 means no custom interval, -3 means
    // overflow, and any other nonzero result (a missing value or no time IDs) becomes
    // kIndexMissing.
    if (rc == -1) return kIndexNoCustomInterval;
    if (rc == kalends::timeid::kCustomOverflow) return kIndexOverflow;
    if (rc != 0) return kIndexMissing;
    if (bound_flags != 0) return kIndexOutOfRange;
    // The largest index, as for every other interval (callers size their slots by it).
    if (largest != nullptr)
        for (int64_t i = 0; i < n; ++i)
            if (indexes[i] > *largest) *largest = indexes[i];
    // For a custom interval the order comes from the engine's flags instead of a scan: bit 2 means
    // a decrease and bit 1 means equal neighbours.
    if (n < 2) return kOrderIncreasing;
    if (known_order != 0) return known_order;
    if (order_flags & 2) return kOrderDecreases;
    return order_flags & 1 ? kOrderNonDecreasing : kOrderIncreasing;
}

}  // namespace

extern "C" {

int32_t zinttip2(const IntervalDescriptor* interval, const char* alignment, double* time_ids, int64_t n,
                 int32_t known_order, int64_t* indexes, double base, int64_t* largest, double* first,
                 double* last) {
    // The outputs are reset first, so every early return leaves first and last missing and largest
    // 0.
    if (first != nullptr) *first = missing();
    if (last != nullptr) *last = missing();
    if (largest != nullptr) *largest = 0;
    // An empty series returns before the pointer checks, so null arrays are accepted when n is 0.
    if (n <= 0) return kOrderIncreasing;
    if (interval == nullptr || alignment == nullptr || time_ids == nullptr || indexes == nullptr)
        return kTimeIdInvalid;
    if (interval->code == kIntCustom)
        return custom_indexes(interval, alignment, time_ids, n, known_order, indexes, base, largest, first, last);

    double lowest = 0, highest = 0;
    // A first pass rejects missing and out-of-range time IDs before any alignment and finds the
    // extreme values.
    for (int64_t i = 0; i < n; ++i) {
        const double t = time_ids[i];
        if (is_missing(t)) return kIndexMissing;
        if (!in_range(interval->units, t)) return kIndexOutOfRange;
        if (i == 0 || t < lowest) lowest = t;
        if (i == 0 || t > highest) highest = t;
    }
    double first_value = align(interval, alignment, lowest);
    // When the lowest time ID cannot be aligned, it is kept as first only if it lies no later than
    // the aligned end of the first day of the range; otherwise first becomes missing.
    if (is_missing(first_value)) {
        const double end = align(interval, "E", kFirstDay);
        if (is_missing(end)) return kIndexOutOfRange;
        first_value = lowest <= end ? lowest : missing();
    }
    double last_value = align(interval, alignment, highest);
    // The same fallback applies at the top: the highest time ID is kept as last only if it is not
    // below the aligned start at kPastLastDay.
    if (is_missing(last_value)) {
        const double begin = align(interval, "B", kPastLastDay);
        if (is_missing(begin)) return kIndexOutOfRange;
        last_value = highest >= begin ? highest : missing();
    }
    if (first != nullptr) *first = first_value;
    if (last != nullptr) *last = last_value;
    // A missing base counts the indexes from the first aligned time ID, so the lowest time ID then
    // gets index 0.
    if (is_missing(base)) base = first_value;

    int64_t top = 0;
    for (int64_t i = 0; i < n; ++i) {
        // Only adjacent repeats take this shortcut; an equal time ID further on is aligned and
        // counted again, and it reaches the same index.
        if (i > 0 && time_ids[i] == time_ids[i - 1]) {  // a repeated time ID has the same index
            indexes[i] = indexes[i - 1];
            continue;
        }
        const double aligned = align(interval, alignment, time_ids[i]);
        if (is_missing(aligned)) return kIndexOutOfRange;
        const double count = zintck2(interval, base, aligned);
        if (is_missing(count)) return kIndexOutOfRange;
        // The negated comparison also catches a NaN count, so only values that trunc64 can hold
        // get through.
        if (!(std::fabs(count) < kTwo63)) return kIndexOverflow;
        indexes[i] = kalends::trunc64(count);
        // top starts at 0, so a series whose indexes are all negative reports 0 as its largest
        // index.
        if (indexes[i] > top) top = indexes[i];
    }
    if (largest != nullptr) *largest = top;
    if (n < 2) return kOrderIncreasing;
    if (known_order != 0) return known_order;
    return order_class(indexes, n);
}

int32_t zinttic2(const int64_t* indexes, int64_t n, int64_t slots, uint8_t* marks, int64_t* repeats,
                 int64_t* gaps) {
    // marks must be all kSlotGap (0) on entry, as only a zero mark is read as an unreached slot.
    int64_t repeat_count = 0, gap_count = 0;
    if (repeats != nullptr) *repeats = 0;
    if (gaps != nullptr) *gaps = 0;
    if ((n > 0 && indexes == nullptr) || (slots > 0 && marks == nullptr)) return kTimeIdInvalid;
    int64_t smallest = std::numeric_limits<int64_t>::max(), greatest = 0;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t x = indexes[i];
        // An index outside 0..slots-1 stops the pass. The marks set so far remain, repeats gets
        // the count so far and gaps stays 0.
        if (x < 0 || x >= slots) {
            if (repeats != nullptr) *repeats = repeat_count;
            return kTimeIdInvalid;
        }
        if (marks[x] == kSlotGap) {
            marks[x] = kSlotOnce;
        } else {
            marks[x] = kSlotRepeated;
            ++repeat_count;
        }
        if (x < smallest) smallest = x;
        if (x > greatest) greatest = x;
    }
    // Example: slots 6 and indexes {2,2,4} mark slots 0 and 1 before, 2 repeated, 3 gap, 4 once
    // and 5 after. That gives repeats 1, gaps 1 and a result of -1.
    if (slots > 0) {
        const int64_t from = n > 0 ? smallest : 0;
        for (int64_t s = 0; s < (n > 0 ? smallest : slots); ++s) marks[s] = kSlotBefore;
        for (int64_t s = from; s < slots; ++s) {
            if (s > greatest)
                marks[s] = kSlotAfter;
            else if (marks[s] == kSlotGap)
                ++gap_count;
        }
    }
    if (repeats != nullptr) *repeats = repeat_count;
    if (gaps != nullptr) *gaps = gap_count;
    // Repeats take precedence over gaps in the result.
    return repeat_count > 0 ? -1 : gap_count > 0 ? 1 : 0;
}

}  // extern "C"
