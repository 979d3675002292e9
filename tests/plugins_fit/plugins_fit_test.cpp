// INTGET, INTFIT and INTNEST loaded and called as the host does.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kalends/loader.h"
#include "kalends/shell.h"
#include "kalends_test/plugin_fixture.h"
#include "kalends_test/values.h"

namespace {

using kalends::host::call;
using kalends::host::StandIn;

// This is the number of seconds in one day, used to build date-time arguments.
constexpr double kDay = 86400;

// The missing value is rebuilt from its bit pattern, so it matches the host's own missing value
// exactly.
double missing() { return std::bit_cast<double>(kalends::kMissingBits); }
using kalends::test::show;
using kalends::test::special;

class FitFunctionsTest : public kalends::test::PluginTest {
protected:
    // Each test opens only these three functions. The death test below reuses this fixture.
    void SetUp() override { open({KALENDS_INTGE, KALENDS_INTFI, KALENDS_INTNE}); }
};

TEST_F(FitFunctionsTest, FunctionItems) {
    // INTGET and INTFIT take exactly three arguments and INTNEST exactly two, with the kinds of
    // their arguments listed in order.
    expect_one_function_each({
        {"qebintge", "INTGET", 3, 3, true, {kArgNumeric, kArgNumeric, kArgNumeric}},
        {"qebintfi", "INTFIT", 3, 3, true, {kArgNumeric, kArgNumeric, kArgCharacter}},
        {"qebintne", "INTNEST", 2, 2, false, {kArgCharacter, kArgCharacter}},
    });
}

// ---- INTGET ----

TEST_F(FitFunctionsTest, IntGet) {
    struct Case {
        double x1, x2, x3;
        const char* expected;
        uint32_t status;
    };
    // Three values one month apart give MONTH, and values 3600 or kDay apart give HOUR or DTDAY.
    // Unequal steps give an empty name with status 0. Values that do not increase, or that fall
    // before 1582, give an empty name with kInvalid.
    const Case cases[] = {
        {0, 31, 60, "MONTH", 0},
        {14, 45, 74, "MONTH", 0},
        {0, 91, 182, "QTR", 0},
        {1, 2, 3, "1", 0},
        {10, 20, 30, "10", 0},
        {0, 3600, 7200, "HOUR", 0},
        {0, kDay, 2 * kDay, "DTDAY", 0},
        {0, 4, 9, "", 0},                          // nothing fits
        {1, 1 + 12 * kDay, 1 + 24 * kDay, "", 0},  // nothing fits
        {5, 5, 6, "", kInvalid},                   // not increasing
        {-138062 * kDay, -138061 * kDay, -138060 * kDay, "", kInvalid},  // before 1582
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const CallResult r = run("INTGET", {c.x1, c.x2, c.x3});
        EXPECT_EQ(text(r), c.expected);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.flags, (std::vector<int>{0, 0, 0}));
        EXPECT_TRUE(r.log.empty());
        // Exactly one task allocation is made, the guess record, whether or not an interval fits.
        EXPECT_EQ(task_allocations_, 1);  // the guess record
    }
}

TEST_F(FitFunctionsTest, IntGetFlagsTheFirstMissingValue) {
    const double m = missing();
    const double z = special('Z');
    struct Case {
        double x1, x2, x3;
        std::vector<int> flags;
    };
    // Only the first missing argument is flagged, even when all three are missing. The special
    // value Z counts as missing too.
    const Case cases[] = {
        {m, 31, 60, {1, 0, 0}}, {0, m, 60, {0, 1, 0}}, {0, 31, z, {0, 0, 1}}, {m, m, m, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        const CallResult r = run("INTGET", {c.x1, c.x2, c.x3});
        EXPECT_EQ(r.status, kMissingArg);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(text(r), "");
        // A missing argument stops the call before the guess record is allocated.
        EXPECT_EQ(task_allocations_, 0);
    }
}

TEST_F(FitFunctionsTest, IntGetCutsToTheCapacity) {
    // The name is cut to the caller's capacity, so 3 gives MON and 0 gives empty text.
    EXPECT_EQ(text(run("INTGET", {0.0, 31.0, 60.0}, 3)), "MON");
    EXPECT_EQ(text(run("INTGET", {0.0, 31.0, 60.0}, 0)), "");
    EXPECT_EQ(text(run("INTGET", {0.0, 31.0, 60.0}, 5)), "MONTH");
}

// ---- INTFIT ----

TEST_F(FitFunctionsTest, IntFit) {
    struct Case {
        double a, b;
        const char* type;
        const char* expected;
    };
    // The type token is case-insensitive and ends at its first blank. An empty token selects
    // dates. A gap of 7 days gives WEEK.6, and 1 to 5 under observations gives OBS4.2.
    const Case cases[] = {
        {0, 31, "d", "MONTH"},
        {0, 31, " ", "MONTH"},        // an empty type token selects dates
        {0, 31, "", "MONTH"},
        {0, 31, "D", "MONTH"},
        {0, 31, "d xyz", "MONTH"},    // the token ends at the first blank
        {0, 31, " dt", "MONTH"},      // and a leading blank leaves it empty
        {0, 7, "d", "WEEK.6"},
        {0, 3, "d", "WEEKDAY"},
        {0, 366, "d", "YEAR"},
        {0, 3600, "DT", "DTHOUR"},
        {0, 3600, "dt", "DTHOUR"},
        {0, kDay, "Dt", "DTDAY"},
        {0, 90, "dt", "DTSECOND90"},
        {1, 5, "OBS", "OBS4.2"},
        {1, 5, "o", "OBS4.2"},
        {1, 5, "Ob", "OBS4.2"},
        {0, 4, "obs", "OBS4"},
        {1e12, 1e12 + 1, "d", ""},    // nothing fits (outside the calendar)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.expected);
        const CallResult r = run("INTFIT", {c.a, c.b, std::string(c.type)});
        EXPECT_EQ(text(r), c.expected);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(r.flags, (std::vector<int>{0, 0, 0}));
        EXPECT_TRUE(r.log.empty());
        EXPECT_EQ(task_allocations_, 1);  // the guess record
    }
}

TEST_F(FitFunctionsTest, IntFitRefusesOtherTypes) {
    // Any other type token, including longer words that start with a valid letter, is refused with
    // only the third argument flagged.
    for (const char* type : {"x", "dtx", "obsx", "t", "dd", "days"}) {
        SCOPED_TRACE(type);
        const CallResult r = run("INTFIT", {0.0, 31.0, std::string(type)});
        EXPECT_EQ(r.status, kInvalid);
        EXPECT_EQ(r.flags, (std::vector<int>{0, 0, 1}));
        EXPECT_EQ(text(r), "");
        EXPECT_TRUE(r.log.empty());
    }
}

TEST_F(FitFunctionsTest, IntFitMissingValues) {
    const double m = missing();
    // A missing first value is reported ahead of the invalid type x.
    CallResult r = run("INTFIT", {m, 31.0, std::string("x")});
    EXPECT_EQ(r.status, kMissingArg);
    EXPECT_EQ(r.flags, (std::vector<int>{1, 0, 0}));
    r = run("INTFIT", {0.0, special('A'), std::string("d")});
    EXPECT_EQ(r.status, kMissingArg);
    EXPECT_EQ(r.flags, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(text(r), "");
    EXPECT_TRUE(r.log.empty());
}

// b not one unit after a: message 744/14 with both values in the format of
// the type, both values flagged.
TEST_F(FitFunctionsTest, IntFitLogsValuesThatDoNotRise) {
    struct Case {
        double a, b;
        const char* type;
        const char* first;
        const char* second;
    };
    // Day 10 prints as 11JAN1960 and day 9.5 prints as 10JAN1960. In observations, 5.5 shows as 6.
    const Case cases[] = {
        {10, 10, "d", "11JAN1960", "11JAN1960"},
        {10, 9.5, "d", "11JAN1960", "10JAN1960"},
        {7200, 3600, "dt", "01JAN1960:02:00:00", "01JAN1960:01:00:00"},
        {5, 5.5, "obs", "5", "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const CallResult r = run("INTFIT", {c.a, c.b, std::string(c.type)});
        EXPECT_EQ(r.status, kInvalid);
        EXPECT_EQ(r.flags, (std::vector<int>{1, 1, 0}));
        EXPECT_EQ(text(r), "");
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0].catalogue, 744);
        EXPECT_EQ(r.log[0].number, 14);
        const std::string& t = r.log[0].text;
        EXPECT_NE(t.find("INTFIT"), std::string::npos) << t;
        const size_t first = t.find(c.first);
        ASSERT_NE(first, std::string::npos) << t;
        EXPECT_NE(t.find(c.second, first + std::strlen(c.first)), std::string::npos) << t;
        // Each value is cut after its last non-blank character.
        EXPECT_EQ(t.find(std::string(c.first) + " "), std::string::npos) << t;
    }
}

TEST_F(FitFunctionsTest, IntFitCutsToTheCapacity) {
    // INTFIT's result is cut to the capacity the same way.
    EXPECT_EQ(text(run("INTFIT", {0.0, 90.0, std::string("dt")}, 4)), "DTSE");
    EXPECT_EQ(text(run("INTFIT", {0.0, 90.0, std::string("dt")}, 0)), "");
}

using FitFunctionsDeathTest = FitFunctionsTest;

TEST_F(FitFunctionsDeathTest, GuessRecordOutOfMemoryEndsTheStep) {
    // The threadsafe style re-runs the test binary for each death check. The failing allocation
    // and the exit then happen in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : {"INTGET", "INTFIT"}) {
        SCOPED_TRACE(name);
        const std::vector<Value> args =
            std::string(name) == "INTGET" ? std::vector<Value>{0.0, 31.0, 60.0}
                                          : std::vector<Value>{0.0, 31.0, std::string("d")};
        EXPECT_EXIT(
            {
                host_.fail_next_allocation(host_.task_pool());
                std::string error;
                call(host_, function(name), args, 32, &error);
            },
            ::testing::ExitedWithCode(StandIn::kExitStatus), "code 1016");
    }
}

// ---- INTNEST ----

TEST_F(FitFunctionsTest, IntNest) {
    struct Case {
        std::string a, b;
        const char* expected;
    };
    // A leading blank, an empty name or an unknown name gives .O for the first argument and .T for
    // the second. Trailing blanks are accepted. The embedded NUL ends the first name at YEAR, so
    // that pair gives 12.
    const Case cases[] = {
        {"YEAR", "MONTH", "12"},
        {"month", "qtr", "-3"},
        {"MONTH   ", "DAY", "1"},
        {"QTR.2", "QTR", ".S"},
        {"MONTH5", "YEAR", ".M"},
        {"WEEK", "MONTH", ".B"},
        {"WEEKDAY", "WEEKDAY23456W", ".W"},
        {"DAY2", "MONTH", "."},
        {"WEEKV", "HOUR8", "21"},
        {"WEEKDAY5", "WEEK.6", "0"},
        {"FOO", "MONTH", ".O"},
        {"YEAR", "FOO", ".T"},
        {"FOO", "BAR", ".O"},
        {" YEAR", "MONTH", ".O"},
        {"YEAR", " MONTH", ".T"},
        {"", "MONTH", ".O"},
        {"YEAR", "", ".T"},
        {"MONTH.2", "DAY", ".O"},
        {std::string("YEAR\0QTR", 8), "MONTH", "12"},
        {std::string(300, 'Y'), "MONTH", ".O"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        const CallResult r = run("INTNEST", {c.a, c.b});
        EXPECT_EQ(show(number(r)), c.expected);
        // Every case has status 0, no flags and no log, because INTNEST reports problems only
        // through its special results.
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(r.flags, (std::vector<int>{0, 0}));
        EXPECT_TRUE(r.log.empty());
    }
}

}  // namespace
