// zyrcheck and the two-digit-year cutoff.
#include <cmath>
#include <limits>

#include "fixture.h"

namespace kalends::testing {
namespace {

using YearCheckTest = HostTest;

// One zyrcheck call: the year passed in, the mode, the expected return code, and the value the
// year must hold after the call.
struct Case {
    double year;
    int32_t mode;
    int32_t result;
    double after;  // the argument after the call
};

// Works on a copy of the case's year, because zyrcheck may rewrite it through the pointer. It then
// checks both the return code and the rewritten value.
void check(const Case& c) {
    SCOPED_TRACE(::testing::Message() << "year " << c.year << " mode " << c.mode);
    double y = c.year;
    EXPECT_EQ(zyrcheck(&y, c.mode), c.result);
    EXPECT_EQ(y, c.after);
}

TEST_F(YearCheckTest, ExpandsTwoDigitYearsWithTheCutoff) {
    host_.set_year_cutoff(1926);
    // With cutoff 1926, mode 1 turns a two-digit year y into 1900+y when that is at least 1926,
    // else 2000+y (26 → 1926, 25 → 2025), and drops any fraction (24.7 → 2024). Other modes leave
    // y unchanged. Return 1 marks years below 1582, above 20000, negative, or two-digit in mode 0.
    const Case cases[] = {
        {26, 1, 0, 1926},     {25, 1, 0, 2025},      {0, 1, 0, 2000},    {99, 1, 0, 1999},
        {24.7, 1, 0, 2024},   {26, 0, 1, 26},        {99, 0, 1, 99},     {25, 2, 0, 25},
        {25, -7, 0, 25},      {2024.7, 1, 0, 2024.7}, {100, 1, 1, 100},  {1581, 1, 1, 1581},
        {1582, 0, 0, 1582},   {20000, 0, 0, 20000},  {20001, 0, 1, 20001}, {20000.5, 0, 0, 20000.5},
        {-5, 1, 1, -5},       {-0.5, 1, 1, -0.5},    {-0.5, 0, 1, -0.5},  {1e10, 1, 1, 1e10},
        {-1e10, 1, 1, -1e10},
    };
    for (const Case& c : cases) check(c);
    double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(zyrcheck(&inf, 1), 1);
}

TEST_F(YearCheckTest, OtherCutoffs) {
    host_.set_year_cutoff(1950);
    check({49, 1, 0, 2049});
    check({50, 1, 0, 1950});
    host_.set_year_cutoff(2000);
    check({0, 1, 0, 2000});
    check({99, 1, 0, 2099});
    // 10 still expands to 1510, but the result lies below 1582, so the call returns 1.
    host_.set_year_cutoff(1500);  // expands below the calendar
    check({10, 1, 1, 1510});
}

TEST_F(YearCheckTest, UnsetCutoffMeans1926) {
    host_.set_year_cutoff(std::nullopt);
    check({26, 1, 0, 1926});
    check({25, 1, 0, 2025});
}

// A missing year, plain or special, returns 2 in all three modes, while a null pointer returns 1.
TEST_F(YearCheckTest, MissingYearsInEveryMode) {
    for (int32_t mode : {0, 1, 2}) {
        double y = missing();
        EXPECT_EQ(zyrcheck(&y, mode), 2);
        y = special_missing('A');
        EXPECT_EQ(zyrcheck(&y, mode), 2);
    }
    EXPECT_EQ(zyrcheck(nullptr, 1), 1);
}

}  // namespace
}  // namespace kalends::testing
