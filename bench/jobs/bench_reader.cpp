// Reading a job whose one statement lists n names (ACCUMULATE VAR=, COMBINE
// members, SELECT, SERIES COPY=), and running an EVENT step that defines n
// events and combines or selects all of them, for n = 5,000 and 20,000, in
// names per second; the table after the runs gives the ratio of the two times
// for each, which stays near 4 (the ratio of the sizes) when reading and
// running are linear in the names, and says whether it is within its bound.
// Each case runs in a process of its own, forked before any case ran, with a
// host of its own: after a warm-up run the least of a few timed runs counts,
// so that no earlier case (its memory, its host's state) weighs on it.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>

#include <benchmark/benchmark.h>

#include "kalends/jobs/event_procedures.h"
#include "kalends/jobs/host_datasets.h"
#include "kalends/jobs/job.h"
#include "kalends/jobs/timeid_procedures.h"
#include "kalends_bench/main.h"
#include "kalends_bench/median_runs.h"

namespace {

constexpr int kSmall = 5000;
constexpr int kLarge = 20000;
// The largest ratio of the two times taken as linear.
constexpr double kBound = 8;

struct Shape {
    const char* name;
    const char* before;  // the job up to the list
    const char* after;   // and after it
};
constexpr Shape kShapes[] = {
    {"ACCUMULATE/VAR", "PROC ACCUMULATE DATA=lib.sales ID=date METHOD=SUM OUT=lib.o VAR=(", ");\n"},
    {"COMBINE/members", "PROC EVENT;\nCOMBINE c (", ");\n"},
    {"SELECT/names", "PROC EVENT;\nSELECT (", ");\n"},
    {"SERIES/COPY", "PROC EVENT;\nSERIES DATA=lib.sales ID=date COPY=(", ");\n"},
};

std::string job(const Shape& shape, int names) {
    std::string text = shape.before;
    for (int i = 0; i < names; ++i) text += "name" + std::to_string(i) + (i + 1 < names ? " " : "");
    return text + shape.after;
}

// EVENT steps: n events defined, then one statement listing all of them.
constexpr Shape kSteps[] = {
    {"EVENT step/COMBINE", "COMBINE c (", ");\n"},
    {"EVENT step/SELECT", "SELECT (", ");\n"},
};

std::string step_job(const Shape& shape, int names) {
    std::string text = "PROC EVENT;\n";
    for (int i = 0; i < names; ++i) text += "DEFINE name" + std::to_string(i) + " DATES=2026-01-01;\n";
    return text + job(shape, names);
}

struct World : kalends::bench::Host {
    std::FILE* out = nullptr;
    kalends::jobs::Registry registry;

    World() : Host(false) {
        out = std::tmpfile();
        if (out == nullptr) std::abort();
        kalends::jobs::add_timeid_procedures(registry, out, out);
        kalends::jobs::add_event_procedures(registry, out, out);
    }
    ~World() {
        std::fclose(out);
        host.end_task();
    }
};

// The timed runs after the warm-up, the least of which counts: at least
// kLeastRuns, more while they take less than kTimedSeconds together (short
// cases get many, which a busy machine's pauses cannot all hit).
constexpr int kLeastRuns = 3;
constexpr int kMostRuns = 100;
constexpr double kTimedSeconds = 0.5;

// Runs make_run in a child process: it sets up a fresh World and returns the
// run to time (false from the run: it failed, with *error). The least of
// the timed runs after one warm-up, in seconds; a negative number when the
// child failed.
double least_seconds_in_child(const std::function<std::function<bool(World&)>(World&, std::string*)>& make_run,
                              std::string* error) {
    int fds[2];
    if (::pipe(fds) != 0) {
        *error = "no pipe";
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        *error = "no fork";
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(fds[0]);
        double least = -1;
        {
            World w;
            std::string why;
            const std::function<bool(World&)> once = make_run(w, &why);
            if (once && once(w)) {
                double total = 0;
                for (int i = 0; i < kMostRuns && (i < kLeastRuns || total < kTimedSeconds); ++i) {
                    const auto start = std::chrono::steady_clock::now();
                    if (!once(w)) {
                        least = -1;
                        break;
                    }
                    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    least = least < 0 ? s : std::min(least, s);
                    total += s;
                }
            }
        }
        const bool written = ::write(fds[1], &least, sizeof least) == static_cast<ssize_t>(sizeof least);
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    double least = -1;
    const bool read = ::read(fds[0], &least, sizeof least) == static_cast<ssize_t>(sizeof least);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || least < 0) {
        *error = "the case failed in its process";
        return -1;
    }
    return least;
}

void measure(benchmark::State& state, int names,
             const std::function<std::function<bool(World&)>(World&, std::string*)>& make_run) {
    for (auto _ : state) {
        std::string error;
        const double seconds = least_seconds_in_child(make_run, &error);
        if (seconds < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * names);
}

void read_names(benchmark::State& state, const Shape* shape) {
    const int names = static_cast<int>(state.range(0));
    const std::string text = job(*shape, names);
    measure(state, names, [&](World&, std::string*) {
        return [&text](World& w) {
            kalends::jobs::Job job;
            if (kalends::jobs::read_job(text, "bench.kal", w.registry, &job)) return false;
            benchmark::DoNotOptimize(job.entries.data());
            return true;
        };
    });
}

void run_step(benchmark::State& state, const Shape* shape) {
    const int names = static_cast<int>(state.range(0));
    const std::string text = step_job(*shape, names);
    measure(state, names, [&](World& w, std::string*) -> std::function<bool(World&)> {
        auto job = std::make_shared<kalends::jobs::Job>();
        if (kalends::jobs::read_job(text, "bench.kal", w.registry, job.get())) return nullptr;
        auto datasets = std::make_shared<kalends::jobs::HostDataSets>();
        return [job, datasets](World& world) {
            const bool ran = kalends::jobs::run_job(*job, *datasets, world.out) == 0;
            world.host.clear_log();  // the printed selection
            std::rewind(world.out);
            return ran;
        };
    });
}

class RatioReporter : public kalends::bench::KeptRunsReporter {
protected:
    // By name and size (the name's other parts, iterations and manual time, left out).
    void record(const Run& r) override {
        seconds_[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
    }
    void print_table() override {
        std::printf("\n%-18s %14s %14s %8s\n", "", "5,000 names", "20,000 names", "ratio");
        const auto rows = [&](std::span<const Shape> shapes) {
            for (const Shape& s : shapes) {
                const double small = seconds_[std::string(s.name) + "/" + std::to_string(kSmall)];
                const double large = seconds_[std::string(s.name) + "/" + std::to_string(kLarge)];
                if (small <= 0 && large <= 0) continue;  // not selected
                const double ratio = small > 0 ? large / small : 0.0;
                std::printf("%-18s %11.3f ms %11.3f ms %8.2f  %s\n", s.name, small, large, ratio,
                            small > 0 && large > 0 ? (ratio <= kBound ? "met" : "NOT met") : "");
            }
        };
        rows(kShapes);
        rows(kSteps);
        std::printf("(linear: about 4; the bound is %g)\n", kBound);
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    // Each case sets up its host in the process it runs in.
    for (const Shape& s : kShapes)
        benchmark::RegisterBenchmark(s.name, read_names, &s)
            ->Arg(kSmall)
            ->Arg(kLarge)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    for (const Shape& s : kSteps)
        benchmark::RegisterBenchmark(s.name, run_step, &s)
            ->Arg(kSmall)
            ->Arg(kLarge)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    RatioReporter reporter;
    return kalends::bench::run_selected(argc, argv, reporter);
}
