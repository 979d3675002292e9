// The custom-interval layer: the entry points the interval routines call for
// interval code 65. Until custom intervals are registered through INTERVALDS,
// no name is registered and every lookup answers its failure result.
#pragma once

#include <cstdint>

#include "kalends/abi.h"
#include "kalends/interval_types.h"

extern "C" {

// 65 when the name (session text) is a registered custom interval, 0 when not,
// a negative status when the registry cannot be had.
KALENDS_EXPORT int32_t getcustomname(const char* name, int32_t length);

// Loads (or finds cached) the table of d's custom interval: 0 with a new
// reference in *table (null when the name has no registered entry), or a
// status word with bit 31 set.
KALENDS_EXPORT int32_t zcustLoad(const IntervalDescriptor* d, CustomIntervalTable** table);
// Drops one reference to a table; null is ignored.
KALENDS_EXPORT void zcintcReleaseRef(CustomIntervalTable* table);

// Format of a custom interval's BEGIN values: 0 or -1.
KALENDS_EXPORT int32_t customINTFMT(ExtendedIntervalDescriptor* d, char* name, int16_t* name_length,
                                    int16_t* width, int16_t* second_width);

// Stepping: BEGIN, END and SEASON of the interval n intervals from the one
// holding start; missing on failure.
KALENDS_EXPORT double customINTNX(ExtendedIntervalDescriptor* d, double start, double n);
KALENDS_EXPORT double customINTNXE(ExtendedIntervalDescriptor* d, double start, double n);
KALENDS_EXPORT double customINTINDEX(ExtendedIntervalDescriptor* d, double start, double n);
// BEGIN, END and SEASON of the interval before the one holding value; all missing on failure.
KALENDS_EXPORT void customINTNXBES(ExtendedIntervalDescriptor* d, double* begin, double* end,
                                   double* season, double value);
// Index of b's interval minus index of a's; missing on failure.
KALENDS_EXPORT double customINTCK(ExtendedIntervalDescriptor* d, double a, double b);
// Largest SEASON value; missing when there is none.
KALENDS_EXPORT double customINTSEAS(ExtendedIntervalDescriptor* d);
// Raw row holding value, or .B/.A/.H; missing on failure.
KALENDS_EXPORT double customFindRawIndexC(ExtendedIntervalDescriptor* d, int64_t* raw, double* begin,
                                          double* end, void* row_context, double value);

}  // extern "C"

extern "C" {

// Name of the INTERVALDS entry that a custom interval descriptor refers to
// (the interval name without multiplier and shift), copied into out (at most
// room characters, no NUL): its length, or 0 when no entry matches.
KALENDS_EXPORT int32_t customIntervalBaseName(const IntervalDescriptor* d, char* out, int32_t room);

}  // extern "C"
