// zqpsort (through qebholid) for 10^3 to 10^7 values and 1, 3 and 99
// quantiles against std::nth_element (one call per quantile, each on what
// lies above the previous one) and against a full std::sort; and daily
// observations accumulated into months with zinttip2 and zinttim2, in
// observations per second, beside a plain loop over <chrono> dates.
//
// Only the selection is timed: every iteration first restores the values
// outside the timed region. The table at the end gives ns per call, the
// ratios and the target (within 1.5x of nth_element for one quantile).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kalends/interval.h"
#include "kalends/timeid.h"
#include "kalends_bench/median_runs.h"
#include "kalends_bench/stand_in.h"

namespace {

using Clock = std::chrono::steady_clock;
using kalends::bench::Stand;

// The program's one Stand, made without the kernel; main calls this before anything else, so this
// first use decides how it is made.
Stand& stand() { return kalends::bench::program_stand(false); }

// The qebholid export named name, cast to F; the program ends when the name is missing.
template <typename F>
F symbol(const char* name) {
    auto* p = reinterpret_cast<F>(stand().deliverable(KALENDS_HOLID).symbol(name));
    if (p == nullptr) kalends::bench::fail(std::string("qebholid does not export ") + name);
    return p;
}

// The same n values for every method and quantile count at that n, drawn once from a fixed seed in
// [-1e6, 1e6); std::map keeps the returned reference valid as other sizes are added.
const std::vector<double>& values(int64_t n) {
    static std::map<int64_t, std::vector<double>> cache;
    std::vector<double>& v = cache[n];
    if (v.empty()) {
        std::mt19937_64 rng(42);
        std::uniform_real_distribution<double> u(-1e6, 1e6);
        v.resize(static_cast<size_t>(n));
        for (double& x : v) x = u(rng);
    }
    return v;
}

// k increasing 0-based ranks that split n values into k+1 equal parts: for n = 1000 and k = 3,
// floor(999*i/4) gives 249, 499 and 749; for k = 1 only 499.
std::vector<double> ranks(int64_t n, int k) {
    std::vector<double> r;
    for (int i = 1; i <= k; ++i) r.push_back(std::floor(static_cast<double>(n - 1) * i / (k + 1)));
    return r;
}

enum class Method { zqpsort, nth_element, sort };

void select(benchmark::State& state, Method method, int64_t n, int k) {
    static const auto zqpsort = symbol<decltype(&::zqpsort)>("zqpsort");
    const std::vector<double>& source = values(n);
    const std::vector<double> r = ranks(n, k);
    std::vector<double> work(source.size()), out(r.size());
    double sink = 0;
    for (auto _ : state) {
        // Every method reorders work, so each iteration starts again from the original values; the
        // copy is made before start and is not timed.
        std::copy(source.begin(), source.end(), work.begin());
        const auto start = Clock::now();
        if (method == Method::zqpsort) {
            zqpsort(n, work.data(), nullptr, k, r.data(), out.data(), nullptr, nullptr, 0, nullptr);
        } else if (method == Method::nth_element) {
            // Each nth_element runs only on [from, end): after it nothing past at is smaller than
            // *at, and the ranks increase. For n = 1000 and k = 3 the calls cover 1000, 751 and
            // 501 values.
            auto from = work.begin();
            for (int j = 0; j < k; ++j) {
                const auto at = work.begin() + static_cast<int64_t>(r[j]);
                std::nth_element(from, at, work.end());
                out[j] = *at;
                from = at;
            }
        } else {
            std::sort(work.begin(), work.end());
            for (int j = 0; j < k; ++j) out[j] = work[static_cast<size_t>(r[j])];
        }
        const auto stop = Clock::now();
        // Feeding a result into sink, then into DoNotOptimize, keeps the selection from being
        // dropped as unused.
        sink += out[0];
        // Seconds, as UseManualTime at registration requires; only the span from start to stop
        // counts.
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    benchmark::DoNotOptimize(sink);
}

// Daily observations from 1 January 2000 over 20 years, 137 per day on
// average, in time order, accumulated into months.
struct Observations {
    std::vector<double> dates, amounts;
};
// 1,000,000 day counts from 1 January 1960, uniform over the 7305 days from 14610 and sorted, each
// with an amount in [0, 100); 1,000,000 / 7305 gives about 137 a day.
const Observations& observations() {
    static const Observations o = [] {
        Observations o;
        const int64_t n = 1000000;
        std::mt19937_64 rng(7);
        std::uniform_int_distribution<int> day(0, 7304);
        std::uniform_real_distribution<double> amount(0, 100);
        for (int64_t i = 0; i < n; ++i) o.dates.push_back(14610 + day(rng));
        std::sort(o.dates.begin(), o.dates.end());
        // Amounts are drawn after the sort, so they pair with the sorted dates by index only.
        for (int64_t i = 0; i < n; ++i) o.amounts.push_back(amount(rng));
        return o;
    }();
    return o;
}

// Per iteration zinttip2 gives each date a slot under MONTH and reports the largest, then zinttim2
// sums the amounts into slots 0 to largest; lookups and parsing stay outside the loop.
void accumulate_months(benchmark::State& state) {
    static const auto zinttip2 = symbol<decltype(&::zinttip2)>("zinttip2");
    static const auto zinttim2 = symbol<decltype(&::zinttim2)>("zinttim2");
    static const auto zintstr = symbol<decltype(&::zintstr)>("zintstr");
    IntervalDescriptor month{};
    zintstr("MONTH", -1, &month);
    const Observations& o = observations();
    std::vector<double> ids(o.dates);
    const int64_t n = static_cast<int64_t>(ids.size());
    std::vector<int64_t> slots(ids.size());
    std::vector<double> sums;
    for (auto _ : state) {
        int64_t largest = 0;
        const int32_t order = zinttip2(&month, "B", ids.data(), n, 0, slots.data(), kalends::missing(), &largest,
                                       nullptr, nullptr);
        if (order < 0) kalends::bench::fail("zinttip2 failed");
        // sums is sized from the largest slot each time, so its sizing is part of the timed cost.
        sums.assign(static_cast<size_t>(largest + 1), 0);
        if (zinttim2(slots.data(), n, o.amounts.data(), 1, 0, largest + 1, 0, SLOT_SUM, sums.data()) != 0)
            kalends::bench::fail("zinttim2 failed");
        benchmark::DoNotOptimize(sums.data());
    }
    // This sets items_per_second, which TableReporter prints as observations per second.
    state.SetItemsProcessed(state.iterations() * n);
}

// The same with <chrono>: month of each date, then a sum per month.
void chrono_accumulate_months(benchmark::State& state) {
    using namespace std::chrono;
    const Observations& o = observations();
    const int64_t n = static_cast<int64_t>(o.dates.size());
    // Day 0 of the day counts, so epoch + days{x} is the date whose count is x.
    const sys_days epoch = sys_days{year{1960} / January / 1};
    std::vector<int64_t> slots(o.dates.size());
    std::vector<double> sums;
    for (auto _ : state) {
        // The dates being sorted, the first is the smallest and its month is slot 0; it is
        // computed inside the loop, so it is timed.
        const year_month first{year_month_day{epoch + days{static_cast<int64_t>(o.dates.front())}}.year(),
                               year_month_day{epoch + days{static_cast<int64_t>(o.dates.front())}}.month()};
        int64_t largest = 0;
        for (int64_t i = 0; i < n; ++i) {
            const year_month_day ymd{epoch + days{static_cast<int64_t>(o.dates[static_cast<size_t>(i)])}};
            // Months from the first month: 2000-01 gives 0, 2019-12 gives 239.
            const int64_t slot = (year_month{ymd.year(), ymd.month()} - first).count();
            slots[static_cast<size_t>(i)] = slot;
            largest = std::max(largest, slot);
        }
        sums.assign(static_cast<size_t>(largest + 1), 0);
        for (int64_t i = 0; i < n; ++i) sums[static_cast<size_t>(slots[static_cast<size_t>(i)])] += o.amounts[static_cast<size_t>(i)];
        benchmark::DoNotOptimize(sums.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

const char* name_of(Method m) {
    return m == Method::zqpsort ? "zqpsort" : m == Method::nth_element ? "nth_element" : "sort";
}

// 45 selection benchmarks named method/n/k (5 sizes, 3 quantile counts, 3 methods), then the two
// accumulation ones.
void register_all() {
    for (int64_t n : {1000, 10000, 100000, 1000000, 10000000})
        for (int k : {1, 3, 99})
            for (Method m : {Method::zqpsort, Method::nth_element, Method::sort}) {
                const std::string name = std::string(name_of(m)) + "/" + std::to_string(n) + "/" + std::to_string(k);
                // UseManualTime makes the library append /manual_time to the run name, which
                // record strips again.
                benchmark::RegisterBenchmark(name.c_str(), [m, n, k](benchmark::State& s) { select(s, m, n, k); })
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
            }
    benchmark::RegisterBenchmark("accumulate/months/zinttip2+zinttim2", accumulate_months)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("accumulate/months/chrono", chrono_accumulate_months)
        ->Unit(benchmark::kMillisecond);
}

// ---- The table ----

class TableReporter : public kalends::bench::KeptRunsReporter {
protected:
    // The adjusted time is in the run's unit: milliseconds are divided by 1e3 and anything else by
    // 1e6, so 250 microseconds becomes 2.5e-4 seconds.
    void record(const Run& r) override {
        std::string name = r.run_name.str();
        const std::string manual = "/manual_time";
        if (name.ends_with(manual)) name.resize(name.size() - manual.size());
        seconds_[name] = r.GetAdjustedRealTime() / (r.time_unit == benchmark::kMillisecond ? 1e3 : 1e6);
        const auto it = r.counters.find("items_per_second");
        if (it != r.counters.end()) per_second_[name] = it->second.value;
    }

    void print_table() override {
        std::printf("\n%-10s %3s %12s %12s %12s %8s %8s  %s\n", "values", "q", "zqpsort us", "nth us", "sort us",
                    "/nth", "/sort", "target");
        for (int64_t n : {1000, 10000, 100000, 1000000, 10000000})
            for (int k : {1, 3, 99}) {
                const std::string tail = "/" + std::to_string(n) + "/" + std::to_string(k);
                // operator[] gives 0 for a run that did not take place, such as one the command
                // line's filter left out.
                const double z = seconds_["zqpsort" + tail] * 1e6, nth = seconds_["nth_element" + tail] * 1e6,
                             sorted = seconds_["sort" + tail] * 1e6;
                // A row with any method missing is left out rather than printed with zero ratios.
                if (z <= 0 || nth <= 0 || sorted <= 0) continue;
                std::string target;
                // Only one quantile has a target: zqpsort at 150 us against nth_element at 100 us
                // gives 1.5, still ok.
                if (k == 1) target = z / nth <= 1.5 ? "<= 1.5x ok" : "<= 1.5x MISSED";
                std::printf("%-10lld %3d %12.1f %12.1f %12.1f %8.2f %8.2f  %s\n", static_cast<long long>(n), k, z, nth,
                            sorted, z / nth, z / sorted, target.c_str());
            }
        for (const auto& [name, rate] : per_second_)
            std::printf("%-40s %12.3g observations/s\n", name.c_str(), rate);
    }

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, double> per_second_;
};

}  // namespace

int main(int argc, char** argv) {
    stand();
    register_all();
    TableReporter reporter;
    return kalends::bench::run_selected(argc, argv, reporter);
}
