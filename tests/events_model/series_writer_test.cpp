// Periods and dummy data sets written for series, read back from their CSV
// files and compared with the occurrences known from the calendar.
#include <gtest/gtest.h>

#include <cmath>

#include "kalends/interval_arith.h"
#include "kalends/interval_seasons.h"
#include "kalends_test/dates.h"
#include "kalends_test/intervals.h"
#include "writer_fixture.h"

namespace {

using kalends::test::datekey;
using kalends::test::day;
using kalends::test::fields;
using kalends::test::parse;

// A series of n observations of an interval from first, its time ids offset
// by `offset` within each interval.
struct Series {
    std::vector<double> time_ids;
    SeriesSpan span{};
    Series(const char* interval, double first, int64_t n, double offset = 0) {
        span.interval.interval = parse(interval);
        IntervalDescriptor season{};
        int32_t count = 0;
        if (zintsea(&span.interval.interval, &season, &count, first) == 0) span.interval.nseasons = count;
        for (int64_t i = 0; i < n; ++i) time_ids.push_back(zintnx2(&span.interval.interval, first, i) + offset);
        span.first_time_id = time_ids[0];
        span.time_ids = time_ids.data();
        span.observations = n;
    }
};

TimeIdDescription time_id(const char* name, const char* format, int16_t width, const char* interval) {
    TimeIdDescription t{};
    const size_t n = std::strlen(name);
    t.name_length = static_cast<int16_t>(n);
    std::memset(t.name, ' ', sizeof t.name);
    std::memcpy(t.name, name, n);
    std::memset(t.label, ' ', sizeof t.label);
    t.format_length = static_cast<int16_t>(std::strlen(format));
    std::memset(t.format, ' ', sizeof t.format);
    std::memcpy(t.format, format, std::strlen(format));
    t.format_width = width;
    t.interval = parse(interval);
    std::memcpy(t.alignment, "BEGIN", 5);
    return t;
}

class SeriesWriter : public kalends::test::WriterTest {
protected:
    EventItem* simple(EventList* l, const char* item, std::vector<double> dates, const char* key = ".",
                      int32_t kind = kEvKindDate) {
        EXPECT_EQ(ZTSEVInitSimpleEvent(l, nullptr, item, dates.empty() ? nullptr : dates.data(),
                                       static_cast<int64_t>(dates.size()), kind, datekey(key), 0),
                  0);
        return l->last;
    }
    // The lines of a periods data set written for a monthly span.
    std::vector<std::string> monthly_periods(EventList* l, const char* member, const SeriesSpan& span) {
        DataSetNode* out = node(l, &l->periods_chain, member, kOpenOutput);
        TimeIdDescription t = time_id("month", "DATE", 9, "MONTH");
        SeriesDescription series{};
        EXPECT_EQ(ZTSEVdsout(l, &t, &series, CopiedVariables{}), 0);
        ZTSDKPutDKPer(l, &t, nullptr, span);
        EXPECT_EQ(xoclose(out->reader.handle, 0), 0);
        return lines(member);
    }
};

// One row per item and month holding an occurrence: the time id of the
// observation and the first day of its month; an item that never occurs in
// the series writes nothing.
TEST_F(SeriesWriter, PeriodsOfAMonthlySeries) {
    EventList* l = list();
    l->periods_output_wanted = 1;
    simple(l, "OFFICE", {day(2020, 3, 17), day(2021, 3, 17)})->event_class = kEvClassDatekey;
    simple(l, "XMAS", {}, "CHRISTMAS")->event_class = kEvClassDatekey;
    simple(l, "NEVER", {day(1990, 1, 1)})->event_class = kEvClassDatekey;
    ZTSEVCreateEvents(l, nullptr);
    const Series monthly("MONTH", day(2020, 1, 1), 24, 14);
    EXPECT_EQ(monthly_periods(l, "periods", monthly.span), (std::vector<std::string>{
                                    "_LOCALE_,month,_NAME_,_STARTDATE_",
                                    ".,2020-03-15,OFFICE,2020-03-01",
                                    ".,2021-03-15,OFFICE,2021-03-01",
                                    ".,2020-12-15,XMAS,2020-12-01",
                                    ".,2021-12-15,XMAS,2021-12-01",
                                }));
}

// A span that has only its first time id is given the time ids of its
// observations before the rows are written.
TEST_F(SeriesWriter, PeriodsOfASpanWithOnlyItsFirstTimeId) {
    EventList* l = list();
    l->periods_output_wanted = 1;
    simple(l, "OFFICE", {day(2020, 3, 17), day(2021, 3, 17)})->event_class = kEvClassDatekey;
    ZTSEVCreateEvents(l, nullptr);
    Series monthly("MONTH", day(2020, 1, 1), 24);
    monthly.span.time_ids = nullptr;
    EXPECT_EQ(monthly_periods(l, "first", monthly.span), (std::vector<std::string>{
                                  "_LOCALE_,month,_NAME_,_STARTDATE_",
                                  ".,2020-03-01,OFFICE,2020-03-01",
                                  ".,2021-03-01,OFFICE,2021-03-01",
                              }));
}

// On an hourly series the start variable is _STARTDT_, the start of the
// hour holding the occurrence: Christmas Day falls on its first hour, a
// datetime range of three hours on three.
TEST_F(SeriesWriter, PeriodsOfAnHourlySeries) {
    EventList* l = list();
    l->periods_output_wanted = 1;
    simple(l, "XMAS", {}, "CHRISTMAS")->event_class = kEvClassDatekey;
    const double noon = day(2020, 12, 26) * 86400 + 12 * 3600;
    simple(l, "SALE", {noon, noon + 3600, noon + 7200}, ".", kEvKindDatetime)->event_class = kEvClassDatekey;
    ZTSEVCreateEvents(l, nullptr);
    DataSetNode* out = node(l, &l->periods_chain, "hours", kOpenOutput);
    TimeIdDescription t = time_id("stamp", "DATETIME", 19, "HOUR");
    SeriesDescription series{};
    ZTSEVdsout(l, &t, &series, CopiedVariables{});
    const Series hourly("HOUR", day(2020, 12, 24) * 86400, 72, 1800);
    ZTSDKPutDKPer(l, &t, nullptr, hourly.span);
    ASSERT_EQ(xoclose(out->reader.handle, 0), 0);
    EXPECT_EQ(lines("hours"), (std::vector<std::string>{
                                  "_LOCALE_,stamp,_NAME_,_STARTDT_",
                                  ".,2020-12-25T00:30:00,XMAS,2020-12-25T00:00:00",
                                  ".,2020-12-26T12:30:00,SALE,2020-12-26T12:00:00",
                                  ".,2020-12-26T13:30:00,SALE,2020-12-26T13:00:00",
                                  ".,2020-12-26T14:30:00,SALE,2020-12-26T14:00:00",
                              }));
}

// A dummy data set without an input series: _TIMEID_, one column per item
// with a column (not the COMPLEX one) and the summary under its given name.
TEST_F(SeriesWriter, DummiesOfADailySpan) {
    EventList* l = list();
    l->dummy_output_wanted = 1;
    simple(l, "A", {day(2020, 1, 3)});
    simple(l, "B", {}, "NEWYEAR");
    ZTSEVInitCompEvent(l, nullptr, "BOTH", 0, datekey("A"));
    ZTSEVCreateEvents(l, nullptr);
    DataSetNode* out = node(l, &l->dummy_output_chain, "dummies", kOpenOutput);
    out->summary = 1;
    out->summary_name_length = 5;
    std::memcpy(out->summary_name, "TOTAL", 5);
    TimeIdDescription t{};
    t.interval = parse("DAY");
    SeriesDescription series{};
    EXPECT_EQ(ZTSEVdsout(l, &t, &series, CopiedVariables{}), 0);
    const Series daily("DAY", day(2020, 1, 1), 5);
    DummySeriesRecord record{};
    record.span = daily.span;
    record.series = series;
    record.series.last_time_id = day(2020, 1, 5);
    ZTSEVPutEVDum(l, &t, nullptr, nullptr, nullptr, nullptr, record);
    ASSERT_EQ(xoclose(out->reader.handle, 0), 0);
    const auto row = [](int d, const char* rest) { return std::to_string(static_cast<int>(day(2020, 1, d))) + rest; };
    EXPECT_EQ(lines("dummies"), (std::vector<std::string>{"_TIMEID_,A,B,TOTAL", row(1, ",0,1,1"), row(2, ",0,0,0"),
                                                          row(3, ",1,0,1"), row(4, ",0,0,0"), row(5, ",0,0,0")}));
    const std::string json = read("dummies.resource.json");
    EXPECT_NE(json.find("Time ID"), std::string::npos);
    EXPECT_NE(json.find("Sum of the dummy variables"), std::string::npos);
    EXPECT_EQ(host_.log().size(), 0u);
}

// Dummy rows merged with an input series by time id, one BY group at a time:
// the BY variable, numeric and character copies come from the input row of
// the same day; a day the group lacks is left out (mode 11), filled
// (mode 100) or missing; days after the group's last time id always get
// missing copies.
TEST_F(SeriesWriter, DummiesMergedWithAnInputSeriesByGroup) {
    write("sales.csv",
          "region,date,amount,note\n"
          "N,2020-01-01,10,x\nN,2020-01-02,20,y\nN,2020-01-04,40,z\n"
          "S,2020-01-01,11,p\nS,2020-01-03,33,\nS,2020-01-05,55,r\n");
    const struct {
        int32_t mode;
        std::vector<std::string> rows;
    } cases[] = {
        {kRowLeftOut,
         {"region,date,amount,note,A", "N,2020-01-01,10,x,0", "N,2020-01-02,20,y,0", "N,2020-01-04,40,z,0",
          "N,2020-01-05,,,0", "S,2020-01-01,11,p,0", "S,2020-01-03,33,,1", "S,2020-01-05,55,r,0"}},
        {kRowFilled,
         {"region,date,amount,note,A", "N,2020-01-01,10,x,0", "N,2020-01-02,20,y,0", "N,2020-01-03,-1,,1",
          "N,2020-01-04,40,z,0", "N,2020-01-05,,,0", "S,2020-01-01,11,p,0", "S,2020-01-02,-1,,0",
          "S,2020-01-03,33,,1", "S,2020-01-04,-1,,0", "S,2020-01-05,55,r,0"}},
        {0,
         {"region,date,amount,note,A", "N,2020-01-01,10,x,0", "N,2020-01-02,20,y,0", "N,2020-01-03,,,1",
          "N,2020-01-04,40,z,0", "N,2020-01-05,,,0", "S,2020-01-01,11,p,0", "S,2020-01-02,,,0",
          "S,2020-01-03,33,,1", "S,2020-01-04,,,0", "S,2020-01-05,55,r,0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EventList* l = list();
        l->dummy_output_wanted = 1;
        simple(l, "A", {day(2020, 1, 3)});
        ZTSEVCreateEvents(l, nullptr);
        DataSetNode* out = node(l, &l->dummy_output_chain, "merged", kOpenOutput);
        void* in = open("sales", kOpenInput);
        ASSERT_EQ(kalends::host::set_by_groups(in, {"region"}), "");
        // The driver binds the time id and the numeric copy.
        int32_t numbers[4] = {};
        for (int32_t k = 0; k < 4; ++k) {
            const char* names[] = {"region", "date", "amount", "note"};
            ASSERT_EQ(xvfind(in, names[k], static_cast<int64_t>(std::strlen(names[k])), &numbers[k], 0), 0);
        }
        TimeIdDescription t = time_id("date", "DATE", 9, "DAY");
        t.merge = 1;
        double amount = 0;
        void* transfer = nullptr;
        ASSERT_EQ(xvgeti(in, 2, &transfer), 0);
        ASSERT_EQ(xvgetd(transfer, numbers[1], 0, &t.current, 8, 8, kVariableNumeric, 0), 0);
        ASSERT_EQ(xvgetd(transfer, numbers[2], 0, &amount, 8, 8, kVariableNumeric, 0), 0);
        xvgete(transfer);
        SeriesDescription series{};
        series.reader.handle = in;
        series.reader.transfer = transfer;
        series.copied_values = &amount;
        series.missing_mode = c.mode;
        series.fill_value = -1;
        series.by_count = 1;
        series.by_numbers = &numbers[0];
        CopiedVariable copies[2] = {};
        copies[0].number = numbers[2];
        copies[1].number = numbers[3];
        ZTSEVdsout(l, &t, &series, CopiedVariables{2, 0, copies});
        const Series daily("DAY", day(2020, 1, 1), 5);
        DummySeriesRecord record{};
        record.span = daily.span;
        for (double last : {day(2020, 1, 4), day(2020, 1, 5)}) {
            record.series = series;
            record.series.last_time_id = last;
            ZTSEVPutEVDum(l, &t, nullptr, nullptr, nullptr, nullptr, record);
            kalends::host::next_by_group(in);
        }
        ASSERT_EQ(xoclose(out->reader.handle, 0), 0);
        xoclose(in, 0);
        EXPECT_EQ(lines("merged"), c.rows);
    }
}

// A series whose rows cannot be made is reported and leaves nothing behind
// for the next series, which writes its own columns.
TEST_F(SeriesWriter, AFailedSeriesLeavesNoStaleColumns) {
    EventList* l = list();
    l->dummy_output_wanted = 1;
    simple(l, "A", {day(2020, 1, 1), day(2020, 1, 5)});
    ZTSEVCreateEvents(l, nullptr);
    DataSetNode* out = node(l, &l->dummy_output_chain, "retried", kOpenOutput);
    TimeIdDescription t{};
    t.interval = parse("DAY");
    SeriesDescription series{};
    ZTSEVdsout(l, &t, &series, CopiedVariables{});
    const Series first("DAY", day(2020, 1, 1), 5);
    DummySeriesRecord record{};
    record.span = first.span;
    xcclose(l->utility.row_file, 1);  // the transposition fails
    ZTSEVPutEVDum(l, &t, nullptr, nullptr, nullptr, nullptr, record);
    EXPECT_FALSE(host_.log().empty());
    HostOpenBlock block{};
    ASSERT_EQ(xcopen(&l->utility.row_file, &block), 0);
    const Series second("DAY", day(2020, 1, 2), 3);
    record.span = second.span;
    ZTSEVPutEVDum(l, &t, nullptr, nullptr, nullptr, nullptr, record);
    ASSERT_EQ(xoclose(out->reader.handle, 0), 0);
    const auto row = [](int d, const char* rest) { return std::to_string(static_cast<int>(day(2020, 1, d))) + rest; };
    EXPECT_EQ(lines("retried"), (std::vector<std::string>{"_TIMEID_,A", row(2, ",0"), row(3, ",0"), row(4, ",0")}));
}

// An event added after the output was defined gets no column, and the row
// made for the defined columns is never written past.
TEST_F(SeriesWriter, ColumnsAddedLaterAreNotWritten) {
    EventList* l = list();
    l->dummy_output_wanted = 1;
    simple(l, "A", {day(2020, 1, 2)});
    ZTSEVCreateEvents(l, nullptr);
    DataSetNode* out = node(l, &l->dummy_output_chain, "defined", kOpenOutput);
    out->summary = 1;
    TimeIdDescription t{};
    t.interval = parse("DAY");
    SeriesDescription series{};
    ZTSEVdsout(l, &t, &series, CopiedVariables{});
    simple(l, "LATE", {day(2020, 1, 1)});
    simple(l, "LATER", {day(2020, 1, 3)});
    ZTSEVCreateEvents(l, nullptr);
    const Series daily("DAY", day(2020, 1, 1), 3);
    DummySeriesRecord record{};
    record.span = daily.span;
    ZTSEVPutEVDum(l, &t, nullptr, nullptr, nullptr, nullptr, record);
    ASSERT_EQ(xoclose(out->reader.handle, 0), 0);
    const auto row = [](int d, const char* rest) { return std::to_string(static_cast<int>(day(2020, 1, d))) + rest; };
    EXPECT_EQ(lines("defined"),
              (std::vector<std::string>{"_TIMEID_,A,_SUMMARY_", row(1, ",0,0"), row(2, ",1,1"), row(3, ",0,0")}));
}

// With the warning limit 2, four all-zero dummies give two warnings and one
// note that the limit is reached; with -1 nothing at all.
TEST_F(SeriesWriter, DummyWarningsStopAtTheLimit) {
    for (int64_t limit : {2, -1}) {
        SCOPED_TRACE(limit);
        host_.clear_log();
        EventList* l = list();
        l->dummy_output_wanted = 1;
        l->warning_limit = limit;
        for (const char* item : {"W1", "W2", "W3", "W4"}) simple(l, item, {day(1999, 1, 1)});
        ZTSEVCreateEvents(l, nullptr);
        DataSetNode* out = node(l, &l->dummy_output_chain, limit > 0 ? "limited" : "quiet", kOpenOutput);
        TimeIdDescription t{};
        t.interval = parse("DAY");
        SeriesDescription series{};
        ZTSEVdsout(l, &t, &series, CopiedVariables{});
        const Series daily("DAY", day(2020, 1, 1), 3);
        DummySeriesRecord record{};
        record.span = daily.span;
        ZTSEVPutEVDum(l, &t, nullptr, nullptr, nullptr, nullptr, record);
        xoclose(out->reader.handle, 0);
        EXPECT_EQ(logged(462), limit > 0 ? 2 : 0);
        EXPECT_EQ(logged(3), limit > 0 ? 1 : 0);
        EXPECT_EQ(lines(limit > 0 ? "limited" : "quiet").size(), 4u);
    }
}

}  // namespace
