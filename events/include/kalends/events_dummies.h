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

// ---- Datekey and periodic dates ----
//
// The dates are a block of the pool (null when there are none); the count,
// the kind of the values and a status go out: 0, 1 no pool, 13 not a
// datekey this routine expands, 22 no dates on this kind of series, -4 the
// series window cannot be computed, 15 (periodic dates) the date cannot be
// used, 12 / 24 (periodic dates) no series / period interval, or the status of
// a calendar routine.

// Dates of a datekey flag that can touch the series (all but custom seasons).
KALENDS_EXPORT double* ZTSEVDatekey2Dates(int64_t flag, const EventQualifiers* q,
                                          const SeriesSpan* span, int64_t* count, int32_t* kind,
                                          MemoryPool* pool, int32_t* status);
// Begins of the custom intervals whose SEASON is flag - 10000; the name is
// the datekey's (custom interval name, underscore, season).
KALENDS_EXPORT double* ZTSEVCustDatekey2Dates(int64_t flag, const EventQualifiers* q,
                                              const SeriesSpan* span, int64_t* count, int32_t* kind,
                                              MemoryPool* pool, DatekeyName name, int32_t* status);
// Week number and week year of a date, weeks starting on first_weekday (1
// Sunday); week 0 belongs to the previous year; keep53 0 makes a week 53
// week 1 of the next year. 0 or 15.
KALENDS_EXPORT int32_t zweekyr(int32_t first_weekday, double* week, double* year, int32_t keep53,
                               double date);
// Fractional week of a date counted from 1 January of its year + *year
// (*year receives that year). 0 or 15.
KALENDS_EXPORT int32_t weekfrac(int32_t first_weekday, double* week, double* year, double date);
// The repetitions of a date every period interval that can touch the series;
// *kind is the date's kind in and the repetitions' kind out.
KALENDS_EXPORT double* ZTSEVMakePeriodicDates(const SeriesSpan* span, const IntervalDescriptor* period,
                                              const EventQualifiers* q, int64_t* count,
                                              int32_t* kind, MemoryPool* pool, double date,
                                              int32_t* status);
// INTNX of *value by *n intervals of d, moving a start inside a gap between
// custom intervals to a neighbouring interval (direction 'N' next, 'P'
// previous). 0, 15 or -4; *n receives the intervals stepped for a custom d.
KALENDS_EXPORT int32_t IntnxNearestIndex(const IntervalDescriptor* d, const char* alignment,
                                         int32_t* mode, int32_t* direction, double* value, double* n);

// ---- Dummies by event class ----
//
// The column has one double per observation. Functions that take the address
// of the column pointer allocate the column from the pool when the pointer is
// null, and fill it with the missing value first.

// The column of any item (an event list or a datekey list holds it):
// SIMPLE, DATEKEY (0/1), COMB (members by the rule) and PREDEF items; other
// classes leave it missing. A nonzero code of a SIMPLE, DATEKEY or COMB item
// leaves an all-zero column.
KALENDS_EXPORT int32_t ZTSEVMakeDummy(EventList* list, EventItem* item, const SeriesSpan* span,
                                      double** column, MemoryPool* pool);
// SIMPLE and DATEKEY items; user events named by datekeys are looked up in datekeys.
KALENDS_EXPORT int32_t ZTSEVMakeSimpleDummy(EventItem* item, EventList* datekeys,
                                            const SeriesSpan* span, double** column,
                                            MemoryPool* pool);
// Shapes every date of a SIMPLE or DATEKEY item into an allocated column.
KALENDS_EXPORT int32_t ZTSEVMakeDummyFromDates(EventItem* item, EventList* datekeys,
                                               const SeriesSpan* span, double* column);
// Appends every date of a user event (its dates, repetitions and datekeys,
// recursively) with its kind to two arrays of the pool (start with null, 0,
// null). *zero is set to 0.
KALENDS_EXPORT int32_t ZTSEVDatesFromUserDatekey(EventItem* event, EventList* datekeys,
                                                 const SeriesSpan* span, MemoryPool* pool,
                                                 double** dates, int64_t* count, int32_t** kinds,
                                                 int32_t unused, int32_t* zero);
// PREDEF items (WEASTER).
KALENDS_EXPORT int32_t ZTSEVMakePredefDummy(EventItem* item, const SeriesSpan* span, double** column,
                                            MemoryPool* pool);

// ---- Groups, single dummies and outliers ----
//
// *pool is resolved with findpool (the caller's, the list's current pool or a
// new one). Codes out: 0, 2 no list, 3 not found, 10, 21 outlier type, 31
// wrong class, 32 unknown group, 33 the name is a group, 34 from a
// predefined group, and the codes of the routines called.

KALENDS_EXPORT RegMatrix* ZTSEVGetGroup(const char* group, EventList* list, const SeriesSpan* span,
                                        MemoryPool** pool, EventNameNode** members, int32_t* code);
KALENDS_EXPORT RegMatrix* ZTSEVGetRegMatrix(EventNameNode** members, EventList* list,
                                            const SeriesSpan* span, MemoryPool** pool, int32_t* code);
// Summary of a column: 10 when the count is below 1, else 0.
KALENDS_EXPORT int32_t ZTSEVDummyInfo(DummyInfo* info);
KALENDS_EXPORT DummyInfo* ZTSEVGetDummy(const char* name, EventList* list, const SeriesSpan* span,
                                        MemoryPool** pool, int32_t* code);
// An AO (1) or LS (2) column at a date; the outlier's name goes to name
// (at least 33 bytes).
KALENDS_EXPORT DummyInfo* ZTSEVGetOutlier(int32_t type, int32_t date_kind, char* name, EventList* list,
                                          const SeriesSpan* span, MemoryPool** pool, double date,
                                          int32_t* code);
KALENDS_EXPORT int32_t ZTSEVDeleteDummy(DummyInfo* info);
KALENDS_EXPORT int32_t ZTSEVDeleteRegmatrix(RegMatrix* matrix);

}  // extern "C"
