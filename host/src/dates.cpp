// Calendar arithmetic behind the date services: day counts from 1 January
// 1960 over 1 January 1582 .. 31 December 20000, Gregorian leap years except
// that years divisible by 4000 are common years.
#include <cmath>

#include "standin_impl.h"

namespace kalends::host {

namespace {

constexpr int64_t kDaysPer4000Years = 4000 * 365 + 1000 - 40 + 10 - 1;

// Days from 1 March of year 0 to 1 March of year y (y >= 0): every year has
// 365 days, and the leap day of year k (1 <= k <= y) lies before.
constexpr int64_t days_before_march_year(int64_t y) {
    return 365 * y + y / 4 - y / 100 + y / 400 - y / 4000;
}

// Day of the March-based year (0 = 1 March) of a month and day.
constexpr int64_t march_day(int32_t month, int32_t day) {
    const int64_t mp = (month + 9) % 12;  // March 0 .. February 11
    return (153 * mp + 2) / 5 + day - 1;
}

constexpr int64_t raw_day(int32_t year, int32_t month, int32_t day) {
    const int64_t y = month <= 2 ? year - 1 : year;
    return days_before_march_year(y) + march_day(month, day);
}

constexpr int64_t kEpoch = raw_day(1960, 1, 1);

}  // namespace

bool is_leap_year(int32_t year) {
    if (year % 4000 == 0) return false;
    if (year % 400 == 0) return true;
    if (year % 100 == 0) return false;
    return year % 4 == 0;
}

int32_t days_in_month(int32_t year, int32_t month) {
    static constexpr int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && is_leap_year(year)) return 29;
    return kLengths[month - 1];
}

std::optional<int32_t> day_from_civil(int32_t year, int32_t month, int32_t day) {
    if (year < 1582 || year > 20000 || month < 1 || month > 12) return std::nullopt;
    if (day < 1 || day > days_in_month(year, month)) return std::nullopt;
    return static_cast<int32_t>(raw_day(year, month, day) - kEpoch);
}

std::optional<Civil> civil_from_day(int64_t day) {
    if (day < kFirstDay || day > kLastDay) return std::nullopt;
    const int64_t z = day + kEpoch;  // days since 1 March of year 0
    // Estimate the March-based year from the mean year length, then correct it.
    int64_t y = z * 4000 / kDaysPer4000Years;
    while (days_before_march_year(y) > z) --y;
    while (days_before_march_year(y + 1) <= z) ++y;
    const int64_t doy = z - days_before_march_year(y);  // 0 = 1 March
    const int64_t mp = (5 * doy + 2) / 153;
    const auto d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    const auto m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    const auto yr = static_cast<int32_t>(y + (m <= 2 ? 1 : 0));
    return Civil{yr, m, d};
}

}  // namespace kalends::host
