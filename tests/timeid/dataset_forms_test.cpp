// The data-set forms of the interval guess and check over CSV data sets in a
// temporary library, read through the stand-in's data-set services. Read
// failures, which a CSV file cannot produce, are injected by wrapping the
// read services.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "kalends/datasets.h"
#include "timeid_fixture.h"
#include "kalends_test/scratch_dir.h"

namespace {

using kalends::test::TimeIdTest;
namespace fs = std::filesystem;

// Observation whose read fails (xybyget) or whose value cannot be had
// (xvget1f), counted from 1 over every read of the test; 0: none.
int64_t g_fail_read = 0, g_fail_value = 0, g_reads = 0;
// The service pointers that the wrappers call through, saved so TearDown can put them back in the
// vector.
ServiceFn g_real_read = nullptr, g_real_value = nullptr;

// Counts only successful reads, so g_fail_read = 3 turns the third read that would have succeeded
// into kStatusDataSetFailed.
int32_t failing_read(ReaderBlock* block) {
    const int32_t status = reinterpret_cast<int32_t (*)(ReaderBlock*)>(g_real_read)(block);
    if (status == 0 && ++g_reads == g_fail_read) return kStatusDataSetFailed;
    return status;
}

// Fails every value fetch made while the count of successful reads equals g_fail_value, so 4 fails
// the fetches that follow the fourth read.
int32_t failing_value(void* handle, int32_t number, double* value) {
    if (g_reads == g_fail_value) return kStatusDataSetFailed;
    return reinterpret_cast<int32_t (*)(void*, int32_t, double*)>(g_real_value)(handle, number, value);
}

class DataSetForms : public TimeIdTest {
protected:
    void SetUp() override {
        TimeIdTest::SetUp();
        ASSERT_TRUE(scratch_.made());
        dir_ = scratch_.path();
        // An empty message means LIB now names the scratch directory. The n column runs 1..5, then
        // 8..12, skipping the weekend numbers.
        ASSERT_EQ(kalends::host::assign_library("LIB", dir_.string()), "");
        // Monday 2026-12-14 to Friday over two weeks, as dates and as numbers.
        write("days",
              "date,n,name\n2026-12-14,1,a\n2026-12-15,2,b\n2026-12-16,3,c\n2026-12-17,4,d\n2026-12-18,5,e\n"
              "2026-12-21,8,f\n2026-12-22,9,g\n2026-12-23,10,h\n2026-12-24,11,i\n2026-12-25,12,j\n");
    }
    void TearDown() override {
        // Every data set a test opened must be closed again. The globals outlive the test, so the
        // saved services are restored and the counters cleared before the next test.
        EXPECT_EQ(kalends::host::close_all_datasets(), 0);
        ServiceVector* vectors = host_.control_block()->vectors;
        if (g_real_read != nullptr) vectors[212][26] = g_real_read;
        if (g_real_value != nullptr) vectors[212][21] = g_real_value;
        g_real_read = g_real_value = nullptr;
        g_fail_read = g_fail_value = g_reads = 0;
        TimeIdTest::TearDown();
    }

    void write(const std::string& member, const std::string& csv) {
        std::ofstream(dir_ / (member + ".csv"), std::ios::binary) << csv;
    }

    void inject_failures(int64_t read, int64_t value) {
        ServiceVector* vectors = host_.control_block()->vectors;
        // The originals are saved only on the first call; a second call would otherwise save the
        // wrappers as the real services.
        if (g_real_read == nullptr) {
            g_real_read = vectors[212][26];
            g_real_value = vectors[212][21];
        }
        vectors[212][26] = reinterpret_cast<ServiceFn>(&failing_read);
        vectors[212][21] = reinterpret_cast<ServiceFn>(&failing_value);
        g_fail_read = read;
        g_fail_value = value;
        g_reads = 0;
    }

    int32_t guess(const char* data_set, const char* variable, IntervalDescriptor* out, IntervalGuessInfo* info) {
        return api_.zintdgd(data_set, int32_t(std::strlen(data_set)), variable, int32_t(std::strlen(variable)), out,
                            info);
    }
    int32_t check(const char* data_set, const char* variable, const char* interval_name, TimeIdRange* range) {
        const IntervalDescriptor d = interval(interval_name);
        return api_.zintdcd(data_set, int32_t(std::strlen(data_set)), variable, int32_t(std::strlen(variable)), &d,
                            range);
    }

    // The directory and its CSV files are removed when the fixture goes.
    kalends::test::ScratchDir scratch_{"kalends-timeid"};
    fs::path dir_;
};

constexpr double kMonday = 24454;  // 2026-12-14

TEST_F(DataSetForms, GuessAndCheckAVariable) {
    IntervalDescriptor out{};
    IntervalGuessInfo info{};
    EXPECT_EQ(guess("lib.days", "date", &out, &info), 0);
    EXPECT_EQ(name_of(out), "WEEKDAY");
    EXPECT_GT(info.nseasons, 0);
    EXPECT_EQ(guess("LIB.DAYS", "N", &out, nullptr), 0) << "plain numbers count as days too";

    const struct {
        const char* interval;
        int32_t result;
    } cases[] = {{"WEEKDAY", kTimeIdFits}, {"DAY", kTimeIdGaps}, {"WEEK", kTimeIdNoFit}};
    for (const auto& c : cases) {
        TimeIdRange range{-1, -1};
        // The names are written in mixed case to show that they match without regard to case.
        // WEEKDAY fits the ten dates, DAY sees the weekend gaps, and WEEK cannot place them,
        // stopping the range at the second observation.
        EXPECT_EQ(check("Lib.Days", "Date", c.interval, &range), c.result) << c.interval;
        EXPECT_EQ(range.first, kMonday) << c.interval;
        EXPECT_EQ(range.last, c.result == kTimeIdNoFit ? kMonday + 1 : kMonday + 11) << c.interval;
    }
}

TEST_F(DataSetForms, DatetimesAndOrder) {
    write("hours", "t\n2026-12-14T08:00:00\n2026-12-14T09:00:00\n2026-12-14T11:00:00\n2026-12-14T12:00:00\n");
    write("back", "t\n2026-12-14\n2026-12-16\n2026-12-15\n");
    write("twice", "t\n2026-12-14\n2026-12-15\n2026-12-15\n");
    write("hole", "t,x\n2026-12-14,1\n.,2\n2026-12-16,3\n");
    write("two", "t\n2026-12-14\n2026-12-15\n");
    write("empty", "t\n");
    IntervalDescriptor out{};
    // 10:00 is skipped, so the guess still names HOUR but reports gaps.
    EXPECT_EQ(guess("lib.hours", "t", &out, nullptr), kTimeIdGaps);
    EXPECT_EQ(name_of(out), "HOUR");
    EXPECT_EQ(out.units, 's');
    EXPECT_EQ(check("lib.hours", "t", "DTHOUR", nullptr), kTimeIdGaps);
    EXPECT_EQ(guess("lib.back", "t", &out, nullptr), kTimeIdDecreasing);
    EXPECT_EQ(check("lib.back", "t", "DAY", nullptr), kTimeIdDecreasing);
    EXPECT_EQ(guess("lib.twice", "t", &out, nullptr), kTimeIdRepeated);
    EXPECT_EQ(guess("lib.hole", "t", &out, nullptr), kTimeIdMissing);
    EXPECT_EQ(guess("lib.two", "t", &out, nullptr), kTimeIdTooFew);
    TimeIdRange range{-1, -1};
    // An empty data set fits, and the range is left as given.
    EXPECT_EQ(check("lib.empty", "t", "DAY", &range), kTimeIdFits);
    EXPECT_EQ(range.first, -1) << "no first observation";
}

TEST_F(DataSetForms, NamesTheServicesRefuse) {
    IntervalDescriptor out{};
    const struct {
        const char* data_set;
        const char* variable;
        int32_t result;
    } cases[] = {
        {"lib.days", "", kTimeIdBadVariable},      {"lib.days", "nothing", kTimeIdBadVariable},
        {"lib.days", "name", kTimeIdNotNumeric},   {"lib.none", "date", kTimeIdCannotOpen},
        {"nolib.days", "date", kTimeIdCannotOpen}, {"lib.../days", "date", kTimeIdBadDataSetName},
        {"toolongref.days", "date", kTimeIdBadDataSetName},
    };
    // Guess and check must give the same code for each bad name.
    for (const auto& c : cases) {
        EXPECT_EQ(guess(c.data_set, c.variable, &out, nullptr), c.result) << c.data_set << " " << c.variable;
        EXPECT_EQ(check(c.data_set, c.variable, "DAY", nullptr), c.result) << c.data_set << " " << c.variable;
    }
    EXPECT_EQ(guess("days", "date", &out, nullptr), kTimeIdCannotOpen) << "a one-level name is in WORK";
}

TEST_F(DataSetForms, AnOpenDataSet) {
    const kalends::host::OpenedDataSet in = kalends::host::open_dataset("lib.days", kalends::host::DataSetAccess::read);
    ASSERT_TRUE(in) << in.error;
    IntervalDescriptor out{};
    // The open forms take a handle and a variable number: 1 is the date column.
    EXPECT_EQ(api_.zintdgp(in.handle, 1, &out, nullptr), 0);
    EXPECT_EQ(name_of(out), "WEEKDAY");
    TimeIdRange range{-1, -1};
    const IntervalDescriptor day = interval("DAY");
    // Variable 2 is n; the check must rewind past the rows the guess read, or the range would not
    // start at 1.
    EXPECT_EQ(api_.zintdcp(in.handle, 2, &day, &range), kTimeIdGaps) << "the numbers, read after a rewind";
    EXPECT_EQ(range.first, 1);
    EXPECT_EQ(range.last, 12);
    EXPECT_EQ(kalends::host::close_dataset(in.handle), 0);
}

TEST_F(DataSetForms, ReadFailures) {
    IntervalDescriptor out{};
    TimeIdRange range{-1, -1};
    inject_failures(3, 0);
    // The third read fails, so the range ends at the second date.
    EXPECT_EQ(check("lib.days", "date", "WEEKDAY", &range), kTimeIdReadFailed);
    EXPECT_EQ(range.last, kMonday + 1) << "the last value read";
    inject_failures(2, 0);
    EXPECT_EQ(guess("lib.days", "date", &out, nullptr), kTimeIdReadFailed);
    // Every read succeeds; the value fetch after the fourth read fails.
    inject_failures(0, 4);
    EXPECT_EQ(guess("lib.days", "date", &out, nullptr), kTimeIdReadFailed);
}

}  // namespace
