// The main() of a benchmark program that prints figures after its table: it
// runs what the command line selects, remembering each benchmark's time per
// iteration, then hands the times to the program's printer.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "kalends_bench/main.h"

namespace kalends::bench {

class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                ns_[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
    // ns per iteration of a benchmark, wall clock or on its core; 0 when it did not run.
    double real_ns(const std::string& name) const { return find(name).first; }
    double cpu_ns(const std::string& name) const { return find(name).second; }

private:
    std::pair<double, double> find(const std::string& name) const {
        const auto it = ns_.find(name);
        return it == ns_.end() ? std::pair<double, double>{0, 0} : it->second;
    }
    std::map<std::string, std::pair<double, double>> ns_;
};

inline int run_benchmarks(int argc, char** argv, const std::function<void(const TimesReporter&)>& print) {
    TimesReporter reporter;
    const int status = run_selected(argc, argv, reporter);
    if (status == 0) print(reporter);
    return status;
}

}  // namespace kalends::bench
