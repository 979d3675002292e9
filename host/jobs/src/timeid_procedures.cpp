// PROC TIMEID and PROC ACCUMULATE: tables and drivers over the exported
// time-ID routines, reading and writing data sets through the host services.
#include "kalends/jobs/timeid_procedures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kalends/datasets.h"
#include "kalends/date_hint.h"
#include "kalends/interval.h"
#include "kalends/jobs/parse_tree.h"
#include "series_columns.h"
#include "kalends/shell.h"
#include "kalends/timeid.h"
#include "upper.h"

namespace kalends::jobs {

namespace {

constexpr std::array kMethods = {
    WordCode{"SUM", SLOT_SUM},   WordCode{"MEAN", SLOT_MEAN},     WordCode{"FIRST", SLOT_FIRST},
    WordCode{"LAST", SLOT_LAST}, WordCode{"MIN", SLOT_MIN},       WordCode{"MAX", SLOT_MAX},
    WordCode{"MEDIAN", SLOT_MEDIAN}, WordCode{"STD", SLOT_STD},   WordCode{"USS", SLOT_USS},
    WordCode{"CSS", SLOT_CSS},   WordCode{"NOBS", SLOT_NOBS},     WordCode{"N", SLOT_N},
    WordCode{"NMISS", SLOT_NMISS},
};
constexpr std::array kFills = {
    WordCode{"CONSTANT", FILL_CONSTANT}, WordCode{"MEAN", FILL_MEAN},         WordCode{"FIRST", FILL_FIRST},
    WordCode{"LAST", FILL_LAST},         WordCode{"MIN", FILL_MIN},           WordCode{"MAX", FILL_MAX},
    WordCode{"MEDIAN", FILL_MEDIAN},     WordCode{"PREVIOUS", FILL_PREVIOUS}, WordCode{"NEXT", FILL_NEXT},
};

constexpr std::array kTimeIdOptions = {
    OptionSpec{"DATA", Form::DataSetIn, kTimeIdOptData, 0, 0, true},
    OptionSpec{"ID", Form::Text, kTimeIdOptId, 0, 0, true},
    OptionSpec{"INTERVAL", Form::Interval, kTimeIdOptInterval},
};
constexpr std::array kAccumulateOptions = {
    OptionSpec{"DATA", Form::DataSetIn, kTimeIdOptData, 0, 0, true},
    OptionSpec{"ID", Form::Text, kTimeIdOptId, 0, 0, true},
    OptionSpec{"INTERVAL", Form::Interval, kTimeIdOptInterval},
    OptionSpec{"VAR", Form::Names, kTimeIdOptVar, 0, 0, true, {}, nullptr, nullptr, true},
    OptionSpec{"METHOD", Form::Code, kTimeIdOptMethod, 0, 0, true, kMethods},
    OptionSpec{"OUT", Form::DataSetOut, kTimeIdOptOut, 0, 0, true},
    OptionSpec{"FILL", Form::Code, kTimeIdOptFill, 0, 0, false, kFills},
    OptionSpec{"VALUE", Form::Number, kTimeIdOptValue},
    OptionSpec{"START", Form::Number, kTimeIdOptStart},
    OptionSpec{"END", Form::Number, kTimeIdOptEnd},
};

// What ACCUMULATE's options need of each other: VALUE= with FILL=CONSTANT
// and only then, no VAR variable the time ID (each once: VAR's table entry).
bool check_accumulate(const CheckedStatement& s, Position* at, std::string* error) {
    const Setting* fill = nullptr;
    const Setting* value = nullptr;
    const Setting* id = nullptr;
    const Setting* var = nullptr;
    for (const Setting& x : s.settings) {
        if (x.spec->option == kTimeIdOptFill) fill = &x;
        if (x.spec->option == kTimeIdOptValue) value = &x;
        if (x.spec->option == kTimeIdOptId) id = &x;
        if (x.spec->option == kTimeIdOptVar) var = &x;
    }
    const bool constant = fill != nullptr && fill->value && upper(fill->value->text) == "CONSTANT";
    if (constant && value == nullptr) {
        *at = fill->at;
        *error = "FILL=CONSTANT needs VALUE=";
        return false;
    }
    if (value != nullptr && !constant) {
        *at = value->at;
        *error = "VALUE= goes with FILL=CONSTANT only";
        return false;
    }
    if (var == nullptr || !var->value || id == nullptr || !id->value) return true;
    std::vector<const Value*> names;
    if (var->value->kind == Value::Kind::List) {
        for (const Value& v : var->value->items) names.push_back(&v);
    } else {
        names.push_back(&*var->value);
    }
    const std::string time_id = upper(id->value->text);
    for (const Value* name : names)
        if (upper(name->text) == time_id) {
            *at = name->at;
            *error = name->text + " is the time ID; it cannot be in VAR";
            return false;
        }
    return true;
}

constexpr ProcedureSpec kTimeIdSpec{"TIMEID", StatementSpec{"TIMEID", "TIMEID", {}, kTimeIdOptions}, {}};
constexpr ProcedureSpec kAccumulateSpec{
    "ACCUMULATE", StatementSpec{"ACCUMULATE", "ACCUMULATE", {}, kAccumulateOptions, -1, -1, &check_accumulate}, {}};

// ---- The statement's interval ----

// The interval as the statement names it, else its canonical name.
std::string interval_name(const StepContext& step, const IntervalDescriptor& d) {
    for (const Setting& s : step.step.statements.front().settings)
        if (s.spec->option == kTimeIdOptInterval && s.value) {
            return upper(s.value->text);
        }
    return jobs::interval_name(d, "?");
}

// "FILE:LINE:COLUMN: STEP" of the word of an option (item k of its list):
// where a message about the variable it names points.
std::string word_place(const StepContext& step, int16_t option, std::size_t k, const char* procedure) {
    Position at = step.entry.at;
    for (const Setting& s : step.step.statements.front().settings)
        if (s.spec->option == option && s.value)
            at = s.value->kind == Value::Kind::List && k < s.value->items.size() ? s.value->items[k].at : s.value->at;
    return where(step.entry.file, at) + ": " + procedure;
}

// ---- Time IDs that no interval holds ----

// The interval index of t counted from base; false when it has none.
bool index_of(const IntervalDescriptor& interval, double t, double base, int64_t* index) {
    int64_t largest = 0;
    const int32_t r = zinttip2(&interval, "B", &t, 1, 0, index, base, &largest, nullptr, nullptr);
    return r >= 0;
}

// The first observation (from 1) whose time ID no interval holds, or 0.
int64_t first_without_interval(const IntervalDescriptor& interval, const std::vector<double>& t, double base) {
    int64_t index = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!is_missing(t[i]) && !index_of(interval, t[i], base, &index)) return static_cast<int64_t>(i) + 1;
    return 0;
}

// The line of the data file observation `at` (from 1) starts on; 0 when not known.
int64_t line_of(const std::vector<int64_t>& lines, int64_t at) {
    return at >= 1 && static_cast<std::size_t>(at) <= lines.size() ? lines[static_cast<std::size_t>(at - 1)] : 0;
}

// "observation 6 (2026-12-12, line 7)": an observation with its time ID (when
// not missing) and its line in the data file (when known).
std::string observation_text(const std::vector<double>& t, const std::vector<int64_t>& lines, int64_t at, char units) {
    std::string text = "observation " + std::to_string(at);
    std::string about;
    if (at >= 1 && static_cast<std::size_t>(at) <= t.size() && !is_missing(t[static_cast<std::size_t>(at - 1)]))
        about = time_text(t[static_cast<std::size_t>(at - 1)], units);
    if (const int64_t line = line_of(lines, at); line > 0) about += (about.empty() ? "line " : ", line ") + std::to_string(line);
    return about.empty() ? text : text + " (" + about + ")";
}

// Why time ID i does not fit the interval the check found it misfit: it is
// not the start of a WEEKDAY interval, lies in the interval of the one before
// it, or is not a whole number of intervals after it.
std::string misfit_reason(const IntervalDescriptor& interval, const std::string& name, const std::vector<double>& t,
                          std::size_t i, char units) {
    const double x = t[i];
    const double start = zintnx2(&interval, x, 0);
    if (interval.code == kIntWeekday) {
        // The check takes WEEKDAY dates up to day 86400 only.
        if (interval.units == 'd' && x > 86400)
            return "is after " + time_text(86400, units) + " (day 86400): an interval " + name +
                   " is checked up to that day only";
        IntervalDescriptor day{};
        if (zintstr(interval.units == 's' ? "DTDAY" : "DAY", -1, &day) == 0 && start != zintnx2(&day, x, 0))
            return "is not the start of an interval " + name + ": it falls in the one from " + time_text(start, units);
    }
    if (i > 0 && zintck2(&interval, t[i - 1], x) < 1)
        return "is in the same interval " + name + " as the one before it (the one from " + time_text(start, units) +
               ")";
    return "is not a whole number of intervals " + name + " after the one before it";
}

// Where observation `at` lies that no interval holds: in a gap of a custom
// interval's table (*gap set), or outside its range (which is named).
std::string without_interval(const IntervalDescriptor& interval, const std::string& name, const std::vector<double>& t,
                             const std::vector<int64_t>& lines, int64_t at, char units, bool* gap) {
    *gap = false;
    const double x = t[static_cast<std::size_t>(at - 1)];
    const std::string text = observation_text(t, lines, at, units);
    if (interval.code != kIntCustom) return text;
    const double first = zintnx3(&interval, "B", nullptr, special_missing('M'), 1);
    const double last = zintnx3(&interval, "E", nullptr, special_missing('I'), -1);
    *gap = !is_missing(first) && !is_missing(last) && x >= first && x <= last;
    if (*gap)
        return text + " lies in a gap of the custom interval " + name;
    return text + " lies outside the custom interval " + name +
           (is_missing(first) || is_missing(last)
                ? std::string()
                : ", which runs from " + time_text(first, units) + " to " + time_text(last, units));
}

// Time IDs that are all whole numbers reading as dates written yyyymmdd
// (20260101) are numbers to the steps: said, with the first one's ISO form;
// nothing for any other column.
void note_compact_dates(const std::vector<double>& t, const std::string& data_set, const std::string& id) {
    std::string first_hint, first;
    for (const double x : t) {
        if (is_missing(x)) continue;
        if (!(x >= 10000101 && x <= 99991231) || std::trunc(x) != x) return;
        const std::string text = std::to_string(static_cast<int64_t>(x));
        const std::string hint = host::date_hint(text);
        if (hint.empty() || hint.find(';') != std::string::npos) return;
        if (first.empty()) {
            first = text;
            first_hint = hint;
        }
    }
    if (first.empty()) return;
    xpsprn("%s", ("NOTE: every time ID " + id + " of " + data_set +
                  " reads as a date written yyyymmdd, but a step reads it as a number, not a date: as a date, " +
                  first_hint + " (for " + first + ").")
                     .c_str());
}

// ---- TIMEID ----

const char* result_words(int32_t result) {
    switch (result) {
        case kTimeIdFits: return "fits: every step is exactly one interval";
        case kTimeIdGaps: return "fits with gaps: every step is one interval or more";
        case kTimeIdNoFit: return "does not fit";
        case kTimeIdMissing: return "missing time ID";
        case kTimeIdDecreasing: return "not sorted";
        case kTimeIdRepeated: return "repeated time ID";
        case kTimeIdTooFew: return "too few time IDs: the guess needs three or more";
        default: return "cannot be checked";
    }
}

struct Printer {
    std::FILE* out;
    std::FILE* messages;
    int32_t fail(const std::string& step, const std::string& text) const {
        std::fprintf(messages, "kalends: %s: %s\n", step.c_str(), text.c_str());
        return 1;
    }
};

int32_t run_timeid(const Printer& p, StepContext& step) {
    const StatementNode& node = *step.tree.first();
    void* handle = option_pointer_value(*option_given(node, kTimeIdOptData));
    const std::string data_set = host::dataset_name(handle);
    Column id{option_text(*option_given(node, kTimeIdOptId))};
    if (std::string why = find_numeric(handle, data_set, "time ID", &id); !why.empty())
        return p.fail(word_place(step, kTimeIdOptId, 0, "TIMEID"), why);

    const OptionValue* interval_option = option_given(node, kTimeIdOptInterval);
    IntervalDescriptor interval{};
    int32_t result = 0;
    const char* how = "checked";
    if (interval_option != nullptr) {
        interval = *static_cast<const IntervalDescriptor*>(option_pointer_value(*interval_option));
        if (std::string why = kind_misfit(id, data_set, interval, interval_name(step, interval)); !why.empty())
            return p.fail(word_place(step, kTimeIdOptId, 0, "TIMEID"), why);
    } else {
        how = "guessed";
        result = timeid::guess_variable_of_kind(data_set.data(), static_cast<int32_t>(data_set.size()),
                                                id.name.data(), static_cast<int32_t>(id.name.size()), &interval,
                                                nullptr, shown_units(id.attributes, 0));
    }
    TimeIdRange range{missing(), missing()};
    const bool have_interval = interval_option != nullptr || result == kTimeIdFits || result == kTimeIdGaps;
    if (have_interval)
        result = zintdcd(data_set.data(), static_cast<int32_t>(data_set.size()), id.name.data(),
                         static_cast<int32_t>(id.name.size()), &interval, &range);
    if (result > kTimeIdTooFew) return p.fail("TIMEID", data_set + " " + id.name + ": the time IDs cannot be read");

    std::vector<Column> columns{id};
    std::vector<int64_t> lines;
    if (std::string why = read_columns(handle, columns, &lines); !why.empty()) return p.fail("TIMEID", why);
    const std::vector<double>& t = columns[0].values;
    note_compact_dates(t, data_set, id.name);
    const char units = shown_units(id.attributes, have_interval ? interval.units : 'n');
    const auto observation = [&](int64_t at) { return observation_text(t, lines, at, units); };
    std::string words = result_words(result);
    if (result == kTimeIdMissing || result == kTimeIdDecreasing || result == kTimeIdRepeated) {
        std::string why;
        if (const int64_t at = first_disorder(t, false, &why); at > 0)
            words += ": " + observation(at) + ", " + why;
        else if (const int64_t lost = have_interval && interval.code == kIntCustom
                                          ? first_without_interval(interval, t, missing())
                                          : 0;
                 lost > 0) {
            bool gap = false;
            words = "no interval holds a time ID: " +
                    without_interval(interval, interval_name(step, interval), t, lines, lost, units, &gap);
        }
    } else if (result == kTimeIdNoFit && have_interval) {
        // The check stops at the time ID that does not fit: the last it read.
        for (std::size_t i = 0; i < t.size(); ++i)
            if (t[i] == range.last) {
                words += ": " + observation(static_cast<int64_t>(i) + 1) + " " +
                         misfit_reason(interval, interval_name(step, interval), t, i, units);
                break;
            }
    } else if (result == kTimeIdNoFit) {
        words = "no interval fits";
    }
    const std::string first = t.empty() ? "none" : time_text(t.front(), units);
    const std::string last = t.empty() ? "none" : time_text(t.back(), units);
    std::fprintf(p.out, "TIMEID %s ID=%s INTERVAL=%s (%s): %d %s; first %s, last %s\n", data_set.c_str(),
                 id.name.c_str(), have_interval ? interval_name(step, interval).c_str() : "none", how, result,
                 words.c_str(), first.c_str(), last.c_str());
    return 0;
}

// ---- ACCUMULATE ----

// Most output cells (intervals times variables) a step holds in memory:
// 256 MiB of values, room for 10^6 intervals of 32 variables.
constexpr int64_t kMostCells = int64_t{1} << 25;

// The decimal text of a product too large for int64_t.
std::string product_text(int64_t a, int64_t b) {
    unsigned __int128 x = static_cast<unsigned __int128>(a) * static_cast<unsigned __int128>(b);
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(x % 10)));
        x /= 10;
    } while (x != 0);
    return text;
}

// The variables of the input, other than the time ID, whose values hold the
// rows in groups (each value in one run of rows) within which the time IDs
// do not decrease: the BY variables the data set is sorted by.
std::vector<std::string> grouping_variables(void* in, const std::string& id, const std::vector<double>& t,
                                            const std::vector<int64_t>& lines) {
    // Looked at: the first variables only, so that a wide data set costs no
    // more than a few columns.
    constexpr std::size_t kMostLookedAt = 32;
    std::vector<std::string> names;
    VariableAttributes a{};
    for (int32_t k = 1; names.size() < kMostLookedAt && xvname(in, k, &a) == 0; ++k) {
        std::string name(a.name, static_cast<std::size_t>(std::clamp<int16_t>(a.name_length, 0, 32)));
        if (upper(name) != upper(id)) names.push_back(std::move(name));
    }
    struct Run {
        std::set<std::string, std::less<>> ended;  // values whose run of rows has ended
        std::string value;
        bool grouped = true;
    };
    std::vector<Run> runs(names.size());
    std::size_t row = 0;
    bool read = host::each_row(in, names, [&](int64_t line, const std::vector<std::string_view>& cells) {
        if (row >= t.size() || row >= lines.size() || lines[row] != line) {
            read = false;
            return;
        }
        for (std::size_t c = 0; c < cells.size(); ++c) {
            Run& r = runs[c];
            if (!r.grouped || row == 0) {
                r.value.assign(cells[c]);
                continue;
            }
            if (cells[c] == r.value) {
                r.grouped = t[row] >= t[row - 1];
            } else {
                r.ended.insert(std::move(r.value));
                r.value.assign(cells[c]);
                r.grouped = r.ended.count(r.value) == 0;
            }
        }
        ++row;
    });
    std::vector<std::string> grouping;
    if (!read || row != t.size()) return grouping;
    for (std::size_t c = 0; c < names.size(); ++c)
        // Groups of one row or two sort nothing.
        if (runs[c].grouped && !runs[c].ended.empty() && 2 * (runs[c].ended.size() + 1) <= t.size())
            grouping.push_back(names[c]);
    return grouping;
}

// What to say of time IDs that are not sorted when a variable holds them in
// groups: "" when none does.
std::string groups_hint(void* in, const std::string& id, const std::vector<double>& t,
                        const std::vector<int64_t>& lines) {
    const std::vector<std::string> by = grouping_variables(in, id, t, lines);
    if (by.empty()) return {};
    return "; they increase within each value of " + by.front() +
           ", but ACCUMULATE takes no BY groups: accumulate each " + by.front() + " from a data set of its own";
}

int32_t run_accumulate(const Printer& p, StepContext& step) {
    const StatementNode& node = *step.tree.first();
    // A refusal of no one option is placed at the statement.
    const auto fail = [&](const std::string& text) {
        return p.fail(where(step.entry.file, step.entry.at) + ": ACCUMULATE", text);
    };
    void* in = option_pointer_value(*option_given(node, kTimeIdOptData));
    void* out = option_pointer_value(*option_given(node, kTimeIdOptOut));
    const std::string data_set = host::dataset_name(in);
    const auto method = trunc32(option_number(*option_given(node, kTimeIdOptMethod)));
    const OptionValue* fill_option = option_given(node, kTimeIdOptFill);
    const OptionValue* value_option = option_given(node, kTimeIdOptValue);
    const int32_t fill = fill_option != nullptr ? trunc32(option_number(*fill_option)) : 0;

    std::vector<Column> columns;
    columns.push_back(Column{option_text(*option_given(node, kTimeIdOptId))});
    for (std::string& name : option_names(option_given(node, kTimeIdOptVar))) columns.push_back(Column{std::move(name)});
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (std::string why = find_numeric(in, data_set, i == 0 ? "time ID" : "VAR variable", &columns[i]);
            !why.empty())
            return p.fail(i == 0 ? word_place(step, kTimeIdOptId, 0, "ACCUMULATE")
                                 : word_place(step, kTimeIdOptVar, i - 1, "ACCUMULATE"),
                          why);
    }
    std::vector<int64_t> lines;
    if (std::string why = read_columns(in, columns, &lines); !why.empty()) return fail(data_set + ": " + why);
    const std::vector<double>& t = columns[0].values;
    note_compact_dates(t, data_set, columns[0].name);
    const auto nobs = static_cast<int64_t>(t.size());
    if (nobs == 0) return fail(data_set + " has no observations");
    // A data error names the observation's line and the ID= of the statement.
    const auto data_error = [&](const std::string& text) {
        return p.fail(word_place(step, kTimeIdOptId, 0, "ACCUMULATE"), text);
    };
    for (int64_t i = 0; i < nobs; ++i)
        if (is_missing(t[static_cast<std::size_t>(i)]))
            return data_error(observation_text(t, lines, i + 1, 'n') + " of " + data_set + ": the time ID is missing");
    // Time IDs that decrease (none is missing), and the variable that holds
    // them in groups.
    std::string ignored;
    const int64_t disorder = first_disorder(t, true, &ignored);
    const std::string hint = disorder > 0 ? groups_hint(in, columns[0].name, t, lines) : std::string();
    const auto not_sorted = [&](int64_t at, const std::string& why, char units) {
        return data_error("the time IDs of " + data_set + " are not sorted: " + observation_text(t, lines, at, units) +
                          " " + why + hint);
    };

    // The interval, given or guessed.
    IntervalDescriptor interval{};
    const char* how = "given";
    if (const OptionValue* o = option_given(node, kTimeIdOptInterval)) {
        interval = *static_cast<const IntervalDescriptor*>(option_pointer_value(*o));
    } else {
        how = "guessed";
        // Time IDs sorted in groups give no interval of their own.
        if (!hint.empty())
            return not_sorted(disorder, "is below the time ID before it", shown_units(columns[0].attributes, 0));
        const int32_t found = guess_interval(t, shown_units(columns[0].attributes, 0), &interval);
        if (found == -1) return fail("too few time IDs to guess the interval (three or more); give INTERVAL=");
        if (found < 0) return fail("the time IDs lie outside the range of the guessed interval; give INTERVAL=");
        if (found == 0) return fail("no interval fits the time IDs; give INTERVAL=");
        // TIMEID guesses from the closest time IDs, this guess from the
        // spacing of the whole series: where they differ, the guess is said.
        IntervalDescriptor closest{};
        const int32_t timeid = timeid::guess_variable_of_kind(
            data_set.data(), static_cast<int32_t>(data_set.size()), columns[0].name.data(),
            static_cast<int32_t>(columns[0].name.size()), &closest, nullptr, shown_units(columns[0].attributes, 0));
        const std::string guessed = jobs::interval_name(interval, "?");
        if ((timeid == kTimeIdFits || timeid == kTimeIdGaps) && jobs::interval_name(closest, "?") != guessed)
            xpsprn("%s", ("NOTE: ACCUMULATE guessed INTERVAL=" + guessed + ", the interval that fits the spacing of " +
                          "the whole series; TIMEID guesses " + jobs::interval_name(closest, "?") +
                          " from its closest time IDs. INTERVAL= sets the interval.")
                             .c_str());
    }
    const std::string name = interval_name(step, interval);
    if (std::string why = kind_misfit(columns[0], data_set, interval, name); !why.empty())
        return p.fail(word_place(step, kTimeIdOptId, 0, "ACCUMULATE"), why);

    // Interval indexes from START (or the first time ID).
    const OptionValue* start_option = option_given(node, kTimeIdOptStart);
    const OptionValue* end_option = option_given(node, kTimeIdOptEnd);
    double base = start_option != nullptr ? option_number(*start_option) : missing();
    std::vector<int64_t> slots(static_cast<std::size_t>(nobs));
    int64_t largest = 0;
    double first = 0, last = 0;
    // The index routine aligns its time IDs in place: messages name the observations' own.
    std::vector<double> aligned = t;
    const int32_t order = zinttip2(&interval, "B", aligned.data(), nobs, 0, slots.data(), base, &largest, &first, &last);
    if (order == kOrderDecreases) {
        for (std::size_t i = 1; i < slots.size(); ++i)
            if (slots[i] < slots[i - 1])
                return not_sorted(static_cast<int64_t>(i) + 1,
                                  "lies in an interval " + name + " before that of the observation before it",
                                  shown_units(columns[0].attributes, interval.units));
    }
    if (order == kIndexOverflow) return fail("the time IDs of " + data_set + " do not fit interval " + name + " (too many intervals)");
    if (order < 0) {
        std::string where;
        bool gap = false;
        if (const int64_t at = first_without_interval(interval, t, base); at > 0)
            where = without_interval(interval, name, t, {}, at, shown_units(columns[0].attributes, interval.units),
                                     &gap);
        if (gap)
            return fail("the time IDs of " + data_set + " do not fit interval " + name + ": " + where);
        return fail("the time IDs of " + data_set + " do not fit interval " + name + " (outside its range)" +
                    (where.empty() ? std::string() : ": " + where));
    }
    if (start_option == nullptr) base = first;
    const double begin = zintnx2(&interval, base, 0);
    const char units = shown_units(columns[0].attributes, interval.units);
    int64_t end_index = largest;
    if (end_option != nullptr && !index_of(interval, option_number(*end_option), base, &end_index))
        return fail("END= lies outside the range of interval " + name);
    if (end_index < 0) return fail("END= lies before the first interval (START= or the first time ID)");
    const auto nvars = static_cast<int32_t>(columns.size() - 1);
    if (nvars < 1) return fail("VAR names no variable");
    if (end_index >= kMostCells / nvars)
        return fail("too many cells: " + counted(end_index + 1, "interval") + " " + name + " of " +
                    counted(nvars, "variable") + " make " + product_text(end_index + 1, nvars) +
                    " cells, more than the " + std::to_string(kMostCells) + " a step holds");
    const int64_t n = end_index + 1;

    // One value per interval and variable, a variable at a time: the cells of
    // variable v are cells[v * n .. v * n + n - 1]; its input goes once read.
    std::vector<double> cells(static_cast<std::size_t>(n * nvars));
    for (int32_t v = 0; v < nvars; ++v) {
        std::vector<double>& input = columns[static_cast<std::size_t>(v) + 1].values;
        if (const int32_t r = zinttim2(slots.data(), nobs, input.data(), 1, 0, n, 0, method, cells.data() + v * n);
            r != 0)
            return fail(r == -2 ? "a value is too large to accumulate" : "out of memory");
        std::vector<double>().swap(input);
    }
    const auto column_of = [&](int32_t v) { return cells.data() + v * n; };
    if (fill != 0) {
        std::vector<double> filled(static_cast<std::size_t>(n));
        const double constant = value_option != nullptr ? option_number(*value_option) : 0;
        for (int32_t v = 0; v < nvars; ++v) {
            double replacement = 0;
            int64_t replaced = 0;
            const int32_t r = zinttis2(column_of(v), n, fill, filled.data(), &replacement, &replaced, constant);
            if (r < 0) return fail("out of memory");
            if (r == 0) std::copy(filled.begin(), filled.end(), column_of(v));
        }
    }

    // The output data set: the time ID as the input formats it, then the variables.
    void* transfer = nullptr;
    if (xvputi(out, nvars + 1, 32, &transfer) != 0) return fail("cannot define the output variables");
    std::vector<double> row(static_cast<std::size_t>(nvars) + 1);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        VariableAttributes* a = xvnamei(transfer);
        if (a == nullptr) return fail("cannot define the output variables");
        const VariableAttributes& from = columns[i].attributes;
        a->type = kVariableNumeric;
        a->label_length = from.label_length;
        std::memcpy(a->label, from.label, sizeof a->label);
        const bool counts = method == SLOT_NOBS || method == SLOT_N || method == SLOT_NMISS;
        if (i == 0 || !counts) {
            a->format_length = from.format_length;
            std::memcpy(a->format, from.format, sizeof a->format);
            a->format_width = from.format_width;
            a->format_decimals = from.format_decimals;
        }
        char padded[32];
        std::memset(padded, ' ', sizeof padded);
        std::memcpy(padded, columns[i].name.data(), std::min(columns[i].name.size(), sizeof padded));
        if (xvputd(transfer, padded, 0, &row[i], 8, 0, 0) != 0) return fail("cannot define " + columns[i].name);
    }
    if (xvpute(transfer) != 0) return fail("cannot define the output variables");
    for (int64_t s = 0; s < n; ++s) {
        row[0] = zintnx2(&interval, base, static_cast<double>(s));
        for (int32_t v = 0; v < nvars; ++v) row[static_cast<std::size_t>(v) + 1] = column_of(v)[s];
        // A row not written: the data-set layer has named the output and why.
        if (xyvput(transfer, 0) != 0)
            return host::write_failure(out).empty() ? fail("cannot write " + host::dataset_name(out)) : 1;
    }

    // The result names the output: it is printed once the runner has put it in place.
    std::string result = "ACCUMULATE " + data_set + " -> " + host::dataset_name(out) + ": INTERVAL=" + name + " (" +
                         how + "), " + counted(nobs, "observation") + " into " + counted(n, "interval") + " from " +
                         time_text(begin, units) + " to " +
                         time_text(zintnx2(&interval, base, static_cast<double>(n - 1)), units) + "\n";

    // Series statistics of each accumulated variable.
    std::vector<int64_t> positions(static_cast<std::size_t>(n));
    for (int64_t s = 0; s < n; ++s) positions[static_cast<std::size_t>(s)] = s;
    std::vector<int32_t> seasons(static_cast<std::size_t>(n), 0);
    std::vector<double> scratch(static_cast<std::size_t>(2 * n));
    for (int32_t v = 0; v < nvars; ++v) {
        SeriesStatistics record{}, total{};
        if (zinttss2(column_of(v), positions.data(), n, 0, n, 1, seasons.data(), scratch.data(), &record) < 0)
            return fail("out of memory");
        zinttgs2(&record, 1, &total, record.median);
        result += "  " + columns[static_cast<std::size_t>(v) + 1].name +
                  ": N=" + std::to_string(total.nonMissingCount) + " NMISS=" + std::to_string(total.missingCount) +
                  " MIN=" + number_text(total.minimum) + " MAX=" + number_text(total.maximum) +
                  " SUM=" + number_text(total.sum) + " MEAN=" + number_text(total.mean) +
                  " STD=" + number_text(total.stdDev) + " MEDIAN=" + number_text(record.median) + "\n";
    }
    step.once_written = [out = p.out, result] { std::fputs(result.c_str(), out); };
    return 0;
}

}  // namespace

void add_timeid_procedures(Registry& registry, std::FILE* out, std::FILE* messages) {
    const Printer p{out, messages};
    registry.add(Procedure{&kTimeIdSpec, [p](StepContext& step) { return run_timeid(p, step); }});
    registry.add(Procedure{&kAccumulateSpec, [p](StepContext& step) { return run_accumulate(p, step); }});
}

}  // namespace kalends::jobs
