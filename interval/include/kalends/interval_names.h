// Interval names, construction, default formats and the year check.
#pragma once

#include <cstdint>

#include "kalends/abi.h"
#include "kalends/interval_types.h"

extern "C" {

// Result codes of zintstr.
enum : int32_t {
    kNameOk = 0,
    kNameBadMultiplier = 1,
    kNameBadShift = 2,
    kNameBadLength = 101,
    kNameSyntax = 102,
    kNameUnknown = 103,
    kNameNull = 1001,
    kNameCustomUnusable = -1,
};

// Room a caller gives zintfmt and its kin for the format name (custom
// intervals may have format names of up to 32 characters).
constexpr int32_t kFormatNameRoom = 32;

// Parses an interval name (length < 0: NUL-terminated) into *out.
KALENDS_EXPORT int32_t zintstr(const char* name, int32_t length, IntervalDescriptor* out);
// Interval code of an upper-case base name or alias, or -1.
KALENDS_EXPORT int32_t getname(const char* name, int32_t length);

// Upper-case base name of d's code (DT-prefixed for codes above 20 with units 's'), no NUL.
KALENDS_EXPORT int32_t zintbase(char* out, int32_t* length, const IntervalDescriptor* d);
// Canonical name of d. *capacity_length: buffer capacity in, name length out.
// 0, 101 when the name and its NUL do not fit, 1001 for a null pointer.
KALENDS_EXPORT int32_t zinti2s(char* buffer, int32_t* capacity_length, const IntervalDescriptor* d);
// Descriptor of a plain interval code; 1 for a code without a plain base name.
KALENDS_EXPORT int32_t zintic(int32_t code, IntervalDescriptor* out);
// Descriptor of code with multiplier (0 = 1) and 1-based shift (0 = none).
KALENDS_EXPORT int32_t zinticms(int32_t code, int32_t multiplier, int32_t shift, IntervalDescriptor* out);
// Folds multiples of retail months, quarters and ISO weeks into the larger interval.
KALENDS_EXPORT int32_t zintrsimp(ExtendedIntervalDescriptor* ext);
// Default shift interval of d; 2 (out cleared) when there is none.
KALENDS_EXPORT int32_t zintshft(const IntervalDescriptor* d, IntervalDescriptor* out);

// Default display format of an interval: name (no NUL, at most kFormatNameRoom
// characters), its length, long and short width.
KALENDS_EXPORT int32_t zintfmt(const IntervalDescriptor* d, char* name, int16_t* name_length,
                               int16_t* long_width, int16_t* short_width);
KALENDS_EXPORT int32_t zintfmm(const IntervalDescriptor* d, char* name, int16_t* name_length,
                               int16_t* long_width, int16_t* short_width, double x);
KALENDS_EXPORT int32_t zintfmp(const IntervalDescriptor* d, char* name, int16_t* name_length,
                               int16_t* long_width, int16_t* short_width, double a, double b);
KALENDS_EXPORT int32_t zintfmd(const IntervalDescriptor* d, char* name, int16_t* name_length,
                               int16_t* long_width, int16_t* short_width);
// Category of a format name in the format catalogue: 4 num, 8 date, 9 time,
// 10 datetime, 0 other, -1 not in the catalogue.
KALENDS_EXPORT int32_t zfmttype(const char* name, int32_t length);
// Units letter of a format name ('o', 'd', 's') or 0.
KALENDS_EXPORT int32_t zfmtunits(const char* name, int32_t length);

// Results of the year check.
enum : int32_t { kYearUsable = 0, kYearUnusable = 1, kYearMissing = 2 };

// Year check: kYear*. Mode 0 rejects two-digit years, 1 expands and writes
// back, others expand without writing back.
KALENDS_EXPORT int32_t zyrcheck(double* year, int32_t mode);

}  // extern "C"
