// PROC TIMEID and PROC ACCUMULATE driven as job steps over CSV data sets in a
// temporary library; outputs read back through the data-set services.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kalends/datasets.h"
#include "kalends/jobs/host_datasets.h"
#include "kalends/jobs/timeid_procedures.h"
#include "kalends/standin_kernel.h"
#include "kalends_test/engine_fixture.h"
#include "kalends_test/scratch_dir.h"

namespace kalends::test {
namespace {

namespace fs = std::filesystem;

// Flushes and rewinds before reading the whole file, because the tmpfile streams are both written
// and read. Reading leaves the position at the end, so later writes by the procedures append.
std::string slurp(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
}

// One data set as read back: the names and attributes of its variables in order, and each
// observation's values as doubles.
struct Table {
    std::vector<std::string> names;
    std::vector<VariableAttributes> attributes;
    std::vector<std::vector<double>> rows;
};

class StepsTest : public EngineTest {
protected:
    // Each test gets a fresh scratch directory to serve as library LIB. It also gets two temporary
    // files for the registered procedures' printed output and messages, and the sales data set.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(scratch_.made());
        dir_ = scratch_.path();
        out_ = std::tmpfile();
        messages_ = std::tmpfile();
        ASSERT_TRUE(out_ != nullptr && messages_ != nullptr);
        jobs::add_timeid_procedures(registry_, out_, messages_);
        // Sales of 2026: two in January (one missing), none in February, three in March.
        write("sales", "date,amount,store\n2026-01-05,10,a\n2026-01-20,.,b\n2026-03-02,4,a\n2026-03-03,6,b\n"
                       "2026-03-31,8,a\n");
    }
    // The two streams are closed before the engine fixture tears down.
    void TearDown() override {
        std::fclose(out_);
        std::fclose(messages_);
        EngineTest::TearDown();
    }

    // Binary mode keeps each "\n" as written, and the line numbers in messages count those lines.
    void write(const std::string& member, const std::string& csv) {
        std::ofstream(dir_ / (member + ".csv"), std::ios::binary) << csv;
    }

    // Runs the job (after LIBRARY LIB on the temporary directory); its status.
    int run(const std::string& text) {
        // The sizes at the start let output() and messages() return only what this job adds.
        std::fflush(out_);
        std::fflush(messages_);
        out_at_ = slurp(out_).size();
        messages_at_ = slurp(messages_).size();
        jobs::Job job;
        const std::string full = "LIBRARY lib \"" + dir_.string() + "\";\n" + text;
        // A job that cannot be read adds a test failure and returns -1, a status no test expects.
        if (auto error = jobs::read_job(full, "job.kal", registry_, &job)) {
            ADD_FAILURE() << error->text();
            return -1;
        }
        return jobs::run_job(job, services_, messages_);
    }
    std::string output() { return slurp(out_).substr(out_at_); }
    std::string messages() { return slurp(messages_).substr(messages_at_); }

    // Variables are numbered from 1 until xvname fails. Each observation is fetched with xybyget,
    // and each variable is read by number with xvget1f.
    Table read_back(const std::string& name) {
        Table t;
        const host::OpenedDataSet in = host::open_dataset(name, host::DataSetAccess::read);
        if (!in) {
            ADD_FAILURE() << in.error;
            return t;
        }
        for (int32_t n = 1;; ++n) {
            VariableAttributes a{};
            if (xvname(in.handle, n, &a) != 0) break;
            t.names.emplace_back(a.name, static_cast<std::size_t>(a.name_length));
            t.attributes.push_back(a);
        }
        ReaderBlock reader{};
        reader.handle = in.handle;
        while (xybyget(&reader) == 0) {
            std::vector<double> row(t.names.size());
            for (std::size_t v = 0; v < row.size(); ++v) xvget1f(in.handle, static_cast<int32_t>(v + 1), &row[v]);
            t.rows.push_back(row);
        }
        host::close_dataset(in.handle);
        return t;
    }

    // registry_ holds the registered procedures; services_ gives run_job its data-set access.
    jobs::Registry registry_;
    jobs::HostDataSets services_;
    kalends::test::ScratchDir scratch_{"kalends-steps"};
    fs::path dir_;
    std::FILE* out_ = nullptr;
    std::FILE* messages_ = nullptr;
    // Byte offsets into the two streams, recorded by run at the start of the latest job.
    std::size_t out_at_ = 0, messages_at_ = 0;
};

// Day numbers of the first days of December 2025 and January to April 2026; neighbours differ by
// 31, 31, 28 and 31.
constexpr double kJan = 24107, kFeb = 24138, kMar = 24166, kApr = 24197, kDec2025 = 24076;

// January sums to 10 (its missing amount ignored), February has no observation, and March is 4 + 6
// + 8 = 18. The summary line treats the three sums as a series: N=2, NMISS=1 for February,
// MEAN=14, and STD = sqrt(((10-14)^2 + (18-14)^2) / 1) = sqrt(32) ≈ 5.657.
TEST_F(StepsTest, AccumulateWritesOneRowPerIntervalAndReadsBack) {
    ASSERT_EQ(run("PROC ACCUMULATE DATA=lib.sales ID=date INTERVAL=month VAR=amount METHOD=sum OUT=lib.monthly;"), 0)
        << messages();
    EXPECT_EQ(output(),
              "ACCUMULATE LIB.SALES -> LIB.MONTHLY: INTERVAL=MONTH (given), 5 observations into 3 intervals from "
              "2026-01-01 to 2026-03-01\n"
              "  amount: N=2 NMISS=1 MIN=10 MAX=18 SUM=28 MEAN=14 STD=5.65685424949 MEDIAN=14\n");
    const Table t = read_back("lib.monthly");
    ASSERT_EQ(t.names, (std::vector<std::string>{"date", "amount"}));
    EXPECT_EQ(std::string(t.attributes[0].format, 4), "DATE") << "the time ID keeps its format";
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0], (std::vector<double>{kJan, 10}));
    EXPECT_EQ(t.rows[1][0], kFeb);
    EXPECT_TRUE(is_missing(t.rows[1][1])) << "an empty interval";
    EXPECT_EQ(t.rows[2], (std::vector<double>{kMar, 18}));

    // A wider window, filled; then the output checked as a data set.
    ASSERT_EQ(run("PROC ACCUMULATE DATA=lib.sales ID=date INTERVAL=MONTH VAR=(amount) METHOD=N OUT=counts "
                  "START=2025-12-15 END=2026-04-30 FILL=CONSTANT VALUE=-1;\n"
                  "PROC TIMEID DATA=counts ID=date;"),
              0)
        << messages();
    const Table c = read_back("counts");
    ASSERT_EQ(c.rows.size(), 5u);
    const double counts[] = {0, 1, 0, 3, 0};
    const double starts[] = {kDec2025, kJan, kFeb, kMar, kApr};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(c.rows[i], (std::vector<double>{starts[i], counts[i]})) << i;
    EXPECT_NE(output().find("TIMEID WORK.COUNTS ID=date INTERVAL=MONTH (guessed): 0 fits"), std::string::npos)
        << output();
}

// A custom interval from a table in the library: daily sales over two of its
// periods accumulate into two rows, which check as that interval again.
TEST_F(StepsTest, CustomIntervalInTimeIdAndAccumulate) {
    host::StandInKernel kernel(host_);
    host_.set_kernel_handle(kernel.handle());
    Exported_QVHandle = kernel.handle();
    host_.set_intervalds("(PERIOD=LIB.PERIODS)");
    // Periods of 2026: 2025-12-28..2026-01-31 (12), 2026-02-01..02-28 (1), 2026-03-01..03-28 (2).
    write("periods", "BEGIN,END,SEASON\n2025-11-30,2025-12-27,11\n2025-12-28,2026-01-31,12\n"
                     "2026-02-01,2026-02-28,1\n2026-03-01,2026-03-28,2\n");
    std::string days = "date,amount\n";
    // Day 24107 + 4 is 2026-01-05. Each of the 40 days carries amount d % 5.
    for (int d = 0; d < 40; ++d) days += std::to_string(24107 + 4 + d) + "," + std::to_string(d % 5) + "\n";
    write("days", days);  // 2026-01-05 .. 2026-02-13
    ASSERT_EQ(run("PROC ACCUMULATE DATA=lib.days ID=date INTERVAL=period VAR=amount METHOD=SUM OUT=lib.periodic;\n"
                  "PROC TIMEID DATA=lib.periodic ID=date INTERVAL=PERIOD;\n"
                  "PROC ACCUMULATE DATA=lib.days ID=date INTERVAL=period VAR=amount METHOD=N OUT=wide "
                  "END=2026-03-10;"),
              0)
        << messages();
    const std::string text = output();
    EXPECT_NE(text.find("INTERVAL=PERIOD (given), 40 observations into 2 intervals from 2025-12-28 to 2026-02-01"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("TIMEID LIB.PERIODIC ID=date INTERVAL=PERIOD (checked): 0"), std::string::npos) << text;
    const Table t = read_back("lib.periodic");
    ASSERT_EQ(t.rows.size(), 2u);
    const double kDec28 = 24103, kFeb1 = 24138;
    double january = 0, february = 0;
    // Days 0 to 26 (2026-01-05 to 01-31) lie in the period from 2025-12-28, and days 27 to 39 in
    // the one from 2026-02-01.
    for (int d = 0; d < 40; ++d) (d < 27 ? january : february) += d % 5;
    EXPECT_EQ(t.rows[0], (std::vector<double>{kDec28, january}));
    EXPECT_EQ(t.rows[1], (std::vector<double>{kFeb1, february}));
    // END=2026-03-10 adds the period from 2026-03-01 (day 24166), where N is 0.
    const Table w = read_back("wide");
    ASSERT_EQ(w.rows.size(), 3u);
    EXPECT_EQ(w.rows[2], (std::vector<double>{24166, 0}));
    // Ending the task must release every custom interval reference the steps took, so the kernel's
    // count returns to 0.
    host_.end_task();
    Exported_QVHandle = nullptr;
    EXPECT_EQ(kernel.custom_references(), 0);
}

// Failures over a custom interval name the observation by its own time ID,
// and say whether it lies in a gap of the table or outside it (and where the
// table runs).
TEST_F(StepsTest, CustomIntervalFailuresNameTheObservation) {
    host::StandInKernel kernel(host_);
    host_.set_kernel_handle(kernel.handle());
    Exported_QVHandle = kernel.handle();
    // back steps back to the first span, gap puts 2026-01-15 in the gap between spans, and late
    // ends after the table.
    host_.set_intervalds("(SPANS=LIB.SPANS)");
    // 2026-01-01..01-10 and 2026-01-20..01-31: a gap from 01-11 to 01-19.
    write("spans", "BEGIN,END\n2026-01-01,2026-01-10\n2026-01-20,2026-01-31\n");
    write("back", "t,x\n2026-01-22,1\n2026-01-25,2\n2026-01-05,3\n");
    write("gap", "t,x\n2026-01-02,1\n2026-01-15,2\n2026-01-21,3\n");
    write("late", "t,x\n2026-01-02,1\n2026-01-21,2\n2026-02-03,3\n");
    // The position job.kal:2:34 is column 34 of the second job line, the t after ID=.
    const struct {
        const char* statement;
        int status;
        const char* message;
    } cases[] = {
        {"ACCUMULATE DATA=lib.back ID=t INTERVAL=spans VAR=x METHOD=SUM OUT=o", 1,
         "job.kal:2:34: ACCUMULATE: the time IDs of LIB.BACK are not sorted: observation 3 (2026-01-05, line 4) lies in "
         "an interval SPANS before"},
        {"ACCUMULATE DATA=lib.gap ID=t INTERVAL=spans VAR=x METHOD=SUM OUT=o", 1,
         "the time IDs of LIB.GAP do not fit interval SPANS: observation 2 (2026-01-15) lies in a gap of the custom "
         "interval SPANS"},
        {"ACCUMULATE DATA=lib.late ID=t INTERVAL=spans VAR=x METHOD=SUM OUT=o", 1,
         "the time IDs of LIB.LATE do not fit interval SPANS (outside its range): observation 3 (2026-02-03) lies "
         "outside the custom interval SPANS, which runs from 2026-01-01 to 2026-01-31"},
        {"TIMEID DATA=lib.gap ID=t INTERVAL=spans", 0,
         "TIMEID LIB.GAP ID=t INTERVAL=SPANS (checked): 10 no interval holds a time ID: observation 2 (2026-01-15, "
         "line 3) lies in a gap of the custom interval SPANS; first 2026-01-02, last 2026-01-21\n"},
    };
    // Failing ACCUMULATE steps return 1 and explain in messages. TIMEID returns 0 and prints its
    // result code, 10 here, to the output.
    for (const auto& c : cases) {
        EXPECT_EQ(run(std::string("PROC ") + c.statement + ";"), c.status) << c.statement;
        const std::string text = c.status == 0 ? output() : messages();
        EXPECT_NE(text.find(c.message), std::string::npos) << c.statement << "\n" << text;
    }
    // No failing step leaves the output data set o behind.
    EXPECT_FALSE(fs::exists(dir_ / "o.csv"));
    host_.end_task();
    Exported_QVHandle = nullptr;
    EXPECT_EQ(kernel.custom_references(), 0);
}

// January holds 10 and a missing amount; March holds 4, 6 and 8. A negative january marks a value
// that must be missing, the STD of a single value. LAST gives 10, passing the later missing value,
// and NOBS counts that observation while N does not. March's CSS is 4 + 0 + 4 = 8 around mean 6.
TEST_F(StepsTest, EveryMethodAndFill) {
    const struct {
        const char* method;
        double january, march;
    } cases[] = {
        {"SUM", 10, 18},  {"MEAN", 10, 6},  {"FIRST", 10, 4}, {"LAST", 10, 8},  {"MIN", 10, 4},
        {"MAX", 10, 8},   {"MEDIAN", 10, 6}, {"STD", -2, 2},  {"USS", 100, 116}, {"CSS", 0, 8},
        {"NOBS", 2, 3},   {"N", 1, 3},      {"NMISS", 1, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(std::string("PROC ACCUMULATE DATA=lib.sales ID=date INTERVAL=MONTH VAR=amount OUT=lib.o "
                                  "METHOD=") +
                      c.method + ";"),
                  0)
            << c.method << messages();
        const Table t = read_back("lib.o");
        ASSERT_EQ(t.rows.size(), 3u) << c.method;
        if (c.january < 0) {
            EXPECT_TRUE(is_missing(t.rows[0][1])) << c.method;
        } else {
            EXPECT_EQ(t.rows[0][1], c.january) << c.method;
        }
        EXPECT_EQ(t.rows[2][1], c.march) << c.method;
    }
    const struct {
        const char* fill;
        double february;
    } fills[] = {{"CONSTANT VALUE=7", 7}, {"PREVIOUS", 10}, {"NEXT", 18}, {"MEAN", 14}, {"MIN", 10}, {"MAX", 18}};
    // February is empty, so each fill works from January 10 and March 18: PREVIOUS 10, NEXT 18,
    // MEAN 14, MIN 10, MAX 18.
    for (const auto& f : fills) {
        ASSERT_EQ(run(std::string("PROC ACCUMULATE DATA=lib.sales ID=date INTERVAL=MONTH VAR=amount OUT=lib.o "
                                  "METHOD=SUM FILL=") +
                      f.fill + ";"),
                  0)
            << f.fill << messages();
        EXPECT_EQ(read_back("lib.o").rows.at(1).at(1), f.february) << f.fill;
    }
}

// The descriptor's spellings of missing values are missing even where they
// look like numbers, and its notes (a field that is no column, a column without a field)
// are given once a step, however often the step opens the data set.
TEST_F(StepsTest, DescriptorsReadAsDeclaredAndNotedOncePerStep) {
    // The descriptor's second field is amt while the CSV column is amount, so each side gets a
    // note. "NA" and "-99" are declared missing, leaving N=2 (values 1 and 4) and NMISS=2.
    write("sentinel", "date,amount\n2026-01-05,1\n2026-01-06,NA\n2026-01-07,-99\n2026-01-08,4\n");
    std::ofstream(dir_ / "sentinel.resource.json", std::ios::binary)
        << R"({"schema": {"fields": [{"name": "date", "type": "date"}, {"name": "amt", "type": "number"}],
                          "missingValues": ["", "NA", "-99"]}})";
    // Clearing the log first means only this job's notes are counted.
    host_.clear_log();
    ASSERT_EQ(run("PROC TIMEID DATA=lib.sentinel ID=date;\n"
                  "PROC ACCUMULATE DATA=lib.sentinel ID=date INTERVAL=day VAR=amount METHOD=sum OUT=lib.daily;"),
              0)
        << messages();
    EXPECT_NE(output().find("amount: N=2 NMISS=2 MIN=1 MAX=4 SUM=5"), std::string::npos) << output();
    const Table daily = read_back("lib.daily");
    ASSERT_EQ(daily.rows.size(), 4u);
    EXPECT_EQ(daily.rows[0][0], kJan + 4);
    EXPECT_TRUE(is_missing(daily.rows[1][1]));
    EXPECT_TRUE(is_missing(daily.rows[2][1]));  // -99 is not written out
    for (const char* note : {"NOTE: data set LIB.SENTINEL: the column amount of \"sentinel.csv\" has no field",
                             "NOTE: data set LIB.SENTINEL: the field amt of the descriptor"}) {
        int times = 0;
        for (const auto& r : host_.log()) times += r.text.find(note) != std::string::npos ? 1 : 0;
        EXPECT_EQ(times, 2) << note;  // once in each step
    }
}

// A value cut to its variable's length is noted once per variable in a step,
// however often the step reads the data set; a statistic that is a negative
// zero is printed 0.
TEST_F(StepsTest, CutValuesAreNotedOnceAndZeroHasNoSign) {
    write("long", "t,s,x\n2026-01-05," + std::string(40000, 'a') + ",-0\n2026-01-06," + std::string(40000, 'b') +
                      ",-0\n2026-01-07,c,-0\n2026-01-08,d,0\n");
    host_.clear_log();
    ASSERT_EQ(run("PROC TIMEID DATA=lib.long ID=t;"), 0) << messages();
    int times = 0;
    for (const auto& r : host_.log())
        times += r.text.find("NOTE: data set LIB.LONG, line 2: values of s are cut to 32767 characters") !=
                         std::string::npos
                     ? 1
                     : 0;
    EXPECT_EQ(times, 1);
    ASSERT_EQ(run("PROC ACCUMULATE DATA=lib.long ID=t INTERVAL=day VAR=x METHOD=sum OUT=lib.daily;"), 0)
        << messages();
    EXPECT_NE(output().find("  x: N=4 NMISS=0 MIN=0 MAX=0 SUM=0 MEAN=0 STD=0 MEDIAN=0\n"), std::string::npos)
        << output();
}

// Each case reruns TIMEID with status 0 even when the series does not fit, and output() holds just
// its one result line.
TEST_F(StepsTest, TimeIdLines) {
    write("hours", "t\n2026-12-14T08:00:00\n2026-12-14T09:00:00\n2026-12-14T11:00:00\n");
    write("back", "t,x\n2026-12-14,1\n2026-12-16,2\n2026-12-15,3\n");
    write("obs", "n\n1\n2\n3\n4\n");
    write("workdays", "t\n2026-12-07\n2026-12-08\n2026-12-09\n2026-12-10\n2026-12-11\n2026-12-12\n");
    write("saturday", "t\n2026-12-05\n2026-12-07\n");
    write("far", "t\n2200-01-01\n2200-01-02\n2200-01-03\n");
    write("repeated", "t,x\n2026-01-05,\"one\nline\"\n\n2026-01-06,2\n\n2026-01-06,3\n");
    write("hole", "t,x\n2026-01-05,1\n.,2\n2026-01-07,3\n");
    const struct {
        const char* statement;
        const char* line;
    } cases[] = {
        {"DATA=lib.sales ID=date",
         "TIMEID LIB.SALES ID=date INTERVAL=WEEKDAY (guessed): 1 fits with gaps: every step is one interval or more; "
         "first 2026-01-05, last 2026-03-31\n"},
        {"DATA=lib.sales ID=date INTERVAL=day",
         "TIMEID LIB.SALES ID=date INTERVAL=DAY (checked): 1 fits with gaps: every step is one interval or more; "
         "first 2026-01-05, last 2026-03-31\n"},
        {"DATA=lib.sales ID=date INTERVAL=week",
         "TIMEID LIB.SALES ID=date INTERVAL=WEEK (checked): 2 does not fit: observation 4 (2026-03-03, line 5) is in "
         "the same interval WEEK as the one before it (the one from 2026-03-01); first 2026-01-05, last 2026-03-31\n"},
        {"DATA=lib.hours ID=t INTERVAL=DTHOUR",
         "TIMEID LIB.HOURS ID=t INTERVAL=DTHOUR (checked): 1 fits with gaps: every step is one interval or more; "
         "first 2026-12-14T08:00:00, last 2026-12-14T11:00:00\n"},
        {"DATA=lib.back ID=t",
         "TIMEID LIB.BACK ID=t INTERVAL=none (guessed): 20 not sorted: observation 3 (2026-12-15, line 4), it is below "
         "the one before it; first 2026-12-14, last 2026-12-15\n"},
        {"DATA=lib.obs ID=n",
         "TIMEID LIB.OBS ID=n INTERVAL=OBS (guessed): 0 fits: every step is exactly one interval; first 1, last 4\n"},
        {"DATA=lib.workdays ID=t INTERVAL=WEEKDAY",
         "TIMEID LIB.WORKDAYS ID=t INTERVAL=WEEKDAY (checked): 2 does not fit: observation 6 (2026-12-12, line 7) is "
         "not the start of an interval WEEKDAY: it falls in the one from 2026-12-11; first 2026-12-07, last "
         "2026-12-12\n"},
        {"DATA=lib.saturday ID=t INTERVAL=WEEKDAY",
         "TIMEID LIB.SATURDAY ID=t INTERVAL=WEEKDAY (checked): 2 does not fit: observation 1 (2026-12-05, line 2) is "
         "not the start of an interval WEEKDAY: it falls in the one from 2026-12-04; first 2026-12-05, last "
         "2026-12-07\n"},
        {"DATA=lib.hours ID=t INTERVAL=DTHOUR2",
         "TIMEID LIB.HOURS ID=t INTERVAL=DTHOUR2 (checked): 2 does not fit: observation 2 (2026-12-14T09:00:00, line "
         "3) is in the same interval DTHOUR2 as the one before it (the one from 2026-12-14T08:00:00); first "
         "2026-12-14T08:00:00, last 2026-12-14T11:00:00\n"},
        {"DATA=lib.far ID=t INTERVAL=WEEKDAY",
         "TIMEID LIB.FAR ID=t INTERVAL=WEEKDAY (checked): 2 does not fit: observation 1 (2200-01-01, line 2) is after "
         "2196-07-21 (day 86400): an interval WEEKDAY is checked up to that day only; first 2200-01-01, last "
         "2200-01-03\n"},
        // Blank lines and a quoted line break: the lines are the file's.
        {"DATA=lib.repeated ID=t INTERVAL=DAY",
         "TIMEID LIB.REPEATED ID=t INTERVAL=DAY (checked): 21 repeated time ID: observation 3 (2026-01-06, line 7), it "
         "equals the one before it; first 2026-01-05, last 2026-01-06\n"},
        {"DATA=lib.hole ID=t",
         "TIMEID LIB.HOLE ID=t INTERVAL=none (guessed): 10 missing time ID: observation 2 (line 3), the time ID is "
         "missing; first 2026-01-05, last 2026-01-07\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(std::string("PROC TIMEID ") + c.statement + ";"), 0) << c.statement << messages();
        EXPECT_EQ(output(), c.line);
    }
}

TEST_F(StepsTest, FailuresSayWhy) {
    write("back", "t,x\n2026-01-14,1\n2026-03-16,2\n2026-02-15,3\n");
    write("two", "t,x\n2026-01-14,1\n2026-03-16,2\n");
    write("hole", "t,x\n2026-01-14,1\n.,2\n");
    // 9e9 as a day number lies outside DAY's range. In far, SECOND from 0 to 1e9 needs 1000000001
    // intervals for its one variable.
    write("big", "t,x\n9e9,1\n9.1e9,2\n");
    write("far", "t,x\n0,1\n1e9,2\n");
    // Rows at days 0 and 986895, each with 34 numeric variables, set up the last cell-count case.
    std::string wide = "t", early = "0", late = "986895";
    for (int v = 1; v <= 34; ++v) {
        wide += ",v" + std::to_string(v);
        early += ",1";
        late += ",2";
    }
    write("wide", wide + "\n" + early + "\n" + late + "\n");
    // Refused when the step runs, or (read) when the job is read: what needs no data.
    const struct {
        const char* statement;
        const char* message;
        // Only cases marked true are checked by read_job alone, with no data read.
        bool read = false;
    } cases[] = {
        {"TIMEID DATA=lib.sales ID=nope", "LIB.SALES has no variable nope"},
        {"TIMEID DATA=lib.sales ID=store", "the time ID store of LIB.SALES is a character variable"},
        {"ACCUMULATE DATA=lib.sales ID=store VAR=amount METHOD=SUM OUT=o", "the time ID store of LIB.SALES is a"},
        {"ACCUMULATE DATA=lib.sales ID=date VAR=store METHOD=SUM OUT=o", "the VAR variable store of LIB.SALES is a"},
        {"ACCUMULATE DATA=lib.sales ID=date VAR=(amount nope) METHOD=SUM OUT=o", "LIB.SALES has no variable nope"},
        {"ACCUMULATE DATA=lib.sales ID=date VAR=(amount Amount) METHOD=SUM OUT=o", "Amount is named twice in VAR",
         true},
        {"ACCUMULATE DATA=lib.sales ID=date VAR=(date) METHOD=SUM OUT=o", "date is the time ID", true},
        {"ACCUMULATE DATA=lib.back ID=t INTERVAL=MONTH VAR=x METHOD=SUM OUT=o",
         "job.kal:2:34: ACCUMULATE: the time IDs of LIB.BACK are not sorted: observation 3 (2026-02-15, line 4) lies "
         "in an interval MONTH before"},
        {"ACCUMULATE DATA=lib.hole ID=t INTERVAL=MONTH VAR=x METHOD=SUM OUT=o",
         "job.kal:2:34: ACCUMULATE: observation 2 (line 3) of LIB.HOLE: the time ID is missing"},
        {"ACCUMULATE DATA=lib.two ID=t VAR=x METHOD=SUM OUT=o",
         "job.kal:2:1: ACCUMULATE: too few time IDs to guess the interval"},
        {"ACCUMULATE DATA=lib.sales ID=date INTERVAL=MONTH VAR=amount METHOD=SUM OUT=o FILL=CONSTANT",
         "FILL=CONSTANT needs VALUE=", true},
        {"ACCUMULATE DATA=lib.sales ID=date INTERVAL=MONTH VAR=amount METHOD=SUM OUT=o VALUE=1",
         "VALUE= goes with FILL=CONSTANT only", true},
        {"ACCUMULATE DATA=lib.sales ID=date INTERVAL=MONTH VAR=amount METHOD=SUM OUT=o START=2026-05-01 "
         "END=2026-04-01",
         "END= lies before the first interval (START= or the first time ID)"},
        {"ACCUMULATE DATA=lib.big ID=t INTERVAL=DAY VAR=x METHOD=SUM OUT=o",
         "the time IDs of LIB.BIG do not fit interval DAY (outside its range)"},
        {"ACCUMULATE DATA=lib.far ID=t INTERVAL=SECOND VAR=x METHOD=SUM OUT=o",
         "job.kal:2:1: ACCUMULATE: too many cells: 1000000001 intervals SECOND of 1 variable make 1000000001 cells, more than the "
         "33554432 a step holds"},
        // Just past the bound: 986,896 days of 34 variables.
        {"ACCUMULATE DATA=lib.wide ID=t INTERVAL=DAY VAR=(v1 v2 v3 v4 v5 v6 v7 v8 v9 v10 v11 v12 v13 v14 v15 v16 v17 "
         "v18 v19 v20 v21 v22 v23 v24 v25 v26 v27 v28 v29 v30 v31 v32 v33 v34) METHOD=SUM OUT=o",
         "job.kal:2:1: ACCUMULATE: too many cells: 986896 intervals DAY of 34 variables make 33554464 cells, more "
         "than the 33554432 a step holds"},
    };
    for (const auto& c : cases) {
        const std::string job = std::string("PROC ") + c.statement + ";";
        std::string said;
        if (c.read) {
            jobs::Job unread;
            const auto error = jobs::read_job(job, "job.kal", registry_, &unread);
            // "(read)" appears in no expected message, so a job that reads without error fails the
            // check.
            said = error ? error->text() : "(read)";
        } else {
            EXPECT_EQ(run(job), 1) << c.statement;
            said = messages();
        }
        EXPECT_NE(said.find(c.message), std::string::npos) << c.statement << "\n" << said;
    }
    EXPECT_FALSE(fs::exists(dir_ / "o.csv"));
}

// A million intervals of 32 variables accumulate: every interval is a row,
// the two observations land in the first and the last.
TEST_F(StepsTest, AMillionIntervalsOfThirtyTwoVariables) {
    // From 2026-01-01T00:00 to 2027-11-26T10:39 is 525600 + 473760 + 639 = 999999 minutes, so
    // MINUTE gives 1000000 intervals. Over 32 variables that makes 32000000 cells, under the
    // 33554432 bound.
    std::string header = "t", first = "2026-01-01T00:00:00", last = "2027-11-26T10:39:00";
    std::string vars;
    for (int v = 1; v <= 32; ++v) {
        header += ",v" + std::to_string(v);
        first += "," + std::to_string(v);
        last += "," + std::to_string(100 + v);
        vars += " v" + std::to_string(v);
    }
    write("minutes", header + "\n" + first + "\n" + last + "\n");
    ASSERT_EQ(run("PROC ACCUMULATE DATA=lib.minutes ID=t INTERVAL=MINUTE VAR=(" + vars + ") METHOD=SUM OUT=lib.o;"), 0)
        << messages();
    EXPECT_NE(output().find("2 observations into 1000000 intervals from 2026-01-01T00:00:00 to 2027-11-26T10:39:00"),
              std::string::npos)
        << output();
    // v32 is 32 in the first row and 132 in the last: N=2, SUM=164, with the other 999998
    // intervals missing.
    EXPECT_NE(output().find("  v32: N=2 NMISS=999998 MIN=32 MAX=132 SUM=164"), std::string::npos) << output();
    std::ifstream in(dir_ / "o.csv", std::ios::binary);
    std::string line, top, second, end;
    int64_t lines = 0;
    while (std::getline(in, line)) {
        if (lines == 1) top = line;
        if (lines == 2) second = line;
        end = line;
        ++lines;
    }
    EXPECT_EQ(lines, 1000001);
    EXPECT_EQ(top.substr(top.size() - 6), ",31,32");
    EXPECT_EQ(second, "2026-01-01T00:01:00" + std::string(32, ','));
    EXPECT_EQ(end.substr(end.size() - 8), ",131,132");
}

}  // namespace
}  // namespace kalends::test
