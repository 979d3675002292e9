// PROC EVENT writing the dummy data set of 100 events over a daily series of
// 10^5 and 10^6 rows, the whole step through `kalends run`, in cells (dummy
// values) per second; beside it Python's csv writer writing a file of the
// same shape (one row per day: the time ID and 100 values). The step over
// the two sizes is also a growth row (see growth.h): within 15 times for ten
// times the rows.
#include <sys/resource.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "kalends_bench/main.h"
#include "kalends_test/scratch_dir.h"

namespace {

constexpr int kEvents = 100;
constexpr long long kSizes[] = {100000, 1000000};

const kalends::test::ScratchDir& scratch() {
    static const kalends::test::ScratchDir dir("kalends-bench-dummy-step");
    return dir;
}

// The job: events E1 .. E100, each on four days spread over the series from
// 1 January 1960, and their dummy data set.
std::string job(long long rows) {
    std::string text = "LIBRARY out \"" + scratch().string() + "\";\nPROC EVENT;\n";
    for (int e = 1; e <= kEvents; ++e) {
        text += "  DEFINE E" + std::to_string(e) + " DATES=(";
        for (int k = 0; k < 4; ++k) text += (k > 0 ? " " : "") + std::to_string(1 + (k * rows / 4 + e) % rows);
        text += ");\n";
    }
    text += "  DUMMY OUT=out.dummies" + std::to_string(rows) + ";\n";
    text += "  SERIES START=0 END=" + std::to_string(rows - 1) + " INTERVAL=DAY;\nRUN;\n";
    return text;
}

constexpr const char* kPython = R"(import csv, sys, datetime
rows, path = int(sys.argv[1]), sys.argv[2]
events = 100
marks = {}
for e in range(1, events + 1):
    for k in range(4):
        marks.setdefault((k * rows // 4 + e) % rows, []).append(e - 1)
day = datetime.date(1960, 1, 1)
with open(path, 'w', newline='') as f:
    w = csv.writer(f)
    w.writerow(['_TIMEID_'] + ['E%d' % e for e in range(1, events + 1)])
    for i in range(rows):
        row = [0] * events
        for e in marks.get(i, ()):
            row[e] = 1
        w.writerow([(day + datetime.timedelta(days=i)).isoformat()] + row)
)";

// User and system seconds of the children that ended so far.
std::pair<double, double> children_cpu() {
    rusage u{};
    if (::getrusage(RUSAGE_CHILDREN, &u) != 0) return {0, 0};
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return {s(u.ru_utime), s(u.ru_stime)};
}

// Wall seconds of the command, -1 when it failed; its user and system
// seconds go to user and system.
double seconds(const std::string& command, double* user, double* system) {
    const auto before = children_cpu();
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - t0;
    const auto after = children_cpu();
    *user = after.first - before.first;
    *system = after.second - before.second;
    return status == 0 ? spent.count() : -1;
}

// Wall time is the iteration's time; the cells per user-CPU second and the
// system seconds are counters (on a busy machine the wall clock also holds
// the waits for the core and for the disk).
void run_timed(benchmark::State& state, const std::string& command, long long rows) {
    double user = 0, system = 0;
    for (auto _ : state) {
        double u = 0, s = 0;
        const double wall = seconds(command, &u, &s);
        if (wall < 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
        state.SetIterationTime(wall);
        user += u;
        system += s;
    }
    const double cells = static_cast<double>(state.iterations() * rows * kEvents);
    state.SetItemsProcessed(state.iterations() * rows * kEvents);
    state.counters["user_cells/s"] = user > 0 ? cells / user : 0.0;
    state.counters["sys_s"] = system / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The command that runs the step over the rows, its job written.
std::string step_command(long long rows) {
    const std::string path = scratch().string() + "/job" + std::to_string(rows) + ".kal";
    scratch().write("job" + std::to_string(rows) + ".kal", job(rows));
    return std::string("'") + KALENDS_BIN + "' run '" + path + "' >/dev/null";
}

void BM_Step(benchmark::State& state) { run_timed(state, step_command(state.range(0)), state.range(0)); }

void BM_PythonCsv(benchmark::State& state) {
    const long long rows = state.range(0);
    scratch().write("anchor.py", kPython);
    const std::string dir = scratch().string();
    run_timed(state, "python3 '" + dir + "/anchor.py' " + std::to_string(rows) + " '" + dir + "/anchor.csv' 2>/dev/null", rows);
}

BENCHMARK(BM_Step)->Arg(kSizes[0])->Arg(kSizes[1])->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PythonCsv)->Arg(kSizes[0])->Arg(kSizes[1])->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Cells per second of every run, then the rates side by side.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            for (const char* counter : {"items_per_second", "user_cells/s", "sys_s"}) {
                const auto it = r.counters.find(counter);
                if (it != r.counters.end()) value_[r.benchmark_name() + " " + counter] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void print() {
        const auto value = [&](const std::string& bench, long long rows, const char* counter) {
            const auto it = value_.find(bench + "/" + std::to_string(rows) + "/iterations:1/manual_time " + counter);
            return it != value_.end() ? it->second : 0.0;
        };
        for (long long rows : kSizes) {
            const double step = value("BM_Step", rows, "items_per_second");
            const double python = value("BM_PythonCsv", rows, "items_per_second");
            std::printf("%8lld rows x %d events: the step %.3g cells/s, Python's csv writer %.3g cells/s (%.2fx); "
                        "per user-CPU second: the step %.3g, Python %.3g (%.2fx); the step's system time %.2f s\n",
                        rows, kEvents, step, python, python > 0 ? step / python : 0.0, value("BM_Step", rows, "user_cells/s"),
                        value("BM_PythonCsv", rows, "user_cells/s"),
                        value("BM_PythonCsv", rows, "user_cells/s") > 0
                            ? value("BM_Step", rows, "user_cells/s") / value("BM_PythonCsv", rows, "user_cells/s")
                            : 0.0,
                        value("BM_Step", rows, "sys_s"));
        }
    }

private:
    std::map<std::string, double> value_;
};

}  // namespace

int main(int argc, char** argv) {
    scratch();  // made (and removed at the end) by this process, not by a growth case's
    kalends::bench::add_growth({"DUMMY step (rows)", kSizes[0], kSizes[1], 15, "linear: 10", [](int64_t rows) {
                                    const std::string command = step_command(rows);
                                    return [command] { return std::system(command.c_str()) == 0; };
                                }});
    RateReporter reporter;
    const int status = kalends::bench::run_selected(argc, argv, reporter);
    if (status == 0) reporter.print();
    return status;
}
