/*
 * Turns the words of one call into a call of a catalogue function and writes its answer as one
 * line. make finds the function, checks the argument count, reads each word as text or number,
 * refuses dates of the wrong kind and a --as the result cannot fit, then calls through frame_.
 * call then picks at most one hint, gathers notes and writes the result line, with hints and notes
 * following on the message stream. fn_, args_, literals_, frame_ and line_ are reused from call to
 * call, and the host's log and trace are cleared after every result or refusal.
 */
#include "caller.h"

#include <algorithm>
#include <cmath>

#include "kalends/datasets.h"
#include "kalends/events_holidays.h"
#include "kalends/interval.h"
#include "kalends/jobs/words.h"
#include "kalends/messages.h"
#include "kalends/shell.h"
#include "session.h"

using kalends::host::ArgumentView;
using kalends::host::FunctionInfo;

namespace kalends::cli {

namespace {

// "2 arguments" when the count is fixed, else for example "1 to 3 arguments".
std::string count_text(const FunctionInfo& fn) {
    const auto plural = [](int n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); };
    if (fn.min_args == fn.max_args) return plural(fn.max_args);
    return std::to_string(fn.min_args) + " to " + plural(fn.max_args);
}

std::string where(long line) { return line > 0 ? "line " + std::to_string(line) + ": " : std::string(); }

// Why a --as does not fit a result of the kind `answers` (a count, a date...).
std::string as_refusal(As as, std::string_view what, std::string_view answers, std::string_view instead) {
    // Only for Date or Datetime; both callers have already let Number through.
    // as_refusal(As::Date, "X", "a count", "number") reads: --as date does not apply to X, which
    // answers a count, not a date (leave --as out, or give --as number).
    const std::string asked = as == As::Date ? "date" : "datetime";
    return "--as " + asked + " does not apply to " + std::string(what) + ", which answers " + std::string(answers) +
           ", not a " + asked + " (leave --as out, or give --as " + std::string(instead) + ")";
}

}  // namespace

Caller::Caller(kalends::host::StandIn& host, const Catalogue& catalogue, const CallSettings& settings,
               std::FILE* out, std::function<void()> after_call)
    : host_(host),
      catalogue_(catalogue),
      settings_(settings),
      out_(out),
      after_call_(std::move(after_call)),
      notes_(host, settings.locale_option) {}

// Hints and notes are gathered before append_result, which clears the host's log that holiday_hint
// reads through frame_.
bool Caller::call(std::span<const Word> words, As as, std::string_view echo, long line) {
    if (!make(words, as, &error_)) {
        refuse(echo, where(line) + error_);
        return false;
    }
    // A hint only for a call that flagged its argument 1.
    const bool flagged = frame_.status() != 0 && frame_.argument_count() > 0 && frame_.flag(0) != 0;
    // An unflagged call can only get INTNEST's hint; a flagged one gets the interval hint for an
    // INT function whose argument 1 is text, else the holiday hint.
    const std::string hint = !flagged ? nest_hint() : takes_interval() ? interval_hint(0) : holiday_hint();
    note_lines_.clear();
    notes_.add({*fn_, words, args_, frame_}, &note_lines_);
    start_line(echo);
    append_result(as);
    finish_line();
    // Hint and notes come after the result line, with the same line prefix.
    if (!hint.empty()) std::fprintf(message_stream(), "kalends: %s%s\n", where(line).c_str(), hint.c_str());
    for (const std::string& note : note_lines_)
        std::fprintf(message_stream(), "kalends: %s%s\n", where(line).c_str(), note.c_str());
    return true;
}

// For an interval function (INT...) whose argument (from 0) the call flagged
// as an interval name it does not know: the name closest to it, after the
// engine's own message; else "".
std::string Caller::interval_hint(std::size_t index) const {
    IntervalDescriptor interval{};
    const std::string_view name = args_[index].text;
    const jobs::IntervalParse parse = jobs::parse_interval_name(name, &interval);
    const std::string argument =
        "argument " + std::to_string(index + 1) + " of " + fn_->name + ": " + quote_word(name) + ": ";
    if (parse.code == kNameBadMultiplier) return argument + "the multiplier of an interval name is 1 to 2147483647";
    if (parse.code == kNameBadShift) {
        // The largest shift the name without its own takes.
        const std::string_view base = name.substr(0, name.rfind('.'));
        const auto takes = [&](int64_t shift) {
            IntervalDescriptor d{};
            return jobs::parse_interval_name(std::string(base) + "." + std::to_string(shift), &d).code == 0;
        };
        // A base that takes no shift at all gets no hint.
        if (!takes(1)) return {};
        // Binary search for the largest shift the base takes, taking the accepted shifts to run
        // from 1 up; mid rounds up so low = mid always moves. If the base takes 1 to 12 the search
        // ends at 12 and the hint says "1 to 12".
        int64_t low = 1, high = INT32_MAX;
        while (low < high) {
            const int64_t mid = low + (high - low + 1) / 2;
            if (takes(mid))
                low = mid;
            else
                high = mid - 1;
        }
        return argument + "the shift of " + upper(base) + " is " +
               (low == 1 ? "only 1" : "1 to " + std::to_string(low));
    }
    // An unknown name with no close match may still be a data set meant as a custom interval.
    if (parse.code == kNameUnknown && parse.suggestion.empty()) return custom_interval_hint(name);
    if (parse.suggestion.empty()) return {};
    return parse.refusal + " " + quote_word(name) + parse.suggestion;
}

// INTNEST flags nothing: it answers .O for an interval 1 that is no interval
// name and .T for an interval 2. Which, and the closest name; else "".
std::string Caller::nest_hint() const {
    if (fn_->name != "INTNEST" || frame_.character_result() || args_.size() < 2) return {};
    const double x = frame_.number();
    const std::optional<std::string> code = missing_code(x);
    // Only a .O or .T result gives an index below the count; anything else ends with no hint, so
    // *code is read only in those two cases.
    const std::size_t index = code == ".O" ? 0 : code == ".T" ? 1 : args_.size();
    if (index >= args_.size() || !args_[index].is_text) return {};
    std::string hint = interval_hint(index);
    if (hint.empty()) hint = "unknown interval name: " + quote_word(args_[index].text);
    return hint + "; INTNEST answers " + *code + " when argument " + std::to_string(index + 1) +
           " is no interval name";
}

// A data set named as the interval in an assigned library: its table is
// used only through INTERVALDS.
std::string Caller::custom_interval_hint(std::string_view name) const {
    // Trailing digits and dots go before upper-casing, so myint2.3 becomes MYINT; a name of only
    // digits and dots gives npos + 1 = 0, an empty member that fails the check.
    const std::string member = upper(name.substr(0, name.find_last_not_of("0123456789.") + 1));
    if (!kalends::host::valid_member_name(member)) return {};
    // The first library where the data set opens is named; it is closed at once, the open serving
    // only to test that it exists.
    for (const kalends::host::Library& library : kalends::host::libraries()) {
        const std::string data_set = library.name + "." + member;
        const kalends::host::OpenedDataSet opened =
            kalends::host::open_dataset(data_set, kalends::host::DataSetAccess::read);
        if (!opened) continue;
        kalends::host::close_dataset(opened.handle);
        return "unknown interval name: " + quote_word(name) + ": custom intervals come from INTERVALDS (--intervalds " +
               member + "=" + data_set + " takes the table of the data set " + data_set + ")";
    }
    return {};
}

// For a holiday function whose argument 1 (a holiday name) the call flagged:
// the predefined holiday or holiday of the EVENTDS data sets (of the locale
// argument, when one is given) closest to it, after the function's own
// message; else "". A locale no row has is told among the call's notes.
std::string Caller::holiday_hint() const {
    if (args_.empty() || !args_[0].is_text || !std::string_view(fn_->name).starts_with("HOLIDAY")) return {};
    // The function said why the name is none: its rows were skipped.
    for (const kalends::host::LogRecord& r : frame_.log(host_))
        if (r.catalogue == messages::kHolidayRowsSkipped.catalogue && r.number == messages::kHolidayRowsSkipped.number)
            return {};
    // The locale is the function's other text argument.
    const auto locale = std::find_if(args_.begin() + 1, args_.end(), [](const ArgumentView& a) { return a.is_text; });
    const auto same = [](std::string_view a, std::string_view b) { return upper(a) == upper(b); };
    const auto holidays = kalends::events::holiday_words();
    // Predefined holiday words first, then names of EVENTDS rows whose locale is empty or matches
    // the call's without regard to case, or every row when no locale is given.
    std::vector<std::string_view> names(holidays.begin(), holidays.end());
    // A name whose rows were all skipped is no holiday to offer.
    for (const jobs::HolidayRow& row : eventds_holidays_)
        if ((locale == args_.end() || row.locale.empty() || same(row.locale, locale->text)) &&
            (!is_event_ || is_event_(row.name)))
            names.push_back(row.name);
    if (const std::string suggestion = jobs::did_you_mean(args_[0].text, names); !suggestion.empty())
        return "unknown holiday name: " + quote_word(args_[0].text) + suggestion;
    return {};
}

// True for an INT function whose argument 1 is text; whether that text parses as an interval is
// left to the callers.
bool Caller::takes_interval() const {
    return !args_.empty() && args_[0].is_text && std::string_view(fn_->name).starts_with("INT");
}

bool Caller::make(std::span<const Word> words, As as, std::string* error) {
    // words must hold at least the function name.
    const std::string_view name = words.front().text;
    fn_ = catalogue_.find(name);
    if (fn_ == nullptr) {
        *error = "unknown function " + shown_word(name) + catalogue_.suggestion(name);
        // A line written with commas: one word.
        if (words.size() == 1 && name.find(',') != std::string_view::npos) {
            // For a line written as one comma-separated word, the same words with blanks are
            // suggested.
            std::string blanks(name);
            std::replace(blanks.begin(), blanks.end(), ',', ' ');
            *error += " (the words of a call are separated by blanks: " + shown_word(blanks) + ")";
        }
        // Plug-ins that failed to load may explain a missing function: their count and the first
        // problem are added.
        const auto& problems = catalogue_.problems();
        if (!problems.empty())
            *error += " (" + std::to_string(problems.size()) + " plug-in load problem" +
                      (problems.size() == 1 ? "" : "s") + ": " + problems.front() + ")";
        return false;
    }
    // A counting function refuses --as date and --as datetime before any argument is read.
    if (as != As::Number && answers_count(fn_->name)) {
        *error = as_refusal(as, fn_->name, "a count", "number");
        return false;
    }
    const std::size_t given = words.size() - 1;
    if (given < static_cast<std::size_t>(fn_->min_args) || given > static_cast<std::size_t>(fn_->max_args)) {
        *error = fn_->name + " takes " + count_text(*fn_) + ", " + std::to_string(given) + " given";
        return false;
    }
    args_.resize(given);
    literals_.assign(given, 0);
    for (std::size_t i = 0; i < given; ++i) {
        const unsigned type = i < fn_->arg_types.size() ? fn_->arg_types[i] : 0;
        if (!read_argument(words[i + 1], type, &args_[i], &literals_[i], error)) {
            *error = "argument " + std::to_string(i + 1) + " of " + fn_->name + ": " + *error;
            return false;
        }
    }
    if (!check_literal_kinds(words, error)) return false;
    if (!check_result_kind(as, error)) return false;
    // after_call_ runs after every attempt of the frame's call, whether it worked or not, but not
    // after an earlier refusal.
    const bool made = frame_.call(host_, *fn_, args_, settings_.capacity, error);
    if (after_call_) after_call_();
    // A failed call that left no reason gets a generic one.
    if (!made && error->empty()) *error = "the call of " + fn_->name + " failed";
    return made;
}

// A date written where the call's interval (argument 1) counts seconds, or a
// datetime where it counts days, is refused as a job refuses it.
bool Caller::check_literal_kinds(std::span<const Word> words, std::string* error) {
    // Nothing to check unless the function takes an interval, some argument was written as a date
    // or datetime literal, and argument 1 parses as an interval name.
    if (!takes_interval()) return true;
    bool dated = false;
    for (const char literal : literals_) dated = dated || literal != 0;
    if (!dated) return true;
    IntervalDescriptor interval{};
    if (jobs::parse_interval_name(args_[0].text, &interval).code != 0) return true;
    // Argument 1 is the interval itself, so checking starts at argument 2, and only at arguments
    // time_argument marks.
    for (std::size_t i = 1; i < literals_.size(); ++i) {
        if (!time_argument(fn_->name, i + 1)) continue;
        const std::string why = jobs::literal_kind_problem(words[i + 1].text, literals_[i], interval.units);
        if (why.empty()) continue;
        *error = "argument " + std::to_string(i + 1) + " of " + fn_->name + ": " + quote_word(words[i + 1].text) +
                 " " + why;
        return false;
    }
    return true;
}

// A --as of the other kind than the result's, where the function tells it:
// a date from the holiday functions and NWKDOM, the interval's kind from INTNX.
bool Caller::check_result_kind(As as, std::string* error) const {
    if (as == As::Number) return true;
    const std::string_view name = fn_->name;
    std::string what = fn_->name;
    char kind = 0;
    if (name == "HOLIDAY" || name == "HOLIDAYNX" || name == "HOLIDAYNY" || name == "NWKDOM") {
        kind = 'd';
    } else if (name == "INTNX" && !args_.empty() && args_[0].is_text) {
        IntervalDescriptor interval{};
        // An unknown interval name is left for the call itself to flag.
        if (jobs::parse_interval_name(args_[0].text, &interval).code != 0) return true;
        kind = interval.units;
        what += " " + upper(shown_word(args_[0].text));
    }
    // For INTNX on an interval counting seconds ('s'), --as date is refused and --as datetime
    // passes; an observation interval ('o') refuses both. A function with no kind here passes.
    if (kind == 'd' && as == As::Date) return true;
    if (kind == 's' && as == As::Datetime) return true;
    if (kind == 'd') *error = as_refusal(as, what, "a date", "date");
    else if (kind == 's') *error = as_refusal(as, what, "a datetime", "datetime");
    else if (kind == 'o') *error = as_refusal(as, what, "an observation number", "number");
    else return true;
    return false;
}

// Character arguments, and quoted words where either kind is allowed, become text as written;
// anything else must pass read_numeric, and *literal keeps what it reported for
// check_literal_kinds.
bool Caller::read_argument(const Word& word, unsigned type, ArgumentView* arg, char* literal, std::string* error) {
    if (type == kArgCharacter || (type == kArgEither && word.quoted)) {
        *arg = {true, 0, word.text};
        return true;
    }
    if (type == kArgNumeric && word.quoted) {
        *error = quote_word(word.text) + " is a quoted text where a number is needed";
        return false;
    }
    if (type != kArgNumeric && type != kArgEither) {
        *error = "the function declares an unknown argument type";
        return false;
    }
    NumericWord n = read_numeric(word.text);
    if (n.value) {
        *arg = {false, *n.value, {}};
        *literal = n.literal;
        return true;
    }
    *error = quote_word(word.text) + " " + n.problem;
    // An unquoted word that could have been text gets the reminder to quote it.
    if (type == kArgEither) *error += " (a text goes in double quotes: " + quote_word(word.text) + ")";
    return false;
}

// Resets line_ and, with echoing on, opens it with the call as written: {"call":"...", in JSON,
// the words and a tab otherwise.
void Caller::start_line(std::string_view echo) {
    line_.clear();
    if (!settings_.echo) return;
    if (settings_.json) {
        line_ += "{\"call\":";
        append_json_string(line_, echo);
        line_ += ',';
    } else {
        line_.append(echo);
        line_ += '\t';
    }
}

void Caller::append_result(As as) {
    if (settings_.json) {
        if (!settings_.echo) line_ += '{';
        line_ += "\"function\":";
        append_json_string(line_, fn_->name);
        line_ += ",\"result\":";
    }
    if (frame_.character_result()) {
        if (settings_.json)
            append_json_string(line_, frame_.text());
        else
            line_.append(frame_.text());
    } else {
        const double x = frame_.number();
        const bool missing = is_missing(x);
        const std::size_t start = line_.size();
        if (settings_.json) line_ += '"';
        // A date or datetime is written only for a non-missing result the formatter accepts;
        // otherwise the line is cut back to start, dropping any opening quote, and the number is
        // written instead.
        const bool shown = !missing && ((as == As::Date && append_date(line_, x)) ||
                                        (as == As::Datetime && append_datetime(line_, x)));
        if (shown) {
            if (settings_.json) line_ += '"';
        } else {
            line_.resize(start);
            // JSON has no token for missing or non-finite numbers, so those are quoted.
            const bool as_text = settings_.json && (missing || !std::isfinite(x));
            if (as_text) line_ += '"';
            append_number(line_, x);
            if (as_text) line_ += '"';
        }
    }
    const auto append_flags = [&] {
        for (std::size_t i = 0; i < frame_.argument_count(); ++i) {
            if (i) line_ += ',';
            // Each flag is written as '0' plus its value, the flags separated by commas.
            line_ += static_cast<char>('0' + frame_.flag(i));
        }
    };
    if (settings_.json) {
        line_ += ",\"status\":" + std::to_string(frame_.status()) + ",\"flags\":[";
        append_flags();
        line_ += "],\"log\":[";
        const auto log = frame_.log(host_);
        for (std::size_t i = 0; i < log.size(); ++i) {
            if (i) line_ += ',';
            line_ += "{\"catalogue\":" + std::to_string(log[i].catalogue) +
                     ",\"number\":" + std::to_string(log[i].number) + ",\"text\":";
            append_json_string(line_, log[i].text);
            line_ += '}';
        }
        line_ += "]}";
    } else if (frame_.status() != 0) {
        line_ += "\tstatus=" + std::to_string(frame_.status()) + "\tflags=";
        append_flags();
    }
    // Clearing the records here keeps one call's log and trace out of the next call's output.
    forget_records();
}

void Caller::forget_records() {
    if (!host_.log().empty()) host_.clear_log();
    if (!host_.trace().empty()) host_.clear_trace();
}

void Caller::refuse(std::string_view echo, std::string_view error) {
    // A refusal clears them too, so nothing from a refused line reaches the next.
    forget_records();
    start_line(echo);
    if (settings_.json) {
        if (!settings_.echo) line_ += '{';
        line_ += "\"error\":";
        append_json_string(line_, error);
        line_ += '}';
    } else {
        line_ += "error: ";
        line_.append(error);
    }
    finish_line();
}

void Caller::finish_line() {
    line_ += '\n';
    // The whole line goes out in one write, without taking the stream's lock.
    fwrite_unlocked(line_.data(), 1, line_.size(), out_);
}

}  // namespace kalends::cli
