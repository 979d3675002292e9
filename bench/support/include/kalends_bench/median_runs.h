// The runs a benchmark table keeps: with --benchmark_repetitions the median
// of the repetitions (steadier on a busy machine), otherwise the single run.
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

}  // namespace kalends::bench
