// The calling convention through the loader: argument blocks, results,
// statuses, flags, pool accounting and the loader's refusals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kalends/loader.h"
#include "kalends/shell.h"
#include "kalends_test/plugin_fixture.h"

namespace {

using kalends::host::call;
using kalends::host::CallResult;
using kalends::host::Deliverable;
using kalends::host::FunctionInfo;
using kalends::host::StandIn;
using kalends::host::Value;

#if defined(__SANITIZE_ADDRESS__)
// Set when building with AddressSanitizer, detected through GCC's __SANITIZE_ADDRESS__ or Clang's
// __has_feature(address_sanitizer); the test that reads past a text is compiled only then, because
// without the sanitizer the stray read would not end the process.
#define KALENDS_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALENDS_TEST_ASAN 1
#endif
#endif

class LoaderTest : public kalends::test::PluginTest {
protected:
    void SetUp() override {
        capacity_ = 64;
        open({KALENDS_TESTPLUGIN});
    }

    // Makes a call that must fail and returns the loader's error text. The task pool's allocation
    // count is read before and after the call. If the plug-in had been entered and allocated, the
    // two counts would differ and the check would report "plug-in entered". The capacity defaults
    // to 64, the fixture's value.
    std::string refusal(const char* name, const std::vector<Value>& args, int64_t capacity = 64) {
        const auto before = host_.pool_stats(host_.task_pool());
        std::string error;
        auto result = call(host_, function(name), args, capacity, &error);
        EXPECT_FALSE(result.has_value());
        EXPECT_EQ(host_.pool_stats(host_.task_pool()).allocations, before.allocations) << "plug-in entered";
        return error;
    }
};

// Lookup by name ignores case ("tstnum", "TstChar") while the stored name is upper-case. An
// unknown name gives null, and arg_types holds one entry per position up to max_args.
TEST_F(LoaderTest, FunctionsAsTheRowsDeclareThem) {
    EXPECT_EQ(plugin().module(), "qebtestx");
    ASSERT_EQ(plugin().functions().size(), 2u);
    const FunctionInfo* num = plugin().find("tstnum");
    ASSERT_NE(num, nullptr);
    EXPECT_EQ(num->name, "TSTNUM");
    EXPECT_EQ(num->min_args, 1);
    EXPECT_EQ(num->max_args, 3);
    EXPECT_FALSE(num->character_result);
    EXPECT_EQ(num->arg_types, (std::vector<unsigned>{kArgNumeric, kArgCharacter, kArgEither}));
    EXPECT_EQ(num->module, "qebtestx");
    const FunctionInfo* chr = plugin().find("TstChar");
    ASSERT_NE(chr, nullptr);
    EXPECT_TRUE(chr->character_result);
    EXPECT_EQ(chr->arg_types, (std::vector<unsigned>{kArgCharacter, kArgNumeric}));
    EXPECT_EQ(plugin().find("NOSUCH"), nullptr);
    // The tables went back to the module-table pool once read.
    EXPECT_EQ(host_.pool_stats(host_.module_table_pool()).live_blocks, 0);
}

// Read off the cases, TSTNUM adds three things: the truncated first argument, the length of the
// second with trailing blanks dropped, and the third argument or the length of its text. So 5 + 2
// + 1.5 = 8.5, and 5 + 2 + 3 = 10 for "xyz  ". A failing case sets one status and puts a 1 in
// flags for the first offending argument only; the result stays as preset.
TEST_F(LoaderTest, NumericFunction) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<Value> args;
        double result;  // NaN: the ordinary missing value
        uint32_t status;
        std::vector<int> flags;
    };
    const Case cases[] = {
        {{5.0}, 5, 0, {0}},
        {{5.9}, 5, 0, {0}},
        {{5.0, std::string("ab  ")}, 7, 0, {0, 0}},
        {{5.0, std::string("ab"), 1.5}, 8.5, 0, {0, 0, 0}},
        {{5.0, std::string("ab"), std::string("xyz  ")}, 10, 0, {0, 0, 0}},  // either: a text
        {{nan}, nan, kStatusMissingArg, {1}},
        {{std::bit_cast<double>(kalends::missing_bits('A'))}, nan, kStatusMissingArg, {1}},
        {{-0.5}, 0, 0, {0}},
        {{-1.0}, nan, kStatusInvalidArg, {1}},
        {{1099511627776.0}, nan, kStatusInvalidArg, {1}},  // 2^40 does not fit
        {{5.0, std::string("   ")}, nan, kStatusInvalidArg, {0, 1}},
        {{5.0, std::string("")}, nan, kStatusInvalidArg, {0, 1}},
        {{5.0, std::string("ab"), nan}, nan, kStatusMissingArg, {0, 0, 1}},
        {{nan, std::string("   "), nan}, nan, kStatusMissingArg, {1, 0, 0}},  // stops at the first
        {{5.0, std::string(" "), nan}, nan, kStatusInvalidArg, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        const CallResult r = run("TSTNUM", c.args);
        SCOPED_TRACE(testing::Message() << "case with " << c.args.size() << " args, result " << c.result);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.flags, c.flags);
        // TSTNUM has a numeric result, so the variant must hold a double; std::get throws
        // otherwise.
        const double value = std::get<double>(r.result);
        // NaN never compares equal, so a missing expectation is checked by bit pattern: the result
        // must be exactly kMissingBits, not just any NaN.
        if (std::isnan(c.result))
            EXPECT_EQ(std::bit_cast<uint64_t>(value), kalends::kMissingBits);  // preset, untouched
        else
            EXPECT_EQ(value, c.result);
    }
}

// Read off the cases, TSTCHAR upper-cases its text, drops trailing blanks, repeats the text count
// times (once when the count is absent) and cuts the result to the capacity. So "ab " with 3 gives
// "ABABAB", or "ABAB" at capacity 4. Counts from 0 to 100 are accepted. A missing count, -1, 101
// or 1e300 gives an empty result, a status and a flag on argument 2.
TEST_F(LoaderTest, CharacterFunction) {
    struct Case {
        std::vector<Value> args;
        int64_t capacity;
        std::string result;
        uint32_t status;
        std::vector<int> flags;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{std::string("ab ")}, 10, "AB", 0, {0}},
        {{std::string("ab "), 3.0}, 10, "ABABAB", 0, {0, 0}},
        {{std::string("ab "), 3.0}, 4, "ABAB", 0, {0, 0}},  // cut to the capacity
        {{std::string("ab "), 3.0}, 0, "", 0, {0, 0}},
        {{std::string("ab"), 0.0}, 10, "", 0, {0, 0}},
        {{std::string("   ")}, 10, "", 0, {0}},
        {{std::string("")}, 10, "", 0, {0}},
        {{std::string("ab"), nan}, 10, "", kStatusMissingArg, {0, 1}},
        {{std::string("ab"), -1.0}, 10, "", kStatusInvalidArg, {0, 1}},
        {{std::string("ab"), 101.0}, 10, "", kStatusInvalidArg, {0, 1}},
        {{std::string("ab"), 1e300}, 10, "", kStatusInvalidArg, {0, 1}},
    };
    for (const Case& c : cases) {
        const CallResult r = run("TSTCHAR", c.args, c.capacity);
        SCOPED_TRACE(c.result);
        EXPECT_EQ(std::get<std::string>(r.result), c.result);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.flags, c.flags);
    }
    // 300 characters repeated 100 times make 30000, under the 32767 capacity, so the highest
    // accepted count returns the whole text uncut.
    const std::string long_text(300, 'q');
    EXPECT_EQ(std::get<std::string>(run("TSTCHAR", {long_text, 100.0}, 32767).result),
              std::string(30000, 'Q'));
}

// Every refusal also checks that the task pool saw no allocation, so the count, type and capacity
// checks all happen before the plug-in runs.
TEST_F(LoaderTest, RefusesWrongCountsAndTypesBeforeEnteringThePlugin) {
    EXPECT_EQ(refusal("TSTNUM", {}), "TSTNUM takes 1 to 3 arguments, 0 given");
    EXPECT_EQ(refusal("TSTNUM", {1.0, std::string("a"), 1.0, 1.0}), "TSTNUM takes 1 to 3 arguments, 4 given");
    EXPECT_EQ(refusal("TSTNUM", {std::string("a")}), "argument 1 of TSTNUM must be numeric");
    EXPECT_EQ(refusal("TSTNUM", {1.0, 2.0}), "argument 2 of TSTNUM must be character");
    EXPECT_EQ(refusal("TSTCHAR", {std::string("a"), std::string("b")}), "argument 2 of TSTCHAR must be numeric");
    EXPECT_EQ(refusal("TSTCHAR", {std::string("a")}, -1), "the result capacity must not be negative");

    // A copy narrowed to exactly one argument shows the singular wording of the count message;
    // capacity 0 is valid here, so only the count refuses the call.
    FunctionInfo one = *plugin().find("TSTNUM");
    one.min_args = one.max_args = 1;
    std::string error;
    EXPECT_FALSE(call(host_, one, {1.0, 2.0}, 0, &error).has_value());
    EXPECT_EQ(error, "TSTNUM takes 1 argument, 2 given");
}

int32_t bad_length(ArgumentBlock*, CharValue* result) {
    result->length = result->capacity + 1;
    return 0;
}
int32_t negative_length(ArgumentBlock*, CharValue* result) {
    result->length = -1;
    return 0;
}

// fn is built by hand with no arguments and a character result. Each stub reports a length outside
// 0..capacity (capacity + 1 = 9, or -1), and the loader must turn that into a failed call whose
// error names the function.
TEST_F(LoaderTest, BadResultLengthIsAFailedCall) {
    FunctionInfo fn;
    fn.name = "BADLEN";
    fn.min_args = fn.max_args = 0;
    fn.character_result = true;
    for (auto impl : {&bad_length, &negative_length}) {
        fn.impl = reinterpret_cast<void*>(impl);
        std::string error;
        EXPECT_FALSE(call(host_, fn, {}, 8, &error).has_value());
        EXPECT_NE(error.find("BADLEN returned a text length of"), std::string::npos) << error;
    }
}

// A path that cannot be loaded and a library that loads but lacks the mcn_main entry give two
// different errors, and neither yields a deliverable.
TEST_F(LoaderTest, OpenReportsWhatIsWrong) {
    StandIn& h = host_;
    std::string error;
    EXPECT_EQ(Deliverable::open("/nonexistent/qebnone.so", h, &error), nullptr);
    EXPECT_NE(error.find("cannot be loaded"), std::string::npos) << error;
    EXPECT_EQ(Deliverable::open("libm.so.6", h, &error), nullptr);
    EXPECT_NE(error.find("no mcn_main"), std::string::npos) << error;
}

// A frame kept from call to call answers every call as blocks of its own do,
// whatever the calls before it left in its blocks.
TEST_F(LoaderTest, CallFrameAnswersAsFreshBlocks) {
    // The cases alternate the two functions and put long texts before short ones and character
    // calls before numeric ones. That way each frame call meets blocks still holding the previous
    // call's arguments and result.
    const std::string long_text(300, 'q');
    struct Case {
        const char* name;
        std::vector<Value> args;
        int64_t capacity;
    } cases[] = {
        {"TSTCHAR", {long_text, 2.0}, 1000},
        {"TSTNUM", {5.0, std::string("ab"), 1.5}, 0},
        {"TSTCHAR", {std::string("ab ")}, 10},
        {"TSTNUM", {5.0, long_text, std::string("xyz  ")}, 0},
        {"TSTNUM", {5.0, std::string(" "), 2.0}, 0},
        {"TSTCHAR", {std::string(""), 3.0}, 0},
        {"TSTNUM", {1.0}, 0},
        {"TSTCHAR", {std::string("ab"), 101.0}, 4},
    };
    kalends::host::CallFrame frame;
    std::vector<kalends::host::ArgumentView> views;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same call made through run() with blocks of its own gives the reference answer.
        const CallResult fresh = run(c.name, c.args, c.capacity);
        views.clear();
        // Numbers become views with no text and texts become views with a zero number; the views
        // are made from c.args, which stays alive through the frame call.
        for (const Value& v : c.args) {
            if (const auto* x = std::get_if<double>(&v))
                views.push_back({false, *x, {}});
            else
                views.push_back({true, 0, std::get<std::string>(v)});
        }
        std::string error;
        ASSERT_TRUE(frame.call(host_, function(c.name), views, c.capacity, &error)) << error;
        EXPECT_EQ(frame.status(), fresh.status);
        for (std::size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(frame.flag(i), fresh.flags[i]) << i;
        // Numeric results are compared by bits so that a missing result matches only the same NaN
        // pattern.
        if (frame.character_result())
            EXPECT_EQ(frame.text(), std::get<std::string>(fresh.result));
        else
            EXPECT_EQ(std::bit_cast<uint64_t>(frame.number()), std::bit_cast<uint64_t>(number(fresh)));
    }
}

#ifdef KALENDS_TEST_ASAN
// Reads the byte after its text argument.
int32_t read_past_text(ArgumentBlock* args, double* result) {
    // Slot 0 holds the text argument; text[length] is the first byte past it.
    const auto* value = static_cast<const CharValue*>(kalends::arg_slot(args, 0)->value);
    *result = static_cast<unsigned char>(value->text[value->length]);
    return 0;
}

// A frame whose text room is larger than the call needs still catches a
// plug-in that reads past its text.
TEST_F(LoaderTest, CallFrameCatchesReadsPastATextUnderAsan) {
    FunctionInfo past;
    past.name = "PAST";
    past.min_args = past.max_args = 1;
    past.arg_types = {kArgCharacter};
    past.impl = reinterpret_cast<void*>(&read_past_text);
    kalends::host::CallFrame frame;
    const std::string long_text(64, 'x');
    std::string error;
    const kalends::host::ArgumentView wide{true, 0, long_text};
    // A first call through TSTNUM with a 64-character text makes the frame's text room larger than
    // any text used after it.
    ASSERT_TRUE(frame.call(host_, function("TSTNUM"), {{{false, 1.0, {}}, wide}}, 0, &error)) << error;
    // Each shorter text, the empty one included, must still end the process with an
    // AddressSanitizer report when read one byte past its end, even though the frame's room behind
    // it is wider.
    for (const std::string_view text : {"", "abc", "abcdefgh"}) {
        const kalends::host::ArgumentView narrow{true, 0, text};
        EXPECT_DEATH(frame.call(host_, past, {&narrow, 1}, 0, &error), "AddressSanitizer") << text;
    }
}
#endif

}  // namespace
