// Running jobs: libraries and options in order, steps handed to their
// drivers, failed and ended steps.
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "fixture.h"
#include "kalends/shell.h"

namespace kalends::test {
namespace {

namespace fs = std::filesystem;

// Runs jobs through run_job and writes their messages to a temporary file, which the test reads
// back.
class RunTest : public JobTest {
protected:
    void SetUp() override {
        JobTest::SetUp();
        // tmpfile opens for update, so messages() can rewind and read what run_job wrote.
        messages_ = std::tmpfile();
        ASSERT_NE(messages_, nullptr);
    }
    void TearDown() override {
        std::fclose(messages_);
        JobTest::TearDown();
    }

    // Starts from an empty job, so entries and options from an earlier run in the same test do not
    // carry over; returns run_job's status.
    int run(const std::string& text) {
        job_ = {};
        EXPECT_EQ(read(text), std::nullopt);
        return jobs::run_job(job_, services_, messages_);
    }

    // Flushes first, since run_job's writes may still be buffered, then reads the whole file from
    // its start.
    std::string messages() {
        std::fflush(messages_);
        std::rewind(messages_);
        std::string out;
        for (int c; (c = std::fgetc(messages_)) != EOF;) out.push_back(static_cast<char>(c));
        return out;
    }

    // In a death test's child: runs the job with messages on standard error.
    [[noreturn]] void run_in_child(const std::string& text) {
        job_ = {};
        // Exit code 9 marks a job that did not read, apart from the codes the death tests expect;
        // _Exit skips destructors and atexit handlers in the child.
        if (read(text)) std::_Exit(9);
        jobs::run_job(job_, services_, stderr);
        std::_Exit(0);
    }

    // Registers TESTPROC with the given driver and no grammar action.
    void driver(jobs::Driver d) { registry_.add(jobs::Procedure{&kTestProcedure, std::move(d), nullptr}); }

    std::FILE* messages_ = nullptr;
};

TEST_F(RunTest, StatementsTakeEffectInOrder) {
    const fs::path dir = fs::temp_directory_path();
    std::vector<std::string> seen;
    // Each call records the step's name, its first node's keyword and the host settings it sees.
    // This shows that OPTIONS between steps apply only to later steps.
    driver([&](jobs::StepContext& step) {
        seen.push_back(step.name + " " + step.tree.first()->keyword + " eventds=" + host_.eventds().value_or("-") +
                       " cutoff=" + std::to_string(host_.year_cutoff().value_or(0)));
        // While a step runs, the task's parse chain is that step's tree.
        EXPECT_EQ(task_context()->parse_chain, step.tree.chain());
        EXPECT_EQ(&step.host, &host_);
        return 0;
    });
    host_.set_eventds("(DEFAULTS)");
    EXPECT_EQ(run("LIBRARY mine \"" + dir.string() + "\";\n"
                  "PROC TESTPROC; DEF a;\n"
                  "OPTIONS EVENTDS=\"(NODEFAULTS)\" YEARCUTOFF=1950 INTERVALDS=\"(X=MINE.X)\" LOCALE=fr_FR;\n"
                  "PROC TESTPROC;\n"),
              0)
        << messages();
    // The first step sees the host's own eventds and a cutoff of 1926; the second sees what
    // OPTIONS set.
    EXPECT_EQ(seen, (std::vector<std::string>{"step 1 (PROC TESTPROC at job.kal:2:1) TESTPS eventds=(DEFAULTS) cutoff=1926",
                                              "step 2 (PROC TESTPROC at job.kal:4:1) TESTPS eventds=(NODEFAULTS) cutoff=1950"}));
    EXPECT_EQ(services_.libraries().at("MINE"), dir.string());
    EXPECT_EQ(host_.intervalds(), "(X=MINE.X)");
    EXPECT_EQ(services_.locale(), "fr_FR");
    // Each step was ended once, as completed.
    EXPECT_EQ(services_.ends, (std::vector<bool>{true, true}));
    EXPECT_EQ(task_context()->parse_chain, nullptr);
    // No step pool is left after the run.
    EXPECT_EQ(host_.live_created_pools(), 0);
    EXPECT_EQ(messages(), "");
}

TEST_F(RunTest, AMissingLibraryDirectoryStopsTheJob) {
    int steps = 0;
    driver([&](jobs::StepContext&) { return ++steps, 0; });
    // The status is 1 though the driver returns 0: the LIBRARY after step 1 fails, so the second
    // step never runs.
    EXPECT_EQ(run("PROC TESTPROC;\nRUN;\nLIBRARY gone \"/no/such/dir\";\nPROC TESTPROC;"), 1);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(messages(),
              "kalends: job.kal:3:1: library GONE: the directory \"/no/such/dir\" does not exist\n");
}

TEST_F(RunTest, AStepThatCannotBeBuiltDoesNotRun) {
    int steps = 0;
    driver([&](jobs::StepContext&) { return ++steps, 0; });
    // refused makes opening member MISSING fail, so the step fails while it is built.
    services_.refused.insert("MISSING");
    EXPECT_EQ(run("PROC TESTPROC; DATA IN=lib.missing;"), 1);
    EXPECT_EQ(steps, 0);
    // The step is ended once, as not completed.
    EXPECT_EQ(services_.ends, std::vector<bool>{false});
    EXPECT_EQ(messages(),
              "kalends: job.kal:1:21: cannot open lib.missing: no such member\n"
              "kalends: step 1 (PROC TESTPROC at job.kal:1:1) not run\n");
    // freopen with a null name reopens the same file in "w+" mode, emptying it for the next run.
    std::freopen(nullptr, "w+", messages_);
    // With a step after the failed one, the message adds that later steps did not run.
    EXPECT_EQ(run("PROC TESTPROC; DATA IN=lib.missing;\nPROC TESTPROC;"), 1);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(messages(),
              "kalends: job.kal:1:21: cannot open lib.missing: no such member\n"
              "kalends: step 1 (PROC TESTPROC at job.kal:1:1) not run; steps after this one did not run\n");
    EXPECT_EQ(host_.live_created_pools(), 0);
}

// The message says so when steps are left; the driver's status is its own.
TEST_F(RunTest, AFailingDriverStopsTheJob) {
    int steps = 0;
    driver([&](jobs::StepContext&) { return ++steps, 7; });
    // The driver's 7 becomes the job's 1; the OPTIONS and second PROC after the failure are not
    // run.
    EXPECT_EQ(run("PROC TESTPROC; RUN; OPTIONS LOCALE=fr_FR; PROC TESTPROC;"), 1);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(services_.ends, std::vector<bool>{false});
    EXPECT_EQ(messages(),
              "kalends: step 1 (PROC TESTPROC at job.kal:1:1) failed; steps after this one did not run\n");
    EXPECT_EQ(host_.live_created_pools(), 0);
    std::freopen(nullptr, "w+", messages_);
    EXPECT_EQ(run("OPTIONS LOCALE=fr_FR; PROC TESTPROC;"), 1);
    // With no step after it, the message has no trailing note. The step's place is its PROC, at
    // column 23 after the OPTIONS.
    EXPECT_EQ(messages(), "kalends: step 1 (PROC TESTPROC at job.kal:1:23) failed\n");
}

// A step whose outputs cannot be put in place when it ends fails the job,
// though its driver answered 0.
TEST_F(RunTest, OutputsThatCannotBeWrittenStopTheJob) {
    int steps = 0, announced = 0;
    driver([&](jobs::StepContext& step) {
        // once_written is called only after the step's outputs are put in place.
        step.once_written = [&] { ++announced; };
        return ++steps, 0;
    });
    // closes = false makes putting the outputs in place fail.
    services_.closes = false;
    EXPECT_EQ(run("PROC TESTPROC; RUN; PROC TESTPROC;"), 1);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(announced, 0);  // nothing was put in place
    // The step ends as completed, yet the job fails.
    EXPECT_EQ(services_.ends, std::vector<bool>{true});
    EXPECT_EQ(messages(),
              "kalends: step 1 (PROC TESTPROC at job.kal:1:1) failed: its output data sets cannot all be written; "
              "steps after this one did not run\n");
    EXPECT_EQ(host_.live_created_pools(), 0);
    services_.closes = true;
    // With closes restored, the callback runs once.
    EXPECT_EQ(run("PROC TESTPROC;"), 0);
    EXPECT_EQ(announced, 1);
}

using RunDeathTest = RunTest;

TEST_F(RunDeathTest, AStepEndedByTheHostEndsTheRun) {
    // The threadsafe style re-executes the test program for the child rather than forking the
    // current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // announce makes the services print each end_step call, which the expected output checks.
    services_.announce = true;
    driver([](jobs::StepContext& step) {
        // xexit from the second step's driver ends that step; the first step completed.
        if (step.step.number == 2) xexit(1016, 0);
        return 0;
    });
    // The child exits with 3, not the 0 of run_in_child, so the process ends inside run_job, after
    // the step is ended as "ended".
    EXPECT_EXIT(run_in_child("PROC TESTPROC;\nRUN;\nPROC TESTPROC; DATA OUT=lib.out;"), ::testing::ExitedWithCode(3),
        "services: end_step\\(completed\\)\n"
        "kalends: step 2 \\(PROC TESTPROC at job.kal:3:1\\) ended by the host with code 1016\n"
        "services: end_step\\(ended\\)");
}

// A grammar action that ends the step while a statement is read: the
// message names that statement's place.
TEST_F(RunDeathTest, AStepEndedWhileItsStatementsAreReadNamesTheStatement) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    services_.announce = true;
    registry_.add(jobs::Procedure{&kTestProcedure, [](jobs::StepContext&) { return 0; },
                                  [](void*, const ActionToken*, const ActionRecord* action) -> int32_t {
                                      if (action->step == 3) xexit(3000, 0);
                                      return 0;
                                  }});
    EXPECT_EXIT(run_in_child("PROC TESTPROC;\nDATA OUT=lib.out;\n  DEF x DATES=(1 2);"), ::testing::ExitedWithCode(3),
                "kalends: job.kal:3:3: step 1 \\(PROC TESTPROC at job.kal:1:1\\) ended by the host with code 3000 "
                "while its DEF statement was read\n"
                "services: end_step\\(ended\\)");
}

// The statement that caused it: the step does not run, and the message
// names the statement's place.
TEST_F(RunTest, APendingErrorOfTheGrammarActionStopsAtItsStatement) {
    int steps = 0;
    registry_.add(jobs::Procedure{&kTestProcedure, [&](jobs::StepContext&) { return ++steps, 0; },
                                  [](void*, const ActionToken*, const ActionRecord* action) -> int32_t {
                                      // The anchor is reached through the task; a pending error
                                      // set on action step 2 refuses the statement being read.
                                      auto* anchor = reinterpret_cast<ParseAnchor*>(
                                          const_cast<uint8_t*>(anchor_from_task()));
                                      if (action->step == 2)
                                          anchor->pending_error = 3000;
                                      return 0;
                                  }});
    EXPECT_EQ(run("PROC TESTPROC;\nDATA OUT=lib.out;\n  DEF x DATES=(1 2);\nDEF y;"), 1);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(messages(),
              "kalends: job.kal:3:3: the dates of DEF are refused by the procedure\n"
              "kalends: step 1 (PROC TESTPROC at job.kal:1:1) not run\n");
    // The step ends as not completed, and its pool is released.
    EXPECT_EQ(services_.ends, std::vector<bool>{false});
    EXPECT_EQ(host_.live_created_pools(), 0);
}

}  // namespace
}  // namespace kalends::test
