// ns per call of TSTNUM(5, "abc", 2.5) of the test deliverable: through the
// loader (argument checks, ArgumentBlock, result preset, log capture) and as
// a direct call of the implementation with a prepared ArgumentBlock.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kalends/host.h"
#include "kalends/loader.h"
#include "kalends/shell.h"

namespace {

using kalends::host::Deliverable;
using kalends::host::FunctionInfo;
using kalends::host::StandIn;
using kalends::host::Value;

struct Setup {
    StandIn host;
    std::unique_ptr<Deliverable> deliverable;
    const FunctionInfo* fn = nullptr;
};

Setup& setup() {
    static Setup* s = [] {
        auto* s = new Setup;
        v_global_gcb_anchor = s->host.control_block();
        v_global_pidb_anchor = s->host.pidb_anchor();
        std::string error;
        s->deliverable = Deliverable::open(KALENDS_TEST_PLUGIN, s->host, &error);
        if (!s->deliverable) {
            std::fprintf(stderr, "cannot load the test deliverable: %s\n", error.c_str());
            std::exit(1);
        }
        s->fn = s->deliverable->find("TSTNUM");
        if (!s->fn) {
            std::fprintf(stderr, "the test deliverable has no TSTNUM\n");
            std::exit(1);
        }
        return s;
    }();
    return *s;
}

void BM_LoaderCall(benchmark::State& state) {
    Setup& s = setup();
    const std::vector<Value> args{5.0, std::string("abc"), 2.5};
    std::string error;
    for (auto _ : state) {
        auto r = kalends::host::call(s.host, *s.fn, args, 200, &error);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_LoaderCall);

void BM_DirectCall(benchmark::State& state) {
    Setup& s = setup();
    // Room for the block header and three slots.
    alignas(ArgumentBlock) unsigned char storage[40 + 3 * sizeof(ArgumentSlot)] = {};
    auto* block = reinterpret_cast<ArgumentBlock*>(storage);
    double n = 5.0, extra = 2.5;
    char text[] = {'a', 'b', 'c'};
    CharValue word{3, 3, text};
    block->count = 3;
    kalends::arg_slot(block, 0)->type = 1;
    kalends::arg_slot(block, 0)->value = &n;
    kalends::arg_slot(block, 1)->type = 2;
    kalends::arg_slot(block, 1)->value = &word;
    kalends::arg_slot(block, 2)->type = 1;
    kalends::arg_slot(block, 2)->value = &extra;
    const auto impl = reinterpret_cast<NumericImpl>(s.fn->impl);
    double result = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(impl(block, &result));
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
