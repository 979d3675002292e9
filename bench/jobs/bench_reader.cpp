// Reading a job whose one statement lists n names (ACCUMULATE VAR=, COMBINE
// members, SELECT, SERIES COPY=), and running an EVENT step that defines n
// events and combines or selects all of them, for n = 5,000 and 20,000, in
// names per second; the table after the runs gives the ratio of the two times
// for each, which stays near 4 (the ratio of the sizes) when reading and
// running are linear in the names.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <string>

#include <benchmark/benchmark.h>

#include "kalends/jobs/event_procedures.h"
#include "kalends/jobs/host_datasets.h"
#include "kalends/jobs/job.h"
#include "kalends/jobs/timeid_procedures.h"
#include "kalends_bench/main.h"
#include "kalends_bench/median_runs.h"

namespace {

constexpr int kSmall = 5000;
constexpr int kLarge = 20000;

struct Shape {
    const char* name;
    const char* before;  // the job up to the list
    const char* after;   // and after it
};
constexpr Shape kShapes[] = {
    {"ACCUMULATE/VAR", "PROC ACCUMULATE DATA=lib.sales ID=date METHOD=SUM OUT=lib.o VAR=(", ");\n"},
    {"COMBINE/members", "PROC EVENT;\nCOMBINE c (", ");\n"},
    {"SELECT/names", "PROC EVENT;\nSELECT (", ");\n"},
    {"SERIES/COPY", "PROC EVENT;\nSERIES DATA=lib.sales ID=date COPY=(", ");\n"},
};

std::string job(const Shape& shape, int names) {
    std::string text = shape.before;
    for (int i = 0; i < names; ++i) text += "name" + std::to_string(i) + (i + 1 < names ? " " : "");
    return text + shape.after;
}

// EVENT steps: n events defined, then one statement listing all of them.
constexpr Shape kSteps[] = {
    {"EVENT step/COMBINE", "COMBINE c (", ");\n"},
    {"EVENT step/SELECT", "SELECT (", ");\n"},
};

std::string step_job(const Shape& shape, int names) {
    std::string text = "PROC EVENT;\n";
    for (int i = 0; i < names; ++i) text += "DEFINE name" + std::to_string(i) + " DATES=2026-01-01;\n";
    return text + job(shape, names);
}

struct World : kalends::bench::Host {
    std::FILE* out = nullptr;
    kalends::jobs::Registry registry;

    World() : Host(false) {
        out = std::tmpfile();
        if (out == nullptr) std::abort();
        kalends::jobs::add_timeid_procedures(registry, out, out);
        kalends::jobs::add_event_procedures(registry, out, out);
    }
    ~World() {
        std::fclose(out);
        host.end_task();
    }
};

World* world = nullptr;

void read_names(benchmark::State& state, const Shape* shape) {
    const int names = static_cast<int>(state.range(0));
    const std::string text = job(*shape, names);
    for (auto _ : state) {
        kalends::jobs::Job job;
        if (auto error = kalends::jobs::read_job(text, "bench.kal", world->registry, &job)) {
            state.SkipWithError(error->text().c_str());
            return;
        }
        benchmark::DoNotOptimize(job.entries.data());
    }
    state.SetItemsProcessed(state.iterations() * names);
}

void run_step(benchmark::State& state, const Shape* shape) {
    const int names = static_cast<int>(state.range(0));
    kalends::jobs::Job job;
    if (auto error = kalends::jobs::read_job(step_job(*shape, names), "bench.kal", world->registry, &job)) {
        state.SkipWithError(error->text().c_str());
        return;
    }
    kalends::jobs::HostDataSets datasets;
    for (auto _ : state) {
        if (kalends::jobs::run_job(job, datasets, world->out) != 0) {
            state.SkipWithError("the EVENT step failed");
            return;
        }
        state.PauseTiming();
        world->host.clear_log();  // the printed selection
        std::rewind(world->out);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * names);
}

class RatioReporter : public kalends::bench::KeptRunsReporter {
protected:
    void record(const Run& r) override { seconds_[r.run_name.str()] = r.GetAdjustedRealTime(); }
    void print_table() override {
        std::printf("\n%-18s %14s %14s %8s\n", "", "5,000 names", "20,000 names", "ratio");
        const auto rows = [&](std::span<const Shape> shapes) {
            for (const Shape& s : shapes) {
                const double small = seconds_[std::string(s.name) + "/" + std::to_string(kSmall)];
                const double large = seconds_[std::string(s.name) + "/" + std::to_string(kLarge)];
                if (small <= 0 && large <= 0) continue;  // not selected
                std::printf("%-18s %11.3f ms %11.3f ms %8.2f\n", s.name, small, large,
                            small > 0 ? large / small : 0.0);
            }
        };
        rows(kShapes);
        rows(kSteps);
        std::printf("(linear: about 4; the bound is 8)\n");
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    World w;
    world = &w;
    for (const Shape& s : kShapes)
        benchmark::RegisterBenchmark(s.name, read_names, &s)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
    for (const Shape& s : kSteps)
        benchmark::RegisterBenchmark(s.name, run_step, &s)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    const int status = kalends::bench::run_selected(argc, argv, reporter);
    world = nullptr;
    return status;
}
