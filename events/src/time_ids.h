// Time IDs of an event data set row given by a start, an end and an interval.
#pragma once

#include <cstdint>

#include "kalends/interval_types.h"

namespace kalends::events {

// The values i intervals of d after start at the same place of their interval
// (zintnx4 with SAME) for i = 0, 1, ... while they do not pass end, written to
// out (when not null) up to room values; their count. Nothing when start or
// end is missing or end lies before start.
int64_t aligned_time_ids(const IntervalDescriptor& d, double start, double end, double* out,
                         int64_t room);

}  // namespace kalends::events
