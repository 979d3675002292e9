// INTNX and INTCK as the command offers them, called through the stand-in
// exactly as kalends call does.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "kalends/host.h"
#include "kalends/loader.h"
#include "kalends/shell.h"
#include "kalends_test/engine_fixture.h"
#include "kalends_test/values.h"
#include "own_functions.h"

namespace kalends::test {
namespace {

using kalends::host::CallResult;
using kalends::host::Value;

// Fixture for the INTNX and INTCK entries. It registers them once for the suite and calls them
// through kalends::host::call on the fixture's host_.
class IntervalFunctionsTest : public EngineTest {
protected:
    // Runs once before the suite's first test; every test then finds the functions by name.
    static void SetUpTestSuite() { kalends::cli::register_interval_functions(); }

    // Looks the function up and calls it with the given arguments. A failed lookup or call is
    // recorded as a test failure, and an empty CallResult is returned so that the caller's checks
    // fail instead of using a null pointer.
    CallResult call(const char* name, const std::vector<Value>& args) {
        const kalends::host::FunctionInfo* fn = kalends::cli::find_own_function(name);
        EXPECT_NE(fn, nullptr) << name;
        if (fn == nullptr) return {};
        std::string error;
        auto result = kalends::host::call(host_, *fn, args, 0, &error);
        EXPECT_TRUE(result.has_value()) << error;
        return result.value_or(CallResult{});
    }

    // Returns the numeric result, or -12345 when the result holds no double; none of the expected
    // results uses that value.
    static double number(const CallResult& r) {
        const double* x = std::get_if<double>(&r.result);
        return x ? *x : -12345;
    }
};

TEST_F(IntervalFunctionsTest, Registered) {
    // The lower-case "intnx" must also be found.
    for (const char* name : {"INTNX", "INTCK", "intnx"}) {
        const auto* fn = kalends::cli::find_own_function(name);
        ASSERT_NE(fn, nullptr) << name;
        EXPECT_EQ(fn->module, "kalends");
        EXPECT_EQ(fn->min_args, 3);
        EXPECT_EQ(fn->max_args, 4);
        EXPECT_FALSE(fn->character_result);
        // The four argument types follow the call: interval name, two numbers, then the optional
        // alignment or method text.
        EXPECT_EQ(fn->arg_types, (std::vector<unsigned>{kArgCharacter, kArgNumeric, kArgNumeric, kArgCharacter}));
    }
}

TEST_F(IntervalFunctionsTest, Intnx) {
    struct Case {
        std::vector<Value> args;
        double expected;
    } cases[] = {
        {{std::string("MONTH"), 45.0, 1.0}, 60},
        {{std::string("month"), 45.0, 0.0, std::string("E")}, 59},
        {{std::string("MONTH"), 45.0, 0.0, std::string("end")}, 59},  // any case
        {{std::string("MONTH"), 45.0, 0.0, std::string("middle")}, 45},
        {{std::string("MONTH"), 30.0, 1.0, std::string("s")}, 59},
        {{std::string("MONTH"), 45.0, 0.0, std::string("b")}, 31},
        {{std::string("MONTH"), 45.0, 0.0, std::string("")}, 31},
        {{std::string("  MONTH  "), 45.0, 0.0}, 31},  // blanks around the name
        {{std::string("WEEKDAY"), 1.0, 1.0}, 3},
        {{std::string("DTDAY"), 1000.0, 0.0, std::string("E")}, 86399},
    };
    for (const auto& c : cases) {
        const CallResult r = call("INTNX", c.args);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(number(r), c.expected) << std::get<std::string>(c.args[0]);
        // Flags hold one 0 per argument for every valid call.
        EXPECT_EQ(r.flags, std::vector<int>(c.args.size(), 0));
    }
}

// The optional fourth argument picks the method. With none, "D" or an unknown text such as "x",
// MONTH from 30 to 58 counts 1; with "C", "cont" or "continuous" it counts 0.
TEST_F(IntervalFunctionsTest, Intck) {
    struct Case {
        std::vector<Value> args;
        double expected;
    } cases[] = {
        {{std::string("MONTH"), 30.0, 58.0}, 1},
        {{std::string("MONTH"), 30.0, 58.0, std::string("D")}, 1},
        {{std::string("MONTH"), 30.0, 58.0, std::string("C")}, 0},
        {{std::string("MONTH"), 30.0, 58.0, std::string("cont")}, 0},
        {{std::string("MONTH"), 30.0, 59.0, std::string("continuous")}, 1},
        {{std::string("MONTH"), 30.0, 58.0, std::string("x")}, 1},
        {{std::string("week"), 0.0, 2.0}, 1},
    };
    for (const auto& c : cases) {
        const CallResult r = call("INTCK", c.args);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(number(r), c.expected);
    }
}

TEST_F(IntervalFunctionsTest, EngineMissingIsStatusZero) {
    // An engine missing value built from kMissingBits still gives status 0 and an ordinary missing
    // result.
    const double missing_value = std::bit_cast<double>(kMissingBits);
    CallResult r = call("INTNX", {std::string("MONTH"), missing_value, 1.0});
    EXPECT_EQ(r.status, 0u);
    EXPECT_TRUE(is_ordinary_missing(number(r)));
    EXPECT_EQ(r.flags, (std::vector<int>{0, 0, 0}));
    // Day 1e7 lies past the calendar's last day, so the count is missing, again with status 0.
    r = call("INTCK", {std::string("DAY"), 0.0, 1e7});
    EXPECT_EQ(r.status, 0u);
    EXPECT_TRUE(is_ordinary_missing(number(r)));
}

// Each invalid name fails with kStatusInvalidArg, flags only the first argument, and logs exactly
// one catalogue-0 message that quotes the name.
TEST_F(IntervalFunctionsTest, InvalidIntervalNames) {
    // Blanks only: the log must not read past the text.
    for (const char* name : {"MONTHS2X", "", " ", "   ", "NOSUCH", "MONTH.2", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}) {
        for (const char* fn : {"INTNX", "INTCK"}) {
            const CallResult r = call(fn, {std::string(name), 45.0, 1.0});
            EXPECT_EQ(r.status, kStatusInvalidArg) << fn << " " << name;
            EXPECT_TRUE(is_ordinary_missing(number(r))) << fn << " " << name;
            EXPECT_EQ(r.flags, (std::vector<int>{1, 0, 0})) << fn << " " << name;
            ASSERT_EQ(r.log.size(), 1u) << fn << " " << name;
            EXPECT_EQ(r.log[0].catalogue, 0);
            EXPECT_NE(r.log[0].text.find("Invalid interval name"), std::string::npos) << r.log[0].text;
            // The expected text is the name without its surrounding blanks. For an all-blank name
            // the first erase empties it, and the second, at npos + 1, which is 0, removes
            // nothing.
            std::string shown(name);  // without the blanks around it
            shown.erase(0, shown.find_first_not_of(' '));
            shown.erase(shown.find_last_not_of(' ') + 1);
            // Only the quote followed by at most the first 20 characters of the trimmed name must
            // appear, so the 36-character name passes even if the logged text is cut.
            EXPECT_NE(r.log[0].text.find('"' + shown.substr(0, 20)), std::string::npos) << r.log[0].text;
        }
    }
}

}  // namespace
}  // namespace kalends::test
