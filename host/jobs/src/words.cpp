/*
 * Turns the checks on job text and interval names into words for the user. words_of splits text
 * into words. date_problem explains why a year, month and day are no date. interval_refusal maps
 * interval parser codes to refusal text. parse_interval_name ties these together: it runs zintstr
 * on the name, and on a nonzero code adds a refusal. For the unknown-name code it also adds a
 * suggestion drawn from the built-in bases, the custom intervals the option registers and any
 * extra names given.
 */
#include "kalends/jobs/words.h"

#include <algorithm>
#include <vector>

#include "kalends/calendar_limits.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/interval_names.h"
#include "kalends/shell.h"
#include "upper.h"

namespace kalends::jobs {

namespace {

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

}  // namespace

// Each word is a maximal run of characters not in delimiters, as a view into text, so the views
// live only as long as text does; "a,,b" with "," gives "a" and "b", and empty or all-delimiter
// text gives none.
std::vector<std::string_view> words_of(std::string_view text, std::string_view delimiters) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = text.find_first_not_of(delimiters, at);
        if (start == std::string_view::npos) break;
        // For the last word find_first_of gives npos; the min turns it into text.size(), so the
        // word's length is right and the loop ends.
        const std::size_t end = std::min(text.find_first_of(delimiters, start), text.size());
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

// Picks the most specific reason a date fails: a bad month first, then a day outside its month's
// length, else the calendar's range.
std::string date_problem(int32_t year, int32_t month, int32_t day) {
    if (month < 1 || month > 12) return "is not a date: the month must be 01 to 12";
    if (year >= kFirstYear && year <= kLastYear) {
        const double first = ziddmdy(month, 1, year);
        // December's next first would fall in year + 1, which may be past kLastYear, so its 31
        // days are added instead.
        const double next = month == 12 ? first + 31 : ziddmdy(month + 1, 1, year);
        const double days = next - first;
        // When either value is missing, or the day is within its month, the calendar-range message
        // below is given.
        if (!is_missing(first) && !is_missing(next) && (day < 1 || day > days))
            return "is not a day of its month: " + std::string(kMonthNames[month - 1]) + " " + std::to_string(year) +
                   " has " + std::to_string(static_cast<int32_t>(days)) + " days";
    }
    return "is not a day of the calendar (1582-01-01 to 20000-12-31)";
}

std::string interval_refusal(int32_t code) {
    switch (code) {
        case 1: return "the multiplier of an interval name is a whole number from 1 to 2147483647:";
        case 2:
            return "the shift of an interval name is a whole number from 1 to its multiplier times the periods its "
                   "shift counts in (WEEK 7, QTR 3, SEMIYEAR 6, YEAR 12, YEARV 52, else 1):";
        case 101: return "an interval name has 1 to 21 characters:";
        case 102: return "not the form of an interval name ([DT]BASE[multiplier][.shift]):";
        case 103: return "unknown interval name:";
        case -1: return "the table of the custom interval does not load:";
        default: return "not a valid interval name:";
    }
}

// Empty when the literal's kind ('d' date, 's' datetime) suits the interval's units; a literal
// without 'T' is kept whole by the substr below.
std::string literal_kind_problem(std::string_view literal, char kind, char units) {
    if (kind == 'd' && units == 's')
        return "is a date, but the interval counts seconds: write a datetime (" + std::string(literal) + "T00:00:00)";
    if (kind == 's' && units == 'd')
        return "is a datetime, but the interval counts days: write a date (" +
               std::string(literal.substr(0, literal.find('T'))) + ")";
    return {};
}

std::string interval_suggestion(std::string_view name, std::span<const std::string> more) {
    static constexpr std::string_view kBases[] = {
        "SECOND",  "MINUTE",  "HOUR",    "DAY",      "WEEKDAY",  "WEEK",    "WEEKV",   "TENDAY",
        "SEMIMONTH", "MONTH", "QTR",     "SEMIYEAR", "YEAR",     "YEARV",   "R445MON", "R454MON",
        "R544MON", "R445QTR", "R454QTR", "R544QTR",  "R445YR",   "R454YR",  "R544YR",  "DTSECOND",
        "DTMINUTE", "DTHOUR", "DTDAY",   "DTWEEKDAY", "DTWEEK",  "DTMONTH", "DTQTR",   "DTYEAR"};
    // The built-in bases come first, then custom intervals, then the caller's extra names.
    std::vector<std::string_view> names(std::begin(kBases), std::end(kBases));
    // Then the custom intervals the INTERVALDS option in force registers,
    // all of them: room for more until the option's entries fit (an entry
    // takes four bytes of its 32767 or more).
    constexpr int32_t kMostEntries = 32768 / 4;
    std::vector<IntervalDsEntry> entries;
    int32_t count = 0;
    // count is set to the room before each call; a count equal to the room may mean more entries,
    // so the room doubles from 256 up to kMostEntries (8192) at most.
    for (int32_t room = 256;; room *= 2) {
        entries.resize(static_cast<std::size_t>(room));
        count = room;
        parseIntervalOptions(entries.data(), &count);
        if (count < room || room >= kMostEntries) break;
    }
    // Clamping keeps a negative or oversized count inside the vector, and each name's length
    // within 0 to 32 bytes.
    for (int32_t i = 0; i < std::clamp(count, 0, static_cast<int32_t>(entries.size())); ++i) {
        const IntervalDsEntry& e = entries[static_cast<std::size_t>(i)];
        names.emplace_back(e.name, static_cast<std::size_t>(std::clamp<int16_t>(e.name_length, 0, 32)));
    }
    names.insert(names.end(), more.begin(), more.end());
    return did_you_mean(name, names);
}

IntervalParse parse_interval_name(std::string_view name, IntervalDescriptor* d) {
    IntervalParse p;
    // The length passed is capped at 1024 to fit the int32 argument; code 0 means the name was
    // accepted and nothing else is filled.
    p.code = zintstr(name.data(), static_cast<int32_t>(std::min<std::size_t>(name.size(), 1024)), d);
    if (p.code == 0) return p;
    p.refusal = interval_refusal(p.code);
    // Only an unknown name gets a suggestion, since building one reads the option's whole table.
    if (p.code == kNameUnknown) p.suggestion = interval_suggestion(name);
    return p;
}

}  // namespace kalends::jobs
