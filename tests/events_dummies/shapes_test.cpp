// Ramp, TC, trend and observation-function shapes against independent
// computations: ramps as straight lines through their corner points, TC
// values with the library power.
#include <cfloat>
#include <utility>

#include "spans.h"

namespace kalends::test {
namespace {

using Shapes = EngineTest;

// Short names for the two slope directions used in the case tables.
enum { G = kEvSlopeGrowth, D = kEvSlopeDecay };

// A column on [first corner, last corner] by straight lines through the
// corners; beyond them missing, or the corner's value where held.
std::vector<double> through(int64_t n, const std::vector<std::pair<int64_t, double>>& corners,
                            bool hold_before = false, bool hold_after = false) {
    // Indexes that no corner or hold covers remain missing.
    std::vector<double> c = missing_column(n);
    for (int64_t i = 0; i < n; ++i) {
        const auto& a = corners.front();
        const auto& z = corners.back();
        double v = missing();
        if (i < a.first) {
            if (hold_before) v = a.second;
        } else if (i > z.first) {
            if (hold_after) v = z.second;
        } else if (corners.size() == 1) {
            v = a.second;
        } else {
            for (size_t k = 0; k + 1 < corners.size(); ++k) {
                const auto& l = corners[k];
                const auto& r = corners[k + 1];
                if (i >= l.first && i <= r.first) {
                    // Linear interpolation between neighbouring corners. For corners {15, 0} and
                    // {18, 1}, index 16 gives 0 + 1 * 1/3.
                    v = l.second + (r.second - l.second) * double(i - l.first) / double(r.first - l.first);
                    break;
                }
            }
        }
        c[static_cast<size_t>(i)] = v;
    }
    return c;
}

struct RampCase {
    const char* what;
    int64_t before, after;
    int32_t sb, sa;
    // Corners are given for v = 1 and scaled by the case's v before comparing. The date falls on p
    // = 15, and the series has 40 observations.
    std::vector<std::pair<int64_t, double>> corners;  // for v = 1, p = 15, n = 40
    bool hold_before, hold_after;                      // RAMP only; TR holds nothing
};

// Each case runs as RAMP and as TR, and only RAMP holds its end values. In "rise from the edge",
// after 3 reaches 1 at index 17, a slope of 0.5 per observation from p = 15. A before count of 0
// extends the line back to index 0, where it reads -7.5.
TEST_F(Shapes, RampAndTempRampEachSlopeCase) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 40);
    const double date = day(2021, 1, 16);  // p = 15
    const double v = 3;
    const std::vector<RampCase> cases = {
        {"rise over after duration 3", 1, 4, G, G, {{15, 0}, {18, 1}}, false, true},
        {"default counts: no end", 1, 0, G, G, {{15, 0}, {39, 24}}, false, false},
        {"fall over before duration 3", 4, 1, D, D, {{12, 1}, {15, 0}}, true, false},
        {"rise from the edge", 0, 3, G, G, {{0, -7.5}, {17, 1}}, false, true},
        {"tent", 3, 3, G, D, {{13, 0}, {15, 1}, {17, 0}}, false, false},
        {"tent without an after side", 3, 1, G, D, {{13, 0}, {15, 1}}, false, true},
        {"tent of counts 0 and 1", 0, 1, G, D, {{0, -15}, {15, 0}}, false, false},
        {"V", 3, 3, D, G, {{13, 1}, {15, 0}, {17, 1}}, true, true},
        {"V from the edge", 0, 3, D, G, {{0, 7.5}, {15, 0}, {17, 1}}, false, true},
        {"V with the longer before side", 5, 2, D, G, {{11, 1}, {15, 0}, {16, 1}}, true, true},
        {"whole series, growth", 0, 0, G, G, {{0, -15}, {39, 24}}, false, false},
        {"whole series, V", 0, 0, D, G, {{0, 15}, {15, 0}, {39, 24}}, false, false},
        {"whole series, tent", 0, 0, G, D, {{0, -15}, {15, 0}, {39, -24}}, false, false},
        {"one observation", 1, 1, G, G, {{15, 0}}, false, false},
    };
    for (const RampCase& c : cases) {
        for (int32_t type : {kEvTypeRamp, kEvTypeTr}) {
            SCOPED_TRACE(std::string(c.what) + (type == kEvTypeRamp ? " RAMP" : " TR"));
            Shaped item(type, c.before, c.after);
            item.value(v).slopes(c.sb, c.sa);
            std::vector<double> column = missing_column(40);
            EXPECT_EQ(ZTSEVDate2Shape(&date, 8, item.get(), nullptr, &daily, column.data()), 0);
            std::vector<std::pair<int64_t, double>> scaled = c.corners;
            // Every corner value is multiplied by v = 3.
            for (auto& k : scaled) k.second *= v;
            const bool ramp = type == kEvTypeRamp;
            expect_column(column, through(40, scaled, ramp && c.hold_before, ramp && c.hold_after), 1e-12);
        }
    }
}

TEST_F(Shapes, RampWithAPulseIntervalAndOnOtherSeries) {
    // WEEK pulse, after count 2: from the week holding 13 January (10 .. 16)
    // to the end of the next week (23 January), indexes 9 .. 22.
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 40);
    const double date = day(2021, 1, 13);
    Shaped item(kEvTypeRamp, 1, 2);
    item.pulse("WEEK").value(2);
    std::vector<double> column = missing_column(40);
    EXPECT_EQ(ZTSEVDate2Shape(&date, 8, item.get(), nullptr, &daily, column.data()), 0);
    expect_column(column, through(40, {{9, 0}, {22, 2}}, false, true), 1e-12);
    // The same ramp in the observation form over weekly, monthly and
    // observation series.
    const SeriesSpan weekly = span_of("WEEK", day(2021, 1, 3), 30);
    const SeriesSpan monthly = span_of("MONTH", day(2020, 1, 1), 36);
    const SeriesSpan obs = span_of("OBS", 1, 30);
    const struct {
        const SeriesSpan* span;
        double date;
        int32_t kind;
        int64_t p;
    } series[] = {{&weekly, day(2021, 2, 3), 8, 4}, {&monthly, day(2021, 6, 15), 8, 17}, {&obs, 9, 4, 8}};
    for (const auto& s : series) {
        const int64_t n = s.span->observations;
        Shaped ramp(kEvTypeRamp, 3, 3);
        ramp.slopes(G, D);
        column = missing_column(n);
        EXPECT_EQ(ZTSEVDate2Shape(&s.date, s.kind, ramp.get(), nullptr, s.span, column.data()), 0);
        // Counts of 3 on each side span p - 2 to p + 2, rising to 1 at p and falling back to 0.
        expect_column(column, through(n, {{s.p - 2, 0}, {s.p, 1}, {s.p + 2, 0}}), 1e-12);
    }
}

struct TcCase {
    const char* what;
    int64_t before, after;
    int32_t sb, sa;
    int64_t lo, hi;                 // written range (p = 15, n = 40)
    // The exponent of the decay factor at index i. Each value is expected to be 2 * phi^e(i).
    int64_t (*exponent)(int64_t);   // e(i)
};

TEST_F(Shapes, TemporaryChangeDecays) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 40);
    const double date = day(2021, 1, 16);
    const std::vector<TcCase> cases = {
        {"default counts", 1, 0, G, D, 15, 39, [](int64_t i) { return i - 15; }},
        {"tent", 3, 3, G, D, 13, 17, [](int64_t i) { return i < 15 ? 15 - i : i - 15; }},
        {"whole series", 0, 0, G, D, 0, 39, [](int64_t i) { return i < 15 ? 15 - i : i - 15; }},
        {"growth both sides", 3, 3, G, G, 13, 17, [](int64_t i) { return 17 - i; }},
        {"decay both sides", 3, 3, D, D, 13, 17, [](int64_t i) { return i - 13; }},
        {"V", 3, 3, D, G, 13, 17, [](int64_t i) { return 2 - (i < 15 ? 15 - i : i - 15); }},
        {"V, longer before", 4, 2, D, G, 12, 16, [](int64_t i) { return 3 - (i < 15 ? 15 - i : i - 15); }},
    };
    for (const TcCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A negative phi checks that the sign alternates with the exponent.
        for (double phi : {0.5, 0.8, -0.6}) {
            Shaped item(kEvTypeTc, c.before, c.after);
            item.value(2).slopes(c.sb, c.sa).tc(phi);
            std::vector<double> column = missing_column(40);
            EXPECT_EQ(ZTSEVDate2Shape(&date, 8, item.get(), nullptr, &daily, column.data()), 0);
            std::vector<double> want = missing_column(40);
            for (int64_t i = c.lo; i <= c.hi; ++i)
                want[static_cast<size_t>(i)] = 2 * std::pow(phi, static_cast<double>(c.exponent(i)));
            expect_column(column, want, 1e-12);
        }
    }
    // Overflow is clamped, never infinite.
    Shaped big(kEvTypeTc, 1, 0);
    big.value(1e305).slopes(D, D).tc(2);
    std::vector<double> column = missing_column(40);
    EXPECT_EQ(ZTSEVDate2Shape(&date, 8, big.get(), nullptr, &daily, column.data()), 0);
    EXPECT_EQ(column[15], 1e305);
    EXPECT_EQ(column[39], DBL_MAX);
    for (double x : column) EXPECT_TRUE(is_missing(x) || std::isfinite(x));
}

// The expected values are 1.5 * (i - p)^power. A before count of 3 starts at p - 2 and an after
// count of 2 ends at p + 1, so quad 3 2 covers 15 to 18. A shift of 2 moves p from 17 to 19.
TEST_F(Shapes, PolynomialTrends) {
    const SeriesSpan monthly = span_of("MONTH", day(2020, 1, 1), 36);
    const double date = day(2021, 6, 15);  // p = 17
    const struct {
        int32_t type;
        int64_t before, after, shift;
        int64_t lo, hi, p;
        double power;
    } cases[] = {
        {kEvTypeLinear, 0, 0, 0, 0, 35, 17, 1},
        {kEvTypeQuad, 0, 0, 0, 0, 35, 17, 2},
        {kEvTypeCubic, 0, 0, 0, 0, 35, 17, 3},
        {kEvTypeQuad, 3, 2, 0, 15, 18, 17, 2},
        {kEvTypeQuad, 0, 2, 0, 0, 18, 17, 2},
        {kEvTypeLinear, 1, 0, 0, 17, 35, 17, 1},
        {kEvTypeCubic, 0, 0, 2, 0, 35, 19, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.before) + " " + std::to_string(c.after));
        Shaped item(c.type, c.before, c.after);
        item.value(1.5).shift(c.shift);
        std::vector<double> column = missing_column(36);
        EXPECT_EQ(ZTSEVDate2Shape(&date, 8, item.get(), nullptr, &monthly, column.data()), 0);
        std::vector<double> want = missing_column(36);
        for (int64_t i = c.lo; i <= c.hi; ++i)
            want[static_cast<size_t>(i)] = 1.5 * std::pow(double(i - c.p), c.power);
        expect_column(column, want, 1e-12);
    }
}

TEST_F(Shapes, ObservationFunctions) {
    const SeriesSpan weekly = span_of("WEEK", day(2021, 1, 3), 30);
    const double date = day(2021, 3, 10);  // p = 9
    // LOG over the whole series is v ln(i + 1) whatever the date.
    for (double d : {date, day(2020, 1, 1)}) {
        // LOG with both counts 0 ignores the date and gives 2 ln(i + 1), so index 0 reads 0.
        Shaped log(kEvTypeLog, 0, 0);
        log.value(2);
        std::vector<double> column = missing_column(30);
        EXPECT_EQ(ZTSEVDate2Shape(&d, 8, log.get(), nullptr, &weekly, column.data()), 0);
        std::vector<double> want(30);
        for (int i = 0; i < 30; ++i) want[size_t(i)] = 2 * std::log(i + 1.0);
        expect_column(column, want, 1e-12);
    }
    // INVERSE with B 3: v, v/2, v/3, ... from p - 2 on; with A 2 up to p + 1.
    for (int64_t after : {0, 2}) {
        Shaped inverse(kEvTypeInverse, 3, after);
        inverse.value(6);
        std::vector<double> column = missing_column(30);
        EXPECT_EQ(ZTSEVDate2Shape(&date, 8, inverse.get(), nullptr, &weekly, column.data()), 0);
        std::vector<double> want = missing_column(30);
        // Index 7 is p - 2, so the column reads 6, 3, 2 and so on. With after 2, it ends at index
        // 10, which is p + 1.
        for (int64_t i = 7; i <= (after == 0 ? 29 : 10); ++i) want[size_t(i)] = 6.0 / double(i - 7 + 1);
        expect_column(column, want, 1e-12);
    }
    Shaped wrong(kEvTypeTc, 1, 1);
    std::vector<double> column = missing_column(30);
    // The observation-function entry rejects a TC item with code 21.
    EXPECT_EQ(ZTSEVDate2ObsFunc(&date, 8, wrong.get(), nullptr, &weekly, column.data()), 21);
}

// On the OBS series the day date returns 0. A date of 1e12 or kind 9 on the daily series returns
// 15. None of the three calls writes to the column.
TEST_F(Shapes, CommonStart) {
    const SeriesSpan obs = span_of("OBS", 1, 12);
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 12);
    const double date = day(2021, 1, 5);
    const double bad = 1e12;
    for (int32_t type = kEvTypeRamp; type <= kEvTypeLog; ++type) {
        SCOPED_TRACE(type);
        Shaped item(type, 1, 0);
        std::vector<double> column = missing_column(12);
        EXPECT_EQ(ZTSEVDate2Shape(&date, 8, item.get(), nullptr, &obs, column.data()), 0);
        EXPECT_EQ(ZTSEVDate2Shape(&bad, 8, item.get(), nullptr, &daily, column.data()), 15);
        EXPECT_EQ(ZTSEVDate2Shape(&date, 9, item.get(), nullptr, &daily, column.data()), 15);
        expect_column(column, missing_column(12));
    }
    // Type 11 returns 0 and leaves the column all missing.
    Shaped other(11, 1, 1);
    std::vector<double> column = missing_column(12);
    EXPECT_EQ(ZTSEVDate2Shape(&date, 8, other.get(), nullptr, &daily, column.data()), 0);
    expect_column(column, missing_column(12));
}

}  // namespace
}  // namespace kalends::test
