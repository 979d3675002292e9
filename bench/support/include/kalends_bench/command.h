// The stand-in, the catalogue of the plug-in directory and a caller that
// writes to /dev/null, as `kalends call --batch` sets them up; for the
// benchmarks that go through the command (they link kalends_cli).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "batch.h"

#include "caller.h"
#include "catalogue.h"
#include "kalends_bench/stand_in.h"
#include "own_functions.h"

namespace kalends::bench {

struct Command {
    explicit Command(const char* plugins) : stand(true) {
        cli::register_interval_functions();
        catalogue.load(plugins, stand.host);
        out = std::fopen("/dev/null", "w");
        if (out == nullptr) fail("cannot open /dev/null");
        caller.emplace(stand.host, catalogue, cli::CallSettings{}, out);
    }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    Stand stand;
    cli::Catalogue catalogue;
    std::FILE* out = nullptr;
    std::optional<cli::Caller> caller;

    // Runs the batch of lines once per iteration, from a file in memory,
    // and counts them as the items processed.
    void run_batch(benchmark::State& state, const std::string& text, int64_t lines) {
        const int fd = memfd_create("batch", 0);
        if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            fail("cannot write the batch file");
        for (auto _ : state) {
            lseek(fd, 0, SEEK_SET);
            cli::LineReader in(fd, cli::kDefaultMaxLine);
            bool failed = false;
            if (!cli::run_batch(in, *caller, &failed) || failed) fail("a batch line failed");
        }
        std::fflush(out);
        close(fd);
        state.SetItemsProcessed(state.iterations() * lines);
    }
};

}  // namespace kalends::bench
