// Reading numeric columns of a data set and showing time IDs: what the job
// steps over series share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kalends/datasets_abi.h"
#include "kalends/interval_types.h"

namespace kalends::jobs {

// Days from 1960-01-01 as an ISO date of the host's calendar (the number
// where the host has no date).
std::string iso_date(int64_t days);
// "1 observation", "2 observations": a count with its noun.
std::string counted(int64_t n, const char* noun);
// A number as %.12g, "." when missing.
std::string number_text(double x);
// A time ID as the interval's units read: ISO dates and datetimes within
// the host's calendar, else the number.
std::string time_text(double t, char units);
// How a time ID is shown: by the variable's date or datetime format, else by
// the interval's units ('n': as a number).
char shown_units(const VariableAttributes& a, char interval_units);
// The interval's canonical name, else fallback when it has none.
std::string interval_name(const IntervalDescriptor& d, const char* fallback);

// The first observation (1-based) where the time IDs stop increasing, with
// the reason; 0 when they increase throughout.
int64_t first_disorder(const std::vector<double>& t, bool allow_equal, std::string* why);
// Guesses the interval of the time IDs (zinttiu2) among date intervals for
// units 'd', datetime intervals for 's' (the variable's kind, shown_units):
// the number of candidates, *d the best of them when there is one; else
// zinttiu2's failure code.
int32_t guess_interval(const std::vector<double>& t, char units, IntervalDescriptor* d);

struct Column {
    std::string name;
    int32_t number = 0;
    VariableAttributes attributes{};
    std::vector<double> values;
};

// " (did you mean NAME?)" when a variable of the open data set lies close
// to name, else "".
std::string variable_suggestion(void* handle, std::string_view name);
// Finds a numeric variable; "" or the message.
std::string find_numeric(void* handle, const std::string& data_set, const std::string& role, Column* column);
// Reads every observation of the columns (of the current BY group of a BY
// view), with the line of the data file each starts on when lines is given;
// "" or the message.
std::string read_columns(void* handle, std::vector<Column>& columns, std::vector<int64_t>* lines = nullptr);
// Why time IDs of the variable's kind (its date or datetime format) cannot be
// counted in the units of the interval, which the messages call name; "" when
// they fit or either is unknown.
std::string kind_misfit(const Column& id, const std::string& data_set, const IntervalDescriptor& interval,
                        const std::string& name);

}  // namespace kalends::jobs
