#include "notes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kalends/calendar_limits.h"
#include "kalends/datasets.h"
#include "kalends/date_hint.h"
#include "kalends/events_holidays.h"
#include "kalends/interval.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/jobs/job.h"
#include "kalends/jobs/words.h"
#include "kalends/shell.h"

using kalends::host::ArgumentView;

namespace kalends::cli {

std::string Calendar::text() const {
    if (!table.empty())
        return "the table of " + table + " (" + format_date(first).value_or("?") + " to " +
               format_date(last).value_or("?") + ")";
    if (units == 's')
        return "the calendar (seconds " + format_number(kFirstDay * 86400.0) + " to " +
               format_number((kLastDay + 1.0) * 86400.0 - 1) + ": 1582-01-01T00:00:00 to 20000-12-31T23:59:59)";
    return "the calendar (days " + std::to_string(kFirstDay) + " to " + std::to_string(kLastDay) +
           ": 1582-01-01 to 20000-12-31)";
}

bool Calendar::outside(double x) const {
    if (units == 's') return x < kFirstDay * 86400.0 || x >= (kLastDay + 1.0) * 86400.0;
    if (x < kFirstDay || x >= kLastDay + 1.0) return true;
    // Before a custom table lies its interval 0; past it, the open interval after it.
    return !table.empty() && x >= last + 1;
}

namespace {

// The functions whose numeric result is a count, an index or a test.
constexpr std::string_view kCounts[] = {"INTCK",    "INTSEAS",   "INTINDEX",     "INTCINDEX",   "INTNEST",
                                        "INTTEST",  "HOLIDAYCK", "HOLIDAYCOUNT", "HOLIDAYTEST"};

// Arguments (from 1) that are time values: of the call's interval for the
// interval functions (the cycle of INTSEAS, the count of INTNX and the like
// are not), days for the holiday functions.
struct TimeArguments {
    std::string_view function;
    int first, last;
};
constexpr TimeArguments kTimes[] = {{"INTNX", 2, 2},       {"INTCK", 2, 3},     {"INTINDEX", 2, 2},
                                    {"INTCINDEX", 2, 2},   {"HOLIDAYTEST", 2, 2}, {"HOLIDAYNX", 2, 2},
                                    {"HOLIDAYCK", 2, 3},   {"HOLIDAYCOUNT", 1, 1}, {"HOLIDAYNAME", 1, 1}};

// Arguments (from 1) a function cuts to a whole number: towards zero, or
// (INTNX's count) down.
struct WholeArguments {
    std::string_view function;
    std::initializer_list<int> arguments;
    bool floors = false;
};
const WholeArguments kWholes[] = {{"INTNX", {3}, true},    {"INTSEAS", {2}},   {"INTCYCLE", {2}},
                                  {"INTINDEX", {3}},       {"NWKDOM", {1, 2, 3, 4}}, {"HOLIDAY", {2}},
                                  {"HOLIDAYNY", {2, 3}},   {"HOLIDAYNX", {3}}};

constexpr std::string_view kYearRange = "the year is 1582 to 20000, or two digits read with the year cutoff";
constexpr std::string_view kSeasons = "the number of seasons is 1 or more";
constexpr std::string_view kSeasonsOrInterval =
    "the number of seasons is 1 or more, or a season interval name in double quotes";

// What an argument (from 1) a function flagged may be, for an argument that
// is not missing.
struct Range {
    std::string_view function;
    int argument;
    std::string_view what;
};
constexpr Range kRanges[] = {
    {"NWKDOM", 1, "n is 1 to 5 (5: the last of the month)"},
    {"NWKDOM", 2, "the weekday is 1 (Sunday) to 7 (Saturday)"},
    {"NWKDOM", 3, "the month is 1 to 12"},
    {"NWKDOM", 4, kYearRange},
    {"HOLIDAY", 2, kYearRange},
    {"HOLIDAYNY", 2, kYearRange},
    {"INTSEAS", 2, kSeasonsOrInterval},
    {"INTINDEX", 3, kSeasonsOrInterval},
    {"INTCYCLE", 2, kSeasons},
    {"INTFIT", 3, "the type is d (dates), dt (datetimes) or obs (observations), or a start of one"},
    {"INTFMT", 2, "the size is L (long) or S (short)"},
};

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string shown(const Word& word) { return word.quoted ? quote_word(word.text) : shown_word(word.text); }

std::string argument(const MadeCall& call, std::size_t index) {
    const Word& word = call.words[index + 1];
    return "argument " + std::to_string(index + 1) + " of " + call.fn.name + ": " +
           (call.args[index].is_text ? quote_word(word.text) : shown(word));
}

bool numeric(const ArgumentView& a) { return !a.is_text && !is_missing(a.number); }

// Whether name is a predefined holiday's.
bool predefined(std::string_view name) {
    const auto holidays = kalends::events::holiday_words();
    const std::string holiday = upper(name);
    return std::find(holidays.begin(), holidays.end(), holiday) != holidays.end();
}

// Arguments and results outside the calendar. predefined_only: no EVENTDS
// data set may define a holiday's name anew.
void add_outside(const MadeCall& call, const Calendar& calendar, std::span<const int> times, bool predefined_only,
                 std::vector<std::string>* notes) {
    bool told = false;
    for (const int i : times) {
        const ArgumentView& a = call.args[static_cast<std::size_t>(i - 1)];
        if (!numeric(a) || !calendar.outside(a.number)) continue;
        std::string note =
            "note: " + argument(call, static_cast<std::size_t>(i - 1)) + " lies outside " + calendar.text();
        const Word& word = call.words[static_cast<std::size_t>(i)];
        // A number that reads as a date written yyyymmdd.
        if (const std::string hint = host::date_hint(word.text);
            !word.quoted && !hint.empty() && word.text.find_first_not_of("0123456789") == std::string_view::npos)
            note += "; as a date, " + hint;
        notes->push_back(std::move(note));
        told = true;
    }
    // A step that leaves the calendar: INTNX's, or HOLIDAYNX's over the years
    // of a predefined holiday, which has a date in every year of the calendar.
    const bool steps = call.fn.name == "INTNX" || (call.fn.name == "HOLIDAYNX" && predefined_only &&
                                                   call.args[0].is_text && predefined(call.args[0].text));
    if (!told && steps && call.frame.status() == 0 && !call.frame.character_result() &&
        is_missing(call.frame.number()) && call.args.size() >= 3 && numeric(call.args[1]) && numeric(call.args[2]))
        notes->push_back("note: the result of " + call.fn.name + " would lie outside " + calendar.text());
}

// Numbers a function cuts to whole ones: one note for the call.
void add_cuts(const MadeCall& call, std::vector<std::string>* notes) {
    if (call.frame.status() != 0) return;
    const auto wholes = std::find_if(std::begin(kWholes), std::end(kWholes),
                                     [&](const WholeArguments& w) { return w.function == call.fn.name; });
    if (wholes == std::end(kWholes)) return;
    std::vector<int> cut;
    for (const int i : wholes->arguments)
        if (static_cast<std::size_t>(i) <= call.args.size()) {
            const ArgumentView& a = call.args[static_cast<std::size_t>(i - 1)];
            if (numeric(a) && std::trunc(a.number) != a.number) cut.push_back(i);
        }
    if (cut.empty()) return;
    const auto whole = [&](int i) {
        const double x = call.args[static_cast<std::size_t>(i - 1)].number;
        return format_number((wholes->floors ? std::floor(x) : std::trunc(x)) + 0.0);  // + 0.0: no -0
    };
    if (cut.size() == 1) {
        notes->push_back("note: " + argument(call, static_cast<std::size_t>(cut[0] - 1)) +
                         " is cut to the whole number " + whole(cut[0]));
        return;
    }
    std::string note = "note: arguments";
    std::string values;
    for (std::size_t k = 0; k < cut.size(); ++k) {
        note += (k == 0 ? " " : k + 1 == cut.size() ? " and " : ", ") + std::to_string(cut[k]);
        values += (k == 0 ? "" : ", ") + shown(call.words[static_cast<std::size_t>(cut[k])]) + " to " + whole(cut[k]);
    }
    notes->push_back(note + " of " + call.fn.name + " are cut to whole numbers (" + values + ")");
}

// A year given as a date: the year to write.
std::string year_hint(const MadeCall& call, std::size_t index) {
    const Word& word = call.words[index + 1];
    const std::string hint = host::date_hint(word.text);
    if (!hint.starts_with("write ") || hint.find(';') != std::string::npos) return {};
    return "; " + shown_word(word.text) + " reads as a date: give its year, " + hint.substr(6, hint.find('-') - 6);
}

// Why a function refused an argument, or answered nothing for it, and what it may be.
void add_reasons(const MadeCall& call, std::vector<std::string>* notes) {
    const std::string_view name = call.fn.name;
    const auto& args = call.args;
    for (const Range& r : kRanges) {
        if (r.function != name || static_cast<std::size_t>(r.argument) > args.size()) continue;
        const std::size_t i = static_cast<std::size_t>(r.argument - 1);
        const ArgumentView& a = args[i];
        if (!a.is_text && is_missing(a.number)) continue;
        bool refused = call.frame.status() != 0 && call.frame.flag(i) != 0;
        // INTFMT answers nothing, with status 0, for a size other than L or S.
        if (name == "INTFMT" && call.frame.status() == 0 && a.is_text) {
            const char c = a.text.empty() ? ' ' : a.text.front();
            refused = !(c == 'L' || c == 'l' || c == 'S' || c == 's');
        }
        if (!refused) continue;
        std::string note = argument(call, i) + " is refused: " + std::string(r.what);
        if (r.what == kYearRange) note += year_hint(call, i);
        // A text in place of the seasons is a misspelt season interval.
        if (r.what == kSeasonsOrInterval && a.is_text) note += jobs::interval_suggestion(a.text);
        notes->push_back(std::move(note));
    }
    if (call.frame.status() != 0) return;
    if (name == "HOLIDAYCK" && args.size() >= 3 && numeric(args[1]) && numeric(args[2]) &&
        args[2].number < args[1].number) {
        notes->push_back("arguments 2 and 3 of HOLIDAYCK: the range from " + shown(call.words[2]) + " to " +
                         shown(call.words[3]) +
                         " runs backwards, so it counts 0: the start comes first (INTCK counts a range that runs "
                         "backwards as negative)");
    }
    if (name == "HOLIDAYNY" && args.size() >= 3 && numeric(args[2]) && is_missing(call.frame.number())) {
        const double n = std::trunc(args[2].number);
        if (n < 1) {
            notes->push_back(argument(call, 2) + " is refused: n is 1 or more (the n-th occurrence in the year)");
        } else if (n > 1 && args[0].is_text && predefined(args[0].text)) {
            notes->push_back(argument(call, 2) + " gives no date: " + upper(args[0].text) +
                             ", a predefined holiday, falls once a year, so n is 1");
        }
    }
}

// A year (1582 to 20000, written as bare digits) where a holiday function
// takes a date: it is read as a day count of the 1960s.
void add_years_as_dates(const MadeCall& call, std::vector<std::string>* notes) {
    if (!std::string_view(call.fn.name).starts_with("HOLIDAY")) return;
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        const ArgumentView& a = call.args[i];
        const Word& word = call.words[i + 1];
        if (a.is_text || word.quoted || word.text.empty() ||
            word.text.find_first_not_of("0123456789") != std::string_view::npos || !time_argument(call.fn.name, i + 1))
            continue;
        if (a.number < kFirstYear || a.number > kLastYear) continue;
        // The end of a HOLIDAYCK range is the year's last day.
        const bool end = call.fn.name == "HOLIDAYCK" && i == 2;
        const double example = ziddmdy(end ? 12 : 1, end ? 31 : 1, static_cast<int32_t>(a.number));
        notes->push_back("note: " + argument(call, i) + " is read as a day count, the date " +
                         format_date(a.number).value_or("?") + ", not as a year: a date is written as in " +
                         format_date(example).value_or("?"));
    }
}

// HOLIDAYNAME's n below 1 or not whole: no holiday is the n-th.
void add_holiday_name_count(const MadeCall& call, std::vector<std::string>* notes) {
    if (call.fn.name != "HOLIDAYNAME" || call.frame.status() != 0 || call.args.size() < 2) return;
    const ArgumentView& n = call.args[1];
    if (n.is_text || is_missing(n.number) || (n.number >= 1 && std::floor(n.number) == n.number)) return;
    notes->push_back(argument(call, 1) + " is refused: n is a whole number, 1 or more (the n-th holiday on the date)");
}

}  // namespace

bool time_argument(std::string_view function, std::size_t argument) {
    for (const TimeArguments& t : kTimes)
        if (t.function == function)
            return argument >= static_cast<std::size_t>(t.first) && argument <= static_cast<std::size_t>(t.last);
    return false;
}

bool answers_count(std::string_view function) {
    return std::find(std::begin(kCounts), std::end(kCounts), function) != std::end(kCounts);
}

CallNotes::CallNotes(kalends::host::StandIn& host, std::string locale_option)
    : host_(host), locale_option_(std::move(locale_option)) {}

void CallNotes::add(const MadeCall& call, std::vector<std::string>* notes) {
    add_reasons(call, notes);
    add_calendar_notes(call, notes);
    add_cuts(call, notes);
    add_locale_notes(call, notes);
    add_holiday_name_count(call, notes);
    add_years_as_dates(call, notes);
}

void CallNotes::add_calendar_notes(const MadeCall& call, std::vector<std::string>* notes) {
    const auto times = std::find_if(std::begin(kTimes), std::end(kTimes),
                                    [&](const TimeArguments& t) { return t.function == call.fn.name; });
    if (times == std::end(kTimes)) return;
    int arguments[2] = {};
    std::size_t count = 0;
    bool outside_days = false;
    for (int i = times->first; i <= times->last && static_cast<std::size_t>(i) <= call.args.size(); ++i) {
        arguments[count++] = i;
        const ArgumentView& a = call.args[static_cast<std::size_t>(i - 1)];
        outside_days = outside_days || (numeric(a) && (a.number < kFirstDay || a.number >= kLastDay + 1.0));
    }
    Calendar calendar;
    if (std::string_view(call.fn.name).starts_with("INT")) {
        if (call.args.empty() || !call.args[0].is_text) return;
        Interval& interval = interval_of(call.args[0].text);
        if (interval.units != 'd' && interval.units != 's') return;
        calendar.units = interval.units;
        if (interval.custom) {
            // A table's range is read once for its name.
            if (!interval.ranged) interval.ranged = table_range(interval.descriptor, &interval.range) ? 1 : -1;
            if (interval.ranged < 0) return;
            calendar = interval.range;
        }
    }
    // Most calls answer inside the calendar of days: nothing more to do.
    const bool missing = !call.frame.character_result() && is_missing(call.frame.number());
    if (!outside_days && !missing && calendar.table.empty()) return;
    add_outside(call, calendar, std::span<const int>(arguments, count), event_data_sets().empty(), notes);
}

CallNotes::Interval& CallNotes::interval_of(std::string_view name) {
    for (Interval& known : intervals_)
        if (known.name == name) return known;
    // The names of a batch are few: the oldest one read gives way.
    Interval& interval = intervals_[next_interval_];
    next_interval_ = (next_interval_ + 1) % intervals_.size();
    interval = Interval{std::string(name)};
    if (jobs::parse_interval_name(name, &interval.descriptor).code == 0) {
        interval.units = interval.descriptor.units;
        interval.custom = interval.descriptor.code == kIntCustom;
    }
    return interval;
}

bool CallNotes::table_range(const IntervalDescriptor& d, Calendar* calendar) {
    ExtendedIntervalDescriptor x{};
    x.interval = d;
    double first = 0, last = 0;
    const bool ranged = customRange(&x, 0, &first, &last, nullptr) == 0 && !is_missing(first) && !is_missing(last);
    if (x.custom_table != nullptr) zcintcReleaseRef(x.custom_table);
    if (!ranged) return false;
    calendar->units = 'd';
    calendar->first = first;
    calendar->last = last;
    const auto length = static_cast<std::size_t>(std::clamp<int16_t>(d.name_length, 0, 21));
    calendar->table = upper(std::string_view(d.name, length));
    return true;
}

void CallNotes::add_locale_notes(const MadeCall& call, std::vector<std::string>* notes) {
    if (!std::string_view(call.fn.name).starts_with("HOLIDAY")) return;
    // A locale selects rows only where the event data sets' rows carry one.
    if (!row_locales_) row_locales_.emplace(host_.eventds().value_or(std::string()));
    if (row_locales_->empty()) return;
    constexpr std::string_view kPredefined = "; the predefined holidays do not depend on a locale";
    if (!locale_option_.empty() && !option_told_) {
        option_told_ = true;
        if (const std::string unknown = row_locales_->unknown(locale_option_); !unknown.empty())
            notes->push_back("note: the session locale " + shown_word(locale_option_) + " (--locale, KALENDS_LOCALE)" +
                             unknown + std::string(kPredefined));
    }
    // The locale is the last argument, read when every argument is given.
    if (call.args.size() != static_cast<std::size_t>(call.fn.max_args) || call.args.empty()) return;
    const ArgumentView& locale = call.args.back();
    if (!locale.is_text) return;
    const std::string_view text = trimmed(locale.text);
    if (text.empty() || text == ".") return;
    if (const std::string unknown = row_locales_->unknown(text); !unknown.empty())
        notes->push_back("note: " + argument(call, call.args.size() - 1) + unknown + std::string(kPredefined));
}

const std::vector<std::string>& CallNotes::event_data_sets() {
    if (!event_data_sets_) event_data_sets_ = jobs::eventds_data_sets(host_.eventds().value_or(std::string()));
    return *event_data_sets_;
}

}  // namespace kalends::cli
