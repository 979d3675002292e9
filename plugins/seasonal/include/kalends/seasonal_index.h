// Seasonal positions of runs of consecutive intervals, and the seasonal
// dummy row of one position.
#pragma once

#include <cstdint>

#include "kalends/abi.h"
#include "kalends/interval_types.h"

extern "C" {

// Start codes of zintscd and zintscd2 besides the position (>= 0) given to a
// 53rd week that collides with the next cycle's first week.
enum : int32_t {
    kScdMultiplied = -2,  // the cycle is the interval multiplied by the number of seasons
    kScdUnwrapped = -3,   // zintscd2: positions counted on without wrapping
};

// 0-based seasonal positions of the n intervals from the one holding x.
// *seasons: the number of seasons (below 0: take the cycle's). 0; 1 no usable
// cycle (positions 0); -1 the cycle cannot be computed.
KALENDS_EXPORT int32_t zintscd(const IntervalDescriptor* d, int32_t a, int32_t n, int32_t* positions,
                               int32_t* seasons, double x);
// zintscd on an extended record whose season may already be set.
KALENDS_EXPORT int32_t zintscd2(ExtendedIntervalDescriptor* e, int32_t a, int32_t n, int32_t* positions,
                                int32_t* seasons, double x);

// Seasonal dummy row of position j among s seasons (c: with intercept):
// s + c - 1 doubles. *fraction: share of the last week of a weekly year after
// the year's end (computed when missing).
KALENDS_EXPORT void zintscy(const IntervalDescriptor* d, int32_t j, int32_t s, int32_t c, double* row,
                            double* fraction, double x);

}  // extern "C"
