// ns per call of the interval functions, each measured three ways on the same
// inputs:
//   loader  kalends::host::call: argument checks, a fresh ArgumentBlock with
//           copies of every argument, result preset, flags and log collected;
//   raw     the implementation pointer called with an ArgumentBlock built
//           once, the result preset before each call (the host's calling
//           convention alone, including the module's argument reading);
//   engine  the engine routines the implementation calls, called directly.
// All three must give the same answer before they are timed. The summary
// prints per function the overhead over the engine (raw - engine and
// loader - engine, in ns) and the ratios, and the cost of one task-pool block
// through the host services, which INTFIT and INTINDEX take per call.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "kalends/interval_fit.h"
#include "kalends/interval_names.h"
#include "kalends/interval_seasons.h"
#include "kalends/seasonal_index.h"
#include "kalends/shell.h"
#include "kalends_bench/stand_in.h"
#ifdef KALENDS_NWKDOM
#include "kalends/kernel_interval.h"
#endif

namespace {

using kalends::bench::Block;
using kalends::bench::Stand;
using kalends::host::FunctionInfo;
using kalends::host::StandIn;
using kalends::host::Value;

// The calling convention's budget per call.
constexpr double kBudgetNs = 100;

// 1 January 2024 and 1 April 2024 as days from 1 January 1960; 15 May 2024.
constexpr double kJan2024 = 23376;
constexpr double kApr2024 = 23467;
constexpr double kMay15_2024 = 23511;

// The engine linked into this program reaches the same stand-in as the
// deliverables.
Stand& stand() { return kalends::bench::program_stand(true); }

constexpr int64_t kTextCapacity = 32;

// An answer as text (a number in full), to check that the three ways agree
// before they are timed.
using Answer = std::string;

Answer answer_of(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}
Answer answer_of(const char* text, int64_t length) {
    return std::string(text, static_cast<size_t>(std::clamp<int64_t>(length, 0, kTextCapacity)));
}

struct Case {
    const char* function;
    const char* deliverable;
    std::vector<Value> args;
    bool character = false;
    std::function<void(benchmark::State&)> engine;  // the engine work on args, timed
    std::function<Answer()> engine_once;             // the same work once, its answer
};

double fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

// Registers a benchmark that also reports its fastest repetition as "min".
template <typename F>
void add(const std::string& name, F body) {
    benchmark::RegisterBenchmark(name.c_str(), body)->ComputeStatistics("min", fastest);
}

[[noreturn]] void report_mismatch(const char* function, const char* way, const Answer& got, const Answer& want) {
    kalends::bench::fail(std::string(function) + ": the " + way + " call answers " + got + ", the engine " + want);
}

// Registers loader, raw and engine benchmarks of a case after checking that
// all three answer alike and the calls succeed; returns the answer.
Answer add_case(const Case& c) {
    Stand& s = stand();
    const FunctionInfo& fn = s.function(c.deliverable, c.function);
    const Answer want = c.engine_once();

    std::string error;
    auto loaded = kalends::host::call(s.host, fn, c.args, kTextCapacity, &error);
    if (!loaded || loaded->status != kStatusOk)
        kalends::bench::fail(std::string(c.function) + ": the loader call fails: " +
                             (loaded ? std::to_string(loaded->status) : error));
    const Answer via_loader = c.character ? std::get<std::string>(loaded->result)
                                          : answer_of(std::get<double>(loaded->result));
    if (via_loader != want) report_mismatch(c.function, "loader", via_loader, want);

    auto block = std::make_shared<Block>(c.args);
    Answer via_raw;
    uint32_t status = kStatusOk;
    if (c.character) {
        char text[kTextCapacity] = {};
        CharValue r{kTextCapacity, 0, text};
        status = static_cast<uint32_t>(reinterpret_cast<CharacterImpl>(fn.impl)(block->get(), &r));
        via_raw = answer_of(text, r.length);
    } else {
        double r = kalends::missing();
        status = static_cast<uint32_t>(reinterpret_cast<NumericImpl>(fn.impl)(block->get(), &r));
        via_raw = answer_of(r);
    }
    if (status != kStatusOk)
        kalends::bench::fail(std::string(c.function) + ": the raw call fails: " + std::to_string(status));
    if (via_raw != want) report_mismatch(c.function, "raw", via_raw, want);

    const std::string name = c.function;
    const std::vector<Value> args = c.args;
    const FunctionInfo* f = &fn;
    add(name + "/loader", [f, args](benchmark::State& state) {
        StandIn& host = stand().host;
        std::string why;
        for (auto _ : state) {
            auto r = kalends::host::call(host, *f, args, kTextCapacity, &why);
            benchmark::DoNotOptimize(r);
        }
    });
    if (c.character) {
        add(name + "/raw", [f, block](benchmark::State& state) {
            const auto impl = reinterpret_cast<CharacterImpl>(f->impl);
            char text[kTextCapacity];
            CharValue r{kTextCapacity, 0, text};
            for (auto _ : state) {
                r.length = 0;
                benchmark::DoNotOptimize(impl(block->get(), &r));
                benchmark::DoNotOptimize(text);
                benchmark::ClobberMemory();
            }
        });
    } else {
        add(name + "/raw", [f, block](benchmark::State& state) {
            const auto impl = reinterpret_cast<NumericImpl>(f->impl);
            double r = 0;
            for (auto _ : state) {
                r = kalends::missing();
                benchmark::DoNotOptimize(impl(block->get(), &r));
                benchmark::DoNotOptimize(r);
            }
        });
    }
    add(name + "/engine", c.engine);
    return want;
}

// ---- The engine work of each function ----

constexpr char kTestName[] = "MONTH3.2";

bool inttest_engine() {
    IntervalDescriptor d;
    return zintstr(kTestName, static_cast<int32_t>(std::strlen(kTestName)), &d) == kNameOk;
}

// zintfit into a zeroed descriptor and guess record, the name copied out.
int64_t intfit_engine(char* text) {
    IntervalDescriptor d;
    std::memset(&d, 0, sizeof d);
    IntervalGuessInfo info;
    std::memset(&info, 0, sizeof info);
    zintfit("d", &d, &info, kJan2024, kApr2024);
    const int64_t n = std::clamp<int64_t>(d.name_length, 0, std::min<int64_t>(sizeof d.name, kTextCapacity));
    std::memcpy(text, d.name, static_cast<size_t>(n));
    return n;
}

constexpr char kOuter[] = "QTR";
constexpr char kInner[] = "MONTH";

double intnest_engine() {
    IntervalDescriptor a, b;
    std::memset(&a, 0, sizeof a);
    std::memset(&b, 0, sizeof b);
    if (zintstr(kOuter, static_cast<int32_t>(std::strlen(kOuter)), &a) != kNameOk) return kalends::missing();
    if (zintstr(kInner, static_cast<int32_t>(std::strlen(kInner)), &b) != kNameOk) return kalends::missing();
    return zintc(&a, &b);
}

constexpr char kIndexName[] = "MONTH";

// The seasonal index of a month: its default cycle, then its position.
double intindex_engine() {
    ExtendedIntervalDescriptor e{};
    ExtendedIntervalDescriptor season{};
    if (zintstr(kIndexName, static_cast<int32_t>(std::strlen(kIndexName)), &e.interval) != kNameOk)
        return kalends::missing();
    e.season = &season;
    int32_t requested = 0;
    int32_t seasons = zintsea_set(&e, &season, &requested, 0) == 0 ? e.nseasons : 1;
    int32_t position = 0;
    if (zintscd2(&e, kScdUnwrapped, 1, &position, &seasons, kMay15_2024) == -1) return kalends::missing();
    return static_cast<double>(position) + 1;
}

#ifdef KALENDS_NWKDOM
// The second Monday of May 2024.
double nwkdom_engine() {
    double year = 2024;
    if (zyrcheck(&year, 1) != 0) return kalends::missing();
    return qvznwdomon(2, 2, 5, year);
}
#endif

// One zero-filled task-pool block allocated and freed through the host
// services, as INTFIT (one per call) and INTINDEX (two) do.
constexpr char kPoolBlock[] = "task-pool block";
void pool_block(benchmark::State& state) {
    stand();
    for (auto _ : state) {
        void* block = vmalcp_handler(kalends::task_handle()->task_pool, sizeof(ExtendedIntervalDescriptor),
                                     kPoolZeroFilled);
        benchmark::DoNotOptimize(block);
        vmfree_handler(v_global_gcb_anchor->task_pool, block, 0, 4);
    }
}

template <typename F>
std::function<void(benchmark::State&)> numeric_loop(F f) {
    return [f](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(f());
    };
}

std::vector<Case> cases() {
    std::vector<Case> list;
    list.push_back({"INTTEST", KALENDS_INTTE, {std::string(kTestName)}, false,
                    numeric_loop(inttest_engine), [] { return answer_of(inttest_engine() ? 1.0 : 0.0); }});
    list.push_back({"INTFIT", KALENDS_INTFI, {kJan2024, kApr2024, std::string("d")}, true,
                    [](benchmark::State& state) {
                        char text[kTextCapacity];
                        for (auto _ : state) {
                            benchmark::DoNotOptimize(intfit_engine(text));
                            benchmark::DoNotOptimize(text);
                            benchmark::ClobberMemory();
                        }
                    },
                    [] {
                        char text[kTextCapacity];
                        const int64_t n = intfit_engine(text);
                        return answer_of(text, n);
                    }});
    list.push_back({"INTNEST", KALENDS_INTNE, {std::string(kOuter), std::string(kInner)}, false,
                    numeric_loop(intnest_engine), [] { return answer_of(intnest_engine()); }});
    list.push_back({"INTINDEX", KALENDS_INTIN, {std::string(kIndexName), kMay15_2024}, false,
                    numeric_loop(intindex_engine), [] { return answer_of(intindex_engine()); }});
#ifdef KALENDS_NWKDOM
    list.push_back({"NWKDOM", KALENDS_NWKDOM, {2.0, 2.0, 5.0, 2024.0}, false, numeric_loop(nwkdom_engine),
                    [] { return answer_of(nwkdom_engine()); }});
#endif
    return list;
}

// Remembers ns per iteration of every benchmark and prints, per function,
// the overhead of each calling way over the engine.
class OverheadReporter : public benchmark::ConsoleReporter {
public:
    // Function names with the answer every way gave.
    explicit OverheadReporter(std::vector<std::pair<std::string, Answer>> functions)
        : functions_(std::move(functions)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.iterations <= 0) continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Iteration) last_[name] = run.GetAdjustedCPUTime();
            else if (run.aggregate_name == "min") fastest_[name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_summary() const {
        std::printf("\nCPU ns per call (fastest repetition); engine = the engine routines called\n"
                    "directly; raw = the implementation called with a prebuilt ArgumentBlock (the calling\n"
                    "convention and the module's argument reading); loader = kalends::host::call (also\n"
                    "checks and copies the arguments and collects result, flags and log); overhead = way - engine\n");
        std::printf("%-9s %-9s %9s %9s %9s %13s %8s %16s %11s\n", "function", "answer", "engine", "raw", "loader",
                    "raw overhead", "raw/eng", "loader overhead", "loader/eng");
        for (const auto& [f, answer] : functions_) {
            const double engine = find(f + "/engine"), raw = find(f + "/raw"), loader = find(f + "/loader");
            if (std::isnan(engine) || std::isnan(raw) || std::isnan(loader)) continue;
            const bool within = raw - engine < kBudgetNs;
            std::printf("%-9s %-9s %9.1f %9.1f %9.1f %13.1f %8.2f %16.1f %11.2f  %s\n", f.c_str(), answer.c_str(),
                        engine, raw, loader,
                        raw - engine, engine > 0 ? raw / engine : 0.0, loader - engine,
                        engine > 0 ? loader / engine : 0.0,
                        within ? "within 100 ns" : "OVER 100 ns");
        }
        if (const double pool = find(kPoolBlock); !std::isnan(pool))
            std::printf("%s allocated and freed through the host services: %.1f ns "
                        "(part of raw: INTFIT takes one per call, INTINDEX two)\n",
                        kPoolBlock, pool);
    }

private:
    // The fastest of the repetitions, else the last run.
    double find(const std::string& name) const {
        if (const auto it = fastest_.find(name); it != fastest_.end()) return it->second;
        if (const auto it = last_.find(name); it != last_.end()) return it->second;
        return std::nan("");
    }
    std::vector<std::pair<std::string, Answer>> functions_;
    std::map<std::string, double> last_;
    std::map<std::string, double> fastest_;
};

}  // namespace

int main(int argc, char** argv) {
    // Unless the command line says otherwise: ten short repetitions of every
    // benchmark, run in random interleaved order and reported as aggregates;
    // the summary takes the fastest, the least disturbed by other work on the
    // machine.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=10";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    char min_time[] = "--benchmark_min_time=0.1";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + (argc > 0 ? 1 : 0), {repetitions, aggregates, min_time, interleave});
    const int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    std::vector<std::pair<std::string, Answer>> functions;
    for (const Case& c : cases()) functions.emplace_back(c.function, add_case(c));
    add(kPoolBlock, pool_block);
    OverheadReporter reporter(functions);
    const int status = kalends::bench::run_selected(count, args.data(), reporter);
    if (status == 0) reporter.print_summary();
    return status;
}
