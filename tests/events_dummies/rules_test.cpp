// Combination rules: texts, the pair form and the array form.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "kalends/events_dummies.h"
#include "kalends_test/values.h"

namespace kalends::test {
namespace {

// The missing value serves both as an operand and as an expected result.
const double M = missing();

// Rule codes 1 to 8, in the order RuleFlag2Char spells them.
enum { ADD = 1, MAX, MIN, MINNZ, MINMAG, MULT, AND, OR };

TEST(RuleText, CodesAndLengths) {
    const struct {
        int32_t rule;
        const char* text;
    } rows[] = {{0, "."},      {1, "ADD"},  {2, "MAX"}, {3, "MIN"}, {4, "MINNZ"},
                {5, "MINMAG"}, {6, "MULT"}, {7, "AND"}, {8, "OR"},  {9, "."}, {-1, "."}};
    for (const auto& row : rows) {
        // The text is padded with blanks to 32 characters. The '#' in buffer[32] shows that
        // nothing is written past them. Codes 0, 9 and -1 all spell ".".
        char buffer[33];
        buffer[32] = '#';
        const int32_t n = ZTSEVRuleFlag2Char(row.rule, buffer);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), row.text) << row.rule;
        EXPECT_EQ(std::string(buffer + n, 32 - static_cast<size_t>(n)), std::string(32 - static_cast<size_t>(n), ' '));
        EXPECT_EQ(buffer[32], '#');
    }
}

struct PairCase {
    int32_t rule;
    double a, b;
    double pair;   // ZTSEVValueFromRule
    double array;  // ZTSEVCombDummyFromRule
};

// The two forms differ only where missing values meet MULT, AND or OR. For OR with {M, 0.3}, the
// pair form gives 0.3 but the array form gives 1. ADD and MULT clamp overflow at plus or minus
// DBL_MAX instead of going infinite.
TEST(Rules, PairAndArrayForms) {
    const PairCase cases[] = {
        {ADD, DBL_MAX, 1e300, DBL_MAX, DBL_MAX},
        {ADD, -DBL_MAX, -1e300, -DBL_MAX, -DBL_MAX},
        {ADD, 1e308, -1e308, 0, 0},
        {ADD, 2, 3, 5, 5},
        {ADD, M, 3, 3, 3},
        {MULT, 1e200, -1e200, -DBL_MAX, -DBL_MAX},
        {MULT, 0.5, 1e308, 5e307, 5e307},
        {MULT, M, 3, 3, M},
        {AND, M, 0.3, 0.3, M},
        {AND, 2, -1, 1, 1},
        {AND, 2, 0, 0, 0},
        {OR, M, 0.3, 0.3, 1},
        {OR, M, M, M, 0},
        {OR, 0, 0, 0, 0},
        {OR, 0, -4, 1, 1},
        {OR, M, 0, 0, 0},
        {MINNZ, 0, 5, 5, 5},
        {MINNZ, -2, 5, -2, -2},
        {MINNZ, 5, 0, 5, 5},
        {MINMAG, -3, 3, 3, 3},
        {MINMAG, -2, 3, -2, -2},
        {MAX, -2, 3, 3, 3},
        {MAX, 3, M, 3, 3},
        {MIN, -2, 3, -2, -2},
        {MIN, M, M, M, M},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rule) + " " + show(c.a) + " " + show(c.b));
        int32_t status = -1;
        const double pair = ZTSEVValueFromRule(c.rule, &status, c.a, c.b);
        EXPECT_EQ(status, 0);
        // Values are compared through show, so missing results can be matched against expected
        // missing values.
        EXPECT_EQ(show(pair), show(c.pair));
        // The output is preset to 99 so the test can tell whether the array form wrote it.
        double out = 99;
        EXPECT_EQ(ZTSEVCombDummyFromRule(&c.a, &c.b, &out, 1, c.rule), 0);
        EXPECT_EQ(show(out), show(c.array));
    }
}

// Rule 9 gives an ordinary missing value and status 14. When one operand is missing, it instead
// returns the other operand with status 0, and the same holds for rule 0. The array form returns
// 14 and leaves its output unwritten.
TEST(Rules, BadRule) {
    int32_t status = -1;
    EXPECT_TRUE(is_ordinary_missing(ZTSEVValueFromRule(9, &status, 1, 2)));
    EXPECT_EQ(status, 14);
    EXPECT_EQ(ZTSEVValueFromRule(9, &status, M, 2), 2);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ZTSEVValueFromRule(0, &status, 4, M), 4);
    EXPECT_EQ(status, 0);
    std::vector<double> a = {1, 2}, b = {3, 4}, out = {7, 7};
    EXPECT_EQ(ZTSEVCombDummyFromRule(a.data(), b.data(), out.data(), 2, 9), 14);
    EXPECT_EQ(out, (std::vector<double>{7, 7}));
}

// The output array may be the same as either input. Each element is combined in place, so {1, M}
// plus {2, 5} gives {3, 5}.
TEST(Rules, ArrayOutputMayBeAnInput) {
    std::vector<double> a = {1, M, 3, 0}, b = {2, 5, M, 0};
    EXPECT_EQ(ZTSEVCombDummyFromRule(a.data(), b.data(), a.data(), 4, ADD), 0);
    EXPECT_EQ(a, (std::vector<double>{3, 5, 3, 0}));
    std::vector<double> c = {1, M, 0, 0}, d = {0, 2, 0, M};
    EXPECT_EQ(ZTSEVCombDummyFromRule(c.data(), d.data(), d.data(), 4, OR), 0);
    EXPECT_EQ(d, (std::vector<double>{1, 1, 0, 0}));
}

}  // namespace
}  // namespace kalends::test
