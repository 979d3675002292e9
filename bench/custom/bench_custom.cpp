// ns per call of zintnx2 and zintck2 on a custom interval whose 10^4 rows are
// the months from 1960 on, beside the same calls on MONTH (the baseline: the
// same intervals computed from the calendar). The host build asks the
// manager for the table on every call; the kernel build's record keeps it
// (qvzintnx2, qvzintck2), which leaves the lookup alone. A table of the
// ratios follows.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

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

    World() : Host(true) {
        if (!scratch.made()) std::abort();
        std::ofstream out(dir / "months.csv");
        out << "BEGIN\n";
        for (int i = 0; i < kRows; ++i) out << zintnx2(month_descriptor(), 0, i) << "\n";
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

class RatioReporter : public kalends::bench::KeptRunsReporter {
protected:
    void record(const Run& r) override { ns_[r.run_name.str()] = r.GetAdjustedRealTime(); }
    void print_table() override {
        std::printf("\n%-8s %-7s %14s %14s %10s\n", "call", "build", "custom ns", "MONTH ns", "ratio");
        for (const char* op : {"INTNX", "INTCK"}) {
            const double m = ns_[std::string(op) + "/MONTH"];
            for (const char* build : {"host", "kernel"}) {
                const double c = ns_[std::string(op) + (build[0] == 'h' ? "/custom" : "/custom-kernel")];
                std::printf("%-8s %-7s %14.1f %14.1f %10.1f\n", op, build, c, m, m > 0 ? c / m : 0.0);
            }
        }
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
    RatioReporter reporter;
    const int status = kalends::bench::run_selected(argc, argv, reporter);
    world = nullptr;
    return status;
}
