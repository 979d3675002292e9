// Dates as day counts, written the way the tests read them.
#pragma once

namespace kalends::test {

// Days from 1 January 1960 of a civil date (proleptic Gregorian, valid for 1582..3999).
constexpr double day(int y, int m, int d) {
    const int a = m <= 2 ? 1 : 0;
    const long yy = y - a;
    const long era = (yy >= 0 ? yy : yy - 399) / 400;
    const long yoe = yy - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<double>(era * 146097 + doe - 719468 + 3653);
}
static_assert(day(1960, 1, 1) == 0);
static_assert(day(1582, 1, 1) == -138061);

}  // namespace kalends::test
