// The custom-interval check over the custom-interval layer. The layer loads
// no table, so every time ID that is not missing lies in no interval.
#include "custom_bridge.h"

#include "kalends/interval/custom_layer.h"
#include "kalends/shell.h"
#include "toolkit.h"

namespace kalends::timeid {

namespace {

// .M (beginning unknown) and .I (open end) are looked up like numbers.
bool usable(double x) {
    if (!is_missing(x)) return true;
    const uint64_t b = __builtin_bit_cast(uint64_t, x);
    return b == missing_bits('M') || b == missing_bits('I');
}

}  // namespace

int32_t check_custom_time_ids(CustomTimeIdRequest* request, const char* /*alignment*/, int64_t error_limit,
                              int64_t* absolute, int64_t* relative, int32_t* order_flags,
                              int32_t* bound_flags, int32_t* statuses, int64_t* count_after,
                              int64_t* count_before, double* first, double* last) {
    if (order_flags != nullptr) *order_flags = -1;
    if (bound_flags != nullptr) *bound_flags = -1;
    if (count_after != nullptr) *count_after = -1;
    if (count_before != nullptr) *count_before = -1;
    if (request == nullptr || request->count < 1) return kCustomNoTimeIds;
    if (request->time_ids == nullptr || request->interval.interval.code != kIntCustom) return -1;
    int64_t* indexes = absolute != nullptr ? absolute : relative;
    for (int64_t i = 0; indexes != nullptr && i < request->count; ++i) indexes[i] = -1;
    if (relative != nullptr && relative != indexes)
        for (int64_t i = 0; i < request->count; ++i) relative[i] = -1;
    if (order_flags != nullptr) *order_flags = 0;
    if (bound_flags != nullptr) *bound_flags = 0;

    // The layer hands out no table, so nothing can be looked up.
    CustomIntervalTable* table = nullptr;
    zcustLoad(&request->interval.interval, &table);
    zcintcReleaseRef(table);

    bool missing_seen = false, not_found = false;
    int64_t errors = 0;
    for (int64_t i = 0; i < request->count; ++i) {
        if (statuses != nullptr) statuses[i] = 10;
        if (bound_flags != nullptr) *bound_flags |= 10;
        if (usable(request->time_ids[i]))
            not_found = true;
        else
            missing_seen = true;
        if (error_limit != 0 && ++errors >= error_limit) break;
    }
    if (first != nullptr) *first = missing();
    if (last != nullptr) *last = missing();
    if (not_found) return -1;
    return missing_seen ? kCustomMissing : -1;
}

}  // namespace kalends::timeid
