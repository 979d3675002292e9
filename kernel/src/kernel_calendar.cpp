// The kernel's own calendar primitives: dates, month/day/year triples and
// Julian values (yyyyddd), with two-digit years expanded through the kernel
// named value QV_NAME_YEARCUTOFF.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "kalends/calendar_limits.h"
#include "kalends/kernel/kernel_flavour.h"
#include "kalends/kernel/access.h"
#include "kalends/kernel_interval.h"
#include "kalends/shell.h"

namespace kalends::kernel {

namespace {

// Largest Julian value accepted: year 20000, day 365.
constexpr int64_t kLastJulian = 20000365;

constexpr int32_t kCommonDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};   // dpm
constexpr int32_t kLeapDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};     // dpml
// Days before each month in a common year. Callers add one for months after February in leap
// years.
constexpr int32_t kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};  // dbm

// Calendar year of a whole valid date.
constexpr int64_t year_of_day(int64_t x) {
    // The day number is shifted by kDaysBeforeYearOffset before the closed-form year count.
    // Callers pass only days already checked against kFirstDay..kLastDay.
    const int64_t b = x + kDaysBeforeYearOffset;
    return (b + b / 36525 + b / 1461000 - b / 1461 - b / 146100 - 1) / 365;
}

constexpr int64_t days_in_year(int64_t y) { return is_leap_year(y) ? 366 : 365; }

// Year of 99 or less expanded with the cutoff; other years unchanged.
int64_t expand(int64_t y) {
    // Years 0 through 99 are widened by the cutoff from year_cutoff; years of 100 or more are
    // returned unchanged.
    return y > 99 ? y : expand_two_digit_year(y, year_cutoff());
}

bool valid_year(int64_t y) { return y >= kFirstYear && y <= kLastYear; }
bool valid_day(int64_t x) { return x >= kFirstDay && x <= kLastDay; }

// Month and day of day-of-year n (1-based, at most the year's length).
void month_day(int64_t y, int64_t n, int32_t* month, int32_t* day) {
    // Month lengths are subtracted while n exceeds the current month, and December takes whatever
    // remains. In a leap year n=60 gives 60-31=29, which is not more than 29, so the result is Feb
    // 29; in a common year it gives Mar 1.
    const int32_t* lengths = is_leap_year(y) ? kLeapDays : kCommonDays;
    int32_t m = 0;
    while (m < 11 && n > lengths[m]) n -= lengths[m++];
    *month = m + 1;
    *day = static_cast<int32_t>(n);
}

// Year and day of year of a Julian value that passes the checks, or false.
bool split_julian(double j, int64_t* year, int64_t* n) {
    // Written as a negated test so that NaN is rejected along with out-of-range values.
    if (!(j > 0 && j <= static_cast<double>(kLastJulian))) return false;
    const int64_t J = trunc64(j);
    // Example: 2024060 splits into year 2024 and day 60.
    int64_t y = J / 1000;
    const int64_t d = J % 1000;
    // Years 100 up to kFirstYear-1 are rejected, since they are neither two-digit years nor in
    // range. Day parts above 366 are rejected before expansion.
    if (!(y <= 99 || y >= kFirstYear) || d > 366) return false;
    y = expand(y);
    if (!valid_year(y) || d > days_in_year(y)) return false;
    // A day part of 0 passes; callers treat it as the last day of the previous year. Only the
    // earliest year's day 0 falls before kFirstDay.
    if (!valid_day(days_before_year(y) + d)) return false;  // day 0 of 1582
    *year = y;
    *n = d;
    return true;
}

}  // namespace

int32_t year_cutoff() {
    static constexpr std::array<uint32_t, 18> kName = {'Q', 'V', '_', 'N', 'A', 'M', 'E', '_', 'Y',
                                                       'E', 'A', 'R', 'C', 'U', 'T', 'O', 'F', 'F'};
    alignas(8) unsigned char buffer[8] = {};
    // The buffer is preset with the default, and that default is returned whenever named_value
    // reports a nonzero status.
    const int32_t preset = kDefaultYearCutoff;
    std::memcpy(buffer, &preset, sizeof preset);
    if (named_value(kName, 3, buffer) != 0) return preset;
    int32_t cutoff = 0;
    // Only the first four bytes of the buffer are read back as the cutoff.
    std::memcpy(&cutoff, buffer, sizeof cutoff);
    return cutoff;
}

}  // namespace kalends::kernel

namespace kk = kalends::kernel;
using kalends::missing;

extern "C" {

double qvfmtzjulymd(double year, double month, double day) {
    // Negated comparisons so that NaN in any argument gives missing.
    if (!(month >= 1 && month <= 12) || !(day >= 1 && day <= 31) || !(year >= 0)) return missing();
    // The year counts as its whole part, as in the host's date services.
    const int64_t whole = kalends::trunc32(year);
    // Whole years 0–99 go on to expansion; larger ones must already lie in the valid range.
    if (whole < 0 || (whole > 99 && !kk::valid_year(whole))) return missing();
    // Month and day are truncated toward zero, so month 2.7 counts as 2.
    const int64_t m = static_cast<int64_t>(month);
    const int64_t d = static_cast<int64_t>(day);
    const int64_t y = kk::expand(whole);
    if (!kk::valid_year(y)) return missing();
    const int32_t* lengths = kalends::is_leap_year(y) ? kk::kLeapDays : kk::kCommonDays;
    // Rejects days past the month's end, such as Feb 29 in a common year.
    if (d > lengths[m - 1]) return missing();
    // Example: 2024-03-01 gives 2024*1000 + 59 + 1 (leap, after February) + 1 = 2024061.
    return static_cast<double>(y * 1000 + kk::kDaysBefore[m - 1] + (kalends::is_leap_year(y) && m > 2 ? 1 : 0) + d);
}

double qvfmtzdatjul(double julian) {
    int64_t y = 0, n = 0;
    if (!kk::split_julian(julian, &y, &n)) return missing();
    // The date is the day count before the year plus the day of the year.
    return static_cast<double>(kalends::days_before_year(y) + n);
}

int32_t qvfmtzymdjul(double* year, double* month, double* day, double julian) {
    double yo = missing(), mo = missing(), dout = missing();
    int64_t y = 0, n = 0;
    if (kk::split_julian(julian, &y, &n)) {
        // split_julian lets day 0 through; here it becomes the previous year's last day, so
        // 2024000 gives 2023-12-31.
        if (n == 0) {  // the last day of the preceding year
            --y;
            n = kk::days_in_year(y);
        }
        int32_t m = 0, d = 0;
        kk::month_day(y, n, &m, &d);
        yo = static_cast<double>(y);
        mo = m;
        dout = d;
    }
    // Outputs are written whenever their pointers are non-null, holding missing on invalid input.
    // The return is 0 either way.
    if (year != nullptr) *year = yo;
    if (month != nullptr) *month = mo;
    if (day != nullptr) *day = dout;
    return 0;
}

double qvfmtzjuldat(double date) {
    // Missing is returned as it came; other out-of-range dates become missing.
    if (kalends::is_missing(date)) return date;
    // The upper bound excludes kLastDay+1, so a fractional time on the last day is still accepted,
    // and floor drops it.
    if (!(date >= kalends::kFirstDay && date < kalends::kLastDay + 1)) return missing();
    const int64_t x = static_cast<int64_t>(std::floor(date));
    const int64_t y = kk::year_of_day(x);
    // Julian value as year*1000 plus day of year.
    return static_cast<double>(1000 * y + x - kalends::days_before_year(y));
}

double qvzmonth(double date) {
    const double j = qvfmtzjuldat(date);
    if (kalends::is_missing(j)) return j;
    double month = 0;
    // Only the month is requested, so the other outputs are null.
    qvfmtzymdjul(nullptr, &month, nullptr, j);
    return month;
}

double qvzmdy(double month, double day, double year) {
    const double j = qvfmtzjulymd(year, month, day);
    if (kalends::is_missing(j)) return j;
    return qvfmtzdatjul(j);
}

double qvziddmdy(int32_t month, int32_t day, int32_t year) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0) return missing();
    const int64_t y = kk::expand(year);
    if (!kk::valid_year(y)) return missing();
    const int64_t x = kalends::days_before_year(y) + kk::kDaysBefore[month - 1] + (kalends::is_leap_year(y) && month > 2 ? 1 : 0) + day;
    // The combined day number must still fall inside kFirstDay..kLastDay.
    return kk::valid_day(x) ? static_cast<double>(x) : missing();
}

int32_t qvzidmdyd(int32_t* month, int32_t* day, int32_t* year, double date) {
    // Out-of-range dates return 1 and leave every output untouched.
    if (!(date >= kalends::kFirstDay && date < kalends::kLastDay + 1)) return 1;
    const int64_t x = static_cast<int64_t>(std::floor(date));
    const int64_t y = kk::year_of_day(x);
    int32_t m = 0, d = 0;
    kk::month_day(y, x - kalends::days_before_year(y), &m, &d);
    if (month != nullptr) *month = m;
    if (day != nullptr) *day = d;
    if (year != nullptr) *year = static_cast<int32_t>(y);
    return 0;
}

int32_t qvzidjymd(int32_t year, int32_t month, int32_t day) {
    // Invalid input gives -1 rather than missing, since the result is an integer.
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0) return -1;
    const int64_t y = kk::expand(year);
    if (!kk::valid_year(y)) return -1;
    return static_cast<int32_t>(y * 1000 + kk::kDaysBefore[month - 1] + (kalends::is_leap_year(y) && month > 2 ? 1 : 0) + day);
}

double qvziddjul(int32_t julian) {
    if (julian <= 0) return missing();
    const int64_t n = julian % 1000;
    // The year part is expanded, so 24060 means day 60 of the expanded year 24.
    const int64_t y = kk::expand(julian / 1000);
    if (!kk::valid_year(y) || n > 366) return missing();
    const int64_t x = kalends::days_before_year(y) + n;
    return kk::valid_day(x) ? static_cast<double>(x) : missing();
}

int32_t qvzidymdj(int32_t* year, int32_t* month, int32_t* day, int32_t julian) {
    if (julian <= 0) return 1;
    const int64_t n = julian % 1000;
    const int64_t y = kk::expand(julian / 1000);
    // Unlike split_julian, day 0 is rejected here and the day must fit the year's length.
    if (!kk::valid_year(y) || n < 1 || n > kk::days_in_year(y)) return 1;
    int32_t m = 0, d = 0;
    kk::month_day(y, n, &m, &d);
    if (year != nullptr) *year = static_cast<int32_t>(y);
    if (month != nullptr) *month = m;
    if (day != nullptr) *day = d;
    return 0;
}

int32_t qvzidjdt(double date) {
    if (!(date >= kalends::kFirstDay && date < kalends::kLastDay + 1)) return -1;
    const int64_t x = static_cast<int64_t>(std::floor(date));
    const int64_t y = kk::year_of_day(x);
    return static_cast<int32_t>(1000 * y + x - kalends::days_before_year(y));
}

int32_t qvziddtck(double date) {
    // Status codes: 1 for missing, 2 for outside kFirstDay..kLastDay, 0 for valid.
    if (kalends::is_missing(date)) return 1;
    if (date > kalends::kLastDay || date < kalends::kFirstDay) return 2;
    return 0;
}

}  // extern "C"
