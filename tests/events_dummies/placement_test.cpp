// Date placement, windows and pulses.
#include "spans.h"

namespace kalends::test {
namespace {

using Placement = EngineTest;

constexpr double kDay = 86400;

TEST_F(Placement, PositionsOnDailyWeeklyMonthlyAndObservationSeries) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 60);
    const SeriesSpan weekly = span_of("WEEK", day(2021, 1, 3), 20);  // Sunday weeks
    const SeriesSpan monthly = span_of("MONTH", day(2020, 1, 1), 36);
    const SeriesSpan hourly = span_of("HOUR", day(2021, 1, 1) * kDay, 48);
    const SeriesSpan obs = span_of("OBS", 1, 24);
    const struct {
        const SeriesSpan* span;
        double date;
        int32_t kind;
        int64_t marker;
        int64_t raw;
    } cases[] = {
        {&daily, day(2021, 1, 1), 8, 0, 0},
        {&daily, day(2021, 1, 10), 8, 9, 9},
        {&daily, day(2021, 1, 10) * kDay + 3600 * 23, 10, 9, 9},  // a datetime falls on its day
        {&daily, 1, 4, 0, 0},                                     // observation 1 is index 0
        {&daily, 61, 4, -3, 60},
        {&daily, day(2020, 12, 1), 8, -2, -31},
        {&daily, day(2021, 3, 5), 0, -3, 63},
        {&weekly, day(2021, 1, 13), 8, 1, 1},
        {&monthly, day(2021, 6, 15), 8, 17, 17},
        {&monthly, day(2022, 12, 31), 8, 35, 35},
        {&monthly, day(2023, 12, 31), 8, -3, 47},
        {&hourly, day(2021, 1, 2), 8, 24, 24},  // a date on a datetime series is its midnight
        {&obs, 5, 4, 4, 4},
        {&daily, 1e12, 8, -1, 0},               // no interval index
        {&daily, missing(), 8, -1, 0},
        {&daily, day(2021, 1, 5), 9, -1, 0},    // kind 9 is no date kind
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.date) + " kind " + std::to_string(c.kind));
        int64_t raw = 77;
        EXPECT_EQ(date2pos(&c.date, c.kind, c.span, &raw), c.marker);
        EXPECT_EQ(raw, c.raw);
    }
    // No base time ID: -4, also when the time-ID array has a missing first element.
    SeriesSpan none = daily;
    none.first_time_id = missing();
    const double d = day(2021, 1, 5);
    int64_t raw = 0;
    EXPECT_EQ(date2pos(&d, 8, &none, &raw), -4);
    double ids[2] = {missing(), day(2021, 1, 2)};
    none.time_ids = ids;
    EXPECT_EQ(date2pos(&d, 8, &none, &raw), -4);
    ids[0] = day(2021, 1, 2);
    EXPECT_EQ(date2pos(&d, 8, &none, &raw), 3);
    // Observation numbers need no base.
    const double three = 3;
    EXPECT_EQ(date2pos(&three, 4, &none, &raw), 2);
}

TEST_F(Placement, ObservationShift) {
    int64_t marker = 0;
    EXPECT_EQ(shiftByObs(5, 10, &marker, -7.0), -2);
    EXPECT_EQ(marker, -2);
    EXPECT_EQ(shiftByObs(5, 10, &marker, 4.9), 9);
    EXPECT_EQ(marker, 9);
    EXPECT_EQ(shiftByObs(5, 10, &marker, 5), 10);
    EXPECT_EQ(marker, -3);
}

struct PulseCase {
    const char* what;
    int32_t type;
    int64_t before, after, shift;
    double date;
    int32_t kind;
    int64_t lo, hi;  // v on [lo, hi] of a daily span of 60 from 1 January 2021; lo > hi: nothing
};

TEST_F(Placement, PulsesOverADailySeries) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 60);
    const PulseCase cases[] = {
        {"POINT on the first observation", 1, 1, 1, 0, day(2021, 1, 1), 8, 0, 0},
        {"LS on the first observation", 2, 1, 0, 0, day(2021, 1, 1), 8, 0, 59},
        {"observation number 1", 1, 1, 1, 0, 1, 4, 0, 0},
        {"LS a month before", 2, 1, 0, 0, day(2020, 12, 1), 8, 0, 59},
        {"window of 3 at p -5 misses", 2, 1, 3, 0, day(2020, 12, 27), 8, 1, 0},
        {"window of 7 at p -5 reaches in", 1, 1, 7, 0, day(2020, 12, 27), 8, 0, 1},
        {"before window to the edge", 1, 0, 1, 0, day(2021, 1, 10), 8, 0, 9},
        {"after the series, to the edge before", 1, 0, 2, 0, day(2021, 5, 1), 8, 0, 59},
        {"shift -1", 1, 1, 1, -1, day(2021, 1, 10), 8, 8, 8},
        {"durations 3 and 2", 1, 3, 2, 0, day(2021, 1, 10), 8, 7, 10},
        {"a datetime on its day", 1, 1, 1, 0, day(2021, 1, 10) * kDay + 50000, 10, 9, 9},
    };
    for (const PulseCase& c : cases) {
        SCOPED_TRACE(c.what);
        Shaped item(c.type, c.before, c.after);
        item.value(2.5).shift(c.shift);
        std::vector<double> column = missing_column(60);
        EXPECT_EQ(ZTSEVDate2Shape(&c.date, c.kind, item.get(), nullptr, &daily, column.data()), 0);
        expect_column(column, block(60, c.lo, c.hi, 2.5));
    }
}

TEST_F(Placement, PulsesThatWriteNothingOrFail) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 60);
    const SeriesSpan obs = span_of("OBS", 1, 24);
    Shaped item(kEvTypePoint, 1, 1);
    std::vector<double> column = missing_column(60);
    // A date on an observation series: nothing, 0.
    const double date = day(2021, 1, 5);
    EXPECT_EQ(ZTSEVDate2Pulse(&date, 8, item.get(), nullptr, &obs, column.data()), 0);
    // Kind 9 and dates the series cannot map: 15, nothing written.
    EXPECT_EQ(ZTSEVDate2Pulse(&date, 9, item.get(), nullptr, &daily, column.data()), 15);
    const double far = 1e12;
    EXPECT_EQ(ZTSEVDate2Pulse(&far, 8, item.get(), nullptr, &daily, column.data()), 15);
    // No base time ID: treated as outside the series, never as observation 0.
    Shaped ls(kEvTypeLs, 0, 0);
    SeriesSpan none = daily;
    none.first_time_id = missing();
    EXPECT_EQ(ZTSEVDate2Pulse(&date, 8, ls.get(), nullptr, &none, column.data()), 0);
    EXPECT_EQ(ZTSEVDate2Ramp(&date, 8, ls.get(), nullptr, &none, column.data()), 0);
    expect_column(column, missing_column(60));
}

TEST_F(Placement, PulseInterval) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 60);  // a Friday
    const double date = day(2021, 1, 13);                           // Wednesday; week 10 .. 16 January
    for (int64_t before : {1, 2}) {
        Shaped item(kEvTypePoint, before, 1);
        item.pulse("WEEK");
        std::vector<double> column = missing_column(60);
        EXPECT_EQ(ZTSEVDate2Shape(&date, 8, item.get(), nullptr, &daily, column.data()), 0);
        expect_column(column, block(60, before == 1 ? 9 : 2, 15, 1));
    }
    // A window that starts before the series is clipped.
    Shaped item(kEvTypePoint, 3, 1);
    item.pulse("WEEK");
    std::vector<double> column = missing_column(60);
    EXPECT_EQ(ZTSEVDate2Shape(&date, 8, item.get(), nullptr, &daily, column.data()), 0);
    expect_column(column, block(60, 0, 15, 1));
    // A DAY pulse with a shift of 2 days.
    Shaped shifted(kEvTypePoint, 1, 1);
    shifted.pulse("DAY").shift(2);
    column = missing_column(60);
    EXPECT_EQ(ZTSEVDate2Shape(&date, 8, shifted.get(), nullptr, &daily, column.data()), 0);
    expect_column(column, block(60, 14, 14, 1));
    // A date pulse on an observation series is not used: observation form.
    const SeriesSpan obs = span_of("OBS", 1, 24);
    Shaped on_obs(kEvTypePoint, 1, 2);
    on_obs.pulse("WEEK");
    column = missing_column(24);
    const double five = 5;
    EXPECT_EQ(ZTSEVDate2Shape(&five, 4, on_obs.get(), nullptr, &obs, column.data()), 0);
    expect_column(column, block(24, 4, 5, 1));
}

TEST_F(Placement, IntervalWindows) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 60);
    Shaped item(kEvTypePoint, 2, 3);
    item.pulse("WEEK");
    const double date = day(2021, 1, 13);
    int64_t first = 0, last = 0, fr = 0, lr = 0;
    double b = 0, e = 0;
    EXPECT_EQ(ZTSEVCalcBegEnd(&item->effective, &date, 8, &daily, &first, &last, &fr, &lr, &b, &e), 0);
    EXPECT_EQ(b, day(2021, 1, 3));
    EXPECT_EQ(e, day(2021, 1, 30));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 29);
    // Counts of 0 run to the edges; raw indexes stay.
    item->effective.before = 0;
    item->effective.after = 0;
    EXPECT_EQ(ZTSEVCalcBegEnd(&item->effective, &date, 8, &daily, &first, &last, &fr, &lr, nullptr, nullptr), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 59);
    EXPECT_EQ(fr, 9);
    EXPECT_EQ(lr, 15);
    // An OBS pulse of 2 on a daily series is the series interval times 2.
    Shaped two(kEvTypePoint, 1, 1);
    two.pulse("OBS2");
    EXPECT_EQ(ZTSEVCalcBegEnd(&two->effective, &date, 8, &daily, &first, &last, &fr, &lr, &b, &e), 0);
    EXPECT_EQ(e - b, 1);
    EXPECT_TRUE(first == 12 || first == 11);
    EXPECT_EQ(last, first + 1);
    // Observation windows.
    Shaped obs_item(kEvTypePoint, 1, 0);
    obs_item.shift(-20);
    EXPECT_EQ(ZTSEVCalcBegEndObs(&obs_item->effective, &date, 8, &daily, &first, &last, &fr, &lr,
                                 nullptr, nullptr), 0);
    EXPECT_EQ(fr, -8);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 59);
    obs_item->effective.after = 1;
    EXPECT_EQ(ZTSEVCalcBegEndObs(&obs_item->effective, &date, 8, &daily, &first, &last, &fr, &lr,
                                 nullptr, nullptr), 0);
    EXPECT_EQ(last, -8);
    const double bad = 1e12;
    EXPECT_EQ(ZTSEVCalcBegEndObs(&obs_item->effective, &bad, 8, &daily, &first, &last, &fr, &lr,
                                 nullptr, nullptr), 15);
}

TEST_F(Placement, TimingAfterShifts) {
    const SeriesSpan monthly = span_of("MONTH", day(2020, 1, 1), 36);
    const double date = day(2021, 6, 15);
    Shaped item(kEvTypeLinear, 0, 0);
    int64_t marker = 0;
    double shifted = 0;
    EXPECT_EQ(ZTSEVCalcTimingObs(item.get(), nullptr, &date, 8, &monthly, &marker, &shifted), 17);
    EXPECT_EQ(shifted, date);
    item.shift(3);
    EXPECT_EQ(ZTSEVCalcTimingObs(item.get(), nullptr, &date, 8, &monthly, &marker, &shifted), 20);
    EXPECT_EQ(marker, 20);
    EXPECT_EQ(shifted, day(2021, 9, 1));
    // By the item's pulse interval: SAME stepping of the date.
    Shaped pulsed(kEvTypeLinear, 0, 0);
    pulsed.pulse("QTR").shift(1);
    EXPECT_EQ(ZTSEVCalcTimingObs(pulsed.get(), nullptr, &date, 8, &monthly, &marker, &shifted), 20);
    EXPECT_EQ(shifted, day(2021, 9, 15));
    // A reference event's shift applies; the item's own replaces it.
    Shaped reference(kEvTypePoint, 1, 1);
    reference.shift(-2);
    Shaped plain(kEvTypeLinear, 0, 0);
    EXPECT_EQ(ZTSEVCalcTimingObs(plain.get(), reference.get(), &date, 8, &monthly, &marker, &shifted), 15);
    EXPECT_EQ(ZTSEVCalcTimingObs(item.get(), reference.get(), &date, 8, &monthly, &marker, &shifted), 20);
}

// A user event named by a datekey lends its window: B 3 (two periods ahead)
// and a DAY pulse; the item's own counts widen that window.
TEST_F(Placement, RelativeReferenceEvent) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 60);
    const double date = day(2021, 1, 20);
    Shaped reference(kEvTypePoint, 3, 1);
    Shaped item(kEvTypePoint, 1, 1);
    std::vector<double> column = missing_column(60);
    EXPECT_EQ(ZTSEVDate2Shape(&date, 8, item.get(), reference.get(), &daily, column.data()), 0);
    expect_column(column, block(60, 17, 19, 1));
    Shaped wider(kEvTypePoint, 2, 3);
    column = missing_column(60);
    EXPECT_EQ(ZTSEVDate2PulseR(&date, 8, wider.get(), reference.get(), &daily, column.data()), 0);
    expect_column(column, block(60, 16, 21, 1));
    Shaped ls(kEvTypeLs, 1, 0);
    ls.shift(1);
    column = missing_column(60);
    EXPECT_EQ(ZTSEVDate2PulseR(&date, 8, ls.get(), reference.get(), &daily, column.data()), 0);
    expect_column(column, block(60, 18, 59, 1));
    // A reference with a WEEK pulse and an item with a DAY pulse of B 2.
    Shaped weekly_ref(kEvTypePoint, 1, 1);
    weekly_ref.pulse("WEEK");
    Shaped day_item(kEvTypePoint, 2, 1);
    day_item.pulse("DAY");
    column = missing_column(60);
    EXPECT_EQ(ZTSEVDate2Shape(&date, 8, day_item.get(), weekly_ref.get(), &daily, column.data()), 0);
    expect_column(column, block(60, 15, 22, 1));  // 16..23 January, widened by one day before
    // A reference that is not relative is ignored.
    Shaped plain_ref(kEvTypePoint, 1, 1);
    column = missing_column(60);
    EXPECT_EQ(ZTSEVDate2PulseR(&date, 8, item.get(), plain_ref.get(), &daily, column.data()), 0);
    expect_column(column, block(60, 19, 19, 1));
}

TEST_F(Placement, ValuesCombineByTheRule) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 10);
    std::vector<double> column = missing_column(10);
    column[3] = 5;
    Shaped item(kEvTypePoint, 2, 2);
    item.value(2).rule(kEvRuleMax);
    const double date = day(2021, 1, 4);
    EXPECT_EQ(ZTSEVDate2Shape(&date, 8, item.get(), nullptr, &daily, column.data()), 0);
    const double M = missing();
    expect_column(column, {M, M, 2, 5, 2, M, M, M, M, M});
    item.rule(kEvRuleAdd);
    EXPECT_EQ(ZTSEVDate2Shape(&date, 8, item.get(), nullptr, &daily, column.data()), 0);
    expect_column(column, {M, M, 4, 7, 4, M, M, M, M, M});
    item.rule(12);  // a bad rule meeting present values
    EXPECT_EQ(ZTSEVDate2Shape(&date, 8, item.get(), nullptr, &daily, column.data()), 14);
}

}  // namespace
}  // namespace kalends::test
