/*
 * Formats numbers, dates and time IDs for messages, reports when a time ID column's format
 * disagrees with an interval's units, finds where time IDs stop increasing, guesses an interval,
 * and finds and reads numeric variables through a data set handle. find_numeric fills a Column's
 * number and attributes, which read_columns then uses to append every observation's value to each
 * column. Functions that can fail return a message string, with "" meaning success.
 */
#include "series_columns.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "kalends/datasets.h"
#include "kalends/interval_names.h"
#include "kalends/jobs/words.h"
#include "kalends/shell.h"
#include "kalends/timeid.h"

namespace kalends::jobs {

// Days from 1960-01-01 as the host's calendar names them; the number where
// the host has no date.
std::string iso_date(int64_t days) {
    int32_t month = 0, day = 0, year = 0;
    // zidmdyd returns nonzero when the day falls outside the host's calendar, and the raw number
    // is shown instead.
    if (zidmdyd(&month, &day, &year, static_cast<double>(days)) != 0) return number_text(static_cast<double>(days));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}

std::string counted(int64_t n, const char* noun) {
    // Adds "s" except for exactly one: counted(1, "day") gives "1 day", counted(0, "day") gives "0
    // days".
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string number_text(double x) {
    // Missing values show as ".".
    if (is_missing(x)) return ".";
    char buffer[64];
    // A negative zero is shown 0, as the data sets write it.
    std::snprintf(buffer, sizeof buffer, "%.12g", x == 0 ? 0.0 : x);
    return buffer;
}

// A time ID as the interval's units read: ISO dates and datetimes within
// the host's calendar, else the number.
std::string time_text(double t, char units) {
    if (is_missing(t)) return ".";
    // Null pointers only ask whether the day is in range; the day is floored so a fractional day
    // shows its calendar date.
    if (units == 'd' && zidmdyd(nullptr, nullptr, nullptr, t) == 0) return iso_date(trunc64(std::floor(t)));
    if (units == 's' && zidmdyd(nullptr, nullptr, nullptr, std::floor(t / 86400)) == 0) {
        // Splits t into whole days and seconds into the day: t = 90061 gives day 1 and 3661
        // seconds, shown as day 1's date followed by T01:01:01.
        const double day = std::floor(t / 86400);
        const int64_t seconds = trunc64(std::floor(t - day * 86400));
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "T%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
        return iso_date(trunc64(day)) + buffer;
    }
    return number_text(t);
}

// How a time ID is shown: by the variable's date or datetime format, else by
// the interval's units ('n': as a number).
char shown_units(const VariableAttributes& a, char interval_units) {
    // The length is clamped to 0..50 so a bad length never reads past the field; DATETIME is
    // tested first because it also starts with DATE.
    const std::string_view format(a.format, static_cast<std::size_t>(std::clamp<int16_t>(a.format_length, 0, 50)));
    if (format.starts_with("DATETIME")) return 's';
    if (format.starts_with("DATE")) return 'd';
    return interval_units;
}

// The interval's canonical name, else fallback when it has none.
std::string interval_name(const IntervalDescriptor& d, const char* fallback) {
    char buffer[64] = {};
    // length goes in as the buffer size and comes back as the name's length; a length outside
    // 0..64 also falls back.
    int32_t length = sizeof buffer;
    if (zinti2s(buffer, &length, &d) != 0 || length < 0 || length > static_cast<int32_t>(sizeof buffer))
        return fallback;
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string kind_misfit(const Column& id, const std::string& data_set, const IntervalDescriptor& interval,
                        const std::string& name) {
    // Passing 0 as the interval units makes kind 0 exactly when the format is neither date nor
    // datetime, so such columns, and intervals counting neither days nor seconds, give "" (no
    // conflict).
    const char kind = shown_units(id.attributes, 0);
    if (kind == 0 || (interval.units != 'd' && interval.units != 's') || kind == interval.units) return {};
    // Rebuilds the format as name, width and a dot for the message, e.g. DATE with width 9 gives
    // DATE9.
    std::string format(id.attributes.format,
                       static_cast<std::size_t>(std::clamp<int16_t>(id.attributes.format_length, 0, 32)));
    if (id.attributes.format_width > 0) format += std::to_string(id.attributes.format_width);
    format += ".";
    const std::string holds = "the time ID " + id.name + " of " + data_set + " holds " +
                              (kind == 'd' ? "dates" : "datetimes") + " (format " + shown_word(format) + "), but interval " + name;
    return kind == 'd' ? holds + " counts seconds: give an interval of days (DAY, WEEK, MONTH, ...)"
                       : holds + " counts days: give an interval of seconds (DTDAY, DTMONTH, HOUR, ...)";
}

// The first observation (1-based) where the time IDs stop increasing, with
// the reason; 0 when they increase throughout.
int64_t first_disorder(const std::vector<double>& t, bool allow_equal, std::string* why) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Missing is tested before order, so a missing first value is reported at observation 1.
        if (is_missing(t[i])) {
            *why = "the time ID is missing";
            return static_cast<int64_t>(i + 1);
        }
        if (i == 0) continue;
        // With allow_equal false, a repeat counts as disorder: {1, 2, 2} returns 3 with "it equals
        // the one before it".
        if (t[i] < t[i - 1] || (!allow_equal && t[i] == t[i - 1])) {
            *why = t[i] < t[i - 1] ? "it is below the one before it" : "it equals the one before it";
            return static_cast<int64_t>(i + 1);
        }
    }
    return 0;
}

// The candidate intervals asked of zinttiu2.
constexpr int32_t kGuessTriples = 32;

int32_t guess_interval(const std::vector<double>& t, char units, IntervalDescriptor* d) {
    std::array<IntervalDescriptor, kGuessTriples> candidates{};
    const int32_t found = timeid::guess_series_of_kind(t.data(), static_cast<int64_t>(t.size()), 1, kGuessTriples,
                                                       candidates.data(), units);
    // Only the first candidate is kept; when found is 0 or less, *d is left unchanged.
    if (found > 0) *d = candidates[0];
    return found;
}

std::string variable_suggestion(void* handle, std::string_view name) {
    std::vector<std::string> names;
    VariableAttributes a{};
    // Variable numbers start at 1 and the loop stops at the first number xvname rejects.
    for (int32_t k = 1; xvname(handle, k, &a) == 0; ++k)
        names.emplace_back(a.name, static_cast<std::size_t>(std::clamp<int16_t>(a.name_length, 0, 32)));
    // The views point into names, which outlives the did_you_mean call.
    const std::vector<std::string_view> views(names.begin(), names.end());
    return did_you_mean(name, views);
}

// Finds a numeric variable; "" or the message.
std::string find_numeric(void* handle, const std::string& data_set, const std::string& role, Column* column) {
    // A failed lookup or a number below 1 gives a message with a suggested similar name.
    if (xvfind(handle, column->name.data(), static_cast<int64_t>(column->name.size()), &column->number, 0) != 0 ||
        column->number < 1)
        return data_set + " has no variable " + shown_word(column->name) + variable_suggestion(handle, column->name);
    if (xvname(handle, column->number, &column->attributes) != 0) return "cannot read the attributes of " + column->name;
    // Replaces the requested name with the stored one, so later messages use the data set's
    // spelling.
    column->name.assign(column->attributes.name,
                        static_cast<std::size_t>(std::clamp<int16_t>(column->attributes.name_length, 0, 32)));
    if (column->attributes.type != kVariableNumeric) {
        std::string message =
            "the " + role + " " + column->name + " of " + data_set + " is a character variable; it must be numeric";
        std::string hint;
        // first_text_cell supplies a sample cell that is not a number and may fill hint; without a
        // hint the message points to the descriptor's missingValues list.
        if (const std::string cell = host::first_text_cell(handle, column->number, &hint); !cell.empty())
            message += " (" + cell + " is not a number, date or missing value" +
                       (hint.empty() ? "; to read it as missing, list it in \"missingValues\" of the data set's descriptor"
                                     : ": " + hint) +
                       ")";
        return message;
    }
    return "";
}

// Reads every observation of the columns; "" or the message.
std::string read_columns(void* handle, std::vector<Column>& columns, std::vector<int64_t>* lines) {
    ReaderBlock reader{};
    reader.handle = handle;
    xvsele(handle);
    // The handle is rewound before and after reading, so the next reader starts at the first
    // observation.
    xbyrwnd(handle, 66);
    for (int64_t observation = 1;; ++observation) {
        const int32_t status = xybyget(&reader);
        if (status == kStatusEndOfData) break;
        // Any status other than end of data stops with the 1-based observation number; values
        // already pushed remain in the columns.
        if (status != 0) return "cannot read observation " + std::to_string(observation);
        for (Column& c : columns) {
            double x = 0;
            if (xvget1f(handle, c.number, &x) != 0) return "cannot read observation " + std::to_string(observation);
            c.values.push_back(x);
        }
        // When given, lines gets one entry per observation, parallel to each column's values.
        if (lines != nullptr) lines->push_back(xoinfo(handle, kInfoLine, nullptr));
    }
    xbyrwnd(handle, 66);
    return "";
}

}  // namespace kalends::jobs
