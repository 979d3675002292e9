// Predefined holidays, the n-th weekday and the datekey names of the kernel
// build, with the names from the kernel journal.
#include <cmath>
#include <limits>

#include "fixture.h"
#include "kalends/events_holidays.h"
#include "kalends/kernel.h"

namespace {

using kalends::missing;
using kalends::test::day;
using kalends::test::KernelHost;
using kalends::test::same_bits;
using kalends::test::wide;

// Length of a UTF-32 string as the int32_t the kernel routines take.
int32_t len(const std::u32string& s) { return static_cast<int32_t>(s.size()); }

// Each test takes the kernel's live object count in SetUp and requires the same count at TearDown,
// with no bad releases.
class KernelHolidays : public ::testing::Test {
protected:
    void SetUp() override {
        // Called before live_ is taken, so the extension this call keeps alive is part of the
        // baseline and does not show as a leak.
        qvnlsisdigit(0x0663);  // the character classes keep their extension for good
        live_ = k.kernel().live_objects();
    }
    void TearDown() override {
        EXPECT_EQ(k.kernel().live_objects(), live_);  // every journal, extension, locale released
        EXPECT_EQ(k.kernel().bad_releases(), 0);
    }
    KernelHost k;
    int64_t live_ = 0;
};

TEST_F(KernelHolidays, DatesByCode) {
    // Codes 24 and 20 are the entries that the journal tests below name CHRISTMAS and EASTER.
    EXPECT_EQ(qvzholidat(24, 2024), day(2024, 12, 25));
    EXPECT_EQ(qvzholidat(20, 2024), day(2024, 3, 31));
    EXPECT_EQ(qvzholidat(20, 1582), day(1582, 4, 18));
    EXPECT_EQ(qvzholidat(21, 2024), day(2024, 11, 28));
    EXPECT_EQ(qvzholidat(29, 2024), day(2024, 5, 27));
    EXPECT_EQ(qvzholidat(34, 2024), day(2024, 5, 20));
    EXPECT_EQ(qvzholidat(34, 2021), day(2021, 5, 24));  // 17 May 2021 was a Monday
    EXPECT_EQ(qvzholidat(35, 2018), day(2018, 7, 2));
    EXPECT_EQ(qvzholidat(39, 2023), day(2023, 11, 10));
    EXPECT_EQ(qvzholidat(40, 2023), day(2023, 11, 11));
    EXPECT_EQ(qvzholidat(44, 2022), day(2022, 6, 20));
    // A fractional year is cut to 2024, while the bounds are checked on the value as given: 1581.9
    // and 20000.5 both fall outside 1582..20000 and give missing.
    EXPECT_EQ(qvzholidat(24, 2024.7), day(2024, 12, 25));
    // The year is used as given: no two-digit years, nothing outside 1582..20000.
    for (double year : {24.0, 1581.9, 20000.5, -2024.0, missing(), std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(same_bits(qvzholidat(24, year), missing())) << year;
    // Codes outside the table, including the all-ones value, give missing.
    for (uint32_t code : {0u, 19u, 45u, 0xFFFFFFFFu}) EXPECT_TRUE(same_bits(qvzholidat(code, 2024), missing()));
    // 2025.9 is taken as 2025, and the same 1582..20000 bound applies, so 1581 and 20001 give
    // missing.
    EXPECT_EQ(qvzeaster(2025.9), day(2025, 4, 20));
    EXPECT_TRUE(same_bits(qvzeaster(1581), missing()));
    EXPECT_TRUE(same_bits(qvzeaster(20001), missing()));
}

TEST_F(KernelHolidays, DatesByName) {
    // The name form expands two-digit years with the host's year cutoff, unlike the code form;
    // with cutoff 1926, 24 is below 26 and becomes 2024.
    EXPECT_EQ(qvzholiday(U"CHRISTMAS", 9, 24), day(2024, 12, 25));  // expanded with 1926
    EXPECT_EQ(qvzholiday(U"christmas", 9, 2024), day(2024, 12, 25));
    // The length covers the trailing blank, which is not trimmed, so the name does not match.
    EXPECT_TRUE(same_bits(qvzholiday(U"CHRISTMAS ", 10, 2024), missing()));
    EXPECT_TRUE(same_bits(qvzholiday(U"CHRISTMAS", 9, 1581), missing()));
    EXPECT_TRUE(same_bits(qvzholiday(U"XMAS", 4, 2024), missing()));
    k.host().set_year_cutoff(1950);
    // With cutoff 1950, 49 is below 50 and goes to 2049, while 50 stays in 1950.
    EXPECT_EQ(qvzholiday(U"NEWYEAR", 7, 49), day(2049, 1, 1));
    EXPECT_EQ(qvzholiday(U"NEWYEAR", 7, 50), day(1950, 1, 1));
}

TEST_F(KernelHolidays, NamesFromTheJournal) {
    // Case is ignored but the given length is taken exactly: blanks on either side or a shorter
    // prefix give 0, as do an empty or null name.
    EXPECT_EQ(qvzholnchk(U"easter", 6), 20);
    EXPECT_EQ(qvzholnchk(U"EASTER ", 7), 0);  // the name's own blanks count
    EXPECT_EQ(qvzholnchk(U" EASTER", 7), 0);
    EXPECT_EQ(qvzholnchk(U"EAST", 4), 0);
    EXPECT_EQ(qvzholnchk(U"JuneteenthUSPS", 14), 44);
    EXPECT_EQ(qvzholnchk(U"", 0), 0);
    EXPECT_EQ(qvzholnchk(nullptr, 6), 0);

    char32_t buffer[32];
    int64_t length = -1;
    // The name is copied without a terminator and its length is written separately.
    ASSERT_EQ(qvzholnget(24, buffer, &length), 0);
    EXPECT_EQ(std::u32string(buffer, static_cast<size_t>(length)), U"CHRISTMAS");
    ASSERT_EQ(qvzholnget(32, buffer, &length), 0);
    EXPECT_EQ(std::u32string(buffer, static_cast<size_t>(length)), U"THANKSGIVINGCANADA");
    EXPECT_NE(qvzholnget(99999, buffer, &length), 0);  // no text under that number
}

TEST(KernelHolidaysNoJournal, NamesAreUnknown) {
    // Both setups run with journals off: journal names are unknown, while the interval-and-number
    // season form and date codes still work.
    for (bool with_kernel : {true, false}) {
        kalends::host::StandInKernel::Options options;
        options.journals = false;
        KernelHost k(with_kernel, options);
        EXPECT_EQ(qvzholnchk(U"EASTER", 6), 0);
        EXPECT_TRUE(same_bits(qvzholiday(U"EASTER", 6, 2024), missing()));
        char32_t buffer[32];
        int64_t length = 0;
        EXPECT_EQ(qvzholnget(20, buffer, &length), -1);
        int32_t code = 0;
        // Only the interval-and-number form is left.
        EXPECT_EQ(qvzseasnchk(U"JANUARY", 7, &code), 0);
        EXPECT_EQ(qvzseasnchk(U"DTMONTH_3", 9, &code), with_kernel ? 1203 : 0);  // the number needs the converter
        EXPECT_EQ(qvzholidat(24, 2024), day(2024, 12, 25));  // dates need no journal
    }
}

TEST_F(KernelHolidays, NthWeekday) {
    // Weekdays run from 1 for Sunday to 7 for Saturday: 28 November 2024, a Thursday, is weekday 5
    // taken the fourth time in November.
    EXPECT_EQ(qvznwdomon(5, 4, 11, 2024), day(2024, 11, 28));
    // May 2024 has only four Mondays, so n of 5 falls back to the last one, 27 May.
    EXPECT_EQ(qvznwdomon(2, 5, 5, 2024), day(2024, 5, 27));
    EXPECT_EQ(qvznwdomon(2, 7, 1, 2024), day(2024, 1, 29));  // n above 5 is the last
    // The year 2024.3 and, below, the month 4.5 are cut to whole values; April 2024 has five
    // Mondays, the fifth on the 29th.
    EXPECT_EQ(qvznwdomon(1, 1, 1, 2024.3), day(2024, 1, 7));
    EXPECT_EQ(qvznwdomon(2, 5, 4.5, 2024), day(2024, 4, 29));
    EXPECT_EQ(qvznwdomon(4, 5, 12, 20000), 6589335 - 6);  // 25 December 20000, a Wednesday
    EXPECT_EQ(qvzholidat(21, 20000), qvznwdomon(5, 4, 11, 20000));
    EXPECT_EQ(qvznwdomon(7, 1, 1, 1582), -138061 + 1);  // 2 January 1582, a Saturday
    // Weekdays outside 1..7, a missing n, month 13 and years out of range all give missing.
    for (int32_t weekday : {0, 8, -1}) EXPECT_TRUE(same_bits(qvznwdomon(weekday, 1, 1, 2024), missing()));
    EXPECT_TRUE(same_bits(qvznwdomon(2, missing(), 1, 2024), missing()));
    EXPECT_TRUE(same_bits(qvznwdomon(2, 1, 13, 2024), missing()));
    EXPECT_TRUE(same_bits(qvznwdomon(2, 1, 1, 1581), missing()));
    EXPECT_TRUE(same_bits(qvznwdomon(2, 1, 1, missing()), missing()));
}

TEST_F(KernelHolidays, NthWeekdayNames) {
    int32_t n = -1, weekday = -1, month = -1;
    // Both expected codes fit 8959 + n + 5·weekday + 35·month: here 8959 + 1 + 10 + 35 = 9005.
    EXPECT_EQ(qvznwkdomnchk(U"x1w2janyr", 9, &n, &weekday, &month), 9005);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(weekday, 2);
    EXPECT_EQ(month, 1);
    EXPECT_EQ(qvznwkdomnchk(U"X5W7DECYRS", 10, nullptr, nullptr, nullptr), 8959 + 5 + 35 + 420);
    n = weekday = month = -1;
    // Rejected: weekday 8, n of 6 or 0, a bad year suffix or month, a wrong letter, a non-ASCII
    // digit and the empty name.
    for (const char32_t* bad : {U"X1W8JANYR", U"X6W2JANYR", U"X1W2JANXX", U"X0W2JANYR", U"X1V2JANYR", U"X1W2JUNE",
                                U"X\u0663W2JANYR", U""})
        EXPECT_EQ(qvznwkdomnchk(bad, len(bad), &n, &weekday, &month), 0) << std::u32string(bad).size();
    EXPECT_EQ(n, -1);  // set on success only
}

TEST_F(KernelHolidays, SeasonNames) {
    struct Case {
        std::u32string name;
        int32_t code;
        int32_t interval;
    };
    // MONTH_12 gives 1212 and HOUR_3 gives 2403, the season count times 100 plus the season; a
    // rejected name leaves the interval at -1, the value set before the call.
    const Case cases[] = {
        {U"DTMONTH_3", 1203, 45}, {U"DTMONTH_0", 0, -1},    {U"DTHOUR_3", 0, -1},   {U"YEAR_3", 0, -1},
        {U"OBS_4", 104, 1},       {U"HOUR_3", 2403, 20},    {U"MONTH_", 0, -1},     {U"MONTH_0", 0, -1},
        {U"month_12", 1212, 45},  {U"MONTH_13", 0, -1},     {U"DTMONTH_101", 0, -1}, {U"january", 1201, 45},
        {U"WK53", 5353, 30},      {U"QTR_2", 402, 50},      {U"QTR_9", 0, -1},      {U"WEEKDAY_2", 0, -1},
        {U"MYDAYS_2", 0, -1},     {U"MONTH_X", 0, -1},      {U"_3", 0, -1},         {U"SECONDHALF", 202, 55},
        {U"MONTH_\u0663", 0, -1}, {U"HOUR_0", 0, -1},      {U"HOUR_", 0, -1},      {U"QTR_0", 0, -1},
        {U"MINUTE_5", 6005, 15},  {U"SECOND_1", 3601, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        int32_t interval = -1;
        EXPECT_EQ(qvzseasnchk(c.name.c_str(), len(c.name), &interval), c.code);
        EXPECT_EQ(interval, c.interval);
    }
}

TEST_F(KernelHolidays, OutlierNames) {
    double date = 0;
    int32_t kind = -1, status = -1;
    int64_t duration = -1;
    // Flag 0 folds case; an AO name with a date and D gives kind 8, duration 0 and status 0.
    EXPECT_EQ(qvzoutlnchk(U"AO01JAN2020D", 12, 0, &date, &kind, &duration, &status), 101);
    EXPECT_EQ(date, day(2020, 1, 1));
    EXPECT_EQ(kind, 8);
    EXPECT_EQ(duration, 0);
    EXPECT_EQ(status, 0);
    // The observation form stores 12 in date and 4 in duration.
    EXPECT_EQ(qvzoutlnchk(U"tls12obs4", 9, 0, &date, &kind, &duration, &status), 111);
    EXPECT_EQ(date, 12);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(duration, 4);
    EXPECT_EQ(qvzoutlnchk(U"TC01JAN2020H10M30S00DT", 22, 1, &date, &kind, nullptr, &status), 105);
    // The DT form yields seconds: the day number times 86400 plus 10 hours 30 minutes, 37800
    // seconds.
    EXPECT_EQ(date, day(2020, 1, 1) * 86400 + 10 * 3600 + 30 * 60);
    EXPECT_EQ(kind, 10);
    // Output pointers may be null; only status is written.
    EXPECT_EQ(qvzoutlnchk(U"AO01JAN2020D7", 13, 0, nullptr, nullptr, nullptr, &status), 101);
    // Case is not folded with flag 1; an outlier name may be long.
    EXPECT_EQ(qvzoutlnchk(U"ao01jan2020d", 12, 1, &date, &kind, &duration, &status), 0);
    EXPECT_EQ(status, 3);
    const std::u32string long_name = U"LS" + std::u32string(40, U'0') + U"12OBS";
    // Forty leading zeros do not overflow the number: the date comes back as 12.
    EXPECT_EQ(qvzoutlnchk(long_name.c_str(), len(long_name), 0, &date, &kind, nullptr, &status), 102);
    EXPECT_EQ(date, 12);
    // date is preset to 5 before each call; every bad name returns 0 with status 3.
    for (const char32_t* bad : {U"AO", U"TLS01JAN2020D", U"XX01JAN2020D", U"AO01JAN2020", U"AO99XYZ2020D"}) {
        date = 5;
        EXPECT_EQ(qvzoutlnchk(bad, len(bad), 0, &date, &kind, &duration, &status), 0);
        EXPECT_EQ(status, 3);
    }
}

// Without the format extension the name is not parsed and no object is left live.
TEST(KernelHolidaysNoFormats, OutlierNamesNeedTheFormatExtension) {
    kalends::host::StandInKernel::Options options;
    options.format_extension = false;
    KernelHost k(true, options);
    int32_t status = 0;
    EXPECT_EQ(qvzoutlnchk(U"AO01JAN2020D", 12, 0, nullptr, nullptr, nullptr, &status), 0);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(k.kernel().live_objects(), 0);
}

// With no kernel at all outlier names are not recognised and status is 3.
TEST(KernelHolidaysNoKernel, NoOutlierNames) {
    KernelHost none(false);
    int32_t status = 0;
    EXPECT_EQ(qvzoutlnchk(U"LS12OBS", 7, 0, nullptr, nullptr, nullptr, &status), 0);
    EXPECT_EQ(status, 3);
}

}  // namespace
