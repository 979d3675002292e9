// kalends run JOB...: reads every job file whole, then runs its statements in
// order through the stand-in host.
#include "run.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kalends/host.h"
#include "kalends/jobs/job.h"
#include "kalends/jobs/libraries.h"
#include "kalends/shell.h"
#include "kalends/standin_kernel.h"
#include "text.h"
#if KALENDS_HAVE_DATASETS
#include "kalends/jobs/host_datasets.h"
#endif
#if KALENDS_HAVE_TIMEID_JOBS
#include "kalends/jobs/timeid_procedures.h"
#endif

namespace kalends::cli {

namespace {

constexpr int kExitUsage = 2;

constexpr const char* kRunUsage = R"(usage: kalends run [OPTION]... JOB...

Reads each JOB file (- for standard input) whole, then runs its statements in
order. A job that does not read runs nothing.

Job files:
  Statements end with ';'. Keywords may be written in any case. Comments are
  /* ... */ anywhere between words, and statements that start with '*' (up to
  the next ';'). Values are words (letters, digits, '_' and '.'; MONTH2.3,
  LIB.MEMBER), texts in double quotes ("" is one quote), numbers (12, -1.5,
  2e3), ISO dates 2026-12-14 (days from 1960-01-01) and datetimes
  2026-12-14T10:30:00 (seconds), and lists (A B C) or (1, 2, 3).

  LIBRARY NAME "DIR";       assigns a library to an existing directory
  OPTIONS EVENTDS="..." INTERVALDS="..." YEARCUTOFF=n LOCALE=name;
                            sets options for the rest of the job
  PROC NAME [options];      starts a step of procedure NAME; the procedure's
    statements...;          statements follow, up to RUN; (or the next PROC,
  RUN;                      LIBRARY or OPTIONS, or the end of the file)

  Several JOB files are read first, then run in order as one job.

Procedures (see the README):
  PROC TIMEID DATA=lib.member ID=var [INTERVAL=name];
  PROC ACCUMULATE DATA=lib.member ID=var [INTERVAL=name] VAR=(var ...)
       METHOD=word OUT=lib.member [FILL=word [VALUE=number]] [START=t] [END=t];

Options:
  --library NAME=DIR   assign a library (repeatable)
  --eventds TEXT       EVENTDS option (env KALENDS_EVENTDS)
  --intervalds TEXT    INTERVALDS option (env KALENDS_INTERVALDS)
  --yearcutoff YEAR    two-digit-year cutoff (env KALENDS_YEARCUTOFF; default 1926)
  --locale NAME        session locale (env KALENDS_LOCALE; default en_US)
  --help, -h           this text

Exit status: 0 every step ran, 1 a job did not read or a library, data set
or step failed, 2 usage error, 3 the host ended a step (the message names the
step and the host's code; output data sets stay as they were).
)";

// Options of the whole command that take a value (as the command's own
// parser reads them), and those of run.
bool takes_value(std::string_view name) {
    for (const char* n : {"--batch", "--as", "--capacity", "--plugins", "--eventds", "--intervalds", "--yearcutoff",
                          "--library", "--locale"})
        if (name == n) return true;
    return false;
}

struct RunOptions {
    bool help = false;
    std::vector<std::string> jobs;
    std::vector<std::string> libraries;  // NAME=DIR
    std::optional<std::string> eventds, intervalds, yearcutoff, locale;
};

std::optional<RunOptions> parse(int argc, char** argv, std::string* error) {
    RunOptions o;
    bool ended = false;
    bool command_seen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (ended || word == "-" || word.substr(0, 1) != "-") {
            if (command_seen) {
                o.jobs.emplace_back(word);
            } else {
                command_seen = true;  // "run"
            }
            continue;
        }
        if (word == "--") {
            ended = true;
            continue;
        }
        if (word == "-h" || word == "--help") {
            o.help = true;
            continue;
        }
        const std::size_t eq = word.find('=');
        const std::string name(word.substr(0, eq));
        std::optional<std::string>* slot = name == "--eventds"      ? &o.eventds
                                           : name == "--intervalds" ? &o.intervalds
                                           : name == "--yearcutoff" ? &o.yearcutoff
                                           : name == "--locale"     ? &o.locale
                                                                    : nullptr;
        if (slot == nullptr && name != "--library") {
            *error = "unknown option " + name + " for run";
            return std::nullopt;
        }
        std::string value;
        if (eq != std::string_view::npos) {
            value = std::string(word.substr(eq + 1));
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            *error = name + " needs a value";
            return std::nullopt;
        }
        if (slot != nullptr) {
            *slot = std::move(value);
        } else {
            o.libraries.push_back(std::move(value));
        }
    }
    return o;
}

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// The whole text of a job file; nullopt and a message when it cannot be read.
std::optional<std::string> slurp(const std::string& file, std::string* error) {
    if (file == "-") {
        std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
        if (std::cin.bad()) {
            *error = "cannot read standard input";
            return std::nullopt;
        }
        return text;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        *error = "cannot read " + file + ": it is a directory";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = "cannot open " + file + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        *error = "cannot read " + file;
        return std::nullopt;
    }
    return text;
}

// The procedures a job may run: each is a table and a driver, registered here.
jobs::Registry procedures() {
    jobs::Registry registry;
#if KALENDS_HAVE_TIMEID_JOBS
    jobs::add_timeid_procedures(registry, stdout, stderr);
#endif
    return registry;
}

}  // namespace

bool is_run_command(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") return i + 1 < argc && std::string_view(argv[i + 1]) == "run";
        if (word.substr(0, 1) != "-" || word == "-") return word == "run";
        if (takes_value(word)) ++i;
    }
    return false;
}

int run_command(int argc, char** argv) {
    std::string error;
    auto parsed = parse(argc, argv, &error);
    const auto usage_error = [](const std::string& text) {
        std::fprintf(stderr, "kalends: %s (kalends run --help)\n", text.c_str());
        return kExitUsage;
    };
    if (!parsed) return usage_error(error);
    RunOptions& o = *parsed;
    if (o.help) {
        std::fputs(kRunUsage, stdout);
        return 0;
    }
    if (o.jobs.empty()) return usage_error("run needs a job file (- for standard input)");
    if (!o.eventds) o.eventds = env("KALENDS_EVENTDS");
    if (!o.intervalds) o.intervalds = env("KALENDS_INTERVALDS");
    if (!o.yearcutoff) o.yearcutoff = env("KALENDS_YEARCUTOFF");
    if (!o.locale) o.locale = env("KALENDS_LOCALE");
    std::optional<int32_t> cutoff = 1926;
    if (o.yearcutoff) {
        int32_t year = 0;
        const char* end = o.yearcutoff->data() + o.yearcutoff->size();
        const auto [ptr, ec] = std::from_chars(o.yearcutoff->data(), end, year);
        if (o.yearcutoff->empty()) {
            cutoff = std::nullopt;
        } else if (ec != std::errc() || ptr != end || year < 1582 || year > 20000) {
            return usage_error("the year cutoff must be a year from 1582 to 20000, not \"" + *o.yearcutoff + "\"");
        } else {
            cutoff = year;
        }
    }

    host::StandIn host;
    v_global_gcb_anchor = host.control_block();
    v_global_pidb_anchor = host.pidb_anchor();
    host.set_log_echo(stderr);
    if (o.eventds) host.set_eventds(*o.eventds);
    if (o.intervalds) host.set_intervalds(*o.intervalds);
    host.set_year_cutoff(cutoff);
    host::StandInKernel kernel(host);
    host.set_kernel_handle(kernel.handle());
    Exported_QVHandle = kernel.handle();
    struct TaskEnd {
        host::StandIn& host;
        ~TaskEnd() { host.end_task(); }
    } task_end{host};

#if KALENDS_HAVE_DATASETS
    jobs::HostDataSets services;
#else
    jobs::DirectoryLibraries services;
#endif
    services.set_locale(o.locale.value_or("en_US"));
    for (const std::string& library : o.libraries) {
        const std::size_t eq = library.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == library.size())
            return usage_error("--library takes NAME=DIR, not \"" + library + "\"");
        if (!services.assign_library(upper(library.substr(0, eq)), library.substr(eq + 1), &error)) {
            std::fprintf(stderr, "kalends: --library %s: %s\n", library.c_str(), error.c_str());
            return 1;
        }
    }

    const jobs::Registry registry = procedures();
    jobs::Job job;
    for (const std::string& file : o.jobs) {
        const auto text = slurp(file, &error);
        if (!text) {
            std::fprintf(stderr, "kalends: %s\n", error.c_str());
            return 1;
        }
        const std::string shown = file == "-" ? "(stdin)" : file;
        if (auto failure = jobs::read_job(*text, shown, registry, &job)) {
            std::fprintf(stderr, "kalends: %s\n", failure->text().c_str());
            return 1;
        }
    }
    std::fflush(stdout);
    const int status = jobs::run_job(job, services, stderr);
    std::fflush(stdout);
    return status;
}

}  // namespace kalends::cli
