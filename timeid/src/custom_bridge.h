// The time-ID check against a custom interval, as the time-ID mapping calls
// it: the interval engine's zintctid.
#pragma once

#include <cstdint>

#include "kalends/interval/custom_layer.h"

namespace kalends::timeid {

using ::CustomTimeIdRequest;

// Results of the custom-interval check.
constexpr int32_t kCustomMissing = 128;
constexpr int32_t kCustomNoTimeIds = 0x8000;
constexpr int32_t kCustomOverflow = -3;

// The custom-interval check with the engine's arguments: 0, -1 (not custom,
// no array, or a value in no interval), 128 (a missing value), -3, 0x8000.
int32_t check_custom_time_ids(CustomTimeIdRequest* request, const char* alignment, int64_t error_limit,
                              int64_t* absolute, int64_t* relative, int32_t* order_flags,
                              int32_t* bound_flags, int32_t* statuses, int64_t* count_after,
                              int64_t* count_before, double* first, double* last);

}  // namespace kalends::timeid
