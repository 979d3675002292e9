// The kernel's own calendar primitives.
#include <cmath>
#include <limits>

#include "fixture.h"

namespace {

using kalends::missing;
using kalends::test::day;
using kalends::test::KernelHost;
using kalends::test::same_bits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Any NaN counts, so this accepts every missing value; same_bits is used where the exact plain
// missing value is required.
bool is_missing(double x) { return std::isnan(x); }

// Each test gets its own KernelHost, built with a kernel.
class KernelCalendar : public ::testing::Test {
protected:
    KernelHost k;
};

// The result is year * 1000 + day of year; e.g. 2024-03-01 is 2024061, day 61 after 31 + 29 days.
// Years run from 1582 to 20000, and 1900 and 4000 lose their leap day while 1600 keeps it.
// Two-digit years expand by the cutoff, so 25 becomes 2025 and 26 becomes 1926. Fractions are cut
// before checking, so 1581.9 fails as 1581, and 100.5 fails as 100, which is neither a two-digit
// year nor in range.
TEST_F(KernelCalendar, JulianFromYearMonthDay) {
    struct Case {
        double year, month, day, expected;
    };
    const double M = missing();
    const Case cases[] = {
        {2000, 2, 29, 2000060}, {1900, 2, 29, M},       {4000, 2, 29, M},        {1600, 2, 29, 1600060},
        {1581, 12, 31, M},      {1582, 1, 1, 1582001},  {20000, 12, 31, 20000365}, {20001, 1, 1, M},
        {25, 1, 1, 2025001},    {26, 1, 1, 1926001},    {0, 3, 1, 2000061},      {-1, 1, 1, M},
        {-0.5, 1, 1, M},        {99.5, 1, 1, 1999001},  {2024.9, 3, 1, 2024061}, {20000.5, 1, 1, 20000001},
        {1581.9, 1, 1, M},      {100.5, 1, 1, M},       {1e300, 1, 1, M},
        {2024, 0, 1, M},        {2024, 13, 1, M},       {2024, 12.5, 1, M},      {2024, 2.9, 29, 2024060},
        {2024, 1, 0, M},        {2024, 1, 32, M},       {2024, 4, 31, M},        {2024, 1, 31.7, M},       {2024, 1, 30.9, 2024030},
        {kNaN, 1, 1, M},        {2024, kNaN, 1, M},     {2024, 1, kNaN, M},      {kInf, 1, 1, M},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_TRUE(same_bits(qvfmtzjulymd(c.year, c.month, c.day), c.expected));
    }
}

// The day count has 1 January 1960 as 0. Day 0 of a year means the last day of the year before, so
// 1960000 is -1, but 1582000 is missing because its day 0 falls in 1581. Day 366 is accepted only
// in leap years, and fractions are dropped.
TEST_F(KernelCalendar, DateFromJulian) {
    const double M = missing();
    const std::pair<double, double> cases[] = {
        {1960001, 0},     {1960000, -1},         {1960367, M},  {1960366, 365},   {1000001, M},
        {1582001, -138061}, {1582000, M},        {20000365, 6589335}, {20000366, M}, {1999366, M},
        {25001, day(2025, 1, 1)}, {0, M},        {-5, M},       {kNaN, M},        {1960001.9, 0},
        {1581365, M},     {99365, day(1999, 12, 31)},            {100001, M},
    };
    for (const auto& [julian, expected] : cases) {
        SCOPED_TRACE(julian);
        EXPECT_TRUE(same_bits(qvfmtzdatjul(julian), expected));
    }
}

// The return value is 0 even when the Julian date is invalid, in which case all three outputs
// become missing. Null outputs are skipped: 1582032, day 32, gives only the month, February.
TEST_F(KernelCalendar, YearMonthDayFromJulian) {
    double y = 0, m = 0, d = 0;
    EXPECT_EQ(qvfmtzymdjul(&y, &m, &d, 2024060), 0);
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(qvfmtzymdjul(&y, &m, &d, 2024000), 0);  // day 0: the last day of the year before
    EXPECT_EQ(y, 2023);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 31);
    EXPECT_EQ(qvfmtzymdjul(&y, &m, &d, 2023366), 0);
    EXPECT_TRUE(is_missing(y) && is_missing(m) && is_missing(d));
    EXPECT_EQ(qvfmtzymdjul(nullptr, &m, nullptr, 1582032), 0);
    EXPECT_EQ(m, 2);
}

// Fractions are floored, so -0.5 falls on the day before 1960-01-01. The accepted day counts run
// from -138061 (1582-01-01) to 6589335 (20000-12-31). qvzmonth takes a day count: day 59 is 29
// February 1960 and day 60 is 1 March. qvzmdy takes month, day and year, truncates fractions and
// expands two-digit years.
TEST_F(KernelCalendar, JulianFromDateAndMonth) {
    EXPECT_EQ(qvfmtzjuldat(0), 1960001);
    EXPECT_EQ(qvfmtzjuldat(0.99), 1960001);
    EXPECT_EQ(qvfmtzjuldat(-0.5), 1959365);
    EXPECT_EQ(qvfmtzjuldat(6589335), 20000365);  // 20000 is no leap year
    EXPECT_EQ(qvfmtzjuldat(-138061), 1582001);
    EXPECT_TRUE(same_bits(qvfmtzjuldat(6589336), missing()));
    EXPECT_TRUE(same_bits(qvfmtzjuldat(-138062), missing()));
    EXPECT_TRUE(same_bits(qvfmtzjuldat(-kInf), missing()));
    const double a = kalends::special_missing('A');
    EXPECT_TRUE(same_bits(qvfmtzjuldat(a), a));  // a missing date comes back as it is
    EXPECT_EQ(qvzmonth(59), 2);
    EXPECT_EQ(qvzmonth(60), 3);  // 1960 is a leap year
    EXPECT_TRUE(same_bits(qvzmonth(a), a));
    EXPECT_TRUE(same_bits(qvzmonth(6589336), missing()));
    EXPECT_EQ(qvzmdy(2, 29, 2024), day(2024, 2, 29));
    EXPECT_TRUE(same_bits(qvzmdy(2, 29, 2023), missing()));
    EXPECT_EQ(qvzmdy(12, 25, 24), day(2024, 12, 25));
    EXPECT_EQ(qvzmdy(4.5, 1, 2024.3), day(2024, 4, 1));
}

// The integer forms mirror the double ones, with the argument orders shown. On failure, the date
// results are missing, the Julian results are -1, and the splitters return a nonzero status and
// leave their outputs alone.
TEST_F(KernelCalendar, IntegerConversions) {
    const double M = missing();
    EXPECT_EQ(qvziddmdy(2, 29, 2000), day(2000, 2, 29));
    EXPECT_EQ(qvziddmdy(1, 1, 1582), -138061);
    EXPECT_EQ(qvziddmdy(12, 31, 20000), 6589335);
    EXPECT_EQ(qvziddmdy(3, 1, 24), day(2024, 3, 1));
    for (auto [m, d, y] : {std::tuple{13, 1, 2000}, {0, 1, 2000}, {-7, 1, 2000}, {1, 0, 2000}, {1, 40, 2000},
                           {1, 1, 1581}, {1, 1, 20001}, {1, 1, -3}, {1, 1, 2147483647}}) {
        SCOPED_TRACE(testing::Message() << m << "/" << d << "/" << y);
        EXPECT_TRUE(same_bits(qvziddmdy(m, d, y), M));
    }

    int32_t m = -9, d = -9, y = -9;
    // The fraction of the day is ignored.
    EXPECT_EQ(qvzidmdyd(&m, &d, &y, day(2024, 2, 29) + 0.5), 0);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(y, 2024);
    m = d = y = -9;
    for (double bad : {kNaN, 6589336.0, -138062.0, kInf, 1e300}) {
        EXPECT_NE(qvzidmdyd(&m, &d, &y, bad), 0);
        EXPECT_EQ(m, -9);  // outputs left alone
    }

    // 1900 is no leap year, so 1 March is day 60.
    EXPECT_EQ(qvzidjymd(2000, 3, 1), 2000061);
    EXPECT_EQ(qvzidjymd(1900, 3, 1), 1900060);
    EXPECT_EQ(qvzidjymd(24, 1, 5), 2024005);
    EXPECT_EQ(qvzidjymd(2000, 13, 1), -1);
    EXPECT_EQ(qvzidjymd(2000, 1, 2147483647), -1);
    EXPECT_EQ(qvzidjymd(-1, 1, 1), -1);

    EXPECT_EQ(qvziddjul(1960001), 0);
    EXPECT_EQ(qvziddjul(24001), day(2024, 1, 1));
    for (int32_t bad : {1582000, 0, -5, 1000001, 20001001, 2000999})
        EXPECT_TRUE(same_bits(qvziddjul(bad), M)) << bad;

    // Unlike qvfmtzymdjul, which accepts day 0, qvzidymdj rejects 2000000.
    EXPECT_EQ(qvzidymdj(&y, &m, &d, 2000366), 0);
    EXPECT_EQ(y, 2000);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 31);
    y = m = d = -9;
    for (int32_t bad : {1900366, 2000000, 2000999, -2000001, 1000001}) {
        EXPECT_NE(qvzidymdj(&y, &m, &d, bad), 0) << bad;
        EXPECT_EQ(y, -9);
    }

    EXPECT_EQ(qvzidjdt(0), 1960001);
    EXPECT_EQ(qvzidjdt(6589335), 20000365);
    EXPECT_EQ(qvzidjdt(kNaN), -1);
    EXPECT_EQ(qvzidjdt(1e18), -1);

    // qvziddtck returns 0 for a whole day in range, 1 for any missing value, and 2 for a day out
    // of range or with a fraction.
    EXPECT_EQ(qvziddtck(-138062), 2);
    EXPECT_EQ(qvziddtck(-138061), 0);
    EXPECT_EQ(qvziddtck(6589335), 0);
    EXPECT_EQ(qvziddtck(6589335.5), 2);
    EXPECT_EQ(qvziddtck(missing()), 1);
    EXPECT_EQ(qvziddtck(kalends::special_missing('Z')), 1);
}

// The Julian form, the triple and back for every day of a stride of years
// and the year's edges of every year; the host's calendar agrees (it also
// drops the leap day of years divisible by 4000).
TEST_F(KernelCalendar, DatesRoundTrip) {
    // check converts one day count every way and back. It requires the splitter, both Julian
    // routes and the host's zidmdyd to agree, and the Julian form to equal y * 1000 plus the
    // offset from 1 January plus 1. At most ten failures are reported, and the year loop stops
    // after ten.
    int32_t failures = 0;
    auto check = [&](int64_t x) {
        const double date = static_cast<double>(x);
        const double j = qvfmtzjuldat(date);
        int32_t m = 0, d = 0, y = 0, hm = 0, hd = 0, hy = 0;
        const bool ok = qvzidmdyd(&m, &d, &y, date) == 0 && qvfmtzdatjul(j) == date && qvziddmdy(m, d, y) == date &&
                        qvzidjdt(date) == j && qvziddjul(static_cast<int32_t>(j)) == date &&
                        j == y * 1000.0 + (date - qvziddmdy(1, 1, y)) + 1 && zidmdyd(&hm, &hd, &hy, date) == 0 &&
                        hm == m && hd == d && hy == y;
        if (!ok && ++failures <= 10) ADD_FAILURE() << "date " << x << " julian " << j << " " << y << "-" << m << "-" << d;
    };
    for (int32_t y = 1582; y <= 20000 && failures < 10; ++y) {
        const auto first = static_cast<int64_t>(qvziddmdy(1, 1, y));
        // Leap years as the kernel counts them: every 4th year, but not every 100th unless it is a
        // 400th, and never a 4000th.
        const int64_t length = (y % 4 == 0 && (y % 100 != 0 || (y % 400 == 0 && y % 4000 != 0))) ? 366 : 365;
        // Whole years are every 61st year, the first and last years of the range, and those at or
        // next to a multiple of 4000. Other years step by 29 days, except around days 58 to 61,
        // which hold the leap day, so n runs 0, 29, 58, 59, 60, 61, 62, 91 and so on.
        const bool whole = y % 61 == 0 || y < 1590 || y > 19990 || y % 4000 < 2 || y % 4000 > 3998;
        for (int64_t n = 0; n < length; n += whole ? 1 : (n < 58 || n > 61 ? 29 : 1)) check(first + n);
        // The stride can miss the last day, so it is checked separately.
        check(first + length - 1);
        if (y < 20000) {
            // The next year must begin right after this one ends.
            EXPECT_EQ(qvziddmdy(1, 1, y + 1), static_cast<double>(first + length));
        }
    }
}

TEST(KernelCalendarCutoff, TwoDigitYearsFollowTheKernelNamedValue) {
    {
        KernelHost k;
        k.host().set_year_cutoff(1950);
        // With cutoff 1950, 49 expands to 2049 and 50 to 1950.
        EXPECT_EQ(qvfmtzjulymd(49, 1, 1), 2049001);
        EXPECT_EQ(qvfmtzjulymd(50, 1, 1), 1950001);
        EXPECT_EQ(qvziddmdy(1, 1, 30), day(2030, 1, 1));
        k.host().set_year_cutoff(2000);  // asked anew on every expansion
        EXPECT_EQ(qvfmtzjulymd(30, 1, 1), 2030001);
        EXPECT_EQ(qvfmtzjulymd(0, 1, 1), 2000001);
    }
    {
        KernelHost none(false);  // no kernel: 1926, whatever the host's option says
        none.host().set_year_cutoff(1950);
        // 30 is at or above 26 and stays in the 1900s, while 25 moves to 2025.
        EXPECT_EQ(qvfmtzjulymd(30, 1, 1), 1930001);
        EXPECT_EQ(qvfmtzjulymd(25, 1, 1), 2025001);
        EXPECT_EQ(qvzidjymd(26, 1, 1), 1926001);
    }
}

}  // namespace
