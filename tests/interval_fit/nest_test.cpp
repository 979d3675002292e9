// Interval nesting: a table of pairs of names and their relation.
#include "fixture.h"

namespace kalends::fit_test {
namespace {

using NestTest = HostTest;

struct Case {
    const char* a;
    const char* b;
    const char* expected;
};

// Each row is compared as show text, so the distinct missing renderings (".", ".S", ".M", ".B",
// ".W") are told apart from numbers. The sign tells which side is larger: YEAR against MONTH gives
// 12, while MONTH against QTR gives -3. "0" means the two share their boundaries. Shifts count in
// the smaller unit. WEEK2.8 stores a shift of 7 days, exactly one week, so it still starts on WEEK
// boundaries and holds 2. WEEK2.9 is one day off and gives .S.
TEST_F(NestTest, PairsOfNames) {
    // Rows are grouped by family. Where a day count per month varies, the answer is 1 or -1 rather
    // than a count: DAY against MONTH is -1 and MONTH against DAY is 1. WEEK.2 starts one day
    // after the Sunday week, and it matches the ISO week WEEKV with 0.
    const Case cases[] = {
        // Same family: multipliers and shifts.
        {"MONTH", "MONTH", "0"},
        {"DTMONTH", "month", "0"},
        {"YEAR", "MONTH", "12"},
        {"MONTH", "QTR", "-3"},
        {"QTR.2", "MONTH", "3"},
        {"QTR.2", "QTR", ".S"},
        {"MONTH5", "YEAR", ".M"},
        {"MONTH", "SEMIMONTH", "2"},
        {"QTR.2", "TENDAY", "9"},
        {"YEAR", "TENDAY", "36"},
        {"TENDAY", "MONTH", "-3"},
        {"SEMIMONTH", "QTR", "-6"},
        {"TENDAY", "SEMIMONTH", ".B"},
        {"2", "4", "-2"},
        {"3", "2", ".M"},
        {"OBS", "DAY", ".B"},
        {"DAY", "OBS", ".B"},
        // Days against months: a varying number.
        {"DAY", "MONTH", "-1"},
        {"MONTH", "DAY", "1"},
        {"DAY2", "MONTH", "."},
        {"TENDAY2", "DAY", "1"},
        {"TENDAY", "DAY2", "."},
        // Time intervals.
        {"HOUR", "DAY", "-24"},
        {"DAY", "HOUR", "24"},
        {"HOUR5", "DAY", ".M"},
        {"HOUR8.2", "DAY", ".S"},
        {"SECOND", "MINUTE", "-60"},
        {"MINUTE", "SECOND", "60"},
        {"HOUR", "MINUTE15", "4"},
        {"MINUTE7", "HOUR", ".M"},
        {"HOUR6", "MONTH", "-1"},
        {"MONTH", "HOUR6", "1"},
        {"HOUR7", "MONTH", "."},
        {"HOUR6.2", "MONTH", ".S"},
        {"MONTH", "HOUR6.2", ".S"},
        {"TENDAY", "HOUR", "1"},
        {"TENDAY", "HOUR6.2", ".S"},
        // Weeks: Sunday weeks, ISO weeks and their offsets.
        {"WEEK", "DAY", "7"},
        {"DAY", "WEEK", "-7"},
        {"WEEK2", "WEEK", "2"},
        {"WEEK2.8", "WEEK", "2"},
        {"WEEK2.9", "WEEK", ".S"},
        {"WEEK.2", "WEEKV", "0"},
        {"WEEK", "WEEKV", ".S"},
        {"WEEK", "MONTH", ".B"},
        {"WEEK", "HOUR", "168"},
        {"WEEK", "HOUR168", ".S"},
        {"HOUR168", "WEEK", ".S"},
        {"HOUR168.49", "WEEK", "0"},
        {"WEEKV", "DAY", "7"},
        {"DAY", "WEEKV", "-7"},
        {"WEEKV", "DAY7.4", "0"},
        {"WEEKV2.2", "WEEKV", ".S"},
        {"WEEKV", "HOUR", "168"},
        {"HOUR", "WEEKV", "-168"},
        {"WEEKV", "HOUR8", "21"},
        {"WEEKV", "HOUR168", ".S"},
        {"YEARV", "WEEKV", "1"},
        {"WEEKV", "YEARV", "-1"},
        {"YEARV", "DAY", "1"},
        {"YEARV", "HOUR", "1"},
        {"YEARV2", "YEARV", "2"},
        {"YEARV", "MONTH", ".B"},
        // Retail calendars.
        {"WEEK.2", "R445MON", "-1"},
        {"WEEK", "R445MON", ".S"},
        {"DAY7.4", "R445MON", "-1"},
        {"DAY7", "R445MON", ".S"},
        {"DAY14", "R445MON", ".M"},
        {"R445MON", "R454QTR", "-3"},
        {"R445MON2.2", "R454QTR", ".S"},
        {"R445MON", "R454MON", ".M"},
        {"R445QTR", "R454MON", "3"},
        {"R445YR", "R445QTR", "4"},
        {"R445QTR", "R445MON", "3"},
        {"R445YR", "YEARV", "0"},
        {"YEARV", "R445YR", "0"},
        {"R445YR", "YEARV.5", ".S"},
        {"R445YR.2", "YEARV.5", "0"},
        {"R445MON", "WEEK", ".S"},
        {"R445MON", "WEEK.2", "1"},
        {"R445MON", "WEEKV", "1"},
        {"R445MON", "WEEKV2", ".M"},
        {"R445MON", "DAY", "1"},
        {"R445MON", "HOUR", "1"},
        {"R445MON", "MONTH", ".B"},
        // WEEKDAY.
        {"WEEKDAY", "WEEKDAY", "0"},
        {"WEEKDAY5", "WEEKDAY", "5"},
        {"WEEKDAY2", "WEEKDAY", "2"},
        {"WEEKDAY", "WEEKDAY17W", "0"},
        {"WEEKDAY5", "WEEK.6", "0"},
        {"WEEK.6", "WEEKDAY5", "0"},
        {"WEEKDAY5", "WEEK", ".S"},
        {"WEEKDAY10", "WEEK2.6", "0"},
        {"WEEKDAY", "WEEK", ".S"},
        {"WEEKDAY", "WEEK.2", "-5"},
        {"WEEKDAY", "WEEKV", "-5"},
        {"WEEKV", "WEEKDAY5.2", "0"},
        {"WEEKDAY", "DAY", "1"},
        {"WEEKDAY5", "DAY", "7"},
        {"DAY", "WEEKDAY5", "-7"},
        {"WEEKDAY5", "HOUR", "168"},
        {"HOUR", "WEEKDAY5", "-168"},
        {"WEEKDAY", "HOUR", "1"},
        {"WEEKDAY5", "HOUR48", ".M"},
        {"WEEKDAY", "MONTH", ".B"},
        {"MONTH", "WEEKDAY", ".B"},
        {"WEEKDAY", "R445MON", "-1"},
        {"WEEKDAY5.2", "R445MON", "-1"},
        {"R445MON", "WEEKDAY5.2", "1"},
        {"WEEKDAY5", "R445MON", ".S"},
        {"WEEKDAY2", "R445MON", ".M"},
        {"WEEKDAY17W", "R445MON", "-1"},
        {"WEEKDAY23W", "R445MON", ".B"},
        {"YEARV", "WEEKDAY", "1"},
        {"WEEKDAY", "WEEKDAY23456W", ".W"},
        {"WEEKDAY134567W", "DAY", "7"},
        {"WEEKDAY134567W", "DAY7.4", "0"},
        {"WEEKDAY134567W", "WEEK.2", "0"},
        {"WEEKDAY1W", "DAY", "."},
        {"WEEKDAY67W5", "WEEKDAY", "5"},
        {"WEEKDAY", "WEEKDAY67W5", "-5"},
        {"WEEKDAY", "WEEKDAY67W", ".W"},
        {"WEEKDAY", "WEEKDAY1W", ".W"},
        {"WEEKDAY1W3", "WEEKDAY7W3", "0"},
        {"WEEKDAY1W3", "WEEKDAY7W3.2", ".S"},
        {"WEEKDAY10", "WEEKDAY67W2", ".S"},
    };
    for (const Case& c : cases) {
        const IntervalDescriptor a = parse(c.a);
        const IntervalDescriptor b = parse(c.b);
        // The pair is streamed with any failure, so a wrong answer can be traced to its row in the
        // table.
        EXPECT_EQ(show(zintc(&a, &b)), c.expected) << c.a << " against " << c.b;
    }
}

// Whatever the order, a relation and its reverse agree: n and -n, 0 and 0,
// 1 and -1, and the same special missing value.
TEST_F(NestTest, ReversedPairsAgree) {
    // Twenty-five names from every family, including R544YR, which the first table never uses,
    // give 625 ordered pairs. The 25 self-pairs must give 0 both ways.
    const char* names[] = {"SECOND",  "MINUTE15", "HOUR",     "HOUR8.2",   "DAY",      "DAY7.4",  "WEEK",
                           "WEEK.2",  "WEEK2",    "WEEKV",    "TENDAY",    "SEMIMONTH", "MONTH",  "QTR.2",
                           "YEAR",    "R445MON",  "R454QTR",  "R544YR",    "YEARV",    "WEEKDAY", "WEEKDAY5.2",
                           "WEEKDAY17W", "WEEKDAY134567W", "OBS", "3"};
    for (const char* x : names) {
        for (const char* y : names) {
            const IntervalDescriptor a = parse(x);
            const IntervalDescriptor b = parse(y);
            // Both directions are computed from the same two parsed records, so any difference
            // comes from the order of the arguments alone.
            const double ab = zintc(&a, &b);
            const double ba = zintc(&b, &a);
            // A missing answer must come back as the very same missing kind in reverse. It is
            // compared by its show text rather than as a number.
            if (is_missing(ab)) {
                EXPECT_EQ(show(ab), show(ba)) << x << " / " << y;
            } else {
                // A number flips sign on reversal, so DAY against HOUR at 24 pairs with HOUR
                // against DAY at -24. A reversed 0 is expected as 0.0 rather than negated.
                EXPECT_EQ(ab, ba == 0 ? 0.0 : -ba) << x << " / " << y;
            }
        }
    }
}

// Where the relation says B nests n times in A, stepping agrees: every A
// boundary is a B boundary and each A interval holds n B intervals.
TEST_F(NestTest, NestedBoundariesAgreeWithStepping) {
    // Every row has a positive count or "0", so each can be turned into a number of B intervals
    // per A interval. The rows cover shifted, weekday, retail and time cases.
    const Case cases[] = {
        {"YEAR", "MONTH", "12"}, {"WEEKV", "HOUR8", "21"}, {"WEEKDAY5", "WEEK.6", "0"},
        {"WEEKDAY10", "WEEKDAY", "10"}, {"R445YR", "R454QTR", "4"}, {"WEEKDAY1W3", "WEEKDAY7W3", "0"},
        {"HOUR168.49", "WEEK", "0"}, {"WEEK2.8", "WEEK", "2"}, {"WEEKDAY67W5", "WEEKDAY", "5"},
    };
    for (const Case& c : cases) {
        IntervalDescriptor a = parse(c.a);
        IntervalDescriptor b = parse(c.b);
        // The relation is asserted first, so stepping runs only for pairs whose nesting still
        // matches the first table.
        ASSERT_EQ(show(zintc(&a, &b)), c.expected) << c.a << " / " << c.b;
        // Codes below kIntDay are time intervals, which parse with units 's' (SECOND is 10, HOUR
        // 20, DAY 25). If either side is one, both are switched to seconds so they step on the
        // same scale.
        const bool seconds = a.code < kIntDay || b.code < kIntDay;
        if (seconds) {
            a.units = 's';
            b.units = 's';
        }
        // "0" means identical boundaries, which is one B per A. Any other row is read as its
        // count, so "12" gives 12.
        const double n = c.expected[0] == '0' ? 1 : std::stod(c.expected);
        // The start point is 1000 on the day scale, or 1000 days as 86400000 seconds, so both
        // scales begin at the same moment. Increment 0 takes the A boundary that starts the
        // interval holding that point.
        double x = zintnx2(&a, seconds ? 86400.0 * 1000 : 1000, 0);
        // Sixty consecutive A intervals are checked. For YEAR against MONTH that is 60 years and
        // 720 months.
        for (int i = 0; i < 60; ++i) {
            ASSERT_FALSE(is_missing(x));
            // Each A boundary must also be a B boundary. Aligning it to B with increment 0 must
            // leave it unchanged.
            EXPECT_EQ(zintnx2(&b, x, 0), x) << c.a << " / " << c.b << " at " << x;
            const double next = zintnx2(&a, x, 1);
            // zintck2 counts the B boundaries crossed from one A boundary to the next, and this
            // must equal n. For example, a year gives 12 months, and an ISO week gives 21
            // eight-hour blocks (168 / 8).
            EXPECT_EQ(zintck2(&b, x, next), n) << c.a << " / " << c.b << " at " << x;
            x = next;
        }
    }
}

// Custom records are matched by name alone, with case ignored: MyDays against MYDAYS gives 0. A
// different custom name, or a built-in DAY in either order, gives ".".
TEST_F(NestTest, CustomIntervalsCompareByNameIgnoringCase) {
    IntervalDescriptor a{}, b{}, c{}, d{};
    // The lambda fills a zero-initialised record. The name is copied without a terminator, so the
    // bytes after it stay zero from the {} initialisation, and name_length carries the length.
    auto custom = [](IntervalDescriptor* x, const char* name) {
        x->units = 'd';
        x->code = kIntCustom;
        x->multiplier = 1;
        x->name_length = static_cast<int16_t>(std::strlen(name));
        std::memcpy(x->name, name, std::strlen(name));
    };
    custom(&a, "MyDays");
    custom(&b, "MYDAYS");
    custom(&c, "OTHERS");
    d = parse("DAY");
    EXPECT_EQ(show(zintc(&a, &b)), "0");
    EXPECT_EQ(show(zintc(&a, &c)), ".");
    EXPECT_EQ(show(zintc(&a, &d)), ".");
    EXPECT_EQ(show(zintc(&d, &a)), ".");
}

// An out-of-range code on either side gives "." and appends a trace line naming the side and the
// code. The A and B messages are worded differently, and each is matched exactly.
TEST_F(NestTest, UnknownCodesTraceAndAnswerMissing) {
    IntervalDescriptor a = parse("DAY");
    IntervalDescriptor b = parse("MONTH");
    a.code = 70;
    EXPECT_EQ(show(zintc(&a, &b)), ".");
    // This is asserted so that back() is never called on an empty trace.
    ASSERT_FALSE(host_.trace().empty());
    EXPECT_EQ(host_.trace().back(), "zintc: forgot A code: 70");
    a = parse("DAY");
    b.code = 26;
    EXPECT_EQ(show(zintc(&a, &b)), ".");
    EXPECT_EQ(host_.trace().back(), "zintc: forgot a B code: 26");
    // A null A record also answers missing. Its trace is not checked.
    EXPECT_EQ(show(zintc(nullptr, &b)), ".");
}

// Hand-built records with multiplier 0, a shift out of its range or no
// working day answer without fault.
TEST_F(NestTest, OddRecordsAnswerWithoutFault) {
    IntervalDescriptor a = parse("WEEKDAY");
    IntervalDescriptor b = parse("DAY");
    // With all seven weekend flags set, WEEKDAY has no working day, and both orders must answer
    // missing.
    for (int i = 0; i < 7; ++i) a.weekend[i] = 1;
    EXPECT_EQ(show(zintc(&a, &b)), ".");
    EXPECT_EQ(show(zintc(&b, &a)), ".");
    a = parse("MONTH");
    // A multiplier of 0 against DAY gives 1, the same answer as plain MONTH against DAY.
    a.multiplier = 0;
    EXPECT_EQ(show(zintc(&a, &b)), "1");
    a = parse("WEEK");
    a.shift = -3;
    a.multiplier = 2147483647;
    // No result is checked here. The calls pass if zintc returns at all with a negative shift and
    // the largest multiplier.
    zintc(&a, &b);
    zintc(&b, &a);
    b = parse("WEEKDAY17W");
    b.multiplier = 2147483647;
    // The shift is one below the int32 maximum, on top of the largest multiplier.
    b.shift = 2147483646;
    zintc(&a, &b);
    zintc(&b, &a);
}

// Two WEEKDAY patterns with long or odd groups answer at once, whatever
// their multipliers.
TEST_F(NestTest, WeekdayPatternsWithLargeMultipliers) {
    // The rows mix maximal multipliers with long weekday groups. WEEKDAY2147483647 against WEEKDAY
    // must give the multiplier itself, 2147483647.
    const Case cases[] = {
        {"WEEKDAY1W2147483647", "WEEKDAY7W2147483647", "0"},  // one shared boundary in range
        {"WEEKDAY1W61", "WEEKDAY7W61", ".W"},
        {"WEEKDAY1W61", "WEEKDAY7W61.61", "."},
        {"WEEKDAY2147483647", "WEEKDAY", "2147483647"},
        {"WEEKDAY2147483645", "WEEK", "."},
        {"WEEKDAY17W2147483645", "DAY", "."},
    };
    for (const Case& c : cases) {
        const IntervalDescriptor a = parse(c.a);
        const IntervalDescriptor b = parse(c.b);
        const std::string r = show(zintc(&a, &b));
        // Rows expecting "." are only run, to show that they return. Their answer is not compared.
        if (std::string(c.expected) != ".") {
            EXPECT_EQ(r, c.expected) << c.a << " against " << c.b;
        }
    }
}

}  // namespace
}  // namespace kalends::fit_test
