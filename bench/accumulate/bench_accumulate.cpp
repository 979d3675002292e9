// PROC ACCUMULATE run as a job step (read the job, open the CSV data set of
// 10^6 daily observations, map the time IDs to months, sum, write the output
// data set) in observations per second, beside a plain loop that does the
// same with std::from_chars and std::to_chars over the file. A table of the
// rates and the ratio of the times follows the runs.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kalends/host.h"
#include "kalends/jobs/host_datasets.h"
#include "kalends/jobs/job.h"
#include "kalends/jobs/timeid_procedures.h"
#include "kalends/shell.h"
#include "kalends_bench/main.h"
#include "kalends_bench/median_runs.h"
#include "kalends_test/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kDays = 7300;       // 2000-01-01 on, about 20 years
constexpr int64_t kPerDay = 137;      // 1 000 100 observations
constexpr int64_t kObservations = kDays * kPerDay;

struct World : kalends::bench::Host {
    kalends::test::ScratchDir scratch{"kalends-accumulate"};
    const fs::path& dir = scratch.path();
    std::FILE* out = nullptr;
    kalends::jobs::Registry registry;
    kalends::jobs::HostDataSets services;
    kalends::jobs::Job job;

    World() : Host(false) {
        if (!scratch.made()) std::abort();
        std::ofstream csv(dir / "days.csv", std::ios::binary);
        csv << "date,amount\n";
        char line[64];
        for (int64_t d = 0; d < kDays; ++d) {
            // sys_days counts from 1970-01-01, so day 10957 + d is day d from 2000-01-01.
            const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{10957 + d}}};
            const int y = int(ymd.year());
            const int m = int(unsigned(ymd.month())), day = int(unsigned(ymd.day()));
            for (int64_t k = 0; k < kPerDay; ++k) {
                // Each line is the date, then (d * 7 + k) % 1000 and k % 100 as two decimals; for
                // example d = 0 and k = 5 give "2000-01-01,5.05". The plain loop depends on this
                // fixed layout.
                const int n = std::snprintf(line, sizeof line, "%04d-%02d-%02d,%lld.%02lld\n", y, m, day,
                                            static_cast<long long>((d * 7 + k) % 1000), static_cast<long long>(k % 100));
                csv.write(line, n);
            }
        }
        csv.close();
        // Both the registered procedures and run_job write to this one temporary file, and it
        // stays open for the whole program.
        out = std::tmpfile();
        if (out == nullptr) std::abort();
        // read_job is given this registry, so the procedures are added before the job text is
        // read.
        kalends::jobs::add_timeid_procedures(registry, out, out);
        // LIBRARY points lib at the scratch directory, so lib.days names the days.csv written
        // above.
        const std::string text = "LIBRARY lib \"" + dir.string() +
                                 "\";\nPROC ACCUMULATE DATA=lib.days ID=date INTERVAL=MONTH VAR=amount METHOD=SUM "
                                 "OUT=lib.monthly;\n";
        // A job that fails to read stops the program before any benchmark is registered.
        if (auto error = kalends::jobs::read_job(text, "bench.kal", registry, &job)) {
            std::fprintf(stderr, "bench_accumulate: %s\n", error->text().c_str());
            std::abort();
        }
    }
    ~World() {
        std::fclose(out);
        host.end_task();
    }
};

// Set by main before the runs and reset after them; both benchmarks read it and never check it for
// null.
World* world = nullptr;

void step(benchmark::State& state) {
    for (auto _ : state) {
        // Each run writes from the start of the temporary file, so its size never grows past that
        // of the largest run.
        std::rewind(world->out);
        if (kalends::jobs::run_job(world->job, world->services, world->out) != 0) {
            state.SkipWithError("the ACCUMULATE step failed");
            return;
        }
    }
    // Counting observations as items makes items_per_second an observation rate, and RateReporter
    // reads that rate.
    state.SetItemsProcessed(state.iterations() * kObservations);
}

// The same work written directly: read the file, sum by month, write the months.
void plain(benchmark::State& state) {
    const fs::path in = world->dir / "days.csv", out = world->dir / "plain.csv";
    for (auto _ : state) {
        std::ifstream f(in, std::ios::binary | std::ios::ate);
        std::string text(static_cast<std::size_t>(f.tellg()), '\0');
        f.seekg(0);
        f.read(text.data(), static_cast<std::streamsize>(text.size()));
        // Room for (7300 / 365 + 2) * 12 = 264 months from 2000-01, more than the 20 years of data
        // need; every month is written, empty ones as 0.
        std::vector<double> sums(static_cast<std::size_t>((kDays / 365 + 2) * 12), 0.0);
        // Starts after the header line.
        const char* p = text.data() + text.find('\n') + 1;
        const char* const end = text.data() + text.size();
        while (p < end) {
            int y = 0, m = 0;
            double v = 0;
            // Fixed offsets from the line layout: year at 0 to 3, month at 5 to 6, amount after
            // "YYYY-MM-DD," at 11.
            std::from_chars(p, p + 4, y);
            std::from_chars(p + 5, p + 7, m);
            const char* line_end = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (line_end == nullptr) line_end = end;
            std::from_chars(p + 11, line_end, v);
            // For example, 2001-03 goes to index (2001 - 2000) * 12 + 3 - 1 = 14.
            sums[static_cast<std::size_t>((y - 2000) * 12 + m - 1)] += v;
            // Since the last line ends in a newline, this steps exactly to end and stops the loop.
            p = line_end + 1;
        }
        std::string o = "date,amount\n";
        char buffer[64];
        for (std::size_t i = 0; i < sums.size(); ++i) {
            const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-01,", static_cast<int>(2000 + i / 12),
                                        static_cast<int>(i % 12 + 1));
            o.append(buffer, static_cast<std::size_t>(n));
            // to_chars writes the shortest text that reads back as the same double.
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, sums[i]);
            o.append(buffer, r.ptr);
            o.push_back('\n');
        }
        std::ofstream(out, std::ios::binary) << o;
        benchmark::DoNotOptimize(sums.data());
    }
    state.SetItemsProcessed(state.iterations() * kObservations);
}

class RateReporter : public kalends::bench::KeptRunsReporter {
protected:
    void record(const Run& r) override {
        const auto it = r.counters.find("items_per_second");
        // Runs without the counter, such as skipped ones, leave no rate.
        if (it != r.counters.end()) rate_[r.run_name.str()] = it->second.value;
    }
    void print_table() override {
        const double s = rate_["ACCUMULATE/step"], b = rate_["ACCUMULATE/plain"];
        std::printf("\n%-20s %16s\n", "", "observations/s");
        std::printf("%-20s %16.3g\n%-20s %16.3g\n", "ACCUMULATE step", s, "plain loop", b);
        // The plain rate over the step's rate equals the step's time over the plain loop's time.
        std::printf("%-20s %16.2f\n", "time ratio", s > 0 ? b / s : 0.0);
    }

private:
    std::map<std::string, double> rate_;
};

}  // namespace

int main(int argc, char** argv) {
    // The data file and the job are built once here, outside the timed loops.
    World w;
    world = &w;
    benchmark::RegisterBenchmark("ACCUMULATE/step", step)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ACCUMULATE/plain", plain)->Unit(benchmark::kMillisecond);
    RateReporter reporter;
    const int status = kalends::bench::run_selected(argc, argv, reporter);
    // Cleared before w is destroyed so that nothing keeps a pointer to it.
    world = nullptr;
    return status;
}
