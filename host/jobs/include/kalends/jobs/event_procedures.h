// PROC EVENT and PROC DATEKEY: events and datekeys described in a job, their
// event, dummy and periods data sets written for a series.
//
//   PROC EVENT;                               PROC DATEKEY [LOCALE=name] [STRICT];
//     DATA [IN=ds] [OUT=ds] [DROPDEFAULTS];   DATA ... [NAMESONLY] [NOPREDEFINED];
//     DUMMY OUT=ds [SUMMARY=name];            DUMMY OUT=ds [SUMMARY=name];
//                                             PERIODS OUT=ds;
//     DEFINE name [DATES=...] [DATEKEYS=(names)] [qualifiers];
//     KEY name [FROM=name] [qualifiers];
//     SELECT names | ALL [REQUIRED=YES|NO];
//     COMBINE name (members) [RULE=word] [LABEL="..."] [LOCALE=name];
//     GROUP name [(members) | PREDEFINED=name] [LABEL="..."] [LOCALE=name];
//     SERIES DATA=ds ID=var [INTERVAL=name] [BY=(vars)] [COPY=(vars)] [START=t] [END=t]
//            [FILL=number | SKIPGAPS];
//     SERIES START=t END=t INTERVAL=name;
//     SHOW [DUMMIES=(names)] [GROUPS=(names)] [AO=(dates)] [LS=(dates)];
//   RUN;
// Qualifiers: TYPE=word VALUE=n PULSE=interval BEFORE=n AFTER=n
// SLOPEBEFORE=GROWTH|DECAY SLOPEAFTER=GROWTH|DECAY SHIFT=n TCPARM=n RULE=word
// PERIOD=interval LABEL="..." LOCALE=name. Dates: date_groups.h.
//
// Each statement becomes a node of the host's parse tree that the engine's
// front ends read (EVENTDA, EVENTDU, EVENTDE, EVENTK, EVENTS, EVENTC, EVENTG;
// DATEKEYDS, DATEKEYDA, DATEKEYCA, DATEKEYLI, DATEKEYP, DATEKEYDE, DATEKEYK, DATEKEYS,
// DATEKEYCO, DATEKEYG); SERIES and SHOW are this program's own nodes, which
// the front ends pass over.
#pragma once

#include <cstdio>

#include "kalends/jobs/job.h"

namespace kalends::jobs {

// The front ends' statements take the engine's option numbers (kOpt* of
// kalends/event_statements.h): DATA IN= and the names of DEFINE, KEY,
// COMBINE, GROUP and SELECT are option 1; DEFINE's dates, KEY's FROM=, the
// members, PREDEFINED= and OUT= option 2; DUMMY's SUMMARY= option 3; the
// procedure's LOCALE= of PROC DATEKEY option 11, SELECT's REQUIRED= option 12.

// Option numbers of SERIES and SHOW.
enum : int16_t {
    kSeriesData = 1,
    kSeriesId = 2,
    kSeriesInterval = 3,
    kSeriesBy = 4,
    kSeriesCopy = 5,
    kSeriesStart = 6,
    kSeriesEnd = 7,
    kSeriesFill = 8,
    kShowDummies = 1,
    kShowGroups = 2,
    kShowAo = 3,       // dates; their kinds in the option after
    kShowLs = 5,
};
// SERIES flags 1: rows of the series without an input row are left out.
constexpr uint8_t kSeriesSkipGaps = 0x40;

// The tables (exposed for the tests).
const ProcedureSpec& event_procedure_spec();
const ProcedureSpec& datekey_procedure_spec();

// The grammar action of both procedures (the engine's).
GrammarAction event_grammar_action();

// Registers both procedures; results go to out, failures to messages.
void add_event_procedures(Registry& registry, std::FILE* out, std::FILE* messages);

}  // namespace kalends::jobs
