// ns per call of zintnx2 and zintck2 on a custom interval whose 10^4 rows are
// the months from 1960 on, beside the same calls on MONTH (the same intervals
// computed from the calendar) and a branch-free binary search over the same
// rows (the least a lookup in the table costs). The host build finds the
// table its task found before for the same name; the kernel build's record
// keeps it (qvzintnx2, qvzintck2). A table of the ratios follows.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kalends/datasets.h"
#include "kalends/host.h"
#include "kalends/interval.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/kernel_interval.h"
#include "kalends/shell.h"
#include "kalends/standin_kernel.h"
#include "kalends_bench/main.h"
#include "kalends_bench/median_runs.h"
#include "kalends_test/scratch_dir.h"

namespace {

constexpr int kRows = 10000;
constexpr int kInputs = 1024;

struct World : kalends::bench::Host {
    kalends::test::ScratchDir scratch{"kalends-bench"};
    const std::filesystem::path& dir = scratch.path();
    IntervalDescriptor custom{}, month{};
    WideIntervalDescriptor wide{};
    double dates[kInputs] = {};
    std::vector<double> begins;

    World() : Host(true) {
        if (!scratch.made()) std::abort();
        std::ofstream out(dir / "months.csv");
        out << "BEGIN\n";
        for (int i = 0; i < kRows; ++i) begins.push_back(zintnx2(month_descriptor(), 0, i));
        for (double b : begins) out << b << "\n";
        out.close();
        if (!kalends::host::assign_library("b", dir.string()).empty()) std::abort();
        host.set_intervalds("(TABLEMON=B.MONTHS)");
        if (zintstr("TABLEMON", 8, &custom) != 0 || custom.code != kIntCustom || zintstr("MONTH", 5, &month) != 0) std::abort();
        // Both answer the same months.
        if (zintnx2(&custom, 1000, 3) != zintnx2(&month, 1000, 3) || zintnx2(&custom, 290000, 3) != zintnx2(&month, 290000, 3) || zintck2(&custom, 0, 1000) != zintck2(&month, 0, 1000)) {
            std::fprintf(stderr, "bench_custom: the custom months differ from MONTH (%g, %g)\n", zintnx2(&custom, 1000, 3),
                         zintnx2(&month, 1000, 3));
            std::abort();
        }
        // The kernel record of the same interval, through the manager that knows it.
        ExtendedIntervalDescriptor loaded{};
        loaded.interval = custom;
        if (zcustLoad(&custom, &loaded.custom_table) != 0 || loaded.custom_table == nullptr) std::abort();
        wide.code = kIntCustom;
        wide.custom_manager = loaded.custom_table->manager;
        zcintcReleaseRef(loaded.custom_table);
        if (qvzintstr(U"TABLEMON", 8, &wide) != 0 || qvzintnx2(&wide, 1000, 3) != zintnx2(&month, 1000, 3)) std::abort();
        uint32_t x = 12345;
        for (double& d : dates) {
            x = x * 1664525u + 1013904223u;
            d = static_cast<double>(x % 300000u);  // 1960 to about 2781
        }
        // Every input answers as MONTH in both builds.
        for (int i = 0; i < kInputs; ++i) {
            const double a = dates[i], b = dates[(i + 7) & (kInputs - 1)];
            const double m = zintnx2(&month, a, 3), c = zintck2(&month, a, b);
            if (zintnx2(&custom, a, 3) != m || qvzintnx2(&wide, a, 3) != m || zintck2(&custom, a, b) != c ||
                qvzintck2(&wide, a, b) != c) {
                std::fprintf(stderr, "bench_custom: the custom months differ from MONTH at %g\n", a);
                std::abort();
            }
        }
    }
    ~World() {
        if (wide.custom_table != nullptr) wide.custom_table->release(wide.custom_table);
        host.end_task();
    }
    static const IntervalDescriptor* month_descriptor() {
        static IntervalDescriptor d = [] {
            IntervalDescriptor m{};
            zintstr("MONTH", 5, &m);
            return m;
        }();
        return &d;
    }
};

World* world = nullptr;

// Steps (INTNX) or counts (INTCK) over the dates with either build's entry.
template <auto Step, class D>
void run_intnx(benchmark::State& state, const D* d) {
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Step(d, world->dates[i], 3));
        i = (i + 1) & (kInputs - 1);
    }
}
template <auto Count, class D>
void run_intck(benchmark::State& state, const D* d) {
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Count(d, world->dates[i], world->dates[(i + 7) & (kInputs - 1)]));
        i = (i + 1) & (kInputs - 1);
    }
}

// The anchor: the row holding the date by a search without branches on the
// data, then the BEGIN three rows on (INTNX) or the rows between (INTCK).
int64_t row_of(double x) {
    const double* b = world->begins.data();
    const double* at = b;
    int64_t length = static_cast<int64_t>(world->begins.size());
    while (length > 1) {
        const int64_t half = length / 2;
        at = at[half] <= x ? at + half : at;
        length -= half;
    }
    return at - b;
}
void run_search_intnx(benchmark::State& state) {
    int i = 0;
    const int64_t n = static_cast<int64_t>(world->begins.size());
    for (auto _ : state) {
        const int64_t r = row_of(world->dates[i]) + 3;
        benchmark::DoNotOptimize(r < n ? world->begins[static_cast<std::size_t>(r)] : 0.0);
        i = (i + 1) & (kInputs - 1);
    }
}
void run_search_intck(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(row_of(world->dates[(i + 7) & (kInputs - 1)]) - row_of(world->dates[i]));
        i = (i + 1) & (kInputs - 1);
    }
}

class RatioReporter : public kalends::bench::KeptRunsReporter {
protected:
    // Time on the core: on a busy machine the wall clock also holds the waits for it.
    void record(const Run& r) override { ns_[r.run_name.str()] = r.GetAdjustedCPUTime(); }
    void print_table() override {
        std::printf("\n%-8s %-7s %10s %10s %10s %8s %8s\n", "call", "build", "custom ns", "MONTH ns", "search ns",
                    "/MONTH", "/search");
        for (const char* op : {"INTNX", "INTCK"}) {
            const double m = ns_[std::string(op) + "/MONTH"];
            const double b = ns_[std::string(op) + "/search"];
            for (const char* build : {"host", "kernel"}) {
                const double c = ns_[std::string(op) + (build[0] == 'h' ? "/custom" : "/custom-kernel")];
                std::printf("%-8s %-7s %10.1f %10.1f %10.1f %8.1f %8.1f\n", op, build, c, m, b, m > 0 ? c / m : 0.0,
                            b > 0 ? c / b : 0.0);
            }
        }
        std::printf("goal: /search <= 4 in both builds\n");
    }

private:
    std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
    World w;
    world = &w;
    benchmark::RegisterBenchmark("INTNX/custom", run_intnx<zintnx2, IntervalDescriptor>, &w.custom);
    benchmark::RegisterBenchmark("INTNX/MONTH", run_intnx<zintnx2, IntervalDescriptor>, &w.month);
    benchmark::RegisterBenchmark("INTNX/custom-kernel", run_intnx<qvzintnx2, WideIntervalDescriptor>, &w.wide);
    benchmark::RegisterBenchmark("INTCK/custom", run_intck<zintck2, IntervalDescriptor>, &w.custom);
    benchmark::RegisterBenchmark("INTCK/custom-kernel", run_intck<qvzintck2, WideIntervalDescriptor>, &w.wide);
    benchmark::RegisterBenchmark("INTCK/MONTH", run_intck<zintck2, IntervalDescriptor>, &w.month);
    benchmark::RegisterBenchmark("INTNX/search", run_search_intnx);
    benchmark::RegisterBenchmark("INTCK/search", run_search_intck);
    RatioReporter reporter;
    const int status = kalends::bench::run_selected(argc, argv, reporter);
    world = nullptr;
    return status;
}
