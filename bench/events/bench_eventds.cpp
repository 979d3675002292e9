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
// twice) 1,000 and 4,000 levels deep and of rings of 5,000 and 10,000 events;
// HOLIDAYCK of a periodic row running to both edges over 100 years and over
// the whole calendar, and HOLIDAYTEST of it on one day beside a one-date
// row; and HOLIDAYCK over 10,000 rows of 120 days each.
// Last, graphs of references at two sizes each (diamonds, layers, webs with
// and without a ring, a fan-out, a chain of dated events, a ring, a
// complete graph) in HOLIDAYCOUNT and in a DATEKEY step, with the growth of
// each against its bound.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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
constexpr int kDiamondLevels[] = {1000, 4000};
constexpr int kRingLinks[] = {5000, 10000};
constexpr int kCampaigns = 10000;  // rows of 120 days each
constexpr double kFirstDay = -138061, kLastDay = 6589335;  // the calendar's

// PROMOk's date: 2026, month 1 + (k - 1) % 12, day 1 + (k - 1) / 12 % 28.
int promo_month(int64_t k) { return static_cast<int>(1 + (k - 1) % 12); }
int promo_day(int64_t k) { return static_cast<int>(1 + (k - 1) / 12 % 28); }
// The same as a day count from 1 January 1960.
double holiday_date(int64_t k) {
    using namespace std::chrono;
    const sys_days date{year{2026} / month{static_cast<unsigned>(promo_month(k))} / day{static_cast<unsigned>(promo_day(k))}};
    return static_cast<double>((date - sys_days{year{1960} / January / 1}).count());
}

// PROMO1 .. PROMOn, one date each in 2026.
void write_promos(const std::string& path, int n) {
    std::ofstream out(path);
    out << "_NAME_,_STARTDATE_\n";
    for (int k = 1; k <= n; ++k) {
        const int month = promo_month(k), day = promo_day(k);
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
    for (int n : kDiamondLevels) {
        std::ofstream out(dir + "/diamonds" + std::to_string(n) + ".csv");
        out << "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_\nD0,DATEKEY,,2026-03-20\n";
        for (int i = 1; i <= n; ++i)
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

void write_graphs(const std::string& dir);

// A library holding promos.csv (PROMO1 .. PROMO100) and the data sets of
// write_scaled and write_graphs.
struct Library {
    Library() {
        if (!scratch.made()) fail("cannot make a library directory");
        write_promos(dir + "/promos.csv", kRows);
        write_scaled(dir);
        write_graphs(dir);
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

// One holiday function call over the events of a data set of the library,
// checked once against its answer; a run makes the call.
kalends::bench::Once holiday_once(const std::string& data_set, const char* function,
                                  const std::vector<kalends::host::Value>& args, double answer) {
    Command& c = command();
    eventds(("(ev." + data_set + ")").c_str());
    auto block = std::make_shared<kalends::bench::Block>(args);
    const auto impl = reinterpret_cast<NumericImpl>(c.stand.function(KALENDS_HOLID, function).impl);
    double result = 0;
    if (impl(block->get(), &result) != 0 || result != answer)
        fail(std::string(function) + " over " + data_set + " gives " + std::to_string(result) + ", not " +
             std::to_string(answer));
    return [block, impl] {
        double r = 0;
        return impl(block->get(), &r) == 0;
    };
}

void holiday_call(benchmark::State& state, const std::string& data_set, const char* function,
                  const std::vector<kalends::host::Value>& args, double answer) {
    const kalends::bench::Once call = holiday_once(data_set, function, args, answer);
    for (auto _ : state) benchmark::DoNotOptimize(call());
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

// Growth rows (registered first, so that their cases fork from a program
// that has run nothing): HOLIDAYTEST on the day of the last event of each
// shape, HOLIDAYCOUNT on the day of a chain of n events naming the one
// before (every event of the chain falls on it), and HOLIDAY in mode 2 over
// 100 and 1,000 rows, each call building its list.
const bool kGrowthRows = [] {
    using kalends::bench::add_growth;
    add_growth({"HOLIDAYTEST chain", kChainLinks[0], kChainLinks[1], 6, "linear: 4", [](int64_t n) {
                    return holiday_once("chain" + std::to_string(n), "HOLIDAYTEST", {"E" + std::to_string(n), 24185.0}, 1);
                }});
    add_growth({"HOLIDAYTEST diamonds (levels)", kDiamondLevels[0], kDiamondLevels[1], 6, "linear: 4", [](int64_t n) {
                    return holiday_once("diamonds" + std::to_string(n), "HOLIDAYTEST", {"D" + std::to_string(n), 24185.0}, 1);
                }});
    add_growth({"HOLIDAYTEST ring", kRingLinks[0], kRingLinks[1], 3, "linear: 2", [](int64_t n) {
                    return holiday_once("ring" + std::to_string(n), "HOLIDAYTEST", {"R1", 24186.0}, 1);
                }});
    add_growth({"HOLIDAYCOUNT chain", kChainLinks[0], kChainLinks[1], 6, "linear: 4", [](int64_t n) {
                    return holiday_once("chain" + std::to_string(n), "HOLIDAYCOUNT", {24185.0},  // 2026-03-20
                                        static_cast<double>(n + 1));
                }});
    add_growth({"HOLIDAY mode 2 (rows)", kRowCounts[1], kRowCounts[2], 15, "linear: 10", [](int64_t n) {
                    return holiday_once("rows" + std::to_string(n), "HOLIDAY", {"PROMO" + std::to_string(n / 2), kYear},
                                        holiday_date(n / 2));
                }});
    return true;
}();

BENCHMARK(BM_PeriodicToTheEdge)->Arg(0)->Arg(1);
BENCHMARK(BM_OneDateOverTheDays)->Arg(0)->Arg(1);
BENCHMARK(BM_NamingThePeriodicRow)->Arg(0)->Arg(1);
BENCHMARK(BM_PeriodicOneDay);
BENCHMARK(BM_OneDateOneDay);
BENCHMARK(BM_Campaigns);
BENCHMARK(BM_Mode2Rows)->Arg(10)->Arg(100)->Arg(1000);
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
    for (int n : kRowCounts) {
        const double ns = times.cpu_ns("BM_Mode2Rows/" + std::to_string(n));
        if (ns <= 0) continue;
        const double anchor = python_anchor(library().dir + "/rows" + std::to_string(n) + ".csv",
                                            "PROMO" + std::to_string(n / 2));
        std::printf("HOLIDAY in mode 2 over %4d rows: %9.1f us per call; Python anchor (CSV re-read, dict built per call): %8.1f us; ratio %.2f%s\n",
                    n, ns / 1e3, anchor, anchor > 0 ? ns / 1e3 / anchor : 0.0, n == 1000 ? " (goal <= 3)" : "");
    }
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
}

// One figure against its bound: "met" or "NOT met".
const char* verdict(double value, double bound) { return value <= bound ? "met" : "NOT met"; }

// The growth of the periodic row with the days asked about, and the rows of
// 120 days.
void print_shapes(const kalends::bench::TimesReporter& times) {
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

// ---- Graphs of references in the calls that ask every event and in the
// DATEKEY step ----
//
// Each graph at two sizes: HOLIDAYCOUNT on 2026-03-20 (every event's column
// made, each event's dates shared by the events naming it) and a DATEKEY
// step (kalends run) that reads the rows and writes every column over four
// days. Both are checked against plain reachability: an event's dates are
// its own and those of every event it reaches through its names. Each run
// is a growth row of the shared harness (each case in a process of its own,
// timed after a warm-up, the least of its runs counting).

struct Graph {
    struct Event {
        std::string name;
        std::vector<std::pair<double, double>> days;  // first and last day of each dated row
        std::vector<int> names;                       // events it names
    };
    std::vector<Event> events;
    int add(const std::string& name, std::vector<std::pair<double, double>> days = {}) {
        events.push_back(Event{name, std::move(days), {}});
        return static_cast<int>(events.size()) - 1;
    }
    // The events whose dates hold the day.
    int64_t on(double day) const {
        int64_t n = 0;
        for (std::size_t e = 0; e < events.size(); ++e) {
            std::vector<char> seen(events.size(), 0);
            std::vector<std::size_t> pending{e};
            seen[e] = 1;
            bool found = false;
            while (!pending.empty() && !found) {
                const std::size_t at = pending.back();
                pending.pop_back();
                for (const auto& [first, last] : events[at].days) found = found || (first <= day && day <= last);
                for (const int r : events[at].names)
                    if (seen[static_cast<std::size_t>(r)] == 0) {
                        seen[static_cast<std::size_t>(r)] = 1;
                        pending.push_back(static_cast<std::size_t>(r));
                    }
            }
            n += found ? 1 : 0;
        }
        return n;
    }
    // The rows, each event's together.
    void write(const std::string& path) const {
        std::ofstream out(path);
        out << "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_\n";
        for (const Event& e : events) {
            for (const auto& [first, last] : e.days)
                out << e.name << ",DATEKEY,.," << first << "," << (last > first ? std::to_string(static_cast<int64_t>(last)) : "")
                    << "," << (last > first ? "DAY" : ".") << "\n";
            for (const int r : e.names) out << e.name << ",DATEKEY," << events[static_cast<std::size_t>(r)].name << ",,,.\n";
        }
    }
};

constexpr double kGraphDay = 24185;  // 2026-03-20

// A0 and B0, then levels of A<i> and B<i> each naming both below.
Graph diamonds(int levels) {
    Graph g;
    g.add("A0", {{kGraphDay, kGraphDay}});
    g.add("B0", {{kGraphDay + 1, kGraphDay + 1}});
    for (int i = 1; i <= levels; ++i)
        for (const char* top : {"A", "B"}) g.events[static_cast<std::size_t>(g.add(top + std::to_string(i)))].names = {2 * i - 2, 2 * i - 1};
    return g;
}
// Three dated events under levels of three, each naming all three below.
Graph layers(int levels) {
    Graph g;
    for (int k = 0; k < 3; ++k) g.add("L0K" + std::to_string(k), {{kGraphDay, kGraphDay}});
    for (int i = 1; i <= levels; ++i)
        for (int k = 0; k < 3; ++k)
            g.events[static_cast<std::size_t>(g.add("L" + std::to_string(i) + "K" + std::to_string(k)))].names = {
                3 * i - 3, 3 * i - 2, 3 * i - 1};
    return g;
}
// n events each naming six earlier ones, the first 20 dated; with `ring`
// the first two also name each other.
Graph webs(int n, bool ring) {
    Graph g;
    unsigned seed = 7;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int i = 0; i < n; ++i) {
        const int e = g.add("E" + std::to_string(i));
        if (i < 20) g.events[static_cast<std::size_t>(e)].days = {{kGraphDay + i % 5, kGraphDay + i % 5}};
        for (int k = 0; k < 6 && i > 0; ++k) g.events[static_cast<std::size_t>(e)].names.push_back(static_cast<int>(next() % static_cast<unsigned>(i)));
        if (ring && i < 2) g.events[static_cast<std::size_t>(e)].names.push_back(1 - i);
    }
    return g;
}
// X, every day from 1600-01-01 to 4335-01-31 (10^6), named by n events.
Graph fan_out(int n) {
    Graph g;
    g.add("X", {{-131487, 868512}});
    for (int i = 0; i < n; ++i) g.events[static_cast<std::size_t>(g.add("T" + std::to_string(i)))].names = {0};
    return g;
}
// n events on consecutive days, each naming the one before.
Graph dated_chain(int n) {
    Graph g;
    for (int i = 0; i < n; ++i) {
        const int e = g.add("C" + std::to_string(i), {{kGraphDay - n / 2 + i, kGraphDay - n / 2 + i}});
        if (i > 0) g.events[static_cast<std::size_t>(e)].names = {i - 1};
    }
    return g;
}
// A ring of n events, the first dated.
Graph ring_of(int n) {
    Graph g;
    for (int i = 0; i < n; ++i) g.add("R" + std::to_string(i));
    g.events[0].days = {{kGraphDay, kGraphDay}};
    for (int i = 0; i < n; ++i) g.events[static_cast<std::size_t>(i)].names = {(i + 1) % n};
    return g;
}
// n events, each dated, each naming every other.
Graph complete(int n) {
    Graph g;
    for (int i = 0; i < n; ++i) g.add("K" + std::to_string(i), {{kGraphDay - 5 + i % 10, kGraphDay - 5 + i % 10}});
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (j != i) g.events[static_cast<std::size_t>(i)].names.push_back(j);
    return g;
}

struct GraphShape {
    const char* name;
    Graph (*make)(int);
    int small, large;
    double bound;  // on the ratio of the times: 3 for twice the size, 8 for four times
                   // (as the readers' rows: a linear cost whose larger case no
                   // longer fits the caches, as the chain of 16,000 dated
                   // events, takes about 7 where its instructions grow 3.96x)
    const char* linear;
};
#ifndef KALENDS_BIN
#define KALENDS_BIN ""  // no kalends command built: the DATEKEY step rows are skipped
#endif

const GraphShape kGraphShapes[] = {
    {"diamonds", diamonds, 30, 60, 3, "levels x2"},
    {"layers", layers, 15, 30, 3, "levels x2"},
    {"webs", [](int n) { return webs(n, false); }, 100, 200, 3, "events x2"},
    {"webs+ring", [](int n) { return webs(n, true); }, 100, 200, 3, "events x2"},
    {"fan-out", fan_out, 250, 1000, 8, "events x4"},
    {"dated-chain", dated_chain, 4000, 16000, 8, "events x4"},
    {"ring", ring_of, 5000, 20000, 8, "events x4"},
    {"complete", complete, 20, 40, 8, "links x4"},
};

std::string graph_member(const GraphShape& shape, int n) {
    std::string name = std::string("graph") + shape.name + std::to_string(n);
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '-' || c == '+'; }),
               name.end());
    return name;
}

void write_graphs(const std::string& dir) {
    for (const GraphShape& shape : kGraphShapes)
        for (int n : {shape.small, shape.large}) shape.make(n).write(dir + "/" + graph_member(shape, n) + ".csv");
}

// HOLIDAYCOUNT on the day over the graph, checked once.
kalends::bench::Once graph_count(const GraphShape& shape, int n) {
    return holiday_once(graph_member(shape, n) + " NODEFAULTS", "HOLIDAYCOUNT", {kGraphDay},
                        static_cast<double>(shape.make(n).on(kGraphDay)));
}

// A DATEKEY step reading the graph's rows and writing every column over
// four days, checked on the day at each run.
kalends::bench::Once graph_step(const GraphShape& shape, int n) {
    if (std::string(KALENDS_BIN).empty()) return {};
    const std::string member = graph_member(shape, n);
    const int64_t answer = shape.make(n).on(kGraphDay);
    const std::string dir = library().dir;
    std::ofstream(dir + "/" + member + ".kal") << "LIBRARY ev \"" << dir << "\";\nPROC DATEKEY;\n  DATA IN=ev." << member
                                               << ";\n  DUMMY OUT=ev.out" << member
                                               << ";\n  SERIES START=2026-03-19 END=2026-03-22 INTERVAL=DAY;\nRUN;\n";
    const std::string command = std::string("'") + KALENDS_BIN + "' run '" + dir + "/" + member + ".kal' >/dev/null 2>&1";
    return [=] {
        if (std::system(command.c_str()) != 0) return false;
        std::ifstream in(dir + "/out" + member + ".csv");
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("24185,", 0) != 0) continue;
            int64_t ones = 0;
            for (std::size_t at = line.find(",1"); at != std::string::npos; at = line.find(",1", at + 1))
                if (at + 2 == line.size() || line[at + 2] == ',') ++ones;
            if (ones != answer) fail("the DATEKEY step over " + member + " does not mark " + std::to_string(answer));
            return true;
        }
        return false;
    };
}

const bool kGraphRows = [] {
    for (const GraphShape& shape : kGraphShapes) {
        const GraphShape* at = &shape;
        kalends::bench::add_growth({std::string("HOLIDAYCOUNT graph ") + shape.name, shape.small, shape.large,
                                    shape.bound, shape.linear,
                                    [at](int64_t n) { return graph_count(*at, static_cast<int>(n)); }});
        kalends::bench::add_growth({std::string("DATEKEY step graph ") + shape.name, shape.small, shape.large,
                                    shape.bound, shape.linear,
                                    [at](int64_t n) { return graph_step(*at, static_cast<int>(n)); }});
    }
    return true;
}();

// A ring of n events, the odd ones shifted by one day, whose first also
// holds every day from 1600-01-01 (-131487) to 4335-03-04 (999,000 days):
// each shift moves the whole range, so 80 events cost about what 2 do, the
// reading of the range, not the range once for each event (25 times).
constexpr double kRangeFirst = -131487, kRangeDays = 999000;
void write_shifted_ring(const std::string& path, int n) {
    std::ofstream out(path);
    out << "_NAME_,_CLASS_,_KEYNAME_,_STARTDATE_,_ENDDATE_,_DATEINTRVL_,_SHIFT_\n"
        << "R0,DATEKEY,.," << kRangeFirst << "," << kRangeFirst + kRangeDays - 1 << ",DAY,.\n";
    for (int i = 0; i < n; ++i) out << "R" << i << ",DATEKEY,R" << (i + 1) % n << ",,,.," << (i % 2 == 1 ? "1" : ".") << "\n";
}
// The events of the ring holding day `day`: R0 holds the range, R<i> the
// range moved by one for each even event from it on that names an odd one
// on the way round to R0, and by its own shift.
int64_t shifted_ring_on(int n, double day) {
    int64_t on = 0;
    for (int i = 0; i < n; ++i) {
        int64_t moved = i % 2;
        for (int u = i; u + 1 < n && i > 0; ++u) moved += u % 2 == 0 ? 1 : 0;
        on += kRangeFirst + static_cast<double>(moved) <= day ? 1 : 0;
    }
    return on;
}
constexpr double kRingDay = -131483;  // 1600-01-05

const bool kShiftedRingRows = [] {
    kalends::bench::add_growth({"HOLIDAYCOUNT shifted ring round a long range (events)", 2, 80, 3.5,
                                "the range read once: 1", [](int64_t n) {
                                    const int events = static_cast<int>(n);
                                    const std::string member = "shiftedring" + std::to_string(events);
                                    write_shifted_ring(library().dir + "/" + member + ".csv", events);
                                    return holiday_once(member + " NODEFAULTS", "HOLIDAYCOUNT", {kRingDay},
                                                        static_cast<double>(shifted_ring_on(events, kRingDay)));
                                }});
    return true;
}();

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

int main(int argc, char** argv) {
    library();  // made (and removed at the end) by this process, not by a growth case's
    return kalends::bench::run_benchmarks(argc, argv, print);
}
