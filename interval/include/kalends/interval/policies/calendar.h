// Calendar policy: the date primitives every interval and holiday algorithm
// is built on.
//
// Dates are day counts from 1 January 1960, datetimes seconds from its
// midnight. The host build asks the host's date services (ziddmdy, zidmdyd,
// zwekday, ...); the kernel build has its own primitives (qvziddmdy,
// qvzidmdyd, ...) and reads the two-digit-year cutoff from a kernel named
// value instead of a host option. Both answer alike on every valid date; they
// differ in where the answer comes from and in how they treat bad arguments.
#pragma once

#include <concepts>
#include <cstdint>

namespace kalends::interval::policies {

template <class P>
concept CalendarPolicy = requires(int32_t i, int32_t* out, double x) {
    // Date of month, day, year; missing when there is no such date.
    { P::mdy(i, i, i) } -> std::same_as<double>;
    // The same from numbers given as doubles (each truncated).
    { P::mdy_real(x, x, x) } -> std::same_as<double>;
    // Month, day and year of a date: 0, or nonzero when it has none.
    { P::split(x, out, out, out) } -> std::same_as<int32_t>;
    // Weekday (1 Sunday .. 7 Saturday), year and month of a date; seconds
    // since midnight of a datetime.
    { P::weekday_of(x) } -> std::same_as<double>;
    { P::year_of(x) } -> std::same_as<double>;
    { P::month_of(x) } -> std::same_as<double>;
    { P::time_of_day(x) } -> std::same_as<double>;
    // The two-digit-year cutoff (kDefaultYearCutoff when none is set).
    { P::year_cutoff() } -> std::same_as<int32_t>;
};

}  // namespace kalends::interval::policies
