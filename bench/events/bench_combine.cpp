// PROC EVENT over graphs of COMBINE statements, each job in a process of its
// own through `kalends run`: a diamond (each level's two combinations name
// both of the level below, 2^levels paths from the top), a chain (each
// combination names the one below and an event) and a ring (the last names
// the first), and the diamond again with every column written. SHOW prints
// the top's column; the table gives the ratio of the times for 500 and 2,000
// levels, near 4 when the step is linear in the statements. Last, the 32-level diamond with every column written
// (DUMMY OUT=), whose step should take less than a second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "kalends_bench/main.h"
#include "kalends_test/scratch_dir.h"

namespace {

constexpr int kSmall = 500;
constexpr int kLarge = 2000;
constexpr double kRatioBound = 8;  // linear: about 4
constexpr int kDeepDiamond = 32;
constexpr double kDeepDiamondSeconds = 1;

const kalends::test::ScratchDir& scratch() {
    static const kalends::test::ScratchDir dir("kalends-bench-combine");
    return dir;
}

const std::string kSeries = "  SERIES START=2026-03-15 END=2026-04-15 INTERVAL=DAY;\n";

std::string diamond(int levels, const char* rule) {
    std::string text = "  DEFINE c0 DATES=2026-03-20;\n  DEFINE b0 DATES=2026-03-21;\n";
    for (int i = 1; i <= levels; ++i) {
        const std::string below = " (c" + std::to_string(i - 1) + " b" + std::to_string(i - 1) + ")";
        for (const char* side : {"c", "b"})
            text += "  COMBINE " + std::string(side) + std::to_string(i) + below + " RULE=" + rule + ";\n";
    }
    return text;
}

std::string chain(int levels) {
    std::string text = "  DEFINE e DATES=2026-03-20;\n  DEFINE c0 DATES=2026-03-21;\n";
    for (int i = 1; i <= levels; ++i)
        text += "  COMBINE c" + std::to_string(i) + " (c" + std::to_string(i - 1) + " e) RULE=MAX;\n";
    return text;
}

// c1 .. c<levels>, the last naming the first: no column can be made.
std::string ring(int levels) {
    std::string text = "  DEFINE e DATES=2026-03-20;\n";
    for (int i = 1; i <= levels; ++i)
        text += "  COMBINE c" + std::to_string(i) + " (c" + std::to_string(i % levels + 1) + " e);\n";
    return text;
}

struct Shape {
    const char* name;
    std::string (*statements)(int levels);
    const char* top;  // the column SHOW prints: c<levels> or c1
};
const Shape kShapes[] = {
    {"diamond", [](int levels) { return diamond(levels, "MAX"); }, "c"},
    {"chain", chain, "c"},
    {"ring", ring, "c1"},
    // The diamond with every column written (DUMMY OUT=).
    {"diamond-all", [](int levels) { return diamond(levels, "MAX") + "  DUMMY OUT=out.all;\n"; }, "c"},
};

// Wall seconds of `kalends run` on the job, -1 when it failed.
double seconds_of(const std::string& name, const std::string& job) {
    scratch().write(name + ".kal", "LIBRARY out \"" + scratch().string() + "\";\n" + job);
    const std::string command =
        std::string("'") + KALENDS_BIN + "' run '" + scratch().string() + "/" + name + ".kal' >/dev/null 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - t0;
    return status == 0 ? spent.count() : -1;
}

void run_job(benchmark::State& state, const std::string& name, const std::string& job) {
    for (auto _ : state) {
        const double wall = seconds_of(name, job);
        if (wall < 0) {
            state.SkipWithError(("kalends run failed on " + name).c_str());
            break;
        }
        state.SetIterationTime(wall);
    }
}

void BM_Shape(benchmark::State& state, const Shape* shape) {
    const int levels = static_cast<int>(state.range(0));
    const std::string top = std::string(shape->top) == "c" ? "c" + std::to_string(levels) : shape->top;
    run_job(state, std::string(shape->name) + std::to_string(levels),
            "PROC EVENT;\n" + shape->statements(levels) + kSeries + "  SHOW DUMMIES=(" + top + ");\n");
}

void BM_DeepDiamond(benchmark::State& state) {
    run_job(state, "deep", "PROC EVENT;\n" + diamond(kDeepDiamond, "ADD") + "  DUMMY OUT=out.deep;\n" + kSeries +
                               "  SHOW DUMMIES=(c" + std::to_string(kDeepDiamond) + ");\n");
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) seconds_[r.benchmark_name()] =
                    r.real_accumulated_time / static_cast<double>(std::max<benchmark::IterationCount>(r.iterations, 1));
        ConsoleReporter::ReportRuns(runs);
    }
    void print() {
        const auto value = [&](const std::string& prefix) {
            for (const auto& [name, s] : seconds_)
                if (name.rfind(prefix + "/", 0) == 0) return s;
            return 0.0;
        };
        std::printf("\n%-12s %12s %12s %8s\n", "", "500 levels", "2,000 levels", "ratio");
        for (const Shape& s : kShapes) {
            const double small = value(std::string("BM_Shape/") + s.name + "/" + std::to_string(kSmall));
            const double large = value(std::string("BM_Shape/") + s.name + "/" + std::to_string(kLarge));
            if (small <= 0 || large <= 0) continue;
            const double ratio = large / small;
            std::printf("%-12s %9.3f s %9.3f s %8.2f%s\n", s.name, small, large, ratio,
                        ratio > kRatioBound ? "  NOT met" : "");
        }
        std::printf("(linear: about 4; the bound is %.0f)\n", kRatioBound);
        if (const double deep = value("BM_DeepDiamond"); deep > 0)
            std::printf("diamond of %d levels (ADD), every column written: %.3f s (the bound is %.0f s)%s\n",
                        kDeepDiamond, deep, kDeepDiamondSeconds, deep > kDeepDiamondSeconds ? "  NOT met" : "");
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    for (const Shape& s : kShapes)
        benchmark::RegisterBenchmark((std::string("BM_Shape/") + s.name).c_str(), BM_Shape, &s)
            ->Arg(kSmall)
            ->Arg(kLarge)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DeepDiamond", BM_DeepDiamond)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    const int status = kalends::bench::run_selected(argc, argv, reporter);
    if (status == 0) reporter.print();
    return status;
}
