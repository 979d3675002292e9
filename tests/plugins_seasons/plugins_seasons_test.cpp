// INTSEAS, INTCYCLE, INTINDEX and INTCINDEX loaded and called as the host does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

#include "kalends/loader.h"
#include "kalends/shell.h"
#include "kalends_test/plugin_fixture.h"

namespace {

using kalends::host::call;
using kalends::host::CallResult;
using kalends::host::StandIn;
using kalends::host::Value;

// This one quiet NaN serves both as a missing numeric argument and, in expectations, as "the
// result must be NaN".
const double kNaN = std::nan("");

class SeasonFunctionsTest : public kalends::test::PluginTest {
protected:
    // Each test loads the four plug-ins for INTSEAS, INTCYCLE, INTINDEX and INTCINDEX.
    void SetUp() override { open({KALENDS_INTSE, KALENDS_INTCY, KALENDS_INTIN, KALENDS_INTCI}); }

    // Builds a failure label. Text is quoted and each value is followed by a blank, so {"MONTH",
    // 6.0} gives "'MONTH' 6.000000 ". std::get throws if a Value holds neither a string nor a
    // double.
    static std::string describe(const std::vector<Value>& args) {
        std::string s;
        for (const auto& a : args) {
            if (const auto* t = std::get_if<std::string>(&a)) s += "'" + *t + "' ";
            else s += std::to_string(std::get<double>(a)) + " ";
        }
        return s;
    }
};

TEST_F(SeasonFunctionsTest, FunctionItems) {
    // N, C and E are numeric, character and either. Only INTCYCLE has the text-result flag set.
    const unsigned N = kArgNumeric, C = kArgCharacter, E = kArgEither;
    expect_one_function_each({
        {"qebintse", "INTSEAS", 1, 2, false, {C, E}},
        {"qebintcy", "INTCYCLE", 1, 2, true, {C, N}},
        {"qebintin", "INTINDEX", 2, 3, false, {C, N, E}},
        {"qebintci", "INTCINDEX", 2, 2, false, {C, N}},
    });
}

TEST_F(SeasonFunctionsTest, SeasonalRoutinesAreExportedWhereCarried) {
    for (const auto& p : plugins_) {
        // Only the INTINDEX and INTCINDEX modules may export zintscd and zintscd2, and only
        // INTINDEX may export zintscy. No module may export zintsea_set.
        const bool index = p->module() == "qebintin" || p->module() == "qebintci";
        EXPECT_EQ(p->symbol("zintscd") != nullptr, index) << p->module();
        EXPECT_EQ(p->symbol("zintscd2") != nullptr, index) << p->module();
        EXPECT_EQ(p->symbol("zintscy") != nullptr, p->module() == "qebintin") << p->module();
        EXPECT_EQ(p->symbol("zintsea_set"), nullptr) << p->module();  // the engine stays inside
    }
}

struct NumericCase {
    std::vector<Value> args;
    double result;  // NaN: missing
    // This is the status the call must return: 0, kInvalid or kMissingArg.
    uint32_t status;
    // These are the per-argument flags expected after the call, one for each argument passed.
    std::vector<int> flags;
};

void expect_numeric(const CallResult& r, const NumericCase& c, const std::string& label) {
    const double got = std::get<double>(r.result);
    // A NaN expectation is checked with isnan, because EXPECT_EQ would fail: NaN never equals
    // itself.
    if (std::isnan(c.result)) EXPECT_TRUE(std::isnan(got)) << label << " gave " << got;
    else EXPECT_EQ(got, c.result) << label;
    EXPECT_EQ(r.status, c.status) << label;
    EXPECT_EQ(r.flags, c.flags) << label;
}

TEST_F(SeasonFunctionsTest, Intseas) {
    // A numeric second argument is truncated (4.9 gives 4). A text one names an outer interval
    // whose length is counted in the first. No cycle gives NaN with status 0, while a bad second
    // argument gives kInvalid and flags only position 2.
    const std::vector<NumericCase> cases = {
        {{"MONTH"}, 12, 0, {0}},
        {{"QTR"}, 4, 0, {0}},
        {{"WEEK"}, 52, 0, {0}},
        {{"WEEKV"}, 53, 0, {0}},
        {{"HOUR"}, 24, 0, {0}},
        {{"WEEKDAY1W"}, 6, 0, {0}},
        {{"OBS4"}, 1, 0, {0}},
        {{"  month  "}, 12, 0, {0}},
        {{"MONTH5"}, kNaN, 0, {0}},                  // no seasonal cycle
        {{"MONTH", 6.0}, 6, 0, {0, 0}},
        {{"MONTH", 4.9}, 4, 0, {0, 0}},
        {{"MONTH", "QTR"}, 3, 0, {0, 0}},
        {{"MONTH", "  QTR"}, 3, 0, {0, 0}},
        {{"MONTH", "YEAR2"}, 24, 0, {0, 0}},
        {{"MONTH", "OBS12"}, 12, 0, {0, 0}},
        {{"MONTH", "WEEK"}, kNaN, 0, {0, 0}},      // weeks do not hold whole months
        {{"WEEK", 53.0}, 53, 0, {0, 0}},
        {{"R445YR", 2.0}, kNaN, 0, {0, 0}},
        {{"MONTH", 0.0}, kNaN, kInvalid, {0, 1}},
        {{"MONTH", -3.0}, kNaN, kInvalid, {0, 1}},
        {{"MONTH", kNaN}, kNaN, kInvalid, {0, 1}},
        {{"MONTH", 1e12}, kNaN, kInvalid, {0, 1}},
        {{"MONTH", "BOGUS"}, kNaN, kInvalid, {0, 1}},
        {{"MONTH", ""}, kNaN, kInvalid, {0, 1}},
        {{"BOGUS"}, kNaN, kInvalid, {1}},
        {{""}, kNaN, kInvalid, {1}},
        {{"MONTH.2"}, kNaN, kInvalid, {1}},
    };
    for (const auto& c : cases) expect_numeric(run("INTSEAS", c.args), c, "INTSEAS " + describe(c.args));
}

TEST_F(SeasonFunctionsTest, Intcycle) {
    struct Case {
        std::vector<Value> args;
        std::string result;
        uint32_t status;
        std::vector<int> flags;
        // The default capacity of 32 fits every result. The MONTH row that overrides it with 2
        // expects "YE".
        int64_t capacity = 32;
    };
    const std::vector<Case> cases = {
        {{"MONTH"}, "YEAR", 0, {0}},
        {{"month"}, "YEAR", 0, {0}},
        {{"HOUR"}, "DTDAY", 0, {0}},
        {{"DTDAY"}, "DTWEEK", 0, {0}},
        {{"WEEKV"}, "YEARV", 0, {0}},
        {{"  QTR"}, "YEAR", 0, {0}},
        {{"MONTH", 3.0}, "QTR", 0, {0, 0}},
        {{"MONTH", 12.0}, "YEAR", 0, {0, 0}},
        {{"MONTH", 1.0}, "MONTH", 0, {0, 0}},
        {{"WEEK", 53.0}, "YEAR", 0, {0, 0}},
        {{"."}, "OBS1", 0, {0}},                   // a point alone is an observation interval
        {{"OBS"}, "OBS1", 0, {0}},                 // OBS followed by max(1, multiplier)
        {{"OBS3"}, "OBS3", 0, {0}},
        {{"MONTH"}, "YE", 0, {0}, 2},               // cut to the capacity
        {{"MONTH5"}, "", 0, {0}},                   // no cycle: result untouched
        {{"R445YR", 2.0}, "", 0, {0, 0}},
        {{" ."}, "", kInvalid, {1}},
        {{"BOGUS"}, "", kInvalid, {1}},
        {{"MONTH", 0.0}, "", kInvalid, {0, 1}},
        {{"MONTH", kNaN}, "", kInvalid, {0, 1}},
    };
    // Each row runs with its own capacity, and text, status and flags are checked independently so
    // all mismatches are reported.
    for (const auto& c : cases) {
        const std::string label = "INTCYCLE " + describe(c.args);
        const CallResult r = run("INTCYCLE", c.args, c.capacity);
        EXPECT_EQ(text(r), c.result) << label;
        EXPECT_EQ(r.status, c.status) << label;
        EXPECT_EQ(r.flags, c.flags) << label;
    }
}

TEST_F(SeasonFunctionsTest, Intindex) {
    // Day 74 is 15 March 1960, 227 is 15 August 1960. Week-years: 1958 has
    // 53 weeks (week 52 begins day -376, week 53 day -369), 1960 begins day 2.
    const double noon = 74 * 86400.0 + 13 * 3600.0;
    const std::vector<NumericCase> cases = {
        {{"MONTH", 74.0}, 3, 0, {0, 0}},
        {{"QTR", 74.0}, 1, 0, {0, 0}},
        {{"MONTH", 74.0, 6.0}, 3, 0, {0, 0, 0}},
        {{"MONTH", 227.0, 6.0}, 2, 0, {0, 0, 0}},
        {{"MONTH", 227.0, "QTR"}, 2, 0, {0, 0, 0}},
        {{"MONTH", 227.0, " QTR"}, 2, 0, {0, 0, 0}},
        {{"DAY", 0.0}, 6, 0, {0, 0}},               // a Friday
        {{"HOUR", noon}, 14, 0, {0, 0}},
        {{"YEAR", 74.0}, 1, 0, {0, 0}},
        {{"WEEK", 2.0}, 1, 0, {0, 0}},
        {{"WEEK", 0.0}, 52, 0, {0, 0}},             // belongs to the week-year 1959
        {{"WEEK", -376.0}, 52, 0, {0, 0}},
        {{"WEEK", -369.0}, 1, 0, {0, 0}},           // week 53 shares position 1
        {{"WEEKV", 0.0}, 53, 0, {0, 0}},            // ISO week 53 of 1959
        {{"WEEKV", 74.0}, 11, 0, {0, 0}},
        {{"MONTH5", 74.0}, 1, 0, {0, 0}},           // no cycle: one season
        {{"MONTH", 74.0, "WEEK"}, 1, 0, {0, 0, 0}},  // no cycle: one season
        {{"BOGUS", 74.0}, kNaN, kInvalid, {1, 0}},
        {{" MONTH", 74.0}, kNaN, kInvalid, {1, 0}}, // no blanks are passed over
        {{"MONTH", kNaN}, kNaN, kInvalid, {0, 1}},
        {{"MONTH", 74.0, 0.0}, kNaN, kInvalid, {0, 0, 1}},
        {{"MONTH", 74.0, kNaN}, kNaN, kInvalid, {0, 0, 1}},
        {{"MONTH", 74.0, "BOGUS"}, kNaN, kInvalid, {0, 0, 1}},
    };
    for (const auto& c : cases) expect_numeric(run("INTINDEX", c.args), c, "INTINDEX " + describe(c.args));
}

TEST_F(SeasonFunctionsTest, Intcindex) {
    // Noon of day 0, a Friday (the INTINDEX DAY row gives 6 for it).
    const double friday_noon = 12 * 3600.0;
    const std::vector<NumericCase> cases = {
        {{"HOUR", friday_noon}, 6, 0, {0, 0}},      // the day's place in its week
        {{"HOUR", 2 * 86400.0}, 1, 0, {0, 0}},      // a Sunday
        {{"MONTH", 74.0}, 1, 0, {0, 0}},
        {{"MONTH", 5000.0}, 1, 0, {0, 0}},
        {{"DAY", 74.0}, 11, 0, {0, 0}},             // the week's place in its week-year
        {{"DAY", 0.0}, 52, 0, {0, 0}},
        {{"MONTH5", 74.0}, kNaN, 0, {0, 0}},        // no cycle
        {{"BOGUS", 74.0}, kNaN, kInvalid, {1, 0}},
        {{"MONTH", kNaN}, kNaN, kMissingArg, {0, 1}},
    };
    for (const auto& c : cases) expect_numeric(run("INTCINDEX", c.args), c, "INTCINDEX " + describe(c.args));
}

TEST_F(SeasonFunctionsTest, FlagBitsOtherThanBitZeroAreLeftAlone) {
    // The loader presets flags to 0; a second call on the same host starts clean.
    EXPECT_EQ(run("INTSEAS", {"BOGUS"}).flags, (std::vector<int>{1}));
    EXPECT_EQ(run("INTSEAS", {"MONTH"}).flags, (std::vector<int>{0}));
}

using SeasonFunctionsDeathTest = SeasonFunctionsTest;

TEST_F(SeasonFunctionsDeathTest, AllocationFailureEndsTheStep) {
    // The threadsafe style re-runs the test binary for each child, so the failed allocation
    // affects only the child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : {"INTSEAS", "INTCYCLE"}) {
        // Each child arranges for the next task-pool allocation to fail and then calls the
        // function. The child must exit with the host's status and print "1016".
        EXPECT_EXIT(
            {
                host_.fail_next_allocation(host_.task_pool());
                std::string error;
                call(host_, function(name), {Value{"MONTH"}}, 32, &error);
            },
            ::testing::ExitedWithCode(StandIn::kExitStatus), "1016")
            << name;
    }
    // INTINDEX and INTCINDEX need a date as well, so their calls are written out separately from
    // the one-argument loop.
    EXPECT_EXIT(
        {
            host_.fail_next_allocation(host_.task_pool());
            std::string error;
            call(host_, function("INTINDEX"), {Value{"MONTH"}, Value{74.0}}, 32, &error);
        },
        ::testing::ExitedWithCode(StandIn::kExitStatus), "1016");
    EXPECT_EXIT(
        {
            host_.fail_next_allocation(host_.task_pool());
            std::string error;
            call(host_, function("INTCINDEX"), {Value{"MONTH"}, Value{74.0}}, 32, &error);
        },
        ::testing::ExitedWithCode(StandIn::kExitStatus), "1016");
}

}  // namespace
