// What every benchmark program's main() shares: the stand-in host that the
// engines linked into the program reach through its anchors (with the
// stand-in kernel when asked), and the run of what the command line selects,
// followed by the table of its growth rows (see growth.h).
#pragma once

#include <cstdio>
#include <optional>

#include <benchmark/benchmark.h>

#include "kalends/host.h"
#include "kalends/shell.h"
#include "kalends/standin_kernel.h"
#include "kalends_bench/growth.h"

namespace kalends::bench {

class Host {
public:
    explicit Host(bool with_kernel) {
        if (with_kernel) {
            kernel_.emplace(host);
            host.set_kernel_handle(kernel_->handle());
            Exported_QVHandle = kernel_->handle();
        }
        v_global_gcb_anchor = host.control_block();
        v_global_pidb_anchor = host.pidb_anchor();
    }
    ~Host() {
        if (kernel_) Exported_QVHandle = nullptr;
        v_global_gcb_anchor = nullptr;
        v_global_pidb_anchor = nullptr;
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    host::StandIn host;

private:
    std::optional<host::StandInKernel> kernel_;
};

// Runs the benchmarks the command line selects, reporting through reporter,
// then prints the growth rows whose cases ran; 1 when the command line holds
// an argument the library does not know.
inline int run_selected(int argc, char** argv, benchmark::BenchmarkReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(nullptr);
    print_growth();
    benchmark::Shutdown();
    return 0;
}

}  // namespace kalends::bench
