// The kalends command run as a user runs it: a scratch directory with a
// plug-in folder holding the test deliverable, and a run of the command with
// its own environment, standard input and limits.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kalends_test/scratch_dir.h"

extern char** environ;

namespace kalends::test {

namespace fs = std::filesystem;

struct Outcome {
    int exit_code = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A scratch directory with a plug-in folder that holds the test deliverable.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.made());
        dir_ = scratch_.path();
        plugins_ = dir_ / "plugins";
        fs::create_directories(plugins_);
#ifdef KALENDS_TEST_PLUGIN
        fs::copy_file(KALENDS_TEST_PLUGIN, plugins_ / "qebtestx.so");
        have_plugin_ = true;
#endif
    }
    // Runs kalends with args; env entries replace the caller's KALENDS_* variables
    // (which are all removed); stdin_text feeds standard input.
    // With merged, standard error goes to the file of standard output (out).
    Outcome run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
            const std::string& stdin_text = "", bool merged = false) {
        const fs::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
        std::ofstream(in, std::ios::binary) << stdin_text;
        std::vector<std::string> env_strings;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "KALENDS_", 8) != 0 &&
                !env.contains(std::string(*e, std::strcspn(*e, "="))))
                env_strings.emplace_back(*e);
        for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
        std::vector<char*> envp;
        for (auto& s : env_strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> argv_strings{KALENDS_COMMAND};
        argv_strings.insert(argv_strings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : argv_strings) argv.push_back(s.data());
        argv.push_back(nullptr);

        Outcome r;
        const pid_t pid = fork();
        if (pid == 0) {
            const int fi = open(in.c_str(), O_RDONLY);
            const int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fi < 0 || fo < 0 || fe < 0) _exit(126);
            if (!cwd_.empty() && chdir(cwd_.c_str()) != 0) _exit(126);
            dup2(fi, 0);
            dup2(fo, 1);
            dup2(merged ? fo : fe, 2);
            if (file_limit_ != RLIM_INFINITY) {
                // As a shell's ulimit -f leaves it: SIGXFSZ at its default.
                ::signal(SIGXFSZ, SIG_DFL);
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = file_limit_;
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
            }
            if (open_limit_ != RLIM_INFINITY) {
                rlimit limit{};
                ::getrlimit(RLIMIT_NOFILE, &limit);
                limit.rlim_cur = open_limit_;
                if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    // A call of the command and what it writes.
    struct CallCase {
        std::vector<std::string> args;  // after "call"
        std::string out;                // standard output, whole
        std::string err;                // standard error, whole
    };
    // Runs each case after options and compares both streams whole.
    void expect_calls(const std::vector<std::string>& options, const std::vector<CallCase>& cases) {
        for (const CallCase& c : cases) {
            std::vector<std::string> args = options;
            args.push_back("call");
            args.insert(args.end(), c.args.begin(), c.args.end());
            std::string label;
            for (const auto& a : c.args) label += a + " ";
            SCOPED_TRACE(label);
            const Outcome r = run(args);
            // A call that is refused ends the command with 1.
            EXPECT_EQ(r.exit_code, c.out.starts_with("error: ") ? 1 : 0) << r.out << r.err;
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, c.err);
        }
    }

    // kalends with the test plug-in folder.
    Outcome kalends(std::vector<std::string> args, const std::map<std::string, std::string>& env = {},
                const std::string& stdin_text = "", bool merged = false) {
        args.insert(args.begin(), "--plugins=" + plugins_.string());
        return run(args, env, stdin_text, merged);
    }

    kalends::test::ScratchDir scratch_{"kalends-cli"};
    fs::path dir_, plugins_;
    fs::path cwd_;                       // where the command runs; empty: where the test runs
    rlim_t file_limit_ = RLIM_INFINITY;  // the size files of the command may grow to
    rlim_t open_limit_ = RLIM_INFINITY;  // how many files the command may have open
    bool have_plugin_ = false;
};

class RunCommandTest : public CommandTest {
protected:
    fs::path job(const std::string& name, const std::string& text) {
        const fs::path file = dir_ / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
};

}  // namespace kalends::test

#define NEED_PLUGIN() \
    if (!have_plugin_) GTEST_SKIP() << "the test deliverable is not built"
