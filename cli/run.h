// kalends run JOB...: reads job files and runs their steps.
#pragma once

#include <string>

#include "options.h"
#include "session.h"

namespace kalends::cli {

// The usage text of kalends run --help.
extern const char* const kRunUsage;

// "" when the words fit run: job files, and no option that only calls take.
std::string check_run(const Options& options);

// Reads every job file (the words after run), then runs the steps in the
// session; answers the exit status.
int run_jobs(Session& session, const Options& options, const Settings& settings);

}  // namespace kalends::cli
