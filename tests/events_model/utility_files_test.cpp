// Utility files: transposition in one and several passes, records missing,
// feeding an output through the row callback, and a step ended by the host
// leaving no utility file and no half-written member behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <numeric>

#include "kalends_test/dates.h"
#include "writer_fixture.h"

namespace {

using kalends::test::day;

class UtilityFiles : public kalends::test::WriterTest {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        ASSERT_EQ(ztinit(&columns_, &rows_), 0);
    }
    void TearDown() override {
        EXPECT_EQ(ztterm(columns_, rows_), 0);
        WriterTest::TearDown();
    }
    // Writes m columns of n values, value(j, i) = 1000 j + i.
    void write_columns(int64_t m, int64_t n) {
        std::vector<double> column(static_cast<size_t>(n));
        for (int64_t j = 0; j < m; ++j) {
            std::iota(column.begin(), column.end(), 1000.0 * static_cast<double>(j));
            ASSERT_EQ(ztput(columns_, n, column.data()), 0);
        }
    }
    void* columns_ = nullptr;
    void* rows_ = nullptr;
};

// m columns of n values become n records of m values, record i holding the
// i-th value of each column; 8 m n above 2 MiB takes several passes and
// gives the same records.
TEST_F(UtilityFiles, TransposesInOneOrSeveralPasses) {
    const struct {
        int64_t m, n;
    } cases[] = {{3, 5}, {1, 300000}, {7, 100000}, {263000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m);
        write_columns(c.m, c.n);
        ASSERT_EQ(zttrans(columns_, rows_, c.m, c.n), 0);
        std::vector<double> record(static_cast<size_t>(c.m));
        for (int64_t i : {int64_t{0}, c.n / 2, c.n - 1}) {
            ASSERT_EQ(ztget(rows_, i, c.m, record.data()), 0);
            for (int64_t j : {int64_t{0}, c.m - 1}) EXPECT_EQ(record[static_cast<size_t>(j)], 1000.0 * j + i);
        }
        // Every value of every record, in order, across the passes.
        int64_t wrong = 0;
        for (int64_t i = 0; i < c.n; ++i) {
            ASSERT_EQ(ztget(rows_, i == 0 ? 0 : -1, c.m, record.data()), 0) << i;
            for (int64_t j = 0; j < c.m; ++j) wrong += record[static_cast<size_t>(j)] != 1000.0 * j + i;
        }
        EXPECT_EQ(wrong, 0);
        // The column file is empty again and the row file is read from its start.
        EXPECT_EQ(ztget(columns_, -1, 1, record.data()), 2);
    }
}

TEST_F(UtilityFiles, BadArgumentsAndMissingRecords) {
    EXPECT_EQ(zttrans(columns_, rows_, 0, 5), 5);
    EXPECT_EQ(zttrans(nullptr, rows_, 2, 5), 5);
    EXPECT_EQ(ztinit(nullptr, &rows_), 1);
    write_columns(2, 5);
    EXPECT_EQ(zttrans(columns_, rows_, 3, 5), 2);
    double x[5];
    EXPECT_EQ(ztget(rows_, 99, 5, x), 2);
    EXPECT_EQ(ztput(rows_, 0, x), 1);
}

// With room for one more file only, the second utility file cannot be
// made: ztinit still gives both channels (the host tells a utility file
// that cannot be made when it is first used, as a write that fails), the
// first transfer through the second fails with the host's failure, and
// ztterm closes both, so no file is held.
TEST_F(UtilityFiles, AUtilityFileThatCannotBeMadeFailsItsFirstTransfer) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Descriptors below the lowest free one are taken: one file more fits.
        const int lowest = ::open("/dev/null", O_RDONLY);
        if (lowest < 0 || ::close(lowest) != 0) ::_exit(9);
        const rlimit limit{static_cast<rlim_t>(lowest + 1), static_cast<rlim_t>(lowest + 1)};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(10);
        void* first = nullptr;
        void* second = nullptr;
        if (ztinit(&first, &second) != 0 || first == nullptr || second == nullptr) ::_exit(11);
        double x[2] = {1, 2};
        if (ztput(first, 2, x) != 0) ::_exit(12);
        if (ztput(second, 2, x) != 2) ::_exit(13);
        if (ztterm(first, second) != 0) ::_exit(14);
        const int fd = ::open("/dev/null", O_RDONLY);
        ::_exit(fd >= 0 ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ztoutp writes the records the callback admits: 1 passes over a record,
// 2 stops.
TEST_F(UtilityFiles, FeedsAnOutputThroughTheCallback) {
    write_columns(2, 6);
    ASSERT_EQ(zttrans(columns_, rows_, 2, 6), 0);
    void* handle = open("fed", kOpenOutput);
    ReaderBlock block{};
    block.handle = handle;
    ASSERT_EQ(xvputi(handle, 2, 32, &block.transfer), 0);
    double buffer[2] = {};
    for (int k = 0; k < 2; ++k) {
        VariableAttributes* a = xvnamei(block.transfer);
        a->type = kVariableNumeric;
        char name[32];
        std::memset(name, ' ', sizeof name);
        name[0] = k == 0 ? 'a' : 'b';
        ASSERT_EQ(xvputd(block.transfer, name, 0, &buffer[k], 8, 0, 0), 0);
    }
    xvpute(block.transfer);
    const ZtRowCallback even_until_4 = [](void*, int64_t i, int64_t, double*, int32_t) -> int32_t {
        return i >= 4 ? 2 : static_cast<int32_t>(i % 2);
    };
    EXPECT_EQ(ztoutp(&block, block.transfer, rows_, nullptr, 2, buffer, even_until_4), 0);
    ASSERT_EQ(xoclose(handle, 0), 0);
    EXPECT_EQ(lines("fed"), (std::vector<std::string>{"a,b", "0,1000", "2,1002"}));
}

// A step ended by the host while event and dummy data sets are being
// written: the members stay as they were, no temporary member file and no
// utility file is left, and the process ends with the host's status.
TEST_F(UtilityFiles, EndedStepLeavesNothingBehind) {
    write("keep.csv", "x\n1\n");
    const std::vector<std::string> before = files();
    const std::string scratch = dir_ + "-scratch";
    ASSERT_TRUE(std::filesystem::create_directory(scratch));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TMPDIR", scratch.c_str(), 1);
        EventList* l = list();
        l->dummy_output_wanted = 1;
        const double dates[] = {day(2020, 1, 2)};
        ZTSEVInitSimpleEvent(l, nullptr, "A", dates, 1, kEvKindDate, kalends::test::datekey("."), 0);
        ZTSEVCreateEvents(l, nullptr);
        DataSetNode* events = node(l, &l->data_output_chain, "keep", kOpenOutput);
        node(l, &l->dummy_output_chain, "dummies", kOpenOutput);
        TimeIdDescription t{};
        t.interval.units = 'd';
        SeriesDescription series{};
        ZTSEVdsout(l, &t, &series, CopiedVariables{});
        ZTSEVPutEVData(l, events);
        double column[3] = {1, 2, 3};
        if (xcwrite(l->utility.column_file, column, sizeof column) != 0) ::_exit(10);
        xexit(1016, 0);
        ::_exit(11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kalends::host::StandIn::kExitStatus);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(read("keep.csv"), "x\n1\n");
    EXPECT_TRUE(std::filesystem::is_empty(scratch));
    std::filesystem::remove_all(scratch);
}

}  // namespace
