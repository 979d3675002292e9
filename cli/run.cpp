// kalends run JOB...: reads every job file whole, then runs its statements in
// order through the stand-in host.
#include "run.h"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "batch.h"
#include "kalends/jobs/host_datasets.h"
#include "kalends/jobs/job.h"
#include "kalends/shown_word.h"
#if KALENDS_HAVE_TIMEID_JOBS
#include "kalends/jobs/timeid_procedures.h"
#endif
#if KALENDS_HAVE_EVENT_JOBS
#include "kalends/jobs/event_procedures.h"
#endif

namespace kalends::cli {

// The help text that kalends run --help shows. Its exit status 1 for a job file that cannot be
// read or does not parse matches the returns of run_jobs below; the other statuses come from
// jobs::run_job.
const char* const kRunUsage = R"(usage: kalends run [OPTION]... JOB...

Reads each JOB file (- for standard input) whole, then runs its statements in
order. A job that does not read runs nothing.

Job files:
  Statements end with ';'. Keywords may be written in any case. Comments are
  /* ... */ anywhere between words, and statements that start with '*' (up to
  the next ';'). Values are words (letters, digits, '_' and '.'; MONTH2.2,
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
    METHOD  SUM MEAN FIRST LAST MIN MAX MEDIAN STD USS CSS NOBS N NMISS
    FILL    CONSTANT (with VALUE=) MEAN FIRST LAST MIN MAX MEDIAN PREVIOUS NEXT
    START= and END= are dates for an interval of days, datetimes for one of
    seconds (DTDAY, HOUR).
  PROC EVENT;  or  PROC DATEKEY [LOCALE=name] [STRICT];
    DATA [IN=ds] [OUT=ds] [DROPDEFAULTS] [NAMESONLY] [NOPREDEFINED];
    DUMMY OUT=ds [SUMMARY=name];   LIST OUT=ds [SUMMARY=name]; (DATEKEY)
    PERIODS OUT=ds; (DATEKEY)
    DEFINE name [DATES=(...)] [DATEKEYS=(...)] [qualifiers];
    KEY name [FROM=name] [qualifiers];   SELECT names | ALL [REQUIRED=YES|NO];
    COMBINE name (members) [RULE=word];  GROUP name [(members) | PREDEFINED=name];
    SERIES DATA=ds ID=var [INTERVAL=name] [BY=(...)] [COPY=(...)] [START=t] [END=t]
           [FILL=number | SKIPGAPS];   or   SERIES START=t END=t INTERVAL=name;
    SHOW [DUMMIES=(...)] [GROUPS=(...)] [AO=(dates)] [LS=(dates)];
    Several names go in parentheses: SELECT (CHRISTMAS NEWYEAR);
  Qualifiers of DEFINE and KEY:
    TYPE=POINT|LS|RAMP|TR|TEMPRAMP|TC|LINEAR|QUAD|CUBIC|INVERSE|LOG
    VALUE=number  TCPARM=number  BEFORE=n  AFTER=n  (periods; 0 or more)
    SLOPEBEFORE=GROWTH|DECAY  SLOPEAFTER=GROWTH|DECAY  SHIFT=n  (periods)
    PULSE=interval  PERIOD=interval  LABEL="text"  LOCALE=name
    RULE=ADD|MAX|MIN|MINNZ|MINMAG|MULT|AND|OR  (also of COMBINE)
  DATES=: ISO dates, datetimes or observation numbers, one or a list of
    single values, (groups) of one kind and ranges FIRST TO LAST [BY interval]
    (BY DAY when not given; observation numbers step by a whole number, 1):
    DATES=(2026-03-02 (2026-04-06 2026-04-13) 2026-05-04 TO 2026-05-25 BY WEEK)

Options (before or after run, as --opt VALUE or --opt=VALUE):
  --library NAME=DIR   assign a library (repeatable)
  --eventds TEXT       EVENTDS option (env KALENDS_EVENTDS): (lib.member ...
                       [DEFAULTS|NODEFAULTS]) or one lib.member
  --intervalds TEXT    INTERVALDS option (env KALENDS_INTERVALDS):
                       (NAME=lib.member ...) or one NAME=lib.member
  --yearcutoff YEAR    two-digit-year cutoff (env KALENDS_YEARCUTOFF; default 1926)
  --locale NAME        session locale (env KALENDS_LOCALE; default en_US)
  --help, -h           this text

Exit status: 0 every step ran, 1 a job did not read or a library, data set
or step failed, 2 usage error, 3 the host ended a step (the message names the
step and the host's code; output data sets stay as they were).
)";

namespace {

// The whole text of a job file; nullopt and a message when it cannot be read.
std::optional<std::string> slurp(const std::string& file, std::string* error) {
    // A negative descriptor means open_input failed, and the message is the one it left in *error.
    const int fd = open_input(file, error);
    if (fd < 0) return std::nullopt;
    std::string text;
    // A byte past the bound is enough for the reader to refuse the file.
    const bool read = read_all(fd, &text, jobs::kJobFileMax + 1);
    // Standard input stays open for the rest of the process. Any other descriptor is closed
    // whether or not the read succeeded.
    if (fd != STDIN_FILENO) ::close(fd);
    if (!read) {
        *error = file == "-" ? "cannot read standard input" : "cannot read " + shown_word(file);
        return std::nullopt;
    }
    return text;
}

// The procedures a job may run: each is a table and a driver, registered here.
jobs::Registry procedures() {
    // Built fresh for each run. Which procedures it holds depends on the build flags, and with
    // neither flag it is empty. The procedures write their results to stdout and their messages to
    // message_stream.
    jobs::Registry registry;
#if KALENDS_HAVE_TIMEID_JOBS
    jobs::add_timeid_procedures(registry, stdout, message_stream());
#endif
#if KALENDS_HAVE_EVENT_JOBS
    jobs::add_event_procedures(registry, stdout, message_stream());
#endif
    return registry;
}

}  // namespace

// Answers the first offending option in the table's order, so --json together with --batch gives
// "--batch does not apply to run". An empty answer means the words fit.
std::string check_run(const Options& o) {
    const struct {
        bool given;
        const char* name;
    } call_only[] = {{o.batch.has_value(), "--batch"},   {o.as.has_value(), "--as"},
                     {o.capacity.has_value(), "--capacity"}, {o.max_line.has_value(), "--max-line"},
                     {o.echo, "--echo"},                 {o.json, "--json"},
                     {o.plugins.has_value(), "--plugins"}};
    for (const auto& option : call_only)
        if (option.given) return std::string(option.name) + " does not apply to run";
    // positional[0] is the command word run itself, so fewer than two words means no job file was
    // named.
    if (o.positional.size() < 2) return "run needs a job file (- for standard input)";
    return {};
}

// The Session and Settings are not read here. Every file is read into one Job before any step
// runs, so an error in the last file stops the whole run with status 1 and no step runs.
int run_jobs(Session&, const Options& o, const Settings&) {
    const jobs::Registry registry = procedures();
    jobs::Job job;
    std::string error;
    // Starts after the command word. check_run has already made sure that at least one file
    // follows.
    for (auto file = o.positional.begin() + 1; file != o.positional.end(); ++file) {
        const auto text = slurp(*file, &error);
        if (!text) {
            std::fprintf(message_stream(), "kalends: %s\n", error.c_str());
            return 1;
        }
        // The name that read_job uses in its messages about this file.
        const std::string shown = *file == "-" ? "(stdin)" : *file;
        // Every file is read into the same job, so the statements of later files follow those of
        // earlier ones and the files run as one job.
        if (auto failure = jobs::read_job(*text, shown, registry, &job)) {
            std::fprintf(message_stream(), "kalends: %s\n", failure->text().c_str());
            return 1;
        }
    }
    // Results already written go out before the first step's output and messages. The flush after
    // the run sends everything out before the status is returned.
    std::fflush(stdout);
    jobs::HostDataSets services;
    const int status = jobs::run_job(job, services, message_stream());
    std::fflush(stdout);
    return status;
}

}  // namespace kalends::cli
