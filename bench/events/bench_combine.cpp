// PROC EVENT over graphs of COMBINE statements, each job in a process of its
// own through `kalends run`: a diamond (each level's two combinations name
// both of the level below, 2^levels paths from the top), a chain (each
// combination names the one below and an event) and a ring (the last names
// the first), and the diamond again with every column written. SHOW prints
// the top's column. Each shape is a growth row (see growth.h) over 2,000 and
// 8,000 levels, near 4 when the step is linear in the statements. Last, the
// 32-level diamond with every column written (DUMMY OUT=), whose step should
// take less than a second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "kalends_bench/main.h"
#include "kalends_bench/times.h"
#include "kalends_test/scratch_dir.h"

namespace {

constexpr int kSmall = 2000;
constexpr int kLarge = 8000;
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

// The command that runs the job, written to the scratch folder.
std::string command_of(const std::string& name, const std::string& job) {
    scratch().write(name + ".kal", "LIBRARY out \"" + scratch().string() + "\";\n" + job);
    return std::string("'") + KALENDS_BIN + "' run '" + scratch().string() + "/" + name + ".kal' >/dev/null 2>&1";
}

// A run runs the shape's job of the given levels.
kalends::bench::Once shape_job(const Shape& shape, int64_t levels) {
    const int n = static_cast<int>(levels);
    const std::string top = std::string(shape.top) == "c" ? "c" + std::to_string(n) : shape.top;
    const std::string command = command_of(std::string(shape.name) + std::to_string(n),
                                           "PROC EVENT;\n" + shape.statements(n) + kSeries + "  SHOW DUMMIES=(" + top + ");\n");
    return [command] { return std::system(command.c_str()) == 0; };
}

void BM_DeepDiamond(benchmark::State& state) {
    const std::string command = command_of("deep", "PROC EVENT;\n" + diamond(kDeepDiamond, "ADD") + "  DUMMY OUT=out.deep;\n" +
                                                       kSeries + "  SHOW DUMMIES=(c" + std::to_string(kDeepDiamond) + ");\n");
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("kalends run failed on the deep diamond");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

}  // namespace

int main(int argc, char** argv) {
    scratch();  // made (and removed at the end) by this process, not by a case's
    for (const Shape& s : kShapes)
        kalends::bench::add_growth({std::string("COMBINE ") + s.name, kSmall, kLarge, kRatioBound, "linear: 4",
                                    [&s](int64_t levels) { return shape_job(s, levels); }});
    benchmark::RegisterBenchmark("BM_DeepDiamond", BM_DeepDiamond)->UseManualTime()->Iterations(1);
    return kalends::bench::run_benchmarks(argc, argv, [](const kalends::bench::TimesReporter& times) {
        if (const double deep = times.real_ns("BM_DeepDiamond/iterations:1/manual_time") / 1e9; deep > 0)
            std::printf("diamond of %d levels (ADD), every column written: %.3f s (the bound is %.0f s): %s\n",
                        kDeepDiamond, deep, kDeepDiamondSeconds, deep > kDeepDiamondSeconds ? "NOT met" : "met");
    });
}
