// PROC TIMEID and PROC ACCUMULATE: the time-ID toolkit as job steps.
//
//   PROC TIMEID DATA=lib.member ID=var [INTERVAL=name];
//     checks the time IDs against the interval, or guesses it, and prints one
//     line: data set, variable, interval, result in words, first and last ID.
//   PROC ACCUMULATE DATA=lib.member ID=var [INTERVAL=name] VAR=v | (v1 v2 ...)
//        METHOD=word OUT=lib.member [FILL=word [VALUE=number]] [START=t] [END=t];
//     one row per interval from the first time ID (or START) to the last (or
//     END), each variable accumulated by METHOD and its missing values filled
//     by FILL; prints the interval and each variable's series statistics.
//     Without INTERVAL the interval of the series is guessed first.
#pragma once

#include <cstdio>

#include "kalends/jobs/job.h"

namespace kalends::jobs {

// Option numbers of both statements' nodes.
enum : int16_t {
    kTimeIdOptData = 1,
    kTimeIdOptId = 2,
    kTimeIdOptInterval = 3,
    kTimeIdOptVar = 4,
    kTimeIdOptMethod = 5,
    kTimeIdOptOut = 6,
    kTimeIdOptFill = 7,
    kTimeIdOptValue = 8,
    kTimeIdOptStart = 9,
    kTimeIdOptEnd = 10,
};

// Registers both procedures; results go to out, failures to messages.
void add_timeid_procedures(Registry& registry, std::FILE* out, std::FILE* messages);

}  // namespace kalends::jobs
