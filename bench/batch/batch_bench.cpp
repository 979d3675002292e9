// Calls per second of kalends call --batch, end to end on one core: INTNX
// lines (MONTH, QTR, YEAR, WEEK and DAY, steps -50..50) read from a file,
// split, looked up, read, called through the calling convention and written
// to /dev/null. Beside it the engine's own cost of the same calls: zintnx2
// on descriptors parsed once, and with the name parsed on every call.

#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "batch.h"
#include "caller.h"
#include "catalogue.h"
#include "kalends/interval.h"
#include "kalends_bench/command.h"
#include "kalends_bench/stand_in.h"
#include "kalends_bench/times.h"
#include "own_functions.h"
#include "text.h"

namespace {

using kalends::bench::fail;
using kalends::bench::Stand;

constexpr int kLines = 4096;
constexpr const char* kIntervals[] = {"MONTH", "QTR", "YEAR", "WEEK", "DAY"};

struct Call {
    int interval;
    double start;
    double steps;
};

const std::vector<Call>& calls() {
    static const std::vector<Call> all = [] {
        std::mt19937 random(20261214);
        std::uniform_int_distribution<int> interval(0, 4), day(-40000, 40000), steps(-50, 50);
        std::vector<Call> out;
        for (int i = 0; i < kLines; ++i) out.push_back({interval(random), double(day(random)), double(steps(random))});
        return out;
    }();
    return all;
}

// The calls as batch lines, starts as day counts or as ISO dates.
std::string batch_text(bool dates) {
    std::string text;
    for (const Call& c : calls()) {
        text += "INTNX ";
        text += kIntervals[c.interval];
        text += ' ';
        text += dates ? *kalends::cli::format_date(c.start) : kalends::cli::format_number(c.start);
        text += ' ';
        text += kalends::cli::format_number(c.steps);
        text += '\n';
    }
    return text;
}

using kalends::bench::Command;

Command& command() {
    static auto* c = new Command(KALENDS_PLUGINS);
    return *c;
}

void run_batch(benchmark::State& state, bool dates) { command().run_batch(state, batch_text(dates), kLines); }

void BM_BatchDayCounts(benchmark::State& state) { run_batch(state, false); }
BENCHMARK(BM_BatchDayCounts);

void BM_BatchDates(benchmark::State& state) { run_batch(state, true); }
BENCHMARK(BM_BatchDates);

void BM_EngineParsedOnce(benchmark::State& state) {
    command();
    IntervalDescriptor d[5];
    for (int i = 0; i < 5; ++i)
        if (zintstr(kIntervals[i], static_cast<int32_t>(std::strlen(kIntervals[i])), &d[i]) != kNameOk)
            fail("cannot parse an interval name");
    for (auto _ : state)
        for (const Call& c : calls()) benchmark::DoNotOptimize(zintnx2(&d[c.interval], c.start, c.steps));
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_EngineParsedOnce);

void BM_EngineParsedEachCall(benchmark::State& state) {
    command();
    for (auto _ : state)
        for (const Call& c : calls()) {
            IntervalDescriptor d{};
            const char* name = kIntervals[c.interval];
            zintstr(name, static_cast<int32_t>(std::strlen(name)), &d);
            benchmark::DoNotOptimize(zintnx2(&d, c.start, c.steps));
        }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_EngineParsedEachCall);

// Calls per second of the batch and ns per call of each, on one core.
void print(const kalends::bench::TimesReporter& times) {
    const double once = times.cpu_ns("BM_EngineParsedOnce") / kLines;
    const double each = times.cpu_ns("BM_EngineParsedEachCall") / kLines;
    for (const char* name : {"BM_BatchDayCounts", "BM_BatchDates"}) {
        const double batch = times.cpu_ns(name) / kLines;
        if (batch <= 0 || once <= 0 || each <= 0) continue;
        std::printf("%s: %.2f million calls/s (%.1f ns per call; goal 5 million/s); engine %.1f ns per call "
                    "(%.1f ns parsing the name each call): batch/engine %.1fx\n",
                    name, 1e3 / batch, batch, once, each, batch / once);
    }
}

}  // namespace

int main(int argc, char** argv) { return kalends::bench::run_benchmarks(argc, argv, print); }
