// ns per call of the interval engine (stepping, aligned stepping, counting,
// name parsing) and of the host date services, beside the same operations
// written with <chrono> calendar types. After the runs a table gives, per
// operation, ns per call, the baseline's ns per call, their ratio, the target
// where there is one, and the heap allocations per call.
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kalends/host.h"
#include "kalends/interval.h"
#include "kalends/shell.h"
#include "kalends_bench/median_runs.h"

// ---- Allocation counter ----
// The replaced operators pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<int64_t> g_allocations{0};
}
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace std::chrono;

constexpr int64_t kInputs = 4096;  // power of two
const sys_days kEpoch = sys_days{year{1960} / January / 1};

int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }
int64_t floor_mod(int64_t a, int64_t b) { return a - b * floor_div(a, b); }

// Dates from 1900 to 2100, deterministic and scattered.
const std::vector<double>& inputs() {
    static const std::vector<double> days = [] {
        std::vector<double> v;
        uint64_t x = 88172645463325252ull;
        for (int64_t i = 0; i < kInputs; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v.push_back(-21915.0 + static_cast<double>(x % 73049));
        }
        return v;
    }();
    return days;
}

// ---- <chrono> baselines ----
sys_days to_sd(double d) { return kEpoch + days{static_cast<int64_t>(std::floor(d))}; }
double from_sd(sys_days s) { return static_cast<double>((s - kEpoch).count()); }
sys_days month_index_date(int64_t idx) {  // months from year 0
    return sys_days{year{static_cast<int>(floor_div(idx, 12))} / month{static_cast<unsigned>(floor_mod(idx, 12) + 1)} / 1};
}
int64_t month_index(const year_month_day& ymd) { return int64_t{int(ymd.year())} * 12 + unsigned(ymd.month()) - 1; }
int64_t month_index(sys_days s) { return month_index(year_month_day{s}); }
int64_t tenday_index(const year_month_day& ymd) {
    return 3 * month_index(ymd) + (unsigned(ymd.day()) > 10) + (unsigned(ymd.day()) > 20);
}
sys_days week_start(sys_days s, weekday first) { return s - (weekday{s} - first); }
sys_days iso_year_start(int y) { return week_start(sys_days{year{y} / January / 4}, Monday); }
int iso_year(sys_days s) { return int(year_month_day{week_start(s, Monday) + days{3}}.year()); }
constexpr std::array<int, 12> k445 = {0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47};
int64_t retail_index(sys_days s) {
    const int y = iso_year(s);
    const int w = static_cast<int>((s - iso_year_start(y)).count() / 7) + 1;
    int k = 1;
    while (k < 12 && k445[k] < w) ++k;
    return int64_t{y} * 12 + k - 1;
}
sys_days retail_date(int64_t idx) {
    return iso_year_start(static_cast<int>(floor_div(idx, 12))) + weeks{k445[floor_mod(idx, 12)]};
}
int64_t weekday_ordinal(sys_days s) {  // working days Monday..Friday counted from the epoch's week
    const int64_t d = (s - week_start(kEpoch, Monday)).count();
    return 5 * floor_div(d, 7) + std::min<int64_t>(floor_mod(d, 7), 4);
}
sys_days weekday_back(sys_days s) {
    const unsigned w = weekday{s}.c_encoding();
    return w == 6 ? s - days{1} : w == 0 ? s - days{2} : s;
}
sys_days weekday_from_ordinal(int64_t k) {
    return week_start(kEpoch, Monday) + days{7 * floor_div(k, 5) + floor_mod(k, 5)};
}

struct Baseline {
    std::function<double(double, int64_t)> step;     // beginning n intervals on
    std::function<int64_t(double)> index;            // interval index of a value
    std::function<double(double, int64_t)> same;     // SAME alignment, where written
};

std::map<std::string, Baseline> baselines() {
    std::map<std::string, Baseline> b;
    b["DAY"] = {[](double d, int64_t n) { return std::floor(d) + static_cast<double>(n); },
                [](double d) { return static_cast<int64_t>(std::floor(d)); },
                [](double d, int64_t n) { return d + static_cast<double>(n); }};
    b["WEEK"] = {[](double d, int64_t n) { return from_sd(week_start(to_sd(d), Sunday) + weeks{n}); },
                 [](double d) { return (week_start(to_sd(d), Sunday) - kEpoch).count() / 7; },
                 [](double d, int64_t n) { return d + 7.0 * static_cast<double>(n); }};
    b["WEEKV"] = {[](double d, int64_t n) { return from_sd(week_start(to_sd(d), Monday) + weeks{n}); },
                  [](double d) { return (week_start(to_sd(d), Monday) - kEpoch).count() / 7; },
                  nullptr};
    b["WEEKDAY"] = {[](double d, int64_t n) { return from_sd(weekday_from_ordinal(weekday_ordinal(weekday_back(to_sd(d))) + n)); },
                    [](double d) { return weekday_ordinal(weekday_back(to_sd(d))); },
                    nullptr};
    b["TENDAY"] = {[](double d, int64_t n) {
                       const int64_t t = tenday_index(year_month_day{to_sd(d)}) + n;
                       return from_sd(month_index_date(floor_div(t, 3)) + days{10 * floor_mod(t, 3)});
                   },
                   [](double d) { return tenday_index(year_month_day{to_sd(d)}); },
                   nullptr};
    auto months_of = [](int64_t p) {
        return Baseline{[p](double d, int64_t n) { return from_sd(month_index_date(floor_div(month_index(to_sd(d)), p) * p + p * n)); },
                        [p](double d) { return floor_div(month_index(to_sd(d)), p); },
                        [p](double d, int64_t n) {
                            const year_month_day ymd{to_sd(d)};
                            const year_month ym = year_month{ymd.year(), ymd.month()} + months{p * n};
                            const day last = year_month_day_last{ym.year(), month_day_last{ym.month()}}.day();
                            return from_sd(sys_days{ym / std::min(ymd.day(), last)});
                        }};
    };
    b["MONTH"] = months_of(1);
    b["QTR"] = months_of(3);
    b["YEAR"] = months_of(12);
    b["YEARV"] = {[](double d, int64_t n) { return from_sd(iso_year_start(iso_year(to_sd(d)) + static_cast<int>(n))); },
                  [](double d) { return int64_t{iso_year(to_sd(d))}; },
                  nullptr};
    b["R445MON"] = {[](double d, int64_t n) { return from_sd(retail_date(retail_index(to_sd(d)) + n)); },
                    [](double d) { return retail_index(to_sd(d)); },
                    nullptr};
    b["DTHOUR"] = {[](double s, int64_t n) {
                       const seconds t{static_cast<int64_t>(std::floor(s))};
                       return static_cast<double>(duration_cast<seconds>(floor<hours>(t) + hours{n}).count());
                   },
                   [](double s) { return floor<hours>(seconds{static_cast<int64_t>(std::floor(s))}).count(); },
                   [](double s, int64_t n) { return s + 3600.0 * static_cast<double>(n); }};
    return b;
}

// ---- Registration ----

const char* const kIntervals[] = {"DAY", "WEEK", "WEEKDAY", "TENDAY", "MONTH", "QTR",
                                  "YEAR", "WEEKV", "YEARV", "R445MON", "DTHOUR"};

double value_of(const char* interval, double day) {
    return interval[0] == 'D' && interval[1] == 'T' ? day * 86400 + 3723 : day;
}

template <class Op>
void loop(benchmark::State& state, Op op) {
    const std::vector<double>& in = inputs();
    int64_t i = 0;
    const int64_t before = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(op(in[static_cast<std::size_t>(i & (kInputs - 1))], i));
        ++i;
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before),
                                                  benchmark::Counter::kAvgIterations);
}

void register_all() {
    static const std::map<std::string, Baseline> base = baselines();
    for (const char* name : kIntervals) {
        IntervalDescriptor d{};
        if (zintstr(name, -1, &d) != 0) {
            std::fprintf(stderr, "cannot parse %s\n", name);
            std::exit(1);
        }
        const std::string n = name;
        const Baseline& b = base.at(n);
        benchmark::RegisterBenchmark(("zintnx2/" + n).c_str(), [d, name](benchmark::State& s) {
            loop(s, [&](double x, int64_t i) { return zintnx2(&d, value_of(name, x), static_cast<double>((i & 7) - 3)); });
        });
        benchmark::RegisterBenchmark(("chrono/zintnx2/" + n).c_str(), [&b, name](benchmark::State& s) {
            loop(s, [&](double x, int64_t i) { return b.step(value_of(name, x), (i & 7) - 3); });
        });
        benchmark::RegisterBenchmark(("zintnx3E/" + n).c_str(), [d, name](benchmark::State& s) {
            loop(s, [&](double x, int64_t i) {
                return zintnx3(&d, "E", nullptr, value_of(name, x), static_cast<double>((i & 7) - 3));
            });
        });
        benchmark::RegisterBenchmark(("chrono/zintnx3E/" + n).c_str(), [&b, name](benchmark::State& s) {
            loop(s, [&](double x, int64_t i) { return b.step(value_of(name, x), (i & 7) - 2) - 1; });
        });
        benchmark::RegisterBenchmark(("zintnx3S/" + n).c_str(), [d, name](benchmark::State& s) {
            loop(s, [&](double x, int64_t i) {
                return zintnx3(&d, "S", nullptr, value_of(name, x), static_cast<double>((i & 7) - 3));
            });
        });
        if (b.same) {
            benchmark::RegisterBenchmark(("chrono/zintnx3S/" + n).c_str(), [&b, name](benchmark::State& s) {
                loop(s, [&](double x, int64_t i) { return b.same(value_of(name, x), (i & 7) - 3); });
            });
        }
        benchmark::RegisterBenchmark(("zintck2/" + n).c_str(), [d, name](benchmark::State& s) {
            loop(s, [&](double x, int64_t i) {
                return zintck2(&d, value_of(name, x), value_of(name, x + static_cast<double>(i & 255) * 3));
            });
        });
        benchmark::RegisterBenchmark(("chrono/zintck2/" + n).c_str(), [&b, name](benchmark::State& s) {
            loop(s, [&](double x, int64_t i) {
                return static_cast<double>(b.index(value_of(name, x + static_cast<double>(i & 255) * 3)) -
                                           b.index(value_of(name, x)));
            });
        });
    }
    static const char* const names[] = {"MONTH", "DTWEEK2.3", "WEEKDAY17W", "R445QTR", "yearv", "QTR4.2"};
    benchmark::RegisterBenchmark("zintstr", [](benchmark::State& s) {
        loop(s, [](double, int64_t i) {
            IntervalDescriptor d;
            return zintstr(names[i % 6], -1, &d);
        });
    });

    // Host date services.
    benchmark::RegisterBenchmark("ziddmdy", [](benchmark::State& s) {
        loop(s, [](double x, int64_t i) {
            return ziddmdy(static_cast<int32_t>(i % 12 + 1), static_cast<int32_t>(x) % 28 + 1, 1900 + static_cast<int32_t>(i % 200));
        });
    });
    benchmark::RegisterBenchmark("chrono/ziddmdy", [](benchmark::State& s) {
        loop(s, [](double x, int64_t i) {
            const year_month_day ymd{year{1900 + static_cast<int>(i % 200)}, month{static_cast<unsigned>(i % 12 + 1)},
                                     day{static_cast<unsigned>(static_cast<int>(x) % 28 + 1)}};
            return ymd.ok() ? from_sd(sys_days{ymd}) : -1.0;
        });
    });
    benchmark::RegisterBenchmark("zidmdyd", [](benchmark::State& s) {
        loop(s, [](double x, int64_t) {
            int32_t m = 0, d = 0, y = 0;
            zidmdyd(&m, &d, &y, x);
            return m + d + y;
        });
    });
    benchmark::RegisterBenchmark("chrono/zidmdyd", [](benchmark::State& s) {
        loop(s, [](double x, int64_t) {
            const year_month_day ymd{to_sd(x)};
            return static_cast<int>(unsigned(ymd.month()) + unsigned(ymd.day())) + int(ymd.year());
        });
    });
    benchmark::RegisterBenchmark("zwekday", [](benchmark::State& s) {
        loop(s, [](double x, int64_t) { return zwekday(x); });
    });
    benchmark::RegisterBenchmark("chrono/zwekday", [](benchmark::State& s) {
        loop(s, [](double x, int64_t) { return static_cast<double>(weekday{to_sd(x)}.c_encoding() + 1); });
    });
}

// ---- The table ----

class TableReporter : public benchmark::ConsoleReporter {
public:
    // With --benchmark_repetitions the table takes the median of the
    // repetitions (steadier on a busy machine), otherwise the single run.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run* r : kept_.keep(runs)) {
            const std::string name = r->run_name.str();
            if (ns_.find(name) == ns_.end()) order_.push_back(name);
            ns_[name] = r->GetAdjustedRealTime();
            const auto it = r->counters.find("allocs");
            allocs_[name] = it != r->counters.end() ? it->second.value : 0;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-22s %10s %10s %8s  %-14s %s\n", "operation", "ns/call", "baseline", "ratio", "target",
                    "allocs/call");
        for (const std::string& name : order_) {
            if (name.rfind("chrono/", 0) == 0) continue;
            const double ns = ns_[name];
            const auto base = ns_.find("chrono/" + name);
            std::string target;
            bool met = true;
            const bool date_service = name == "ziddmdy" || name == "zidmdyd" || name == "zwekday";
            const bool fast_family = name.ends_with("/DAY") || name.ends_with("/WEEK");
            const bool month_family = name.ends_with("/MONTH") || name.ends_with("/QTR") || name.ends_with("/YEAR");
            const bool step_or_count = name.rfind("zintnx2/", 0) == 0 || name.rfind("zintck2/", 0) == 0;
            double ratio = 0;
            if (base != ns_.end() && base->second > 0) ratio = ns / base->second;
            if (step_or_count && fast_family) {
                target = "< 10 ns";
                met = ns < 10;
            } else if (step_or_count && month_family) {
                target = "<= 2x";
                met = ratio > 0 && ratio <= 2;
            } else if (date_service) {
                target = "<= 1.5x";
                met = ratio > 0 && ratio <= 1.5;
            }
            if (!target.empty()) target += met ? " ok" : " MISSED";
            if (base != ns_.end()) {
                std::printf("%-22s %10.2f %10.2f %8.2f  %-14s %.0f\n", name.c_str(), ns, base->second, ratio,
                            target.c_str(), allocs_[name]);
            } else {
                std::printf("%-22s %10.2f %10s %8s  %-14s %.0f\n", name.c_str(), ns, "-", "-", target.c_str(),
                            allocs_[name]);
            }
        }
    }

private:
    std::map<std::string, double> ns_;
    std::map<std::string, double> allocs_;
    kalends::bench::MedianRuns kept_;
    std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
    kalends::host::StandIn host;
    v_global_gcb_anchor = host.control_block();
    v_global_pidb_anchor = host.pidb_anchor();
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
