// Accumulating observations into slots and filling missing values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "timeid_fixture.h"

namespace {

using kalends::test::is_ordinary_missing;
using kalends::test::missing_value;
using kalends::test::show;
using kalends::test::TimeIdTest;

// The ordinary missing value; in inputs it is an absent observation, and `show` writes it as "."
// in the expected strings.
const double M = missing_value();

// Joins the shown cells with single spaces, so {1.5, M} reads "1.5 ." and an empty vector gives
// "".
std::string shown(const std::vector<double>& v) {
    std::string s;
    for (double x : v) s += (s.empty() ? "" : " ") + show(x);
    return s;
}

class Accumulate : public TimeIdTest {
protected:
    // zinttim2 into exactly n * nvars cells followed by guard cells.
    std::vector<double> run(const std::vector<int64_t>& slots, const std::vector<double>& values, int32_t nvars,
                            int64_t start, int64_t n, int32_t layout, int32_t method, int32_t expect = 0) {
        const int64_t cells = n * nvars;
        std::vector<double> out(static_cast<size_t>(cells) + 4, -123.0);
        EXPECT_EQ(api_.zinttim2(slots.data(), int64_t(slots.size()), values.data(), nvars, start, n, layout, method,
                                out.data()),
                  expect)
            << "method " << method;
        for (int64_t i = cells; i < cells + 4; ++i) EXPECT_EQ(out[i], -123.0) << "cell past the window";
        out.resize(static_cast<size_t>(cells));
        return out;
    }
};

TEST_F(Accumulate, EveryMethodOnOneVariable) {
    // Slot 0: 1, 2; slot 1: only a missing value; slot 2: nothing; slot 3: 4; slot 7 outside.
    const std::vector<int64_t> slots = {0, 1, 0, 3, 7};
    const std::vector<double> values = {1, M, 2, 4, 100};
    struct Case {
        int32_t method;
        const char* cells;
    };
    // Slot 0 holds 1 and 2: SUM 3, MEAN 1.5, USS 1+4=5, CSS 0.25+0.25=0.5, STD sqrt(0.5). Slot 3
    // holds only 4, so its STD is missing and its CSS 0. NOBS counts the missing value in slot 1,
    // while N does not. The 100 in slot 7 lies past the window of four slots. Method 99 is
    // expected to give the same cells as SLOT_FIRST.
    const Case cases[] = {
        {SLOT_SUM, "3 . . 4"},          {SLOT_MEAN, "1.5 . . 4"},      {SLOT_FIRST, "1 . . 4"},
        {SLOT_LAST, "2 . . 4"},         {SLOT_MIN, "1 . . 4"},         {SLOT_MAX, "2 . . 4"},
        {SLOT_MEDIAN, "1.5 . . 4"},     {SLOT_STD, "0.707106781186548 . . ."},
        {SLOT_USS, "5 . . 16"},         {SLOT_CSS, "0.5 . . 0"},       {SLOT_NOBS, "2 1 0 1"},
        {SLOT_N, "2 0 0 1"},            {SLOT_NMISS, "0 1 0 0"},       {99, "1 . . 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(shown(run(slots, values, 1, 0, 4, 0, c.method)), c.cells);
    }
}

TEST_F(Accumulate, WindowsAddressCellsByPosition) {
    // Two variables; observations in slots 0..3; the window is slots 2 and 3.
    const std::vector<int64_t> slots = {0, 2, 3, 2, 1};
    // Row-major, two values per observation: slot 2 gets (2,20) and (4,40), slot 3 gets (3,30),
    // and slots 0 and 1 fall before the window that starts at 2.
    const std::vector<double> rows = {1, 10, 2, 20, 3, 30, 4, 40, 5, 50};
    for (int32_t method : {SLOT_SUM, SLOT_MEDIAN, SLOT_STD}) {
        SCOPED_TRACE(method);
        const std::vector<double> by_slot = run(slots, rows, 2, 2, 2, 0, method);
        const std::vector<double> by_variable = run(slots, rows, 2, 2, 2, 1, method);
        // Layout 0 orders the cells slot by slot, layout 1 variable by variable: SUM of slot 2 is
        // 6 and 60, slot 3 alone gives 3 and 30 and a missing STD.
        const char* want0 = method == SLOT_SUM ? "6 60 3 30" : method == SLOT_MEDIAN ? "3 30 3 30" : "1.4142135623731 14.142135623731 . .";
        const char* want1 = method == SLOT_SUM ? "6 3 60 30" : method == SLOT_MEDIAN ? "3 3 30 30" : "1.4142135623731 . 14.142135623731 .";
        EXPECT_EQ(shown(by_slot), want0);
        EXPECT_EQ(shown(by_variable), want1);
    }
}

TEST_F(Accumulate, MedianOfSlotsInAnyOrder) {
    const std::vector<int64_t> slots = {2, 0, 2, 0, 2, 1};
    const std::vector<double> values = {5, M, 1, 8, 3, M};
    // Slot 0 has {M, 8}, so its median is 8; slot 1 has only missing values; slot 2 has {5, 1, 3},
    // so its median is 3. Missing values are skipped, and the observations need not be sorted by
    // slot.
    EXPECT_EQ(shown(run(slots, values, 1, 0, 3, 0, SLOT_MEDIAN)), "8 . 3");
}

TEST_F(Accumulate, Overflow) {
    const std::vector<int64_t> two = {0, 0};
    for (int32_t method : {SLOT_STD, SLOT_CSS, SLOT_USS}) {
        SCOPED_TRACE(method);
        // Squaring 1e155 gives 1e310, past the largest double, so each method that sums squares
        // returns -2.
        run(two, {1, 1e155}, 1, 0, 1, 0, method, -2);
    }
    // The first value of a USS cell is held to the square limit too.
    run({0}, {1e155}, 1, 0, 1, 0, SLOT_USS, -2);
    // 1e308 + 1e308 overflows, while 1e300 + 1e300 stays finite.
    run(two, {1e308, 1e308}, 1, 0, 1, 0, SLOT_SUM, -2);
    EXPECT_EQ(shown(run(two, {1e300, 1e300}, 1, 0, 1, 0, SLOT_SUM)), "2e+300");
}

TEST_F(Accumulate, ScratchShortage) {
    const std::vector<int64_t> slots = {0, 0};
    const std::vector<double> values = {1, 2};
    for (int32_t method : {SLOT_MEDIAN, SLOT_STD, SLOT_MEAN}) {
        SCOPED_TRACE(method);
        // Only the next task-pool allocation fails, so each method in turn must be the one that
        // asks for scratch and returns -1.
        host_.fail_next_allocation(host_.task_pool());
        run(slots, values, 1, 0, 1, 0, method, -1);
    }
    const int64_t before = task_allocations();
    run(slots, values, 1, 0, 1, 0, SLOT_SUM);
    EXPECT_EQ(task_allocations(), before) << "SUM needs no scratch";
}

TEST_F(Accumulate, InvalidArguments) {
    const int64_t slot = 0;
    const double value = 1;
    double out[2];
    struct Case {
        const int64_t* slots;
        int64_t nobs;
        const double* values;
        int32_t nvars;
        int64_t start, n;
        double* out;
    };
    // Each case breaks exactly one argument: a null slots, values or out pointer, no observations,
    // no variables, a negative start or an empty window.
    const Case cases[] = {
        {nullptr, 1, &value, 1, 0, 1, out}, {&slot, 1, nullptr, 1, 0, 1, out}, {&slot, 1, &value, 1, 0, 1, nullptr},
        {&slot, 0, &value, 1, 0, 1, out},   {&slot, 1, &value, 0, 0, 1, out},  {&slot, 1, &value, 1, -1, 1, out},
        {&slot, 1, &value, 1, 0, 0, out},
    };
    for (const Case& c : cases)
        EXPECT_EQ(api_.zinttim2(c.slots, c.nobs, c.values, c.nvars, c.start, c.n, 0, SLOT_SUM, c.out), kTimeIdInvalid);
}

TEST_F(Accumulate, OneObservation) {
    std::vector<double> out = {M, M};
    std::vector<double> squares = {0, 0};
    std::vector<int64_t> counts = {0, 0};
    const double row[2] = {3, M};
    // Slot 5 lies outside the one-slot window at 2, so nothing is added and the null squares and
    // counts are never touched.
    EXPECT_EQ(api_.zinttia2(5, 2, row, 2, 2, 1, 0, SLOT_SUM, out.data(), nullptr, nullptr), 0) << "outside";
    EXPECT_EQ(shown(out), ". .");
    // The first value fills a missing cell; the squares and counts are kept per variable, here
    // 3*3=9 and one value for variable 0.
    EXPECT_EQ(api_.zinttia2(2, 2, row, 2, 2, 1, 0, SLOT_STD, out.data(), squares.data(), counts.data()), 1);
    EXPECT_EQ(shown(out), "3 .");
    EXPECT_EQ(squares[0], 9);
    EXPECT_EQ(counts[0], 1);
    const double plain[2] = {4, 5};
    // 3+4=7 and 9+16=25 in variable 0, while the 5 fills the still-missing cell of variable 1.
    EXPECT_EQ(api_.zinttia2(2, 2, plain, 2, 2, 1, 0, SLOT_STD, out.data(), squares.data(), counts.data()), 0);
    EXPECT_EQ(shown(out), "7 5");
    EXPECT_EQ(squares[0], 25);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(api_.zinttia2(2, 2, plain, 2, 2, 1, 0, SLOT_MEDIAN, out.data(), nullptr, nullptr), 1)
        << "a filled cell under a method without a rule";
    const double big[2] = {1e200, 1};
    // Unlike zinttim2, which gives -2, an overflowing square here returns -1.
    EXPECT_EQ(api_.zinttia2(2, 2, big, 2, 2, 1, 0, SLOT_USS, out.data(), nullptr, nullptr), -1);
    EXPECT_EQ(api_.zinttia2(2, 2, nullptr, 2, 2, 1, 0, SLOT_SUM, out.data(), nullptr, nullptr), kTimeIdInvalid);
}

TEST_F(Accumulate, FillMethods) {
    struct Case {
        int32_t method;
        std::vector<double> values;
        double constant;
        const char* out;
        const char* replacement;
        int64_t replaced;
        int32_t result;
    };
    const std::vector<double> gappy = {M, 1, M, 3};
    // Every case counts two missing inputs as replaced, PREVIOUS included, although its first cell
    // has nothing before it and stays missing. MEAN fills with (1+3)/2 and MEDIAN with the median
    // of {1,3,8}. Method 8 is expected to fill with the constant argument. An all-missing series
    // returns 1 with a missing replacement.
    const Case cases[] = {
        {FILL_PREVIOUS, gappy, 0, ". 1 1 3", "3", 2, 0},
        {FILL_NEXT, gappy, 0, "1 1 3 3", "1", 2, 0},
        {FILL_MEAN, gappy, 0, "2 1 2 3", "2", 2, 0},
        {FILL_FIRST, gappy, 0, "1 1 1 3", "1", 2, 0},
        {FILL_LAST, gappy, 0, "3 1 3 3", "3", 2, 0},
        {FILL_MIN, gappy, 0, "1 1 1 3", "1", 2, 0},
        {FILL_MAX, gappy, 0, "3 1 3 3", "3", 2, 0},
        {FILL_MEDIAN, {M, 1, M, 3, 8}, 0, "3 1 3 3 8", "3", 2, 0},
        {FILL_CONSTANT, {2, M}, 0, "2 0", "0", 1, 0},
        {8, {2, M}, -4, "2 -4", "-4", 1, 0},
        {FILL_MIN, {M, M}, 0, ". .", ".", 2, 1},
        {FILL_MEAN, {5, 6}, 0, "5 6", "5.5", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        std::vector<double> out(c.values.size());
        double replacement = 0;
        // -7 shows whether the count was written at all.
        int64_t replaced = -7;
        EXPECT_EQ(api_.zinttis2(c.values.data(), int64_t(c.values.size()), c.method, out.data(), &replacement,
                                &replaced, c.constant),
                  c.result);
        EXPECT_EQ(shown(out), c.out);
        EXPECT_EQ(show(replacement), c.replacement);
        EXPECT_EQ(replaced, c.replaced);
    }
    // In place.
    std::vector<double> series = gappy;
    // The input may also be the output, and the replacement and count pointers may be null.
    EXPECT_EQ(api_.zinttis2(series.data(), 4, FILL_NEXT, series.data(), nullptr, nullptr, 0), 0);
    EXPECT_EQ(shown(series), "1 1 3 3");
}

TEST_F(Accumulate, FillFailures) {
    const std::vector<double> values = {M, 1};
    std::vector<double> out(2);
    double replacement = 0;
    int64_t replaced = 0;
    host_.fail_next_allocation(host_.task_pool());
    // When the scratch for MEDIAN cannot be had, the result is -2, the replacement is missing and
    // the count is -1.
    EXPECT_EQ(api_.zinttis2(values.data(), 2, FILL_MEDIAN, out.data(), &replacement, &replaced, 0), -2);
    EXPECT_TRUE(is_ordinary_missing(replacement));
    EXPECT_EQ(replaced, -1);
    EXPECT_EQ(api_.zinttis2(nullptr, 2, FILL_MEAN, out.data(), &replacement, &replaced, 0), -1);
    // An empty series is refused like a null one, and it also sets the count to -1.
    EXPECT_EQ(api_.zinttis2(values.data(), 0, FILL_MEAN, out.data(), &replacement, &replaced, 0), -1);
    EXPECT_EQ(replaced, -1);
}

}  // namespace
