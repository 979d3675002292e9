// The holiday functions over the events of EVENTDS data sets: qebholid is
// loaded by the stand-in host and reads CSV event data sets of a temporary
// library.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kalends/datasets.h"
#include "kalends_test/dates.h"
#include "kalends_test/plugin_fixture.h"
#include "kalends_test/reference_paths.h"
#include "kalends_test/scratch_dir.h"
#include "kalends_test/values.h"

namespace {

using kalends::test::day;
using kalends::test::is_ordinary_missing;

// Datekey rows as a user writes them: a retail calendar with a Black Friday
// row that shifts THANKSGIVING, a monthly sale, a window after a launch, a
// level shift with its durations written out, local days and a redefined
// CHRISTMAS.
const char kRetail[] =
    "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_SHIFT_,_TYPE_,_DUR_BEFORE_,_DUR_AFTER_,_LOCALE_\n"
    "BLACKFRIDAY,DATEKEY,THANKSGIVING,,,.,1,POINT,0,0,.\n"
    "MonthlySale,DATEKEY,.,2026-01-15,2026-04-15,MONTH,,,0,0,.\n"
    "LAUNCH,DATEKEY,.,2026-03-02,,.,,POINT,0,2,.\n"
    "CHRISTMAS,,.,2026-12-24,,.,,,0,0,.\n"
    "CHRISTMAS,,.,2027-12-24,,.,,,0,0,.\n"
    "FETE,DATEKEY,.,2026-07-14,,.,,,0,0,fr\n"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345,DATEKEY,.,2026-05-05,,.,,,0,0,.\n"
    "SIMPLEROW,SIMPLE,.,2026-05-06,,.,,,0,0,.\n"
    "BACKWARDS,DATEKEY,.,2026-05-06,2026-05-01,DAY,,,0,0,.\n"
    "CONFLICT,DATEKEY,.,2026-05-06,2026-05-09,.,,,0,0,.\n";

// A level shift: the after duration is missing, so it runs to the edge.
const char kStores[] =
    "_NAME_,_CLASS_,_STARTDATE_,_TYPE_,_DUR_BEFORE_,_DUR_AFTER_\n"
    "NEWSTORE,DATEKEY,2026-06-01,LS,0,\n";

// Plain closing days: only _NAME_ and _STARTDATE_.
const char kClosings[] =
    "_NAME_,_STARTDATE_\n"
    "CLOSED,2026-08-14\n"
    "CLOSED,2026-12-31\n";

// An event data set of links + 1 DATEKEY rows: E0 on 2026-03-20, then each
// E<i> naming E<i-1>.
std::string reference_chain(int links) {
    std::string chain = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\nE0,DATEKEY,.,2026-03-20\n";
    for (int i = 1; i <= links; ++i) chain += "E" + std::to_string(i) + ",DATEKEY,E" + std::to_string(i - 1) + ",\n";
    return chain;
}

class EventdsHolidays : public kalends::test::PluginTest {
protected:
    void SetUp() override {
        capacity_ = 64;
        use_kernel();
        open({KALENDS_HOLID});
        ASSERT_TRUE(scratch_.made());
        dir_ = scratch_.string();
        ASSERT_EQ(kalends::host::assign_library("ev", dir_), "");
        write("retail.csv", kRetail);
        write("closings.csv", kClosings);
        write("stores.csv", kStores);
        write("nonames.csv", "NAME,_STARTDATE_\nX,2026-01-01\n");
        // A member whose name begins with NODEFAULTS.
        write("nodefaults2026.csv", "_NAME_,_STARTDATE_\nINVENTORY,2026-01-02\n");
        // A datekey naming nothing, and two datekeys naming each other.
        write("dangling.csv",
              "_NAME_,_KEYNAME_,_STARTDATE_\n"
              "GHOST,NOSUCHEVENT,\n"
              "PING,PONG,\n"
              "PONG,PING,\n"
              "CLOSED,.,2026-08-14\n");
        // Events at the calendar's ends, as day counts: 1 January 1582,
        // 1 March 1582, 1 July 20000 and a level shift from 1 July 19999 to
        // the edge.
        write("edges.csv",
              "_NAME_,_STARTDATE_,_TYPE_,_DUR_AFTER_\n"
              "DAYONE,-138061,POINT,0\n"
              "FIRST,-138002,POINT,0\n"
              "LAST,6589152,POINT,0\n"
              "OPENED,6588787,LS,\n");
        // Rows with a blank name between two of the same name, and a refused
        // row (end before start) before a good one of its event.
        write("rows.csv",
              "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_\n"
              "SHUT,2026-03-01,,.\n"
              ",2026-03-15,,.\n"
              "SHUT,2026-04-01,,.\n"
              "REPAIR,2026-02-01,2026-01-01,DAY\n"
              "REPAIR,2026-12-25,,.\n");
        // Datekeys naming a shifted datekey, directly or through another.
        write("chain.csv",
              "_NAME_,_KEYNAME_,_SHIFT_\n"
              "BLACKFRIDAY,THANKSGIVING,1\n"
              "COPY,BLACKFRIDAY,.\n"
              "COPYOFCOPY,COPY,.\n"
              "LATER,COPY,2\n");
        // A period of seconds on a date, a yearly one, and seconds over a
        // window of 100001 days.
        write("periodic.csv",
              "_NAME_,_STARTDATE_,_PERIOD_,_STARTDT_,_PULSE_,_DUR_AFTER_\n"
              "TICK,2026-03-01,SECOND,,.,0\n"
              "YEARLY,2026-03-02,YEAR,,.,0\n"
              "WIDE,,SECOND,2026-03-01T10:00:00,DTDAY,100000\n");
    }
    void write(const char* file, const char* text) {
        std::ofstream(dir_ + "/" + file, std::ios::binary) << text;
    }
    double call_number(const char* fn, const std::vector<kalends::host::Value>& args) {
        const auto r = run(fn, args);
        EXPECT_EQ(r.status, 0u) << fn;
        return number(r);
    }

    kalends::test::ScratchDir scratch_{"kalends-evds"};
    std::string dir_;
};

TEST_F(EventdsHolidays, DatekeyRowsAnswerEverySevenFunctions) {
    host_.set_eventds("(ev.retail)");
    // A datekey shifted by one day.
    EXPECT_EQ(call_number("HOLIDAY", {"BLACKFRIDAY", 2026.0}), day(2026, 11, 27));
    EXPECT_EQ(call_number("HOLIDAY", {"blackfriday", 2025.0}), day(2025, 11, 28));
    // A monthly range keeps the 15th.
    EXPECT_EQ(call_number("HOLIDAYCK", {"MONTHLYSALE", day(2026, 1, 1), day(2026, 12, 31)}), 4);
    EXPECT_EQ(call_number("HOLIDAYTEST", {"MonthlySale", day(2026, 3, 15)}), 1);
    EXPECT_EQ(call_number("HOLIDAYTEST", {"MonthlySale", day(2026, 3, 16)}), 0);
    EXPECT_EQ(call_number("HOLIDAYNY", {"MONTHLYSALE", 2026.0, 3.0}), day(2026, 3, 15));
    EXPECT_EQ(call_number("HOLIDAYNX", {"MONTHLYSALE", day(2026, 2, 1), 1.0}), day(2026, 2, 15));
    EXPECT_EQ(call_number("HOLIDAYNX", {"MONTHLYSALE", day(2026, 2, 1), 0.0}), day(2026, 1, 15));
    EXPECT_EQ(call_number("HOLIDAYNX", {"MONTHLYSALE", day(2026, 3, 1), -1.0}), day(2026, 1, 15));
    // A window of two days after the date.
    EXPECT_EQ(call_number("HOLIDAYCK", {"LAUNCH", day(2026, 1, 1), day(2026, 12, 31)}), 3);
    EXPECT_EQ(call_number("HOLIDAYTEST", {"LAUNCH", day(2026, 3, 4)}), 1);
    EXPECT_EQ(call_number("HOLIDAYTEST", {"LAUNCH", day(2026, 3, 5)}), 0);
    // The predefined holidays stay in mode 2; CHRISTMAS is redefined.
    EXPECT_EQ(call_number("HOLIDAY", {"EASTER", 2026.0}), day(2026, 4, 5));
    EXPECT_EQ(call_number("HOLIDAY", {"CHRISTMAS", 2027.0}), day(2027, 12, 24));
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 12, 25)}), 0);
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 12, 24)}), 1);
    EXPECT_EQ(text(run("HOLIDAYNAME", {day(2026, 12, 24), 1.0})), "CHRISTMAS");
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 11, 26)}), 1);  // THANKSGIVING
    EXPECT_EQ(text(run("HOLIDAYNAME", {day(2026, 11, 27), 1.0})), "BLACKFRIDAY");
    EXPECT_EQ(text(run("HOLIDAYNAME", {day(2026, 3, 15), 1.0})), "MonthlySale");
    // A name of 32 characters is found and returned whole.
    const char* long_name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    EXPECT_EQ(call_number("HOLIDAY", {long_name, 2026.0}), day(2026, 5, 5));
    EXPECT_EQ(text(run("HOLIDAYNAME", {day(2026, 5, 5), 1.0})), long_name);
    // The HOLIDAYCK bounds are clamped to the calendar.
    EXPECT_EQ(call_number("HOLIDAYCK", {"MONTHLYSALE", -1e12, 1e12}), 4);
}

TEST_F(EventdsHolidays, RowsThatAreNotDatekeysOrAreBroken) {
    host_.set_eventds("(ev.retail NODEFAULTS)");
    // A SIMPLE row, a range that ends before it starts and a range without
    // an interval make no datekey; the two broken rows are said at their
    // lines as the rows are read, then the unknown name.
    for (const char* name : {"SIMPLEROW", "EASTER"}) {
        SCOPED_TRACE(name);
        const auto r = run("HOLIDAY", {name, 2026.0});
        EXPECT_EQ(r.status, kInvalid);
        EXPECT_TRUE(is_ordinary_missing(number(r)));
        ASSERT_EQ(r.log.size(), 3u);
        EXPECT_EQ(r.log[0].text, "data set EV.RETAIL, line 10: WARNING: The event BACKWARDS ends before it starts (dates).");
        EXPECT_EQ(r.log[1].text, "data set EV.RETAIL, line 11: WARNING: A row of the event CONFLICT has date values of "
                                 "more than one kind, or a start and an end without an interval, and is skipped.");
        EXPECT_EQ(r.log[2].number, 352);
        // A row of the data set that is no datekey is said to be no holiday here.
        EXPECT_EQ(r.log[2].text, "NOTE: Invalid argument to HOLIDAY: " + std::string(name) +
                                     " is neither a predefined holiday nor a datekey of the EVENTDS data sets (only "
                                     "their DATEKEY rows, and rows without a _CLASS_, are holidays here).");
    }
    // A name whose only rows were skipped is said to be so, with why, in
    // either mode and any case.
    struct Skipped {
        const char* events;
        const char* name;
        const char* why;
    };
    for (const Skipped& c : {Skipped{"(ev.retail NODEFAULTS)", "BACKWARDS", "a row ends before it starts"},
                             Skipped{"(ev.retail)", "backwards", "a row ends before it starts"},
                             Skipped{"(ev.retail NODEFAULTS)", "Conflict",
                                     "a row has dates of more than one kind, or a range without an interval"}}) {
        SCOPED_TRACE(c.name);
        host_.set_eventds(c.events);
        const auto r = run("HOLIDAY", {c.name, 2026.0});
        EXPECT_EQ(r.status, kInvalid);
        EXPECT_TRUE(is_ordinary_missing(number(r)));
        ASSERT_EQ(r.log.size(), 3u);
        EXPECT_EQ(r.log[2].number, 355);
        EXPECT_EQ(r.log[2].text, "NOTE: Invalid argument to HOLIDAY: " + std::string(c.name) +
                                     " is no holiday here: its rows of the EVENTDS data sets were skipped (" + c.why +
                                     ").");
    }
    host_.set_eventds("(ev.retail NODEFAULTS)");
    // Another unknown name is not told of the skipped rows.
    const auto other = run("HOLIDAYTEST", {"BACKWARD", day(2026, 5, 6)});
    ASSERT_EQ(other.log.size(), 3u);
    EXPECT_EQ(other.log[2].number, 352);
    // The rows after them are read.
    EXPECT_EQ(call_number("HOLIDAY", {"FETE", 2026.0}), day(2026, 7, 14));
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 4, 5)}), 0);
}

TEST_F(EventdsHolidays, LocalesFilterTheRows) {
    host_.set_eventds("(ev.retail NODEFAULTS)");
    EXPECT_EQ(call_number("HOLIDAY", {"FETE", 2026.0, "FR"}), day(2026, 7, 14));
    EXPECT_EQ(call_number("HOLIDAY", {"FETE", 2026.0, " fr "}), day(2026, 7, 14));
    // Rows of locale "." are read for every locale.
    EXPECT_EQ(call_number("HOLIDAY", {"LAUNCH", 2026.0, "fr"}), day(2026, 3, 2));
    const auto r = run("HOLIDAY", {"FETE", 2026.0, "de"});
    EXPECT_EQ(r.status, kInvalid);
    // The broken rows of the data set are said first.
    ASSERT_EQ(r.log.size(), 3u);
    EXPECT_EQ(r.log[2].number, 353);
    // Blanks only are no locale.
    EXPECT_EQ(call_number("HOLIDAY", {"FETE", 2026.0, "   "}), day(2026, 7, 14));
}

TEST_F(EventdsHolidays, SeveralDataSetsAndModeOne) {
    host_.set_eventds("(ev.closings ev.retail NODEFAULTS)");
    EXPECT_EQ(call_number("HOLIDAYCK", {"CLOSED", day(2026, 1, 1), day(2026, 12, 31)}), 2);
    EXPECT_EQ(call_number("HOLIDAYNY", {"CLOSED", 2026.0, 2.0}), day(2026, 12, 31));
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 8, 14)}), 1);
    EXPECT_EQ(text(run("HOLIDAYNAME", {day(2026, 8, 14), 1.0})), "CLOSED");
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 12, 25)}), 0);
    EXPECT_EQ(call_number("HOLIDAY", {"BLACKFRIDAY", 2026.0}), day(2026, 11, 27));
}

// n is truncated and a date floored once, before the branches, in every mode.
TEST_F(EventdsHolidays, FractionsAgreeInEveryMode) {
    const std::optional<std::string> values[] = {std::nullopt, "(ev.retail)"};
    for (const auto& value : values) {
        SCOPED_TRACE(value.value_or("<unset>"));
        host_.set_eventds(value);
        EXPECT_EQ(call_number("HOLIDAYNY", {"EASTER", 2026.0, 1.5}), day(2026, 4, 5));
        // With the retail data set CHRISTMAS is the event of 24 December.
        EXPECT_EQ(call_number("HOLIDAYTEST", {"CHRISTMAS", day(2026, 12, 25) + 0.5}), value ? 0 : 1);
        EXPECT_EQ(call_number("HOLIDAYTEST", {"CHRISTMAS", day(2026, 12, 24) + 0.5}), value ? 1 : 0);
        EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 12, 25) + 0.5}), value ? 0 : 1);
        EXPECT_EQ(call_number("HOLIDAYNX", {"EASTER", day(2026, 1, 1), 1.9}), day(2026, 4, 5));
    }
    host_.set_eventds("(ev.retail)");
    EXPECT_EQ(call_number("HOLIDAYNY", {"MONTHLYSALE", 2026.0, 2.7}), day(2026, 2, 15));
    EXPECT_EQ(call_number("HOLIDAYTEST", {"LAUNCH", day(2026, 3, 2) + 0.75}), 1);
}

// The date variables are dates whatever other cells say: a row with a cell
// that is not a date, or a ragged row, is skipped by itself with a message
// naming its line, and the rows after it are read.
TEST_F(EventdsHolidays, BadRowsAreSkippedByThemselves) {
    write("shut.csv",
          "_NAME_,_STARTDATE_\n"
          "SHUT,2026-08-14\n"
          "SHUT,2026-08-32\n"
          "SHUT,2026-09-01,extra\n"
          "SHUT,2026-12-31\n"
          "A_NAME_OF_FORTY_CHARACTERS_OR_SO_123456,2026-05-01\n");
    host_.set_eventds("(ev.shut)");
    const auto r = run("HOLIDAYCK", {"SHUT", day(2026, 1, 1), day(2026, 12, 31)});
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(number(r), 2);
    std::string messages;
    for (const auto& record : r.log) messages += record.text + "\n";
    EXPECT_NE(messages.find("EV.SHUT, line 3: \"2026-08-32\" is not a value of the numeric variable _STARTDATE_"),
              std::string::npos)
        << messages;
    EXPECT_NE(messages.find("EV.SHUT, line 4: 3 fields, the header has 2"), std::string::npos) << messages;
    // A name cut to the 32 characters of _NAME_ is noted.
    EXPECT_NE(messages.find("NOTE: data set EV.SHUT, line 6: values of _NAME_ are cut to 32 characters"),
              std::string::npos)
        << messages;
    EXPECT_EQ(call_number("HOLIDAYTEST", {"SHUT", day(2026, 12, 31)}), 1);
}

// _STARTDATE_ holds dates and _STARTDT_ datetimes whatever the columns'
// formats: a datetime (alone or among dates) gives its day, a date its
// midnight.
TEST_F(EventdsHolidays, DateVariablesReadByTheirKind) {
    write("kinds.csv",
          "_NAME_,_STARTDATE_\n"
          "VISIT,2026-03-01T10:00:00\n"
          "MIXED,2026-03-02T23:59:59\n"
          "MIXED,2026-03-09\n");
    write("midnights.csv",
          "_NAME_,_STARTDT_\n"
          "OPENING,2026-03-01\n");
    host_.set_eventds("(ev.kinds ev.midnights NODEFAULTS)");
    EXPECT_EQ(call_number("HOLIDAY", {"VISIT", 2026.0}), day(2026, 3, 1));
    EXPECT_EQ(call_number("HOLIDAYCK", {"MIXED", day(2026, 1, 1), day(2026, 12, 31)}), 2);
    EXPECT_EQ(call_number("HOLIDAYTEST", {"MIXED", day(2026, 3, 2)}), 1);
    EXPECT_EQ(call_number("HOLIDAYTEST", {"MIXED", day(2026, 3, 9)}), 1);
    EXPECT_EQ(call_number("HOLIDAY", {"OPENING", 2026.0}), day(2026, 3, 1));
}

TEST_F(EventdsHolidays, LevelShiftRunsToTheEdge) {
    host_.set_eventds("(ev.stores)");
    EXPECT_EQ(call_number("HOLIDAYTEST", {"NEWSTORE", day(2026, 5, 31)}), 0);
    EXPECT_EQ(call_number("HOLIDAYTEST", {"NEWSTORE", day(2030, 10, 1)}), 1);
    EXPECT_EQ(call_number("HOLIDAYCK", {"NEWSTORE", day(2026, 5, 1), day(2026, 6, 30)}), 30);
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 12, 25)}), 2);
}

TEST_F(EventdsHolidays, DataSetsThatGiveNoEvents) {
    // Without _NAME_, or not there: mode 1 finds nothing and mode 2 answers
    // from the predefined holidays, silently.
    for (const char* value : {"(ev.nonames NODEFAULTS)", "(ev.nosuch NODEFAULTS)", "(nolib.retail NODEFAULTS)"}) {
        SCOPED_TRACE(value);
        host_.set_eventds(std::string(value));
        auto r = run("HOLIDAY", {"CLOSED", 2026.0});
        EXPECT_EQ(r.status, kInvalid);
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0].number, 352);
        r = run("HOLIDAYCOUNT", {day(2026, 12, 25)});
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0].number, 350);
    }
    for (const char* value : {"(ev.nonames)", "(ev.nosuch DEFAULTS)", "(ev.averyveryverylongmembernamethatistoolong)"}) {
        SCOPED_TRACE(value);
        host_.set_eventds(std::string(value));
        const auto r = run("HOLIDAY", {"CHRISTMAS", 2026.0});
        EXPECT_EQ(r.status, 0u);
        EXPECT_TRUE(r.log.empty());
        EXPECT_EQ(number(r), day(2026, 12, 25));
    }
}

TEST_F(EventdsHolidays, NodefaultsCountsOnlyAsAWholeItem) {
    // A member name that begins with NODEFAULTS keeps mode 2.
    host_.set_eventds("(ev.NODEFAULTS2026)");
    EXPECT_EQ(call_number("HOLIDAY", {"EASTER", 2026.0}), day(2026, 4, 5));
    EXPECT_EQ(call_number("HOLIDAY", {"INVENTORY", 2026.0}), day(2026, 1, 2));
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 12, 25)}), 1);
    host_.set_eventds("(ev.NODEFAULTS2026 NODEFAULTS)");
    EXPECT_EQ(run("HOLIDAY", {"EASTER", 2026.0}).status, kInvalid);
    EXPECT_EQ(call_number("HOLIDAY", {"INVENTORY", 2026.0}), day(2026, 1, 2));
}

// The engine's own warnings (a datekey naming nothing, datekeys naming each
// other) are not logged by the holiday functions, for any event: only the
// holiday functions' messages are.
TEST_F(EventdsHolidays, EngineWarningsAreNotLogged) {
    host_.set_eventds("(ev.dangling)");
    struct Case {
        const char* fn;
        std::vector<kalends::host::Value> args;
    };
    const Case cases[] = {
        {"HOLIDAY", {"CLOSED", 2026.0}},
        {"HOLIDAYTEST", {"PING", day(2026, 8, 14)}},
        {"HOLIDAYCK", {"PONG", day(2026, 1, 1), day(2026, 12, 31)}},
        {"HOLIDAYNX", {"CLOSED", day(2026, 1, 1), 1.0}},
        {"HOLIDAYNY", {"EASTER", 2026.0, 1.0}},
        {"HOLIDAYCOUNT", {day(2026, 8, 14)}},
        {"HOLIDAYNAME", {day(2026, 8, 14), 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fn);
        const auto r = run(c.fn, c.args);
        EXPECT_EQ(r.status, 0u);
        // HOLIDAYCOUNT and HOLIDAYNAME visit GHOST, which has no dates (1023/354).
        for (const auto& record : r.log)
            if (record.catalogue != 1023 || record.number != 354)
                ADD_FAILURE() << record.catalogue << "/" << record.number;
    }
    // The datekey that names nothing is left without dates: only the
    // holiday functions' own message says so.
    const auto r = run("HOLIDAY", {"GHOST", 2026.0});
    EXPECT_EQ(r.status, 0u);
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_EQ(r.log[0].catalogue, 1023);
    EXPECT_EQ(r.log[0].number, 354);
}

// Event windows are clamped to 1 January 1582 .. 31 December 20000; a
// window wholly outside the calendar holds no day.
TEST_F(EventdsHolidays, WindowsAreClampedToTheCalendar) {
    host_.set_eventds("(ev.edges NODEFAULTS)");
    const double first = day(1582, 3, 1);
    const double day_one = day(1582, 1, 1);
    const double last = 6589152;          // 1 July 20000
    const double new_year = 6588971;      // 1 January 20000
    const double eve = 6588970;           // 31 December 19999
    const double last_day = 6589335;      // 31 December 20000
    const double none = std::nan("");
    struct Case {
        const char* fn;
        std::vector<kalends::host::Value> args;
        double expected;
    };
    const Case cases[] = {
        {"HOLIDAY", {"LAST", 20000.0}, last},
        {"HOLIDAYNY", {"LAST", 20000.0, 1.0}, last},
        {"HOLIDAYNX", {"LAST", eve, 1.0}, last},
        {"HOLIDAYNX", {"LAST", eve - 3 * 365.0, 1.0}, last},
        {"HOLIDAYNX", {"LAST", 6589335.0, 0.0}, last},
        {"HOLIDAYCK", {"LAST", eve, 1e12}, 1},
        {"HOLIDAY", {"OPENED", 20000.0}, new_year},
        {"HOLIDAYNY", {"OPENED", 20000.0, 2.0}, new_year + 1},
        {"HOLIDAYNX", {"OPENED", eve, 1.0}, new_year},
        {"HOLIDAY", {"FIRST", 1582.0}, first},
        {"HOLIDAYNX", {"FIRST", day(1584, 1, 1), 0.0}, first},
        {"HOLIDAYNX", {"FIRST", day(1582, 1, 1), 1.0}, first},
        // Nothing follows the last day; bounds wholly outside count nothing.
        {"HOLIDAYNX", {"OPENED", last_day, 1.0}, none},
        {"HOLIDAYNX", {"OPENED", last_day - 1, 1.0}, last_day},
        {"HOLIDAYNX", {"DAYONE", day_one, 0.0}, day_one},
        {"HOLIDAYCK", {"OPENED", last_day + 1, 1e12}, 0},
        {"HOLIDAYCK", {"OPENED", 1e11, 1e12}, 0},
        {"HOLIDAYCK", {"DAYONE", -1e12, day_one - 1}, 0},
        {"HOLIDAYCK", {"DAYONE", -1e12, day_one}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fn << " " << c.expected);
        const double answer = call_number(c.fn, c.args);
        if (std::isnan(c.expected)) EXPECT_TRUE(is_ordinary_missing(answer)) << answer;
        else EXPECT_EQ(answer, c.expected);
    }
}

TEST_F(EventdsHolidays, RowsMakeDefinitionsOneByOne) {
    host_.set_eventds("(ev.rows NODEFAULTS)");
    // A blank name ends the rows of SHUT: the second SHUT is a definition of
    // its own, and the later definition is kept.
    EXPECT_EQ(call_number("HOLIDAYCK", {"SHUT", day(2026, 1, 1), day(2026, 12, 31)}), 1);
    EXPECT_EQ(call_number("HOLIDAY", {"SHUT", 2026.0}), day(2026, 4, 1));
    // A refused row is skipped by itself: the next row of REPAIR is read.
    EXPECT_EQ(call_number("HOLIDAY", {"REPAIR", 2026.0}), day(2026, 12, 25));
}

// A nonzero shift of a referenced event applies however far the reference
// is; the referring event's own replaces it.
TEST_F(EventdsHolidays, ShiftsApplyThroughChainsOfReferences) {
    host_.set_eventds("(ev.chain NODEFAULTS)");
    const struct {
        const char* name;
        double day;
    } cases[] = {{"BLACKFRIDAY", day(2026, 11, 27)}, {"COPY", day(2026, 11, 27)},
                 {"COPYOFCOPY", day(2026, 11, 27)}, {"LATER", day(2026, 11, 29)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call_number("HOLIDAY", {c.name, 2026.0}), c.day);
        EXPECT_EQ(call_number("HOLIDAYCK", {c.name, day(2026, 1, 1), day(2026, 12, 31)}), 1);
    }
}

// A referenced event's shift moves all the dates it gives, its own and its
// datekeys', however deep it is reached (HOLIDAYCOUNT takes the kept ones).
TEST_F(EventdsHolidays, AReferencedShiftMovesOwnDatesAtEveryDepth) {
    write("shifted.csv",
          "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_SHIFT_\n"
          "C,DATEKEY,.,2026-03-10,.\n"
          "B,DATEKEY,C,2026-03-01,2\n"
          "A,DATEKEY,B,,.\n"
          "Z,DATEKEY,A,,.\n");
    host_.set_eventds("(ev.shifted NODEFAULTS)");
    for (const char* name : {"B", "A", "Z"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call_number("HOLIDAYTEST", {name, day(2026, 3, 1)}), 0);
        EXPECT_EQ(call_number("HOLIDAYTEST", {name, day(2026, 3, 3)}), 1);
        EXPECT_EQ(call_number("HOLIDAYTEST", {name, day(2026, 3, 12)}), 1);
    }
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 3, 1)}), 0);
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 3, 3)}), 3);
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 3, 12)}), 3);
}

// Datekeys naming each other 20,000 deep are followed without recursion: a
// chain ends at its dated event, and a ring that runs back to its first
// event keeps that event's own date.
TEST_F(EventdsHolidays, LongChainsOfReferences) {
    constexpr int kLinks = 20000;
    write("links.csv", reference_chain(kLinks).c_str());
    std::string ring = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\nR0,DATEKEY,.,2026-03-21\nR0,DATEKEY,R1,\n";
    for (int i = 1; i < kLinks; ++i)
        ring += "R" + std::to_string(i) + ",DATEKEY,R" + std::to_string((i + 1) % kLinks) + ",\n";
    write("ring.csv", ring.c_str());
    host_.set_eventds(std::string("(ev.links NODEFAULTS)"));
    EXPECT_EQ(call_number("HOLIDAY", {"E20000", 2026.0}), day(2026, 3, 20));
    host_.set_eventds(std::string("(ev.ring NODEFAULTS)"));
    EXPECT_EQ(call_number("HOLIDAYCK", {"R1", day(2026, 1, 1), day(2026, 12, 31)}), 1);
}

// A periodic row with both durations missing repeats every ten days over
// the whole calendar, each repetition running to both edges: every day is
// one of its days, answered for a day, a century or the whole calendar
// without laying each repetition over the days asked about.
TEST_F(EventdsHolidays, PeriodicRowsToTheEdge) {
    write("tenday.csv",
          "_NAME_,_CLASS_,_STARTDATE_,_DUR_BEFORE_,_DUR_AFTER_,_PERIOD_\n"
          "TD,DATEKEY,2026-06-01,.,.,TENDAY\n"
          "TA,DATEKEY,2026-06-01,0,.,MONTH\n");
    // Events naming them: the third of each month (a shift of 2 that the
    // month's repetitions lend), and the days of TD's repetitions (its
    // windows run to the edges, so the referring event's day lies around
    // each of its dates): three a month.
    write("naming.csv",
          "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_DUR_BEFORE_,_DUR_AFTER_,_PERIOD_,_SHIFT_\n"
          "TM,DATEKEY,.,2026-06-01,0,0,MONTH,2\n"
          "THIRD,DATEKEY,TM,,0,0,.,.\n"
          "EVERY,DATEKEY,TD,,0,0,.,.\n"
          "TD,DATEKEY,.,2026-06-01,.,.,TENDAY,.\n");
    host_.set_eventds(std::string("(ev.tenday NODEFAULTS)"));
    const double first = -138061, last = 6589335;  // 1 January 1582, 31 December 20000
    const struct {
        const char* function;
        std::vector<kalends::host::Value> args;
        double answer;
    } cases[] = {
        {"HOLIDAYTEST", {"TD", day(1900, 2, 3)}, 1},
        {"HOLIDAYCK", {"TD", day(2000, 1, 1), day(2099, 12, 31)}, 36525},
        {"HOLIDAYCK", {"TD", first, last}, last - first + 1},
        {"HOLIDAYNX", {"TD", day(2026, 6, 1), 3.0}, day(2026, 6, 4)},
        // Each month from its first day to the edge: every day from the first
        // month of the calendar on.
        {"HOLIDAYCK", {"TA", first, last}, last - first + 1},
        {"HOLIDAY", {"TA", 1582.0}, first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        EXPECT_EQ(call_number(c.function, c.args), c.answer);
    }
    host_.set_eventds(std::string("(ev.naming NODEFAULTS)"));
    const struct {
        const char* function;
        std::vector<kalends::host::Value> args;
        double answer;
    } named[] = {
        {"HOLIDAYCK", {"THIRD", day(2026, 1, 1), day(2026, 12, 31)}, 12},
        {"HOLIDAYTEST", {"THIRD", day(2026, 7, 3)}, 1},
        {"HOLIDAYTEST", {"THIRD", day(2026, 7, 1)}, 0},
        {"HOLIDAY", {"THIRD", 2027.0}, day(2027, 1, 3)},
        {"HOLIDAYCK", {"EVERY", day(2000, 1, 1), day(2099, 12, 31)}, 3 * 12 * 100},
        {"HOLIDAYCOUNT", {day(2026, 7, 3)}, 3},
    };
    for (const auto& c : named) {
        SCOPED_TRACE(std::string(c.function) + " over events naming them");
        EXPECT_EQ(call_number(c.function, c.args), c.answer);
    }
}

// Events that each name the one before twice, 60 levels deep (1 kB): every
// path of references lends the first event's date, yet each function
// answers at once, as for a chain.
TEST_F(EventdsHolidays, DiamondsOfReferences) {
    std::string rows = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\nD0,DATEKEY,.,2026-03-20\n";
    for (int i = 1; i <= 60; ++i)
        rows += "D" + std::to_string(i) + ",DATEKEY,D" + std::to_string(i - 1) + ",\nD" + std::to_string(i) +
                ",DATEKEY,D" + std::to_string(i - 1) + ",\n";
    write("diamonds.csv", rows.c_str());
    host_.set_eventds(std::string("(ev.diamonds NODEFAULTS)"));
    const struct {
        const char* function;
        std::vector<kalends::host::Value> args;
        double answer;
    } cases[] = {
        {"HOLIDAYTEST", {"D60", day(2026, 3, 20)}, 1},
        {"HOLIDAYTEST", {"D60", day(2026, 3, 21)}, 0},
        {"HOLIDAYTEST", {"D26", day(2026, 3, 20)}, 1},
        {"HOLIDAY", {"D60", 2026.0}, day(2026, 3, 20)},
        {"HOLIDAYCK", {"D60", day(2026, 1, 1), day(2026, 12, 31)}, 1},
        {"HOLIDAYNX", {"D45", day(2026, 1, 1)}, day(2026, 3, 20)},
        {"HOLIDAYNY", {"D30", 2026.0, 1.0}, day(2026, 3, 20)},
        {"HOLIDAYCOUNT", {day(2026, 3, 20)}, 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        const auto r = run(c.function, c.args);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(number(r), c.answer);
        EXPECT_TRUE(r.log.empty()) << r.log.front().text;
    }
    EXPECT_EQ(text(run("HOLIDAYNAME", {day(2026, 3, 20), 61.0})), "D60");
}

// Event names with an underscore that no season number follows are no
// seasonal names: the calls over them leave the task's custom intervals
// alone, so each call gives back all it took, the first one too.
TEST_F(EventdsHolidays, UnderscoredNamesThatAreNoSeasons) {
    write("underscores.csv",
          "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\n"
          "L0_0,DATEKEY,.,2026-03-20\n"
          "L1_0,DATEKEY,L0_0,\n"
          "MY_EVENT,DATEKEY,L1_0,\n");
    host_.set_eventds(std::string("(ev.underscores NODEFAULTS)"));
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 3, 20)}), 3);
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 3, 21)}), 0);
    std::vector<std::string> named;
    for (double n : {1.0, 2.0, 3.0, 4.0}) named.push_back(text(run("HOLIDAYNAME", {day(2026, 3, 20), n})));
    std::sort(named.begin(), named.end() - 1);
    EXPECT_EQ(named, (std::vector<std::string>{"L0_0", "L1_0", "MY_EVENT", ""}));
    for (const char* event : {"L0_0", "L1_0", "MY_EVENT"}) {
        EXPECT_EQ(call_number("HOLIDAYTEST", {event, day(2026, 3, 20)}), 1);
        EXPECT_EQ(call_number("HOLIDAYTEST", {event, day(2026, 3, 21)}), 0);
        EXPECT_EQ(call_number("HOLIDAY", {event, 2026.0}), day(2026, 3, 20));
    }
}

// Twelve events each naming all the others: the paths of references that
// never meet an event twice number 10^7 from each named event, yet each
// event reaches all twelve, so each lends the dates of all of them, at
// once and with no message.
TEST_F(EventdsHolidays, AWebOfReferencesLendsEveryDateOfIt) {
    std::string rows = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\n";
    for (int i = 0; i < 12; ++i) {
        rows += "W" + std::to_string(i) + ",DATEKEY,.,2026-03-" + std::to_string(10 + i) + "\n";
        for (int j = 0; j < 12; ++j)
            if (j != i) rows += "W" + std::to_string(i) + ",DATEKEY,W" + std::to_string(j) + ",\n";
    }
    rows += "LONE,DATEKEY,.,2026-03-01\n";
    write("web.csv", rows.c_str());
    host_.set_eventds(std::string("(ev.web NODEFAULTS)"));
    const auto web = run("HOLIDAYCK", {"W0", day(2026, 3, 1), day(2026, 3, 31)});
    EXPECT_EQ(web.status, 0u);
    EXPECT_EQ(number(web), 12);
    EXPECT_TRUE(web.log.empty()) << web.log.front().text;
    EXPECT_EQ(call_number("HOLIDAYTEST", {"W5", day(2026, 3, 21)}), 1);
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 3, 15)}), 12);
    EXPECT_EQ(call_number("HOLIDAYTEST", {"LONE", day(2026, 3, 1)}), 1);
}

// A periodic row with both durations missing runs to both edges of the
// calendar; an event naming it takes the date of each repetition, for a
// weekly period (whose first week begins before the calendar) as for the
// others.
TEST_F(EventdsHolidays, ARowRunningToTheEdgesLendsItsRepetitions) {
    const struct {
        const char* period;
        double days;  // of the naming event in 2026
    } cases[] = {{"WEEK", 52}, {"TENDAY", 36}, {"MONTH", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        write("edge.csv", (std::string("_NAME_,_KEYNAME_,_STARTDATE_,_DUR_BEFORE_,_DUR_AFTER_,_PERIOD_\nP,.,2026-06-01,.,.,") +
                           c.period + "\nT,P,,0,0,.\n")
                              .c_str());
        host_.set_eventds(std::string("(ev.edge NODEFAULTS)"));
        EXPECT_EQ(call_number("HOLIDAYCK", {"P", day(2026, 1, 1), day(2026, 12, 31)}), 365);
        EXPECT_EQ(call_number("HOLIDAYCK", {"T", day(2026, 1, 1), day(2026, 12, 31)}), c.days);
        EXPECT_EQ(call_number("HOLIDAYTEST", {"T", day(2026, 6, 1)}), 1);
    }
}

// An event defined in two blocks of rows keeps its last block, and the
// holiday functions say so as a job does.
TEST_F(EventdsHolidays, AnEventDefinedTwiceIsSaid) {
    write("twice.csv",
          "_NAME_,_CLASS_,_STARTDATE_\nE0,DATEKEY,2026-03-20\nX,DATEKEY,2026-03-21\nE0,DATEKEY,2026-03-22\n");
    host_.set_eventds(std::string("(ev.twice NODEFAULTS)"));
    const std::string said = "WARNING: The event E0 is defined more than once; the last definition is used.";
    const auto first = run("HOLIDAYTEST", {"E0", day(2026, 3, 20)});
    EXPECT_EQ(number(first), 0);
    ASSERT_EQ(first.log.size(), 1u);
    EXPECT_EQ(first.log[0].text, said);
    EXPECT_EQ(number(run("HOLIDAYTEST", {"E0", day(2026, 3, 22)})), 1);
}

// HOLIDAYCOUNT asks every event of a web of twelve events each naming all
// the others, the odd ones shifted (10^8 paths that meet no event twice
// from each, each moving the dates its own way), and of twenty events
// naming the web: the events whose dates are refused are named up to the
// warning limit, then one line says the limit is reached.
TEST_F(EventdsHolidays, RefusedEventsStopAtTheWarningLimit) {
    constexpr int kEvDefaultWarningLimit = 25;  // an event list's
    std::string rows = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_SHIFT_\n";
    for (int i = 0; i < 12; ++i) {
        const std::string shift = i % 2 == 1 ? "1" : ".";
        rows += "W" + std::to_string(i) + ",DATEKEY,.,2026-03-" + std::to_string(10 + i) + "," + shift + "\n";
        for (int j = 0; j < 12; ++j)
            if (j != i) rows += "W" + std::to_string(i) + ",DATEKEY,W" + std::to_string(j) + ",," + shift + "\n";
    }
    for (int i = 0; i < 20; ++i) rows += "N" + std::to_string(i) + ",DATEKEY,W" + std::to_string(i % 12) + ",,.\n";
    write("web.csv", rows.c_str());
    host_.set_eventds(std::string("(ev.web NODEFAULTS)"));
    const auto count = run("HOLIDAYCOUNT", {day(2026, 3, 10)});
    EXPECT_EQ(count.status, 0u);
    ASSERT_EQ(count.log.size(), static_cast<std::size_t>(kEvDefaultWarningLimit + 1));
    for (std::size_t i = 0; i < count.log.size(); ++i) {
        const std::string& line = count.log[i].text;
        if (i == static_cast<std::size_t>(kEvDefaultWarningLimit))
            EXPECT_EQ(line, "WARNING: The warning limit has been reached; further warnings are not shown.");
        else
            EXPECT_NE(line.find("could not be produced"), std::string::npos) << line;
    }
}

// A diamond of references (each event naming the two before it) with one
// link back up (D21 to D40) makes a ring whose paths grow exponentially
// with its depth: the events of the ring reach each other, so every event
// from D21 up takes the first event's date, at once and with no message,
// as do the events below the ring and a simple ring of 2,000 events.
TEST_F(EventdsHolidays, RingsCostInProportionToTheirGraph) {
    std::string rows = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\nD0,DATEKEY,.,2026-03-20\nD1,DATEKEY,D0,\n";
    for (int i = 2; i <= 60; ++i)
        for (int back : {1, 2}) rows += "D" + std::to_string(i) + ",DATEKEY,D" + std::to_string(i - back) + ",\n";
    rows += "D21,DATEKEY,D40,\n";
    constexpr int kRing = 2000;
    for (int i = 0; i < kRing; ++i)
        rows += "R" + std::to_string(i) + ",DATEKEY,R" + std::to_string((i + 1) % kRing) + "," +
                (i == kRing - 1 ? "2026-04-01" : "") + "\n";
    write("rings.csv", rows.c_str());
    host_.set_eventds(std::string("(ev.rings NODEFAULTS)"));
    // D21's link back up comes in a block of rows of its own, which replaces
    // its first block, and the call says so; the ring still reaches D0
    // through D22.
    const std::string twice = "WARNING: The event D21 is defined more than once; the last definition is used.";
    for (const char* top : {"D60", "D30", "D21", "D20"}) {
        const auto r = run("HOLIDAYTEST", {top, day(2026, 3, 20)});
        EXPECT_EQ(number(r), 1) << top;
        std::vector<std::string> log;
        for (const auto& record : r.log) log.push_back(record.text);
        EXPECT_EQ(log, std::vector<std::string>{twice}) << top;
    }
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 3, 20)}), 61);
    EXPECT_EQ(call_number("HOLIDAYTEST", {"R0", day(2026, 4, 1)}), 1);
    EXPECT_EQ(call_number("HOLIDAYTEST", {"R1000", day(2026, 4, 1)}), 1);
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 4, 1)}), kRing);
}

// The calls that ask every event share what each event lends: two events
// A0 and B0, then 60 levels of A<i> and B<i> each naming both of the level
// below (2^60 paths), and three bottom events under 30 levels of three
// each naming all three below, count every event on the bottom's day and
// name each of them, with no message. An event of 600,000 days named by
// two events that a fourth names both of counts once against the list's
// bound: nothing is refused.
TEST_F(EventdsHolidays, CallsOverEveryEventShareWhatEachLends) {
    std::string rows = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\nA0,DATEKEY,.,2026-03-20\nB0,DATEKEY,.,2026-03-21\n";
    for (int i = 1; i <= 60; ++i)
        for (const char* top : {"A", "B"})
            for (const char* below : {"A", "B"})
                rows += top + std::to_string(i) + ",DATEKEY," + below + std::to_string(i - 1) + ",\n";
    for (int k = 0; k < 3; ++k) rows += "L0K" + std::to_string(k) + ",DATEKEY,.,2026-03-25\n";
    for (int i = 1; i <= 30; ++i)
        for (int k = 0; k < 3; ++k)
            for (int b = 0; b < 3; ++b)
                rows += "L" + std::to_string(i) + "K" + std::to_string(k) + ",DATEKEY,L" + std::to_string(i - 1) + "K" +
                        std::to_string(b) + ",\n";
    write("shared.csv", rows.c_str());
    std::ofstream(dir_ + "/days.csv") << "_NAME_,_CLASS_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_KEYNAME_\n"
                                       << "X,DATEKEY,2000-01-01,3642-09-28,DAY,.\n"
                                       << "Y,DATEKEY,,,.,X\nW,DATEKEY,,,.,X\nZ,DATEKEY,,,.,Y\nZ,DATEKEY,,,.,W\n";
    host_.set_eventds(std::string("(ev.shared NODEFAULTS)"));
    const auto count = run("HOLIDAYCOUNT", {day(2026, 3, 20)});
    EXPECT_EQ(number(count), 121);
    EXPECT_TRUE(count.log.empty()) << count.log.front().text;
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 3, 21)}), 121);
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 3, 25)}), 93);
    std::vector<std::string> named, expected;
    for (int n = 1; n <= 122; ++n) named.push_back(text(run("HOLIDAYNAME", {day(2026, 3, 20), double(n)})));
    for (int i = 0; i <= 60; ++i)
        for (const char* top : {"A", "B"})
            if (i > 0 || top[0] == 'A') expected.push_back(top + std::to_string(i));
    expected.push_back("");
    std::vector<std::string> sorted = named;
    std::sort(sorted.begin(), sorted.end() - 1);
    std::sort(expected.begin(), expected.end() - 1);
    EXPECT_EQ(sorted, expected);
    for (const char* event : {"A60", "B60", "A1"}) EXPECT_EQ(call_number("HOLIDAYTEST", {event, day(2026, 3, 20)}), 1);

    host_.set_eventds(std::string("(ev.days ev.shared NODEFAULTS)"));
    const auto days = run("HOLIDAYCOUNT", {day(2026, 3, 1)});
    EXPECT_EQ(number(days), 4);
    EXPECT_TRUE(days.log.empty()) << days.log.front().text;

    // Where only whether a date is lent matters, a web of twelve events
    // each naming all the others (10^7 paths from each) lends every date of
    // it at once: the count over every event takes the web whole.
    std::string web = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\n";
    for (int i = 0; i < 12; ++i) {
        web += "W" + std::to_string(i) + ",DATEKEY,.,2026-03-" + std::to_string(10 + i) + "\n";
        for (int j = 0; j < 12; ++j)
            if (j != i) web += "W" + std::to_string(i) + ",DATEKEY,W" + std::to_string(j) + ",\n";
    }
    write("web.csv", web.c_str());
    host_.set_eventds(std::string("(ev.web ev.shared NODEFAULTS)"));
    const auto webbed = run("HOLIDAYCOUNT", {day(2026, 3, 20)});
    EXPECT_EQ(number(webbed), 121 + 12);
    EXPECT_TRUE(webbed.log.empty()) << webbed.log.front().text;
}

// A graph of events naming each other for the tests of shifted links: each
// event has ranges of days and a shift, and names other events.
struct ShiftedGraph {
    struct Event {
        std::vector<std::pair<double, double>> days;  // first and last day of each range
        int shift = 0;
        std::vector<int> names;
    };
    std::vector<Event> events;
    std::string name(int e) const { return "G" + std::to_string(e); }
    std::string rows() const {
        std::string out = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_SHIFT_\n";
        for (int e = 0; e < static_cast<int>(events.size()); ++e) {
            const Event& ev = events[static_cast<std::size_t>(e)];
            const std::string shift = ev.shift != 0 ? std::to_string(ev.shift) : ".";
            for (const auto& [first, last] : ev.days)
                out += name(e) + ",DATEKEY,.," + std::to_string(static_cast<int64_t>(first)) + "," +
                       (last > first ? std::to_string(static_cast<int64_t>(last)) + ",DAY," : ",.,") + shift + "\n";
            for (const int r : ev.names) out += name(e) + ",DATEKEY," + name(r) + ",,,.," + shift + "\n";
        }
        return out;
    }
    // The days of [from, to] an event holds: its own ranges and those of
    // every event it reaches along a path that meets no event twice, each
    // moved by the shifts of the events it passes through that are named by
    // events without a shift, then all moved by the event's own shift.
    std::vector<char> held(int top, double from, double to) const {
        std::vector<char> on(static_cast<std::size_t>(to - from + 1), 0);
        const int own = events[static_cast<std::size_t>(top)].shift;
        kalends::test::each_reference_path(events, top, [&](int e, int64_t moved) {
            for (const auto& [first, last] : events[static_cast<std::size_t>(e)].days)
                for (double d = std::max(first + moved + own, from); d <= std::min(last + moved + own, to); ++d)
                    on[static_cast<std::size_t>(d - from)] = 1;
        });
        return on;
    }
};

// Rings whose links shift dates are answered whole, by the paths that meet
// no event twice, and an event asked alone answers the same when another
// names it: eight events each naming all seven others, four of them
// shifted, and TOP naming one of them; random graphs of sixteen events,
// some shifted, with links back; a shifted ring round a range of 20,000
// days. Each event's days agree with the paths followed one by one, the
// day's count with each event tested alone, and nothing is said.
TEST_F(EventdsHolidays, RingsWhoseLinksShiftDatesAreAnsweredWhole) {
    std::vector<ShiftedGraph> graphs;
    {
        ShiftedGraph g;
        g.events.resize(9);
        for (int i = 0; i < 8; ++i) {
            g.events[static_cast<std::size_t>(i)].shift = i % 2;
            for (int j = 0; j < 8; ++j)
                if (j != i) g.events[static_cast<std::size_t>(i)].names.push_back(j);
        }
        g.events[0].days = {{day(2026, 3, 10), day(2026, 3, 10)}};
        g.events[3].days = {{day(2026, 3, 20), day(2026, 3, 20)}};
        g.events[8].days = {{day(2026, 3, 25), day(2026, 3, 25)}};
        g.events[8].names = {1};
        graphs.push_back(g);
    }
    std::mt19937 random(46);
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int k = 0; k < 8; ++k) {
        ShiftedGraph g;
        g.events.resize(16);
        for (int i = 0; i < 16; ++i) {
            auto& e = g.events[static_cast<std::size_t>(i)];
            if (below(2) == 0) e.days = {{day(2026, 3, 5 + i), day(2026, 3, 5 + i)}};
            if (below(5) < 2) e.shift = std::vector<int>{-2, -1, 1, 2, 3}[static_cast<std::size_t>(below(5))];
            for (int n = below(6); n > 0 && i < 15; --n) e.names.push_back(i + 1 + below(15 - i));
            if (e.names.empty()) e.days = {{day(2026, 3, 5 + i), day(2026, 3, 5 + i)}};
        }
        for (int back = 0; back < 10; ++back) {
            const int from = 1 + below(15);
            g.events[static_cast<std::size_t>(from)].names.push_back(below(from));
        }
        graphs.push_back(g);
    }
    {
        ShiftedGraph g;
        g.events.resize(20);
        for (int i = 0; i < 20; ++i) {
            g.events[static_cast<std::size_t>(i)].shift = i % 2;
            g.events[static_cast<std::size_t>(i)].names = {(i + 1) % 20};
        }
        g.events[0].days = {{day(2026, 1, 1), day(2026, 1, 1) + 20000}};
        graphs.push_back(g);
    }
    const double from = day(2026, 3, 1), to = day(2026, 4, 15);
    for (std::size_t k = 0; k < graphs.size(); ++k) {
        SCOPED_TRACE("graph " + std::to_string(k));
        const ShiftedGraph& g = graphs[k];
        write("shifted.csv", g.rows().c_str());
        host_.set_eventds(std::string("(ev.shifted NODEFAULTS)"));
        std::vector<std::vector<char>> held;
        for (int e = 0; e < static_cast<int>(g.events.size()); ++e) {
            held.push_back(g.held(e, from, to));
            const auto r = run("HOLIDAYCK", {g.name(e), from, to});
            EXPECT_EQ(r.status, 0u);
            EXPECT_EQ(number(r), std::count(held.back().begin(), held.back().end(), 1)) << g.name(e);
            for (const auto& record : r.log) ADD_FAILURE() << g.name(e) << ": " << record.text;
        }
        for (double d = from; d <= to; d += 3) {
            double alone = 0, expected = 0;
            for (int e = 0; e < static_cast<int>(g.events.size()); ++e) {
                alone += call_number("HOLIDAYTEST", {g.name(e), d});
                expected += held[static_cast<std::size_t>(e)][static_cast<std::size_t>(d - from)];
            }
            EXPECT_EQ(alone, expected) << d;
            const auto count = run("HOLIDAYCOUNT", {d});
            EXPECT_EQ(number(count), expected) << d;
            for (const auto& record : count.log) ADD_FAILURE() << record.text;
        }
    }
}

// An event met again on its own path adds nothing and is no refusal: E0's
// days and E1's (E0's moved by E1's shift) with no word.
TEST_F(EventdsHolidays, AnEventMetAgainOnItsPathAddsNothing) {
    write("again.csv",
          "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_SHIFT_\n"
          "E0,DATEKEY,.,2026-03-10,2026-03-12,DAY,.\n"
          "E0,DATEKEY,E1,,,.,.\n"
          "E1,DATEKEY,E0,,,.,1\n"
          "SELF,DATEKEY,.,2026-03-01,,.,.\n"
          "SELF,DATEKEY,SELF,,,.,.\n");
    host_.set_eventds(std::string("(ev.again NODEFAULTS)"));
    const struct {
        const char* fn;
        std::vector<kalends::host::Value> args;
        double value;
    } cases[] = {
        {"HOLIDAYCK", {"E0", day(2026, 3, 1), day(2026, 3, 31)}, 3},
        {"HOLIDAYCK", {"E1", day(2026, 3, 1), day(2026, 3, 31)}, 3},
        {"HOLIDAYTEST", {"E1", day(2026, 3, 13)}, 1},
        {"HOLIDAYTEST", {"E1", day(2026, 3, 10)}, 0},
        {"HOLIDAYCOUNT", {day(2026, 3, 11)}, 2},
        {"HOLIDAYCK", {"SELF", day(2026, 3, 1), day(2026, 3, 31)}, 1},
    };
    for (const auto& c : cases) {
        const auto r = run(c.fn, c.args);
        EXPECT_EQ(r.status, 0u) << c.fn;
        EXPECT_EQ(number(r), c.value) << c.fn;
        for (const auto& record : r.log) ADD_FAILURE() << c.fn << ": " << record.text;
    }
}

// Repetitions lent along every path of a diamond are one piece each: two
// periodic rows (weekly and every ten days, windows to both edges of the
// calendar) under 21 levels of two events each naming both of the level
// below (2^21 paths) lend each repetition once, in the count over every
// event as in each event asked alone, with no message.
TEST_F(EventdsHolidays, RepetitionsLentAlongADiamondAreOnePiece) {
    std::string rows = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_DUR_BEFORE_,_DUR_AFTER_,_PERIOD_\n"
                       "A0,DATEKEY,.,2026-03-20,.,.,WEEK\nB0,DATEKEY,.,2026-03-21,.,.,TENDAY\n";
    constexpr int kLevels = 21;
    for (int i = 1; i <= kLevels; ++i)
        for (const char* top : {"A", "B"})
            for (const char* below : {"A", "B"})
                rows += top + std::to_string(i) + ",DATEKEY," + below + std::to_string(i - 1) + ",,0,0,\n";
    write("runs.csv", rows.c_str());
    host_.set_eventds(std::string("(ev.runs NODEFAULTS)"));
    // A0 and B0 hold every day; the events naming them take a day of each
    // repetition: 27 March (weekly), 1 April (ten-day), not 28 March.
    const struct {
        double day;
        double count;  // of the 2 + 2 * kLevels events
    } cases[] = {{day(2026, 3, 27), 2 + 2 * kLevels}, {day(2026, 4, 1), 2 + 2 * kLevels}, {day(2026, 3, 28), 2}};
    for (const auto& c : cases) {
        const auto count = run("HOLIDAYCOUNT", {c.day});
        ASSERT_EQ(number(count), c.count) << c.day;
        for (const auto& record : count.log) ADD_FAILURE() << record.text;
        EXPECT_EQ(call_number("HOLIDAYTEST", {"A21", c.day}), c.count > 2 ? 1 : 0) << c.day;
        EXPECT_EQ(call_number("HOLIDAYTEST", {"B9", c.day}), c.count > 2 ? 1 : 0) << c.day;
    }
}

// A kept expansion holds each date once with the number of paths that lend
// it: T names six events of the same 100,000 days (600,000 dates, within
// the list's bound) and a ring whose link shifts, so each path counts; S
// names T first, which keeps T's dates. W then takes them along two paths
// under two shifts (directly and through the shifted V): 200,000 dates,
// not 1,200,000, so W, and U that names it, lend them whole.
TEST_F(EventdsHolidays, AKeptExpansionHoldsEachDateOnce) {
    std::string rows = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_SHIFT_,_DUR_BEFORE_,_DUR_AFTER_\n";
    for (int i = 1; i <= 6; ++i) rows += "X" + std::to_string(i) + ",DATEKEY,.,2000-01-01,2273-10-15,DAY,.,0,0\n";
    rows +=
        "R1,DATEKEY,.,2026-03-20,,.,.,0,0\nR1,DATEKEY,R2,,,.,.,0,0\nR2,DATEKEY,R1,,,.,1,0,0\n"
        "T,DATEKEY,R1,,,.,.,0,0\n";
    for (int i = 1; i <= 6; ++i) rows += "T,DATEKEY,X" + std::to_string(i) + ",,,.,.,0,0\n";
    rows +=
        "S,DATEKEY,T,,,.,.,0,0\nV,DATEKEY,T,,,.,1,0,0\nW,DATEKEY,T,,,.,.,0,0\nW,DATEKEY,V,,,.,.,0,0\n"
        "U,DATEKEY,W,,,.,.,0,0\n"
        // A window to the edge: no event's dates are cut to the day asked.
        "EDGE,DATEKEY,.,2026-01-01,,.,.,0,.\n";
    write("kept.csv", rows.c_str());
    host_.set_eventds(std::string("(ev.kept NODEFAULTS)"));
    const auto count = run("HOLIDAYCOUNT", {day(2026, 3, 10)});
    EXPECT_EQ(count.status, 0u);
    EXPECT_EQ(number(count), 12);  // X1..X6, T, S, V, W, U, EDGE
    for (const auto& record : count.log) ADD_FAILURE() << record.text;
}

// Every event of a 20,001-row chain falls on the dated event's day: the
// count of the day's holidays asks each of them, and each reaches the end of
// the chain.
TEST_F(EventdsHolidays, HolidaysOfADayOverALongChain) {
    constexpr int kLinks = 20000;
    write("links.csv", reference_chain(kLinks).c_str());
    host_.set_eventds(std::string("(ev.links NODEFAULTS)"));
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 3, 20)}), kLinks + 1);
    EXPECT_EQ(text(run("HOLIDAYNAME", {day(2026, 3, 20), 1.0})), "E0");
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2026, 3, 21)}), 0);
}

// The day's count over events sharing references agrees with testing each
// event alone: a referenced event's shift moves the dates it lends, the
// referring event's own shift replaces it, and names that are unknown or run
// round a ring give nothing, whichever event reached them first, also round
// a ring whose shift changes the dates it lends (U and V).
TEST_F(EventdsHolidays, CountOfADayAgreesWithEachEventAlone) {
    write("shared.csv",
          "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_SHIFT_\n"
          "A,DATEKEY,,2026-03-20,\n"
          "B,DATEKEY,A,,2\n"
          "C,DATEKEY,B,,\n"
          "D,DATEKEY,C,,1\n"
          "E,DATEKEY,D,,\n"
          "F,DATEKEY,E,,\n"
          "G,DATEKEY,B,,\n"
          "H,DATEKEY,A,,\n"
          "H,DATEKEY,C,,\n"
          "P,DATEKEY,,2026-03-23,\n"
          "P,DATEKEY,Q,,\n"
          "Q,DATEKEY,P,,\n"
          "S,DATEKEY,Q,,\n"
          "X,DATEKEY,NOSUCH,,\n"
          "Y,DATEKEY,X,,\n"
          "Z,DATEKEY,Y,,\n"
          "Z,DATEKEY,H,,\n"
          "U,DATEKEY,,2026-03-24,\n"
          "U,DATEKEY,V,,\n"
          "V,DATEKEY,U,,1\n"
          "T,DATEKEY,V,,\n");
    host_.set_eventds(std::string("(ev.shared NODEFAULTS)"));
    const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "P", "Q", "S", "X", "Y", "Z", "U", "V", "T"};
    double total = 0;
    for (double d = day(2026, 3, 17); d <= day(2026, 3, 26); ++d) {
        double alone = 0;
        for (const char* name : names) alone += call_number("HOLIDAYTEST", {name, d});
        total += alone;
        EXPECT_EQ(call_number("HOLIDAYCOUNT", {d}), alone) << d;
    }
    EXPECT_GT(total, 0);
}

// A range of a row gives at most 1,000,000 dates, and the rows of the event
// data a list 1,000,000 and 1,000 more for each row taken: a range of more
// (seconds over four months), or a row that would take the list past them
// (forty ranges of every day of the calendar, 2 kB), is skipped with a
// message naming its data set and line; below the bound every value is kept.
// A daily period running to the edge would repeat a date 6.7 million times:
// it is refused, and the date is used once.
TEST_F(EventdsHolidays, RowsPastTheBoundOnValuesAreSkipped) {
    write("seconds.csv",
          "_NAME_,_CLASS_,_STARTDT_,_ENDDT_,_DTINTRVL_\n"
          "TICKS,DATEKEY,2026-01-01T00:00:00,2026-04-30T00:00:00,SECOND\n"
          "FEW,DATEKEY,2026-01-01T00:00:00,2026-01-11T23:59:59,SECOND\n"
          "EDGE,DATEKEY,2026-03-20T00:00:00,,.\n");
    std::string wide = "_NAME_,_CLASS_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_PERIOD_,_DUR_BEFORE_,_DUR_AFTER_\n"
                       "EVERY,DATEKEY,2026-03-20,,.,DAY,,\n"
                       "SOME,DATEKEY,2000-01-01,2999-12-31,DAY,.,0,0\n";
    // 292,194 days each: the first two fit with SOME, the rest do not.
    for (int i = 0; i < 40; ++i) wide += "Y" + std::to_string(i) + ",DATEKEY,2000-01-01,2799-12-31,DAY,.,0,0\n";
    wide += "E,DATEKEY,1582-01-01,20000-12-31,DAY,.,0,0\n";
    write("wide.csv", wide.c_str());
    const auto messages = [](const kalends::host::CallResult& r) {
        std::string all;
        for (const auto& record : r.log) all += record.text + "\n";
        return all;
    };
    host_.set_eventds(std::string("(ev.seconds NODEFAULTS)"));
    const auto ticks = run("HOLIDAYTEST", {"TICKS", day(2026, 3, 19)});
    EXPECT_EQ(ticks.status, kInvalid);
    EXPECT_NE(messages(ticks).find("data set EV.SECONDS, line 2: WARNING: The dates of the event TICKS would take "
                                   "the event list past 1000000 values, so the row is skipped."),
              std::string::npos)
        << messages(ticks);
    EXPECT_EQ(call_number("HOLIDAYTEST", {"FEW", day(2026, 1, 11)}), 1);
    EXPECT_EQ(call_number("HOLIDAYCK", {"FEW", day(2025, 1, 1), day(2026, 12, 31)}), 11);

    host_.set_eventds(std::string("(ev.wide NODEFAULTS)"));
    const auto every = run("HOLIDAYCK", {"EVERY", day(2026, 1, 1), day(2026, 12, 31)});
    EXPECT_EQ(every.status, 0u);
    EXPECT_EQ(number(every), 365);  // one date whose window runs to both edges
    EXPECT_EQ(call_number("HOLIDAYCK", {"SOME", day(2026, 1, 1), day(2026, 12, 31)}), 365);
    EXPECT_EQ(call_number("HOLIDAYTEST", {"Y1", day(2026, 3, 20)}), 1);
    EXPECT_EQ(run("HOLIDAYTEST", {"Y2", day(2026, 3, 20)}).status, kInvalid);
    EXPECT_EQ(run("HOLIDAYTEST", {"E", day(2026, 3, 20)}).status, kInvalid);
    const std::string log = messages(every);
    for (int i = 2; i < 40; ++i)
        EXPECT_NE(log.find("data set EV.WIDE, line " + std::to_string(i + 4) + ": WARNING: The dates of the event Y" +
                           std::to_string(i) + " would take"),
                  std::string::npos)
            << i << "\n" << log;
    EXPECT_EQ(log.find("event Y1 "), std::string::npos) << log;
    EXPECT_NE(log.find("data set EV.WIDE, line 44: WARNING: The dates of the event E would take"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("line 0"), std::string::npos) << log;
}

// The bound on a list's dates grows by 1,000 with each row whose dates are
// taken: 10,000 campaigns of 120 days each (1.2 million dates, 470 kB) are
// all kept, while a row past the bound the rows before it make is skipped
// with that bound in its message.
TEST_F(EventdsHolidays, TheBoundOnValuesGrowsWithTheRows) {
    constexpr int kCampaigns = 10000;
    std::string campaigns = "_NAME_,_CLASS_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_\n";
    for (int i = 0; i < kCampaigns; ++i) {
        const double first = day(2000, 1, 1) + i;
        campaigns += "C" + std::to_string(i) + ",DATEKEY," + std::to_string(static_cast<int>(first)) + "," +
                     std::to_string(static_cast<int>(first) + 119) + ",DAY\n";
    }
    write("campaigns.csv", campaigns.c_str());
    host_.set_eventds(std::string("(ev.campaigns NODEFAULTS)"));
    const auto last = run("HOLIDAYCK", {"C9999", day(2000, 1, 1), day(2040, 12, 31)});
    EXPECT_EQ(last.status, 0u);
    EXPECT_EQ(number(last), 120);
    EXPECT_TRUE(last.log.empty()) << last.log.front().text;
    EXPECT_EQ(call_number("HOLIDAYTEST", {"C5000", day(2000, 1, 1) + 5000 + 119}), 1);
    EXPECT_EQ(call_number("HOLIDAYCOUNT", {day(2000, 1, 1) + 9999}), 120);

    // Five rows of one date and one of a million: 1,000,005 dates within
    // 1,006,000; ten thousand more pass 1,007,000.
    std::string past = "_NAME_,_CLASS_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_\n";
    for (int i = 0; i < 5; ++i) past += "ONE" + std::to_string(i) + ",DATEKEY,2026-03-2" + std::to_string(i) + ",,.\n";
    const double from = day(2000, 1, 1);
    past += "MILLION,DATEKEY," + std::to_string(static_cast<int>(from)) + "," +
            std::to_string(static_cast<int>(from) + 999999) + ",DAY\n";
    past += "MORE,DATEKEY,2026-01-01,2053-05-18,DAY\n";
    write("past.csv", past.c_str());
    host_.set_eventds(std::string("(ev.past NODEFAULTS)"));
    const auto million = run("HOLIDAYCK", {"MILLION", from, from + 999999});
    EXPECT_EQ(million.status, 0u);
    EXPECT_EQ(number(million), 1000000);
    std::string log;
    for (const auto& record : million.log) log += record.text + "\n";
    EXPECT_EQ(log, "data set EV.PAST, line 8: WARNING: The dates of the event MORE would take the event list past "
                   "1007000 values, so the row is skipped.\n");
    const auto more = run("HOLIDAYTEST", {"MORE", day(2026, 1, 1)});
    EXPECT_EQ(more.status, kInvalid);
    ASSERT_FALSE(more.log.empty());
    EXPECT_EQ(more.log.back().text, "NOTE: Invalid argument to HOLIDAYTEST: MORE is no holiday here: its rows of the "
                                    "EVENTDS data sets were skipped (its dates would take the event list past its "
                                    "bound).");
}

// A period finer than the event's dates is refused when the row is read:
// the event keeps its date.
TEST_F(EventdsHolidays, PeriodsFinerThanTheDatesAreRefused) {
    host_.set_eventds("(ev.periodic NODEFAULTS)");
    const auto r = run("HOLIDAYCK", {"TICK", day(2026, 1, 1), day(2026, 12, 31)});
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(number(r), 1);
    // Said at its row, as a step says it; so is the period too wide.
    const std::vector<std::string> said = {
        "data set EV.PERIODIC, line 2: WARNING: The datekey TICK has an invalid _PERIOD_ interval.",
        "data set EV.PERIODIC, line 4: WARNING: The datekey WIDE has an invalid _PERIOD_ interval."};
    std::vector<std::string> logged;
    for (const auto& record : r.log) logged.push_back(record.text);
    EXPECT_EQ(logged, said);
    EXPECT_EQ(call_number("HOLIDAYCK", {"YEARLY", day(2026, 1, 1), day(2028, 12, 31)}), 3);
    // Too many values of its period: the event starts on its own date.
    const auto wide = run("HOLIDAY", {"WIDE", 2026.0});
    EXPECT_EQ(wide.status, 0u);
    EXPECT_EQ(number(wide), day(2026, 3, 1));
    ASSERT_EQ(wide.log.size(), 2u);
    EXPECT_EQ(wide.log[1].text, said[1]);
}

}  // namespace
