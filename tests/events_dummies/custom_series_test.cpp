// Dummies over a series whose interval is a custom interval: a 4-4-5 fiscal
// calendar registered through INTERVALDS. The expected columns come from the
// test's own table: an observation holds a date when its row's BEGIN and END
// enclose it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "dummy_lists.h"
#include "kalends_test/custom_intervals.h"

namespace kalends::test {
namespace {

using namespace std::chrono;

struct Row {
    double begin, end;
    int season;
};

// Two fiscal years of twelve periods of 4, 4 and 5 weeks from Sunday 31 January 2021.
std::vector<Row> fiscal_rows() {
    std::vector<Row> rows;
    double begin = day(2021, 1, 31);
    for (int i = 0; i < 24; ++i) {
        const double length = (i % 3 == 2 ? 5 : 4) * 7;
        rows.push_back({begin, begin + length - 1, i % 12 + 1});
        begin += length;
    }
    return rows;
}

// The duration qualifier of a window count (count 0, to the edge: -1).
double duration(int64_t count) { return static_cast<double>(count - 1); }

std::string iso(double days) {
    const year_month_day d{sys_days{1960y / January / 1} + std::chrono::days{static_cast<int>(days)}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return text;
}

class CustomSeriesDummies : public DummyListTest {
protected:
    void SetUp() override {
        DummyListTest::SetUp();
        std::string csv = "BEGIN,END,SEASON\n";
        for (const Row& r : rows_) csv += iso(r.begin) + ',' + iso(r.end) + ',' + std::to_string(r.season) + '\n';
        custom_.set_up(host_, "cal", {{"fiscal", csv}}, "(FISCAL=cal.fiscal)");
    }
    void TearDown() override {
        custom_.tear_down(host_);
        DummyListTest::TearDown();
    }

    // The series from row `first` on, n observations.
    SeriesSpan fiscal(int first, int64_t n) { return span_of("FISCAL", rows_[static_cast<size_t>(first)].begin, n); }

    // The row that holds a date, -1 for none.
    int row_of(double date) const {
        for (size_t r = 0; r < rows_.size(); ++r)
            if (rows_[r].begin <= date && date <= rows_[r].end) return static_cast<int>(r);
        return -1;
    }

    const std::vector<Row> rows_ = fiscal_rows();
    CustomIntervals custom_;
};

TEST_F(CustomSeriesDummies, TheSeriesIsTheTable) {
    const SeriesSpan s = fiscal(1, 23);
    ASSERT_EQ(s.interval.interval.code, kIntCustom);
    EXPECT_EQ(s.interval.nseasons, 12);
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(zintnx3(&s.interval.interval, "Begin", nullptr, s.first_time_id, i), rows_[i + 1].begin) << i;
}

// Aligned stepping with SAME answers as the interval engine's SAME alignment
// does on the fiscal table, not with the start.
TEST_F(CustomSeriesDummies, SameAlignmentStepsLikeTheEngine) {
    int stepped = 0;
    for (const char* name : {"FISCAL", "FISCAL2", "FISCAL3.2"}) {
        const IntervalDescriptor d = parse(name);
        for (double start = rows_[2].begin; start < rows_[14].end; start += 5) {
            for (double n : {-2.0, -1.0, 0.0, 1.0, 3.0}) {
                SCOPED_TRACE(std::string(name) + " " + iso(start) + " " + std::to_string(n));
                const double engine = zintnx3(&d, "S", nullptr, start, n);
                EXPECT_EQ(show(zintnx4(&d, "S", start, n)), show(engine));
                if (n != 0 && !is_missing(engine)) {
                    EXPECT_NE(zintnx4(&d, "S", start, n), start);
                    ++stepped;
                }
            }
        }
    }
    EXPECT_GT(stepped, 100);
}

// Explicit dates fall on the period that holds them; windows count periods.
TEST_F(CustomSeriesDummies, ExplicitDatesAndWindows) {
    const int first = 2, n = 18;
    const SeriesSpan s = fiscal(first, n);
    const double date = rows_[7].begin + 10;
    const int at = row_of(date) - first;
    ASSERT_EQ(at, 5);
    const struct {
        const char* name;
        int32_t type;
        int64_t before, after;
        int64_t lo, hi;  // observations that hold the value
    } cases[] = {
        {"point", kEvTypePoint, 1, 1, at, at},
        {"ls", kEvTypeLs, 1, 0, at, n - 1},
        {"window", kEvTypePoint, 2, 3, at - 1, at + 2},
        {"from the start", kEvTypePoint, 0, 1, 0, at},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventList* l = list();
        simple(l, "E", {date}, kEvKindDate);
        set(l, "E", kEvQualType, c.type);
        set(l, "E", kEvQualValue, 2);
        set(l, "E", kEvQualBefore, duration(c.before));
        set(l, "E", kEvQualAfter, duration(c.after));
        finish(l);
        int32_t code = -1;
        std::vector<double> want(n, 0);
        for (int64_t i = c.lo; i <= c.hi; ++i) want[static_cast<size_t>(i)] = 2;
        expect_column(dummy(l, ZTSEVFindEvent(l, "E", nullptr), s, &code), want);
        EXPECT_EQ(code, 0);
    }
    // A datetime and an observation number land on the same period.
    EventList* l = list();
    simple(l, "DT", {date * 86400 + 3600}, kEvKindDatetime);
    simple(l, "OBS", {static_cast<double>(at + 1)}, kEvKindObs);
    finish(l);
    std::vector<double> want(n, 0);
    want[at] = 1;
    int32_t code = -1;
    expect_column(dummy(l, ZTSEVFindEvent(l, "DT", nullptr), s, &code), want);
    expect_column(dummy(l, ZTSEVFindEvent(l, "OBS", nullptr), s, &code), want);
}

// Every type of a SIMPLE item shapes its date on the custom series as the
// shape routines place it there.
TEST_F(CustomSeriesDummies, EveryType) {
    const SeriesSpan s = fiscal(2, 18);
    const double date = rows_[9].begin + 3;
    for (int32_t type = kEvTypePoint; type <= kEvTypeLog; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        EventList* l = list();
        simple(l, "E", {date}, kEvKindDate);
        set(l, "E", kEvQualType, type);
        if (type == kEvTypeRamp || type == kEvTypeTr) set(l, "E", kEvQualAfter, 3);
        finish(l);
        EventItem* item = ZTSEVFindEvent(l, "E", nullptr);
        int32_t code = -1;
        const std::vector<double> got = dummy(l, item, s, &code);
        EXPECT_EQ(code, 0);
        std::vector<double> want = missing_column(s.observations);
        ZTSEVDate2Shape(&date, kEvKindDate, item, nullptr, &s, want.data());
        for (double& v : want) v = is_missing(v) ? 0 : v;
        expect_column(got, want);
        EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](double v) { return v != 0; }));
    }
}

// The classes with a column: a DATEKEY item is 0/1 whatever its shape, a
// combination adds its members, WEASTER covers Easter and the 21 days
// before it (a DAY pulse: every period any of those days falls in).
TEST_F(CustomSeriesDummies, EveryClass) {
    const int first = 1, n = 23;
    const SeriesSpan s = fiscal(first, n);
    const auto obs = [&](double date) { return static_cast<size_t>(row_of(date) - first); };
    int32_t code = -1;

    EventList* d = datekey_list();
    EventItem* xmas = datekey_item(d, "XMAS", "CHRISTMAS");
    set(d, "XMAS", kEvQualType, kEvTypeRamp);
    set(d, "XMAS", kEvQualValue, -4);
    set(d, "XMAS", kEvQualBefore, duration(3));
    set(d, "XMAS", kEvQualAfter, duration(1));
    finish(d);
    std::vector<double> want(n, 0);
    // Without a pulse the counts are periods of the series: the period of
    // Christmas and the two before it.
    for (double x : {day(2021, 12, 25), day(2022, 12, 25)})
        for (size_t i = obs(x) - 2; i <= obs(x); ++i) want[i] = 1;
    expect_column(dummy(d, xmas, s, &code), want);
    EXPECT_EQ(code, 0);

    EventList* l = list();
    const double a = rows_[5].begin + 2, b = rows_[8].end;
    simple(l, "A", {a}, kEvKindDate);
    set(l, "A", kEvQualValue, 2);
    simple(l, "B", {a, b}, kEvKindDate);
    ZTSEVInitCombEvent(l, nullptr, "C", 0, datekey("A"));
    EventItem* comb = ZTSEVFindEvent(l, "C", nullptr);
    ZTSEVAddEventName(l, &comb->members, "B", kEvAddNamedTolerant);
    finish(l);
    want.assign(n, 0);
    want[obs(a)] = 3;
    want[obs(b)] = 1;
    expect_column(dummy(l, comb, s, &code), want);
    EXPECT_EQ(code, 0);

    int32_t status = -1;
    EventItem* weaster = ZTSEVFindKeyword(l, l->companion, "W", "WEASTER", &status);
    ASSERT_NE(weaster, nullptr);
    want.assign(n, 0);
    for (double easter : {day(2021, 4, 4), day(2022, 4, 17)})
        for (size_t i = obs(easter - 21); i <= obs(easter); ++i) want[i] = 1;
    expect_column(dummy(l, weaster, s, &code), want);
    EXPECT_EQ(code, 0);
}

// Yearly repetitions of a date, a holiday and a season of the fiscal
// calendar itself, each on the periods that hold their dates; with windows
// of three periods before the date too, on a series that ends with the
// table (the window of the series stops at the table's last period).
TEST_F(CustomSeriesDummies, PeriodicDatesAndDatekeys) {
    const int first = 1, n = 23;
    const SeriesSpan s = fiscal(first, n);
    std::vector<double> thirds;
    for (const Row& r : rows_)
        if (r.season == 3) thirds.push_back(r.begin);
    for (const int64_t before : {1, 3}) {
        SCOPED_TRACE("before " + std::to_string(before));
        const auto windows_of = [&](const std::vector<double>& dates) {
            std::vector<double> c(n, 0);
            for (double d : dates) {
                const int at = row_of(d) - first;
                for (int r = std::max(at - static_cast<int>(before) + 1, 0); r <= at && r < n; ++r)
                    c[static_cast<size_t>(r)] += 1;
            }
            return c;
        };
        EventList* l = list();
        simple(l, "YEARLY", {day(2016, 5, 10)}, kEvKindDate);
        set(l, "YEARLY", kEvQualPeriod, kIntYear);
        simple(l, "XMAS", {}, 0, "CHRISTMAS");
        simple(l, "THIRD", {}, 0, "FISCAL_3");
        for (const char* name : {"YEARLY", "XMAS", "THIRD"}) set(l, name, kEvQualBefore, duration(before));
        finish(l);
        int32_t code = -1;
        expect_column(dummy(l, ZTSEVFindEvent(l, "YEARLY", nullptr), s, &code),
                      windows_of({day(2021, 5, 10), day(2022, 5, 10)}));
        EXPECT_EQ(code, 0);
        expect_column(dummy(l, ZTSEVFindEvent(l, "XMAS", nullptr), s, &code),
                      windows_of({day(2021, 12, 25), day(2022, 12, 25)}));
        EXPECT_EQ(code, 0);
        expect_column(dummy(l, ZTSEVFindEvent(l, "THIRD", nullptr), s, &code), windows_of(thirds));
        EXPECT_EQ(code, 0);
    }
}

// A window that runs to the edge brings in every occurrence on that side,
// those outside the fiscal table included (they lie before or after every
// period of the series).
TEST_F(CustomSeriesDummies, WindowsToTheEdge) {
    const int first = 5, n = 12;
    const SeriesSpan s = fiscal(first, n);
    EventList* l = list();
    simple(l, "XMAS", {}, 0, "CHRISTMAS");
    set(l, "XMAS", kEvQualType, kEvTypeLs);
    simple(l, "AHEAD", {day(2016, 5, 10)}, kEvKindDate);
    set(l, "AHEAD", kEvQualPeriod, kIntYear);
    set(l, "AHEAD", kEvQualBefore, duration(0));
    simple(l, "THIRD", {}, 0, "FISCAL_3");
    set(l, "THIRD", kEvQualType, kEvTypeLs);
    finish(l);
    std::vector<double> christmases(n, 0), ahead(n, 0), thirds(n, 0);
    for (int i = 0; i < n; ++i) {
        const Row& r = rows_[static_cast<size_t>(first + i)];
        // Every Christmas from the calendar's first year up to this period.
        for (int y = 1582; day(y, 12, 25) <= r.end; ++y) christmases[i] += 1;
        // Every 10 May from this period to the calendar's last year.
        int y = static_cast<int>(year_month_day{sys_days{1960y / January / 1} +
                                                std::chrono::days{static_cast<int>(r.begin)}}.year());
        if (day(y, 5, 10) < r.begin) ++y;
        ahead[i] = 20000 - y + 1;
        // Every third fiscal period from the table's first row on.
        for (int k = 0; k <= first + i; ++k) thirds[i] += rows_[static_cast<size_t>(k)].season == 3 ? 1 : 0;
    }
    int32_t code = -1;
    expect_column(dummy(l, ZTSEVFindEvent(l, "XMAS", nullptr), s, &code), christmases);
    EXPECT_EQ(code, 0);
    expect_column(dummy(l, ZTSEVFindEvent(l, "AHEAD", nullptr), s, &code), ahead);
    EXPECT_EQ(code, 0);
    expect_column(dummy(l, ZTSEVFindEvent(l, "THIRD", nullptr), s, &code), thirds);
    EXPECT_EQ(code, 0);
}

// A date outside the fiscal table lies outside the series: nothing for a
// window of counts, the whole series for one that runs to the edge.
TEST_F(CustomSeriesDummies, DatesOutsideTheTable) {
    const SeriesSpan s = fiscal(3, 6);
    const struct {
        const char* name;
        double date;
        int32_t type;
        int64_t before, after;
        double want;
    } cases[] = {
        {"point before", day(2020, 6, 1), kEvTypePoint, 3, 5, 0},
        {"ls before", day(2020, 6, 1), kEvTypeLs, 1, 0, 1},
        {"point after", day(2024, 6, 1), kEvTypePoint, 5, 3, 0},
        {"to the edge from after", day(2024, 6, 1), kEvTypePoint, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventList* l = list();
        simple(l, "E", {c.date}, kEvKindDate);
        set(l, "E", kEvQualType, c.type);
        set(l, "E", kEvQualBefore, duration(c.before));
        set(l, "E", kEvQualAfter, duration(c.after));
        finish(l);
        int32_t code = -1;
        expect_column(dummy(l, ZTSEVFindEvent(l, "E", nullptr), s, &code), std::vector<double>(6, c.want));
        EXPECT_EQ(code, 0);
    }
}

}  // namespace
}  // namespace kalends::test
