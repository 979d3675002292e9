// ns per call of HOLIDAY, HOLIDAYCOUNT and HOLIDAYCK of qebholid: through the
// loader, as a direct call of the implementation with a prepared
// ArgumentBlock, and as the engine work alone (the kernel holiday rule that
// answers it, called directly).
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kalends_bench/stand_in.h"

namespace {

using kalends::bench::Stand;
using kalends::host::FunctionInfo;
using kalends::host::Value;

using HolidayRule = double (*)(uint32_t code, double year);

// Rule code passed to qvzholidat in the engine-only HOLIDAY and HOLIDAYCK rows.
constexpr uint32_t kChristmas = 24;
constexpr double kYear = 2024;
// 25 December 2024 and 1 January 2020 .. 31 December 2024 as day counts.
constexpr double kChristmasDay = 23735;
constexpr double kRangeStart = 21915;
constexpr double kRangeEnd = 23741;

// Every function and deliverable lookup below goes through this one stand.
Stand& stand() { return kalends::bench::program_stand(true); }

const FunctionInfo& function(const char* name) { return stand().function(KALENDS_HOLID, name); }

// The kernel holiday rule the deliverable carries.
HolidayRule rule() {
    // The symbol is looked up once, on the first call; if it is missing, fail is called.
    static const HolidayRule r = [] {
        const auto found = reinterpret_cast<HolidayRule>(stand().deliverable(KALENDS_HOLID).symbol("qvzholidat"));
        if (found == nullptr) kalends::bench::fail("qebholid does not export qvzholidat");
        return found;
    }();
    return r;
}

// The full path: each iteration calls kalends::host::call with the Value arguments. The error
// string is created once, outside the timed loop.
void loader_call(benchmark::State& state, const char* name, const std::vector<Value>& args) {
    kalends::host::StandIn& host = stand().host;
    const FunctionInfo& fn = function(name);
    std::string error;
    for (auto _ : state) {
        auto r = kalends::host::call(host, fn, args, 64, &error);
        benchmark::DoNotOptimize(r);
    }
}

void direct_call(benchmark::State& state, const char* name, const std::vector<Value>& args) {
    // The ArgumentBlock is built before timing starts, so only the call into the implementation is
    // measured.
    kalends::bench::Block block(args);
    const auto impl = reinterpret_cast<NumericImpl>(function(name).impl);
    double result = 0;
    for (auto _ : state) {
        // Both the return code and the result written through the pointer are kept from being
        // optimised away.
        benchmark::DoNotOptimize(impl(block.get(), &result));
        benchmark::DoNotOptimize(result);
    }
}

void BM_HolidayLoader(benchmark::State& state) { loader_call(state, "HOLIDAY", {"CHRISTMAS", kYear}); }
void BM_HolidayDirect(benchmark::State& state) { direct_call(state, "HOLIDAY", {"CHRISTMAS", kYear}); }
void BM_HolidayEngine(benchmark::State& state) {
    const HolidayRule r = rule();
    // The engine-only cost: the resolved rule called with a code and a year, without any argument
    // handling.
    for (auto _ : state) benchmark::DoNotOptimize(r(kChristmas, kYear));
}

// HOLIDAY through the calling convention (prepared ArgumentBlock, direct
// call) for each kind of rule, and for a mix of all 25 names; the counter
// calls/s is the figure to hold against 5 million per second.
const char* const kAllHolidays[] = {
    "EASTER", "THANKSGIVING", "BOXING", "CANADA", "CHRISTMAS", "FATHERS", "HALLOWEEN", "USINDEPENDENCE",
    "LABOR", "MEMORIAL", "MOTHERS", "NEWYEAR", "THANKSGIVINGCANADA", "VALENTINES", "VICTORIA",
    "CANADAOBSERVED", "MLK", "USPRESIDENTS", "VETERANS", "VETERANSUSG", "VETERANSUSPS", "COLUMBUS",
    "JUNETEENTH", "JUNETEENTHUSG", "JUNETEENTHUSPS"};

void holiday_kind(benchmark::State& state, std::vector<const char*> names) {
    // One prepared block per name, all built before timing starts.
    std::vector<std::unique_ptr<kalends::bench::Block>> blocks;
    for (const char* name : names)
        blocks.push_back(std::make_unique<kalends::bench::Block>(std::vector<Value>{name, kYear}));
    const auto impl = reinterpret_cast<NumericImpl>(function("HOLIDAY").impl);
    double result = 0;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(impl(blocks[i]->get(), &result));
        benchmark::DoNotOptimize(result);
        // Round robin over the names, so a mix measures each rule in turn rather than the same one
        // repeatedly.
        if (++i == blocks.size()) i = 0;
    }
    // kIsRate divides the iteration count by the elapsed time, giving calls per second.
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_HolidayEaster(benchmark::State& state) { holiday_kind(state, {"EASTER"}); }
void BM_HolidayNthWeekday(benchmark::State& state) {
    holiday_kind(state, {"THANKSGIVING", "LABOR", "MEMORIAL", "MLK", "COLUMBUS"});
}
void BM_HolidayFixed(benchmark::State& state) { holiday_kind(state, {"CHRISTMAS", "NEWYEAR", "VETERANS", "JUNETEENTH"}); }
void BM_HolidayMixOf25(benchmark::State& state) {
    holiday_kind(state, std::vector<const char*>(std::begin(kAllHolidays), std::end(kAllHolidays)));
}

void BM_HolidayCountLoader(benchmark::State& state) { loader_call(state, "HOLIDAYCOUNT", {kChristmasDay}); }
void BM_HolidayCountDirect(benchmark::State& state) { direct_call(state, "HOLIDAYCOUNT", {kChristmasDay}); }
// Every rule once for the year of the date.
void BM_HolidayCountEngine(benchmark::State& state) {
    const HolidayRule r = rule();
    for (auto _ : state) {
        int count = 0;
        // Codes 20 through 44 make 25 rule calls per iteration, and each result equal to the date
        // adds one to the count.
        for (uint32_t code = 20; code <= 44; ++code) count += r(code, kYear) == kChristmasDay;
        benchmark::DoNotOptimize(count);
    }
}

void BM_HolidayCkLoader(benchmark::State& state) {
    loader_call(state, "HOLIDAYCK", {"CHRISTMAS", kRangeStart, kRangeEnd});
}
void BM_HolidayCkDirect(benchmark::State& state) {
    direct_call(state, "HOLIDAYCK", {"CHRISTMAS", kRangeStart, kRangeEnd});
}
// The rule once per year of the range.
void BM_HolidayCkEngine(benchmark::State& state) {
    const HolidayRule r = rule();
    for (auto _ : state) {
        int count = 0;
        // Five years with one rule call each; the inclusive comparison counts the dates that fall
        // inside the range.
        for (double y = 2020; y <= 2024; ++y) {
            const double d = r(kChristmas, y);
            count += kRangeStart <= d && d <= kRangeEnd;
        }
        benchmark::DoNotOptimize(count);
    }
}

BENCHMARK(BM_HolidayLoader);
BENCHMARK(BM_HolidayDirect);
BENCHMARK(BM_HolidayEngine);
BENCHMARK(BM_HolidayEaster);
BENCHMARK(BM_HolidayNthWeekday);
BENCHMARK(BM_HolidayFixed);
BENCHMARK(BM_HolidayMixOf25);
BENCHMARK(BM_HolidayCountLoader);
BENCHMARK(BM_HolidayCountDirect);
BENCHMARK(BM_HolidayCountEngine);
BENCHMARK(BM_HolidayCkLoader);
BENCHMARK(BM_HolidayCkDirect);
BENCHMARK(BM_HolidayCkEngine);

}  // namespace

int main(int argc, char** argv) {
    // The console reporter prints the rows of whichever benchmarks run_selected runs from the
    // command line.
    benchmark::ConsoleReporter reporter;
    return kalends::bench::run_selected(argc, argv, reporter);
}
