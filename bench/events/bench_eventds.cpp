// HOLIDAY in EVENTDS mode 2 over an event data set of 100 DATEKEY rows:
// calls per second through kalends call --batch and through the calling
// convention. Every call builds its datekey list (opens and reads the data
// set, makes the events) and deletes it again; beside the calls, the cost of
// building the list alone, HOLIDAY in mode 0 (no EVENTDS), which builds
// nothing, and the rate of 10^3 and of 10^5 mode-2 calls in a row with the
// memory the process grows by per call.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "batch.h"
#include "caller.h"
#include "catalogue.h"
#include "kalends/datasets.h"
#include "kalends/event_datasets.h"
#include "kalends_bench/command.h"
#include "kalends_bench/stand_in.h"
#include "kalends_bench/times.h"
#include "kalends_test/scratch_dir.h"
#include "own_functions.h"

namespace {

using kalends::bench::fail;
using kalends::bench::Stand;

constexpr int kRows = 100;
constexpr int kLines = 256;
constexpr double kYear = 2026;
constexpr const char* kOption = "(ev.promos)";

// A library holding promos.csv: PROMO1 .. PROMO100, one date each in 2026.
struct Library {
    Library() {
        if (!scratch.made()) fail("cannot make a library directory");
        std::ofstream out(dir + "/promos.csv");
        out << "_NAME_,_STARTDATE_\n";
        for (int k = 1; k <= kRows; ++k) {
            const int month = 1 + (k - 1) % 12, day = 1 + (k - 1) / 12;
            out << "PROMO" << k << ",2026-" << (month < 10 ? "0" : "") << month << "-" << (day < 10 ? "0" : "") << day
                << "\n";
        }
    }
    kalends::test::ScratchDir scratch{"kalends-bench-eventds"};
    std::string dir = scratch.string();
};

// Removed when the program ends.
const Library& library() {
    static const Library lib;
    return lib;
}

// The command as kalends call --batch sets it up with --library ev=DIR
// --eventds "(ev.promos)".
struct Command : kalends::bench::Command {
    Command() : kalends::bench::Command(KALENDS_PLUGINS) {
        const std::string problem = kalends::host::assign_library("ev", library().dir);
        if (!problem.empty()) fail(problem);
    }
};

Command& command() {
    static auto* c = new Command;
    return *c;
}

void eventds(const char* option) {
    command().stand.host.set_eventds(option == nullptr ? std::nullopt : std::optional<std::string>(option));
}

// HOLIDAY through the calling convention (prepared ArgumentBlock, direct call).
void convention(benchmark::State& state, const char* option, const char* name) {
    Command& c = command();
    eventds(option);
    kalends::bench::Block block({name, kYear});
    const auto impl = reinterpret_cast<NumericImpl>(c.stand.function(KALENDS_HOLID, "HOLIDAY").impl);
    double result = 0;
    if (impl(block.get(), &result) != 0 || kalends::is_missing(result)) fail(std::string("HOLIDAY ") + name + " has no date");
    for (auto _ : state) {
        benchmark::DoNotOptimize(impl(block.get(), &result));
        benchmark::DoNotOptimize(result);
    }
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_Mode2EventConvention(benchmark::State& state) { convention(state, kOption, "PROMO57"); }
void BM_Mode2PredefinedConvention(benchmark::State& state) { convention(state, kOption, "CHRISTMAS"); }
void BM_Mode0Convention(benchmark::State& state) { convention(state, nullptr, "CHRISTMAS"); }

// HOLIDAY lines over every promotion, read, called and written by the batch.
void BM_Mode2Batch(benchmark::State& state) {
    eventds(kOption);
    std::string text;
    for (int i = 0; i < kLines; ++i) text += "HOLIDAY PROMO" + std::to_string(1 + i % kRows) + " 2026\n";
    command().run_batch(state, text, kLines);
}

// The list a mode-2 call builds and deletes: the EVENTDS data sets opened,
// bound and read, the events made, the data sets closed and the pools deleted.
void BM_ListBuild(benchmark::State& state) {
    command();
    eventds(kOption);
    for (auto _ : state) {
        EventList* list = kalends::events::new_datekey_list(nullptr, -1);
        list->kind = kEvListDatekeys;
        ZTSEVdsindata(list);
        for (DataSetNode* node = list->input_chain; node != nullptr; node = node->next) ZTSDKGetDKData(list, node);
        ZTSEVCreateEvents(list, nullptr);
        benchmark::DoNotOptimize(list->item_count);
        kalends::events::close_data_sets(list);
        kalends::events::delete_list_pools(list);
    }
}

// Resident memory of the process in bytes; 0 when it cannot be read.
double resident_bytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    long pages = 0, resident = 0;
    const bool ok = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
    std::fclose(f);
    return ok ? static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) : 0;
}

std::map<int64_t, double> grown_per_call;  // bytes the process grew by per call, by the run's length

// Mode-2 calls one after another in one process, in a run of 10^3 and then a
// run of 10^5 calls: a store that keeps what every call opened and closed
// makes each call slower than the one before and the process ever larger.
void BM_Mode2CallsInARow(benchmark::State& state) {
    Command& c = command();
    eventds(kOption);
    kalends::bench::Block block({"PROMO57", kYear});
    const auto impl = reinterpret_cast<NumericImpl>(c.stand.function(KALENDS_HOLID, "HOLIDAY").impl);
    double result = 0;
    const double before = resident_bytes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(impl(block.get(), &result));
        benchmark::DoNotOptimize(result);
    }
    grown_per_call[state.iterations()] = (resident_bytes() - before) / static_cast<double>(state.iterations());
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Mode2EventConvention);
BENCHMARK(BM_Mode2PredefinedConvention);
BENCHMARK(BM_Mode0Convention);
BENCHMARK(BM_Mode2Batch);
BENCHMARK(BM_ListBuild);
BENCHMARK(BM_Mode2CallsInARow)->Iterations(1000);
BENCHMARK(BM_Mode2CallsInARow)->Iterations(100000);

void print(const kalends::bench::TimesReporter& times) {
    const double event = times.cpu_ns("BM_Mode2EventConvention");
    const double predefined = times.cpu_ns("BM_Mode2PredefinedConvention");
    const double mode0 = times.cpu_ns("BM_Mode0Convention");
    const double batch = times.cpu_ns("BM_Mode2Batch") / kLines;
    const double build = times.cpu_ns("BM_ListBuild");
    if (event > 0) std::printf("HOLIDAY PROMO57 2026, mode 2, calling convention: %.0f calls/s (%.1f us per call)\n", 1e9 / event, event / 1e3);
    if (batch > 0) std::printf("HOLIDAY PROMOn 2026, mode 2, kalends call --batch: %.0f calls/s (%.1f us per call)\n", 1e9 / batch, batch / 1e3);
    if (predefined > 0) std::printf("HOLIDAY CHRISTMAS 2026, mode 2 (list built, then the predefined holiday): %.0f calls/s\n", 1e9 / predefined);
    if (mode0 > 0) std::printf("HOLIDAY CHRISTMAS 2026, mode 0 (no list): %.0f calls/s (%.0f ns per call)\n", 1e9 / mode0, mode0);
    const double short_run = times.cpu_ns("BM_Mode2CallsInARow/iterations:1000");
    const double long_run = times.cpu_ns("BM_Mode2CallsInARow/iterations:100000");
    if (short_run > 0 && long_run > 0)
        std::printf("HOLIDAY PROMO57 2026, mode 2, calls in a row: %.0f calls/s over 10^3 calls, %.0f calls/s over "
                    "10^5 (%.2fx the time per call); the process grew by %.0f bytes per call over the 10^5\n",
                    1e9 / short_run, 1e9 / long_run, long_run / short_run, grown_per_call[100000]);
    if (build > 0 && event > 0)
        std::printf("Building the list of %d rows per call: %.1f us, %.0f%% of a mode-2 call (%.0fx a mode-0 call)\n",
                    kRows, build / 1e3, 100 * build / event, mode0 > 0 ? build / mode0 : 0.0);
}

}  // namespace

int main(int argc, char** argv) { return kalends::bench::run_benchmarks(argc, argv, print); }
