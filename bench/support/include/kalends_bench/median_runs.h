// The runs a benchmark table keeps: with --benchmark_repetitions the median
// of the repetitions (steadier on a busy machine), otherwise the single run;
// and a reporter built on them.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace kalends::bench {

class MedianRuns {
public:
    using Run = benchmark::BenchmarkReporter::Run;

    // The runs of one report to record, in order; a later median replaces
    // what was recorded for its name.
    std::vector<const Run*> keep(const std::vector<Run>& runs) {
        std::vector<const Run*> kept;
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = r.run_name.str();
            if (median) {
                from_median_.insert(name);
            } else if (from_median_.count(name) != 0) {
                continue;
            }
            kept.push_back(&r);
        }
        return kept;
    }

private:
    std::set<std::string> from_median_;
};

// A console reporter that hands record() each run its table keeps (see
// MedianRuns), in order, and prints the table after the console's report.
class KeptRunsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run* r : kept_.keep(runs)) record(*r);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        print_table();
    }

protected:
    virtual void record(const Run& run) = 0;
    virtual void print_table() = 0;

private:
    MedianRuns kept_;
};

}  // namespace kalends::bench
