// Time-ID analysis and order statistics: guessing and checking the interval
// of time IDs, time IDs to interval indexes, accumulation into slots, series
// statistics and multiple order-statistic selection.
#pragma once

#include <cstdint>

#include "kalends/abi.h"
#include "kalends/interval_fit.h"
#include "kalends/interval_types.h"

extern "C" {

// Result of a routine called with a null array, a count or window that is
// not positive, or another argument it cannot use.
constexpr int32_t kTimeIdInvalid = -99;

// ---- Guessing and checking the interval of time IDs ----

// Results of the guess and check routines.
enum : int32_t {
    kTimeIdFits = 0,            // every step is exactly one interval
    kTimeIdGaps = 1,            // every step at least one interval, some more
    kTimeIdNoFit = 2,           // same interval twice, not a working day, or no guess
    kTimeIdMissing = 10,        // a missing time ID or an uncountable step
    kTimeIdDecreasing = 20,     // a time ID below the one before it
    kTimeIdRepeated = 21,       // a time ID equal to the one before it
    kTimeIdTooFew = 30,         // fewer than three time IDs (guess)
    kTimeIdBadDataSetName = 102,
    kTimeIdCannotOpen = 103,
    kTimeIdBadVariable = 104,
    kTimeIdNotNumeric = 105,
    kTimeIdReadFailed = 106,
};

// First and last time ID read by the data-set check routines.
struct TimeIdRange {
    double first;
    double last;
};

// Guess (zintdg*) or check (zintdc*) the interval of time IDs given as an
// array, as variable `variable` of an open data set (made active for
// transfer by the caller), or as a variable of the data set libref.member.
KALENDS_EXPORT int32_t zintdgv(const double* values, int64_t n, IntervalDescriptor* out,
                               IntervalGuessInfo* info);
KALENDS_EXPORT int32_t zintdcv(const double* values, int64_t n, const IntervalDescriptor* interval);
KALENDS_EXPORT int32_t zintdgp(void* data_set, int32_t variable, IntervalDescriptor* out,
                               IntervalGuessInfo* info);
KALENDS_EXPORT int32_t zintdcp(void* data_set, int32_t variable, const IntervalDescriptor* interval,
                               TimeIdRange* range);
KALENDS_EXPORT int32_t zintdgd(const char* data_set_name, int32_t name_length, const char* variable_name,
                               int32_t variable_length, IntervalDescriptor* out, IntervalGuessInfo* info);
KALENDS_EXPORT int32_t zintdcd(const char* data_set_name, int32_t name_length, const char* variable_name,
                               int32_t variable_length, const IntervalDescriptor* interval,
                               TimeIdRange* range);

// ---- Time IDs to interval indexes ----

// Order classes of zinttip2 (a nonzero known class is returned in their place).
enum : int32_t {
    kOrderIncreasing = 1,
    kOrderNonDecreasing = 2,
    kOrderDecreases = 3,
};
// Failures of zinttip2.
enum : int32_t {
    kIndexMissing = -1,
    kIndexOutOfRange = -2,
    kIndexOverflow = -3,
    kIndexNoCustomInterval = -5,
};

// Interval index of every time ID counted from the interval of base (missing:
// the first aligned time ID); first, last and the largest index may be null.
KALENDS_EXPORT int32_t zinttip2(const IntervalDescriptor* interval, const char* alignment, double* time_ids,
                                int64_t n, int32_t known_order, int64_t* indexes, double base,
                                int64_t* largest, double* first, double* last);

// Slot marks of zinttic2.
enum : uint8_t {
    kSlotGap = 0,
    kSlotOnce = 1,
    kSlotRepeated = 2,
    kSlotBefore = 3,
    kSlotAfter = 4,
};
// Marks the slots 0..slots-1 that the indexes reach (marks all 0 on entry).
KALENDS_EXPORT int32_t zinttic2(const int64_t* indexes, int64_t n, int64_t slots, uint8_t* marks,
                                int64_t* repeats, int64_t* gaps);

// ---- Accumulating observations into slots ----

enum SlotMethod : int32_t {
    SLOT_SUM = 1,
    SLOT_MEAN = 2,
    SLOT_FIRST = 3,
    SLOT_LAST = 4,
    SLOT_MIN = 5,
    SLOT_MAX = 6,
    SLOT_MEDIAN = 7,
    SLOT_STD = 8,
    SLOT_USS = 9,
    SLOT_CSS = 10,
    SLOT_NOBS = 11,
    SLOT_N = 12,
    SLOT_NMISS = 13,
};

enum FillMethod : int32_t {
    FILL_CONSTANT = 1,
    FILL_MEAN = 2,
    FILL_FIRST = 3,
    FILL_LAST = 4,
    FILL_MIN = 5,
    FILL_MAX = 6,
    FILL_MEDIAN = 7,
    FILL_PREVIOUS = 9,
    FILL_NEXT = 10,
};

// One value per slot start..start+n-1 and variable: the cell of window
// position p = slot - start and variable v is output[p * nvars + v] with
// layout 0, output[v * n + p] otherwise (n * nvars cells either way).
// 0, -99 invalid arguments, -1 no scratch memory, -2 overflow.
KALENDS_EXPORT int32_t zinttim2(const int64_t* slots, int64_t nobs, const double* values, int32_t nvars,
                                int64_t start, int64_t n, int32_t layout, int32_t method, double* output);
// One observation of zinttim2; stride is the distance between variables'
// cells with a nonzero layout. -1 overflow, 0 or 1 (a missing value seen).
KALENDS_EXPORT int32_t zinttia2(int64_t slot, int64_t stride, const double* row, int32_t nvars, int64_t start,
                                int64_t n, int32_t layout, int32_t method, double* output, double* squares,
                                int64_t* counts);
// Fills the missing values of a series. 0, 1 no non-missing value,
// -1 invalid arguments, -2 no scratch memory.
KALENDS_EXPORT int32_t zinttis2(const double* values, int64_t n, int32_t method, double* output,
                                double* replacement, int64_t* replaced, double constant);

// ---- Guessing the interval of a series ----

// Candidate intervals of a series, best first: their number, -1 fewer than
// three time IDs or no scratch memory, -2 a missing time ID, -3 a time ID
// outside the day range under a date interval.
KALENDS_EXPORT int32_t zinttiu2(const double* time_ids, int64_t n, int32_t same_interval, int32_t triples,
                                IntervalDescriptor* candidates);
KALENDS_EXPORT int32_t zinttig2(const double* time_ids, int64_t n, int32_t same_interval, int32_t triples,
                                IntervalDescriptor* candidates);

// ---- Series statistics ----

struct SeriesStatistics {
    int64_t obsCount;
    int64_t nonMissingCount;
    int64_t missingCount;
    int64_t largeCount;
    double minimum;
    double maximum;
    double range;
    double sum;
    double mean;
    double uss;
    double css;
    double variance;
    double stdDev;
    double median;
    uint8_t sumOverflow;
    uint8_t ussOverflow;
    uint8_t medianStatus;
};

// One record per slot start..start+n-1 (records indexed by absolute slot);
// the number of slots with a problem, or -99.
KALENDS_EXPORT int64_t zinttts2(const double* values, const int64_t* slots, int64_t nobs, int64_t start,
                                int64_t n, int32_t unsorted, double* scratch, SeriesStatistics* records);
// One record per season of the slots start..start+n-1; the number of
// seasons with a problem, or -99.
KALENDS_EXPORT int32_t zinttss2(const double* values, const int64_t* slots, int64_t nobs, int64_t start,
                                int64_t n, int32_t nseasons, const int32_t* season_of_slot, double* scratch,
                                SeriesStatistics* records);
// The records combined into one. 0, -1 no value or a sum overflowed, -2 sum
// too large for the corrected sum of squares, -99.
KALENDS_EXPORT int32_t zinttgs2(const SeriesStatistics* records, int64_t count, SeriesStatistics* out,
                                double median);
// Median of the non-missing values. 0, -1 none, -99, or a selection failure.
KALENDS_EXPORT int32_t zinttms2(int64_t n, double* values, double* scratch, double* out);

// ---- Multiple order-statistic selection ----

// Values of the given (0-based, non-decreasing) ranks and the values after
// them; values, weights and records are permuted together. 0, -1 invalid
// arguments, -2 weights summing to 1e-12 or less.
KALENDS_EXPORT int32_t zqpsort(int64_t n, double* values, double* weights, int32_t k, const double* ranks,
                               double* out, double* next, void* records, int32_t record_size, void* scratch);
KALENDS_EXPORT int32_t zqpsort_qornobs(int64_t n, double* values, double* weights, int32_t k,
                                       const double* ranks, double* out, double* next, void* records,
                                       int32_t record_size, void* scratch);

}  // extern "C"

namespace kalends::timeid {

// zintdgd and zinttiu2 for time IDs whose kind the caller knows from their
// variable's format: units 'd' guesses among date intervals only, 's' among
// datetime intervals only, any other letter as the exported routines do.
int32_t guess_variable_of_kind(const char* data_set_name, int32_t name_length, const char* variable_name,
                               int32_t variable_length, IntervalDescriptor* out, IntervalGuessInfo* info,
                               char units);
int32_t guess_series_of_kind(const double* time_ids, int64_t n, int32_t same_interval, int32_t triples,
                             IntervalDescriptor* candidates, char units);

}  // namespace kalends::timeid
