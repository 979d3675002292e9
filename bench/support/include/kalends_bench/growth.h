// Growth rows: one case timed at a small and at a large size, and the ratio
// of the two times held against a bound ("met" or "NOT met"). Each case runs
// in a process of its own, forked before it ran, that sets the case up
// itself, and the two cases take turns a few times: after a warm-up run the
// least of a case's timed runs over its turns counts, so that
// no earlier case (its memory, its host's state) and no pause of a busy
// machine weighs on it. A run's time is the processor time it takes, its own
// and that of the processes it starts and waits for: on a machine busy with
// other work the wall clock also holds the waits for a core. A case still
// running after kCaseLimitSeconds is stopped and its row says so ("NOT
// met").
//
// A program registers its rows before run_selected (see main.h), which
// prints the table of every row whose two cases ran:
//
//   kalends::bench::add_growth({"HOLIDAYTEST/chain", 5000, 20000, 6, "linear: 4",
//       [](int64_t links) -> kalends::bench::Once {
//           ... set up a chain of `links` events ...
//           return [=] { return one_call(); };   // false: the run failed
//       }});
#pragma once

#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

namespace kalends::bench {

// One timed run of a case; false when it failed.
using Once = std::function<bool()>;
// Sets a case of the given size up in its process and gives its run; an
// empty run when the setup failed.
using Setup = std::function<Once(int64_t size)>;

struct Growth {
    std::string name;      // the row; its benchmarks are name/small and name/large
    int64_t small = 0;
    int64_t large = 0;
    double bound = 0;      // the largest ratio of the large time to the small one taken as met
    std::string expected;  // the ratio when the cost grows as it should, e.g. "linear: 4"
    Setup setup;
};

// The timed runs after the warm-up, the least of which counts: at least
// kLeastRuns, more while they take less than kTimedSeconds together (short
// cases get many, which a busy machine's pauses cannot all hit).
constexpr int kLeastRuns = 3;
constexpr int kMostRuns = 100;
constexpr double kTimedSeconds = 0.3;
// The turns of a row's two cases, each in a process of its own.
constexpr int kRounds = 3;
// A case still running after this long (wall clock, on a busy machine) is
// stopped: its row is not met.
constexpr int kCaseLimitSeconds = 300;

namespace growth_detail {

struct Rows {
    std::deque<Growth> rows;  // the benchmarks keep pointers to their rows
    std::map<std::string, double> least;       // seconds, by benchmark name
    std::map<std::string, std::string> failed;  // why, by benchmark name
};
inline Rows& rows() {
    static Rows r;
    return r;
}
// Whether this process is a case's: it ends with _exit, leaving what the
// program made (its scratch folders) to the program.
inline bool& in_case() {
    static bool is = false;
    return is;
}

inline std::string case_name(const std::string& row, int64_t size) { return row + "/" + std::to_string(size); }

// Processor seconds of this process and of the children it waited for.
inline double cpu_seconds() {
    timespec own{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return static_cast<double>(own.tv_sec) + static_cast<double>(own.tv_nsec) / 1e9 + seconds(children.ru_utime) +
           seconds(children.ru_stime);
}

// In the child: sets the case up, runs it once unseen, then times it.
// The least seconds, or a negative number when it failed.
inline double least_seconds(const Setup& setup, int64_t size) {
    const Once once = setup(size);
    if (!once || !once()) return -1;
    double least = -1, total = 0;
    for (int i = 0; i < kMostRuns && (i < kLeastRuns || total < kTimedSeconds); ++i) {
        const double start = cpu_seconds();
        if (!once()) return -1;
        const double s = cpu_seconds() - start;
        least = least < 0 ? s : std::min(least, s);
        total += s;
    }
    return least;
}

// The least seconds of the case in a child process of its own (its own
// process group, so that what it starts ends with it); negative with *why
// when it failed or ran past the limit.
inline double in_child(const Setup& setup, int64_t size, std::string* why) {
    int fds[2];
    if (::pipe(fds) != 0) {
        *why = "no pipe";
        return -1;
    }
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        *why = "no fork";
        return -1;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a stopped program stops its case
        in_case() = true;
        ::close(fds[0]);
        const double least = least_seconds(setup, size);
        std::fflush(nullptr);
        const bool written = ::write(fds[1], &least, sizeof least) == static_cast<ssize_t>(sizeof least);
        ::_exit(written ? 0 : 1);
    }
    ::setpgid(pid, pid);  // either side may get there first
    ::close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&p, 1, kCaseLimitSeconds * 1000);
    } while (ready < 0 && errno == EINTR);
    double least = -1;
    const bool read = ready > 0 && ::read(fds[0], &least, sizeof least) == static_cast<ssize_t>(sizeof least);
    if (ready == 0) ::kill(-pid, SIGKILL);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (ready == 0) {
        *why = "stopped after " + std::to_string(kCaseLimitSeconds) + " s";
        return -1;
    }
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || least < 0) {
        *why = "the case failed in its process";
        return -1;
    }
    return least;
}

// Runs the row's two cases in turn, kRounds times, each time in a fresh
// process (so that both meet the same spells of a busy machine), keeping
// the least time of each.
inline void run_row(benchmark::State& state, const Growth* row) {
    Rows& all = rows();
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round)
            for (const int64_t size : {row->small, row->large}) {
                const std::string name = case_name(row->name, size);
                std::string why;
                const double seconds = in_child(row->setup, size, &why);
                if (seconds < 0) {
                    all.failed[name] = why;
                    state.SkipWithError((name + ": " + why).c_str());
                    return;
                }
                const auto it = all.least.find(name);
                if (it == all.least.end() || seconds < it->second) all.least[name] = seconds;
            }
        state.SetIterationTime(all.least[case_name(row->name, row->large)]);
    }
    const double small = all.least[case_name(row->name, row->small)];
    const double large = all.least[case_name(row->name, row->large)];
    state.counters["small_ms"] = small * 1e3;
    state.counters["large_ms"] = large * 1e3;
    state.counters["ratio"] = small > 0 ? large / small : 0.0;
}

inline std::string with_commas(int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

}  // namespace growth_detail

// Registers the row as a benchmark of its name (manual time, one
// iteration: the large case's least time; counters: both times and their
// ratio).
inline void add_growth(Growth row) {
    auto& rows = growth_detail::rows().rows;
    rows.push_back(std::move(row));
    const Growth* r = &rows.back();
    benchmark::RegisterBenchmark(r->name.c_str(), [r](benchmark::State& state) { growth_detail::run_row(state, r); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

// The table of the rows whose cases ran: both times, their ratio, what it
// should be near and the bound, "met" or "NOT met".
inline void print_growth() {
    using growth_detail::with_commas;
    const growth_detail::Rows& all = growth_detail::rows();
    bool header = false;
    for (const Growth& r : all.rows) {
        const std::string small = growth_detail::case_name(r.name, r.small);
        const std::string large = growth_detail::case_name(r.name, r.large);
        const auto a = all.least.find(small), b = all.least.find(large);
        const auto fa = all.failed.find(small), fb = all.failed.find(large);
        const bool has_a = a != all.least.end(), has_b = b != all.least.end();
        if (!has_a && !has_b && fa == all.failed.end() && fb == all.failed.end()) continue;  // not selected
        if (!header) {
            std::printf("\n%-34s %28s %28s %8s\n", "growth (least of the runs)", "small", "large", "ratio");
            header = true;
        }
        // A case's time, why it failed, or "-" when it did not run.
        const auto shown = [&](int64_t size, auto time, auto failure) {
            if (failure != all.failed.end()) return failure->second;
            if (time == all.least.end()) return std::string("-");
            char text[64];
            std::snprintf(text, sizeof text, "%s: %.3f ms", with_commas(size).c_str(), time->second * 1e3);
            return std::string(text);
        };
        if (fa != all.failed.end() || fb != all.failed.end() || !has_a || !has_b) {
            // A case that ran past the limit grew past any bound; one that
            // failed says nothing of the growth.
            const auto past_limit = [&](auto it) {
                return it != all.failed.end() && it->second.rfind("stopped", 0) == 0;
            };
            std::printf("%-34s %28s %28s %8s  %s: %s\n", r.name.c_str(), shown(r.small, a, fa).c_str(),
                        shown(r.large, b, fb).c_str(), "-", r.expected.c_str(),
                        past_limit(fa) || past_limit(fb) ? "NOT met" : "failed");
            continue;
        }
        const double ratio = a->second > 0 ? b->second / a->second : 0;
        std::printf("%-34s %28s %28s %8.2f  (%s; bound %g): %s\n", r.name.c_str(), shown(r.small, a, fa).c_str(),
                    shown(r.large, b, fb).c_str(), ratio,
                    r.expected.c_str(), r.bound, a->second > 0 && ratio <= r.bound ? "met" : "NOT met");
    }
}

}  // namespace kalends::bench
