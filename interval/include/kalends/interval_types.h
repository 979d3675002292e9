// The interval records shared by every interval routine.
#pragma once

#include <cstdint>

#include "kalends/abi.h"

extern "C" {

// Interval codes.
enum : uint8_t {
    kIntNone = 0, kIntObs = 1, kIntSecond = 10, kIntMinute = 15, kIntHour = 20, kIntDay = 25,
    kIntWeekday = 27, kIntWeek = 30, kIntWeekV = 31, kIntTenday = 35, kIntSemimonth = 40,
    kIntMonth = 45, kIntR445Mon = 46, kIntR454Mon = 47, kIntR544Mon = 48, kIntQtr = 50,
    kIntR445Qtr = 51, kIntR454Qtr = 52, kIntR544Qtr = 53, kIntSemiyear = 55, kIntYear = 60,
    kIntR445Yr = 61, kIntR454Yr = 62, kIntR544Yr = 63, kIntYearV = 64, kIntCustom = 65,
};

struct IntervalDescriptor {
    char units;              // 'd' days, 's' seconds, 'o' observations, 'u' undefined
    uint8_t code;
    int32_t multiplier;      // 1 when not given
    int32_t shift;           // 0-based
    uint8_t working_days;    // WEEKDAY only
    uint8_t weekend[7];      // WEEKDAY only, Sunday first
    char name[22];           // as written, NUL padded
    int16_t name_length;     // 1..21
    uint8_t reserved[8];
};

struct CustomIntervalTable;

struct ExtendedIntervalDescriptor {
    IntervalDescriptor interval;
    CustomIntervalTable* custom_table;       // released with zcintcReleaseRef when set
    uint64_t reserved;
    int16_t refit_width;
    int16_t refit_name_length;
    char refit_name[9];
    int32_t nseasons;                        // 0 = not yet known
    ExtendedIntervalDescriptor* season;      // owned by the record's owner
};

}  // extern "C"
