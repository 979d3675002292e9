// ns per call of TSTNUM(5, "abc", 2.5) of the test deliverable: through the
// loader (argument checks, ArgumentBlock, result preset, log capture) and as
// a direct call of the implementation with a prepared ArgumentBlock.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kalends_bench/stand_in.h"
#include "kalends_bench/times.h"

namespace {

using kalends::bench::Stand;
using kalends::host::FunctionInfo;
using kalends::host::Value;

Stand& stand() { return kalends::bench::program_stand(false); }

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

}  // namespace

int main(int argc, char** argv) {
    return kalends::bench::run_benchmarks(argc, argv, [](const kalends::bench::TimesReporter& times) {
        const double loader = times.real_ns("BM_LoaderCall"), direct = times.real_ns("BM_DirectCall");
        if (loader > 0 && direct > 0)
            std::printf("loader call %.1f ns, direct call %.1f ns, ratio %.2f\n", loader, direct, loader / direct);
    });
}
