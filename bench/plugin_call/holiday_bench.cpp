// ns per call of HOLIDAY, HOLIDAYCOUNT and HOLIDAYCK of qebholid: through the
// loader, as a direct call of the implementation with a prepared
// ArgumentBlock, and as the engine work alone (the kernel holiday rule that
// answers it, called directly).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kalends/host.h"
#include "kalends/loader.h"
#include "kalends/shell.h"
#include "kalends/standin_kernel.h"

namespace {

using kalends::host::Deliverable;
using kalends::host::FunctionInfo;
using kalends::host::StandIn;
using kalends::host::StandInKernel;
using kalends::host::Value;

using HolidayRule = double (*)(uint32_t code, double year);

constexpr uint32_t kChristmas = 24;
constexpr double kYear = 2024;
// 25 December 2024 and 1 January 2020 .. 31 December 2024 as day counts.
constexpr double kChristmasDay = 23735;
constexpr double kRangeStart = 21915;
constexpr double kRangeEnd = 23741;

struct Setup {
    StandIn host;
    StandInKernel kernel{host};
    std::unique_ptr<Deliverable> deliverable;
    HolidayRule rule = nullptr;

    const FunctionInfo& function(const char* name) const {
        const FunctionInfo* fn = deliverable->find(name);
        if (fn == nullptr) {
            std::fprintf(stderr, "qebholid has no %s\n", name);
            std::exit(1);
        }
        return *fn;
    }
};

Setup& setup() {
    static Setup* s = [] {
        auto* s = new Setup;
        s->host.set_kernel_handle(s->kernel.handle());
        std::string error;
        s->deliverable = Deliverable::open(KALENDS_HOLID, s->host, &error);
        if (!s->deliverable) {
            std::fprintf(stderr, "cannot load qebholid: %s\n", error.c_str());
            std::exit(1);
        }
        s->rule = reinterpret_cast<HolidayRule>(s->deliverable->symbol("qvzholidat"));
        if (s->rule == nullptr) {
            std::fprintf(stderr, "qebholid does not export qvzholidat\n");
            std::exit(1);
        }
        return s;
    }();
    return *s;
}

// An ArgumentBlock of up to four arguments over values it holds.
class Block {
public:
    void add(double value) {
        numbers_[count_] = value;
        set(1, &numbers_[count_]);
    }
    void add(const char* text) {
        texts_[count_] = CharValue{int64_t(std::strlen(text)), int64_t(std::strlen(text)), const_cast<char*>(text)};
        set(2, &texts_[count_]);
    }
    ArgumentBlock* get() { return reinterpret_cast<ArgumentBlock*>(storage_); }

private:
    void set(uint8_t type, void* value) {
        get()->count = count_ + 1;
        ArgumentSlot* slot = kalends::arg_slot(get(), count_);
        slot->type = type;
        slot->value = value;
        ++count_;
    }
    alignas(ArgumentBlock) unsigned char storage_[40 + 4 * sizeof(ArgumentSlot)] = {};
    double numbers_[4] = {};
    CharValue texts_[4] = {};
    uint64_t count_ = 0;
};

void loader_call(benchmark::State& state, const char* name, const std::vector<Value>& args) {
    Setup& s = setup();
    const FunctionInfo& fn = s.function(name);
    std::string error;
    for (auto _ : state) {
        auto r = kalends::host::call(s.host, fn, args, 64, &error);
        benchmark::DoNotOptimize(r);
    }
}

void direct_call(benchmark::State& state, const char* name, Block block) {
    Setup& s = setup();
    const auto impl = reinterpret_cast<NumericImpl>(s.function(name).impl);
    double result = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(impl(block.get(), &result));
        benchmark::DoNotOptimize(result);
    }
}

void BM_HolidayLoader(benchmark::State& state) { loader_call(state, "HOLIDAY", {"CHRISTMAS", kYear}); }
void BM_HolidayDirect(benchmark::State& state) {
    Block b;
    b.add("CHRISTMAS");
    b.add(kYear);
    direct_call(state, "HOLIDAY", b);
}
void BM_HolidayEngine(benchmark::State& state) {
    const HolidayRule rule = setup().rule;
    for (auto _ : state) benchmark::DoNotOptimize(rule(kChristmas, kYear));
}

void BM_HolidayCountLoader(benchmark::State& state) { loader_call(state, "HOLIDAYCOUNT", {kChristmasDay}); }
void BM_HolidayCountDirect(benchmark::State& state) {
    Block b;
    b.add(kChristmasDay);
    direct_call(state, "HOLIDAYCOUNT", b);
}
// Every rule once for the year of the date.
void BM_HolidayCountEngine(benchmark::State& state) {
    const HolidayRule rule = setup().rule;
    for (auto _ : state) {
        int count = 0;
        for (uint32_t code = 20; code <= 44; ++code) count += rule(code, kYear) == kChristmasDay;
        benchmark::DoNotOptimize(count);
    }
}

void BM_HolidayCkLoader(benchmark::State& state) {
    loader_call(state, "HOLIDAYCK", {"CHRISTMAS", kRangeStart, kRangeEnd});
}
void BM_HolidayCkDirect(benchmark::State& state) {
    Block b;
    b.add("CHRISTMAS");
    b.add(kRangeStart);
    b.add(kRangeEnd);
    direct_call(state, "HOLIDAYCK", b);
}
// The rule once per year of the range.
void BM_HolidayCkEngine(benchmark::State& state) {
    const HolidayRule rule = setup().rule;
    for (auto _ : state) {
        int count = 0;
        for (double y = 2020; y <= 2024; ++y) {
            const double d = rule(kChristmas, y);
            count += kRangeStart <= d && d <= kRangeEnd;
        }
        benchmark::DoNotOptimize(count);
    }
}

BENCHMARK(BM_HolidayLoader);
BENCHMARK(BM_HolidayDirect);
BENCHMARK(BM_HolidayEngine);
BENCHMARK(BM_HolidayCountLoader);
BENCHMARK(BM_HolidayCountDirect);
BENCHMARK(BM_HolidayCountEngine);
BENCHMARK(BM_HolidayCkLoader);
BENCHMARK(BM_HolidayCkDirect);
BENCHMARK(BM_HolidayCkEngine);

}  // namespace

BENCHMARK_MAIN();
