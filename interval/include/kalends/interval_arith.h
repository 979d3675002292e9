// Interval arithmetic: stepping (INTNX), alignment, counting (INTCK), week
// dates, Sunday-based week-years, retail calendars and the actual/actual count.
//
// Dates are days from 1 January 1960, datetimes seconds from its midnight.
// Every failure answers the ordinary missing value unless said otherwise.
#pragma once

#include <cstdint>

#include "kalends/abi.h"
#include "kalends/interval_types.h"

extern "C" {

// Beginning of the interval n intervals after (n < 0: before) the one holding start.
KALENDS_EXPORT double zintnx2(const IntervalDescriptor* d, double start, double n);
// zintnx2 with an alignment read by its first character: "E" end, "M" middle,
// "S" same place (in units of the shift interval), anything else the beginning.
// A shift interval given with code 0 receives the interval's default one;
// null means the default.
KALENDS_EXPORT double zintnx3(const IntervalDescriptor* d, const char* alignment,
                              IntervalDescriptor* shift_interval, double start, double n);
// Interval boundaries crossed from a to b (discrete count).
KALENDS_EXPORT double zintck2(const IntervalDescriptor* d, double a, double b);
// Whole intervals from a to b measured from a (continuous count).
KALENDS_EXPORT double zintck3(const IntervalDescriptor* d, double a, double b);

// Year, week and weekday of a date. Scheme "U": Sunday weeks counted from the
// first Sunday (weekday 1 Sunday), "W": the same with Monday, "V": ISO 8601
// (weekday 1 Monday). U and W weeks are real quotients whose integer part is
// the week. The flag has no effect. 0, or nonzero for an unknown scheme or a
// date the calendar cannot split (outputs -1 where unknown).
KALENDS_EXPORT int32_t zidywdd(const char* scheme, int32_t flag, double* year, double* week,
                               double* weekday, double date);
// Date of an ISO week date (weekday 1 Monday); out-of-range weeks and weekdays extrapolate.
KALENDS_EXPORT double ziddywd(int32_t year, int32_t week, int32_t weekday);
// Date of a Sunday-based week-year date (weekday 1 Sunday; week 1 holds 4 January).
KALENDS_EXPORT double ziddywds(int32_t year, int32_t week, int32_t weekday);
// Start of the Sunday-based week-year holding date; its year and the next start.
KALENDS_EXPORT double zintyrse(int32_t* year, double* next_start, double date);
// Sunday-based week-year, week and weekday (1 Sunday) of a date. Mode 1: a
// week 53 is week 1 of the next week-year; mode 52: it joins week 52.
KALENDS_EXPORT int32_t zidywdds(int32_t mode, double* year, double* week, double* weekday,
                                double date);
// Retail (pattern 445, 454, 544) or ordinary (pattern 0) month, day and year
// of a date: 0, -2 for another pattern (only the year set), or the status of
// a failed split.
KALENDS_EXPORT int32_t zidmdydf(int32_t* month, int32_t* day, int32_t* year, int32_t pattern,
                                double date);
// Actual days from the first date to the second and the actual/actual year
// fraction (Gregorian leap years); a first date after the second gives both negated.
KALENDS_EXPORT void diff_actact(int32_t month1, int32_t day1, int32_t year1, int32_t month2,
                                int32_t day2, int32_t year2, int64_t* days, double* fraction);

}  // extern "C"
