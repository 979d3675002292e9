// Date groups of a DateGroups option: what a definition's dates are.
//
//   DATES=2026-12-25                      one date
//   DATES=(2025-12-25 2026-12-25)         two groups of one date each
//   DATES=((2026-01-05 2026-01-12 2026-01-19) 2026-07-04)
//                                         a group of three dates, then one
//   DATES=(2026-03-01 TO 2026-03-29 BY WEEK)
//                                         a range: one group of every WEEK
//                                         from the first to the last
// Constants are ISO dates, ISO datetimes or observation numbers (whole
// numbers from 1); every constant of a group is of one kind. A range steps
// by an interval from its first value, keeping its place in the interval
// (BY DAY when not given; datetimes may name the date interval, BY MONTH
// meaning DTMONTH); observation numbers step by a whole number (1 when not
// given).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kalends/jobs/job.h"

namespace kalends::jobs {

struct DateGroup {
    int16_t kind = 0;  // kDateKindNumber, kDateKindDate or kDateKindDatetime
    std::vector<double> values;
};

struct DateGroupError {
    Position at;
    std::string message;  // the offending word follows it
    std::string word;
    std::string after;    // what follows the word: a suggestion, or ""
    bool unknown_interval = false;  // the word is no interval name
};

// The date kind of a constant: a date, a datetime, else an observation number.
int16_t date_kind(const Value& v);

// The most values one range may hold: as many as a row of an event data set.
constexpr std::size_t kMostRangeValues = 1000000;

// Reads v into groups. Without expand only the shape and the interval names
// ranges step by are checked (when the job is read), leaving to the step the
// names custom says a custom interval may take, and ranges stay empty; with
// expand, ranges are stepped (a stand-in host in charge). False and *error
// when v is refused.
bool read_date_groups(const Value& v, bool expand, std::vector<DateGroup>* groups, DateGroupError* error,
                      const std::function<bool(std::string_view)>& custom = {});

}  // namespace kalends::jobs
