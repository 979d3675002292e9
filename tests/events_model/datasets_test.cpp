// The EVENTDS item parser and the event data-set reader over CSV data sets
// of a temporary library.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <algorithm>

#include "kalends/datasets.h"
#include "kalends/event_datasets.h"
#include "kalends_test/dates.h"
#include "kalends_test/engine_fixture.h"
#include "kalends_test/event_lists.h"
#include "kalends_test/scratch_dir.h"

namespace {

using kalends::test::day;

class EventDataSets : public kalends::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(scratch_.made());
        dir_ = scratch_.string();
        ASSERT_EQ(kalends::host::assign_library("evt", dir_), "");
    }
    void write(const char* file, const char* text) { std::ofstream(dir_ + "/" + file, std::ios::binary) << text; }
    // A new event list with the member read into it by the event reader;
    // the log holds what the reading logged.
    EventList* read_events(const char* member, const char* csv) {
        write((std::string(member) + ".csv").c_str(), csv);
        EventList* list = ZTSEVNewEventList(nullptr);
        host_.set_eventds("(evt." + std::string(member) + ")");
        int32_t status = -1;
        ZTSDKEventdsOpt(list, nullptr, &status);
        if (list->input_chain == nullptr) return list;
        ZTSEVdsindata(list);
        host_.clear_log();
        ZTSEVGetEVData(list, list->input_chain);
        return list;
    }
    void done(EventList* list) {
        kalends::events::close_data_sets(list);
        kalends::test::delete_list_pools(list);
    }

    kalends::test::ScratchDir scratch_{"kalends-evread"};
    std::string dir_;
};

struct ItemCase {
    const char* text;
    int64_t from;
    int32_t code;
    int64_t start, end;
};

TEST_F(EventDataSets, OptionItems) {
    const ItemCase cases[] = {
        {"(DEFAULTS)", 0, kEvdsDefaults, 1, 8},
        {"(NODEFAULTS)", 0, kEvdsNoDefaults, 1, 10},
        {"(lib.ev)", 0, kEvdsDataSet, 1, 6},
        {"(  lib.ev  NODEFAULTS)", 0, kEvdsDataSet, 3, 9},
        {"(  lib.ev  NODEFAULTS)", 10, kEvdsNoDefaults, 11, 20},
        {"(nodefaults)", 0, kEvdsDataSet, 1, 10},
        {"()", 0, kEvdsEnd, 1, 1},
        {"(   )", 0, kEvdsEnd, 4, 4},
        {"lib.ev", 0, kEvdsDataSet, 1, 4},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t start = -9, end = -9;
        EXPECT_EQ(ZTSDKEventdsOptParsNextItem(c.text, static_cast<int64_t>(std::strlen(c.text)), c.from, &start, &end),
                  c.code);
        if (c.code >= 0) {
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(end, c.end);
        }
    }
    HostName libref{}, member{};
    const char two[] = "a.b.c";
    ASSERT_EQ(ZTSDKEventdsOptParsFileref(two, 0, 4, &libref, &member), 0);
    EXPECT_EQ(std::string(libref.text, libref.length), "a");
    EXPECT_EQ(std::string(member.text, member.length), "b.c");
    EXPECT_EQ(ZTSDKEventdsNoDefaultOpt("(lib.ev NODEFAULTS)", 19), 1);
    EXPECT_EQ(ZTSDKEventdsNoDefaultOpt("(lib.NODEFAULTSX)", 17), 0);
    EXPECT_EQ(ZTSDKEventdsNoDefaultOpt("", 0), 0);
}

// Events read in passes: the COMB row comes first in the file and is made
// after the events it names; repeated rows add their dates; a row whose end
// lies before its start is skipped by itself; reading twice adds nothing.
TEST_F(EventDataSets, ReadsEventsInPasses) {
    write("defs.csv",
          "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_TYPE_,_DUR_BEFORE_,_DUR_AFTER_,_RULE_\n"
          "BOTH,COMB,A,,,.,.,0,0,MAX\n"
          "BOTH,COMB,B,,,.,.,0,0,MAX\n"
          "A,SIMPLE,.,2020-01-15,2020-04-15,MONTH,LS,2,,.\n"
          "A,SIMPLE,.,2021-01-01,,.,LS,2,,.\n"
          "BAD,SIMPLE,.,2020-05-06,2020-05-01,DAY,.,0,0,.\n"
          "B,,CHRISTMAS,,,.,TEMPRAMP,0,-3,.\n");
    EventList* list = ZTSEVNewEventList(nullptr);
    ASSERT_NE(list, nullptr);
    host_.set_eventds(std::string("(evt.defs evt.nosuch)"));
    int32_t read = -1;
    EXPECT_EQ(ZTSDKEventdsOpt(list, nullptr, &read), list);
    EXPECT_GE(read, 0);
    DataSetNode* node = list->input_chain;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->next, nullptr);
    ZTSEVdsindata(list);
    EXPECT_EQ(node->bound, 1u);
    ZTSEVGetEVData(list, node);
    ZTSEVGetEVData(list, node);
    EXPECT_EQ(list->item_count, 3);
    int32_t status = 0;
    EventItem* a = ZTSEVFindEvent(list, "A", &status);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->date_count, 5);
    EXPECT_EQ(a->dates[1], day(2020, 2, 15));
    EXPECT_EQ(a->dates[4], day(2021, 1, 1));
    EXPECT_EQ(a->group_count, 2);
    EXPECT_EQ(a->given.type, kEvTypeLs);
    EXPECT_EQ(a->given.before, 2);
    EXPECT_EQ(a->given.after, -1);  // missing: to the edge
    EventItem* b = ZTSEVFindEvent(list, "B", &status);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->given.type, kEvTypeTr);
    EXPECT_EQ(b->given.after_flag, 0);  // negative: not given
    EXPECT_EQ(b->datekey_count, 1);
    EXPECT_EQ(ZTSEVFindEvent(list, "BAD", &status), nullptr);
    EventItem* both = ZTSEVFindEvent(list, "BOTH", &status);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->event_class, kEvClassComb);
    EXPECT_EQ(both->given.rule, kEvRuleMax);
    int members = 0;
    for (EventNameNode* m = both->members; m != nullptr; m = m->next) ++members;
    EXPECT_EQ(members, 2);
    kalends::events::close_data_sets(list);
    kalends::test::delete_list_pools(list);
}

// A row with a blank name is skipped, yet the row after it does not repeat
// the row before it: X, blank, X are two definitions of X.
TEST_F(EventDataSets, BlankNameEndsTheRowsOfAnEvent) {
    EventList* list = read_events("blank",
                                  "_NAME_,_STARTDATE_\n"
                                  "X,2026-03-01\n"
                                  ",2026-03-15\n"
                                  "X,2026-04-01\n");
    ASSERT_EQ(list->item_count, 2);
    ASSERT_NE(list->first, nullptr);
    ASSERT_NE(list->first->next, nullptr);
    for (const EventItem* item : {list->first, list->first->next}) EXPECT_EQ(item->date_count, 1);
    EXPECT_EQ(list->first->dates[0], day(2026, 3, 1));
    EXPECT_EQ(list->first->next->dates[0], day(2026, 4, 1));
    done(list);
}

// The date variables hold dates and the datetime variables datetimes
// whatever their columns' formats: a datetime column (or one mixing dates
// and datetimes) in _STARTDATE_/_ENDDATE_ gives days, a date column in
// _STARTDT_/_ENDDT_ midnights.
TEST_F(EventDataSets, DateVariablesReadByTheirKind) {
    const double march1 = day(2026, 3, 1), march3 = day(2026, 3, 3);
    const struct {
        const char* member;
        const char* csv;
        double first, last;  // the event's first and last date
        int32_t kind;
    } cases[] = {
        {"datetimes", "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_\nX,2026-03-01T10:00:00,2026-03-03T23:59:59,DAY\n",
         march1, march3, kEvKindDate},
        {"mixed", "_NAME_,_STARTDATE_\nX,2026-03-01T10:00:00\nX,2026-03-03\n", march1, march3, kEvKindDate},
        {"dates", "_NAME_,_STARTDT_,_ENDDT_,_DTINTRVL_\nX,2026-03-01,2026-03-03,DTDAY\n", march1 * 86400,
         march3 * 86400, kEvKindDatetime},
        {"missing", "_NAME_,_STARTDATE_,_STARTDT_\nX,2026-03-01T10:00:00,\n", march1, march1, kEvKindDate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        EventList* list = read_events(c.member, c.csv);
        int32_t status = 0;
        const EventItem* x = ZTSEVFindEvent(list, "X", &status);
        ASSERT_NE(x, nullptr);
        ASSERT_GE(x->date_count, 1);
        EXPECT_EQ(x->dates[0], c.first);
        EXPECT_EQ(x->dates[x->date_count - 1], c.last);
        EXPECT_EQ(static_cast<int32_t>(x->date_kinds[0]) / 256, c.kind);
        EXPECT_TRUE(host_.log().empty());
        done(list);
    }
}

// A period of seconds on a row of dates is refused (883/474) and the event
// kept without it; on a row of datetimes it stays. So is a period whose
// window needs more than 10^6 values for one date: 11 days of seconds
// (before 1, after 11 pulses) are fewer, 12 more; a missing count runs to
// the edge of the calendar, which holds more days than that.
TEST_F(EventDataSets, PeriodFinerThanTheDatesIsRefused) {
    EventList* list = read_events("periods",
                                  "_NAME_,_STARTDATE_,_STARTDT_,_PERIOD_,_PULSE_,_DUR_AFTER_\n"
                                  "TICK,2026-03-01,,SECOND,.,0\n"
                                  "CLOCK,,2026-03-01T10:00:00,SECOND,.,0\n"
                                  "DAILY,2026-03-01,,DAY,.,0\n"
                                  "WIDE,,2026-03-01T10:00:00,SECOND,DTDAY,100000\n"
                                  "EDGE,,2026-03-01T10:00:00,SECOND,DTDAY,10\n"
                                  "OVER,,2026-03-01T10:00:00,SECOND,DTDAY,11\n"
                                  "UNPULSED,,2026-03-01T10:00:00,SECOND,.,100000\n"
                                  "TOEDGE,2026-03-01,,DAY,.,\n"
                                  "HOURLY,,2026-03-01T10:00:00,HOUR,.,\n");
    int32_t status = 0;
    const struct {
        const char* name;
        uint32_t period_flag;
    } cases[] = {{"TICK", 0},  {"CLOCK", 1}, {"DAILY", 1},    {"WIDE", 0},   {"EDGE", 1},
                 {"OVER", 0},  {"UNPULSED", 1}, {"TOEDGE", 0}, {"HOURLY", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EventItem* item = ZTSEVFindEvent(list, c.name, &status);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->given.period_flag, c.period_flag);
        EXPECT_EQ(item->date_count, 1);
    }
    ASSERT_EQ(host_.log().size(), 5u);
    for (const auto& record : host_.log()) EXPECT_EQ(record.number, 474);
    done(list);
}

// A column that no row fills has no type: the reader binds it as the text or
// number it needs, without a warning, so a row with a start, an end and an
// empty _DATEINTRVL_ is a daily range whatever the other rows hold.
TEST_F(EventDataSets, EmptyColumnsReadAsTheKindTheyNeed) {
    const std::string header = "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_KEYNAME_,_SHIFT_,_VALUE_\n";
    const std::string range = "R,2026-03-02,2026-03-04,,,,\n";
    for (const std::string other : {"", "S,2026-04-01,,.,.,.,.\n", "S,2026-04-01,2026-04-02,DAY,CHRISTMAS,1,2\n"}) {
        SCOPED_TRACE(other);
        EventList* list = read_events("empty", (header + range + other).c_str());
        ASSERT_NE(list->input_chain, nullptr);
        for (const kalends::host::LogRecord& r : host_.log()) ADD_FAILURE() << r.text;
        int32_t status = 0;
        const EventItem* r = ZTSEVFindEvent(list, "R", &status);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->date_count, 3);
        EXPECT_EQ(r->dates[0], day(2026, 3, 2));
        EXPECT_EQ(r->dates[2], day(2026, 3, 4));
        done(list);
    }
}

// A hand-written data set leaves the interval columns of the other kinds
// empty: an empty interval text, like ".", names no interval there, so dates,
// datetimes and observation numbers each read as their own group.
TEST_F(EventDataSets, EmptyIntervalsOfOtherKindsAreAbsent) {
    EventList* list = read_events("written",
                                  "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_STARTDT_,_ENDDT_,_DTINTRVL_,_STARTOBS_\n"
                                  "ONE,2026-05-01,,,,,,\n"
                                  "RANGE,2026-03-02,2026-03-04,,,,,\n"
                                  "HOURS,,,,2026-03-02T10:00:00,2026-03-02T12:00:00,HOUR,\n"
                                  "OBS,,,,,,,7\n");
    ASSERT_NE(list->input_chain, nullptr);
    for (const kalends::host::LogRecord& r : host_.log()) ADD_FAILURE() << r.text;
    const struct {
        const char* name;
        int64_t count;
        double first;
    } cases[] = {
        {"ONE", 1, day(2026, 5, 1)},
        {"RANGE", 3, day(2026, 3, 2)},
        {"HOURS", 3, day(2026, 3, 2) * 86400.0 + 36000.0},
        {"OBS", 1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t status = 0;
        const EventItem* item = ZTSEVFindEvent(list, c.name, &status);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->date_count, c.count);
        EXPECT_EQ(item->dates[0], c.first);
    }
    done(list);
}

// Items that cannot be read, rows whose dates conflict, unknown coded texts
// and variables of the wrong type are each reported, naming what they
// concern; the rest is read.
TEST_F(EventDataSets, WhatCannotBeReadIsReported) {
    write("rows.csv",
          "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_STARTDT_,_TYPE_,_RULE_,_SLOPE_BEF_,_KEYNAME_,_SHIFT_\n"
          "MIXED,2020-03-01,,.,2020-03-01T00:00:00,.,.,.,.,.\n"
          "NOINT,2020-03-01,2020-03-05,.,,.,.,.,.,.\n"
          "ODD,2020-03-01,,.,,WOBBLE,SOMETIMES,STEEP,.,x\n"
          "KEYLESS,,,.,,.,.,.,NOSUCHKEY,.\n"
          "AFTER,2020-04-01,,DAY,,.,.,.,.,.\n");
    // _SHIFT_ declared as text: a variable of the wrong type, not a bad cell.
    write("rows.resource.json", R"({"schema": {"fields": [{"name": "_SHIFT_", "type": "string"}]}})");
    write("numbered.csv", "_NAME_,_STARTDATE_\n1,2020-05-01\n");
    EventList* list = ZTSEVNewEventList(nullptr);
    ASSERT_NE(list, nullptr);
    host_.set_eventds(std::string("(toolonglib.rows evt.averyveryverylongmembernamethatistoolong evt.nosuch "
                                  "evt.rows evt.numbered)"));
    int32_t read = -1;
    EXPECT_EQ(ZTSDKEventdsOpt(list, nullptr, &read), list);
    const auto texts = [&](int32_t number) {
        std::vector<std::string> out;
        for (const kalends::host::LogRecord& r : host_.log())
            if (r.catalogue == 883 && r.number == number) out.push_back(r.text);
        return out;
    };
    const auto mentions = [&](int32_t number, std::vector<const char*> words) {
        const std::vector<std::string> got = texts(number);
        EXPECT_EQ(got.size(), words.size()) << number;
        for (std::size_t i = 0; i < std::min(got.size(), words.size()); ++i)
            EXPECT_NE(got[i].find(words[i]), std::string::npos) << got[i];
    };
    mentions(691, {"toolonglib.rows", "averyveryverylongmembernamethatistoolong"});
    mentions(690, {"evt.nosuch"});
    DataSetNode* rows = list->input_chain;
    ASSERT_NE(rows, nullptr);
    DataSetNode* numbered = rows->next;
    ASSERT_NE(numbered, nullptr);
    EXPECT_EQ(numbered->next, nullptr);
    ZTSEVdsindata(list);
    // A _NAME_ that cannot be bound closes its data set, which is not read.
    EXPECT_EQ(rows->bound, 1u);
    EXPECT_EQ(numbered->reader.handle, nullptr);
    mentions(694, {"_SHIFT_", "_NAME_"});
    ZTSEVGetEVData(list, rows);
    ZTSEVGetEVData(list, numbered);
    mentions(692, {"MIXED", "NOINT"});
    mentions(693, {"ODD has the unknown _TYPE_ value WOBBLE", "ODD has the unknown _SLOPE_BEF_ value STEEP",
                   "ODD has the unknown _RULE_ value SOMETIMES"});
    int32_t status = 0;
    EXPECT_EQ(ZTSEVFindEvent(list, "MIXED", &status), nullptr);
    EXPECT_EQ(ZTSEVFindEvent(list, "NOINT", &status), nullptr);
    EventItem* odd = ZTSEVFindEvent(list, "ODD", &status);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->date_count, 1);
    EXPECT_NE(ZTSEVFindEvent(list, "AFTER", &status), nullptr);
    EXPECT_EQ(list->item_count, 3);
    // A _KEYNAME_ that names nothing is an unknown datekey when the list is finished.
    ZTSEVCreateEvents(list, nullptr);
    mentions(602, {"NOSUCHKEY"});
    kalends::events::close_data_sets(list);
    kalends::test::delete_list_pools(list);
}

}  // namespace
