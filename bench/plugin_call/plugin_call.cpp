// ns per call of TSTNUM(5, "abc", 2.5) of the test deliverable: through the
// loader (argument checks, ArgumentBlock, result preset, log capture) and as
// a direct call of the implementation with a prepared ArgumentBlock.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kalends_bench/stand_in.h"

namespace {

using kalends::bench::Stand;
using kalends::host::FunctionInfo;
using kalends::host::Value;

Stand& stand() {
    static auto* s = new Stand(false);
    return *s;
}

const FunctionInfo& tstnum() { return stand().function(KALENDS_TEST_PLUGIN, "TSTNUM"); }

const std::vector<Value> kArgs{5.0, std::string("abc"), 2.5};

void BM_LoaderCall(benchmark::State& state) {
    kalends::host::StandIn& host = stand().host;
    const FunctionInfo& fn = tstnum();
    std::string error;
    for (auto _ : state) {
        auto r = kalends::host::call(host, fn, kArgs, 200, &error);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_LoaderCall);

void BM_DirectCall(benchmark::State& state) {
    kalends::bench::Block block(kArgs);
    const auto impl = reinterpret_cast<NumericImpl>(tstnum().impl);
    double result = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(impl(block.get(), &result));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DirectCall);

// Remembers ns per iteration of each benchmark to print their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                ns_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratio() const {
        auto loader = ns_.find("BM_LoaderCall"), direct = ns_.find("BM_DirectCall");
        if (loader == ns_.end() || direct == ns_.end() || direct->second <= 0) return;
        std::printf("loader call %.1f ns, direct call %.1f ns, ratio %.2f\n", loader->second, direct->second,
                    loader->second / direct->second);
    }

private:
    std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio();
    benchmark::Shutdown();
    return 0;
}
