// The stand-in, the catalogue of the plug-in directory and a caller that
// writes to /dev/null, as `kalends call --batch` sets them up; for the
// benchmarks that go through the command (they link kalends_cli).
#pragma once

#include <cstdio>
#include <optional>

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
};

}  // namespace kalends::bench
