// Seasonality: default seasonal cycles, numbers of seasons, interval
// multiplication, and stepping and counting in a seasonal frame (52- and
// 53-week years, weeks and WEEKDAY patterns).
//
// Season records are ExtendedIntervalDescriptor records owned by the caller;
// these routines fill them and never allocate or free them.
#pragma once

#include <cstdint>

#include "kalends/abi.h"
#include "kalends/interval_types.h"

extern "C" {

// Flags of zintmult: mode (flags mod 4) 1 recomputes the season of the
// result, 2 carries the source's season with its multiplier scaled, 0 and 3
// carry it with the number of seasons divided; 16 prefers WEEK and the
// larger fitted interval in the refit; 4 suppresses folding of weekly
// multiples into years, 8 suppresses simplification and refit.
enum : int32_t {
    kMultRecompute = 1,
    kMultCarry = 2,
    kMultNoFold = 4,
    kMultNoRefit = 8,
    kMultPrefer = 16,
};

// Results of the seasonality routines.
enum : int32_t {
    kSeasonOk = 0,
    kSeasonNoCycle = 1,  // no cycle (season zeroed)
    kSeasonRefused = 2,  // a null argument, interval NONE, or a request that cannot be met
};

// Default seasonal cycle of an interval: the season interval in *season and
// the number of intervals per cycle in *count. 0, 1 no cycle (season zeroed),
// 2 a null argument or interval NONE.
KALENDS_EXPORT int32_t zintsea(const IntervalDescriptor* interval, IntervalDescriptor* season,
                               int32_t* count, double date);

// zintsea on record->interval with observation intervals answered (OBS<m>,
// one season) and 52 or 53 in *count on entry read as a request for WEEK or
// WEEKV. The whole season record is zero-filled before it is written.
KALENDS_EXPORT int32_t zintsea2(const ExtendedIntervalDescriptor* record,
                                ExtendedIntervalDescriptor* season, int32_t* count, double date);

// Number of record's intervals in the cycle of season that holds date: 0, or
// 1 (count 0) when the cycle bounds are no interval bounds.
KALENDS_EXPORT int32_t zintsea_calc_nseasons(ExtendedIntervalDescriptor* record,
                                             ExtendedIntervalDescriptor* season, int32_t* count,
                                             double date);

// Sets record's season interval (into record->season when it has one) and
// number of seasons from a requested season name (name_record's interval
// name; may be record->season itself) and/or a requested count (null or
// below 1: none). 0, 1 no cycle, 2 a null record or a request that
// contradicts the cycle.
KALENDS_EXPORT int32_t zintsea_set(ExtendedIntervalDescriptor* record,
                                   const ExtendedIntervalDescriptor* name_record,
                                   const int32_t* requested, double date);

// target = source multiplied by k, with seasonality per flags (kMult*).
// 0; 2 for a null record or a multiple that cannot be built (target cleared
// but for its season pointer).
KALENDS_EXPORT int32_t zintmult(const ExtendedIntervalDescriptor* source, int32_t k,
                                ExtendedIntervalDescriptor* target, int32_t flags);

// Beginning of the interval n steps from the one holding start, in record's
// seasonal frame (other: a second interval it pairs with, or null). The
// record's own season record may receive its default season.
KALENDS_EXPORT double zintnx_seas(ExtendedIntervalDescriptor* record,
                                  const ExtendedIntervalDescriptor* other, double start, double n);

// Number of intervals from a to b in record's seasonal frame.
KALENDS_EXPORT double zintck_seas(ExtendedIntervalDescriptor* record,
                                  const ExtendedIntervalDescriptor* other, double a, double b);

}  // extern "C"
