/*
 * Turns the command line into settings in two passes. parse_options walks argv once, sending words
 * that are not options to positional and setting the Options member that the matching kOptions
 * entry points at. read_settings then checks those raw strings (the --as choice, the count ranges,
 * the NAME=DIR pairs and the year cutoff) and falls back to the KALENDS_* environment variables
 * where an option was not given. Both passes stop at the first problem: they return false and
 * leave a one-line message in *error. kUsage is the --help text.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "kalends/jobs/words.h"
#include "text.h"

namespace kalends::cli {

// The help text is a literal written by hand, so an option added to kOptions or a range changed in
// read_settings needs its line updated here as well.
const char* const kUsage = R"(usage: kalends [OPTION]... functions
       kalends [OPTION]... call NAME [ARG]... [--as date|datetime|number]
       kalends [OPTION]... call --batch FILE|-
       kalends run [OPTION]... JOB...     (kalends run --help)

Commands:
  functions            list every function: name, module, argument counts,
                       result type and argument types
  call NAME ARG...     call one function; prints one line: its result, then,
                       when the status is not 0, TAB status=N TAB flags=F,...
                       (a line "error: ..." when the call cannot be made)

Options (before or after the command, as --opt VALUE or --opt=VALUE):
  --batch FILE|-       one call per line of FILE (- standard input):
                       NAME ARG... [--as date|datetime|number]; blank lines
                       and lines starting with # are skipped
  --max-line N         longest batch line in bytes (default 1048576); a
                       longer line gives an error line and the batch goes on
  --echo               write each call as written, a TAB, then its result
  --json               one JSON object per call:
                       {"function","result","status","flags","log"}
                       (with --echo "call" first); with functions, one per
                       function
  --as date|datetime|number
                       write every numeric result of the run as an ISO date
                       or datetime when it is one (a call of a function that
                       answers a count, such as INTCK, is refused); a batch
                       line's own --as applies to that line only
  --capacity N         capacity of a character result in bytes, 0 to
                       1048576 (default 200)
  --plugins DIR        directory of the deliverables (env KALENDS_PLUGINS;
                       default: ../plugins next to the kalends binary)
  --eventds TEXT       EVENTDS option (env KALENDS_EVENTDS): the event data
                       sets the holiday functions read, as a list
                       (lib.member ... [DEFAULTS|NODEFAULTS]) or one
                       lib.member
  --intervalds TEXT    INTERVALDS option (env KALENDS_INTERVALDS): custom
                       intervals, as a list (NAME=lib.member ...) or one
                       NAME=lib.member
  --library NAME=DIR   assign a library: a directory of data sets (repeatable)
  --locale NAME        session locale (env KALENDS_LOCALE; default en_US)
  --yearcutoff YEAR    two-digit-year cutoff (env KALENDS_YEARCUTOFF; default
                       1926; an empty value leaves the option without a value)
  --help, -h           this text
  --                   the words after it are not options

Arguments are read by the declared type of the function's argument:
  character  the word is the text ("..." quotes it: \" is a quote, \\ a backslash)
  numeric    a number (-1.5, 2e3), an ISO date 2026-12-14 (days from
             1960-01-01), an ISO datetime 2026-12-14T10:30:00[.fff] (seconds),
             or a missing value . ._ .A to .Z
  either     a double-quoted word is a text; a number, date, datetime or
             missing value is numeric; anything else is refused

Interval names ([DT]BASE[multiplier][.shift], any case; the README has more):
  BASE     SECOND MINUTE HOUR (seconds); DAY WEEKDAY WEEK WEEKV TENDAY
           SEMIMONTH MONTH QTR SEMIYEAR YEAR YEARV R445MON R454MON R544MON
           R445QTR R454QTR R544QTR R445YR R454YR R544YR (days); OBS; custom
           names of INTERVALDS
  DT       the interval over datetimes: DTDAY, DTMONTH
  n        n intervals make one: MONTH3, MINUTE15; digits alone: OBSn
  .s       start at the s-th shift interval: MONTH3.2 (from February),
           YEAR.7 (from July), WEEK.2 (from Monday)
  WEEKDAYdW the weekend days d, 1 Sunday to 7 Saturday: WEEKDAY17W (the
           default), WEEKDAY67W
  canonical names (as INTGET and guesses write them): WEEK1. (WEEK),
           MINUTE15., WEEKDAY1W10.2 (blocks of ten working days, only
           Sunday off, starting on the second)
  INTNX alignment: BEGINNING (default) MIDDLE END SAME, by its first letter
  INTCK method: DISCRETE (default; boundaries crossed) CONTINUOUS (whole
           intervals from the first value)

Functions ([ ] optional; kalends functions lists what is installed):
  INTTEST(interval)            INTSHIFT(interval)        INTFMT(interval, size)
  INTSEAS(interval [, cycle])  INTCYCLE(interval [, seasonality])
  INTINDEX(interval, date [, seasonality])   INTCINDEX(interval, date)
  INTGET(d1, d2, d3)           INTFIT(from, to, type)    INTNEST(interval1, interval2)
  INTNX(interval, start, n [, alignment])    INTCK(interval, from, to [, method])
  NWKDOM(n, weekday, month, year)
  HOLIDAY(name, year [, locale])             HOLIDAYCOUNT(date [, locale])
  HOLIDAYNAME(date [, n [, locale]])         HOLIDAYTEST(name, date [, locale])
  HOLIDAYNX(name, date [, n [, locale]])     HOLIDAYCK(name, from, to [, locale])
  HOLIDAYNY(name, year [, n [, locale]])
Holiday names: BOXING CANADA CANADAOBSERVED CHRISTMAS COLUMBUS EASTER FATHERS
  HALLOWEEN JUNETEENTH JUNETEENTHUSG JUNETEENTHUSPS LABOR MEMORIAL MLK MOTHERS
  NEWYEAR THANKSGIVING THANKSGIVINGCANADA USINDEPENDENCE USPRESIDENTS
  VALENTINES VETERANS VETERANSUSG VETERANSUSPS VICTORIA

Exit status: 0 every call was made (whatever its status), 1 a call could not
be made or (functions) a deliverable did not load, 2 usage error, 3 the host
ended the step.
)";

namespace {

// An option: a flag, one that takes a value (a number when `number`), or
// one that may be given again (`values`).
struct OptionSpec {
    // Compared with the part of a word before '=', or with the whole word when it has no '='.
    std::string_view name;
    // Set only for a flag; parse_options tests this first, so a non-null flag makes the entry a
    // flag whatever the other members hold.
    bool Options::*flag;
    // The member that receives a single value; when the option is given again, the later value
    // replaces the earlier one.
    std::optional<std::string> Options::*value;
    // Checked only when the value comes as the next word; a value joined with '=' skips this check
    // and is left to read_count.
    bool number;
    // Non-null only for a repeatable option: each value is appended here, and value is then null.
    std::vector<std::string> Options::*values = nullptr;
};

// Each entry sets exactly one of flag, value or values. The names also serve as the candidates
// that unknown_option suggests.
constexpr OptionSpec kOptions[] = {
    {"--help", &Options::help, nullptr, false},
    {"--json", &Options::json, nullptr, false},
    {"--echo", &Options::echo, nullptr, false},
    {"--batch", nullptr, &Options::batch, false},
    {"--as", nullptr, &Options::as, false},
    {"--capacity", nullptr, &Options::capacity, true},
    {"--max-line", nullptr, &Options::max_line, true},
    {"--plugins", nullptr, &Options::plugins, false},
    {"--eventds", nullptr, &Options::eventds, false},
    {"--intervalds", nullptr, &Options::intervalds, false},
    {"--yearcutoff", nullptr, &Options::yearcutoff, false},
    {"--locale", nullptr, &Options::locale, false},
    {"--library", nullptr, nullptr, false, &Options::libraries},
};

// Tries three hints in order. The first is a value option joined to its value by a dash:
// "--locale-fr_FR" matches "--locale" and suggests "--locale fr_FR". The second is the nearest
// option name. The last is the advice to use --.
std::string unknown_option(std::string_view name) {
    std::vector<std::string_view> names;
    for (const OptionSpec& spec : kOptions) names.push_back(spec.name);
    const std::string text = "unknown option " + shown_word(name);
    // An option glued to its value holds the option: the value is kept.
    for (const OptionSpec& spec : kOptions)
        if (spec.flag == nullptr)
            if (const std::string glued = glued_option(name, spec.name); !glued.empty())
                return text + " (did you mean " + glued + "?)";
    // Reached only when no value option matched as a joined prefix.
    if (const auto closest = jobs::closest_word(name, names))
        return text + " (did you mean " + std::string(*closest) + "?)";
    return text + " (put -- before words that are not options)";
}

// Looks only at the first character, so "-x" passes. A sign is let through so that a value such as
// "-5" reaches read_count and gets its range message there.
bool starts_number(std::string_view word) {
    return !word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '-' || word[0] == '+');
}

// An unset variable gives nullopt, but a variable set to "" gives an empty string. Callers treat
// these two cases differently.
std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// A whole number in [low, high] using all of text.
std::optional<int64_t> whole_number(std::string_view text, int64_t low, int64_t high) {
    // std::from_chars accepts neither a leading '+' nor spaces. An overflowing number sets ec, and
    // ptr != end rejects trailing text. For example, "200" gives 200, while "2e3" and "10k" give
    // nullopt.
    int64_t n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    if (text.empty() || ec != std::errc() || ptr != end || n < low || n > high) return std::nullopt;
    return n;
}

// The value of a count option into *n when it is given; false and a
// message when it is no whole number from low to high.
bool read_count(const std::optional<std::string>& value, const char* name, int64_t low, int64_t high, int64_t* n,
                std::string* error) {
    // When the option is absent, *n is left untouched so that the caller's preset default stands.
    if (!value) return true;
    const auto read = whole_number(*value, low, high);
    if (!read) {
        *error = std::string(name) + " takes a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not " + quote_word(*value);
        return false;
    }
    *n = *read;
    return true;
}

}  // namespace

// Needs at least one character after the dash. "--eventds-x" with "--eventds" gives "--eventds x";
// any other word gives "".
std::string glued_option(std::string_view word, std::string_view option) {
    if (word.size() <= option.size() + 1 || !word.starts_with(option) || word[option.size()] != '-') return {};
    return std::string(option) + " " + shown_word(word.substr(option.size() + 1));
}

// Only exact lowercase words match: "Date" is refused.
std::optional<As> read_as(std::string_view value) {
    if (value == "date") return As::Date;
    if (value == "datetime") return As::Datetime;
    if (value == "number") return As::Number;
    return std::nullopt;
}

// Scans argv from index 1 in one pass. "-h" is the only short option. Every word after "--", even
// "--help", is positional.
bool parse_options(int argc, char** argv, Options* o, std::string* error) {
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        // A word shorter than two characters or not starting with "--" is positional. This covers
        // "-" and negative numbers like "-1.5", so a call's arguments pass through unchanged.
        if (options_ended || word.size() < 2 || word.substr(0, 2) != "--") {
            if (!options_ended && word == "-h") {
                o->help = true;
                continue;
            }
            o->positional.emplace_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        const std::size_t eq = word.find('=');
        const std::string_view name = word.substr(0, eq);
        const auto spec = std::find_if(std::begin(kOptions), std::end(kOptions),
                                       [&](const OptionSpec& s) { return s.name == name; });
        if (spec == std::end(kOptions)) {
            *error = unknown_option(name);
            return false;
        }
        // A flag with an '=' value, such as "--json=1", is an error rather than being ignored.
        if (spec->flag != nullptr) {
            if (eq != std::string_view::npos) {
                *error = std::string(name) + " takes no value";
                return false;
            }
            o->*(spec->flag) = true;
            continue;
        }
        std::string value;
        // Everything after the first '=' is the value and may be empty: "--locale=" stores "".
        if (eq != std::string_view::npos) {
            value = std::string(word.substr(eq + 1));
        } else {
            if (i + 1 >= argc) {
                *error = std::string(name) + " needs a value";
                return false;
            }
            // The next word is taken whatever it looks like, so "--locale --json" stores "--json"
            // as the locale.
            value = argv[++i];
            // "--capacity call F" reads no number.
            if (spec->number && !starts_number(value)) {
                *error = std::string(name) + " needs a number, not " + quote_word(value);
                return false;
            }
        }
        // A single-valued option overwrites its member, so the last one given wins; --library
        // accumulates instead.
        if (spec->values != nullptr) {
            (o->*(spec->values)).push_back(std::move(value));
        } else {
            o->*(spec->value) = std::move(value);
        }
    }
    return true;
}

// Reads only what parse_options stored, plus the environment. The options that take a value are
// checked here rather than at parse time.
bool read_settings(const Options& o, Settings* s, std::string* error) {
    s->call.json = o.json;
    s->call.echo = o.echo;
    if (o.as) {
        const auto as = read_as(*o.as);
        if (!as) {
            *error = "--as takes date, datetime or number, not " + quote_word(*o.as);
            return false;
        }
        s->call.as = *as;
    }
    // Capacity may be 0, but --max-line starts at 1. The max_line local is preset to the default,
    // and read_count keeps that default when the option is absent.
    if (!read_count(o.capacity, "--capacity", 0, kMaxCapacity, &s->call.capacity, error)) return false;
    int64_t max_line = kDefaultMaxLine;
    if (!read_count(o.max_line, "--max-line", 1, kLargestMaxLine, &max_line, error)) return false;
    s->call.max_line = static_cast<std::size_t>(max_line);
    // A flag wins over the environment.
    s->eventds = o.eventds ? o.eventds : env("KALENDS_EVENTDS");
    s->intervalds = o.intervalds ? o.intervalds : env("KALENDS_INTERVALDS");
    // An empty locale from either source leaves s->locale unchanged and call.locale_option empty,
    // which CallNotes reads as no session locale given.
    if (auto locale = o.locale ? o.locale : env("KALENDS_LOCALE"); locale && !locale->empty()) {
        s->locale = *locale;
        s->call.locale_option = *locale;
    }
    for (const std::string& library : o.libraries) {
        // Splits at the first '=', so DIR may itself hold '='. "work=/tmp/d" gives ("WORK",
        // "/tmp/d"), while "=x", "x=" and "x" are refused.
        const std::size_t eq = library.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == library.size()) {
            *error = "--library takes NAME=DIR, not " + quote_word(library);
            return false;
        }
        std::string name = library.substr(0, eq);
        // The cast to unsigned char keeps std::toupper defined for bytes above 127.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        s->libraries.emplace_back(std::move(name), library.substr(eq + 1));
    }
    s->plugins = o.plugins;
    // An empty KALENDS_PLUGINS is ignored, but an explicit --plugins "" is kept as given.
    if (!s->plugins) {
        auto value = env("KALENDS_PLUGINS");
        if (value && !value->empty()) s->plugins = value;
    }
    const std::optional<std::string> cutoff = o.yearcutoff ? o.yearcutoff : env("KALENDS_YEARCUTOFF");
    // yearcutoff_set is true even for an empty value: the option counts as given without a value,
    // and s->yearcutoff keeps its prior value.
    s->yearcutoff_set = cutoff.has_value();
    if (cutoff && !cutoff->empty()) {
        const auto year = whole_number(*cutoff, 1582, 20000);
        if (!year) {
            *error = std::string(o.yearcutoff ? "--yearcutoff" : "KALENDS_YEARCUTOFF") +
                     ": the year cutoff must be a year from 1582 to 20000, not " + quote_word(*cutoff);
            return false;
        }
        s->yearcutoff = static_cast<int32_t>(*year);
    }
    return true;
}

}  // namespace kalends::cli
