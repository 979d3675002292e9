// Guarded powers and the TC value writer.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "kalends/events_dummies.h"
#include "kalends_test/values.h"

namespace kalends::test {
namespace {

struct PowerCase {
    double x, y;
    int32_t status;
    double expected;  // missing for statuses 1..3
};

TEST(Power, Cases) {
    const double M = missing();
    const PowerCase cases[] = {
        {-8, 1.0 / 3, 2, M},   {0, -1, 3, M},       {2, 2000, 1, M},      {0, 0, 3, M},
        {0, 2.5, 0, 0},        {5, 1, 0, 5},        {-5, 1, 0, -5},       {7, 0, 0, 1},
        {-1, 3, 0, -1},        {-1, 4, 0, 1},       {1, 1e300, 0, 1},     {2, 10, 0, 1024},
        {-2, 3, 0, -8},        {2, -2, 0, 0.25},    {0.5, 3, 0, 0.125},   {2, 1e160, 1, M},
        {0.5, 1e160, 0, 0},    {2, -1e160, 0, 0},   {0.5, -2000, 1, M},   {2, -2000, 0, 0},
        {M, 2, 2, M},          {2, M, 2, M},        {-2, 1e17, 2, M},     {4, 0.5, 0, 2},
    };
    for (const PowerCase& c : cases) {
        SCOPED_TRACE(show(c.x) + " ^ " + show(c.y));
        int32_t status = -1;
        const double r = zpower(&status, c.x, c.y);
        EXPECT_EQ(status, c.status);
        if (c.status != 0) {
            EXPECT_TRUE(is_ordinary_missing(r));
        } else {
            EXPECT_DOUBLE_EQ(r, c.expected);
        }
    }
    // Whole exponents below the squaring bound agree with the library power.
    for (int y = -60; y <= 60; ++y) {
        int32_t status = 0;
        EXPECT_NEAR(zpower(&status, 0.7, y) / std::pow(0.7, y), 1.0, 1e-13) << y;
        EXPECT_NEAR(zpower(&status, -1.3, y) / std::pow(-1.3, y), 1.0, 1e-13) << y;
    }
}

// v phi^(e x sign) over consecutive observations, through the rule.
TEST(TcValues, WritesAndAdvances) {
    std::vector<double> column(6, missing());
    int64_t index = 1, exponent = 0;
    EXPECT_EQ(ZTSEVDummyTCValues(column.data(), 6, &index, 3, &exponent, 1, 2.0, 0.5, 1), 0);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(exponent, 3);
    EXPECT_TRUE(is_missing(column[0]));
    EXPECT_EQ(column[1], 2.0);
    EXPECT_EQ(column[2], 1.0);
    EXPECT_EQ(column[3], 0.5);
    // The caller goes on with the next side: a GROWTH side counts down.
    exponent = -2;
    EXPECT_EQ(ZTSEVDummyTCValues(column.data(), 6, &index, 99, &exponent, 1, 1.0, 0.5, -1), 0);
    EXPECT_EQ(column[4], 0.25);  // 0.5^2
    EXPECT_EQ(column[5], 0.5);   // 0.5^1
    EXPECT_EQ(index, 6);
    // Nothing to write: 10, nothing moved.
    EXPECT_EQ(ZTSEVDummyTCValues(column.data(), 6, &index, 99, &exponent, 1, 1.0, 0.5, 1), 10);
    EXPECT_EQ(index, 6);
    int64_t late = 4;
    EXPECT_EQ(ZTSEVDummyTCValues(column.data(), 6, &late, 3, &exponent, 1, 1.0, 0.5, 1), 10);
    // A negative start moves to 0 and advances the exponent alike.
    std::vector<double> c2(3, missing());
    int64_t i2 = -2, e2 = 0;
    EXPECT_EQ(ZTSEVDummyTCValues(c2.data(), 3, &i2, 1, &e2, 1, 1.0, 0.5, 1), 0);
    EXPECT_EQ(c2[0], 0.25);
    EXPECT_EQ(c2[1], 0.125);
    EXPECT_TRUE(is_missing(c2[2]));
    int64_t i3 = -5, e3 = 0;
    EXPECT_EQ(ZTSEVDummyTCValues(c2.data(), 3, &i3, -1, &e3, 1, 1.0, 0.5, 1), 10);
}

TEST(TcValues, OverflowClampsNeverInfinite) {
    std::vector<double> column(1200, missing());
    int64_t index = 0, exponent = 0;
    ZTSEVDummyTCValues(column.data(), 1200, &index, 1199, &exponent, 1, 1e300, 2.0, 1);
    EXPECT_EQ(column[0], 1e300);
    bool clamped = false;
    for (double v : column) {
        EXPECT_TRUE(std::isfinite(v));
        clamped = clamped || v == DBL_MAX;
    }
    EXPECT_TRUE(clamped);
    EXPECT_EQ(column[1199], DBL_MAX);  // zpower overflow: the clamp
    // Negative value: -DBL_MAX; a value of magnitude at most 1: DBL_MAX x v.
    std::vector<double> c2(1, missing()), c3(1, missing());
    int64_t i = 0, e = 2000;
    ZTSEVDummyTCValues(c2.data(), 1, &i, 0, &e, 1, -5.0, 2.0, 1);
    EXPECT_EQ(c2[0], -DBL_MAX);
    i = 0, e = 2000;
    ZTSEVDummyTCValues(c3.data(), 1, &i, 0, &e, 1, 0.5, 2.0, 1);
    EXPECT_EQ(c3[0], DBL_MAX * 0.5);
    // phi 0: 0 where the exponent is not positive (status 3) and elsewhere.
    std::vector<double> c4(3, missing());
    i = 0, e = 0;
    ZTSEVDummyTCValues(c4.data(), 3, &i, 2, &e, 1, 3.0, 0.0, 1);
    EXPECT_EQ(c4, (std::vector<double>{0, 0, 0}));
    // Negative phi with a fractional exponent cannot occur (whole exponents);
    // negative phi alternates sign.
    std::vector<double> c5(3, missing());
    i = 0, e = 0;
    ZTSEVDummyTCValues(c5.data(), 3, &i, 2, &e, 1, 1.0, -0.5, 1);
    EXPECT_EQ(c5, (std::vector<double>{1, -0.5, 0.25}));
}

}  // namespace
}  // namespace kalends::test
