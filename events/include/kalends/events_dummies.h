// Dummy regressors of events over a series: combination rules, date
// placement and windows, the shapes, datekey and periodic dates, aligned
// stepping for event time IDs, dummies by event class, and groups, single
// dummies and outliers.
//
// Result codes: 0 done, 1 no pool, 2 no list, 3 name not found, 10 a series
// without observations, 13 a user event named by a datekey is undefined,
// 14 bad rule, 15 a date that cannot be placed, 16 no dates and no datekeys,
// 21 bad event type, 22 no dates on this kind of series, 31 wrong event class.
#pragma once

#include <cstdint>

#include "kalends/abi.h"
#include "kalends/interval_types.h"

extern "C" {

// ---- Combination rules (1 ADD .. 8 OR) ----

// Writes the rule's text blank-padded into 32 bytes ("." for a bad code);
// its length.
KALENDS_EXPORT int32_t ZTSEVRuleFlag2Char(int32_t rule, char* text);
// a and b combined by the rule; a missing value gives the other one.
KALENDS_EXPORT double ZTSEVValueFromRule(int32_t rule, int32_t* status, double a, double b);
// out[i] = rule(a[i], b[i]); out may be a or b. 0, or 14 (nothing written).
KALENDS_EXPORT int32_t ZTSEVCombDummyFromRule(const double* a, const double* b, double* out,
                                              int64_t count, int32_t rule);

// ---- Aligned stepping ----

// INTNX of d by n intervals from start with the alignment's first letter
// (B, E, M, S; anything else B).
KALENDS_EXPORT double zintnx4(const IntervalDescriptor* d, const char* alignment, double start,
                              double n);

// ---- Powers ----

// x to the power y: *status 0, 1 overflow (missing), 2 undefined (missing),
// 3 zero to a power that is not positive (missing).
KALENDS_EXPORT double zpower(int32_t* status, double x, double y);
// Writes value x phi^(exponent x sign) through the rule from *index to last
// (cut to n - 1), advancing *index and *exponent; 10 when there is nothing to
// write, else the status of the last write.
KALENDS_EXPORT int32_t ZTSEVDummyTCValues(double* column, int64_t n, int64_t* index, int64_t last,
                                          int64_t* exponent, int32_t rule, double value,
                                          double phi, int32_t sign);

}  // extern "C"
