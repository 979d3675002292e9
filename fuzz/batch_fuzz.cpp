// kalends call --batch on any bytes: the lines are read (a short line limit,
// so that long lines are skipped too), split, their options taken, their
// words read and the command's own INTNX and INTCK called; every line gives
// one output line and nothing crashes or reads out of bounds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "batch.h"
#include "caller.h"
#include "catalogue.h"
#include "kalends/host.h"
#include "kalends/shell.h"
#include "own_functions.h"

namespace {

struct Command {
    Command() {
        v_global_gcb_anchor = host.control_block();
        v_global_pidb_anchor = host.pidb_anchor();
        kalends::cli::register_interval_functions();
        catalogue.load("/nonexistent", host);  // the command's own functions only
        out = std::fopen("/dev/null", "w");
        if (out == nullptr) std::abort();
    }
    kalends::host::StandIn host;
    kalends::cli::Catalogue catalogue;
    std::FILE* out = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Command* command = new Command;
    const int fd = memfd_create("batch", 0);
    if (fd < 0) std::abort();
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    lseek(fd, 0, SEEK_SET);
    for (const bool echo : {false, true}) {
        kalends::cli::CallSettings settings;
        settings.echo = echo;
        settings.json = echo;
        settings.max_line = 96;
        kalends::cli::Caller caller(command->host, command->catalogue, settings, command->out);
        kalends::cli::LineReader in(fd, settings.max_line);
        bool failed = false;
        kalends::cli::run_batch(in, caller, &failed);
        if (failed) std::abort();
        lseek(fd, 0, SEEK_SET);
    }
    close(fd);
    return 0;
}
