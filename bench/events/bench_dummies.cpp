// Dummy generation in cells (column values) per second: POINT, LS, RAMP and
// TC events of four dates, a COMB of 10 such POINT members and the SEASONAL
// group (seven weekday columns) over daily series of 10^3 to 10^6
// observations, each beside a plain loop that writes the same column. After
// the runs a table gives cells per second, the baseline's, their ratio and
// the goal where there is one (10^8 for POINT and LS at 10^6); the slowdown is
// the baseline's rate over the dummy's. Then one date repeated every ten
// days to both edges of the calendar (667,000 repetitions) as POINT, RAMP,
// LINEAR and TC under ADD over 10 and 40 years of days, and over 10 years
// under each other rule (TC, LINEAR, RAMP, LOG and INVERSE under MAX, LOG and
// INVERSE under ADD, a shape under each of MIN, MINNZ, MINMAG, MULT, AND and
// OR; TC under MAX with a DAY pulse, whose windows are intervals): the time
// per repetition plus observation, bound at 4 microseconds (a
// shape written over the series once per repetition costs the repetitions
// times the observations).
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kalends/event_model.h"
#include "kalends/events_dummies.h"
#include "kalends/host.h"
#include "kalends/interval.h"
#include "kalends/shell.h"
#include "kalends_bench/main.h"
#include "kalends_bench/median_runs.h"

namespace {

constexpr double kFirstDay = -21915;  // 1 January 1900
constexpr int kDates = 4;
constexpr int kMembers = 10;

SeriesSpan daily(int64_t n) {
    SeriesSpan s{};
    s.first_time_id = kFirstDay;
    zintstr("DAY", -1, &s.interval.interval);
    s.interval.nseasons = 7;
    s.observations = n;
    return s;
}

// Four dates spread over the series (observation indexes n/8, 3n/8, ...).
std::vector<int64_t> positions(int64_t n, int offset = 0) {
    std::vector<int64_t> p;
    for (int k = 0; k < kDates; ++k) p.push_back((2 * k + 1) * n / (2 * kDates) + offset);
    return p;
}

DatekeyName no_datekey() {
    DatekeyName d{};
    d.length = 0;
    for (char& c : d.text) c = ' ';
    return d;
}

// An event list holding the benchmarked events for a series of n days.
struct Events {
    EventList* list = nullptr;
    std::map<std::string, EventItem*> items;

    explicit Events(int64_t n) {
        list = ZTSEVNewEventList(nullptr);
        auto add = [&](const char* name, int32_t type, int offset) {
            std::vector<double> dates;
            for (int64_t p : positions(n, offset)) dates.push_back(kFirstDay + static_cast<double>(p));
            ZTSEVInitSimpleEvent(list, nullptr, name, dates.data(), kDates, kEvKindDate, no_datekey(), 0);
            ZTSEVSetQualifier(list, name, kEvQualType, type);
        };
        add("POINT", kEvTypePoint, 0);
        add("LS", kEvTypeLs, 0);
        add("RAMP", kEvTypeRamp, 0);
        ZTSEVSetQualifier(list, "RAMP", kEvQualAfter, 99);
        add("TC", kEvTypeTc, 0);
        for (int m = 0; m < kMembers; ++m) add(("M" + std::to_string(m)).c_str(), kEvTypePoint, m);
        DatekeyName first = no_datekey();
        first.length = 2;
        first.text[0] = 'M', first.text[1] = '0';
        ZTSEVInitCombEvent(list, nullptr, "COMB", 0, first);
        ZTSEVCreateEvents(list, nullptr);
        for (const char* name : {"POINT", "LS", "RAMP", "TC", "COMB"})
            items[name] = ZTSEVFindEvent(list, name, nullptr);
        for (int m = 1; m < kMembers; ++m)
            ZTSEVAddEventName(list, &items["COMB"]->members, ("M" + std::to_string(m)).c_str(), 14);
    }
    ~Events() {
        std::set<MemoryPool*> pools(list->pools, list->pools + list->pools_in_use);
        for (MemoryPool* p : pools) xmpoold(p);
    }
};

// ---- Baselines: the same columns written by plain loops ----

void plain_point(double* c, int64_t n) {
    for (int64_t i = 0; i < n; ++i) c[i] = 0;
    for (int64_t p : positions(n)) c[p] = 1;
}

void plain_ls(double* c, int64_t n) {
    const std::vector<int64_t> p = positions(n);
    int k = 0;
    for (int64_t i = 0; i < n; ++i) {
        while (k < kDates && p[size_t(k)] <= i) ++k;
        c[i] = k;
    }
}

void plain_ramp(double* c, int64_t n) {  // rising over 99 days, then held
    const std::vector<int64_t> p = positions(n);
    for (int64_t i = 0; i < n; ++i) {
        double v = 0;
        for (int64_t q : p)
            if (i >= q) v += i - q >= 99 ? 1.0 : static_cast<double>(i - q) / 99;
        c[i] = v;
    }
}

void plain_tc(double* c, int64_t n) {
    const std::vector<int64_t> p = positions(n);
    for (int64_t i = 0; i < n; ++i) {
        double v = 0;
        for (int64_t q : p)
            if (i >= q) v += std::pow(0.5, static_cast<double>(i - q));
        c[i] = v;
    }
}

void plain_comb(double* c, int64_t n) {
    for (int64_t i = 0; i < n; ++i) c[i] = 0;
    for (int m = 0; m < kMembers; ++m)
        for (int64_t p : positions(n, m)) c[p] += 1;
}

void plain_seasonal(double* c, int64_t n) {  // seven weekday columns
    for (int k = 0; k < 7; ++k) {
        double* col = c + k * n;
        // 1 January 1900 was a Monday (weekday 2).
        for (int64_t i = 0; i < n; ++i) col[i] = (i + 1) % 7 == k ? 1 : 0;
    }
}

int64_t size_of(const benchmark::State& state) { return state.range(0); }

void count_cells(benchmark::State& state, int64_t cells) {
    state.SetItemsProcessed(state.iterations() * cells);
}

void BM_event(benchmark::State& state, const char* name) {
    const int64_t n = size_of(state);
    const SeriesSpan span = daily(n);
    Events events(n);
    EventItem* item = events.items[name];
    MemoryPool* pool = xmpoolc(0, 1024, 2);
    std::vector<double> column(static_cast<size_t>(n));
    double* c = column.data();
    for (auto _ : state) {
        const int32_t code = ZTSEVMakeDummy(events.list, item, &span, &c, pool);
        if (code != 0) state.SkipWithError("dummy failed");
        benchmark::DoNotOptimize(c[n / 2]);
    }
    xmpoold(pool);
    count_cells(state, n);
}

void BM_seasonal(benchmark::State& state) {
    const int64_t n = size_of(state);
    const SeriesSpan span = daily(n);
    Events events(n);
    int32_t cells = 0;
    for (auto _ : state) {
        MemoryPool* pool = xmpoolc(0, 1024, 2);
        int32_t code = 0;
        RegMatrix* m = ZTSEVGetGroup("SEASONAL", events.list, &span, &pool, nullptr, &code);
        if (m == nullptr || code != 0) {
            state.SkipWithError("SEASONAL failed");
            xmpoold(pool);
            break;
        }
        cells = m->columns_filled;
        benchmark::DoNotOptimize(m->values[n / 2]);
        xmpoold(pool);
    }
    count_cells(state, cells * n);
}

void BM_plain(benchmark::State& state, void (*loop)(double*, int64_t), int64_t columns) {
    const int64_t n = size_of(state);
    std::vector<double> column(static_cast<size_t>(n * columns));
    for (auto _ : state) {
        loop(column.data(), n);
        benchmark::DoNotOptimize(column[size_t(n / 2)]);
        benchmark::ClobberMemory();
    }
    count_cells(state, n * columns);
}

constexpr double kRepeatedDate = 20605;  // 1 June 1956
constexpr double kMostPerUnit = 4e-6;     // seconds per repetition plus observation

// One date of the type repeated every ten days to both edges of the
// calendar under the rule, over n days from 1 January 1900.
void BM_repeated(benchmark::State& state, int32_t type, int32_t rule, int32_t pulse) {
    const int64_t n = size_of(state);
    const SeriesSpan span = daily(n);
    EventList* list = ZTSEVNewEventList(nullptr);
    ZTSEVInitSimpleEvent(list, nullptr, "R", &kRepeatedDate, 1, kEvKindDate, no_datekey(), 0);
    ZTSEVSetQualifier(list, "R", kEvQualType, type);
    ZTSEVSetQualifier(list, "R", kEvQualPeriod, kIntTenday);
    ZTSEVSetQualifier(list, "R", kEvQualRule, rule);
    if (pulse != 0) ZTSEVSetQualifier(list, "R", kEvQualPulse, pulse);
    ZTSEVCreateEvents(list, nullptr);
    EventItem* item = ZTSEVFindEvent(list, "R", nullptr);
    item->effective.before = item->effective.after = 0;  // to both edges, as a row's missing counts give
    MemoryPool* pool = xmpoolc(0, 1024, 2);
    int64_t repetitions = 0;
    int32_t kind = kEvKindDate, status = 0;
    double* dates = ZTSEVMakePeriodicDates(&span, &item->effective.period, &item->effective, &repetitions, &kind, pool,
                                           kRepeatedDate, &status);
    if (dates != nullptr) vmfree_handler(pool, dates, -1, 4);
    std::vector<double> column(static_cast<size_t>(n));
    double* c = column.data();
    for (auto _ : state) {
        if (ZTSEVMakeDummy(list, item, &span, &c, pool) != 0) state.SkipWithError("dummy failed");
        benchmark::DoNotOptimize(c[n / 2]);
    }
    xmpoold(pool);
    std::set<MemoryPool*> pools(list->pools, list->pools + list->pools_in_use);
    for (MemoryPool* p : pools) xmpoold(p);
    state.counters["units"] = static_cast<double>(repetitions + n);
}

void register_all() {
    const struct {
        const char* name;
        void (*plain)(double*, int64_t);
    } events[] = {{"POINT", plain_point}, {"LS", plain_ls}, {"RAMP", plain_ramp}, {"TC", plain_tc},
                  {"COMB", plain_comb}};
    for (const auto& e : events) {
        benchmark::RegisterBenchmark(("dummy/" + std::string(e.name)).c_str(), BM_event, e.name)
            ->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("plain/" + std::string(e.name)).c_str(), BM_plain, e.plain, int64_t{1})
            ->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("dummy/SEASONAL", BM_seasonal)
        ->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("plain/SEASONAL", BM_plain, plain_seasonal, int64_t{7})
        ->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
    struct Repeated {
        const char* name;
        int32_t type, rule, pulse;
    };
    const auto add_repeated = [](const Repeated& r) {
        return benchmark::RegisterBenchmark(("repeated/" + std::string(r.name)).c_str(), BM_repeated, r.type, r.rule,
                                            r.pulse)
            ->Unit(benchmark::kMillisecond)->Iterations(1);
    };
    const Repeated repeated[] = {{"POINT", kEvTypePoint, kEvRuleAdd, 0},
                                 {"RAMP", kEvTypeRamp, kEvRuleAdd, 0},
                                 {"LINEAR", kEvTypeLinear, kEvRuleAdd, 0},
                                 {"TC", kEvTypeTc, kEvRuleAdd, 0}};
    for (const Repeated& r : repeated) add_repeated(r)->Arg(3653)->Arg(14610);
    const Repeated ruled[] = {{"TC/MAX", kEvTypeTc, kEvRuleMax, 0},
                              {"LINEAR/MAX", kEvTypeLinear, kEvRuleMax, 0},
                              {"RAMP/MAX", kEvTypeRamp, kEvRuleMax, 0},
                              {"LOG/MAX", kEvTypeLog, kEvRuleMax, 0},
                              {"INVERSE/MAX", kEvTypeInverse, kEvRuleMax, 0},
                              {"LOG/ADD", kEvTypeLog, kEvRuleAdd, 0},
                              {"INVERSE/ADD", kEvTypeInverse, kEvRuleAdd, 0},
                              {"TC/MIN", kEvTypeTc, kEvRuleMin, 0},
                              {"TC/MINNZ", kEvTypeTc, kEvRuleMinNz, 0},
                              {"LINEAR/MINMAG", kEvTypeLinear, kEvRuleMinMag, 0},
                              {"TC/MULT", kEvTypeTc, kEvRuleMult, 0},
                              {"TC/AND", kEvTypeTc, kEvRuleAnd, 0},
                              {"RAMP/OR", kEvTypeRamp, kEvRuleOr, 0},
                              {"TC/MAX/PULSE=DAY", kEvTypeTc, kEvRuleMax, kIntDay}};
    for (const Repeated& r : ruled) add_repeated(r)->Arg(3653);
}

// Cells per second of every run, then the table.
class TableReporter : public kalends::bench::KeptRunsReporter {
protected:
    void record(const Run& r) override {
        const std::string name = r.run_name.str();
        if (rate_.find(name) == rate_.end()) order_.push_back(name);
        const auto it = r.counters.find("items_per_second");
        rate_[name] = it != r.counters.end() ? it->second.value : 0;
        if (const auto units = r.counters.find("units"); units != r.counters.end() && units->second.value > 0)
            per_unit_[name] = r.GetAdjustedRealTime() * 1e-3 / units->second.value;  // milliseconds per run
    }

    void print_table() override {
        std::printf("\n%-24s %14s %14s %9s  %s\n", "dummy/size", "cells/s", "baseline", "slowdown", "goal");
        for (const std::string& name : order_) {
            if (name.rfind("dummy/", 0) != 0) continue;
            const double rate = rate_[name];
            const std::string plain = "plain/" + name.substr(6);
            const double base = rate_.count(plain) != 0 ? rate_[plain] : 0;
            std::string goal;
            const bool goal_row = (name == "dummy/POINT/1000000" || name == "dummy/LS/1000000");
            if (goal_row) goal = rate >= 1e8 ? ">= 1e8 ok" : ">= 1e8 MISSED";
            std::printf("%-24s %14.3g %14.3g %9.2f  %s\n", name.c_str(), rate, base, rate > 0 ? base / rate : 0,
                        goal.c_str());
        }
        std::printf("\n%-24s %18s  %s\n", "repeated/days", "s per rep.+obs.", "bound");
        for (const auto& [name, seconds] : per_unit_)
            std::printf("%-24s %18.3g  <= %.0e %s\n", name.c_str(), seconds, kMostPerUnit,
                        seconds <= kMostPerUnit ? "met" : "NOT met");
    }

private:
    std::map<std::string, double> rate_;
    std::map<std::string, double> per_unit_;  // seconds per repetition plus observation
    std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
    kalends::bench::Host stand(false);
    register_all();
    TableReporter reporter;
    return kalends::bench::run_selected(argc, argv, reporter);
}
