// The custom-interval check of the time-ID mapping: the interval engine's.
#include "custom_bridge.h"

namespace kalends::timeid {

// Every argument is forwarded unchanged, and the engine's result is returned as is.
int32_t check_custom_time_ids(CustomTimeIdRequest* request, const char* alignment, int64_t error_limit,
                              int64_t* absolute, int64_t* relative, int32_t* order_flags,
                              int32_t* bound_flags, int32_t* statuses, int64_t* count_after,
                              int64_t* count_before, double* first, double* last) {
    // No result is translated here; custom_indexes in indexes.cpp maps these codes to the index
    // failures.
    return zintctid(request, alignment, error_limit, absolute, relative, order_flags, bound_flags, statuses,
                    count_after, count_before, first, last);
}

}  // namespace kalends::timeid
