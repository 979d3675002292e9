// ns per call of the interval engine (stepping, aligned stepping, counting,
// name parsing) and of the host date services, beside the same operations
// written with <chrono> calendar types. After the runs a table gives, per
// operation, ns per call, the baseline's ns per call, their ratio, the target
// where there is one, the heap allocations per call and, for the months,
// quarters and years, what the host date services the operation calls cost
// by themselves (a split and a date for a step, two splits for a count).
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kalends/host.h"
#include "kalends/interval.h"
#include "kalends/shell.h"
#include "kalends_bench/main.h"
#include "kalends_bench/median_runs.h"

// ---- Allocation counter ----
// The replaced operators pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Count of calls to the replaced operator new since the program started. loop reads it before and
// after a benchmark to get allocations per iteration. Relaxed ordering is enough because only the
// total is ever read.
std::atomic<int64_t> g_allocations{0};
}
// Every plain allocation comes through here. The standard library's default array and nothrow
// forms forward to this one, so they are counted too. A zero-byte request becomes one byte so that
// malloc still returns a distinct pointer, and a null result throws bad_alloc as operator new
// must.
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Both delete forms free, which matches the malloc above; the sized form ignores its size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace std::chrono;

// loop picks an input with i & (kInputs - 1), which cycles through every index only when this is a
// power of two.
constexpr int64_t kInputs = 4096;  // power of two
// Day 0 of the day counts that to_sd and from_sd convert through.
const sys_days kEpoch = sys_days{year{1960} / January / 1};

// Floor division for a positive b. C++ truncates toward zero, so a negative remainder means the
// quotient is one too large: floor_div(-1, 7) is 0 - 1 = -1, and floor_mod(-1, 7) is -1 + 7 = 6.
int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }
int64_t floor_mod(int64_t a, int64_t b) { return a - b * floor_div(a, b); }

// Dates from 1900 to 2100, deterministic and scattered.
const std::vector<double>& inputs() {
    // Built once, on first use. The fixed seed and the xorshift steps give the same 4096 values on
    // every run, so the engine rows and the baseline rows see identical inputs.
    static const std::vector<double> days = [] {
        std::vector<double> v;
        uint64_t x = 88172645463325252ull;
        for (int64_t i = 0; i < kInputs; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            // x % 73049 gives 0 through 73048, and the shift by -21915 turns that into whole day
            // counts placed around the epoch.
            v.push_back(-21915.0 + static_cast<double>(x % 73049));
        }
        return v;
    }();
    return days;
}

// ---- <chrono> baselines ----
// Written as a careful engineer would: the period is a template argument,
// floors are integer arithmetic, and every call is direct (no type erasure).

// The whole day of a day count, floored without a library call.
inline int64_t whole(double d) {
    // Truncation rounds negative values up, so one is subtracted when the truncated value exceeds
    // d: whole(-0.5) is 0 - 1 = -1, and whole(2.7) is 2.
    const auto t = static_cast<int64_t>(d);
    return t - (static_cast<double>(t) > d ? 1 : 0);
}
inline sys_days to_sd(double d) { return kEpoch + days{whole(d)}; }
inline double from_sd(sys_days s) { return static_cast<double>((s - kEpoch).count()); }
// Index 24290 gives floor_div 2024 and floor_mod 2, which is 1 March 2024. Floor division keeps
// negative indexes in the right year and month.
inline sys_days month_index_date(int64_t idx) {  // months from year 0
    return sys_days{year{static_cast<int>(floor_div(idx, 12))} / month{static_cast<unsigned>(floor_mod(idx, 12) + 1)} / 1};
}
// Inverse of month_index_date: March 2024 gives 2024 * 12 + 2 = 24290.
inline int64_t month_index(const year_month_day& ymd) { return int64_t{int(ymd.year())} * 12 + unsigned(ymd.month()) - 1; }
inline int64_t month_index(sys_days s) { return month_index(year_month_day{s}); }
inline int64_t tenday_index(const year_month_day& ymd) {
    // Each month has three ten-day parts. Days 1 to 10 add 0, days 11 to 20 add 1, and day 21
    // onward adds 2, so day 31 falls in the third part.
    return 3 * month_index(ymd) + (unsigned(ymd.day()) > 10) + (unsigned(ymd.day()) > 20);
}
// chrono weekday subtraction is taken modulo 7, so this steps back 0 to 6 days to the latest day
// that falls on first.
inline sys_days week_start(sys_days s, weekday first) { return s - (weekday{s} - first); }
// ISO 8601 rule: a year's first week is the Monday-started week that holds 4 January.
inline sys_days iso_year_start(int y) { return week_start(sys_days{year{y} / January / 4}, Monday); }
// The Thursday of the Monday-started week decides its ISO year, so days in late December or early
// January can land in the neighbouring year.
inline int iso_year(sys_days s) { return int(year_month_day{week_start(s, Monday) + days{3}}.year()); }
// Week offsets, from the ISO year start, of the twelve retail months, in runs of 4, 4 and 5 weeks.
constexpr std::array<int, 12> k445 = {0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47};
inline int64_t retail_index(sys_days s) {
    const int y = iso_year(s);
    const int w = static_cast<int>((s - iso_year_start(y)).count() / 7) + 1;
    // Stops at the first k whose zero-based start week is not below the one-based w. For w = 5,
    // the loop passes k = 1 (offset 4) and stops at k = 2 (offset 8), giving month 1. Week 53 runs
    // k up to 12 and gives month 11.
    int k = 1;
    while (k < 12 && k445[k] < w) ++k;
    return int64_t{y} * 12 + k - 1;
}
inline sys_days retail_date(int64_t idx) {
    // The year and the month come from flooring the index by 12. That month's week offset is then
    // added to the first Monday of that ISO year.
    return iso_year_start(static_cast<int>(floor_div(idx, 12))) + weeks{k445[floor_mod(idx, 12)]};
}
inline int64_t weekday_ordinal(sys_days s) {  // working days Monday..Friday counted from the epoch's week
    // d counts days from the Monday of the epoch's week. Each full week adds five ordinals and the
    // day within the week adds at most 4, so Saturday and Sunday share Friday's ordinal. For
    // example, d = 9, a Wednesday, gives 5 + 2 = 7.
    const int64_t d = (s - week_start(kEpoch, Monday)).count();
    return 5 * floor_div(d, 7) + std::min<int64_t>(floor_mod(d, 7), 4);
}
inline sys_days weekday_back(sys_days s) {
    // c_encoding is 0 for Sunday and 6 for Saturday, so a weekend day moves back to the Friday
    // before it.
    const unsigned w = weekday{s}.c_encoding();
    return w == 6 ? s - days{1} : w == 0 ? s - days{2} : s;
}
inline sys_days weekday_from_ordinal(int64_t k) {
    // Inverse over working days: k = 7 gives one week and two days, which is 9 days after the
    // Monday, matching weekday_ordinal.
    return week_start(kEpoch, Monday) + days{7 * floor_div(k, 5) + floor_mod(k, 5)};
}

// Each baseline: step (beginning n intervals on), index (interval index of a
// value) and, where written, same (SAME alignment).
struct DayBase {
    // step drops the day fraction before stepping, while same keeps it: step(2.7, 1) is 3.0 and
    // same(2.7, 1) is 3.7.
    static double step(double d, int64_t n) { return static_cast<double>(whole(d) + n); }
    static int64_t index(double d) { return whole(d); }
    static double same(double d, int64_t n) { return d + static_cast<double>(n); }
    static constexpr bool kSame = true;
};
// Weeks beginning on weekday First (c_encoding: 0 Sunday, 1 Monday); day 0 is a Friday.
template <int64_t First>
struct WeekBase {
    // For Sunday (First 0) the offset is 5, so index(0) is 0 and step(0, 0) is -5, the Sunday
    // before day 0. For Monday the offset is 4.
    static constexpr int64_t kOffset = 5 - First;  // days from the week's first day to day 0
    static int64_t index(double d) { return floor_div(whole(d) + kOffset, 7); }
    static double step(double d, int64_t n) { return static_cast<double>(7 * (index(d) + n) - kOffset); }
    static double same(double d, int64_t n) { return d + 7.0 * static_cast<double>(n); }
    // register_interval tests this flag, so only the Sunday-started week gets a SAME baseline row.
    static constexpr bool kSame = First == 0;
};
struct WeekdayBase {
    static double step(double d, int64_t n) {
        return from_sd(weekday_from_ordinal(weekday_ordinal(weekday_back(to_sd(d))) + n));
    }
    static int64_t index(double d) { return weekday_ordinal(weekday_back(to_sd(d))); }
    static double same(double, int64_t) { return 0; }
    // false leaves this interval without a SAME baseline row.
    static constexpr bool kSame = false;
};
struct TendayBase {
    static double step(double d, int64_t n) {
        const int64_t t = tenday_index(year_month_day{to_sd(d)}) + n;
        // t / 3 is the month, and t mod 3 picks day 1, 11 or 21 of that month.
        return from_sd(month_index_date(floor_div(t, 3)) + days{10 * floor_mod(t, 3)});
    }
    static int64_t index(double d) { return tenday_index(year_month_day{to_sd(d)}); }
    static double same(double, int64_t) { return 0; }
    static constexpr bool kSame = false;
};
template <int64_t P>
struct MonthsBase {
    static double step(double d, int64_t n) {
        // Floors the month index to a multiple of P, then moves P * n months. For P = 3, March
        // 2024 (24290) floors to 24288, which is January 2024, and n = 1 gives April.
        return from_sd(month_index_date(floor_div(month_index(to_sd(d)), P) * P + P * n));
    }
    static int64_t index(double d) { return floor_div(month_index(to_sd(d)), P); }
    static double same(double d, int64_t n) {
        const year_month_day ymd{to_sd(d)};
        const year_month ym = year_month{ymd.year(), ymd.month()} + months{P * n};
        // The day is clamped to the last day of the target month, so 31 January 2024 plus one
        // month gives 29 February 2024.
        const day last = year_month_day_last{ym.year(), month_day_last{ym.month()}}.day();
        return from_sd(sys_days{ym / std::min(ymd.day(), last)});
    }
    static constexpr bool kSame = true;
};
struct YearvBase {
    // Steps whole ISO years and returns the first Monday of the target ISO year.
    static double step(double d, int64_t n) { return from_sd(iso_year_start(iso_year(to_sd(d)) + static_cast<int>(n))); }
    static int64_t index(double d) { return int64_t{iso_year(to_sd(d))}; }
    static double same(double, int64_t) { return 0; }
    static constexpr bool kSame = false;
};
struct RetailBase {
    static double step(double d, int64_t n) { return from_sd(retail_date(retail_index(to_sd(d)) + n)); }
    static int64_t index(double d) { return retail_index(to_sd(d)); }
    static double same(double, int64_t) { return 0; }
    static constexpr bool kSame = false;
};
struct HourBase {
    // Seconds are floored to whole hours. step returns the start of the target hour in seconds,
    // while same keeps the offset within the hour.
    static int64_t index(double s) { return floor_div(whole(s), 3600); }
    static double step(double s, int64_t n) { return static_cast<double>(3600 * (index(s) + n)); }
    static double same(double s, int64_t n) { return s + 3600.0 * static_cast<double>(n); }
    static constexpr bool kSame = true;
};

// ---- Registration ----

double value_of(const char* interval, double day) {
    // Names starting with DT get the day count as seconds, which is what HourBase works on, plus
    // 3723. Every other name gets the day count unchanged.
    return interval[0] == 'D' && interval[1] == 'T' ? day * 86400 + 3723 : day;
}

template <class Op>
void loop(benchmark::State& state, Op op) {
    const std::vector<double>& in = inputs();
    int64_t i = 0;
    // Allocation count taken before the timed loop. The difference after the loop, averaged over
    // iterations by kAvgIterations, becomes the allocs counter that TableReporter reads.
    const int64_t before = g_allocations.load();
    for (auto _ : state) {
        // The masked index cycles through the 4096 inputs. i itself is also passed to op, so steps
        // and spans vary from one iteration to the next.
        benchmark::DoNotOptimize(op(in[static_cast<std::size_t>(i & (kInputs - 1))], i));
        ++i;
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before),
                                                  benchmark::Counter::kAvgIterations);
}

// The engine's step, aligned steps and count of one interval, each beside its baseline.
template <class Base>
void register_interval(const char* name) {
    // Parsed once, at registration; a name that zintstr rejects ends the program before any run.
    IntervalDescriptor d{};
    if (zintstr(name, -1, &d) != 0) {
        std::fprintf(stderr, "cannot parse %s\n", name);
        std::exit(1);
    }
    const std::string n = name;
    // d is copied into each lambda. name is a string literal, so the pointer stays valid while the
    // benchmarks run.
    benchmark::RegisterBenchmark(("zintnx2/" + n).c_str(), [d, name](benchmark::State& s) {
        // (i & 7) - 3 makes n cycle through -3 to 4, so backward, zero and forward steps are all
        // timed.
        loop(s, [&](double x, int64_t i) { return zintnx2(&d, value_of(name, x), static_cast<double>((i & 7) - 3)); });
    });
    benchmark::RegisterBenchmark(("chrono/zintnx2/" + n).c_str(), [name](benchmark::State& s) {
        loop(s, [&](double x, int64_t i) { return Base::step(value_of(name, x), (i & 7) - 3); });
    });
    // B, the beginning, is the reference of the other alignments.
    benchmark::RegisterBenchmark(("zintnx3B/" + n).c_str(), [d, name](benchmark::State& s) {
        loop(s, [&](double x, int64_t i) {
            return zintnx3(&d, "B", nullptr, value_of(name, x), static_cast<double>((i & 7) - 3));
        });
    });
    benchmark::RegisterBenchmark(("zintnx3E/" + n).c_str(), [d, name](benchmark::State& s) {
        loop(s, [&](double x, int64_t i) {
            return zintnx3(&d, "E", nullptr, value_of(name, x), static_cast<double>((i & 7) - 3));
        });
    });
    benchmark::RegisterBenchmark(("chrono/zintnx3E/" + n).c_str(), [name](benchmark::State& s) {
        // The end of interval n is one unit before the beginning of interval n + 1. Hence the (i &
        // 7) - 2 and the subtraction of 1, which is a day, or a second for DTHOUR.
        loop(s, [&](double x, int64_t i) { return Base::step(value_of(name, x), (i & 7) - 2) - 1; });
    });
    benchmark::RegisterBenchmark(("zintnx3S/" + n).c_str(), [d, name](benchmark::State& s) {
        loop(s, [&](double x, int64_t i) {
            return zintnx3(&d, "S", nullptr, value_of(name, x), static_cast<double>((i & 7) - 3));
        });
    });
    // Only bases with kSame true get this row; otherwise the zintnx3S row prints without a
    // baseline.
    if constexpr (Base::kSame) {
        benchmark::RegisterBenchmark(("chrono/zintnx3S/" + n).c_str(), [name](benchmark::State& s) {
            loop(s, [&](double x, int64_t i) { return Base::same(value_of(name, x), (i & 7) - 3); });
        });
    }
    benchmark::RegisterBenchmark(("zintck2/" + n).c_str(), [d, name](benchmark::State& s) {
        loop(s, [&](double x, int64_t i) {
            // The second value lies 0 to 765 days after the first, in 3-day steps that repeat
            // every 256 iterations.
            return zintck2(&d, value_of(name, x), value_of(name, x + static_cast<double>(i & 255) * 3));
        });
    });
    benchmark::RegisterBenchmark(("chrono/zintck2/" + n).c_str(), [name](benchmark::State& s) {
        loop(s, [&](double x, int64_t i) {
            // The baseline count is the difference of the two interval indexes.
            return static_cast<double>(Base::index(value_of(name, x + static_cast<double>(i & 255) * 3)) -
                                       Base::index(value_of(name, x)));
        });
    });
}

// The host date services a step (split, then the date of the target) and a
// count (two splits) of the ordinary calendar's months call, on the same values.
void register_services(const char* name) {
    const std::string n = name;
    // The lambda ignores name, so the MONTH, QTR and YEAR service rows time the same work under
    // their own names, for the table's services column.
    benchmark::RegisterBenchmark(("services/zintnx2/" + n).c_str(), [](benchmark::State& s) {
        loop(s, [](double x, int64_t i) {
            int32_t m = 0, d = 0, y = 0;
            // A failing split returns 0 instead of calling ziddmdy with unset parts.
            if (zidmdyd(&m, &d, &y, x) != 0) return 0.0;
            // The year is shifted by n and the day is set to 1.
            return ziddmdy(m, 1, y + static_cast<int32_t>((i & 7) - 3));
        });
    });
    benchmark::RegisterBenchmark(("services/zintck2/" + n).c_str(), [](benchmark::State& s) {
        loop(s, [](double x, int64_t i) {
            int32_t ma = 0, da = 0, ya = 0, mb = 0, db = 0, yb = 0;
            if (zidmdyd(&ma, &da, &ya, x) != 0 || zidmdyd(&mb, &db, &yb, x + static_cast<double>(i & 255) * 3) != 0)
                return 0.0;
            // Months between the two splits: 12 per year of difference plus the difference of the
            // months.
            return static_cast<double>(12 * (yb - ya) + mb - ma);
        });
    });
}

void register_all() {
    register_interval<DayBase>("DAY");
    register_interval<WeekBase<0>>("WEEK");
    register_interval<WeekdayBase>("WEEKDAY");
    register_interval<TendayBase>("TENDAY");
    register_interval<MonthsBase<1>>("MONTH");
    register_interval<MonthsBase<3>>("QTR");
    register_interval<MonthsBase<12>>("YEAR");
    // Service rows for the three month-based intervals; the table joins them to the zintnx2 and
    // zintck2 rows of the same name.
    for (const char* name : {"MONTH", "QTR", "YEAR"}) register_services(name);
    register_interval<WeekBase<1>>("WEEKV");
    register_interval<YearvBase>("YEARV");
    register_interval<RetailBase>("R445MON");
    register_interval<HourBase>("DTHOUR");
    static const char* const names[] = {"MONTH", "DTWEEK2.3", "WEEKDAY17W", "R445QTR", "yearv", "QTR4.2"};
    benchmark::RegisterBenchmark("zintstr", [](benchmark::State& s) {
        loop(s, [](double, int64_t i) {
            IntervalDescriptor d;
            // Each call parses the next of the six names, chosen by i % 6.
            return zintstr(names[i % 6], -1, &d);
        });
    });

    // Host date services.
    benchmark::RegisterBenchmark("ziddmdy", [](benchmark::State& s) {
        loop(s, [](double x, int64_t i) {
            // The year runs from 1900 through 2099 by i % 200, and the month from 1 to 12 by i %
            // 12.
            return ziddmdy(static_cast<int32_t>(i % 12 + 1), static_cast<int32_t>(x) % 28 + 1, 1900 + static_cast<int32_t>(i % 200));
        });
    });
    benchmark::RegisterBenchmark("chrono/ziddmdy", [](benchmark::State& s) {
        loop(s, [](double x, int64_t i) {
            const year_month_day ymd{year{1900 + static_cast<int>(i % 200)}, month{static_cast<unsigned>(i % 12 + 1)},
                                     day{static_cast<unsigned>(static_cast<int>(x) % 28 + 1)}};
            // Dates that ok() rejects return -1 instead of being converted.
            return ymd.ok() ? from_sd(sys_days{ymd}) : -1.0;
        });
    });
    benchmark::RegisterBenchmark("zidmdyd", [](benchmark::State& s) {
        loop(s, [](double x, int64_t) {
            int32_t m = 0, d = 0, y = 0;
            zidmdyd(&m, &d, &y, x);
            // The sum makes the result depend on all three parts, so none of them can be optimised
            // away.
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
        // c_encoding + 1 numbers the days from 1 for Sunday to 7 for Saturday.
        loop(s, [](double x, int64_t) { return static_cast<double>(weekday{to_sd(x)}.c_encoding() + 1); });
    });
}

// ---- The table ----

class TableReporter : public kalends::bench::KeptRunsReporter {
protected:
    // Records each finished run. The first sighting of a name fixes its place in the table, and a
    // later run of the same name overwrites its time. A run without an allocs counter records 0.
    void record(const Run& r) override {
        const std::string name = r.run_name.str();
        if (ns_.find(name) == ns_.end()) order_.push_back(name);
        ns_[name] = r.GetAdjustedRealTime();
        const auto it = r.counters.find("allocs");
        allocs_[name] = it != r.counters.end() ? it->second.value : 0;
    }

    void print_table() override {
        std::printf("\n%-22s %10s %10s %8s  %-16s %11s %9s\n", "operation", "ns/call", "baseline", "ratio", "target",
                    "allocs/call", "services");
        for (const std::string& name : order_) {
            // Baseline and services rows appear only as columns of their engine row, not as rows
            // of their own.
            if (name.rfind("chrono/", 0) == 0 || name.rfind("services/", 0) == 0) continue;
            const double ns = ns_[name];
            const auto base = ns_.find("chrono/" + name);
            std::string target;
            bool met = true;
            const bool date_service = name == "ziddmdy" || name == "zidmdyd" || name == "zwekday";
            // ends_with matches "/WEEK" but not "/WEEKV" or "/WEEKDAY", so only DAY and WEEK carry
            // the absolute 8 ns target.
            const bool fast_family = name.ends_with("/DAY") || name.ends_with("/WEEK");
            const bool month_family = name.ends_with("/MONTH") || name.ends_with("/QTR") || name.ends_with("/YEAR");
            const bool step_or_count = name.rfind("zintnx2/", 0) == 0 || name.rfind("zintck2/", 0) == 0;
            double ratio = 0;
            // The ratio stays 0 when there is no baseline, and the ratio targets count a 0 as
            // missed.
            if (base != ns_.end() && base->second > 0) ratio = ns / base->second;
            const bool end_alignment = name.rfind("zintnx3E/", 0) == 0;
            // The first matching branch wins. The B and S alignment rows and zintstr match no
            // branch, so their target column stays empty.
            if (step_or_count && fast_family) {
                target = "< 8 ns";
                met = ns < 8;
            } else if (step_or_count && month_family) {
                target = "<= 1.5x";
                met = ratio > 0 && ratio <= 1.5;
            } else if (end_alignment) {
                // E against the engine's own B of the same interval.
                const auto b = ns_.find("zintnx3B/" + name.substr(9));
                const double eb = b != ns_.end() && b->second > 0 ? ns / b->second : 0;
                char text[32];
                std::snprintf(text, sizeof text, "E/B %.2f <= 1.5", eb);
                target = text;
                met = eb > 0 && eb <= 1.5;
            } else if (date_service) {
                target = "<= 1.5x";
                met = ratio > 0 && ratio <= 1.5;
            }
            if (!target.empty()) target += met ? " ok" : " MISSED";
            // Only the zintnx2 and zintck2 rows of MONTH, QTR and YEAR find a services entry;
            // every other row shows "-".
            const auto services = ns_.find("services/" + name);
            char services_text[16] = "-";
            if (services != ns_.end()) std::snprintf(services_text, sizeof services_text, "%.2f", services->second);
            // Rows without a baseline print dashes in the baseline and ratio columns.
            if (base != ns_.end()) {
                std::printf("%-22s %10.2f %10.2f %8.2f  %-16s %11.0f %9s\n", name.c_str(), ns, base->second, ratio,
                            target.c_str(), allocs_[name], services_text);
            } else {
                std::printf("%-22s %10.2f %10s %8s  %-16s %11.0f %9s\n", name.c_str(), ns, "-", "-", target.c_str(),
                            allocs_[name], services_text);
            }
        }
    }

private:
    // Latest adjusted real time of each run name.
    std::map<std::string, double> ns_;
    // Allocations per iteration of each run name, 0 where the run had no counter.
    std::map<std::string, double> allocs_;
    // Run names in order of first arrival, because both maps above iterate in sorted order.
    std::vector<std::string> order_;
};

}  // namespace

int main(int argc, char** argv) {
    // The host object is constructed before registration and lives until main returns, across
    // every run.
    kalends::bench::Host stand(false);
    register_all();
    TableReporter reporter;
    return kalends::bench::run_selected(argc, argv, reporter);
}
