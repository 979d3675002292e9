// Message helpers the job reader and the command share: the closest known
// word to a misspelt one, why a year-month-day is no day of the calendar,
// and the words of an option's value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kalends/shown_word.h"

struct IntervalDescriptor;

namespace kalends::jobs {

// Words in messages are shown as everywhere else (kalends/shown_word.h).
using kalends::kShownWordMax;
using kalends::quoted;
using kalends::shown_word;
// And so is the closest known word to a misspelt one.
using kalends::closest_word;
using kalends::did_you_mean;
using kalends::edit_distance;

// The words of text between any of the delimiters.
std::vector<std::string_view> words_of(std::string_view text, std::string_view delimiters);

// Why year-month-day (each in range of its digits) is no day of the calendar:
// "is not a date: the month must be 01 to 12", "is not a day of its month:
// February 2026 has 28 days" or "is not a day of the calendar (1582-01-01 to
// 20000-12-31)". The host's date services must be bound.
std::string date_problem(int32_t year, int32_t month, int32_t day);

// Why an ISO date (kind 'd') or datetime (kind 's') literal cannot be a time
// point of an interval counting days (units 'd') or seconds (units 's'):
// "is a date, but the interval counts seconds: write a datetime
// (2026-12-14T00:00:00)", or its reverse; "" when they fit or either is
// another kind.
std::string literal_kind_problem(std::string_view literal, char kind, char units);

// Why zintstr refused an interval name, as a message its name follows.
std::string interval_refusal(int32_t code);
// " (did you mean MONTH?)" when a base interval name, a custom interval the
// INTERVALDS option in force registers, or a name of more, lies close to
// name, else "".
std::string interval_suggestion(std::string_view name, std::span<const std::string> more = {});

// An interval name parsed by zintstr (at most its first 1024 bytes read).
struct IntervalParse {
    int32_t code = 0;        // 0, else why zintstr refused the name
    std::string refusal;     // interval_refusal(code), or "" for 0
    std::string suggestion;  // interval_suggestion(name) for an unknown name, else ""
};
IntervalParse parse_interval_name(std::string_view name, IntervalDescriptor* d);

}  // namespace kalends::jobs
