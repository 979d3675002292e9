// Calendar arithmetic behind the date services: day counts from 1 January
// 1960 over 1 January 1582 .. 31 December 20000, Gregorian leap years except
// that years divisible by 4000 are common years.
//
// Both directions are closed form. Day counts are taken from 1 March of year
// 0 so that the leap day ends its (March-based) year; the host's calendar is
// the Gregorian one less one day per 4000 years, so a host day count maps to
// a Gregorian one by adding the leap days of the years 4000k dropped before it.
#include "standin_impl.h"

namespace kalends::host {

namespace {

constexpr uint32_t kDaysPer400Years = 146097;
constexpr uint32_t kDaysPer4000Years = 10 * kDaysPer400Years - 1;  // 1 March 4000k is day k x this

// Host days from 1 March of year 0 of a date with year >= 1: the Gregorian
// count less the leap days of the years 4000k up to the March-based year.
constexpr uint32_t raw_day(uint32_t year, uint32_t month, uint32_t day) {
    const bool early = month <= 2;  // January and February end the March-based year
    const uint32_t y = year - (early ? 1 : 0);
    const uint32_t m = early ? month + 12 : month;
    const uint32_t c = y / 100;
    const uint32_t gregorian = 1461 * y / 4 - c + c / 4 + (979 * m - 2919) / 32 + day - 1;
    return gregorian - y / 4000;
}

constexpr int64_t kEpoch = raw_day(1960, 1, 1);

static_assert(raw_day(4000, 3, 1) == kDaysPer4000Years);
static_assert(raw_day(4000, 3, 1) - raw_day(4000, 2, 28) == 1);
static_assert(raw_day(1582, 1, 1) - kEpoch == kFirstDay);
static_assert(raw_day(20000, 12, 31) - kEpoch == kLastDay);

constexpr int32_t kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

bool is_leap_year(int32_t year) {
    if (year % 4 != 0) return false;
    if (year % 100 != 0) return true;
    return year % 400 == 0 && year % 4000 != 0;
}

int32_t days_in_month(int32_t year, int32_t month) {
    if (month < 1 || month > 12) return 0;
    if (month == 2 && is_leap_year(year)) return 29;
    return kMonthLengths[month - 1];
}

std::optional<int32_t> day_from_civil(int32_t year, int32_t month, int32_t day) {
    if (year < 1582 || year > 20000 || month < 1 || month > 12 || day < 1) return std::nullopt;
    if (day > 28 && day > days_in_month(year, month)) return std::nullopt;
    const auto raw = static_cast<int64_t>(
        raw_day(static_cast<uint32_t>(year), static_cast<uint32_t>(month), static_cast<uint32_t>(day)));
    return static_cast<int32_t>(raw - kEpoch);
}

std::optional<Civil> civil_from_day(int64_t day) {
    if (day < kFirstDay || day > kLastDay) return std::nullopt;
    const auto z = static_cast<uint32_t>(day + kEpoch);  // host days since 1 March of year 0
    const uint32_t g = z + z / kDaysPer4000Years;        // the same day, Gregorian
    // Century, year of the century and day of the (March-based) year by
    // scaled divisions; the month and day from the day of the year.
    const uint32_t n1 = 4 * g + 3;
    const uint32_t century = n1 / kDaysPer400Years;
    const uint32_t n2 = (n1 % kDaysPer400Years) | 3;
    const uint64_t p2 = uint64_t{2939745} * n2;
    const auto year_of_century = static_cast<uint32_t>(p2 >> 32);
    const uint32_t doy = static_cast<uint32_t>(p2) / 2939745 / 4;  // 0 = 1 March
    const uint32_t n3 = 2141 * doy + 197913;
    const bool early = doy >= 306;  // January or February of the next calendar year
    const uint32_t month = (n3 >> 16) - (early ? 12 : 0);
    const uint32_t dom = (n3 & 0xFFFF) / 2141 + 1;
    const uint32_t year = 100 * century + year_of_century + (early ? 1 : 0);
    return Civil{static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(dom)};
}

}  // namespace kalends::host
