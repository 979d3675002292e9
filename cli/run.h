// kalends run JOB...: reads job files and runs their steps.
#pragma once

namespace kalends::cli {

// Whether the command of this command line is run (options may come first).
bool is_run_command(int argc, char** argv);

// kalends [OPTION]... run [OPTION]... JOB...; answers the exit status.
int run_command(int argc, char** argv);

}  // namespace kalends::cli
