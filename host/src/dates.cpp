// The date services (vectors 40 and 164) and the calendar arithmetic behind
// them: day counts from 1 January 1960 over 1 January 1582 .. 31 December
// 20000, Gregorian leap years except that years divisible by 4000 are common.
//
// Both directions are closed form. Day counts are taken from 1 March of year
// 0 so that the leap day ends its (March-based) year; the host's calendar is
// the Gregorian one less one day per 4000 years, so a host day count maps to
// a Gregorian one by adding the leap days of the years 4000k dropped before it.
// The services sit on every interval step: no allocation, no lookups.
#include <bit>
#include <cmath>
#include <cstdint>

#include "kalends/calendar_limits.h"
#include "kalends/shell.h"
#include "slots.h"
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

constexpr int32_t kEpoch = static_cast<int32_t>(raw_day(1960, 1, 1));

static_assert(raw_day(4000, 3, 1) == kDaysPer4000Years);
static_assert(raw_day(4000, 3, 1) - raw_day(4000, 2, 28) == 1);
static_assert(static_cast<int32_t>(raw_day(1582, 1, 1)) - kEpoch == kFirstDay);
static_assert(static_cast<int32_t>(raw_day(20000, 12, 31)) - kEpoch == kLastDay);

// Host days since 1 March of year 0 of the last day of the range, plus one.
constexpr uint32_t kRawEnd = raw_day(20000, 12, 31) + 1;

// x / D for 0 <= x < kRawEnd by one multiplication: with M = 2^k / D + 1,
// x * M / 2^k exceeds x / D by less than 1 / D while x * (M * D - 2^k) < 2^k.
template <uint32_t D>
constexpr uint32_t divide(uint32_t x) {
    constexpr int kShift = 32 + std::bit_width(D);
    constexpr uint64_t kMagic = (uint64_t{1} << kShift) / D + 1;
    static_assert(uint64_t{kRawEnd} * (kMagic * D - (uint64_t{1} << kShift)) < (uint64_t{1} << kShift));
    static_assert(kMagic <= UINT64_MAX / kRawEnd);  // x * M does not wrap
    return static_cast<uint32_t>((x * kMagic) >> kShift);
}

constexpr int32_t kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Day count of a date; false when the date is not one of the range.
constexpr bool day_number(int32_t year, int32_t month, int32_t day, int32_t* out) {
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1) return false;
    if (day > 28 && day > (month == 2 && is_leap_year(year) ? 29 : kMonthLengths[month - 1])) return false;
    *out = static_cast<int32_t>(
               raw_day(static_cast<uint32_t>(year), static_cast<uint32_t>(month), static_cast<uint32_t>(day))) -
           kEpoch;
    return true;
}

// Date of a day count in kFirstDay..kLastDay.
constexpr Civil civil(int32_t day) {
    const auto z = static_cast<uint32_t>(day + kEpoch);  // host days since 1 March of year 0
    uint32_t g = z;                                       // the same day, Gregorian
    if (z >= kDaysPer4000Years) [[unlikely]] g += divide<kDaysPer4000Years>(z);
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

static_assert(civil(0).year == 1960 && civil(0).month == 1 && civil(0).day == 1);
static_assert(civil(kFirstDay).year == 1582 && civil(kLastDay).year == 20000 && civil(kLastDay).day == 31);
static_assert(civil(745153).month == 2 && civil(745153).day == 28 && civil(745154).month == 3);  // 4000

// The day of a date value (floored); false outside the range, NaN included.
// A whole date, the usual case, is taken as converted (a branch rather than
// a fix-up that the calendar arithmetic would wait for).
inline bool day_of(double date, int32_t* day) {
    if (!(date >= kFirstDay && date < static_cast<double>(kLastDay) + 1.0)) return false;
    const auto t = static_cast<int32_t>(date);
    if (static_cast<double>(t) == date) [[likely]] {
        *day = t;
    } else {
        *day = static_cast<int32_t>(std::floor(date));
    }
    return true;
}

// ---- The services ----

double date_value(int32_t month, int32_t day, int32_t year) {
    int32_t d = 0;
    return day_number(year, month, day, &d) ? static_cast<double>(d) : missing_value();
}

double ziddmdy(int32_t month, int32_t day, int32_t year) { return date_value(month, day, year); }

int32_t zidmdyd(int32_t* month, int32_t* day, int32_t* year, double date) {
    int32_t d = 0;
    if (!day_of(date, &d)) return kStatusFailed;
    const Civil c = civil(d);
    if (month != nullptr) *month = c.month;
    if (day != nullptr) *day = c.day;
    if (year != nullptr) *year = c.year;
    return 0;
}

double zmdy(double month, double day, double year) {
    return date_value(trunc32(month), trunc32(day), trunc32(year));
}

double zmonth(double date) {
    int32_t d = 0;
    return day_of(date, &d) ? civil(d).month : missing_value();
}

double zyear(double date) {
    int32_t d = 0;
    return day_of(date, &d) ? civil(d).year : missing_value();
}

double zwekday(double date) {
    int32_t d = 0;
    if (!day_of(date, &d)) return missing_value();
    // Day 0 (1 January 1960) is a Friday (kEpochWeekday, weekday 6); the
    // offset is a multiple of 7 that keeps every day of the range positive.
    constexpr int32_t kOffset = 7 * 20000;
    static_assert(kFirstDay + kOffset >= 0 && kLastDay + kOffset + kEpochWeekday < kRawEnd);
    const auto x = static_cast<uint32_t>(d + kOffset + kEpochWeekday);
    const uint32_t w = x - 7 * divide<7>(x);
    return static_cast<double>(w + 1);
}

double ztimprt(double datetime) {
    if (!std::isfinite(datetime)) return missing_value();
    double r = std::fmod(datetime, 86400.0);
    if (r < 0) r += 86400.0;
    if (r >= 86400.0) r = 0.0;
    return r;
}

}  // namespace

int32_t days_in_month(int32_t year, int32_t month) {
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : kMonthLengths[month - 1];
}

std::optional<int32_t> day_from_civil(int32_t year, int32_t month, int32_t day) {
    int32_t d = 0;
    if (!day_number(year, month, day, &d)) return std::nullopt;
    return d;
}

std::optional<Civil> civil_from_day(int64_t day) {
    if (day < kFirstDay || day > kLastDay) return std::nullopt;
    return civil(static_cast<int32_t>(day));
}

void install_date_services(StandIn::Impl& impl) {
    KALENDS_INSTALL(impl, ziddmdy, &ziddmdy);
    KALENDS_INSTALL(impl, zidmdyd, &zidmdyd);
    KALENDS_INSTALL(impl, zmdy, &zmdy);
    KALENDS_INSTALL(impl, zmonth, &zmonth);
    KALENDS_INSTALL(impl, ztimprt, &ztimprt);
    KALENDS_INSTALL(impl, zwekday, &zwekday);
    KALENDS_INSTALL(impl, zyear, &zyear);
}

}  // namespace kalends::host
