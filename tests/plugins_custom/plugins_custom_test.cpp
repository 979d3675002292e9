// Interval functions on custom intervals, loaded and called as the host does.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "kalends/datasets.h"
#include "kalends_test/plugin_fixture.h"
#include "kalends_test/scratch_dir.h"

namespace {

// Tables T.T1 (BEGIN only) and T.T2 (BEGIN, END, SEASON) and the
// deliverables; INTERVALDS is the test's own.
class CustomRegistryTest : public kalends::test::PluginTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.made());
        dir_.write("t2.csv", "BEGIN,END,SEASON\n1,5,1\n11,15,2\n21,25,3\n");
        dir_.write("t1.csv", "BEGIN\n1\n11\n21\n");
        dir_.write("none.csv", "BEGIN\n.\n.\n");
        dir_.write("odd.csv", "BEGIN\n1\n11\n");
        dir_.write("odd.resource.json",
                   R"({"schema": {"fields": [{"name": "BEGIN", "type": "number", "formatName": "NOSUCHFMT"}]}})");
        dir_.write("nobegin.csv", "START\n1\n");
        dir_.write("textb.csv", "BEGIN\n1\nxyz\n");
        ASSERT_EQ(kalends::host::assign_library("t", dir_.string()), "");
        use_kernel();
        open({KALENDS_INTTE, KALENDS_INTFM, KALENDS_INTSE, KALENDS_INTIN, KALENDS_INTCI, KALENDS_INTNE,
              KALENDS_INTCY});
    }
    void TearDown() override { EXPECT_EQ(kernel_->custom_references(), 0); }
    // The first call makes the task's registry, which lives to the task's end.
    void first_call(const std::string& name) {
        std::string error;
        ASSERT_TRUE(kalends::host::call(host_, function("INTTEST"), {name}, 32, &error)) << error;
    }
    int64_t logged(const char* text) const {
        int64_t n = 0;
        for (const auto& record : host_.log()) n += record.text.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    kalends::test::ScratchDir dir_{"kalends-pcustom"};
};

class CustomFunctionsTest : public CustomRegistryTest {
protected:
    void SetUp() override {
        CustomRegistryTest::SetUp();
        // R and R2 overlap: R2 is its own interval, not R with multiplier 2.
        host_.set_intervalds("(ENDS=T.T2 ROWS=T.T1 BLANK=T.NONE ODD=T.ODD R=T.T1 R2=T.T2 "
                             "TYPO=T.NOSUCH UNASSIGNED=ZZ.T1 NOBEGIN=T.NOBEGIN TEXT=T.TEXTB)");
        first_call("ENDS");
    }
};

TEST_F(CustomFunctionsTest, NamesFormatsAndSeasons) {
    EXPECT_EQ(number(run("INTTEST", {std::string("ENDS")})), 1);
    EXPECT_EQ(number(run("INTTEST", {std::string("ends3.2")})), 1);
    EXPECT_EQ(number(run("INTTEST", {std::string("ENDSX")})), 0);
    EXPECT_EQ(text(run("INTFMT", {std::string("ENDS"), std::string("l")})), "DATE9.");
    EXPECT_EQ(number(run("INTSEAS", {std::string("ENDS")})), 3);
    EXPECT_EQ(number(run("INTSEAS", {std::string("ROWS")})), 1);  // no SEASON: a cycle of one
    // Loaded once per key, whatever the number of calls.
    EXPECT_LE(kernel_->custom_tables(), 4);
}

// Without a default format (every BEGIN missing, or a BEGIN format the host
// does not know) the name is flagged and the text is empty.
TEST_F(CustomFunctionsTest, NoFormatFlagsTheName) {
    for (const char* name : {"BLANK", "ODD"}) {
        const auto r = run("INTFMT", {std::string(name), std::string("l")});
        EXPECT_EQ(text(r), "") << name;
        EXPECT_EQ(r.status, kStatusInvalidArg) << name;
        EXPECT_EQ(r.flags, (std::vector<int>{1, 0})) << name;
    }
}

// A registered name is read whole before digits become a multiplier: R2 is
// the table T2 in every function, R4 is R (T1) with multiplier 4.
TEST_F(CustomFunctionsTest, OverlappingNamesAreReadWhole) {
    EXPECT_EQ(number(run("INTSEAS", {std::string("R2")})), 3);
    EXPECT_EQ(number(run("INTINDEX", {std::string("R2"), 12.0})), 2);
    EXPECT_EQ(text(run("INTCYCLE", {std::string("R2")})), "R23");
    EXPECT_EQ(number(run("INTTEST", {std::string("R2")})), 1);
    EXPECT_EQ(text(run("INTFMT", {std::string("R2"), std::string("l")})), "DATE9.");
    EXPECT_EQ(number(run("INTSEAS", {std::string("R")})), 1);
    EXPECT_EQ(text(run("INTCYCLE", {std::string("R4")})), "R4");
}

// A table that cannot load is reported by the data-set layer's reason, once,
// never by a bare status word.
TEST_F(CustomFunctionsTest, TablesThatCannotLoadSayWhy) {
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"TYPO", "ERROR: data set T.NOSUCH does not exist"},
        {"UNASSIGNED", "ERROR: library ZZ is not assigned."},
        {"NOBEGIN", "ERROR: data set T.NOBEGIN has no variable BEGIN."},
        {"TEXT", "ERROR: data set T.TEXTB, line 3: \"xyz\" is not a value of the numeric variable BEGIN"},
    };
    for (const auto& c : cases) {
        const auto r = run("INTTEST", {std::string(c.name)});
        EXPECT_EQ(number(r), 0) << c.name;
        ASSERT_EQ(r.log.size(), 1u) << c.name << ": " << (r.log.empty() ? "" : r.log.back().text);
        EXPECT_EQ(r.log[0].text.rfind(c.message, 0), 0u) << r.log[0].text;
    }
}

// SEASON values that are not whole numbers from 1 refuse the table when it
// loads, with a message naming the data set and the row, once in the task.
TEST_F(CustomFunctionsTest, BadSeasonsRefuseTheTable) {
    // Cells that overflow or spell infinity are no numbers at all: their row
    // is refused as it is read.
    const char* const values[] = {"0", "-1", "2.5", "1e300", "-1e309", "inf", "2147483648"};
    std::string option = "(";
    for (std::size_t i = 0; i < std::size(values); ++i) {
        dir_.write("s" + std::to_string(i) + ".csv", std::string("BEGIN,SEASON\n1,1\n11,") + values[i] + "\n21,3\n");
        option += "S" + std::to_string(i) + "=T.S" + std::to_string(i) + " ";
    }
    host_.end_task();
    host_.set_intervalds(option + ")");
    std::string error;  // a new task's registry, made by its first call
    ASSERT_TRUE(kalends::host::call(host_, function("INTTEST"), {std::string("ZZ")}, 32, &error));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const std::string name = "S" + std::to_string(i);
        SCOPED_TRACE(values[i]);
        for (const char* function : {"INTSEAS", "INTINDEX"}) {
            const auto r = std::string(function) == "INTSEAS" ? run(function, {name}) : run(function, {name, 12.0});
            EXPECT_TRUE(std::isnan(number(r))) << function;
            EXPECT_EQ(r.status, kStatusInvalidArg) << function;
            // The reason is logged once in the task; the table stays refused.
            if (std::string(function) == "INTINDEX") {
                EXPECT_TRUE(r.log.empty()) << function;
                continue;
            }
            ASSERT_FALSE(r.log.empty()) << function;
            const std::string value = values[i];
            const std::string message = value == "-1e309" || value == "inf"
                                            ? "ERROR: data set T." + name + ", line 3: \"" + value + "\" is not a value"
                                            : "data set T." + name + ", line 3: ERROR: The custom-interval data set T." +
                                                  name + " has SEASON=";
            EXPECT_EQ(r.log.front().text.rfind(message, 0), 0u) << r.log.front().text;
        }
    }
}

// BEGIN values that do not increase, and a BEGIN or END outside the calendar
// (its days under a date format, else its seconds), refuse the table when it
// loads, with a message naming the data set and the row, once in the task.
// Missing BEGIN values are passed over; END values that overlap the next row
// stay, and a value is then answered by the first row that holds it.
TEST_F(CustomFunctionsTest, RowsOutOfOrderOrOutsideTheCalendarRefuseTheTable) {
    const struct {
        const char* name;
        const char* csv;
        bool date_format;
        const char* message;  // the first message; null: none
        bool used = false;    // the table is used
        std::size_t said = 1;  // messages when the function first asks
    } cases[] = {
        {"DOWN", "BEGIN\n2026-03-01\n2026-01-01\n2026-02-01\n", false,
         "data set T.DOWN, line 3: ERROR: The custom-interval data set T.DOWN has BEGIN=2026-01-01, not after the "
         "BEGIN=2026-03-01 before it; BEGIN values increase from row to row. The table is not used."},
        {"DOWNDAYS", "BEGIN\n2026-03-01\n2026-01-01\n2026-02-01\n", true,
         "data set T.DOWNDAYS, line 3: ERROR: The custom-interval data set T.DOWNDAYS has BEGIN=2026-01-01, not after "
         "the BEGIN=2026-03-01 before it;"},
        {"TWICE", "BEGIN,END\n1,5\n11,15\n11,20\n", false,
         "data set T.TWICE, line 4: ERROR: The custom-interval data set T.TWICE has BEGIN=11, not after the BEGIN=11 "
         "before it;"},
        // The line is the file's, whatever its rows span.
        {"PASTHOLE", "BEGIN,NOTE\n1,\"two\nlines\"\n.,x\n11,x\n5,x\n", false,
         "data set T.PASTHOLE, line 4: WARNING: This row of the custom-interval data set T.PASTHOLE has no BEGIN and "
         "is not used.",
         false, 2},
        {"HUGE", "BEGIN\n1\n1e300\n", false,
         "data set T.HUGE, line 3: ERROR: The custom-interval data set T.HUGE has BEGIN=1e+300, outside the calendar "
         "(seconds of the years 1582 to 20000). The table is not used."},
        {"FIRSTSEC", "BEGIN\n-11928470401\n0\n", false,
         "data set T.FIRSTSEC, line 2: ERROR: The custom-interval data set T.FIRSTSEC has BEGIN=-11928470401, outside "
         "the calendar (seconds"},
        {"FAREND", "BEGIN,END\n1,5\n11,569318630400\n", false,
         "data set T.FAREND, line 3: ERROR: The custom-interval data set T.FAREND has END=569318630400, outside the "
         "calendar (seconds"},
        {"EARLYDAY", "BEGIN\n-138062\n1\n", true,
         "data set T.EARLYDAY, line 2: ERROR: The custom-interval data set T.EARLYDAY has BEGIN=-138062, outside the "
         "calendar (days"},
        {"LATEDAY", "BEGIN,END\n1,5\n11,6589336\n", true,
         "data set T.LATEDAY, line 3: ERROR: The custom-interval data set T.LATEDAY has END=6589336, outside the "
         "calendar (days"},
        {"EMPTY", "BEGIN,END\n", false, "ERROR: The custom-interval data set T.EMPTY has no rows. The table is not used."},
        {"EDGEDAYS", "BEGIN,END\n-138061,0\n1,6589335\n", true, nullptr, true},
        {"EDGESECS", "BEGIN,END\n-11928470400,0\n1,569318630399\n", false, nullptr, true},
        {"HOLES", "BEGIN\n1\n.\n11\n21\n", false,
         "data set T.HOLES, line 3: WARNING: This row of the custom-interval data set T.HOLES has no BEGIN and is not "
         "used.",
         true},
        {"OVERLAP", "BEGIN,END,SEASON\n1,15,1\n11,25,2\n21,30,3\n", false, nullptr, true},
    };
    std::string option = "(";
    for (const auto& c : cases) {
        const std::string member = c.name;
        std::string file = member;
        for (char& ch : file) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        dir_.write(file + ".csv", c.csv);
        if (c.date_format) {
            // A descriptor names every column, or it is noted as not fitting.
            std::string fields = R"({"name": "BEGIN", "type": "number", "formatName": "DATE"})";
            if (std::string_view(c.csv).find(",END") != std::string_view::npos)
                fields += R"(, {"name": "END", "type": "number", "formatName": "DATE"})";
            dir_.write(file + ".resource.json", R"({"schema": {"fields": [)" + fields + "]}}");
        }
        option += member + "=T." + member + " ";
    }
    host_.end_task();
    host_.set_intervalds(option + ")");
    std::string error;  // a new task's registry, made by its first call
    ASSERT_TRUE(kalends::host::call(host_, function("INTTEST"), {std::string("ZZ")}, 32, &error));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const auto tested = run("INTTEST", {name});
        EXPECT_EQ(number(tested), c.used ? 1 : 0);
        if (c.message == nullptr) {
            for (const auto& record : tested.log) ADD_FAILURE() << record.text;
        } else {
            // Said once, whatever the function asks of the table.
            ASSERT_EQ(tested.log.size(), c.said);
            EXPECT_EQ(tested.log.front().text.rfind(c.message, 0), 0u) << tested.log.front().text;
        }
        if (c.used) continue;
        // The table stays refused, without a second message.
        for (int round = 0; round < 2; ++round) {
            const auto r = run("INTINDEX", {name, 12.0});
            EXPECT_TRUE(std::isnan(number(r)));
            for (const auto& record : r.log) ADD_FAILURE() << record.text;
        }
    }
    // Overlapping rows: the first row that holds a value answers it.
    EXPECT_EQ(number(run("INTINDEX", {std::string("OVERLAP"), 12.0})), 1);
    EXPECT_EQ(number(run("INTINDEX", {std::string("OVERLAP"), 22.0})), 2);
    EXPECT_EQ(number(run("INTINDEX", {std::string("OVERLAP"), 28.0})), 3);
    EXPECT_EQ(number(run("INTSEAS", {std::string("OVERLAP")})), 3);
}

TEST_F(CustomFunctionsTest, SeasonIndexes) {
    EXPECT_EQ(number(run("INTINDEX", {std::string("ENDS"), 12.0})), 2);
    // Outside the table, or without SEASON: missing with status 0.
    const auto outside = run("INTINDEX", {std::string("ENDS"), 7.0});
    EXPECT_TRUE(std::isnan(number(outside)));
    EXPECT_EQ(outside.status, 0u);
    const auto no_season = run("INTINDEX", {std::string("ROWS"), 12.0});
    EXPECT_TRUE(std::isnan(number(no_season)));
    EXPECT_EQ(no_season.status, 0u);
    EXPECT_EQ(number(run("INTNEST", {std::string("ENDS"), std::string("ENDS")})), 0);
}

// Every entry is found, however many the option holds.
TEST_F(CustomRegistryTest, EveryEntryIsFound) {
    std::string option = "(";
    for (int i = 1; i <= 30; ++i) option += "N" + std::to_string(i) + "X=T." + (i == 30 ? "T2 " : "T1 ");
    host_.set_intervalds(option + ")");
    first_call("N1X");
    for (int i = 1; i <= 30; ++i) {
        const std::string name = "N" + std::to_string(i) + "X";
        EXPECT_EQ(number(run("INTTEST", {name})), 1) << name;
    }
    EXPECT_EQ(number(run("INTSEAS", {std::string("N30X")})), 3);
    EXPECT_EQ(number(run("INTSEAS", {std::string("N21X")})), 1);
}

// A name over 32 characters or a libref over 8 is not registered; the
// entries beside it are, and the refusal is logged once for the task.
TEST_F(CustomRegistryTest, OversizeEntriesAreRefusedAndLoggedOnce) {
    const std::string long_name(33, 'L');
    host_.set_intervalds("(" + long_name + "=T.T1 LONGREF=TOOLONGLIB.T1 GOOD=T.T1 SEASONS=T.T2)");
    first_call("GOOD");
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(number(run("INTTEST", {std::string("GOOD")})), 1);
        EXPECT_EQ(number(run("INTTEST", {std::string("LONGREF")})), 0);
        EXPECT_EQ(number(run("INTSEAS", {std::string("SEASONS")})), 3);
    }
    EXPECT_EQ(logged("0x8001C80B"), 1);
}

}  // namespace
