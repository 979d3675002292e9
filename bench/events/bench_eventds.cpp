// HOLIDAY in EVENTDS mode 2 over an event data set of 100 DATEKEY rows:
// calls per second through kalends call --batch and through the calling
// convention. Every call builds its datekey list (opens and reads the data
// set, makes the events) and deletes it again; beside the calls, the cost of
// building the list alone, HOLIDAY in mode 0 (no EVENTDS), which builds
// nothing, and the rate of 10^3 and of 10^5 mode-2 calls in a row with the
// memory the process grows by per call. Then the growth with the rows (10 to
// 1,000, beside Python re-reading the data set into a dict per call),
// finishing lists of 10^4 to 10^5 definitions, a call on an event
// referring to one of 10^6 dates beside the call on that event, and
// HOLIDAYCOUNT on the day of chains of 5,000 and 20,000 events each naming
// the one before. Then the cost on each shape of references: HOLIDAYTEST on
// the last event of a chain, of diamonds (each event naming the one before
// twice) 30 and 60 levels deep and of rings of 5,000 and 10,000 events;
// HOLIDAYCK of a periodic row running to both edges over 100 years and over
// the whole calendar, and HOLIDAYTEST of it on one day beside a one-date
// row; and HOLIDAYCK over 10,000 rows of 120 days each.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

constexpr int64_t kReferencedDates = 1000000;  // every day from 2026-01-01 to 4763-11-28
constexpr int kRowCounts[] = {10, 100, 1000};
constexpr int kChainLinks[] = {5000, 20000};
constexpr int kDiamondLevels[] = {30, 60};
constexpr int kRingLinks[] = {5000, 10000};
constexpr int kCampaigns = 10000;  // rows of 120 days each
constexpr double kFirstDay = -138061, kLastDay = 6589335;  // the calendar's

// PROMO1 .. PROMOn, one date each in 2026.
void write_promos(const std::string& path, int n) {
    std::ofstream out(path);
    out << "_NAME_,_STARTDATE_\n";
    for (int k = 1; k <= n; ++k) {
        const int month = 1 + (k - 1) % 12, day = 1 + (k - 1) / 12 % 28;
        out << "PROMO" << k << ",2026-" << (month < 10 ? "0" : "") << month << "-" << (day < 10 ? "0" : "") << day
            << "\n";
    }
}

// More data sets of the library: rowsN.csv with n promotions, and refs.csv:
// A every day of 10^6 from 1 January 2026, B the datekey A.
void write_scaled(const std::string& dir) {
    for (int n : kRowCounts) write_promos(dir + "/rows" + std::to_string(n) + ".csv", n);
    std::ofstream(dir + "/refs.csv") << "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_\n"
                                     << "A,DATEKEY,.,2026-01-01,4763-11-28,DAY\nB,DATEKEY,A,,,.\n";
    // E0 on 2026-03-20, E1 .. En each naming the one before.
    for (int n : kChainLinks) {
        std::ofstream out(dir + "/chain" + std::to_string(n) + ".csv");
        out << "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\nE0,DATEKEY,,2026-03-20\n";
        for (int i = 1; i <= n; ++i) out << "E" << i << ",DATEKEY,E" << i - 1 << ",\n";
    }
    // D0 on 2026-03-20, each D<i> naming D<i-1> twice.
    {
        std::ofstream out(dir + "/diamonds.csv");
        out << "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\nD0,DATEKEY,,2026-03-20\n";
        for (int i = 1; i <= kDiamondLevels[1]; ++i)
            out << "D" << i << ",DATEKEY,D" << i - 1 << ",\nD" << i << ",DATEKEY,D" << i - 1 << ",\n";
    }
    // R0 on 2026-03-21; each R<i> names the next, the last R0.
    for (int n : kRingLinks) {
        std::ofstream out(dir + "/ring" + std::to_string(n) + ".csv");
        out << "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\nR0,DATEKEY,,2026-03-21\n";
        for (int i = 0; i < n; ++i) out << "R" << i << ",DATEKEY,R" << (i + 1) % n << ",\n";
    }
    // TD every ten days to both edges; NAMING the days of TD's repetitions.
    std::ofstream(dir + "/tenday.csv") << "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_DUR_BEFORE_,_DUR_AFTER_,_PERIOD_\n"
                                       << "TD,DATEKEY,,2026-06-01,.,.,TENDAY\nONE,DATEKEY,,2026-06-01,0,0,.\n"
                                       << "NAMING,DATEKEY,TD,,0,0,.\n";
    std::ofstream out(dir + "/campaigns.csv");
    out << "_NAME_,_CLASS_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_\n";
    for (int i = 0; i < kCampaigns; ++i) out << "C" << i << ",DATEKEY," << 14610 + i << "," << 14610 + i + 119 << ",DAY\n";
}

// A library holding promos.csv (PROMO1 .. PROMO100) and the data sets of
// write_scaled.
struct Library {
    Library() {
        if (!scratch.made()) fail("cannot make a library directory");
        write_promos(dir + "/promos.csv", kRows);
        write_scaled(dir);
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

// HOLIDAY in mode 2 over an event data set of n rows, each call building
// its list of n events.
void BM_Mode2Rows(benchmark::State& state) {
    const std::string option = "(ev.rows" + std::to_string(state.range(0)) + ")";
    const std::string name = "PROMO" + std::to_string(state.range(0) / 2);
    convention(state, option.c_str(), name.c_str());
}

// Finishing a list of n definitions, a tenth of them defined twice.
void BM_CreateEvents(benchmark::State& state) {
    command();
    const int64_t n = state.range(0);
    const int64_t names = n - n / 10;
    DatekeyName none{};
    std::memset(none.text, ' ', sizeof none.text);
    const double date = 24107;  // 2026-01-01
    for (auto _ : state) {
        state.PauseTiming();
        EventList* list = ZTSEVNewEventList(nullptr);
        for (int64_t k = 0; k < n; ++k)
            ZTSEVInitSimpleEvent(list, nullptr, ("D" + std::to_string(k % names)).c_str(), &date, 1, kEvKindDate, none, 0);
        state.ResumeTiming();
        ZTSEVCreateEvents(list, nullptr);
        benchmark::DoNotOptimize(list->item_count);
        state.PauseTiming();
        kalends::events::delete_list_pools(list->companion);
        kalends::events::delete_list_pools(list);
        state.ResumeTiming();
    }
}

// B refers to A, an event of 10^6 dates; A itself beside it.
void BM_ReferringEvent(benchmark::State& state) { convention(state, "(ev.refs)", "B"); }
void BM_ReferredEvent(benchmark::State& state) { convention(state, "(ev.refs)", "A"); }

// HOLIDAYCOUNT on the day of a chain of n events naming the one before:
// every event of the chain falls on it.
void BM_ChainCount(benchmark::State& state) {
    Command& c = command();
    const int64_t n = state.range(0);
    eventds(("(ev.chain" + std::to_string(n) + ")").c_str());
    kalends::bench::Block block({24185.0});  // 2026-03-20
    const auto impl = reinterpret_cast<NumericImpl>(c.stand.function(KALENDS_HOLID, "HOLIDAYCOUNT").impl);
    double result = 0;
    if (impl(block.get(), &result) != 0 || result != static_cast<double>(n + 1))
        fail("HOLIDAYCOUNT over the chain of " + std::to_string(n) + " does not count every event");
    for (auto _ : state) {
        benchmark::DoNotOptimize(impl(block.get(), &result));
        benchmark::DoNotOptimize(result);
    }
}

// One holiday function call over the events of a data set of the library,
// checked once against its answer.
void holiday_call(benchmark::State& state, const std::string& data_set, const char* function,
                  const std::vector<kalends::host::Value>& args, double answer) {
    Command& c = command();
    eventds(("(ev." + data_set + ")").c_str());
    kalends::bench::Block block(args);
    const auto impl = reinterpret_cast<NumericImpl>(c.stand.function(KALENDS_HOLID, function).impl);
    double result = 0;
    if (impl(block.get(), &result) != 0 || result != answer)
        fail(std::string(function) + " over " + data_set + " gives " + std::to_string(result) + ", not " +
             std::to_string(answer));
    for (auto _ : state) {
        benchmark::DoNotOptimize(impl(block.get(), &result));
        benchmark::DoNotOptimize(result);
    }
}

// HOLIDAYTEST on the day of the last event of each shape.
void BM_ChainTest(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    holiday_call(state, "chain" + std::to_string(n), "HOLIDAYTEST", {"E" + std::to_string(n), 24185.0}, 1);
}
void BM_DiamondTest(benchmark::State& state) {
    holiday_call(state, "diamonds", "HOLIDAYTEST", {"D" + std::to_string(state.range(0)), 24185.0}, 1);
}
void BM_RingTest(benchmark::State& state) {
    holiday_call(state, "ring" + std::to_string(state.range(0)), "HOLIDAYTEST", {"R1", 24186.0}, 1);
}
// HOLIDAYCK of a row repeating every ten days, to both edges: over 100 years
// (arg 0) or over the whole calendar (arg 1); every day counts.
void periodic_to_the_edge(benchmark::State& state, const char* name) {
    const double first = state.range(0) == 0 ? 14610 : kFirstDay;  // 2000-01-01
    const double last = state.range(0) == 0 ? 51134 : kLastDay;    // 2099-12-31
    const std::string n = name;
    const double answer = n == "TD" ? last - first + 1 : n == "ONE" ? 1 : state.range(0) == 0 ? 3600 : 663084;
    holiday_call(state, "tenday", "HOLIDAYCK", {name, first, last}, answer);
}
void BM_PeriodicToTheEdge(benchmark::State& state) { periodic_to_the_edge(state, "TD"); }
// The cost of the days alone: a row of one date over the same days.
void BM_OneDateOverTheDays(benchmark::State& state) { periodic_to_the_edge(state, "ONE"); }
// An event naming the periodic row: the days of its repetitions (three a month).
void BM_NamingThePeriodicRow(benchmark::State& state) { periodic_to_the_edge(state, "NAMING"); }
// HOLIDAYTEST of the periodic row and of the one-date row on 1 June 2026:
// the repetitions around one day are counted by runs, not one by one.
void BM_PeriodicOneDay(benchmark::State& state) { holiday_call(state, "tenday", "HOLIDAYTEST", {"TD", 24258.0}, 1); }
void BM_OneDateOneDay(benchmark::State& state) { holiday_call(state, "tenday", "HOLIDAYTEST", {"ONE", 24258.0}, 1); }
void BM_Campaigns(benchmark::State& state) {
    holiday_call(state, "campaigns", "HOLIDAYCK", {"C9999", 14610.0, 29220.0}, 120);
}

BENCHMARK(BM_ChainTest)->Arg(5000)->Arg(20000);
BENCHMARK(BM_DiamondTest)->Arg(30)->Arg(60);
BENCHMARK(BM_RingTest)->Arg(5000)->Arg(10000);
BENCHMARK(BM_PeriodicToTheEdge)->Arg(0)->Arg(1);
BENCHMARK(BM_OneDateOverTheDays)->Arg(0)->Arg(1);
BENCHMARK(BM_NamingThePeriodicRow)->Arg(0)->Arg(1);
BENCHMARK(BM_PeriodicOneDay);
BENCHMARK(BM_OneDateOneDay);
BENCHMARK(BM_Campaigns);
BENCHMARK(BM_Mode2Rows)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_ChainCount)->Arg(5000)->Arg(20000);
BENCHMARK(BM_CreateEvents)->Arg(10000)->Arg(30000)->Arg(100000);
BENCHMARK(BM_ReferringEvent);
BENCHMARK(BM_ReferredEvent);
BENCHMARK(BM_Mode2EventConvention);
BENCHMARK(BM_Mode2PredefinedConvention);
BENCHMARK(BM_Mode0Convention);
BENCHMARK(BM_Mode2Batch);
BENCHMARK(BM_ListBuild);
BENCHMARK(BM_Mode2CallsInARow)->Iterations(1000);
BENCHMARK(BM_Mode2CallsInARow)->Iterations(100000);

// The anchor of a mode-2 call: Python re-reading the data set and building
// a dict of its rows on every call; us of its CPU time per call (the calls beside
// it are timed on their core too), 0 without python3.
double python_anchor(const std::string& csv, const std::string& name) {
    const std::string script =
        "import csv, time, sys\n"
        "path, name = sys.argv[1], sys.argv[2]\n"
        "def call():\n"
        "    with open(path, newline='') as f:\n"
        "        rows = {r['_NAME_'].upper(): r for r in csv.DictReader(f)}\n"
        "    return rows[name]['_STARTDATE_']\n"
        "best = None\n"
        "for _ in range(5):\n"
        "    k, t0 = 0, time.process_time()\n"
        "    while time.process_time() - t0 < 0.2:\n"
        "        call(); k += 1\n"
        "    us = (time.process_time() - t0) / k * 1e6\n"
        "    best = us if best is None or us < best else best\n"
        "print(best)\n";
    const std::string path = library().dir + "/anchor.py";
    std::ofstream(path) << script;
    const std::string command = "python3 '" + path + "' '" + csv + "' " + name + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return 0;
    double us = 0;
    if (std::fscanf(pipe, "%lf", &us) != 1) us = 0;
    ::pclose(pipe);
    return us;
}

void print_scaled(const kalends::bench::TimesReporter& times) {
    double at100 = 0, at1000 = 0;
    for (int n : kRowCounts) {
        const double ns = times.cpu_ns("BM_Mode2Rows/" + std::to_string(n));
        if (ns <= 0) continue;
        const double anchor = python_anchor(library().dir + "/rows" + std::to_string(n) + ".csv",
                                            "PROMO" + std::to_string(n / 2));
        std::printf("HOLIDAY in mode 2 over %4d rows: %9.1f us per call; Python anchor (CSV re-read, dict built per call): %8.1f us; ratio %.2f%s\n",
                    n, ns / 1e3, anchor, anchor > 0 ? ns / 1e3 / anchor : 0.0, n == 1000 ? " (goal <= 3)" : "");
        if (n == 100) at100 = ns;
        if (n == 1000) at1000 = ns;
    }
    if (at100 > 0 && at1000 > 0) std::printf("1,000 rows over 100 rows: %.1fx (goal <= 15)\n", at1000 / at100);
    for (int n : {10000, 30000, 100000}) {
        const double ns = times.cpu_ns("BM_CreateEvents/" + std::to_string(n));
        if (ns > 0) std::printf("Finishing a list of %6d definitions (a tenth twice): %8.2f ms, %.0f ns per definition\n", n, ns / 1e6, ns / n);
    }
    const double defs4 = times.cpu_ns("BM_CreateEvents/10000"), defs5 = times.cpu_ns("BM_CreateEvents/100000");
    if (defs4 > 0 && defs5 > 0)
        std::printf("10^5 definitions over 10^4: %.1fx (linear: 10)\n", defs5 / defs4);
    const double referring = times.cpu_ns("BM_ReferringEvent"), referred = times.cpu_ns("BM_ReferredEvent");
    if (referring > 0 && referred > 0)
        std::printf("HOLIDAY B 2026, B referring to A of %lld dates: %.2f ms; HOLIDAY A 2026: %.2f ms; ratio %.2f (goal <= 3)\n",
                    static_cast<long long>(kReferencedDates), referring / 1e6, referred / 1e6, referring / referred);
    const double chain5k = times.cpu_ns("BM_ChainCount/5000"), chain20k = times.cpu_ns("BM_ChainCount/20000");
    if (chain5k > 0 && chain20k > 0)
        std::printf("HOLIDAYCOUNT over a chain of 5,000 references: %.1f ms; of 20,000: %.1f ms; 20,000 over 5,000: %.1fx (linear: 4, quadratic: 16)\n",
                    chain5k / 1e6, chain20k / 1e6, chain20k / chain5k);
}

// One figure against its bound: "met" or "NOT met".
const char* verdict(double value, double bound) { return value <= bound ? "met" : "NOT met"; }

// The growth of one call with the size of each shape of references, and of
// the periodic row with the days asked about.
void print_shapes(const kalends::bench::TimesReporter& times) {
    const auto growth = [&](const char* what, const std::string& name, int small, int large, double bound,
                            const char* linear) {
        const double a = times.cpu_ns(name + "/" + std::to_string(small));
        const double b = times.cpu_ns(name + "/" + std::to_string(large));
        if (a <= 0 || b <= 0) return;
        std::printf("HOLIDAYTEST over %s of %d: %.2f ms; of %d: %.2f ms; ratio %.2f (%s; bound %.0f: %s)\n", what,
                    small, a / 1e6, large, b / 1e6, b / a, linear, bound, verdict(b / a, bound));
    };
    growth("a chain", "BM_ChainTest", kChainLinks[0], kChainLinks[1], 6, "linear 4");
    growth("diamonds, levels", "BM_DiamondTest", kDiamondLevels[0], kDiamondLevels[1], 3, "linear 2");
    growth("a ring", "BM_RingTest", kRingLinks[0], kRingLinks[1], 3, "linear 2");
    const double century = times.cpu_ns("BM_PeriodicToTheEdge/0"), whole = times.cpu_ns("BM_PeriodicToTheEdge/1");
    const double one_century = times.cpu_ns("BM_OneDateOverTheDays/0");
    const double one_whole = times.cpu_ns("BM_OneDateOverTheDays/1");
    if (century > 0 && whole > 0 && one_century > 0 && one_whole > 0) {
        // The days' own cost (the column the host allocates and clears for
        // them) grows faster than the days once they leave the caches: the
        // bound is twice the growth of a one-date row over the same days.
        const double days = (kLastDay - kFirstDay + 1) / 36525;
        std::printf("HOLIDAYCK of a ten-day period to both edges over 100 years: %.2f ms; over the whole calendar: %.0f "
                    "ms (bound 3000: %s); ratio %.1f for %.1fx the days; a one-date row over the same days: %.2f ms, "
                    "%.0f ms, ratio %.1f (bound: the periodic row's ratio within %.1f: %s)\n",
                    century / 1e6, whole / 1e6, verdict(whole / 1e6, 3000), whole / century, days, one_century / 1e6,
                    one_whole / 1e6, one_whole / one_century, 2 * one_whole / one_century,
                    verdict(whole / century, 2 * one_whole / one_century));
    }
    const double naming = times.cpu_ns("BM_NamingThePeriodicRow/0");
    const double naming_whole = times.cpu_ns("BM_NamingThePeriodicRow/1");
    if (naming > 0 && naming_whole > 0)
        std::printf("HOLIDAYCK of an event naming it over 100 years (3,600 days of it): %.2f ms; over the whole "
                    "calendar (663,084): %.0f ms (bound 3000: %s)\n",
                    naming / 1e6, naming_whole / 1e6, verdict(naming_whole / 1e6, 3000));
    const double periodic_day = times.cpu_ns("BM_PeriodicOneDay"), one_day = times.cpu_ns("BM_OneDateOneDay");
    if (periodic_day > 0 && one_day > 0)
        std::printf("HOLIDAYTEST of the ten-day period to both edges on one day (672,700 repetitions): %.3f ms; of a "
                    "one-date row: %.3f ms; ratio %.1f (bound 10: %s)\n",
                    periodic_day / 1e6, one_day / 1e6, periodic_day / one_day, verdict(periodic_day / one_day, 10));
    if (const double campaigns = times.cpu_ns("BM_Campaigns"); campaigns > 0)
        std::printf("HOLIDAYCK over %d rows of 120 days each (list built per call): %.0f ms (bound 1000: %s)\n",
                    kCampaigns, campaigns / 1e6, verdict(campaigns / 1e6, 1000));
}

void print(const kalends::bench::TimesReporter& times) {
    print_scaled(times);
    print_shapes(times);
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
                    "10^5 (%.2fx the time per call); the process grew by %.0f bytes per call over the 10^3, %.0f over the 10^5\n",
                    1e9 / short_run, 1e9 / long_run, long_run / short_run, grown_per_call[1000], grown_per_call[100000]);
    if (build > 0 && event > 0)
        std::printf("Building the list of %d rows per call: %.1f us, %.0f%% of a mode-2 call (%.0fx a mode-0 call)\n",
                    kRows, build / 1e3, 100 * build / event, mode0 > 0 ? build / mode0 : 0.0);
}

}  // namespace

int main(int argc, char** argv) { return kalends::bench::run_benchmarks(argc, argv, print); }
