// Interval functions on custom intervals, loaded and called as the host does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
        ASSERT_EQ(kalends::host::assign_library("t", dir_.string()), "");
        use_kernel();
        open({KALENDS_INTTE, KALENDS_INTFM, KALENDS_INTSE, KALENDS_INTIN, KALENDS_INTCI, KALENDS_INTNE});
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
        host_.set_intervalds("(ENDS=T.T2 ROWS=T.T1)");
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
