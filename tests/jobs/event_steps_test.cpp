// EVENT and DATEKEY steps run end to end over the stand-in's data sets: the
// examples' outputs against independent computations, every statement
// reaching its handler, failures pointing at their statement, and the
// step's pools and utility files given back on every path.
#if KALENDS_HAVE_EVENT_JOBS
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixture.h"
#include "kalends/event_datasets.h"
#include "kalends/event_model.h"
#include "kalends/jobs/event_procedures.h"
#include "kalends/jobs/host_datasets.h"
#include "kalends/jobs/timeid_procedures.h"
#include "kalends_test/reference_paths.h"
#include "kalends_test/scratch_dir.h"

namespace kalends::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string text_of(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
    return out;
}

// A CSV file as rows of named cells (quoted cells unquoted).
using Row = std::map<std::string, std::string>;
std::vector<Row> table(const fs::path& file) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> cells{""};
    bool quoted = false;
    const std::string s = slurp(file);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quoted) {
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                cells.back().push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cells.back().push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else if (c == '\n') {
            lines.push_back(std::move(cells));
            cells = {""};
        } else if (c != '\r') {
            cells.back().push_back(c);
        }
    }
    std::vector<Row> rows;
    for (std::size_t r = 1; r < lines.size(); ++r) {
        Row row;
        for (std::size_t k = 0; k < lines[0].size() && k < lines[r].size(); ++k) row[lines[0][k]] = lines[r][k];
        rows.push_back(std::move(row));
    }
    return rows;
}

double number(const std::string& cell) { return cell.empty() ? NAN : std::strtod(cell.c_str(), nullptr); }
sys_days day(const std::string& iso) {
    int y = 0;
    unsigned m = 0, d = 0;
    EXPECT_EQ(std::sscanf(iso.c_str(), "%d-%u-%u", &y, &m, &d), 3) << iso;
    return sys_days{year{y} / month{m} / ::std::chrono::day{d}};
}

// The files this process holds open (library directories left out: they stay
// assigned for the rest of the session).
std::vector<std::string> open_files() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::is_directory(e.path(), ec)) continue;
        out.push_back(fs::read_symlink(e.path(), ec).string());
    }
    return out;
}

class EventStepTest : public JobTest {
protected:
    void SetUp() override {
        JobTest::SetUp();
        ASSERT_TRUE(scratch_.made());
        out_ = std::tmpfile();
        messages_ = std::tmpfile();
        jobs::add_event_procedures(registry_, out_, messages_);
    }
    void TearDown() override {
        std::fclose(out_);
        std::fclose(messages_);
        JobTest::TearDown();
    }

    // Runs a job with the library lib on the test's directory.
    int run(const std::string& text) {
        job_ = {};
        const std::string whole = "LIBRARY lib \"" + dir_.string() + "\";\n" + text;
        if (auto error = read(whole)) {
            ADD_FAILURE() << *error;
            return -1;
        }
        return jobs::run_job(job_, datasets_, messages_);
    }
    // Runs an example with its libraries moved: ex on the examples, out on
    // the test's directory.
    int run_example(const std::string& name) {
        std::string text = slurp(fs::path(KALENDS_EXAMPLES_DIR) / name);
        const auto replace = [&](const std::string& from, const std::string& to) {
            const std::size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        };
        replace("\"examples/output\"", "\"" + dir_.string() + "\"");
        replace("\"examples\"", "\"" + std::string(KALENDS_EXAMPLES_DIR) + "\"");
        job_ = {};
        if (auto error = jobs::read_job(text, name, registry_, &job_)) {
            ADD_FAILURE() << error->text();
            return -1;
        }
        return jobs::run_job(job_, datasets_, messages_);
    }
    void write(const std::string& member, const std::string& csv) { scratch_.write(member + ".csv", csv); }
    std::string output() { return text_of(out_); }
    std::string messages() { return text_of(messages_); }
    // The two columns SHOW printed, day by day from 2026-01 to 2026-09: each
    // day's two cells joined, then a space ("11 01 ").
    std::string two_cells_a_day() {
        std::istringstream shown(output());
        std::string line, cells;
        while (std::getline(shown, line)) {
            if (line.rfind("  2026-0", 0) != 0) continue;
            std::istringstream words(line);
            std::string date, first, second;
            words >> date >> first >> second;
            cells += first + second + " ";
        }
        return cells;
    }

    ScratchDir scratch_{"kalends-events"};
    const fs::path& dir_ = scratch_.path();
    std::FILE* out_ = nullptr;
    std::FILE* messages_ = nullptr;
    jobs::HostDataSets datasets_;
};

// The n-th weekday of a month, counted independently of the engine.
sys_days nth(int y, unsigned m, weekday w, unsigned n) { return sys_days{year{y} / month{m} / w[n]}; }

TEST_F(EventStepTest, HolidaysExample) {
    const auto files = open_files();
    ASSERT_EQ(run_example("holidays.kal"), 0) << messages();
    const std::vector<Row> input = table(fs::path(KALENDS_EXAMPLES_DIR) / "daily_sales.csv");
    const std::vector<Row> dummies = table(dir_ / "holiday_dummies.csv");
    ASSERT_EQ(dummies.size(), input.size());
    int holidays = 0;
    for (std::size_t i = 0; i < dummies.size(); ++i) {
        const Row& r = dummies[i];
        const sys_days d = day(r.at("date"));
        const int y = static_cast<int>(year_month_day(d).year());
        const sys_days thanksgiving = nth(y, 11, Thursday, 4);
        const bool christmas = d >= sys_days{year{y} / 12 / 23} && d <= sys_days{year{y} / 12 / 25};
        const double expected[] = {d == thanksgiving ? 1.0 : 0.0, d == thanksgiving + days{1} ? 1.0 : 0.0,
                                   christmas ? 1.0 : 0.0, d == sys_days{year{y} / 1 / 1} ? 1.0 : 0.0};
        const char* columns[] = {"THANKSGIVING", "black_friday", "CHRISTMAS", "NEWYEAR"};
        double sum = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(number(r.at(columns[k])), expected[k]) << r.at("date") << " " << columns[k];
            sum += expected[k];
        }
        EXPECT_EQ(number(r.at("any_holiday")), sum) << r.at("date");
        holidays += sum > 0;
        // The input's rows, BY variable and copies in order.
        EXPECT_EQ(r.at("store"), input[i].at("store"));
        EXPECT_EQ(r.at("date"), input[i].at("date"));
        EXPECT_EQ(number(r.at("sales")), number(input[i].at("sales")));
        EXPECT_EQ(number(r.at("visitors")), number(input[i].at("visitors")));
    }
    EXPECT_EQ(holidays, 12);  // 6 days in each store

    const std::vector<Row> events = table(dir_ / "holidays.csv");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].at("_NAME_"), "black_friday");
    EXPECT_EQ(events[1].at("_KEYNAME_"), "THANKSGIVING");
    EXPECT_EQ(events[1].at("_SHIFT_"), "1");
    EXPECT_EQ(events[1].at("_LABEL_"), "Black Friday");
    EXPECT_EQ(events[2].at("_DUR_BEFORE_"), "2");

    // The periods: one row per holiday and year.
    std::multimap<std::string, std::string> periods;
    for (const Row& r : table(dir_ / "holiday_days.csv")) periods.emplace(r.at("_NAME_"), r.at("_STARTDATE_"));
    const std::multimap<std::string, std::string> expected = {
        {"CHRISTMAS", "2025-12-25"}, {"CHRISTMAS", "2026-12-25"},    {"NEWYEAR", "2025-01-01"},
        {"NEWYEAR", "2026-01-01"},   {"THANKSGIVING", "2025-11-27"}, {"THANKSGIVING", "2026-11-26"}};
    EXPECT_EQ(periods, expected);
    EXPECT_EQ(host_.live_created_pools(), 0);
    EXPECT_TRUE(host_.pool_errors().empty());
    EXPECT_EQ(open_files(), files);
}

TEST_F(EventStepTest, PromotionsExample) {
    ASSERT_EQ(run_example("promotions.kal"), 0) << messages();
    const sys_days cut = day("2025-03-02") + days{1}, loyalty = day("2025-06-02");
    const std::vector<Row> rows = table(dir_ / "promotion_dummies.csv");
    ASSERT_EQ(rows.size(), 52u);
    for (const Row& r : rows) {
        const sys_days w = day(r.at("week"));
        const double ls = w >= cut ? 1 : 0;
        const double weeks = static_cast<double>((w - loyalty).count()) / 7;
        const double ramp = std::clamp(weeks / 3, 0.0, 1.0);
        const double sale = w >= day("2025-07-07") && w <= day("2025-07-28") ? 1 : 0;
        EXPECT_EQ(number(r.at("price_cut")), ls) << r.at("week");
        EXPECT_NEAR(number(r.at("loyalty")), ramp, 1e-12) << r.at("week");
        EXPECT_EQ(number(r.at("summer_sale")), sale) << r.at("week");
        EXPECT_NEAR(number(r.at("promotions")), std::max({ls, ramp, sale}), 1e-12) << r.at("week");
    }
    const std::vector<Row> events = table(dir_ / "promotions.csv");
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[2].at("_STARTDATE_"), "2025-07-07");
    EXPECT_EQ(events[2].at("_ENDDATE_"), "2025-07-28");
    EXPECT_EQ(events[2].at("_DATEINTRVL_"), "WEEK1.2");
    for (std::size_t i = 3; i < 6; ++i) {
        EXPECT_EQ(events[i].at("_CLASS_"), "COMB");
        EXPECT_EQ(events[i].at("_RULE_"), "MAX");
    }
    // SHOW prints the same columns.
    EXPECT_NE(output().find("  2025-06-16                  1 0.666667           0          1\n"), std::string::npos)
        << output();
}

TEST_F(EventStepTest, SeasonsExample) {
    ASSERT_EQ(run_example("seasons.kal"), 0) << messages();
    const std::vector<Row> rows = table(dir_ / "visitor_dummies.csv");
    ASSERT_EQ(rows.size(), 18u);
    for (const Row& r : rows) {
        const year_month_day d{day(r.at("month"))};
        EXPECT_EQ(number(r.at("AO01MAR2024D")), d == year{2024} / 3 / 1 ? 1 : 0) << r.at("month");
        const unsigned m = static_cast<unsigned>(d.month());
        EXPECT_EQ(number(r.at("summer")), m >= 6 && m <= 8 ? 1 : 0) << r.at("month");
    }
    // The SHOW table: one seasonal dummy per month and the level shift.
    std::istringstream lines(output());
    std::string line;
    std::vector<std::string> header;
    int seen = 0;
    while (std::getline(lines, line)) {
        std::istringstream cells(line);
        std::vector<std::string> c;
        for (std::string w; cells >> w;) c.push_back(w);
        if (!c.empty() && c[0] == "month") header = c;
        if (header.empty() || c.size() != header.size() || c[0] == "month") continue;
        ASSERT_EQ(header.size(), 14u);
        const year_month_day d{day(c[0])};
        for (unsigned k = 1; k <= 12; ++k)
            EXPECT_EQ(number(c[k]), static_cast<unsigned>(d.month()) == k ? 1 : 0) << line;
        EXPECT_EQ(header[13], "LS01JAN2025D");
        EXPECT_EQ(number(c[13]), d.year() >= year{2025} ? 1 : 0) << line;
        ++seen;
    }
    EXPECT_EQ(seen, 18);
}

TEST_F(EventStepTest, EveryEventStatementReachesItsHandler) {
    write("events", "_NAME_,_STARTDATE_,_TYPE_\nSTOCKTAKE,2026-01-05,POINT\n");
    write("series", "date,units\n2026-01-01,1\n2026-01-02,2\n2026-01-05,3\n2026-01-06,4\n2026-01-07,5\n");
    ASSERT_EQ(run("PROC EVENT;\n"
                  "  DATA IN=lib.events OUT=lib.written DROPDEFAULTS;\n"
                  "  DEFINE launch DATES=((2026-01-01 2026-01-05 2026-01-06)) TYPE=LS;\n"
                  "  KEY STOCKTAKE VALUE=2;\n"
                  "  KEY eve FROM=NEWYEAR SHIFT=-1;\n"
                  "  SELECT (launch eve nosuch) REQUIRED=YES;\n"
                  "  COMBINE both (launch STOCKTAKE) RULE=ADD;\n"
                  "  GROUP pair (launch eve);\n"
                  "  DUMMY OUT=lib.dummies;\n"
                  "  SERIES DATA=lib.series ID=date INTERVAL=DAY SKIPGAPS;\n"),
              0)
        << messages();
    // The definition's group of three dates fits no interval: each date
    // stays, as a single date.
    const std::vector<Row> written = table(dir_ / "written.csv");
    std::map<std::string, std::vector<Row>> by_name;
    for (const Row& r : written) by_name[r.at("_NAME_")].push_back(r);
    ASSERT_EQ(by_name["launch"].size(), 3u);
    const char* launch_days[] = {"2026-01-01", "2026-01-05", "2026-01-06"};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(by_name["launch"][i].at("_STARTDATE_"), launch_days[i]);
    EXPECT_EQ(by_name["STOCKTAKE"][0].at("_VALUE_"), "2");
    EXPECT_EQ(by_name["both"].size(), 2u);
    EXPECT_EQ(by_name["pair"].size(), 2u);
    EXPECT_EQ(by_name["pair"][0].at("_CLASS_"), "COMPLEX");
    // Dummies: rows only where the input has one (SKIPGAPS), one column per
    // event that is not a group: STOCKTAKE of value 2, launch's three level
    // shifts adding up, eve (31 December) outside the series, and both the
    // sum of the two.
    const std::vector<Row> dummies = table(dir_ / "dummies.csv");
    ASSERT_EQ(dummies.size(), 5u);
    const char* columns[] = {"date", "STOCKTAKE", "launch", "eve", "both"};
    const char* expected[][5] = {{"2026-01-01", "0", "1", "0", "1"},
                                 {"2026-01-02", "0", "1", "0", "1"},
                                 {"2026-01-05", "2", "2", "0", "4"},
                                 {"2026-01-06", "0", "3", "0", "3"},
                                 {"2026-01-07", "0", "3", "0", "3"}};
    for (std::size_t i = 0; i < dummies.size(); ++i) {
        EXPECT_EQ(dummies[i].size(), 5u);
        for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(dummies[i].at(columns[k]), expected[i][k]) << i << columns[k];
    }
    // The selection is printed; an unknown name is reported and passed over.
    bool listed = false, unknown = false;
    for (const host::LogRecord& r : host_.log()) {
        listed = listed || r.text.find("launch required=1") != std::string::npos;
        unknown = unknown || (r.catalogue == 883 && r.number == 304);
    }
    EXPECT_TRUE(listed);
    EXPECT_TRUE(unknown);
    EXPECT_EQ(host_.live_created_pools(), 0);
}

// No date a user gave is lost: date groups and ranges whose dates are not
// evenly spaced keep every date, in the dummy and in the event data set.
TEST_F(EventStepTest, EveryDateOfAGroupOrRangeIsKept) {
    struct Case {
        const char* dates;
        std::vector<std::string> ones;
        std::vector<std::string> starts;
    };
    const Case cases[] = {
        {"((2020-01-02 2020-01-05 2020-01-06))", {"2020-01-02", "2020-01-05", "2020-01-06"},
         {"2020-01-02", "2020-01-05", "2020-01-06"}},
        {"(2020-01-04 TO 2020-01-07 BY WEEKDAY)", {"2020-01-04", "2020-01-06", "2020-01-07"},
         {"2020-01-04", "2020-01-06", "2020-01-07"}},
        {"(2020-01-04 TO 2020-01-14 BY WEEKDAY)",
         {"2020-01-04", "2020-01-06", "2020-01-07", "2020-01-08", "2020-01-09", "2020-01-11", "2020-01-13", "2020-01-14"},
         {"2020-01-04", "2020-01-06", "2020-01-07", "2020-01-08", "2020-01-09", "2020-01-11", "2020-01-13", "2020-01-14"}},
        // Regular ranges stay one range.
        {"(2020-01-05 TO 2020-01-08 BY WEEKDAY)", {"2020-01-05", "2020-01-06", "2020-01-07", "2020-01-08"}, {"2020-01-05"}},
        {"(2020-01-31 TO 2020-03-31 BY MONTH)", {"2020-01-31"}, {"2020-01-31"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dates);
        ASSERT_EQ(run(std::string("PROC EVENT;\n  DATA OUT=lib.written;\n  DEFINE grp DATES=") + c.dates +
                      ";\n  DUMMY OUT=lib.dummies;\n  SERIES START=2020-01-01 END=2020-02-10 INTERVAL=DAY;\n"),
                  0)
            << messages();
        std::vector<double> ones, expected;
        for (const Row& r : table(dir_ / "dummies.csv"))
            if (number(r.at("grp")) == 1) ones.push_back(number(r.at("_TIMEID_")));
        for (const std::string& d : c.ones)
            expected.push_back(static_cast<double>((day(d) - sys_days{year{1960} / 1 / 1}).count()));
        EXPECT_EQ(ones, expected);
        std::vector<std::string> starts;
        for (const Row& r : table(dir_ / "written.csv")) starts.push_back(r.at("_STARTDATE_"));
        EXPECT_EQ(starts, c.starts);
    }
}

// A range holds up to as many values as a row of an event data set: twelve
// years of hours is kept whole; past the bound the step says so.
TEST_F(EventStepTest, LongRangesAreKeptUpToTheirBound) {
    ASSERT_EQ(run("PROC EVENT;\n  DEFINE h DATES=(2014-01-01T00:00:00 TO 2025-12-31T23:00:00 BY HOUR);\n"
                  "  SERIES START=2025-12-31T22:00:00 END=2026-01-01T01:00:00 INTERVAL=HOUR;\n  SHOW DUMMIES=(h);\n"),
              0)
        << messages();
    std::istringstream shown(output());
    std::string line, cells;
    while (std::getline(shown, line))
        if (line.rfind("  2025-12-31T", 0) == 0 || line.rfind("  2026-01-01T", 0) == 0) cells += line.back();
    EXPECT_EQ(cells, "1100") << output();
    // 1,250,000 days (from 1700) is more than the bound.
    EXPECT_EQ(run("PROC EVENT;\n  DEFINE d DATES=(1700-01-01 TO 5122-05-18);\n"
                  "  SERIES START=2026-01-01 END=2026-01-02 INTERVAL=DAY;\n  SHOW DUMMIES=(d);\n"),
              1);
    EXPECT_NE(messages().find("a range holds more than 1000000 values: '5122-05-18'"), std::string::npos)
        << messages();
}

// A datekey lends the window of the event it names even where that window
// reaches past an end of the calendar: cut at the calendar's edge, its days
// inside the calendar are lent, whatever the counts and the interval, and
// whatever the period of a repeating event (whose window, too wide to
// repeat, is lent once, as the event's own column takes it).
TEST_F(EventStepTest, LentWindowsAreCutAtTheCalendarsEdges) {
    std::vector<std::string> windows;
    for (const char* counts : {"BEFORE=200000 AFTER=200000", "BEFORE=162320 AFTER=2", "BEFORE=2 AFTER=6565078"})
        windows.emplace_back(counts);
    for (const char* period : {" PERIOD=WEEK", " PERIOD=YEAR", " PERIOD=MONTH", " PERIOD=DAY"})
        windows.push_back(std::string("BEFORE=200000 AFTER=200000") + period);
    for (const std::string& counts : windows) {
        SCOPED_TRACE(counts);
        std::FILE* reopened = std::freopen(nullptr, "w+", out_);
        ASSERT_NE(reopened, nullptr);
        ASSERT_EQ(run(std::string("PROC DATEKEY;\n  DEFINE p DATES=2026-06-01 ") + counts +
                      ";\n  DEFINE t DATEKEYS=(p);\n"
                      "  SERIES START=2026-05-31 END=2026-06-02 INTERVAL=DAY;\n  SHOW DUMMIES=(p t);\n"),
                  0)
            << messages();
        EXPECT_EQ(two_cells_a_day(), "11 11 11 ") << output();
    }
}

// A shifted event lies where the same event without the shift, dated at the
// shifted date, lies: a datetime or an observation number stepped by a date
// pulse, and an OBS pulse on a dated series stepping by its observations.
TEST_F(EventStepTest, AShiftMovesAnEventLikeItsShiftedDate) {
    struct Case {
        std::string series, shifted, plain;
    };
    std::vector<Case> cases;
    for (const char* type : {"POINT", "RAMP", "TR", "TC", "LINEAR", "QUAD", "CUBIC", "INVERSE", "LOG"}) {
        const std::string t = std::string(" TYPE=") + type;
        cases.push_back({"START=2024-01-01 END=2024-01-12 INTERVAL=DAY",
                         "DATES=2024-01-03T10:00:00 AFTER=3 SHIFT=1 PULSE=DAY" + t, "DATES=2024-01-04 AFTER=3 PULSE=DAY" + t});
        cases.push_back({"START=2023-12-31T00:00:00 END=2024-01-04T23:00:00 INTERVAL=HOUR",
                         "DATES=5 BEFORE=2 SHIFT=1 PULSE=DAY" + t, "DATES=2024-01-01T04:00:00 BEFORE=2 PULSE=DAY" + t});
        cases.push_back({"START=2021-12-05 END=2022-02-27 INTERVAL=WEEK",
                         "DATES=2022-01-12 SHIFT=1 PULSE=OBS BEFORE=3 AFTER=3" + t,
                         "DATES=2022-01-19 PULSE=OBS BEFORE=3 AFTER=3" + t});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shifted + " over " + c.series);
        ASSERT_EQ(run(std::string("PROC EVENT;\n  DEFINE shifted ") + c.shifted + ";\n  DEFINE plain " + c.plain +
                      ";\n  DUMMY OUT=lib.dummies;\n  SERIES " + c.series + ";\n"),
                  0)
            << messages();
        const std::vector<Row> rows = table(dir_ / "dummies.csv");
        ASSERT_FALSE(rows.empty());
        int nonzero = 0;
        for (const Row& r : rows) {
            EXPECT_EQ(r.at("shifted"), r.at("plain")) << r.at("_TIMEID_");
            nonzero += number(r.at("plain")) != 0;
        }
        EXPECT_GT(nonzero, 0);
        EXPECT_EQ(messages().find("could not be computed"), std::string::npos) << messages();
    }
}

// A referenced event lends its shift; the event's own shift replaces it.
TEST_F(EventStepTest, AReferencedEventKeepsItsShift) {
    ASSERT_EQ(run("LIBRARY ev \"" + std::string(KALENDS_EXAMPLES_DIR) + "/events\";\n"
                  "OPTIONS EVENTDS=\"(ev.retail)\";\n"
                  "PROC EVENT;\n"
                  "  KEY bf FROM=BLACKFRIDAY;\n"
                  "  KEY cm FROM=CYBERMONDAY;\n"
                  "  KEY own FROM=BLACKFRIDAY SHIFT=2;\n"
                  "  KEY ramp FROM=BLACKFRIDAY TYPE=RAMP AFTER=2;\n"
                  "  DUMMY OUT=lib.dummies;\n"
                  "  SERIES START=2026-11-24 END=2026-12-02 INTERVAL=DAY;\n"),
              0)
        << messages();
    const std::vector<Row> rows = table(dir_ / "dummies.csv");
    ASSERT_EQ(rows.size(), 9u);
    const char* expected[][4] = {{"0", "0", "0", "0"}, {"0", "0", "0", "0"}, {"0", "0", "0", "0"},
                                 {"1", "0", "0", "0"}, {"0", "0", "1", "0.5"}, {"0", "0", "0", "1"},
                                 {"0", "1", "0", "1"}, {"0", "0", "0", "1"}, {"0", "0", "0", "1"}};
    const char* columns[] = {"bf", "cm", "own", "ramp"};
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(rows[i].at(columns[k]), expected[i][k]) << i << columns[k];
}

// Through a chain of references each nonzero shift applies unless the
// referring event's own replaces it: COPY names BLACKFRIDAY (THANKSGIVING
// shifted by 1), LATER names COPY with a shift of its own.
TEST_F(EventStepTest, AShiftReachedThroughAnotherEventIsKept) {
    write("chain",
          "_NAME_,_KEYNAME_,_SHIFT_\n"
          "BLACKFRIDAY,THANKSGIVING,1\n"
          "COPY,BLACKFRIDAY,.\n"
          "COPYOFCOPY,COPY,.\n"
          "LATER,COPY,2\n");
    ASSERT_EQ(run("OPTIONS EVENTDS=\"(lib.chain)\";\n"
                  "PROC EVENT;\n"
                  "  KEY direct FROM=COPY;\n"
                  "  KEY chained FROM=COPYOFCOPY;\n"
                  "  KEY later FROM=LATER;\n"
                  "  DUMMY OUT=lib.dummies;\n"
                  "  SERIES START=2026-11-26 END=2026-11-30 INTERVAL=DAY;\n"),
              0)
        << messages();
    std::vector<std::string> days;
    for (const Row& r : table(dir_ / "dummies.csv"))
        days.push_back(r.at("direct") + r.at("chained") + r.at("later"));
    EXPECT_EQ(days, (std::vector<std::string>{"000", "110", "000", "001", "000"}));
}

// A chain of 20,000 datekeys, each naming the one before, reaches its dated
// first event from a KEY FROM= of an EVENT step and from a DATEKEY step that
// reads the rows itself.
TEST_F(EventStepTest, LongChainsOfReferencesAreFollowed) {
    std::string chain = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\nE0,DATEKEY,.,2026-03-20\n";
    for (int i = 1; i <= 20000; ++i)
        chain += "E" + std::to_string(i) + ",DATEKEY,E" + std::to_string(i - 1) + ",\n";
    write("links", chain);
    const std::string series = "  SERIES START=2026-03-19 END=2026-03-21 INTERVAL=DAY;\n";
    ASSERT_EQ(run("OPTIONS EVENTDS=\"(lib.links)\";\nPROC EVENT;\n  KEY x FROM=E20000;\n"
                  "  DUMMY OUT=lib.keyed;\n" + series),
              0)
        << messages();
    ASSERT_EQ(run("PROC DATEKEY;\n  DATA IN=lib.links;\n  SHOW DUMMIES=(E20000);\n" + series), 0) << messages();
    std::string days;
    for (const Row& r : table(dir_ / "keyed.csv")) days += r.at("x");
    EXPECT_EQ(days, "010");
    // The SHOW lines: each day's last cell is the column of E20000.
    std::istringstream shown(output());
    std::string line, cells;
    while (std::getline(shown, line))
        if (line.rfind("  2026-03-", 0) == 0) cells += line.back();
    EXPECT_EQ(cells, "010") << output();
}

// Events that each name the one before twice (a diamond of references per
// level) lend the first event's date once per path: 2^24 on its day from
// KEY FROM= of the 24th, at once however deep; a DATEKEY step whose DEFINEs
// form 40 such levels marks the day. A shifted level moves every path's
// date once.
TEST_F(EventStepTest, DiamondsOfReferencesCountEveryPathAtOnce) {
    std::string rows = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_SHIFT_\nD0,DATEKEY,.,2026-03-20,\n";
    for (int i = 1; i <= 60; ++i)
        for (int twice = 0; twice < 2; ++twice)
            rows += "D" + std::to_string(i) + ",DATEKEY,D" + std::to_string(i - 1) + ",," + (i == 30 ? "1" : "") + "\n";
    write("diamonds", rows);
    const std::string series = "  SERIES START=2026-03-19 END=2026-03-22 INTERVAL=DAY;\n";
    ASSERT_EQ(run("OPTIONS EVENTDS=\"(lib.diamonds)\";\nPROC EVENT;\n  KEY x FROM=D24;\n  KEY y FROM=D32;\n"
                  "  KEY z FROM=D60;\n  DUMMY OUT=lib.keyed;\n" + series),
              0)
        << messages();
    std::vector<std::string> days;
    for (const Row& r : table(dir_ / "keyed.csv")) days.push_back(r.at("x") + " " + r.at("y") + " " + r.at("z"));
    EXPECT_EQ(days, (std::vector<std::string>{"0 0 0", "16777216 0 0", "0 4294967296 1152921504606846976",
                                              "0 0 0"}));

    std::string job = "PROC DATEKEY;\n  DEFINE d0 DATES=2026-03-20;\n";
    for (int i = 1; i <= 40; ++i)
        job += "  DEFINE d" + std::to_string(i) + " DATEKEYS=(d" + std::to_string(i - 1) + " d" +
               std::to_string(i - 1) + ");\n";
    ASSERT_EQ(run(job + "  DUMMY OUT=lib.marked;\n" + series), 0) << messages();
    std::string marked;
    for (const Row& r : table(dir_ / "marked.csv")) marked += r.at("d40");
    EXPECT_EQ(marked, "0100");
    EXPECT_EQ(messages(), "");
}

// Where copies count (an EVENT step's event adds what each path lends) the
// walk round a ring stays bounded: twelve events each naming all the others
// pass it, so the one named is refused by name, and so is the event naming
// it, which takes none of its dates (not those of its other datekey
// either); an event that names only the other datekey takes its date.
TEST_F(EventStepTest, AnEventNamingARefusedEventTakesNoneOfItsDates) {
    std::string rows = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\n";
    for (int i = 0; i < 12; ++i) {
        rows += "W" + std::to_string(i) + ",DATEKEY,.,2026-03-" + std::to_string(10 + i) + "\n";
        for (int j = 0; j < 12; ++j)
            if (j != i) rows += "W" + std::to_string(i) + ",DATEKEY,W" + std::to_string(j) + ",\n";
    }
    rows += "LONE,DATEKEY,.,2026-03-09\n";
    write("web", rows);
    host_.clear_log();
    ASSERT_EQ(run("OPTIONS EVENTDS=\"(lib.web)\";\nPROC EVENT;\n  DEFINE x DATEKEYS=(W0 LONE);\n"
                  "  KEY y FROM=LONE;\n  DUMMY OUT=lib.lent;\n"
                  "  SERIES START=2026-03-08 END=2026-03-12 INTERVAL=DAY;\n"),
              0)
        << messages();
    std::vector<std::string> days;
    for (const Row& r : table(dir_ / "lent.csv")) days.push_back(r.at("x") + r.at("y"));
    EXPECT_EQ(days, (std::vector<std::string>{"00", "01", "00", "00", "00"}));
    std::string log;
    for (const host::LogRecord& r : host_.log()) log += r.text + "\n";
    EXPECT_NE(log.find("WARNING: The dates of the event W0 could not be produced.\n"), std::string::npos) << log;
    // x is named too, unless the walks' refusals of the web's events have
    // reached the list's warning limit first.
    EXPECT_TRUE(log.find("WARNING: The dates of the event x could not be produced.\n") != std::string::npos ||
                log.find("WARNING: The warning limit has been reached") != std::string::npos)
        << log;
}

// Combinations sharing their members level after level (a diamond of 40
// levels, 2^40 paths from the top to the bottom): the dummies the step writes
// and the SHOW columns are what the rules give.
TEST_F(EventStepTest, DeepDiamondsOfCombinations) {
    constexpr int kDepth = 40;
    std::string job = "PROC EVENT;\n  DEFINE c0 DATES=2026-03-20;\n  DEFINE b0 DATES=2026-03-21;\n";
    for (int i = 1; i <= kDepth; ++i) {
        const std::string below = "(c" + std::to_string(i - 1) + " b" + std::to_string(i - 1) + ")";
        job += "  COMBINE c" + std::to_string(i) + " " + below + ";\n  COMBINE b" + std::to_string(i) + " " + below +
               " RULE=MAX;\n";
    }
    job += "  DUMMY OUT=lib.diamond;\n  SERIES START=2026-03-19 END=2026-03-22 INTERVAL=DAY;\n"
           "  SHOW DUMMIES=(c40 b40 c2);\n";
    ASSERT_EQ(run(job), 0) << messages();
    // On both days c_i = c_(i-1) + b_(i-1) and b_i = c_(i-1) from level 2 on:
    // the Fibonacci numbers, c_i = F(i + 1) and b_i = F(i).
    std::vector<double> fibonacci{0, 1};
    while (fibonacci.size() <= kDepth + 1) fibonacci.push_back(fibonacci.end()[-1] + fibonacci.end()[-2]);
    std::map<std::string, std::vector<double>> want{{"c0", {0, 1, 0, 0}}, {"b0", {0, 0, 1, 0}}};
    for (int i = 1; i <= kDepth; ++i) {
        const double c = fibonacci[static_cast<std::size_t>(i) + 1], b = fibonacci[static_cast<std::size_t>(i)];
        want["c" + std::to_string(i)] = {0, c, c, 0};
        want["b" + std::to_string(i)] = {0, b, b, 0};
    }
    const std::vector<Row> rows = table(dir_ / "diamond.csv");
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& [name, column] : want)
        for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(number(rows[k].at(name)), column[k]) << name << " " << k;
    EXPECT_NE(output().find("  2026-03-20          1.6558e+08 1.02334e+08        2\n"), std::string::npos) << output();
}

// A step making columns for several outputs and SHOW makes each event's
// column once per series: every column of a diamond of combinations written
// to two dummy outputs with SHOW asking for some again, and datekeys
// written to a list, to periods and shown.
TEST_F(EventStepTest, EachColumnIsMadeOncePerSeries) {
    constexpr int kDepth = 60;
    std::string diamond = "PROC EVENT;\n  DEFINE c0 DATES=2026-03-20;\n  DEFINE b0 DATES=2026-03-21;\n";
    for (int i = 1; i <= kDepth; ++i) {
        const std::string below = "(c" + std::to_string(i - 1) + " b" + std::to_string(i - 1) + ")";
        diamond += "  COMBINE c" + std::to_string(i) + " " + below + " RULE=MAX;\n  COMBINE b" + std::to_string(i) +
                   " " + below + " RULE=MAX;\n";
    }
    const std::string series = "  SERIES START=2026-03-19 END=2026-03-22 INTERVAL=DAY;\n";
    const struct {
        const char* name;
        std::string job;
        int64_t made;
        std::vector<const char*> outputs;  // each with c60 equal to c1 and b60 1 on the second day
    } cases[] = {
        {"a diamond, two dummy outputs and SHOW",
         diamond + "  DUMMY OUT=lib.first;\n  DUMMY OUT=lib.second;\n" + series + "  SHOW DUMMIES=(c60 b30 c0);\n",
         2 * kDepth + 2, {"first.csv", "second.csv"}},
        {"datekeys to a list, to periods and shown",
         "PROC DATEKEY;\n  DEFINE d0 DATES=2026-03-20;\n  DEFINE d1 DATEKEYS=(d0);\n  DEFINE d2 DATEKEYS=(d1 d0);\n"
         "  LIST OUT=lib.listed;\n  PERIODS OUT=lib.periods;\n" + series + "  SHOW DUMMIES=(d2);\n  SHOW DUMMIES=(d2 d1);\n",
         3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t before = events::columns_made();
        ASSERT_EQ(run(c.job), 0) << messages();
        EXPECT_EQ(events::columns_made() - before, c.made);
        for (const char* name : c.outputs) {
            const std::vector<Row> rows = table(dir_ / name);
            ASSERT_EQ(rows.size(), 4u) << name;
            for (const Row& row : rows) EXPECT_EQ(row.at("c60"), row.at("c1")) << name;
            EXPECT_EQ(number(rows[1].at("b60")), 1) << name;
        }
    }
}

// No cell is ever infinite: values beyond the largest double keep their sign
// at the largest double, for every shape.
TEST_F(EventStepTest, HugeValuesStayFinite) {
    for (const char* type : {"POINT", "LS", "RAMP", "TR", "TC", "LINEAR", "QUAD", "CUBIC", "INVERSE", "LOG"}) {
        SCOPED_TRACE(type);
        const std::string t = std::string(" TYPE=") + type + " BEFORE=4 AFTER=4";
        ASSERT_EQ(run("PROC EVENT;\n"
                      "  DEFINE up DATES=(2024-01-05 2024-01-06) VALUE=1e308" + t + ";\n"
                      "  DEFINE down DATES=(2024-01-05 2024-01-06) VALUE=-1e308" + t + ";\n"
                      "  DUMMY OUT=lib.dummies;\n"
                      "  SERIES START=2024-01-01 END=2024-01-12 INTERVAL=DAY;\n"),
                  0)
            << messages();
        double most = 0;
        for (const Row& r : table(dir_ / "dummies.csv")) {
            for (const char* column : {"up", "down"}) {
                const double x = number(r.at(column));
                EXPECT_TRUE(std::isfinite(x)) << r.at("_TIMEID_") << " " << column << " " << r.at(column);
                most = std::max(most, std::fabs(x));
            }
        }
        EXPECT_GE(most, 1e308);
    }
}

// Durations and shifts beyond any series from an event data set: a window of
// 10^19 or 10^18 days is one to the edge, for a datekey too (as is any
// window wider than the calendar); a shift of 10^19 days moves the date past
// the end.
TEST_F(EventStepTest, HugeWindowsAndShiftsReachTheEdge) {
    write("events",
          "_NAME_,_KEYNAME_,_STARTDATE_,_TYPE_,_DUR_BEFORE_,_DUR_AFTER_,_SHIFT_\n"
          "edge,,2024-01-05,POINT,,,0\n"
          "e19,,2024-01-05,POINT,1e19,1e19,0\n"
          "e18,,2024-01-05,POINT,1e18,1e18,0\n"
          "after,,2024-01-05,POINT,0,,0\n"
          "after19,,2024-01-05,POINT,0,1e19,0\n"
          "late,,2024-01-05,LS,0,0,1e19\n"
          "early,,2024-01-05,LS,0,,-1e19\n"
          "ramp,,2024-01-05,RAMP,1e19,1e19,0\n"
          "tc,,2024-01-05,TC,1e19,1e19,0\n"
          "kedge,CHRISTMAS,,POINT,,,0\n"
          "k19,CHRISTMAS,,POINT,1e19,1e19,0\n"
          "k7,CHRISTMAS,,POINT,1e7,1e7,0\n");
    ASSERT_EQ(run("PROC EVENT;\n  DATA IN=lib.events;\n  DUMMY OUT=lib.dummies;\n"
                  "  SERIES START=2024-01-01 END=2024-01-10 INTERVAL=DAY;\n"),
              0)
        << messages();
    const std::vector<Row> rows = table(dir_ / "dummies.csv");
    ASSERT_EQ(rows.size(), 10u);
    for (const Row& r : rows) {
        const std::string& d = r.at("_TIMEID_");
        EXPECT_EQ(r.at("edge"), "1") << d;
        EXPECT_EQ(r.at("e19"), "1") << d;
        EXPECT_EQ(r.at("e18"), "1") << d;
        EXPECT_EQ(r.at("after19"), r.at("after")) << d;
        EXPECT_EQ(r.at("late"), "0") << d;
        EXPECT_EQ(r.at("early"), "1") << d;
        EXPECT_TRUE(std::isfinite(number(r.at("ramp")))) << d;
        EXPECT_TRUE(std::isfinite(number(r.at("tc")))) << d;
        EXPECT_GT(number(r.at("kedge")), 0) << d;
        EXPECT_EQ(r.at("k19"), r.at("kedge")) << d;
        EXPECT_EQ(r.at("k7"), r.at("kedge")) << d;
    }
}

// A datekey that names nothing removes itself (one warning), never the
// event's own dates; an observation season is a season, not another event.
TEST_F(EventStepTest, AnUnknownDatekeyLeavesTheDates) {
    ASSERT_EQ(run("PROC EVENT;\n"
                  "  DATA OUT=lib.written;\n"
                  "  DEFINE F DATES=2021-03-03 DATEKEYS=(FOO);\n"
                  "  DEFINE G DATES=2021-03-04 DATEKEYS=(FOO CHRISTMAS);\n"
                  "  DEFINE H DATEKEYS=(FOO);\n"
                  "  DEFINE S DATEKEYS=(OBS_4);\n"
                  "  DUMMY OUT=lib.dummies;\n"
                  "  SERIES START=2021-03-01 END=2021-03-06 INTERVAL=DAY;\n"),
              0)
        << messages();
    std::vector<std::string> written;
    for (const Row& r : table(dir_ / "written.csv")) written.push_back(r.at("_NAME_") + " " + r.at("_KEYNAME_") + " " + r.at("_STARTDATE_"));
    EXPECT_EQ(written, (std::vector<std::string>{"F . 2021-03-03", "G CHRISTMAS ", "G . 2021-03-04", "S OBS_4 "}));
    const std::vector<Row> rows = table(dir_ / "dummies.csv");
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].at("F"), i == 2 ? "1" : "0") << i;
        EXPECT_EQ(rows[i].at("G"), i == 3 ? "1" : "0") << i;
    }
    std::vector<std::string> undefined;
    for (const host::LogRecord& r : host_.log())
        if (r.catalogue == 883 && r.number == 602) undefined.push_back(r.text);
    // Each at the DEFINE that names it.
    std::vector<std::string> expected;
    for (const char* at : {"4:3", "5:3", "6:3"})
        expected.push_back(std::string("kalends: job.kal:") + at +
                           ": WARNING: FOO, named as a datekey, is no predefined holiday, season or datekey "
                           "(of the EVENTDS data sets or of its own DATEKEY step; never an event), so it is left out.");
    EXPECT_EQ(undefined, expected);

    // The same in a DATEKEY step.
    ASSERT_EQ(run("PROC DATEKEY;\n"
                  "  DEFINE Z DATES=2021-03-02 DATEKEYS=(BAZ);\n"
                  "  DUMMY OUT=lib.dummies;\n"
                  "  SERIES START=2021-03-01 END=2021-03-03 INTERVAL=DAY;\n"),
              0)
        << messages();
    std::vector<std::string> z;
    for (const Row& r : table(dir_ / "dummies.csv")) z.push_back(r.at("Z"));
    EXPECT_EQ(z, (std::vector<std::string>{"0", "1", "0"}));
}

// An outlier name among the datekeys of an EVENT definition adds its date,
// as the same name does as a key; a DATEKEY step, where it is a user name,
// names it in a warning.
TEST_F(EventStepTest, AnOutlierNameAmongDatekeysAddsItsDate) {
    struct Case {
        const char* statement;
        const char* column;  // the dummy over 2020-01-01 to 2020-01-05
    };
    const Case cases[] = {
        {"DEFINE a DATES=2020-01-02 DATEKEYS=(AO03JAN2020D);", "01100"},
        {"KEY a FROM=AO03JAN2020D;", "00100"},
        {"DEFINE a DATEKEYS=(AO05JAN2020D);", "00001"},
        {"DEFINE a DATEKEYS=(AO2OBS NEWYEAR);", "11000"},
        {"DEFINE a DATEKEYS=(LS04JAN2020D);", "00010"},
        {"DEFINE a DATES=2020-01-01 DATEKEYS=(AO02JAN2020D AO04JAN2020D);", "11010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        host_.clear_log();
        ASSERT_EQ(run(std::string("PROC EVENT;\n  ") + c.statement +
                      "\n  DUMMY OUT=lib.d;\n  SERIES START=2020-01-01 END=2020-01-05 INTERVAL=DAY;\n"),
                  0)
            << messages();
        std::string column;
        for (const Row& r : table(dir_ / "d.csv")) column += r.at("a");
        EXPECT_EQ(column, c.column);
        for (const host::LogRecord& r : host_.log()) EXPECT_EQ(r.text.find("WARNING"), std::string::npos) << r.text;
    }
    host_.clear_log();
    ASSERT_EQ(run("PROC DATEKEY;\n"
                  "  DEFINE z DATES=2020-01-02 DATEKEYS=(AO03JAN2020D);\n"
                  "  DUMMY OUT=lib.d;\n"
                  "  SERIES START=2020-01-01 END=2020-01-05 INTERVAL=DAY;\n"),
              0)
        << messages();
    std::string column;
    for (const Row& r : table(dir_ / "d.csv")) column += r.at("z");
    EXPECT_EQ(column, "01000");
    std::vector<std::string> warnings;
    for (const host::LogRecord& r : host_.log())
        if (r.text.find("WARNING") != std::string::npos) warnings.push_back(r.text);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("AO03JAN2020D, named as a datekey, is no predefined holiday"), std::string::npos)
        << warnings[0];
}

// Shapes of a negative value pass through zero: the dummy data set and SHOW
// give such a cell as 0, never -0.
TEST_F(EventStepTest, ANegativeShapeWritesZeroAsZero) {
    ASSERT_EQ(run("PROC EVENT;\n"
                  "  DEFINE r DATES=2020-01-03 TYPE=RAMP VALUE=-1 BEFORE=1 AFTER=1;\n"
                  "  DEFINE l DATES=2020-01-03 TYPE=LINEAR VALUE=-1;\n"
                  "  DUMMY OUT=lib.d;\n"
                  "  SERIES START=2020-01-01 END=2020-01-05 INTERVAL=DAY;\n"
                  "  SHOW DUMMIES=(r l);\n"),
              0)
        << messages();
    std::vector<std::string> r, l;
    for (const Row& row : table(dir_ / "d.csv")) {
        r.push_back(row.at("r"));
        l.push_back(row.at("l"));
    }
    EXPECT_EQ(r, (std::vector<std::string>{"0", "0", "-0.5", "-1", "-1"}));
    EXPECT_EQ(l, (std::vector<std::string>{"2", "1", "0", "-1", "-2"}));
    const std::string shown = output();
    EXPECT_EQ(shown.find("-0 "), std::string::npos) << shown;
    EXPECT_EQ(shown.find("-0\n"), std::string::npos) << shown;
}

// A predefined group declared by GROUP shows the columns the predefined group
// shows without the statement.
TEST_F(EventStepTest, DeclaredPredefinedGroupsShowTheirColumns) {
    struct Case {
        const char* declared;
        const char* predefined;
        const char* series;
    };
    const Case cases[] = {
        {"GROUP S PREDEFINED=SEASONAL;\n  SHOW GROUPS=(S);", "SHOW GROUPS=(SEASONAL);", "2024-01-01 END=2024-04-01 INTERVAL=MONTH"},
        {"GROUP WEEKDAYS;\n  SHOW GROUPS=(WEEKDAYS);", "SHOW GROUPS=(WEEKDAYS);", "2024-01-01 END=2024-01-07 INTERVAL=DAY"},
        {"GROUP SEASONAL;\n  SHOW GROUPS=(SEASONAL);", "SHOW GROUPS=(QTRS);", "2024-01-01 END=2024-12-01 INTERVAL=QTR"},
        {"GROUP W PREDEFINED=WEEKDAYS;\n  SHOW GROUPS=(W);", "SHOW GROUPS=(WEEKDAYS);", "2024-01-01 END=2024-01-07 INTERVAL=DAY"},
    };
    // The printed table: the lines after the series line.
    const auto shown = [&](const std::string& statements, const char* series) {
        const long from = std::ftell(out_);
        EXPECT_EQ(run(std::string("PROC EVENT;\n  SERIES START=") + series + ";\n  " + statements + "\n"), 0) << messages();
        const std::string all = output().substr(static_cast<std::size_t>(from));
        const std::size_t table_at = all.find("_TIMEID_");
        return table_at == std::string::npos ? std::string() : all.substr(table_at);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        const std::string declared = shown(c.declared, c.series);
        const std::string predefined = shown(c.predefined, c.series);
        EXPECT_FALSE(predefined.empty());
        EXPECT_EQ(declared, predefined);
    }
}

TEST_F(EventStepTest, EveryDatekeyStatementReachesItsHandler) {
    write("days", "_NAME_,_CLASS_,_STARTDATE_,_LOCALE_\nsoldes,DATEKEY,2026-01-08,fr\nsale,DATEKEY,2026-01-09,en\n");
    ASSERT_EQ(run("PROC DATEKEY LOCALE=fr;\n"
                  "  DATA IN=lib.days OUT=lib.names NAMESONLY;\n"
                  "  DEFINE fermeture DATES=(2026-01-05 TO 2026-01-07) LOCALE=fr;\n"
                  "  DEFINE closing DATES=2026-01-02 LOCALE=en;\n"
                  "  DEFINE inventory DATES=2026-01-06;\n"
                  "  KEY noel FROM=CHRISTMAS;\n"
                  "  SELECT fermeture;\n"
                  "  COMBINE jours (fermeture inventory);\n"
                  "  GROUP tous (fermeture inventory);\n"
                  "  DUMMY OUT=lib.calendar SUMMARY=total;\n"
                  "  LIST OUT=lib.listed SUMMARY=total;\n"
                  "  PERIODS OUT=lib.periods;\n"
                  "  SERIES START=2026-01-01 END=2026-01-10 INTERVAL=DAY;\n"),
              0)
        << messages();
    // Rows and definitions of another locale are left out; names only, the
    // predefined datekeys first.
    const std::vector<Row> names = table(dir_ / "names.csv");
    ASSERT_EQ(names.size(), 25u + 6u);
    std::vector<std::string> items;
    for (std::size_t i = 25; i < names.size(); ++i) items.push_back(names[i].at("_LOCALE_") + " " + names[i].at("_NAME_"));
    EXPECT_EQ(items, (std::vector<std::string>{"fr soldes", "fr fermeture", ". inventory", ". noel", ". jours", ". tous"}));
    EXPECT_EQ(names[0].at("_NAME_"), "EASTER");
    // The calendar's dummies over 1 to 10 January and the days they mark.
    const std::vector<Row> calendar = table(dir_ / "calendar.csv");
    ASSERT_EQ(calendar.size(), 10u);
    for (std::size_t i = 0; i < calendar.size(); ++i) {
        const Row& r = calendar[i];
        const int d = static_cast<int>(i) + 1;  // day of January
        const double expected[] = {d == 8 ? 1.0 : 0.0, d >= 5 && d <= 7 ? 1.0 : 0.0, d == 6 ? 1.0 : 0.0, 0.0,
                                   d >= 5 && d <= 7 ? 1.0 : 0.0};
        const char* columns[] = {"soldes", "fermeture", "inventory", "noel", "jours"};
        double sum = 0;
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(number(r.at(columns[k])), expected[k]) << d << columns[k];
            sum += expected[k];
        }
        EXPECT_EQ(number(r.at("total")), sum) << d;
        EXPECT_EQ(number(r.at("_TIMEID_")), 24106 + d);
        EXPECT_EQ(r.count("tous"), 0u);
    }
    // LIST writes the same dummies into a data set of its own.
    EXPECT_EQ(table(dir_ / "listed.csv"), calendar);
    std::vector<std::string> periods;
    for (const Row& r : table(dir_ / "periods.csv")) periods.push_back(r.at("_NAME_") + " " + r.at("_STARTDATE_"));
    EXPECT_EQ(periods, (std::vector<std::string>{"soldes 2026-01-08", "fermeture 2026-01-05", "fermeture 2026-01-06",
                                                 "fermeture 2026-01-07", "inventory 2026-01-06", "jours 2026-01-05",
                                                 "jours 2026-01-06", "jours 2026-01-07"}));
    EXPECT_EQ(host_.live_created_pools(), 0);
    EXPECT_TRUE(host_.pool_errors().empty());
}

// A label of more than 256 characters reaches the engine whole and is cut
// there, with its message.
TEST_F(EventStepTest, ALongLabelIsCutByTheEngine) {
    const std::string label(300, 'L');
    ASSERT_EQ(run("PROC EVENT;\n  DEFINE x DATES=2026-01-02 LABEL=\"" + label + "\";\n  DATA OUT=lib.events;\n"), 0)
        << messages();
    const std::vector<Row> rows = table(dir_ / "events.csv");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("_LABEL_"), label.substr(0, 256));
    bool cut = false;
    for (const host::LogRecord& r : host_.log()) cut = cut || (r.catalogue == 208 && r.number == 176);
    EXPECT_TRUE(cut);
}

// A period of seconds on dates, or one needing more than 10^6 values for one
// date (11 days of seconds are fewer, 100001 days more), is refused when
// the statement is read: the event keeps its dates without it, and the step
// goes on. Without a pulse the series' interval sets the window: when that
// is too wide the date is used once, unrepeated.
TEST_F(EventStepTest, APeriodFinerThanTheDatesIsRefused) {
    const std::string at = " DATES=2026-01-02T10:00:00 PERIOD=SECOND";
    ASSERT_EQ(run("PROC EVENT;\n  DEFINE tick DATES=2026-01-02 PERIOD=SECOND;\n"
                  "  DEFINE weekly DATES=2026-01-02 PERIOD=WEEK;\n"
                  "  DEFINE wide" + at + " PULSE=DTDAY AFTER=100000;\n"
                  "  DEFINE edge" + at + " PULSE=DTDAY AFTER=10;\n"
                  "  DEFINE daily" + at + " AFTER=100000;\n  DATA OUT=lib.events;\n"
                  "PROC EVENT;\n  DEFINE daily" + at + " AFTER=100000;\n  DUMMY OUT=lib.dummies;\n"
                  "  SERIES START=2026-01-01T00:00:00 END=2026-01-04T00:00:00 INTERVAL=DTDAY;\n"),
              0)
        << messages();
    std::vector<std::string> periods;
    for (const Row& r : table(dir_ / "events.csv")) periods.push_back(r.at("_NAME_") + " " + r.at("_PERIOD_"));
    EXPECT_EQ(periods, (std::vector<std::string>{"tick .", "weekly WEEK1.", "wide .", "edge SECOND",
                                                 "daily SECOND"}));
    int refused = 0;
    for (const host::LogRecord& r : host_.log()) refused += r.catalogue == 883 && r.number == 474;
    EXPECT_EQ(refused, 2);
    std::vector<std::string> daily;
    for (const Row& r : table(dir_ / "dummies.csv")) daily.push_back(r.at("daily"));
    EXPECT_EQ(daily, (std::vector<std::string>{"0", "1", "1", "1"}));
}

TEST_F(EventStepTest, AFailedStepPointsAtItsStatement) {
    write("series", "date,units,store\n2026-01-01,1,1\n2026-01-02,2,1\n2026-01-03,3,1\n");
    write("unsorted", "date\n2026-01-01\n2026-01-03\n2026-01-02\n");
    write("july", "_NAME_,_STARTDATE_\n4JULY,2026-01-02\n");
    write("stamps", "t\n2026-01-01T00:00:00\n2026-01-02T00:00:00\n");
    const struct {
        const char* job;
        const char* message;
    } cases[] = {
        {"PROC EVENT;\nDEFINE x DATES=2026-01-02;\n  DUMMY OUT=lib.d;",
         "job.kal:4:3: DUMMY needs a SERIES statement in its step"},
        {"PROC EVENT;\nSERIES DATA=lib.series;", "job.kal:3:1: SERIES: DATA= needs ID=, the time-ID variable"},
        {"PROC EVENT;\nSERIES START=2026-01-01 INTERVAL=DAY;",
         "job.kal:3:1: SERIES: without DATA=, START=, END= and INTERVAL= are needed"},
        {"PROC EVENT;\nSERIES DATA=lib.series ID=nosuch;", "job.kal:3:1: SERIES: LIB.SERIES has no variable nosuch"},
        // A time ID whose kind the interval does not count.
        {"PROC EVENT;\nDUMMY OUT=lib.d;\nSERIES DATA=lib.series ID=date INTERVAL=dtday;",
         "job.kal:4:1: SERIES: the time ID date of LIB.SERIES holds dates (format DATE9.), but interval DTDAY counts "
         "seconds: give an interval of days (DAY, WEEK, MONTH, ...)"},
        {"PROC DATEKEY;\nLIST OUT=lib.d;\nSERIES DATA=lib.stamps ID=t INTERVAL=DAY;",
         "job.kal:4:1: SERIES: the time ID t of LIB.STAMPS holds datetimes (format DATETIME19.), but interval DAY "
         "counts days: give an interval of seconds (DTDAY, DTMONTH, HOUR, ...)"},
        {"PROC EVENT;\nSERIES DATA=lib.series ID=date BY=region;",
         "job.kal:3:1: SERIES: LIB.SERIES has no BY variable region"},
        {"PROC EVENT;\nSERIES DATA=lib.series ID=date FILL=0 SKIPGAPS;",
         "job.kal:3:1: SERIES: FILL= and SKIPGAPS cannot be given together"},
        {"PROC EVENT;\nSERIES DATA=lib.series ID=date COPY=date;",
         "job.kal:3:1: SERIES: date is the time ID; it is written without COPY="},
        {"PROC EVENT;\nDUMMY OUT=lib.d;\nSERIES DATA=lib.unsorted ID=date;",
         "job.kal:4:1: SERIES: observation 3 of LIB.UNSORTED: the time IDs are not sorted"},
        {"PROC EVENT;\nSERIES START=2026-01-01 END=2026-01-02 INTERVAL=DAY;\nSERIES START=2026-01-01 END=2026-01-02 INTERVAL=DAY;",
         "job.kal:4:1: a step has one SERIES statement"},
        {"PROC EVENT;\nDUMMY OUT=lib.d;\nSERIES DATA=lib.series ID=date;\n SHOW DUMMIES=nosuch;",
         "job.kal:5:2: SHOW: no dummy for nosuch: no event or keyword of that name"},
        {"PROC EVENT;\nGROUP g (a b);\nSERIES DATA=lib.series ID=date;\n SHOW DUMMIES=g;",
         "job.kal:5:2: SHOW: no dummy for g: it is a group (GROUPS=)"},
        {"PROC EVENT;\nSERIES DATA=lib.series ID=date;\n SHOW GROUPS=nosuch;",
         "job.kal:4:2: SHOW: no group nosuch: not a group of the list nor a predefined group"},
        // The closest name: a variable, an event or keyword, a group.
        {"PROC EVENT;\nSERIES DATA=lib.series ID=dates;", "job.kal:3:1: SERIES: LIB.SERIES has no variable dates (did you mean date?)"},
        {"PROC EVENT;\nSERIES DATA=lib.series ID=date BY=stor;",
         "job.kal:3:1: SERIES: LIB.SERIES has no BY variable stor (did you mean store?)"},
        {"PROC EVENT;\nSERIES DATA=lib.series ID=date COPY=(store unit);",
         "job.kal:3:1: SERIES: LIB.SERIES has no variable unit to copy (did you mean units?)"},
        {"PROC EVENT;\nDEFINE launch DATES=2026-01-02;\nSERIES DATA=lib.series ID=date;\n SHOW DUMMIES=(CHRISTMS);",
         "job.kal:5:2: SHOW: no dummy for CHRISTMS: no event or keyword of that name (did you mean CHRISTMAS?)"},
        {"PROC EVENT;\nDEFINE launch DATES=2026-01-02;\nSERIES DATA=lib.series ID=date;\n SHOW DUMMIES=lunch;",
         "job.kal:5:2: SHOW: no dummy for lunch: no event or keyword of that name (did you mean launch?)"},
        {"PROC EVENT;\nSERIES DATA=lib.series ID=date;\n SHOW GROUPS=(SEASONALL);",
         "job.kal:4:2: SHOW: no group SEASONALL: not a group of the list nor a predefined group (did you mean SEASONAL?)"},
        {"PROC DATEKEY;\nGROUP pair (CHRISTMAS NEWYEAR);\nSERIES DATA=lib.series ID=date;\n SHOW GROUPS=pairs;",
         "job.kal:5:2: SHOW: no group pairs: not a group of the list nor a predefined group (did you mean pair?)"},
        // A group among a group's members: what is wrong, no code.
        {"PROC EVENT;\nDEFINE a DATES=2026-01-02;\nGROUP g1 (a CHRISTMAS);\nGROUP g2 (g1);\n"
         "SERIES DATA=lib.series ID=date;\n SHOW GROUPS=g2;",
         "job.kal:7:2: SHOW: no group g2: its member g1 is a group itself; a group's members are events, so list the "
         "members of g1 instead"},
        // A dummy column the data set could not hold.
        {"PROC EVENT;\nDEFINE DATE DATES=2026-01-02;\nDUMMY OUT=lib.d;\nSERIES DATA=lib.series ID=date;",
         "job.kal:4:1: DUMMY: the event DATE cannot have a dummy column: the time ID is named date"},
        {"PROC EVENT;\nDEFINE store DATES=2026-01-02;\nDUMMY OUT=lib.d;\nSERIES DATA=lib.series ID=date BY=store;",
         "job.kal:4:1: DUMMY: the event store cannot have a dummy column: the BY variable store has that name"},
        {"PROC EVENT;\nDEFINE Units DATES=2026-01-02;\nDUMMY OUT=lib.d;\nSERIES DATA=lib.series ID=date COPY=units;",
         "job.kal:4:1: DUMMY: the event Units cannot have a dummy column: the copied variable units has that name"},
        {"PROC EVENT;\nDEFINE total DATES=2026-01-02;\nDUMMY OUT=lib.d SUMMARY=TOTAL;\nSERIES DATA=lib.series ID=date;",
         "job.kal:4:1: DUMMY: the event total cannot have a dummy column: the SUMMARY column has that name"},
        {"PROC DATEKEY;\nDEFINE _timeid_ DATES=2026-01-02;\nLIST OUT=lib.d;\n"
         "SERIES START=2026-01-01 END=2026-01-03 INTERVAL=DAY;",
         "job.kal:4:1: LIST: the event _timeid_ cannot have a dummy column: the time ID is named _TIMEID_"},
        {"PROC EVENT;\nDATA IN=lib.july;\nDUMMY OUT=lib.d;\nSERIES DATA=lib.series ID=date;",
         "job.kal:4:1: DUMMY: the event 4JULY cannot have a dummy column: it is no valid variable name"},
        // A predefined group of seasons the interval does not have.
        {"PROC EVENT;\nDUMMY OUT=lib.d;\nSERIES DATA=lib.series ID=date;\n GROUP G PREDEFINED=YEAR2S;",
         "job.kal:5:2: GROUP: YEAR2S names no group: the interval YEAR2 has no seasons"},
        {"PROC EVENT;\nGROUP QTR3S;", "job.kal:3:1: GROUP: QTR3S names no group: the interval QTR3 has no seasons"},
        {"PROC DATEKEY;\nGROUP M PREDEFINED=month13s;",
         "job.kal:3:1: GROUP: MONTH13S names no group: the interval MONTH13 has no seasons"},
    };
    for (const auto& c : cases) {
        std::freopen(nullptr, "w+", messages_);
        EXPECT_EQ(run(c.job), 1) << c.job;
        const std::string m = messages();
        EXPECT_NE(m.find(std::string("kalends: ") + c.message + "\n"), std::string::npos) << c.job << "\n" << m;
        EXPECT_FALSE(fs::exists(dir_ / "d.csv")) << c.job;
        EXPECT_EQ(host_.live_created_pools(), 0) << c.job;
    }
    EXPECT_TRUE(host_.pool_errors().empty());
}

// A write that fails past the file-size limit (SIGXFSZ ignored, as the
// command ignores it), in a child process: standard error holds one message
// naming the output and the reason, then the line that the step failed.
// Rows are refused while the step writes them (dummies, accumulated rows), a
// utility file the dummies go through is refused, or the last rows are
// refused when the output is closed. Of several outputs written through
// the same utility files, each message names the one that failed.
TEST_F(EventStepTest, AFailedWriteIsToldOnce) {
    jobs::add_timeid_procedures(registry_, out_, messages_);
    const auto days = [](int n) {
        std::string csv = "date,amount\n";
        for (int d = 0; d < n; ++d) {
            const year_month_day day{sys_days{std::chrono::days{-62091 + d}}};  // from 1800-01-01
            char text[24];
            std::snprintf(text, sizeof text, "%04d-%02u-%02u,1\n", static_cast<int>(day.year()),
                          static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
            csv += text;
        }
        return csv;
    };
    write("days", days(100000));
    write("short", days(10000));
    write("mid", days(40000));
    const std::string lib = dir_.string();
    const char* tmp = std::getenv("TMPDIR");
    const std::string utility = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    const struct {
        const char* job;
        rlim_t limit;
        std::string messages;  // the whole standard error
    } cases[] = {
        {"PROC EVENT;\nKEY CHRISTMAS;\nDUMMY OUT=lib.dummies;\nSERIES DATA=lib.days ID=date;", 1000 << 10,
         "kalends: job.kal:5:1: ERROR: data set LIB.DUMMIES cannot be written: \"dummies.csv\" in \"" + lib + "\": File too large\n"
         "kalends: step 1 (PROC EVENT at job.kal:2:1) failed\n"},
        {"PROC DATEKEY;\nKEY CHRISTMAS;\nLIST OUT=lib.listed;\nSERIES DATA=lib.days ID=date;", 1000 << 10,
         "kalends: job.kal:5:1: ERROR: data set LIB.LISTED cannot be written: \"listed.csv\" in \"" + lib + "\": File too large\n"
         "kalends: step 1 (PROC DATEKEY at job.kal:2:1) failed\n"},
        {"PROC EVENT;\nKEY CHRISTMAS; KEY EASTER; KEY NEWYEAR; KEY HALLOWEEN;\nDUMMY OUT=lib.dummies;\n"
         "SERIES DATA=lib.short ID=date;",
         256 << 10,
         "kalends: job.kal:5:1: ERROR: data set LIB.DUMMIES cannot be written: a utility file in \"" + utility + "\": File too large\n"
         "kalends: step 1 (PROC EVENT at job.kal:2:1) failed\n"},
        // Two dummy outputs through the same utility files: each message
        // names the one that failed (the second has one column more).
        {"PROC EVENT;\nKEY CHRISTMAS; KEY NEWYEAR; KEY EASTER;\nDUMMY OUT=lib.dummies;\n"
         "DUMMY OUT=lib.more SUMMARY=total;\nSERIES DATA=lib.short ID=date;",
         250 << 10,
         "kalends: job.kal:6:1: ERROR: data set LIB.MORE cannot be written: a utility file in \"" + utility + "\": File too large\n"
         "kalends: step 1 (PROC EVENT at job.kal:2:1) failed\n"},
        {"PROC EVENT;\nKEY CHRISTMAS; KEY NEWYEAR; KEY EASTER;\nDUMMY OUT=lib.dummies;\n"
         "DUMMY OUT=lib.more SUMMARY=total;\nSERIES DATA=lib.short ID=date;",
         200 << 10,
         "kalends: job.kal:6:1: ERROR: data set LIB.DUMMIES cannot be written: a utility file in \"" + utility + "\": File too large\n"
         "kalends: job.kal:6:1: ERROR: data set LIB.MORE cannot be written: a utility file in \"" + utility + "\": File too large\n"
         "kalends: step 1 (PROC EVENT at job.kal:2:1) failed\n"},
        {"PROC EVENT;\nKEY CHRISTMAS;\nDUMMY OUT=lib.dummies;\nSERIES DATA=lib.mid ID=date;", 400 << 10,
         "kalends: job.kal:2:1: ERROR: data set LIB.DUMMIES cannot be written and is left as it was: \"dummies.csv\" in \"" + lib + "\": File too large\n"
         "kalends: step 1 (PROC EVENT at job.kal:2:1) failed: its output data sets cannot all be written\n"},
        {"PROC ACCUMULATE DATA=lib.days ID=date INTERVAL=DAY VAR=amount METHOD=SUM OUT=lib.acc;", 1000 << 10,
         "kalends: job.kal:2:1: ERROR: data set LIB.ACC cannot be written: \"acc.csv\" in \"" + lib + "\": File too large\n"
         "kalends: step 1 (PROC ACCUMULATE at job.kal:2:1) failed\n"},
        {"PROC ACCUMULATE DATA=lib.mid ID=date INTERVAL=DAY VAR=amount METHOD=SUM OUT=lib.acc;", 400 << 10,
         "kalends: job.kal:2:1: ERROR: data set LIB.ACC cannot be written and is left as it was: \"acc.csv\" in \"" + lib + "\": File too large\n"
         "kalends: step 1 (PROC ACCUMULATE at job.kal:2:1) failed: its output data sets cannot all be written\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        std::freopen(nullptr, "w+", messages_);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            host_.set_log_echo(messages_);
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.limit, c.limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const int status = run(c.job);
            std::fflush(nullptr);
            std::_Exit(status);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string m = messages();
        EXPECT_EQ(m, c.messages);
        EXPECT_EQ(m.find("status 0x"), std::string::npos) << m;
        for (const char* member : {"dummies.csv", "more.csv", "listed.csv", "acc.csv"}) EXPECT_FALSE(fs::exists(dir_ / member));
    }
}

// A series row the host refuses, ragged or with a cell that is no value of
// its numeric variable (a copied one among them), fails the step naming the
// data set and the row's line; no dummy row is written short of it.
TEST_F(EventStepTest, RefusedSeriesRowsFailTheStep) {
    write("ragged", "date,units\n2026-01-01,1\n2026-01-02,2,9\n2026-01-03,3\n");
    write("prices", "date,price\n2026-01-01,1\n2026-01-02,1\n2026-01-03,2026-02-30\n");
    scratch_.write("prices.resource.json",
                   R"({"name": "prices", "path": "prices.csv", "format": "csv", "schema": {"fields": [)"
                   R"({"name": "date", "type": "date"}, {"name": "price", "type": "number"}]}})");
    const struct {
        const char* series;
        const char* refused;  // the host's log
        const char* failed;   // the step's
    } cases[] = {
        {"SERIES DATA=lib.ragged ID=date;", "ERROR: data set LIB.RAGGED, line 3: 3 fields, the header has 2",
         "job.kal:4:1: SERIES: LIB.RAGGED: cannot read observation 2"},
        {"SERIES DATA=lib.prices ID=date COPY=price;",
         "ERROR: data set LIB.PRICES, line 4: \"2026-02-30\" is not a value of the numeric variable price",
         "job.kal:4:1: SERIES: LIB.PRICES: cannot read observation 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.series);
        std::freopen(nullptr, "w+", messages_);
        host_.clear_log();
        EXPECT_EQ(run(std::string("PROC EVENT;\nDUMMY OUT=lib.d;\n") + c.series), 1);
        std::string log;
        for (const host::LogRecord& r : host_.log()) log += r.text + "\n";
        EXPECT_NE(log.find(std::string(c.refused) + "\n"), std::string::npos) << log;
        const std::string m = messages();
        EXPECT_NE(m.find(std::string("kalends: ") + c.failed + "\n"), std::string::npos) << m;
        EXPECT_FALSE(fs::exists(dir_ / "d.csv"));
        EXPECT_EQ(host_.live_created_pools(), 0);
    }
}

// The engine's messages begin with the place of the statement it handles,
// or of the step when it handles none (creating the events; a DATEKEYS= name
// that names nothing is placed at its DEFINE), each once; a group that lists
// a member twice, like a combination, goes on.
TEST_F(EventStepTest, EngineMessagesNameTheirStatement) {
    write("series", "date\n2026-01-01\n2026-01-02\n2026-01-03\n");
    host_.set_eventds("(lib.nosuch)");
    ASSERT_EQ(run("PROC EVENT;\n"
                  "  DEFINE a DATES=2026-01-02;\n"
                  "  KEY CHRISTMS;\n"
                  "  KEY bf FROM=THANKSGIVNG;\n"
                  "  DEFINE c DATEKEYS=(a);\n"
                  "  COMBINE both (a nosuch);\n"
                  "  GROUP pair (a a);\n"
                  "  DEFINE later DATES=2026-02-01;\n"
                  "  DUMMY OUT=lib.d;\n"
                  " SERIES DATA=lib.series ID=date;\n"
                  "  GROUP s PREDEFINED=SEASONAL;\n"
                  "  KEY z FROM=LATR;\n"),
              0)
        << messages();
    std::vector<std::string> warnings;
    for (const host::LogRecord& r : host_.log())
        if (r.text.find("WARNING") != std::string::npos) warnings.push_back(r.text);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "kalends: job.kal:2:1: WARNING: The EVENTDS data set lib.nosuch could not be opened and is ignored.",
                  "kalends: job.kal:4:3: WARNING: CHRISTMS is not a recognised event keyword.",
                  "kalends: job.kal:5:3: WARNING: THANKSGIVNG is not a recognised event keyword.",
                  "kalends: job.kal:13:3: WARNING: LATR is not a recognised event keyword.",
                  "kalends: job.kal:7:3: WARNING: The event nosuch is not defined.",
                  "kalends: job.kal:8:3: WARNING: The member a is listed more than once; it is taken once.",
                  "kalends: job.kal:6:3: WARNING: A, named as a datekey, is no predefined holiday, season or datekey "
                  "(of the EVENTDS data sets or of its own DATEKEY step; never an event), so it is left out.",
                  "kalends: job.kal:6:3: WARNING: c is left out of the step, as it has no dates of its own and its "
                  "datekeys name nothing (a).",
                  "kalends: job.kal:11:2: WARNING: The dummy variable for later is zero everywhere."}));
    // A keyword the engine does not recognise gets the closest keyword or
    // event of the step (in its own case) once the statements are walked.
    std::vector<std::string> notes;
    for (const host::LogRecord& r : host_.log())
        if (r.text.find("(did you mean") != std::string::npos) notes.push_back(r.text);
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "kalends: job.kal:4:3: NOTE: CHRISTMS (did you mean CHRISTMAS?)",
                         "kalends: job.kal:5:3: NOTE: THANKSGIVNG (did you mean THANKSGIVING?)",
                         "kalends: job.kal:13:3: NOTE: LATR (did you mean later?)"}));
    const std::vector<Row> dummies = table(dir_ / "d.csv");
    ASSERT_EQ(dummies.size(), 3u);
    EXPECT_EQ(dummies[1].at("both"), "1");
    // Outside a step nothing is placed.
    host_.clear_log();
    xpsprn("%s", "after the job");
    ASSERT_EQ(host_.log().size(), 1u);
    EXPECT_EQ(host_.log()[0].text, "after the job");
}

// Every name the engine does not recognise gets the closest one at its
// statement, in EVENT and DATEKEY steps alike: a KEY's keyword, a GROUP's
// predefined group, a DATEKEYS= name (never an event's name, which is no
// misspelt datekey); a member a COMBINE lists twice is named as GROUP names it.
TEST_F(EventStepTest, MisspeltNamesGetTheClosestOne) {
    const std::string series = "  SERIES START=2026-12-23 END=2026-12-26 INTERVAL=DAY;\n";
    const auto no_datekey = [](const std::string& at, const std::string& name) {
        return "kalends: job.kal:" + at + ": WARNING: " + name +
               ", named as a datekey, is no predefined holiday, season or datekey (of the EVENTDS data sets or of "
               "its own DATEKEY step; never an event), so it is left out.";
    };
    const struct {
        std::string job;
        std::vector<std::string> notes;  // the NOTE and WARNING lines that name a repeat, a name that is no datekey or the closest name
    } cases[] = {
        {"PROC DATEKEY;\n  KEY xmas FROM=CHRISTMS;\n  KEY THANKSGIVNG;\n",
         {no_datekey("3:3", "CHRISTMS"), no_datekey("4:3", "THANKSGIVNG"),
          "kalends: job.kal:3:3: NOTE: CHRISTMS (did you mean CHRISTMAS?)",
          "kalends: job.kal:4:3: NOTE: THANKSGIVNG (did you mean THANKSGIVING?)"}},
        // A DATEKEYS= name is said at the DEFINE that names it, not at the
        // step, though the events are made once all statements are read.
        {"PROC DATEKEY;\n  DEFINE mine DATES=2026-12-24;\n  DEFINE d DATEKEYS=(MINEE JANUARI CHRISTMAS);\n" + series,
         {no_datekey("4:3", "MINEE"), no_datekey("4:3", "JANUARI"),
          "kalends: job.kal:4:3: NOTE: MINEE (did you mean mine?)",
          "kalends: job.kal:4:3: NOTE: JANUARI (did you mean JANUARY?)"}},
        {"PROC EVENT;\n  DEFINE a DATES=2026-12-24;\n  DEFINE d DATES=2026-12-25 DATEKEYS=(CHRISTMS a MONDY);\n" + series,
         {no_datekey("4:3", "CHRISTMS"), no_datekey("4:3", "A"), no_datekey("4:3", "MONDY"),
          "kalends: job.kal:4:3: NOTE: CHRISTMS (did you mean CHRISTMAS?)",
          "kalends: job.kal:4:3: NOTE: MONDY (did you mean MONDAY?)"}},
        {"PROC DATEKEY;\n  DEFINE x DATES=2026-12-24;\n  DEFINE y DATES=2026-12-25;\n"
         "  DEFINE z DATEKEYS=(x CHRISTMS);\n" + series,
         {no_datekey("5:3", "CHRISTMS"), "kalends: job.kal:5:3: NOTE: CHRISTMS (did you mean CHRISTMAS?)"}},
        {"PROC EVENT;\n  GROUP s PREDEFINED=SEASONALL;\n  GROUP DAYZ;\n",
         {"kalends: job.kal:3:3: NOTE: SEASONALL (did you mean SEASONAL?)",
          "kalends: job.kal:4:3: NOTE: DAYZ (did you mean DAYS?)"}},
        {"PROC DATEKEY;\n  GROUP q PREDEFINED=QUADTRND;\n", {"kalends: job.kal:3:3: NOTE: QUADTRND (did you mean QUADTREND?)"}},
        {"PROC EVENT;\n  COMBINE c (CHRISTMAS christmas) RULE=ADD;\n",
         {"kalends: job.kal:3:3: WARNING: The member christmas is listed more than once; it is taken once."}},
        {"PROC DATEKEY;\n  COMBINE c (CHRISTMAS NEWYEAR CHRISTMAS);\n",
         {"kalends: job.kal:3:3: WARNING: The member CHRISTMAS is listed more than once; it is taken once."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        host_.clear_log();
        ASSERT_EQ(run(c.job), 0) << messages();
        std::vector<std::string> notes;
        for (const host::LogRecord& r : host_.log())
            if (r.text.find("(did you mean") != std::string::npos || r.text.find("more than once") != std::string::npos ||
                r.text.find("named as a datekey") != std::string::npos)
                notes.push_back(r.text);
        EXPECT_EQ(notes, c.notes);
    }
    // A combination takes a member once, however often it is listed.
    host_.clear_log();
    ASSERT_EQ(run("PROC EVENT;\n  COMBINE c (CHRISTMAS CHRISTMAS) RULE=ADD;\n  DUMMY OUT=lib.d;\n" + series), 0)
        << messages();
    std::vector<std::string> column;
    for (const Row& r : table(dir_ / "d.csv")) column.push_back(r.at("c"));
    EXPECT_EQ(column, (std::vector<std::string>{"0", "0", "1", "0"}));
}

// A DEFINE without dates whose datekeys all name nothing gives no column:
// the step says at the DEFINE that the event is left out and why, in EVENT
// and DATEKEY steps alike, and SHOW names it as left out, never as an event
// that does not exist. An event that keeps a datekey or a date stays.
TEST_F(EventStepTest, DefineOfDatekeysNamingNothingIsSaidToBeLeftOut) {
    for (const std::string proc : {"EVENT", "DATEKEY"}) {
        SCOPED_TRACE(proc);
        const std::string job = "PROC " + proc +
                                ";\n  DEFINE x1 DATEKEYS=(CHRISTMS);\n  DEFINE x2 DATES=2026-03-02;\n"
                                "  DEFINE x3 DATEKEYS=(NOSUCH CHRISTMAS);\n  DEFINE x4 DATEKEYS=(A1 B2);\n"
                                "  DUMMY OUT=lib.d;\n  SERIES START=2026-03-01 END=2026-03-03 INTERVAL=DAY;\n";
        host_.clear_log();
        ASSERT_EQ(run(job), 0) << messages();
        std::vector<std::string> left_out;
        for (const host::LogRecord& r : host_.log())
            if (r.text.find("left out of the step") != std::string::npos) left_out.push_back(r.text);
        EXPECT_EQ(left_out,
                  (std::vector<std::string>{
                      "kalends: job.kal:3:3: WARNING: x1 is left out of the step, as it has no dates of its own and "
                      "its datekeys name nothing (CHRISTMS).",
                      "kalends: job.kal:6:3: WARNING: x4 is left out of the step, as it has no dates of its own and "
                      "its datekeys name nothing (A1, B2)."}));
        const std::vector<Row> rows = table(dir_ / "d.csv");
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1].count("x1"), 0u);
        EXPECT_EQ(rows[1].at("x2"), "1");
        EXPECT_EQ(rows[1].count("x3"), 1u);

        host_.clear_log();
        std::freopen(nullptr, "w+", messages_);
        EXPECT_EQ(run(job + "  SHOW DUMMIES=(x2 x1);\n"), 1);
        EXPECT_NE(messages().find("kalends: job.kal:9:3: SHOW: no dummy for x1: it is left out of the step, as it has "
                                  "no dates of its own and its datekeys name nothing (CHRISTMS)\n"),
                  std::string::npos)
            << messages();
        EXPECT_EQ(messages().find("no event or keyword of that name"), std::string::npos) << messages();
    }
}

// Messages about a row of an event data set name the data set and the row's
// line (blank lines and a label over two lines counted); the step's other
// messages keep their statement's place alone.
TEST_F(EventStepTest, RowMessagesNameTheirDataSetAndLine) {
    write("rows",
          "_NAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_VALUE_,_LABEL_\n"
          "\n"
          "A,2020-01-02,,.,1,\"two\nlines\"\n"
          "B,2020-01-05,2020-01-03,DAY,1,.\n"
          "B,2020-01-01,,.,1,.\n"
          "C,2020-01-04,,.,1,.\n"
          "C,2020-01-05,,.,2,.\n"
          "W,1582-01-01,9999-12-31,DAY,1,.\n");
    for (const char* proc : {"EVENT", "DATEKEY"}) {
        SCOPED_TRACE(proc);
        host_.clear_log();
        ASSERT_EQ(run(std::string("PROC ") + proc +
                      ";\n"
                      "  DATA IN=lib.rows;\n"
                      "  KEY NOSUCHKEY;\n"
                      "  DEFINE later DATES=2020-02-01;\n"
                      "  DUMMY OUT=lib.d;\n"
                      "  SERIES START=2020-01-01 END=2020-01-06 INTERVAL=DAY;\n"),
                  0)
            << messages();
        std::vector<std::string> warnings;
        int too_many = 0;
        for (const host::LogRecord& r : host_.log()) {
            if (r.text.find("WARNING") == std::string::npos) continue;
            // A message that names its row itself names it once.
            if (r.text.find("event W ") != std::string::npos) {
                EXPECT_EQ(r.text, "kalends: job.kal:2:1: data set LIB.ROWS, line 9: WARNING: The dates of the event W "
                                  "would take the event list past 1000000 values, so the row is skipped.");
                ++too_many;
                continue;
            }
            warnings.push_back(r.text);
        }
        EXPECT_EQ(too_many, 1);
        ASSERT_GE(warnings.size(), 4u);
        EXPECT_EQ(warnings[0], "kalends: job.kal:2:1: data set LIB.ROWS, line 5: WARNING: The event B ends before it starts (dates).");
        EXPECT_EQ(warnings[1], "kalends: job.kal:2:1: data set LIB.ROWS, line 8: WARNING: A repeated event data set row has "
                               "qualifiers that differ from the previous row.");
        EXPECT_EQ(warnings[2].rfind("kalends: job.kal:4:3: WARNING: ", 0), 0u) << warnings[2];
        EXPECT_EQ(warnings.back(), "kalends: job.kal:7:3: WARNING: The dummy variable for later is zero everywhere.");
    }
}

// An event name from a data set with control bytes is shown escaped in the
// step's list of events and in the DUMMY message that refuses it as a
// column, as every text from outside is.
TEST_F(EventStepTest, EventNamesFromADataSetAreShownEscaped) {
    write("esc", "_NAME_,_STARTDATE_\n\"E\x1b[31mX\x07\",2026-01-02\n");
    EXPECT_NE(run("PROC EVENT;\n  DATA IN=lib.esc;\n  DUMMY OUT=lib.o;\n"
                  "  SERIES START=2026-01-01 END=2026-01-05 INTERVAL=DAY;\n"),
              0);
    const std::string out = output(), said = messages();
    EXPECT_NE(out.find("E\\x1B[31mX\\x07(SIMPLE)"), std::string::npos) << out;
    EXPECT_NE(said.find("DUMMY: the event E\\x1B[31mX\\x07 cannot have a dummy column"), std::string::npos) << said;
    for (const std::string* text : {&out, &said}) {
        EXPECT_EQ(text->find('\x1b'), std::string::npos) << *text;
        EXPECT_EQ(text->find('\x07'), std::string::npos) << *text;
    }
}

// A weekly series from the calendar's first day: its first week begins
// before the calendar, and the step says so; from the first whole week it
// runs.
TEST_F(EventStepTest, ASeriesWhoseFirstIntervalBeginsBeforeTheCalendar) {
    const std::string step = "PROC EVENT;\n  DEFINE a DATES=1582-01-10;\n  SHOW DUMMIES=(a);\n  SERIES START=";
    EXPECT_NE(run(step + "1582-01-01 END=1582-03-31 INTERVAL=WEEK;\n"), 0);
    EXPECT_NE(messages().find("SERIES: the interval that holds the first time ID begins before the calendar's first "
                              "day, 1582-01-01"),
              std::string::npos)
        << messages();
    EXPECT_EQ(run(step + "1582-01-03 END=1582-03-31 INTERVAL=WEEK;\n"), 0) << messages();
}

// Warnings a data set repeats row after row (blank coded texts, references
// to events a datekey cannot name) and members of combinations defined later count against the warning limit: a few dozen lines, then the note
// that no more are shown, and the step still runs.
TEST_F(EventStepTest, RepeatedWarningsStopAtTheWarningLimit) {
    std::string blanks = "_NAME_,_STARTDATE_,_TYPE_,_RULE_,_PULSE_,_PERIOD_\n";
    for (int i = 0; i < 1000; ++i) blanks += "E" + std::to_string(i) + ",2026-01-0" + std::to_string(1 + i % 9) + ",,,,\n";
    write("blanks", blanks);
    std::string ring = "_NAME_,_STARTDATE_,_KEYNAME_\n";
    for (int i = 0; i < 2000; ++i) ring += "E" + std::to_string(i) + ",.,E" + std::to_string((i + 1) % 2000) + "\n";
    write("ring", ring);
    const std::string series = "  SERIES START=2026-01-01 END=2026-01-31 INTERVAL=DAY;\n";
    // Each combination names one defined after it.
    std::string combinations;
    for (int i = 0; i < 200; ++i)
        combinations += "  COMBINE c" + std::to_string(i) + " (c" + std::to_string(i + 1) + " x);\n";
    const std::string cases[] = {
        "PROC EVENT;\n  DATA IN=lib.blanks;\n  KEY E1;\n" + series,
        "PROC DATEKEY;\n  DATA IN=lib.blanks;\n  KEY E1;\n" + series,
        "PROC EVENT;\n  DATA IN=lib.ring;\n  KEY E7;\n" + series,
        "PROC EVENT;\n  DEFINE x DATES=2026-01-02;\n" + combinations + series,
    };
    for (const std::string& job : cases) {
        host_.clear_log();
        EXPECT_EQ(run(job), 0) << job << messages();
        int64_t warnings = 0, notes = 0;
        for (const host::LogRecord& r : host_.log()) {
            if (r.text.find("WARNING") == std::string::npos) continue;
            ++warnings;
            if (r.text.find("The warning limit has been reached") != std::string::npos) ++notes;
        }
        EXPECT_GE(notes, 1) << job;
        EXPECT_LE(warnings, 2 * (kEvDefaultWarningLimit + 2)) << job;
    }
    // Read as event data sets, the ring says nothing: each event met again
    // on its own path adds nothing.
    host_.clear_log();
    EXPECT_EQ(run("OPTIONS EVENTDS=\"(lib.ring)\";\nPROC EVENT;\n  KEY E7;\n  DUMMY OUT=lib.o;\n" + series), 0)
        << messages();
    for (const host::LogRecord& r : host_.log()) EXPECT_EQ(r.text.find("could not be produced"), std::string::npos) << r.text;
}

// A DATEKEY step over events naming each other, E1 shifted: E0 holds its
// days and E1 E0's moved by one; each met again on its own path adds
// nothing there, and no line says that dates could not be produced.
TEST_F(EventStepTest, AnEventMetAgainOnItsPathIsNoRefusal) {
    write("again",
          "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_SHIFT_\n"
          "E0,DATEKEY,.,2026-03-10,2026-03-12,DAY,.\n"
          "E0,DATEKEY,E1,,,.,.\n"
          "E1,DATEKEY,E0,,,.,1\n");
    for (const char* source : {"  DATA IN=lib.again;\n", ""}) {
        SCOPED_TRACE(source);
        std::FILE* reopened = std::freopen(nullptr, "w+", out_);
        ASSERT_NE(reopened, nullptr);
        host_.clear_log();
        const std::string options = *source == '\0' ? "OPTIONS EVENTDS=\"(lib.again)\";\n" : "";
        ASSERT_EQ(run(options + "PROC DATEKEY;\n" + source +
                      "  SERIES START=2026-03-09 END=2026-03-14 INTERVAL=DAY;\n  SHOW DUMMIES=(E0 E1);\n"),
                  0)
            << messages();
        EXPECT_EQ(two_cells_a_day(), "00 10 11 11 01 00 ") << output();
        EXPECT_EQ(messages().find("could not be produced"), std::string::npos) << messages();
        for (const host::LogRecord& r : host_.log())
            EXPECT_EQ(r.text.find("could not be produced"), std::string::npos) << r.text;
    }
}

// Under ADD every path of references that meets no event twice lends its
// dates once, moved by the shifts along it: a graph of 50 datekeys each
// naming up to three of the six before it, some shifted, with three links
// back making rings (60,000 paths from the last), read by an EVENT step
// whose events name six of them. Each column agrees with the paths
// followed one by one, and no event is refused.
TEST_F(EventStepTest, PathsRoundMistakenRingsAddUpUnderAdd) {
    constexpr int kEvents = 50;
    struct Event {
        int day = 0;  // of March 2026, 0 for none
        int shift = 0;
        std::vector<int> names;
    };
    std::vector<Event> events(kEvents);
    unsigned seed = 46;
    const auto below = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    for (int i = 0; i < kEvents; ++i) {
        Event& e = events[static_cast<std::size_t>(i)];
        if (i < 6 || below(4) == 0) e.day = 5 + below(20);
        if (below(10) < 3) e.shift = below(2) == 0 ? -1 : 1 + below(2);
        for (int n = i == 0 ? 0 : 1 + below(3); n > 0; --n) e.names.push_back(std::max(0, i - 1 - below(6)));
    }
    for (const auto& [from, to] : {std::pair{20, 24}, std::pair{35, 38}, std::pair{45, 48}})
        events[static_cast<std::size_t>(from)].names.push_back(to);
    std::string rows = "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_SHIFT_\n";
    for (int i = 0; i < kEvents; ++i) {
        const Event& e = events[static_cast<std::size_t>(i)];
        const std::string name = "E" + std::to_string(i), shift = e.shift != 0 ? std::to_string(e.shift) : ".";
        if (e.day != 0) rows += name + ",DATEKEY,.,2026-03-" + (e.day < 10 ? "0" : "") + std::to_string(e.day) + "," + shift + "\n";
        for (const int r : e.names) rows += name + ",DATEKEY,E" + std::to_string(r) + ",," + shift + "\n";
    }
    write("mistaken", rows);
    // The count of paths lending each day of March to an event that names
    // `top`: the top's shift moves all it lends, an event's shift what the
    // events it names lend only when it has none of its own.
    const auto expected = [&](int top) {
        std::vector<int64_t> on(32, 0);
        each_reference_path(events, top, [&](int e, int64_t moved) {
            const Event& ev = events[static_cast<std::size_t>(e)];
            const int64_t at = ev.day + moved + events[static_cast<std::size_t>(top)].shift;
            if (ev.day != 0 && at >= 1 && at <= 31) ++on[static_cast<std::size_t>(at)];
        });
        return on;
    };
    const int tops[] = {49, 46, 41, 34, 25, 12};
    std::string job = "OPTIONS EVENTDS=\"(lib.mistaken NODEFAULTS)\";\nPROC EVENT;\n";
    std::string shown;
    for (const int top : tops) {
        job += "  DEFINE a" + std::to_string(top) + " DATEKEYS=(E" + std::to_string(top) + ");\n";
        shown += " a" + std::to_string(top);
    }
    ASSERT_EQ(run(job + "  SERIES START=2026-03-01 END=2026-03-31 INTERVAL=DAY;\n  SHOW DUMMIES=(" + shown.substr(1) + ");\n"), 0)
        << messages();
    EXPECT_EQ(messages().find("could not be produced"), std::string::npos) << messages();
    std::vector<std::vector<int64_t>> want;
    for (const int top : tops) want.push_back(expected(top));
    std::istringstream lines(output());
    int checked = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  2026-03-", 0) != 0) continue;
        const int d = std::stoi(line.substr(10, 2));
        std::istringstream words(line.substr(12));
        for (std::size_t k = 0; k < std::size(tops); ++k) {
            double value = 0;
            words >> value;
            EXPECT_EQ(value, static_cast<double>(want[k][static_cast<std::size_t>(d)])) << "a" << tops[k] << " on " << d;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 31) << output();
    int64_t lent = 0;
    for (const auto& column : want)
        for (const int64_t n : column) lent += n;
    EXPECT_GT(lent, 31);
}

// What a step prints: counts in the singular for one, the rows written with
// SKIPGAPS (an event on skipped days only is zero where written), dates of
// the host's calendar, a datekey's column shown as DUMMY writes it, and the
// data sets written only once the step has written them.
TEST_F(EventStepTest, WhatAStepPrints) {
    write("gaps", "date\n2026-01-02\n2026-01-05\n2026-01-06\n");
    const struct {
        const char* job;
        int status;
        const char* printed;
    } cases[] = {
        {"PROC EVENT;\nDEFINE weekend DATES=(2026-01-03 2026-01-04);\nDEFINE monday DATES=2026-01-05;\n"
         "DUMMY OUT=lib.d;\nSERIES DATA=lib.gaps ID=date SKIPGAPS;",
         0,
         "EVENT: 2 events: weekend(SIMPLE) monday(SIMPLE)\n"
         "  series LIB.GAPS: 3 observations DAY from 2026-01-02 to 2026-01-06\n"
         "  dummies: LIB.D\n"},
        {"PROC EVENT;\nDEFINE leap DATES=4000-03-01;\nSERIES START=4000-02-28 END=4000-03-01 INTERVAL=DAY;\n"
         "SHOW DUMMIES=leap;",
         0,
         "EVENT: 1 event: leap(SIMPLE)\n"
         "  series _TIMEID_: 2 observations DAY from 4000-02-28 to 4000-03-01\n"
         "  _TIMEID_                leap\n"
         "  4000-02-28                 0\n"
         "  4000-03-01                 1\n"},
        {"PROC DATEKEY;\nDEFINE A DATES=2026-01-02;\nDEFINE B DATEKEYS=(A);\nLIST OUT=lib.d;\n"
         "SERIES START=2026-01-01 END=2026-01-02 INTERVAL=DAY;\nSHOW DUMMIES=B;",
         0,
         "DATEKEY: 2 datekeys: A(DATEKEY) B(DATEKEY)\n"
         "  series _TIMEID_: 2 observations DAY from 2026-01-01 to 2026-01-02\n"
         "  _TIMEID_                   B\n"
         "  2026-01-01                 0\n"
         "  2026-01-02                 1\n"
         "  dummies: LIB.D\n"},
        {"PROC EVENT;\nDEFINE x DATES=2026-01-02;\nDATA OUT=lib.d;", 0,
         "EVENT: 1 event: x(SIMPLE)\n  event data: LIB.D\n"},
        {"PROC EVENT;\nDEFINE x DATES=2026-01-02;\nDATA OUT=lib.d;\nSERIES DATA=lib.gaps ID=date;\n"
         "SHOW DUMMIES=nosuch;",
         1,
         "EVENT: 1 event: x(SIMPLE)\n"
         "  series LIB.GAPS: 5 observations DAY from 2026-01-02 to 2026-01-06\n"},
    };
    for (const auto& c : cases) {
        std::freopen(nullptr, "w+", out_);
        host_.clear_log();
        fs::remove(dir_ / "d.csv");
        EXPECT_EQ(run(c.job), c.status) << c.job << "\n" << messages();
        EXPECT_EQ(output(), c.printed) << c.job;
        EXPECT_EQ(fs::exists(dir_ / "d.csv"), c.status == 0 && std::strstr(c.job, "OUT=") != nullptr) << c.job;
    }
    // The weekend falls on skipped days only: zero over the rows written.
    host_.clear_log();
    ASSERT_EQ(run(cases[0].job), 0);
    bool zero = false;
    for (const host::LogRecord& r : host_.log())
        zero = zero || r.text.find("The dummy variable for weekend is zero everywhere.") != std::string::npos;
    EXPECT_TRUE(zero);
    const std::vector<Row> d = table(dir_ / "d.csv");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[1].at("monday"), "1");
    EXPECT_EQ(d[1].at("weekend"), "0");
}

// The host ends a step after the engine made its list and opened its utility
// files: the step's end actions still close them and delete every pool.
TEST_F(EventStepTest, AnEndedStepGivesBackItsPoolsAndUtilityFiles) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    write("series", "date,units\n2026-01-01,1\n2026-01-02,2\n");
    const jobs::Driver inner = registry_.find("EVENT")->driver;
    registry_.add(jobs::Procedure{&jobs::event_procedure_spec(),
                                  [&](jobs::StepContext& step) {
                                      step.on_end.push_back([&] {
                                          std::fprintf(stderr, "left: %lld pools, %zu pool errors\n",
                                                       static_cast<long long>(host_.live_created_pools()),
                                                       host_.pool_errors().size());
                                      });
                                      EXPECT_EQ(inner(step), 0);
                                      xexit(1016, 0);
                                      return 0;
                                  },
                                  jobs::event_grammar_action()});
    EXPECT_EXIT(
        {
            std::freopen(nullptr, "w+", messages_);
            const int status = run("PROC EVENT;\nDEFINE x DATES=2026-01-02;\nDUMMY OUT=lib.d;\n"
                                   "SERIES DATA=lib.series ID=date;");
            std::_Exit(status == -1 ? 9 : 0);
        },
        ::testing::ExitedWithCode(3), "left: 1 pools, 0 pool errors");
    EXPECT_FALSE(fs::exists(dir_ / "d.csv"));
}

}  // namespace
}  // namespace kalends::test
#endif
