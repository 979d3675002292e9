// zintstr and getname.
#include <array>
#include <cstring>
#include <string>

#include "fixture.h"

namespace kalends::testing {
namespace {

using NamesTest = HostTest;

// The shift is stored 0-based, so "MONTH2.2" expects 1. Code and the fields after it are checked
// only on success, so failing rows leave them at their defaults.
struct Case {
    const char* name;
    int32_t result;
    int code = -1;         // checked when result is 0
    char units = 0;
    int32_t multiplier = 1;
    int32_t shift = 0;     // stored (0-based)
};

// The results are: 1 for a multiplier of 0 or beyond int32; 2 for a shift that is 0 or above the
// multiplier times the code's bound; 102 for a malformed tail after a known base; and 103 for an
// unknown base. YEAR.12 passes with shift 11, YEAR.13 fails, and YEAR2.24 passes because its bound
// is 2×12. DTMONTH2.3 fails because its bound is 2×1.
TEST_F(NamesTest, ParsesNamesAndRefusesBadOnes) {
    const Case cases[] = {
        // Base names, aliases, prefixes.
        {"month", 0, 45, 'd', 1, 0},
        {"MONTHS", 0, 45, 'd'},
        {"Mon", 0, 45, 'd'},
        {"QTRLY", 0, 50, 'd'},
        {"SEMIANNUAL", 0, 55, 'd'},
        {"annually", 0, 60, 'd'},
        {"HR", 0, 20, 's'},
        {"SECOND", 0, 10, 's'},
        {"DTSECOND", 0, 10, 's'},
        {"DTMONTH", 0, 45, 's'},
        {"TENDAY", 0, 35, 'd'},
        {"THOUR", 0, 20, 's'},
        {"TDAY", 0, 25, 's'},
        {"DAY", 0, 25, 'd'},
        {"DTHR", 0, 20, 's'},
        {"NONE", 0, 0, 'u'},
        {"OBS", 0, 1, 'o'},
        {"DTOBS", 0, 1, 's'},
        {"WEEKV", 0, 31, 'd'},
        {"YEARV", 0, 64, 'd'},
        {"DT", 103}, {"T", 103}, {"D", 103}, {"W", 103}, {"X", 103},
        // Retail bases.
        {"R445MON", 0, 46, 'd'},
        {"r454qtr", 0, 52, 'd'},
        {"R544YR", 0, 63, 'd'},
        {"DTR445MON", 0, 46, 's'},
        {"R446MON", 103},
        {"R454MON445", 103},
        {"R445MONX", 103},
        // Multiplier and shift, and the shift bound (multiplier x bound of the code).
        {"DTMONTH2.2", 0, 45, 's', 2, 1},
        {"DTMONTH2.3", 2},
        {"MONTH2.3", 2},
        {"MONTH.2", 2},
        {"MONTH.3", 2},
        {"MONTH2.2", 0, 45, 'd', 2, 1},
        {"MONTH.1", 0, 45, 'd', 1, 0},
        {"MONTH.", 0, 45, 'd', 1, 0},
        {"MONTH2.", 0, 45, 'd', 2, 0},
        {"MONTH012", 0, 45, 'd', 12, 0},
        {"HOUR.2", 2},
        {"HOUR2.2", 0, 20, 's', 2, 1},
        {"R445MON.2", 2},
        {"YEAR.12", 0, 60, 'd', 1, 11},
        {"YEAR.13", 2},
        {"YEAR2.24", 0, 60, 'd', 2, 23},
        {"WEEK.7", 0, 30, 'd', 1, 6},
        {"WEEK.8", 2},
        {"WEEKV.7", 0, 31, 'd', 1, 6},
        {"QTR.3", 0, 50, 'd', 1, 2},
        {"QTR.4", 2},
        {"R454QTR.3", 0, 52, 'd', 1, 2},
        {"SEMIYEAR.6", 0, 55, 'd', 1, 5},
        {"SEMIYEAR.7", 2},
        {"R544YR.12", 0, 63, 'd', 1, 11},
        {"YEARV.52", 0, 64, 'd', 1, 51},
        {"YEARV.53", 2},
        {"MONTH.0", 2},
        {"MONTH0", 1},
        {"MONTH2147483647", 0, 45, 'd', 2147483647, 0},
        {"MONTH2147483648", 1},
        {"MONTH99999999999999", 1},
        {"DAY2147483647.99999", 0, 25, 'd', 2147483647, 99998},
        {"MONTH.2147483648", 2},
        {"MONTH..2", 102},
        {"MONTH.2.3", 102},
        {"MONTH2.X", 102},
        {"MONTH-2", 103},
        {"MONTH2X", 103},
        {"NONE2", 103},
        {"NONE.1", 103},
        // Observation-number names.
        {"5", 0, 1, 'o', 5, 0},
        {"5.", 0, 1, 'o', 5, 0},
        {".", 0, 1, 'o', 1, 0},
        {"5.2", 2},
        {".2", 2},
        {"0", 1},
        {"2147483647", 0, 1, 'o', 2147483647, 0},
        {"2147483648", 1},
        {"5W", 102},
        {"5..", 102},
        // WEEKDAY weekends.
        {"WEEKDAY", 0, 27, 'd'},
        {"WEEKDAY17W", 0, 27, 'd'},
        {"WEEKDAY67W", 0, 27, 'd'},
        {"WEEKDAY1W", 0, 27, 'd'},
        {"WEEKDAY123456W", 0, 27, 'd'},
        {"WEEKDAY1234567W", 102},
        {"WEEKDAY0W", 102},
        {"WEEKDAY8W", 102},
        {"WEEKDAYW", 103},  // W is a letter: no such base name
        {"WEEKDAY17W17W", 103},
        {"WEEKDAY17W3.2", 0, 27, 'd', 3, 1},
        {"WEEKDAY17W2.3", 2},
        {"WEEKDAY.1W", 102},
        {"WEEK2W", 102},
        {"DTWEEKDAY67W", 0, 27, 's'},
        // Blanks are not trimmed.
        {" MONTH", 103},
        {"MONTH ", 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntervalDescriptor d;
        // The 0xAB fill checks that zintstr writes every checked field. That includes zeroing the
        // unused name bytes and the reserved bytes.
        std::memset(&d, 0xAB, sizeof d);
        const int32_t r = zintstr(c.name, static_cast<int32_t>(std::strlen(c.name)), &d);
        ASSERT_EQ(r, c.result);
        if (r != 0) continue;
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(d.units, c.units);
        EXPECT_EQ(d.multiplier, c.multiplier);
        EXPECT_EQ(d.shift, c.shift);
        // The stored name is the text as given, with case kept, so "month" stays "month".
        EXPECT_EQ(name_of(d), c.name);
        for (int i = d.name_length; i < 22; ++i) EXPECT_EQ(d.name[i], 0);
        for (uint8_t b : d.reserved) EXPECT_EQ(b, 0);
        // Only WEEKDAY (code 27) carries weekend flags and a working-day count. Every other code
        // leaves them zero.
        if (d.code != 27) {
            EXPECT_EQ(d.working_days, 0);
            for (uint8_t f : d.weekend) EXPECT_EQ(f, 0);
        }
    }
}

// Weekend digit k sets weekend[k-1], so 1 sets index 0 and 7 sets index 6. Repeated digits count
// once (11W), and the default is 1 and 7. Working days are 7 minus the flags set: 123456W gives 1.
TEST_F(NamesTest, WeekendDigitsSetFlagsAndWorkingDays) {
    struct Weekend {
        const char* name;
        std::array<uint8_t, 7> flags;
        int working;
    };
    const Weekend cases[] = {
        {"WEEKDAY", {1, 0, 0, 0, 0, 0, 1}, 5},
        {"WEEKDAY17W", {1, 0, 0, 0, 0, 0, 1}, 5},
        {"WEEKDAY71W", {1, 0, 0, 0, 0, 0, 1}, 5},
        {"WEEKDAY67W", {0, 0, 0, 0, 0, 1, 1}, 5},
        {"WEEKDAY1W", {1, 0, 0, 0, 0, 0, 0}, 6},
        {"WEEKDAY11W", {1, 0, 0, 0, 0, 0, 0}, 6},
        {"WEEKDAY123456W", {1, 1, 1, 1, 1, 1, 0}, 1},
        {"DTWEEKDAY7W", {0, 0, 0, 0, 0, 0, 1}, 6},
    };
    for (const Weekend& c : cases) {
        SCOPED_TRACE(c.name);
        const IntervalDescriptor d = parse(c.name);
        EXPECT_EQ(d.working_days, c.working);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(d.weekend[i], c.flags[i]) << i;
    }
}

// A length of 0 fails with 101. A length over 21 fails the same way, while 21 works:
// SEMIMONTH123456789.12 gives multiplier 123456789 and stored shift 11. A negative length means a
// NUL-terminated name, with the same limit. A positive length reads only that many characters.
TEST_F(NamesTest, LengthAndNullChecks) {
    IntervalDescriptor d;
    EXPECT_EQ(zintstr(nullptr, 5, &d), 1001);
    EXPECT_EQ(zintstr("MONTH", 5, nullptr), 1001);
    EXPECT_EQ(zintstr("MONTH", 0, &d), 101);
    EXPECT_EQ(zintstr("SEMIMONTH123456789.123", 22, &d), 101);
    ASSERT_EQ(zintstr("SEMIMONTH123456789.12", 21, &d), 0);
    EXPECT_EQ(d.multiplier, 123456789);
    EXPECT_EQ(d.shift, 11);
    EXPECT_EQ(zintstr("SEMIMONTH12345678901", 20, &d), 1);
    // Negative length: NUL-terminated.
    ASSERT_EQ(zintstr("QTR4", -1, &d), 0);
    EXPECT_EQ(d.multiplier, 4);
    EXPECT_EQ(d.name_length, 4);
    EXPECT_EQ(zintstr("", -1, &d), 101);
    EXPECT_EQ(zintstr("SEMIMONTH123456789.123", -1, &d), 101);
    // Only the given length counts.
    ASSERT_EQ(zintstr("MONTHXYZ", 5, &d), 0);
    EXPECT_EQ(name_of(d), "MONTH");
}

TEST_F(NamesTest, UnregisteredNamesAreUnknown) {
    // With INTERVALDS unset nothing is registered: custom-looking names are unknown.
    IntervalDescriptor d;
    // With nothing registered, even custom-looking names with multipliers or dashes give 103.
    EXPECT_EQ(zintstr("MYDAYS", 6, &d), 103);
    EXPECT_EQ(zintstr("MYDAYS2.2", 9, &d), 103);
    EXPECT_EQ(zintstr("MY-DAYS", 7, &d), 103);
    // Without a kernel there is no custom-interval manager.
    EXPECT_EQ(getcustomname("MYDAYS", 6), static_cast<int32_t>(0x803FC009u));
    // The output pointer starts non-null, so the test can see zcustLoad clear it on failure.
    CustomIntervalTable* table = reinterpret_cast<CustomIntervalTable*>(&d);
    EXPECT_EQ(zcustLoad(&d, &table), static_cast<int32_t>(0x803FC009u));
    EXPECT_EQ(table, nullptr);
    // These failures write nothing to the host log.
    EXPECT_TRUE(host_.log().empty());
}

// getname accepts only an exact, whole, upper-case base name or alias, and it returns the code.
// MON gives 45, SEMIMON 40 and ANNUALS 60. Anything else gives -1, including a prefix, a
// lower-case name or a DT form. zintstr accepts "month" although getname refuses it, so case
// folding happens in zintstr.
TEST_F(NamesTest, GetnameIsExactAndWhole) {
    EXPECT_EQ(getname("MONTH", 5), 45);
    EXPECT_EQ(getname("MON", 3), 45);
    EXPECT_EQ(getname("SEMIMON", 7), 40);
    EXPECT_EQ(getname("ANNUALS", 7), 60);
    EXPECT_EQ(getname("R544QTR", 7), 53);
    EXPECT_EQ(getname("NONE", 4), 0);
    EXPECT_EQ(getname("MONTH", 4), -1);      // MONT
    EXPECT_EQ(getname("MONTHX", 6), -1);
    EXPECT_EQ(getname("month", 5), -1);      // upper case only
    EXPECT_EQ(getname("DTMONTH", 7), -1);    // base names only
    EXPECT_EQ(getname("", 0), -1);
    EXPECT_EQ(getname(nullptr, 3), -1);
}

}  // namespace
}  // namespace kalends::testing
