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
#include "kalends/event_model.h"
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

// ---- Date placement, windows and shapes ----
//
// A date comes with its kind: 4 observation number (from 1), 8 date, 10
// datetime, 0 a value in the series' own units. Positions are observation
// indexes 0..n-1 or the markers -1 (cannot be computed), -2 (before the
// first observation), -3 (after the last), -4 (no base time ID).

// Position of a date on the series; *raw receives the raw index.
KALENDS_EXPORT int64_t date2pos(const double* date, int32_t kind, const SeriesSpan* span, int64_t* raw);
// raw + shift (in doubles, truncated) with its marker.
KALENDS_EXPORT int64_t shiftByObs(int64_t raw, int64_t n, int64_t* marker, double shift);
// Raw position of an event after the reference event's and its own shifts;
// the marker and the shifted date go out.
KALENDS_EXPORT int64_t ZTSEVCalcTimingObs(const EventItem* item, const EventItem* reference,
                                          const double* date, int32_t kind, const SeriesSpan* span,
                                          int64_t* marker, double* shifted);
// Window of a date under qualifiers, stepped in the pulse interval: first and
// last indexes (to the edges for counts of 0), raw indexes, and the first and
// last values when asked for. 0 or 15.
KALENDS_EXPORT int32_t ZTSEVCalcBegEnd(const EventQualifiers* q, const double* date, int32_t kind,
                                       const SeriesSpan* span, int64_t* first, int64_t* last,
                                       int64_t* first_raw, int64_t* last_raw, double* first_value,
                                       double* last_value);
// The same by observations: the date's position plus the shift; the counts
// only select whether a side runs to the edge. The two last arguments are not read.
KALENDS_EXPORT int32_t ZTSEVCalcBegEndObs(const EventQualifiers* q, const double* date, int32_t kind,
                                          const SeriesSpan* span, int64_t* first, int64_t* last,
                                          int64_t* first_raw, int64_t* last_raw, void* unused1,
                                          void* unused2);
// Shapes of one date combined into the column by the item's rule; 0, 15 (the
// date cannot be placed), or the status of the last write. A reference event
// is a user event named by a datekey (or null).
KALENDS_EXPORT int32_t ZTSEVDate2Shape(const double* date, int32_t kind, EventItem* item,
                                       EventItem* reference, const SeriesSpan* span, double* column);
KALENDS_EXPORT int32_t ZTSEVDate2Pulse(const double* date, int32_t kind, EventItem* item,
                                       EventItem* reference, const SeriesSpan* span, double* column);
KALENDS_EXPORT int32_t ZTSEVDate2PulseR(const double* date, int32_t kind, EventItem* item,
                                        EventItem* reference, const SeriesSpan* span, double* column);
KALENDS_EXPORT int32_t ZTSEVDate2Ramp(const double* date, int32_t kind, EventItem* item,
                                      EventItem* reference, const SeriesSpan* span, double* column);
KALENDS_EXPORT int32_t ZTSEVDate2TC(const double* date, int32_t kind, EventItem* item,
                                    EventItem* reference, const SeriesSpan* span, double* column);
// Power 1 LINEAR, 2 QUAD, 3 CUBIC.
KALENDS_EXPORT int32_t ZTSEVDate2PolyTerm(const double* date, int32_t kind, EventItem* item,
                                          EventItem* reference, int32_t power,
                                          const SeriesSpan* span, double* column);
// INVERSE (9) and LOG (10); 21 for another type.
KALENDS_EXPORT int32_t ZTSEVDate2ObsFunc(const double* date, int32_t kind, EventItem* item,
                                         EventItem* reference, const SeriesSpan* span, double* column);

}  // extern "C"
