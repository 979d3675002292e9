// zintbase, zinti2s, zintic, zinticms, zintrsimp and zintshft.
#include <cstring>
#include <string>

#include "fixture.h"

namespace kalends::testing {
namespace {

using ConstructTest = HostTest;

// canonical runs zinti2s into a 64-byte buffer prefilled with '#', with capacity as the in/out
// length. A nonzero result becomes text such as "<101>". On success the byte after the name must
// be a terminator written by zinti2s, since the '#' fill would show otherwise.
std::string canonical(const IntervalDescriptor& d, int32_t capacity = 22, int32_t* result = nullptr) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    int32_t length = capacity;
    const int32_t r = zinti2s(buffer, &length, &d);
    if (result != nullptr) *result = r;
    if (r != 0) {
        std::string failed("<");
        failed.append(std::to_string(r)).push_back('>');
        return failed;
    }
    // The terminator needs room, so MONTH (5 letters) needs a capacity of at least 6.
    EXPECT_EQ(buffer[length], '\0');
    return std::string(buffer, static_cast<size_t>(length));
}

// The base name drops the multiplier, shift and weekend digits and upper-cases the name. DT stays
// on date intervals but is dropped on time ones (DTHOUR gives HOUR), and a bare number becomes
// OBS.
TEST_F(ConstructTest, BaseNames) {
    struct Case {
        const char* name;
        const char* base;
    };
    const Case cases[] = {
        {"month3.2", "MONTH"}, {"DTDAY", "DTDAY"}, {"HOUR", "HOUR"},  {"DTHOUR", "HOUR"},
        {"DTSEMIMONTH", "DTSEMIMONTH"}, {"5", "OBS"}, {"NONE", "NONE"}, {"WEEKDAY67W", "WEEKDAY"},
        {"dtr544yr", "DTR544YR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IntervalDescriptor d = parse(c.name);
        char out[16];
        int32_t length = -1;
        ASSERT_EQ(zintbase(out, &length, &d), 0);
        EXPECT_EQ(std::string(out, static_cast<size_t>(length)), c.base);
    }
    // An unknown code 66 still succeeds, and its base name is NONE.
    IntervalDescriptor odd = parse("DAY");
    odd.code = 66;
    char out[16];
    int32_t length = 0;
    ASSERT_EQ(zintbase(out, &length, &odd), 0);
    EXPECT_EQ(std::string(out, static_cast<size_t>(length)), "NONE");
}

// The canonical form upper-cases the name, maps aliases and prefixes (MONTHS to MONTH, TDAY to
// DTDAY, DTHOUR to HOUR), and drops the default shift (MONTH.1 to MONTH) and the default weekend
// 17W (WEEKDAY71W to WEEKDAY). Some forms end the multiplier with a dot, such as WEEK1. and QTR2.,
// while MONTH stays bare.
TEST_F(ConstructTest, CanonicalNames) {
    struct Case {
        const char* name;
        const char* canonical;
    };
    const Case cases[] = {
        {"WEEK", "WEEK1."},         {"week2", "WEEK2."},       {"WEEK.3", "WEEK1.3"},
        {"DTWEEK", "DTWEEK"},       {"WEEKDAY67W", "WEEKDAY67W"}, {"WEEKDAY71W", "WEEKDAY"},
        {"DTWEEKDAY1W2", "DTWEEKDAY1W2."}, {"DTMONTH2.2", "DTMONTH2.2"}, {"MONTH3.3", "MONTH3.3"},
        {"MONTH.1", "MONTH"},       {"MONTHS", "MONTH"},       {"qtr2", "QTR2."},
        {"DTHOUR", "HOUR"},         {"5", "OBS5."},             {".", "OBS"},
        {"TDAY", "DTDAY"},          {"YEAR.12", "YEAR.12"},     {"NONE", "NONE"},
        {"R445MON", "R445MON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canonical(parse(c.name)), c.canonical);
    }
}

// Parsing the canonical name must rebuild the same code, multiplier, stored shift, working days
// and weekend flags. The name text and the units are not compared.
TEST_F(ConstructTest, CanonicalNameRoundTrips) {
    const char* names[] = {"WEEK", "DTWEEK4.3", "WEEKDAY356W2.2", "DTWEEKDAY", "R454QTR3.9", "YEARV2.104",
                           "DTSECOND86400.3", "SEMIYEAR.6", "tenday3", "17", "DTOBS"};
    for (const char* n : names) {
        SCOPED_TRACE(n);
        const IntervalDescriptor d = parse(n);
        const IntervalDescriptor again = parse(canonical(d));
        EXPECT_EQ(again.code, d.code);
        EXPECT_EQ(again.multiplier, d.multiplier);
        EXPECT_EQ(again.shift, d.shift);
        EXPECT_EQ(again.working_days, d.working_days);
        EXPECT_EQ(std::memcmp(again.weekend, d.weekend, 7), 0);
    }
}

// A capacity of exactly the name length, here 5 for MONTH, fails with 101 because the terminator
// has no room. Zero and negative capacities fail the same way, and any null argument gives 1001.
TEST_F(ConstructTest, CanonicalNameCapacity) {
    const IntervalDescriptor month = parse("MONTH");
    int32_t r = 0;
    EXPECT_EQ(canonical(month, 5, &r), "<101>");
    EXPECT_EQ(canonical(month, 6), "MONTH");
    EXPECT_EQ(canonical(month, 0, &r), "<101>");
    EXPECT_EQ(canonical(month, -3, &r), "<101>");
    int32_t length = 22;
    char buffer[22];
    EXPECT_EQ(zinti2s(nullptr, &length, &month), 1001);
    EXPECT_EQ(zinti2s(buffer, &length, nullptr), 1001);
    EXPECT_EQ(zinti2s(buffer, nullptr, &month), 1001);

    // Hand-built records are named without overflow.
    IntervalDescriptor wild = month;
    // The multiplier is INT32_MIN and the shift INT32_MAX. The printed shift is the stored one
    // plus one, so 2147483647 appears as 2147483648, a value beyond int32. The whole name takes 27
    // characters, which fits in 64.
    wild.multiplier = -2147483647 - 1;
    wild.shift = 2147483647;
    char wide[64];
    length = 64;
    ASSERT_EQ(zinti2s(wide, &length, &wild), 0);
    EXPECT_EQ(std::string(wide, static_cast<size_t>(length)), "MONTH-2147483648.2147483648");
}

// Code 65 is named by its stored text exactly as written, with case kept. Here that is 9
// characters plus a terminator in a 12-byte buffer. The two bytes after the terminator are
// expected to hold blanks written by zinti2s, and a capacity of 9 fails with 101.
TEST_F(ConstructTest, CustomDescriptorIsNamedByItsName) {
    IntervalDescriptor d = parse("DAY");
    d.code = 65;
    std::memcpy(d.name, "MyDays2.2", 9);
    d.name_length = 9;
    char buffer[12];
    int32_t length = 12;
    ASSERT_EQ(zinti2s(buffer, &length, &d), 0);
    EXPECT_EQ(length, 9);
    EXPECT_EQ(std::string(buffer, 9), "MyDays2.2");
    EXPECT_EQ(buffer[9], '\0');
    EXPECT_EQ(std::string(buffer + 10, 2), "  ");
    length = 9;
    EXPECT_EQ(zinti2s(buffer, &length, &d), 101);
}

// zintic builds a complete record from a bare code, with its name and units. Some codes that other
// calls produce are refused, such as 61 and 63 (R445YR and R544YR in the folding test), along with
// 65, 66 and out-of-range values.
TEST_F(ConstructTest, FromCodes) {
    struct Case {
        int32_t code;
        int32_t result;
        const char* name;
        char units;
    };
    const Case cases[] = {
        {0, 0, "NONE", 'u'},   {1, 0, "OBS", 'o'},       {10, 0, "SECOND", 's'}, {20, 0, "HOUR", 's'},
        {25, 0, "DAY", 'd'},   {27, 0, "WEEKDAY", 'd'},  {46, 0, "R445MON", 'd'}, {53, 0, "R544QTR", 'd'},
        {60, 0, "YEAR", 'd'},  {64, 0, "YEARV", 'd'},    {61, 1, nullptr, 0},     {63, 1, nullptr, 0},
        {65, 1, nullptr, 0},   {66, 1, nullptr, 0},      {2, 1, nullptr, 0},      {-1, 1, nullptr, 0},
        {255, 1, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        IntervalDescriptor d;
        // The 0x5A fill shows that a refused code leaves the record untouched.
        std::memset(&d, 0x5A, sizeof d);
        ASSERT_EQ(zintic(c.code, &d), c.result);
        if (c.result != 0) {
            EXPECT_EQ(d.code, 0x5A);  // left alone
            continue;
        }
        EXPECT_EQ(d.code, c.code);
        EXPECT_EQ(name_of(d), c.name);
        EXPECT_EQ(d.units, c.units);
    }
}

// zinticms takes a 1-based shift and stores it 0-based: shift 2 is stored as 1. A multiplier or
// shift of 0 means the default. MONTH with multiplier 1 allows only shift 1, so shift 4 fails with
// 2. A negative multiplier gives 1, a negative shift gives 2, an unusable code gives 103 and a
// null record gives 1001.
TEST_F(ConstructTest, FromCodeMultiplierAndShift) {
    IntervalDescriptor d;
    ASSERT_EQ(zinticms(45, 3, 2, &d), 0);
    EXPECT_EQ(name_of(d), "MONTH3.2");
    EXPECT_EQ(d.multiplier, 3);
    EXPECT_EQ(d.shift, 1);
    ASSERT_EQ(zinticms(45, 0, 0, &d), 0);
    EXPECT_EQ(name_of(d), "MONTH");
    ASSERT_EQ(zinticms(30, 0, 7, &d), 0);
    EXPECT_EQ(name_of(d), "WEEK.7");
    EXPECT_EQ(zinticms(45, 1, 4, &d), 2);
    EXPECT_EQ(zinticms(45, -1, 0, &d), 1);
    EXPECT_EQ(zinticms(45, 1, -1, &d), 2);
    EXPECT_EQ(zinticms(61, 1, 0, &d), 103);
    EXPECT_EQ(zinticms(70, 1, 0, &d), 103);
    // Code 40 is SEMIMONTH, and SEMIMONTH2147483647.2147483647 would take 30 characters.
    EXPECT_EQ(zinticms(40, 2147483647, 2147483647, &d), 101);  // name longer than 21
    EXPECT_EQ(zinticms(45, 1, 0, nullptr), 1001);
}

// zintrsimp folds retail and ISO-week multiples into their larger unit. R445MON24 becomes R445YR2
// because 24 months is 2 years, and R454MON6 becomes R454QTR2. WEEKV104 and WEEKV106 both fold to
// YEARV2. A name already in its largest unit returns 0 unchanged, while MONTH12 and WEEK52 return
// 1 unchanged.
TEST_F(ConstructTest, FoldsRetailAndWeekMultiples) {
    struct Case {
        const char* name;
        int32_t result;
        const char* folded;
        int code;
        int32_t multiplier;
    };
    const Case cases[] = {
        {"R445MON24", 0, "R445YR2.", 61, 2},  {"R454MON6", 0, "R454QTR2.", 52, 2},
        {"R544MON12", 0, "R544YR", 63, 1},    {"R445QTR8", 0, "R445YR2.", 61, 2},
        {"WEEKV104", 0, "YEARV2.", 64, 2},    {"WEEKV106", 0, "YEARV2.", 64, 2},
        {"DTWEEKV52", 0, "DTYEARV", 64, 1},   {"R445MON5", 0, "R445MON5", 46, 5},
        {"R445MON", 0, "R445MON", 46, 1},     {"R445QTR6", 0, "R445QTR6", 51, 6},
        {"R454YR3", 0, "R454YR3", 62, 3},     {"YEARV", 0, "YEARV", 64, 1},
        {"MONTH12", 1, "MONTH12", 45, 12},    {"WEEK52", 1, "WEEK52", 30, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extended record is zero-filled, so only its interval member carries data.
        ExtendedIntervalDescriptor x;
        std::memset(&x, 0, sizeof x);
        x.interval = parse(c.name);
        const IntervalDescriptor before = x.interval;
        ASSERT_EQ(zintrsimp(&x), c.result);
        EXPECT_EQ(name_of(x.interval), c.folded);
        EXPECT_EQ(x.interval.code, c.code);
        EXPECT_EQ(x.interval.multiplier, c.multiplier);
        EXPECT_EQ(x.interval.units, before.units);
        EXPECT_EQ(x.interval.shift, before.shift);
    }
    EXPECT_EQ(zintrsimp(nullptr), 2);
}

// zintshft gives the interval in which a shift is counted, with its DT form kept. QTR and YEAR
// shift in MONTH, WEEK in DAY and YEARV in WEEKV. WEEKDAY17W shifts in plain WEEKDAY, but
// WEEKDAY67W keeps its own weekend. TENDAY, SEMIMONTH, OBS and R-month intervals shift in
// themselves.
TEST_F(ConstructTest, DefaultShiftIntervals) {
    struct Case {
        const char* name;
        const char* shift;
    };
    const Case cases[] = {
        {"DTQTR", "DTMONTH"},  {"QTR", "MONTH"},          {"YEAR.3", "MONTH"},     {"SEMIYEAR", "MONTH"},
        {"YEARV", "WEEKV"},    {"DTYEARV", "DTWEEKV"},     {"WEEK", "DAY"},         {"WEEKV", "DAY"},
        {"DTWEEK", "DTDAY"},   {"WEEKDAY17W", "WEEKDAY"}, {"WEEKDAY67W", "WEEKDAY67W"},
        {"DTWEEKDAY1W", "DTWEEKDAY1W"}, {"TENDAY", "TENDAY"}, {"SEMIMONTH2", "SEMIMONTH"},
        {"R445YR", "R445MON"}, {"R454QTR", "R454MON"},    {"DTR544MON", "DTR544MON"},
        {"OBS", "OBS"},        {"5", "OBS"},              {"NONE", "NONE"},
        // Time intervals always have units 's', which selects the DT form.
        {"HOUR", "DTHOUR"},    {"MINUTE15", "DTMINUTE"},  {"SECOND", "DTSECOND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IntervalDescriptor d = parse(c.name);
        IntervalDescriptor out;
        ASSERT_EQ(zintshft(&d, &out), 0);
        EXPECT_EQ(name_of(out), c.shift);
        const IntervalDescriptor expected = parse(c.shift);
        EXPECT_EQ(out.code, expected.code);
        EXPECT_EQ(out.units, expected.units);
    }
    IntervalDescriptor odd = parse("DAY");
    odd.code = 66;
    IntervalDescriptor out;
    std::memset(&out, 0x77, sizeof out);
    // An unknown code returns 2 and zeroes the whole output record. The 0x77 fill shows that the
    // output was written.
    EXPECT_EQ(zintshft(&odd, &out), 2);
    const IntervalDescriptor zero{};
    EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);
    // A null input also returns 2.
    EXPECT_EQ(zintshft(nullptr, &out), 2);
}

// For code 65, the shift interval comes from the stored name with its multiplier and shift
// removed, so MONTH3.2 gives MONTH. It always comes back with multiplier 1 and shift 0. A name
// that resolves to nothing returns 2 with a zeroed output.
TEST_F(ConstructTest, CustomShiftIntervalDropsMultiplierAndShift) {
    // A custom interval is its own name without multiplier and shift; names
    // of built-in intervals stand in for registered ones here.
    struct Case {
        const char* name;
        int32_t result;
        const char* shift;
    };
    const Case cases[] = {
        {"MONTH3.2", 0, "MONTH"}, {"DAY1.", 0, "DAY"},  {"WEEK.7", 0, "WEEK"}, {"QTR", 0, "QTR"},
        {"HOUR11", 0, "HOUR"},    {"NOSUCH", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntervalDescriptor d = parse("DAY");
        d.code = 65;
        std::memset(d.name, 0, sizeof d.name);
        std::memcpy(d.name, c.name, std::strlen(c.name));
        d.name_length = static_cast<int16_t>(std::strlen(c.name));
        IntervalDescriptor out;
        std::memset(&out, 0x77, sizeof out);
        ASSERT_EQ(zintshft(&d, &out), c.result);
        if (c.result != 0) {
            const IntervalDescriptor zero{};
            EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);
            continue;
        }
        EXPECT_EQ(name_of(out), c.shift);
        EXPECT_EQ(out.multiplier, 1);
        EXPECT_EQ(out.shift, 0);
    }
}

}  // namespace
}  // namespace kalends::testing
