// Predefined holidays, Easter, the n-th weekday of a month, and the datekey
// name tables and recognisers.
//
// Dates are days from 1 January 1960 in doubles; a date that cannot be given
// is the ordinary missing value. Weekdays run 1 Sunday .. 7 Saturday.
#pragma once

#include <cstdint>

#include "kalends/abi.h"

extern "C" {

// ---- Tables ----

// Holiday names in upper case, blank-padded; row i (0-based) is code 20 + i.
KALENDS_EXPORT extern const char datekeyname[25][32];
KALENDS_EXPORT extern const int32_t datekeynamel[25];

// Seasonal intervals: {base, number of seasons, interval code}; season k of a
// row has the code base + k and is named by catalogue 883 message base + k.
KALENDS_EXPORT extern const int32_t intInfo[17][3];
// Base of the seasonal codes by interval code 0..65; -1 where there is none.
KALENDS_EXPORT extern const int32_t datekeySeasOffset[66];

// Outlier name prefixes, their lengths and codes, matched in this order.
KALENDS_EXPORT extern const char outl_name[6][8];
KALENDS_EXPORT extern const int32_t outl_namel[6];
KALENDS_EXPORT extern const int32_t outl_type[6];

// ---- Holidays ----

// Code 20..44 of a holiday name (matched whole, any case), or 0.
KALENDS_EXPORT int32_t zholnchk(const char* text, int32_t length);
// Date of a holiday in a year (two-digit years expand through the cutoff).
KALENDS_EXPORT double zholidat(uint32_t code, double year);
// zholnchk followed by zholidat.
KALENDS_EXPORT double zholiday(const char* text, int32_t length, double year);
// Date of the n-th weekday of a month; n of 5 or more means the last one.
KALENDS_EXPORT double znwdomon(int32_t weekday, double n, double month, double year);
// Date of Easter Sunday (years 1582..20000).
KALENDS_EXPORT double zeaster(double year);

// ---- Datekey names ----

// Seasonal code of a name, or 0; *interval_code receives the interval's code
// (1 OBS, 65 custom) on success.
KALENDS_EXPORT int32_t ZTSEVSeasNameChk(const char* text, int32_t length, int32_t* interval_code);
// N-th weekday code 9000..9419 of a name such as X1W2JANYR, or 0; each
// non-null out-parameter receives its value on success only.
KALENDS_EXPORT int32_t znwkdomnchk(const char* text, int32_t length, int32_t* n, int32_t* weekday,
                                   int32_t* month);
// Outlier code (101 AO, 102 LS, 105 TC, 111 TLS, 112 CBLS, 113 NLS) of a
// name, or 0 with *status 3. upper_case 0: the name may be in any case. The
// date, date kind (4 observation, 8 date, 10 datetime) and duration
// out-parameters may be null; status may not.
KALENDS_EXPORT int32_t zoutlnchk(const char* text, int32_t length, int32_t upper_case, double* date,
                                 int32_t* date_kind, int64_t* duration, int32_t* status);
// The date part of the rest of an outlier name: 11 when there is none, else
// the informat's status (*value missing when it does not read).
KALENDS_EXPORT int32_t ZTSEVExtractDateInfo(const char* text, int32_t length, double* value,
                                            int32_t* date_kind);
// The TLS duration after a date part of the given kind: 11 when there is
// none, else the informat's status.
KALENDS_EXPORT int32_t ZTSEVExtractDurInfo(const char* text, int32_t length, int32_t date_kind,
                                           double* value);

}  // extern "C"

#include <span>
#include <string_view>

namespace kalends::events {

// The predefined holiday names without their padding, in table order.
std::span<const std::string_view> holiday_words();

}  // namespace kalends::events
