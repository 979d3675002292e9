// Interval nesting, guessing and fitting.
#pragma once

#include <cstdint>

#include "kalends/abi.h"
#include "kalends/interval_types.h"

extern "C" {

// What zintget and zintfit report besides the interval: its default seasonal
// cycle and its default display format. Zeroed at entry, filled on success.
struct IntervalGuessInfo {
    IntervalDescriptor season;  // the default seasonal cycle
    int32_t nseasons;           // intervals per cycle
    int16_t long_width;         // long width of the default format
    int16_t format_name_length;
    char format_name[16];       // not NUL-terminated
};

// Results of zintget and zintfit.
enum : int32_t {
    kFitOk = 0,         // an interval fits
    kFitNone = 1,       // none does (or zintfit's units letter is unknown)
    kFitMissing = 2,    // a value is missing
    kFitNotRising = 3,  // the values do not increase by a whole unit, or are out of range
};

// How interval b nests in interval a: 0 the same; n >= 2 every a interval holds
// n b intervals, -n the reverse; 1 / -1 a whole but varying number; .M lengths
// no whole multiples, .S shifts apart, .B families not comparable, .W WEEKDAY
// patterns that cannot be reconciled, .E unexpected codes; the ordinary missing
// value when there is no answer.
KALENDS_EXPORT double zintc(const IntervalDescriptor* a, const IntervalDescriptor* b);

// The interval for which x1, x2, x3 are consecutive interval points. info may be null.
KALENDS_EXPORT int32_t zintget(IntervalDescriptor* d, IntervalGuessInfo* info, double x1, double x2,
                               double x3);

// The interval that takes a to b in one step. units points to 'd' (dates), 's'
// (datetimes) or 'o' (observation numbers). info may be null.
KALENDS_EXPORT int32_t zintfit(const char* units, IntervalDescriptor* d, IntervalGuessInfo* info, double a,
                               double b);

}  // extern "C"

namespace kalends::interval {

// zintget for values whose kind the caller knows from their variable: units
// 'd' guesses among date intervals only, 's' among datetime intervals only;
// any other letter leaves it to the values' magnitude, as zintget does.
int32_t guess_of_kind(IntervalDescriptor* d, IntervalGuessInfo* info, double x1, double x2, double x3, char units);

}  // namespace kalends::interval
