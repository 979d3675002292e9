// Jobs over the stand-in's libraries and data sets: data sets of a statement
// are opened when it is read; a completed step puts its outputs in place, a
// step ended by the host leaves every output member as it was.
#if KALENDS_HAVE_DATASETS
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>

#include "commit.h"
#include "fixture.h"
#include "kalends/datasets.h"
#include "kalends/jobs/host_datasets.h"
#include "kalends/shell.h"
#include "kalends_test/scratch_dir.h"

namespace kalends::test {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class HostDataSetsJobTest : public JobTest {
protected:
    void SetUp() override {
        JobTest::SetUp();
        ASSERT_TRUE(scratch_.made());
        dir_ = scratch_.path();
        std::ofstream(dir_ / "old.csv", std::ios::binary) << "X,Y\n1,a\n2,b\n";
    }
    void TearDown() override {
        JobTest::TearDown();
    }

    std::string job(const std::string& step) { return "LIBRARY lib \"" + dir_.string() + "\";\n" + step; }

    // A fresh job and registry whose test procedure sets *ran when it runs.
    void read_anew_with_test_procedure(bool* ran) {
        registry_ = jobs::Registry{};
        registry_.add(jobs::Procedure{&kTestProcedure, [ran](jobs::StepContext&) {
                                          *ran = true;
                                          return 0;
                                      },
                                      nullptr});
        job_ = {};
    }

    kalends::test::ScratchDir scratch_{"kalends-jobs"};
    fs::path dir_;
    jobs::HostDataSets datasets_;
};

TEST_F(HostDataSetsJobTest, DataSetsOpenWhenTheStatementIsRead) {
    std::vector<std::string> seen;
    registry_.add(jobs::Procedure{&kTestProcedure, [&](jobs::StepContext& step) {
                                      const jobs::StatementNode* data = step.tree.first()->next;
                                      for (int k : {1, 2})
                                          seen.push_back(host::dataset_name(
                                              jobs::option_pointer_value(data->options[k])));
                                      return 0;
                                  },
                                  nullptr});
    ASSERT_EQ(read(job("PROC TESTPROC; DATA IN=lib.old OUT=lib.new;")), std::nullopt);
    EXPECT_EQ(jobs::run_job(job_, datasets_, stderr), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"LIB.OLD", "LIB.NEW"}));
    EXPECT_TRUE(fs::exists(dir_ / "new.csv"));

    job_ = {};
    ASSERT_EQ(read(job("PROC TESTPROC; DATA IN=lib.nosuch;")), std::nullopt);
    EXPECT_EQ(jobs::run_job(job_, datasets_, stderr), 1);
}

TEST_F(HostDataSetsJobTest, AnEndedStepLeavesItsOutputsAsTheyWere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    registry_.add(jobs::Procedure{&kTestProcedure, [](jobs::StepContext&) {
                                      xexit(1020, 0);
                                      return 0;
                                  },
                                  nullptr});
    const std::string before = slurp(dir_ / "old.csv");
    EXPECT_EXIT(
        {
            if (read(job("PROC TESTPROC; DATA IN=lib.old OUT=lib.old;\nPROC TESTPROC; DATA OUT=lib.other;")))
                std::_Exit(9);
            jobs::run_job(job_, datasets_, stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "step 1 \\(PROC TESTPROC at job.kal:2:1\\) ended by the host with code 1020");
    EXPECT_EQ(slurp(dir_ / "old.csv"), before);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir_)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"old.csv"});
}

// Two outputs of a step that are one file, through two library names of one
// directory (another spelling of its path, or a symbolic link to it), are
// refused when the step starts: the message names both outputs and where
// each is written, the step does not run, and the member stays as it was.
TEST_F(HostDataSetsJobTest, TwoOutputsThatAreOneFileAreRefused) {
    const std::string link = dir_.string() + "-link";
    std::error_code ec;
    fs::remove(link, ec);
    ASSERT_TRUE(fs::is_directory(dir_));
    fs::create_directory_symlink(dir_, link);
    const struct {
        const char* what;
        std::string other;  // the second library's directory
    } cases[] = {
        {"the directory spelled another way", dir_.string() + "/."},
        {"a symbolic link to the directory", link},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool ran = false;
        read_anew_with_test_procedure(&ran);
        ASSERT_EQ(read(job("LIBRARY k \"" + c.other + "\";\nPROC TESTPROC;\nDATA OUT=lib.old;\nDATA OUT=k.old;")),
                  std::nullopt);
        const std::string before = slurp(dir_ / "old.csv");
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* messages = ::open_memstream(&text, &size);
        ASSERT_NE(messages, nullptr);
        EXPECT_EQ(jobs::run_job(job_, datasets_, messages), 1);
        std::fclose(messages);
        const std::string said(text, size);
        std::free(text);
        EXPECT_EQ(said,
                  "kalends: job.kal:5:6: K.OLD and LIB.OLD (DATA OUT= at job.kal:4:6) are one file, as their "
                  "libraries are one directory; a step writes each data set once\n"
                  "kalends: step 1 (PROC TESTPROC at job.kal:3:1) not run\n");
        EXPECT_FALSE(ran);
        EXPECT_EQ(slurp(dir_ / "old.csv"), before);
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(dir_)) files.push_back(e.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{"old.csv"});
    }
    fs::remove(link, ec);
}

// Whether two outputs are one file is asked when the step starts, before
// any output is opened (so before any library's lock is waited for): with
// the first output's library held by another process the refusal comes at
// once. A library directory whose identity cannot be read refuses the step,
// naming it. Nothing is opened, cleaned or written.
TEST_F(HostDataSetsJobTest, WhetherTwoOutputsAreOneFileIsAskedFirst) {
    const struct {
        const char* what;
        int identity_error;  // of the library directories
        bool held;           // another process holds LIB's lock
        std::string said;
    } cases[] = {
        {"one file, its library held", 0, true,
         "kalends: job.kal:5:6: K.OLD and LIB.OLD (DATA OUT= at job.kal:4:6) are one file, as their libraries are "
         "one directory; a step writes each data set once\n"},
        {"identity unreadable", EIO, false,
         "kalends: job.kal:5:6: cannot tell whether K.OLD and LIB.OLD are one file: library LIB: the identity of \"" +
             dir_.string() + "\" cannot be read: Input/output error\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool ran = false;
        read_anew_with_test_procedure(&ran);
        ASSERT_EQ(read(job("LIBRARY k \"" + dir_.string() + "/.\";\nPROC TESTPROC;\nDATA OUT=lib.old;\nDATA OUT=k.old;")),
                  std::nullopt);
        int held[2], release[2];
        ASSERT_EQ(::pipe(held), 0);
        ASSERT_EQ(::pipe(release), 0);
        pid_t holder = -1;
        if (c.held) {
            holder = ::fork();
            ASSERT_GE(holder, 0);
            if (holder == 0) {
                const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(30);
                char x = 'h';
                if (::write(held[1], &x, 1) != 1) ::_exit(31);
                pollfd p{release[0], POLLIN, 0};
                ::poll(&p, 1, 10000);
                ::_exit(0);
            }
            char x = 0;
            ASSERT_EQ(::read(held[0], &x, 1), 1);
        }
        int waits = 0;
        host::set_file_call_hook([&](host::FileCall call, const std::string&) {
            if (call == host::FileCall::lock_wait) ++waits;
            return call == host::FileCall::identity ? c.identity_error : 0;
        });
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* messages = ::open_memstream(&text, &size);
        ASSERT_NE(messages, nullptr);
        EXPECT_EQ(jobs::run_job(job_, datasets_, messages), 1);
        host::set_file_call_hook(nullptr);
        std::fclose(messages);
        const std::string said(text, size);
        std::free(text);
        EXPECT_EQ(said, c.said + "kalends: step 1 (PROC TESTPROC at job.kal:3:1) not run\n");
        EXPECT_EQ(waits, 0);
        EXPECT_FALSE(ran);
        if (holder > 0) {
            char x = 'r';
            ASSERT_EQ(::write(release[1], &x, 1), 1);
            int status = -1;
            ASSERT_EQ(::waitpid(holder, &status, 0), holder);
        }
        for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(dir_)) files.push_back(e.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{"old.csv"});
    }
}

// Why a data set does not open, once a job's services have given it to be
// told, is not logged again when a plug-in's opening fails for that reason;
// another data set, another reason, or the same data set after it has opened
// once, is logged.
TEST_F(HostDataSetsJobTest, AFailedOpeningAlreadyToldIsNotLoggedAgain) {
    ASSERT_EQ(host::assign_library("lib", dir_.string()), "");
    void* handle = nullptr;
    std::string why;
    ASSERT_FALSE(datasets_.open({"LIB", "gone"}, jobs::JobServices::Mode::Input, &handle, &why));
    ASSERT_FALSE(datasets_.open({"lib", "bad"}, jobs::JobServices::Mode::Input, &handle, &why));
    const auto plugin_open = [](const char* member) {
        HostOpenBlock b{};
        std::memset(b.libref, ' ', sizeof b.libref);
        std::memcpy(b.libref, "LIB", 3);
        std::memset(b.member, ' ', sizeof b.member);
        std::memcpy(b.member, member, std::strlen(member));
        b.member_length = static_cast<int16_t>(std::strlen(member));
        b.minus_one = -1;
        b.access = kOpenInput;
        void* h = nullptr;
        const int32_t status = xoopen(&h, &b);
        if (status != 0) xprrlog(0, static_cast<uint32_t>(status));
        return h;
    };
    const std::string in = " in \"" + dir_.string() + "\").";
    std::ofstream(dir_ / "bad.resource.json") << "{";
    const struct {
        const char* what;
        const char* member;
        std::function<void()> before;
        std::string logged;  // "" for nothing
    } cases[] = {
        {"told", "GONE", [] {}, ""},
        {"told, in another case", "gone", [] {}, ""},
        {"never told", "NOSUCH", [] {}, "ERROR: data set LIB.NOSUCH does not exist (\"nosuch.csv\"" + in},
        {"told for another reason", "BAD", [&] { std::ofstream(dir_ / "bad.csv") << "X\n1\n"; },
         "ERROR: data set LIB.BAD: "},
        {"opens once it exists", "GONE", [&] { std::ofstream(dir_ / "gone.csv") << "X\n1\n"; }, ""},
        {"gone again after it opened", "GONE", [&] { fs::remove(dir_ / "gone.csv"); },
         "ERROR: data set LIB.GONE does not exist (\"gone.csv\"" + in},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        host_.clear_log();
        if (void* h = plugin_open(c.member)) xoclose(h, 0);
        if (c.logged.empty()) {
            EXPECT_TRUE(host_.log().empty()) << host_.log().front().text;
        } else {
            ASSERT_EQ(host_.log().size(), 1u);
            EXPECT_EQ(host_.log()[0].text.rfind(c.logged, 0), 0u) << host_.log()[0].text;
        }
    }
}

}  // namespace
}  // namespace kalends::test
#endif
