// Reading a job whose one statement lists n names (ACCUMULATE VAR=, COMBINE
// members, SELECT, SERIES COPY=), and running an EVENT step that defines n
// events and combines or selects all of them: growth rows (see growth.h) over
// 10,000 and 40,000 names (reading) and 5,000 and 20,000 (steps), whose ratio
// stays near 4 (the ratio of the sizes) when reading and running are linear
// in the names. A TIMEID step after an OPTIONS statement whose 2,000 and
// 8,000 INTERVALDS entries all name one two-row table: its data set is opened
// once however many entries name it.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "kalends/jobs/event_procedures.h"
#include "kalends/jobs/host_datasets.h"
#include "kalends/jobs/job.h"
#include "kalends/jobs/timeid_procedures.h"
#include "kalends_bench/main.h"
#include "kalends_test/scratch_dir.h"

namespace {

// Reading alone at 10,000 and 40,000 names, where it takes milliseconds;
// the steps at 5,000 and 20,000.
constexpr int kReadSmall = 10000;
constexpr int kReadLarge = 40000;
constexpr int kSmall = 5000;
constexpr int kLarge = 20000;
// The largest ratio of the two times taken as linear.
constexpr double kBound = 8;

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

std::string job(const Shape& shape, int64_t names) {
    std::string text = shape.before;
    for (int64_t i = 0; i < names; ++i) text += "name" + std::to_string(i) + (i + 1 < names ? " " : "");
    return text + shape.after;
}

// EVENT steps: n events defined, then one statement listing all of them.
constexpr Shape kSteps[] = {
    {"EVENT step/COMBINE", "COMBINE c (", ");\n"},
    {"EVENT step/SELECT", "SELECT (", ");\n"},
};

std::string step_job(const Shape& shape, int64_t names) {
    std::string text = "PROC EVENT;\n";
    for (int64_t i = 0; i < names; ++i) text += "DEFINE name" + std::to_string(i) + " DATES=2026-01-01;\n";
    return text + job(shape, names);
}

// The host of a case and the procedures a job names, writing to a scratch file.
struct World : kalends::bench::Host {
    std::FILE* out = nullptr;
    kalends::jobs::Registry registry;

    // with_kernel: custom intervals are reached through the stand-in kernel.
    explicit World(bool with_kernel = false) : Host(with_kernel) {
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

// A run reads the job.
kalends::bench::Once read_names(const Shape& shape, int64_t names) {
    auto world = std::make_shared<World>();
    auto text = std::make_shared<std::string>(job(shape, names));
    return [world, text] {
        kalends::jobs::Job job;
        if (kalends::jobs::read_job(*text, "bench.kal", world->registry, &job)) return false;
        benchmark::DoNotOptimize(job.entries.data());
        return true;
    };
}

// The job is read once; a run runs its step.
kalends::bench::Once run_step(const Shape& shape, int64_t names) {
    auto world = std::make_shared<World>();
    auto job = std::make_shared<kalends::jobs::Job>();
    if (kalends::jobs::read_job(step_job(shape, names), "bench.kal", world->registry, job.get())) return nullptr;
    auto datasets = std::make_shared<kalends::jobs::HostDataSets>();
    return [world, job, datasets] {
        const bool ran = kalends::jobs::run_job(*job, *datasets, world->out) == 0;
        world->host.clear_log();  // the printed selection
        std::rewind(world->out);
        return ran;
    };
}

// The table the INTERVALDS entries name, made by the program (not by a case).
const kalends::test::ScratchDir& scratch() {
    static const kalends::test::ScratchDir dir("kalends-bench-reader");
    return dir;
}

constexpr int kEntriesSmall = 2000;
constexpr int kEntriesLarge = 8000;
constexpr double kEntriesBound = 6;

// The job is read once; a run checks the option's entries and runs the step.
kalends::bench::Once run_entries(int64_t entries) {
    std::string text = "LIBRARY cal \"" + scratch().string() + "\";\nOPTIONS INTERVALDS=\"(";
    for (int64_t i = 0; i < entries; ++i) text += (i > 0 ? " C" : "C") + std::to_string(i) + "=cal.t";
    text += ")\";\nPROC TIMEID DATA=cal.t ID=BEGIN INTERVAL=C5;\nRUN;\n";
    auto world = std::make_shared<World>(true);
    auto job = std::make_shared<kalends::jobs::Job>();
    if (kalends::jobs::read_job(text, "bench.kal", world->registry, job.get())) return nullptr;
    auto datasets = std::make_shared<kalends::jobs::HostDataSets>();
    return [world, job, datasets] {
        const bool ran = kalends::jobs::run_job(*job, *datasets, world->out) == 0;
        world->host.clear_log();
        std::rewind(world->out);
        return ran;
    };
}

}  // namespace

int main(int argc, char** argv) {
    for (const Shape& s : kShapes)
        kalends::bench::add_growth({s.name, kReadSmall, kReadLarge, kBound, "linear: 4",
                                    [&s](int64_t names) { return read_names(s, names); }});
    for (const Shape& s : kSteps)
        kalends::bench::add_growth({s.name, kSmall, kLarge, kBound, "linear: 4",
                                    [&s](int64_t names) { return run_step(s, names); }});
    scratch().write("t.csv", "BEGIN\n2026-01-01\n2026-02-01\n");
    kalends::bench::add_growth({"OPTIONS INTERVALDS/entries of one table", kEntriesSmall, kEntriesLarge, kEntriesBound,
                                "linear: 4", run_entries});
    benchmark::ConsoleReporter reporter;
    return kalends::bench::run_selected(argc, argv, reporter);
}
