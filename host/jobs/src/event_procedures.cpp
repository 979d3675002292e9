// The EVENT and DATEKEY steps: the engine driven in the order of an
// analysis procedure, over the step's parse tree.
//   1. The front end walks the tree into a list (ZTSEVParse, ZTSDKParse).
//   2. The events are created (ZTSEVCreateEvents).
//   3. Every output is defined once (ZTSEVdsout; the utility files open
//      when dummies are wanted).
//   4. Event rows per event data output (ZTSEVPutEVData).
//   5. Per series and BY group: periods rows (ZTSDKPutDKPer), dummy rows
//      (ZTSEVPutEVDum) and the columns SHOW asks for (ZTSEVGetDummy,
//      ZTSEVGetGroup, ZTSEVGetOutlier).
// Whatever path the step takes, once the step's data sets are closed the
// utility files are closed (ztterm) and the list's pools deleted.
#include "kalends/jobs/event_procedures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kalends/datasets.h"
#include "kalends/date_hint.h"
#include "kalends/event_datasets.h"
#include "kalends/event_statements.h"
#include "kalends/events/writers.h"
#include "kalends/events_dummies.h"
#include "kalends/events_holidays.h"
#include "kalends/host.h"
#include "kalends/interval.h"
#include "kalends/interval_seasons.h"
#include "kalends/jobs/parse_tree.h"
#include "kalends/jobs/words.h"
#include "kalends/messages.h"
#include "kalends/shell.h"
#include "kalends/timeid.h"
#include "event_grammar.h"
#include "series_columns.h"
#include "upper.h"

namespace kalends::jobs {

namespace {

// The most observations one series may have.
constexpr int64_t kMostObservations = int64_t{1} << 24;

struct Printer {
    std::FILE* out;
    std::FILE* messages;
};

// A failure at a statement: FILE:LINE:COLUMN: message.
int32_t fail(const Printer& p, const StepContext& step, const CheckedStatement* at, const std::string& text) {
    const Position where = at != nullptr ? at->at : step.entry.at;
    std::fprintf(p.messages, "kalends: %s:%d:%d: %s\n", step.entry.file.c_str(), where.line, where.column,
                 text.c_str());
    return 1;
}

// ---- The parse tree ----

// Nodes of the step in statement order, with the statements they come from.
struct Statement {
    const CheckedStatement* checked;
    StatementNode* node;
};

std::vector<Statement> statements(const StepContext& step) {
    std::vector<Statement> out;
    StatementNode* node = step.tree.first();
    for (const CheckedStatement& s : step.step.statements) {
        if (s.spec->keyword.empty()) continue;
        out.push_back({&s, node});
        node = node != nullptr ? node->next : nullptr;
    }
    return out;
}

bool is(const Statement& s, std::string_view keyword) { return s.checked->spec->keyword == keyword; }

std::vector<double> numbers_of(const OptionValue* o) {
    if (o == nullptr || o->pointer == nullptr) return {};
    const auto* p = static_cast<const double*>(o->pointer);
    return std::vector<double>(p, p + std::max(option_count(*o), 0));
}

// ---- The list and its end ----

// What a step made that must go on every path.
struct Held {
    EventList* list = nullptr;
    MemoryPool* show_pool = nullptr;

    void end() {
        if (show_pool != nullptr) xmpoold(show_pool);
        show_pool = nullptr;
        if (list == nullptr) return;
        EventList* companion = list->companion;
        for (EventList* l : {list, companion}) {
            if (l != nullptr && (l->utility.column_file != nullptr || l->utility.row_file != nullptr)) {
                ztterm(l->utility.column_file, l->utility.row_file);
                l->utility.column_file = nullptr;
                l->utility.row_file = nullptr;
            }
        }
        // Both lists live in pools they recorded (the companion in the
        // list's): every pool is known before the first goes.
        MemoryPool* pools[2 * kEvPoolSlots] = {};
        std::size_t n = events::add_recorded_pools(list, pools, 0, std::size(pools));
        n = events::add_recorded_pools(companion, pools, n, std::size(pools));
        list = nullptr;
        for (std::size_t i = 0; i < n; ++i) xmpoold(pools[i]);
    }
};

// ---- The series ----

struct Series {
    void* handle = nullptr;                  // the input series, or none
    std::string data_set;
    Column id;
    IntervalDescriptor interval{};
    bool interval_given = false;
    std::vector<std::string> by;
    std::vector<int32_t> by_numbers;
    std::vector<std::string> copy_names;
    std::vector<CopiedVariable> copies;
    std::vector<double> copied_values;
    double start = missing(), end = missing();
    TimeIdDescription time_id{};
    SeriesDescription description{};
};

// The interval as SERIES names it.
std::string given_interval(const Statement& s) {
    for (const Setting& x : s.checked->settings)
        if (x.spec->option == kSeriesInterval && x.value) return upper(x.value->text);
    return "?";
}

std::string setup_series(const Statement& s, Series* series) {
    const StatementNode& node = *s.node;
    if (const OptionValue* o = option_given(node, kSeriesData)) series->handle = option_pointer_value(*o);
    if (const OptionValue* o = option_given(node, kSeriesInterval)) {
        series->interval = *static_cast<const IntervalDescriptor*>(option_pointer_value(*o));
        series->interval_given = true;
    }
    if (const OptionValue* o = option_given(node, kSeriesStart)) series->start = option_number(*o);
    if (const OptionValue* o = option_given(node, kSeriesEnd)) series->end = option_number(*o);
    const OptionValue* fill = option_given(node, kSeriesFill);
    const bool skip = (node.flags1 & kSeriesSkipGaps) != 0;
    series->by = option_names(option_given(node, kSeriesBy));
    series->copy_names = option_names(option_given(node, kSeriesCopy));
    const std::vector<std::string>& copy_names = series->copy_names;
    TimeIdDescription& t = series->time_id;
    t.current = missing();
    std::memcpy(t.alignment, "BEGIN", 5);
    if (series->handle == nullptr) {
        if (option_given(node, kSeriesId) != nullptr || !series->by.empty() || !copy_names.empty() || fill != nullptr ||
            skip)
            return "ID=, BY=, COPY=, FILL= and SKIPGAPS go with DATA=";
        if (!series->interval_given || is_missing(series->start) || is_missing(series->end))
            return "without DATA=, START=, END= and INTERVAL= are needed";
        if (series->end < series->start) return "END= lies before START=";
    } else {
        const OptionValue* id = option_given(node, kSeriesId);
        if (id == nullptr) return "DATA= needs ID=, the time-ID variable";
        if (fill != nullptr && skip) return "FILL= and SKIPGAPS cannot be given together";
        series->data_set = host::dataset_name(series->handle);
        series->id.name = option_text(*id);
        if (std::string why = find_numeric(series->handle, series->data_set, "time ID", &series->id); !why.empty())
            return why;
        if (series->interval_given)
            if (std::string why = kind_misfit(series->id, series->data_set, series->interval, given_interval(s));
                !why.empty())
                return why;
        const VariableAttributes& a = series->id.attributes;
        t.name_length = static_cast<int16_t>(series->id.name.size());
        std::memcpy(t.name, series->id.name.data(), series->id.name.size());
        t.label_length = std::clamp<int16_t>(a.label_length, 0, 256);
        std::memcpy(t.label, a.label, static_cast<std::size_t>(t.label_length));
        t.format_length = std::clamp<int16_t>(a.format_length, 0, 50);
        std::memcpy(t.format, a.format, static_cast<std::size_t>(t.format_length));
        t.format_width = a.format_width;
        t.merge = 1;
        for (const std::string& name : series->by) {
            int32_t number = 0;
            if (xvfind(series->handle, name.data(), static_cast<int64_t>(name.size()), &number, 0) != 0 || number < 1)
                return series->data_set + " has no BY variable " + name + variable_suggestion(series->handle, name);
            series->by_numbers.push_back(number);
        }
        if (!series->by.empty())
            if (std::string why = host::set_by_groups(series->handle, series->by); !why.empty()) return why;
        for (const std::string& name : copy_names) {
            CopiedVariable v{};
            if (xvfind(series->handle, name.data(), static_cast<int64_t>(name.size()), &v.number, 0) != 0 ||
                v.number < 1)
                return series->data_set + " has no variable " + name + " to copy" +
                       variable_suggestion(series->handle, name);
            if (upper(name) == upper(series->id.name)) return name + " is the time ID; it is written without COPY=";
            series->copies.push_back(v);
        }
        // The series transfer: the time ID into the description, numeric
        // copies into their row (the engine reads character copies itself).
        series->copied_values.assign(series->copies.size(), missing());
        void* transfer = nullptr;
        if (xvgeti(series->handle, 3, &transfer) != 0 || transfer == nullptr) return "cannot read " + series->data_set;
        xvgetd(transfer, series->id.number, 0, &t.current, 8, 8, kVariableNumeric, 0);
        for (std::size_t k = 0; k < series->copies.size(); ++k) {
            VariableAttributes a{};
            if (xvname(series->handle, series->copies[k].number, &a) == 0 && a.type == kVariableNumeric)
                xvgetd(transfer, series->copies[k].number, 0, &series->copied_values[k], 8, 8, kVariableNumeric, 0);
        }
        xvgete(transfer);
        series->description.reader.handle = series->handle;
        series->description.reader.transfer = transfer;
    }
    if (series->interval_given) t.interval = series->interval;
    if (!series->interval_given && series->handle == nullptr) return "INTERVAL= is needed";
    if (series->handle == nullptr) {
        const char units = series->interval.units;
        const char* format = units == 'd' ? "DATE" : units == 's' ? "DATETIME" : "";
        t.format_length = static_cast<int16_t>(std::strlen(format));
        std::memcpy(t.format, format, static_cast<std::size_t>(t.format_length));
        t.format_width = static_cast<int16_t>(units == 'd' ? 9 : units == 's' ? 19 : 0);
    }
    SeriesDescription& d = series->description;
    d.copied_values = series->copied_values.empty() ? nullptr : series->copied_values.data();
    d.missing_mode = skip ? kRowLeftOut : fill != nullptr ? kRowFilled : 0;
    d.fill_value = fill != nullptr ? option_number(*fill) : missing();
    d.by_count = static_cast<uint32_t>(series->by_numbers.size());
    d.by_numbers = series->by_numbers.empty() ? nullptr : series->by_numbers.data();
    return "";
}

// One series of dummies: a BY group of the input, or the span of SERIES.
struct Span {
    std::vector<double> time_ids;
    SeriesSpan span{};
    double first_input = missing(), last_input = missing();
    int64_t rows = 0;  // the rows of dummies written
};

// The rows written when rows without input are left out: those whose
// interval holds an input row, and those after the last input row.
int64_t rows_left_in(const IntervalDescriptor& iv, const std::vector<double>& grid, const std::vector<double>& input) {
    const double last = zintnx2(&iv, input.back(), 0);
    int64_t rows = 0;
    std::size_t k = 0;
    double at = missing();  // the interval of input row k
    for (const double g : grid) {
        if (g > last) {
            ++rows;
            continue;
        }
        for (; k < input.size(); ++k) {
            at = zintnx2(&iv, input[k], 0);
            if (!is_missing(at) && at >= g) break;
        }
        if (k < input.size() && at == g) ++rows;
    }
    return rows;
}

// The time IDs of the current BY group (or the whole input); "" or the message.
std::string make_span(Series& series, int64_t group, Span* out) {
    double first = series.start, last = series.end;
    std::vector<double> input;
    if (series.handle != nullptr) {
        std::vector<Column> columns{series.id};
        if (std::string why = read_columns(series.handle, columns); !why.empty()) return series.data_set + ": " + why;
        input = std::move(columns[0].values);
        const std::vector<double>& t = input;
        const std::string where = series.by.empty() ? series.data_set : series.data_set + " (BY group " + std::to_string(group) + ")";
        if (t.empty()) return where + " has no observations";
        std::string why;
        if (const int64_t at = first_disorder(t, true, &why); at > 0)
            return "observation " + std::to_string(at) + " of " + where +
                   (is_missing(t[static_cast<std::size_t>(at - 1)]) ? ": the time ID is missing"
                                                                    : ": the time IDs are not sorted");
        if (!series.interval_given) {
            if (guess_interval(t, shown_units(series.id.attributes, 0), &series.interval) <= 0)
                return "no interval fits the time IDs of " + where + "; give INTERVAL=";
            series.interval_given = true;
            series.time_id.interval = series.interval;
        }
        out->first_input = t.front();
        out->last_input = t.back();
        if (is_missing(first)) first = t.front();
        if (is_missing(last)) last = t.back();
    }
    const IntervalDescriptor& iv = series.interval;
    const double begin = zintnx2(&iv, first, 0);
    if (is_missing(begin) && !is_missing(first))
        return "the interval that holds the first time ID begins before the calendar's first day, 1582-01-01; start "
               "the series at a later time ID";
    const double count = zintck2(&iv, begin, last);
    if (is_missing(begin) || is_missing(count) || count < 0) return "the series has no interval between its first and last time ID";
    if (count + 1 > static_cast<double>(kMostObservations)) return "the series has more than 16777216 observations";
    const auto n = trunc64(count) + 1;
    out->time_ids.resize(static_cast<std::size_t>(n));
    for (int64_t i = 0; i < n; ++i) out->time_ids[static_cast<std::size_t>(i)] = zintnx2(&iv, begin, static_cast<double>(i));
    SeriesSpan& s = out->span;
    s.first_time_id = begin;
    s.interval.interval = iv;
    ExtendedIntervalDescriptor season{};
    int32_t seasons = 0;
    if (zintsea2(&s.interval, &season, &seasons, begin) == 0) s.interval.nseasons = seasons;
    s.time_ids = out->time_ids.data();
    s.observations = n;
    out->rows = n;
    if (series.handle == nullptr) {
        out->first_input = begin;
        out->last_input = out->time_ids.back();
    } else if (series.description.missing_mode == kRowLeftOut) {
        out->rows = rows_left_in(iv, out->time_ids, input);
    }
    return "";
}

// ---- Suggestions ----

std::string_view item_name(const EventItem* i) {
    return {i->name, static_cast<std::size_t>(std::clamp<int16_t>(i->name_length, 0, 32))};
}

// The keyword or event closest to a KEY's word the engine did not
// recognise: predefined holidays, trend terms, WEASTER, days and months,
// then the step's events (its own and those of the EVENTDS data sets).
std::optional<std::string> closest_keyword(std::string_view word, const EventList* list) {
    const auto holidays = events::holiday_words();
    std::vector<std::string_view> candidates(holidays.begin(), holidays.end());
    const auto keywords = events::keyword_words();
    candidates.insert(candidates.end(), keywords.begin(), keywords.end());
    for (const EventList* l : {list, list != nullptr ? static_cast<const EventList*>(list->companion) : nullptr})
        for (const EventItem* i = l != nullptr ? l->first : nullptr; i != nullptr; i = i->next)
            candidates.push_back(item_name(i));
    const auto closest = closest_word(word, candidates);
    if (!closest) return std::nullopt;
    return std::string(*closest);
}

// The group closest to a name SHOW GROUPS= does not know: the predefined
// groups, then the step's groups.
std::optional<std::string> closest_group(std::string_view word, const EventList* list) {
    const auto groups = events::group_words();
    std::vector<std::string_view> candidates(groups.begin(), groups.end());
    for (const EventItem* i = list != nullptr ? list->first : nullptr; i != nullptr; i = i->next)
        if (i->event_class == kEvClassComplex || i->event_class == kEvClassPredefComp) candidates.push_back(item_name(i));
    const auto closest = closest_word(word, candidates);
    if (!closest) return std::nullopt;
    return std::string(*closest);
}


// Why a group of the list gives no columns: its first member that is a
// group itself or is not defined.
std::string group_problem(EventList* list, const std::string& group) {
    int32_t status = 0;
    const EventItem* item = ZTSEVFindEvent(list, group.c_str(), &status);
    for (const EventNameNode* m = item != nullptr ? item->members : nullptr; m != nullptr; m = m->next) {
        const std::string member(m->name, static_cast<std::size_t>(std::clamp<int16_t>(m->name_length, 0, 32)));
        const EventItem* found = ZTSEVFindEvent(list, member.c_str(), &status);
        if (found == nullptr)
            return "its member " + shown_word(member) + " is not defined";
        if (found->event_class == kEvClassComplex || found->event_class == kEvClassPredefComp)
            return "its member " + shown_word(member) +
                   " is a group itself; a group's members are events, so list the members of " + shown_word(member) +
                   " instead";
    }
    return "its columns cannot be made";
}

// ---- SHOW ----

struct ShownColumn {
    std::string name;
    std::vector<double> values;
};

// The columns SHOW asks for over one span; "" or the message. `left_out`:
// the events the step defined but left out (upper-case name: why).
std::string show_columns(const StatementNode& node, EventList* list, const SeriesSpan& span, Held& held,
                         const std::map<std::string, std::string, std::less<>>& left_out,
                         std::vector<ShownColumn>* out) {
    if (held.show_pool != nullptr) xmpoold(held.show_pool);
    held.show_pool = xmpoolc(0, 1024, 6);
    if (held.show_pool == nullptr) return "out of memory";
    MemoryPool* pool = held.show_pool;
    const auto n = static_cast<std::size_t>(span.observations);
    for (const std::string& name : option_names(option_given(node, kShowDummies))) {
        int32_t code = 0;
        DummyInfo* d = ZTSEVGetDummy(name.c_str(), list, &span, &pool, &code);
        // A datekey has no dummy of its own there: its column is the one the
        // step's DUMMY and LIST outputs write (zero when it cannot be made).
        constexpr int32_t kNoDummyOfItsOwn = 31;
        int32_t found = 0;
        EventItem* item = code == kNoDummyOfItsOwn ? ZTSEVFindEvent(list, name.c_str(), &found) : nullptr;
        if (item != nullptr && item->event_class == kEvClassDatekey) {
            double* column = nullptr;
            ZTSEVMakeDummy(list, item, &span, &column, pool);
            if (column == nullptr) return "out of memory";
            DummyInfo info{column, span.observations, 0, 0, 0, 0, nullptr};
            ZTSEVDummyInfo(&info);
            events::tell_dummy_column(list, name.c_str(), static_cast<int64_t>(name.size()), info);
            out->push_back({name, std::vector<double>(column, column + n)});
            continue;
        }
        if (const auto why = left_out.find(upper(name)); code == 3 && why != left_out.end())
            return "no dummy for " + name + ": it is left out of the step, " + why->second;
        if (d == nullptr || code != 0)
            return "no dummy for " + name + (code == 3    ? ": no event or keyword of that name" +
                                                                did_you_mean(closest_keyword(name, list))
                                             : code == 33 ? ": it is a group (GROUPS=)"
                                             : code == 16 ? ": it gives no dates (none of its own, and no datekey "
                                                            "that names a holiday, season or datekey)"
                                                          : ": its column cannot be made");
        // A column zero everywhere or constant is told as a dummy output tells it.
        events::tell_dummy_column(list, name.c_str(), static_cast<int64_t>(name.size()), *d);
        out->push_back({name, std::vector<double>(d->values, d->values + n)});
    }
    for (const std::string& name : option_names(option_given(node, kShowGroups))) {
        int32_t code = 0;
        EventNameNode* members = nullptr;
        RegMatrix* m = ZTSEVGetGroup(name.c_str(), list, &span, &pool, &members, &code);
        if (m == nullptr || code != 0)
            return "no group " + name + (code == 32 ? ": not a group of the list nor a predefined group" +
                                                          did_you_mean(closest_group(name, list))
                                                    : ": " + group_problem(list, name));
        int32_t j = 0;
        for (const EventNameNode* member = members; member != nullptr && j < m->columns_filled; member = member->next, ++j) {
            const double* column = m->values + static_cast<std::size_t>(j) * n;
            out->push_back({std::string(member->name, static_cast<std::size_t>(std::clamp<int16_t>(member->name_length, 0, 32))),
                            std::vector<double>(column, column + n)});
        }
    }
    for (const auto& [option, type] : {std::pair<int16_t, int32_t>{kShowAo, 1}, {kShowLs, 2}}) {
        const std::vector<double> dates = numbers_of(option_given(node, option));
        const std::vector<double> kinds = numbers_of(option_given(node, static_cast<int16_t>(option + 1)));
        for (std::size_t i = 0; i < dates.size() && i < kinds.size(); ++i) {
            char name[40] = {};
            int32_t code = 0;
            DummyInfo* d = ZTSEVGetOutlier(type, trunc32(kinds[i]), name, list, &span, &pool, dates[i], &code);
            if (d == nullptr || code != 0)
                return std::string(type == 1 ? "AO" : "LS") + " outlier at " + number_text(dates[i]) + ": code " +
                       std::to_string(code);
            out->push_back({std::string(name, strnlen(name, 32)), std::vector<double>(d->values, d->values + n)});
        }
    }
    return "";
}

// Tells the series' scope every column its periods and dummy outputs and
// its SHOW statements ask for.
void expect_columns(events::ColumnReuse& reuse, EventList* list, const SeriesSpan& span,
                    const std::vector<const Statement*>& shows) {
    const auto made = [](const EventItem* i) {
        return i->event_class == kEvClassSimple || i->event_class == kEvClassComb ||
               i->event_class == kEvClassPredef || i->event_class == kEvClassDatekey;
    };
    if (list->periods_output_wanted != 0 && span.time_ids != nullptr)
        for (const DataSetNode* node = list->periods_chain; node != nullptr; node = node->next) {
            if (node->reader.handle == nullptr || node->reader.transfer == nullptr) continue;
            for (const EventItem* i = list->first; i != nullptr; i = i->next)
                if (i->event_class != kEvClassComplex && i->event_class != kEvClassPredefComp) reuse.expect(i);
        }
    if (list->dummy_output_wanted != 0) events::expect_dummy_columns(reuse, list);
    for (const Statement* s : shows) {
        for (const std::string& name : option_names(option_given(*s->node, kShowDummies))) {
            int32_t status = 0;
            const EventItem* item = ZTSEVFindEvent(list, name.c_str(), &status);
            if (item != nullptr && made(item)) reuse.expect(item);
        }
        for (const std::string& name : option_names(option_given(*s->node, kShowGroups))) {
            int32_t status = 0;
            const EventItem* group = ZTSEVFindEvent(list, name.c_str(), &status);
            if (group == nullptr || group->event_class != kEvClassComplex) continue;
            for (const EventNameNode* m = group->members; m != nullptr; m = m->next) {
                const std::string member(m->name, static_cast<std::size_t>(std::clamp<int16_t>(m->name_length, 0, 32)));
                const EventItem* item = ZTSEVFindEvent(list, member.c_str(), &status);
                if (item != nullptr && made(item)) reuse.expect(item);
            }
        }
    }
}

void print_columns(std::FILE* out, const std::vector<ShownColumn>& columns, const std::vector<double>& time_ids,
                   char units, const std::string& id) {
    std::vector<std::size_t> widths;
    std::fprintf(out, "  %-19s", id.c_str());
    for (const ShownColumn& c : columns) {
        widths.push_back(std::max<std::size_t>(c.name.size(), 8));
        std::fprintf(out, " %*s", static_cast<int>(widths.back()), c.name.c_str());
    }
    std::fputc('\n', out);
    for (std::size_t i = 0; i < time_ids.size(); ++i) {
        std::fprintf(out, "  %-19s", time_text(time_ids[i], units).c_str());
        for (std::size_t j = 0; j < columns.size(); ++j) {
            const double x = columns[j].values[i];
            if (is_missing(x)) {
                std::fprintf(out, " %*s", static_cast<int>(widths[j]), ".");
            } else {
                // A negative zero is shown 0, as the data sets write it.
                std::fprintf(out, " %*.6g", static_cast<int>(widths[j]), x == 0 ? 0.0 : x);
            }
        }
        std::fputc('\n', out);
    }
}

// ---- The step ----

// A GROUP statement naming a predefined group of seasons that the interval
// does not have: the engine cannot make its members. Null when there is none.
const Statement* unmade_group(host::StandIn& host, const std::vector<Statement>& all, std::string* why) {
    constexpr int32_t kNoSeasons = 23;  // of ZTSEVFindGroup
    Held scratch;
    for (const Statement& s : all) {
        if (!(is(s, "EVENTG") || is(s, "DATEKEYG")) || (s.node->flags1 & kStmtInput) != 0) continue;
        std::vector<std::string> names = option_names(option_given(*s.node, kOptSecond));
        if (names.empty()) names = option_names(option_given(*s.node, kOptName));
        if (names.empty()) continue;
        const std::string name = upper(names[0]);
        if (scratch.list == nullptr) {
            // A list of its own that reads no EVENTDS data set (the step's
            // list reads them).
            const std::optional<std::string> eventds = host.eventds();
            host.set_eventds(std::nullopt);
            scratch.list = ZTSDKNewDatekeyList(nullptr);
            host.set_eventds(eventds);
        }
        if (scratch.list == nullptr) break;
        EventNameNode* members = nullptr;
        if (ZTSEVFindGroup(scratch.list, nullptr, name.c_str(), &members) == kNoSeasons) {
            *why = "GROUP: " + name + " names no group: the interval " + name.substr(0, name.size() - 1) +
                   " has no seasons";
            scratch.end();
            return &s;
        }
    }
    scratch.end();
    return nullptr;
}

// Why the dummy column of an event cannot be written beside the series'
// own variables and the summary column (summary: "" when there is none);
// "" when it can.
std::string column_clash(std::string_view event, const Series& series, const std::string& summary) {
    const std::string name(event);
    if (!host::valid_member_name(name)) return "it is no valid variable name";
    const std::string key = upper(name);
    const std::string id = series.handle != nullptr ? series.id.name : std::string("_TIMEID_");
    if (key == upper(id)) return "the time ID is named " + id;
    for (const std::string& by : series.by)
        if (key == upper(by)) return "the BY variable " + by + " has that name";
    for (const std::string& copy : series.copy_names)
        if (key == upper(copy)) return "the copied variable " + copy + " has that name";
    if (key == upper(summary)) return "the SUMMARY column has that name";
    return "";
}

const char* class_word(int32_t c) {
    switch (c) {
        case kEvClassSimple: return "SIMPLE";
        case kEvClassComb: return "COMB";
        case kEvClassPredef: return "PREDEF";
        case kEvClassComplex: return "COMPLEX";
        case kEvClassPredefComp: return "PREDEFCOMP";
        case kEvClassDatekey: return "DATEKEY";
        default: return "?";
    }
}

std::vector<std::string> outputs(const DataSetNode* chain) {
    std::vector<std::string> out;
    for (const DataSetNode* n = chain; n != nullptr; n = n->next)
        if (n->reader.handle != nullptr) out.push_back(host::dataset_name(n->reader.handle));
    return out;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// What stops a writer's outputs: nullopt while every row of chain was
// written. After a failure, what the step still has to say: "" when the
// host's log has said it (the data-set layer names the output and the
// reason; after a writer that goes through utility files,
// utility_failures_before set, an error logged since log_before, which
// DummiesWritten names), else the step's own words.
std::optional<std::string> write_problem(const host::StandIn& host, const DataSetNode* chain,
                                         std::optional<uint64_t> utility_failures_before = std::nullopt,
                                         std::size_t log_before = 0) {
    for (const DataSetNode* n = chain; n != nullptr; n = n->next)
        if (n->reader.handle != nullptr && !host::write_failure(n->reader.handle).empty()) return std::string();
    if (!utility_failures_before || host::utility_failures() == *utility_failures_before) return std::nullopt;
    for (std::size_t i = log_before; i < host.log().size(); ++i)
        if (host.log()[i].text.find("ERROR: ") != std::string::npos) return std::string();
    return joined(outputs(chain)) + ": rows cannot be made, a utility file cannot be written or read";
}

// The dummy outputs while the engine writes them (chain order, each through
// the utility files in turn): which one a utility file failed.
class DummiesWritten {
public:
    explicit DummiesWritten(const DataSetNode* chain) : failures_(host::utility_failures()) {
        for (const DataSetNode* n = chain; n != nullptr; n = n->next)
            if (n->reader.handle != nullptr && n->reader.transfer != nullptr &&
                (n->dummy_columns > 0 || n->summary != 0))
                outputs_.push_back({n->reader.handle, rows(n->reader.handle)});
    }
    // Once per utility failure, for the message that tells it: "L.M", the
    // first output not yet passed that has no new rows (those before it
    // were written or failed already). "" otherwise.
    std::string failed_output() {
        const uint64_t now = host::utility_failures();
        if (now == failures_) return {};
        failures_ = now;
        while (next_ < outputs_.size()) {
            const Output& o = outputs_[next_++];
            if (rows(o.handle) == o.rows_before) return host::dataset_name(o.handle);
        }
        return {};
    }

private:
    struct Output {
        void* handle;
        int64_t rows_before;
    };
    static int64_t rows(void* handle) { return xoinfo(handle, kInfoObservations, nullptr); }
    uint64_t failures_;
    std::vector<Output> outputs_;
    std::size_t next_ = 0;
};

// Fails a step whose outputs were not all written, saying what the host's
// log did not.
int32_t failed_write(const Printer& p, const StepContext& step, const std::string& why) {
    return why.empty() ? 1 : fail(p, step, nullptr, why);
}

// The event a KEY statement makes its event from: FROM= when given, else its name.
std::string key_word(const CheckedStatement& s) {
    std::string word;
    for (const Setting& x : s.settings) {
        if (!x.value || (x.spec->option != kOptName && x.spec->option != kOptSecond)) continue;
        const Value& v = x.value->kind == Value::Kind::List && !x.value->items.empty() ? x.value->items[0] : *x.value;
        if (x.spec->option == kOptSecond || word.empty()) word = v.text;
    }
    return word;
}

bool is_record(const host::LogRecord& r, const auto& message) {
    return r.catalogue == message.catalogue && r.number == message.number;
}

// The predefined group a GROUP statement names: PREDEFINED= when given, else
// its name.
std::string group_word(const CheckedStatement& s) {
    std::string word;
    for (const Setting& x : s.settings) {
        if (!x.value || (x.spec->option != kOptName && x.spec->option != kOptSecond) || x.spec->word == "MEMBERS")
            continue;
        const Value& v = x.value->kind == Value::Kind::List && !x.value->items.empty() ? x.value->items[0] : *x.value;
        if (x.spec->option == kOptSecond || word.empty()) word = v.text;
    }
    return word;
}

// The names of a DEFINE's DATEKEYS=.
std::vector<std::string> datekey_words(const CheckedStatement& s) {
    std::vector<std::string> out;
    for (const Setting& x : s.settings) {
        if (!x.value || x.spec->word != "DATEKEYS") continue;
        if (x.value->kind != Value::Kind::List) out.push_back(x.value->text);
        for (const Value& v : x.value->items) out.push_back(v.text);
    }
    return out;
}

// What a DEFINE's DATES= says when its bare numbers all lie outside a
// series of n observations: they are observation numbers, and how many the
// series has (with the ISO form of one that reads as yyyymmdd); "" when one
// lies inside, or there is none.
std::string bare_numbers_outside(const CheckedStatement& s, int64_t n) {
    std::vector<const Value*> outside;
    bool inside = false;
    const auto take = [&](const Value& v) {
        if (v.number >= 1 && v.number <= static_cast<double>(n)) inside = true;
        else outside.push_back(&v);
    };
    const std::function<void(const Value&)> walk = [&](const Value& v) {
        bool step = false;  // the number after BY is a step, not an observation
        for (const Value& item : v.items) {
            if (item.kind == Value::Kind::List) walk(item);
            else if (item.kind == Value::Kind::Number && !step) take(item);
            step = item.kind == Value::Kind::Word && upper(item.text) == "BY";
        }
    };
    for (const Setting& x : s.settings) {
        if (!x.value || x.spec->word != "DATES") continue;
        if (x.value->kind == Value::Kind::List) walk(*x.value);
        else if (x.value->kind == Value::Kind::Number) take(*x.value);
    }
    if (outside.empty() || inside) return {};
    const Value& first = *outside.front();
    std::string what = "DATES=" + shown_word(first.text) +
                       (outside.size() > 1 ? " (and " + std::to_string(outside.size() - 1) + " more)" : std::string()) +
                       " is a bare number, which DATES= reads as an observation number, and the series has " +
                       counted(n, "observation");
    const std::string hint = host::date_hint(first.text);
    what += hint.empty() || hint.find(';') != std::string::npos ? "; a date is written yyyy-mm-dd"
                                                                 : "; as a date, " + hint;
    return what;
}

// The name of the engine's warning that a datekey names no datekey, upper case.
std::string undefined_datekey(std::string_view text) {
    constexpr std::string_view kBefore = "WARNING: ", kAfter = ", named as a datekey";
    const std::size_t from = text.find(kBefore);
    const std::size_t to = text.find(kAfter);
    if (from == std::string_view::npos || to == std::string_view::npos || to < from + kBefore.size()) return {};
    return upper(text.substr(from + kBefore.size(), to - from - kBefore.size()));
}

// The datekey closest to a DATEKEYS= name that is none: predefined holidays,
// days and months, the datekeys of the EVENTDS data sets and, in a DATEKEY
// step, the step's own.
std::optional<std::string> closest_datekey(std::string_view word, EventList* list, bool datekey) {
    // An event's name is no misspelt datekey: the warning says what it is.
    int32_t status = 0;
    if (list != nullptr && ZTSEVFindEvent(list, std::string(word).c_str(), &status) != nullptr)
        return std::nullopt;
    const auto holidays = events::holiday_words();
    std::vector<std::string_view> candidates(holidays.begin(), holidays.end());
    for (const std::string_view w : events::keyword_words())
        if (datekey_code(w) != kUserDatekey) candidates.push_back(w);
    for (const EventList* l : {datekey ? static_cast<const EventList*>(list) : nullptr,
                               list != nullptr ? static_cast<const EventList*>(list->companion) : nullptr})
        for (const EventItem* i = l != nullptr ? l->first : nullptr; i != nullptr; i = i->next)
            if (i->event_class == kEvClassDatekey) candidates.push_back(item_name(i));
    const auto closest = closest_word(word, candidates);
    if (!closest) return std::nullopt;
    return std::string(*closest);
}

// The rows of the step's event data sets that their events cannot use as
// written, once per data set; the _KEYNAME_ values said unknown. The host's
// warnings draw on the step's budget.
std::set<std::string, std::less<>> report_event_rows(const EventList* list, WarningBudget* budget) {
    std::vector<std::string> seen;
    std::vector<const DataSetNode*> nodes;
    for (const EventList* l : {list, static_cast<const EventList*>(list->companion)})
        for (const DataSetNode* node = l != nullptr ? l->input_chain : nullptr; node != nullptr; node = node->next)
            nodes.push_back(node);
    // A row may name an event of any of the data sets, or of the step.
    std::vector<void*> handles;
    std::vector<std::string> names;
    for (const DataSetNode* node : nodes) {
        void* handle = node->reader.handle;
        if (handle == nullptr) continue;
        const std::string name = host::dataset_name(handle);
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        handles.push_back(handle);
    }
    for (const EventList* l : {list, static_cast<const EventList*>(list->companion)})
        for (const EventItem* i = l != nullptr ? l->first : nullptr; i != nullptr; i = i->next)
            names.push_back(upper(item_name(i)));
    return log_event_row_problems(handles, std::move(names), budget);
}

// The _TYPE_ word of the engine's warning of a row whose type it does not
// know ("... the unknown _TYPE_ value RAPM; the default is used."), as the
// warning shows it; "" for any other message.
std::string_view unknown_type_word(std::string_view text) {
    constexpr std::string_view kBefore = " _TYPE_ value ", kAfter = "; the default is used.";
    const std::size_t at = text.find(kBefore);
    if (at == std::string_view::npos) return {};
    const std::size_t from = at + kBefore.size();
    const std::size_t to = text.rfind(kAfter);
    return to == std::string_view::npos || to < from ? std::string_view() : text.substr(from, to - from);
}

// What an EVENT step says of an event data set whose rows are all DATEKEY
// rows, which only datekey lists read: "" when a row is one it reads.
std::string datekey_rows_only(void* handle) {
    int64_t datekey_rows = 0;
    bool other = false;
    host::each_row(handle, {"_CLASS_"}, [&](int64_t, const std::vector<std::string_view>& cells) {
        if (upper(cells[0]) == "DATEKEY") ++datekey_rows;
        else other = true;
    });
    if (other || datekey_rows == 0) return {};
    return "data set " + host::dataset_name(handle) + " holds no rows an EVENT step reads: it passed over " +
           counted(datekey_rows, "row") + " of _CLASS_ DATEKEY, which a DATEKEY step or the EVENTDS option "
           "(--eventds) reads";
}

int32_t run_events(const Printer& p, StepContext& step, bool datekey) {
    const std::vector<Statement> all = statements(step);
    // The statement handled: one the driver works on itself, else the one the
    // engine walks.
    const CheckedStatement* handled = nullptr;
    std::unordered_map<const StatementNode*, const CheckedStatement*> checked_of;
    for (const Statement& s : all)
        if (s.node != nullptr) checked_of.emplace(s.node, s.checked);
    // While the engine walks the statements: the statement of each log line
    // (by its index in the log).
    bool walking = false;
    std::unordered_map<std::size_t, const CheckedStatement*> placed;
    // While the events are created, in the order of their statements: a
    // DATEKEYS= name that is no datekey is placed at the DEFINE that names
    // it, the n-th warning of a name at the n-th DEFINE naming it.
    bool creating = false;
    struct Define {
        const CheckedStatement* at;
        std::vector<std::string> words;  // its DATEKEYS= names as written
        std::string name;                // the event's
    };
    std::vector<Define> defines;
    std::map<std::string, std::vector<const CheckedStatement*>, std::less<>> naming;  // upper-case name: its DEFINEs
    for (const Statement& s : all) {
        if (!(is(s, "EVENTDE") || is(s, "DATEKEYDE"))) continue;
        const std::vector<std::string> names = option_names(option_given(*s.node, kOptName));
        defines.push_back({s.checked, datekey_words(*s.checked), names.empty() ? std::string() : names[0]});
        for (const std::string& word : defines.back().words) {
            std::vector<const CheckedStatement*>& at = naming[upper(word)];
            if (at.empty() || at.back() != s.checked) at.push_back(s.checked);
        }
    }
    std::map<std::string, std::size_t, std::less<>> said;
    const auto defining = [&naming, &said](std::string_view text) -> const CheckedStatement* {
        const auto found = naming.find(undefined_datekey(text));
        if (found == naming.end()) return nullptr;
        const std::size_t before = said[found->first]++;
        return found->second[std::min(before, found->second.size() - 1)];
    };
    // A _TYPE_ word the engine does not know gets the closest type word once,
    // in a note right after its first warning (told when the next message
    // comes, or when the reading ends), at that warning's row.
    std::set<std::string, std::less<>> typed;  // upper case
    struct TypeNote {
        std::string row, text;
    };
    std::optional<TypeNote> type_note;
    std::optional<std::string> noting_row;  // while a note is told
    const auto tell_type_note = [&] {
        if (!type_note || noting_row) return;
        const TypeNote note = std::move(*type_note);
        type_note.reset();
        noting_row = note.row;
        xpsprn("%s", note.text.c_str());
        noting_row.reset();
    };
    step.handling = [&](std::string_view text) -> const CheckedStatement* {
        if (const std::string_view word = unknown_type_word(text); !word.empty() && !noting_row &&
                                                                   typed.insert(upper(word)).second) {
            std::vector<std::string_view> types;
            for (const WordCode& w : type_words()) types.push_back(w.word);
            if (const std::string suggestion = did_you_mean(word, types); !suggestion.empty())
                type_note = TypeNote{host::row_being_read(), "NOTE: " + std::string(word) + suggestion};
        }
        if (handled != nullptr) return handled;
        if (creating) return defining(text);
        const ParseAnchor* anchor = step.tree.anchor();
        if (anchor == nullptr || anchor->current == nullptr) return nullptr;
        const auto found = checked_of.find(anchor->current);
        if (found == checked_of.end()) return nullptr;
        if (walking) placed.emplace(step.host.log().size(), found->second);
        return found->second;
    };
    // While the engine reads the rows of event data sets into the list, its
    // messages about a row name that row; while it writes dummies, its
    // message about a utility file that failed names the output it failed.
    bool reading_rows = false;
    std::optional<DummiesWritten> writing;
    step.row = [&reading_rows, &noting_row] {
        if (noting_row) return *noting_row;
        return reading_rows ? host::row_being_read() : std::string();
    };
    host::set_utility_output([&writing] { return writing ? writing->failed_output() : std::string(); });
    // A datekey that names nothing, named by a row of an event data set: the
    // row check says so at the row's line, with the closest name, so the
    // engine's warning of it at no statement is held back until that check
    // has run, and then dropped when it said it. The engine's warnings of
    // such a name beyond the DEFINEs naming it come from rows too.
    std::vector<std::string> held_back;
    std::set<std::string, std::less<>> said_by_rows;
    std::map<std::string, std::size_t, std::less<>> kept_for_defines;
    step.keep = [&](int32_t catalogue, int32_t number, std::string_view text) {
        tell_type_note();
        if (catalogue != messages::kDatekeyEventUndefined.catalogue ||
            number != messages::kDatekeyEventUndefined.number || handled != nullptr)
            return true;
        const std::string name = undefined_datekey(text);
        if (walking) {
            const ParseAnchor* anchor = step.tree.anchor();
            const auto at = anchor != nullptr && anchor->current != nullptr ? checked_of.find(anchor->current)
                                                                             : checked_of.end();
            if (at != checked_of.end() && at->second->spec->keyword != "EVENTDA" &&
                at->second->spec->keyword != "DATEKEYDA")
                return true;
            held_back.emplace_back(text);
            return false;
        }
        if (!creating) return true;
        const auto defines = naming.find(name);
        if (defines != naming.end() && kept_for_defines[name]++ < defines->second.size()) return true;
        return said_by_rows.count(name) == 0;
    };
    // Rows of event data sets the data-set layer refuses while the engine
    // reads them: told as the engine tells a row, once the reading is done.
    std::optional<RefusedEventRows> refused_rows;
    struct Handling {
        StepContext& step;
        ~Handling() {
            step.handling = nullptr;
            step.row = nullptr;
            host::set_utility_output(nullptr);
            step.keep = nullptr;
        }
    } handling{step};
    const Statement* series_statement = nullptr;
    std::vector<const Statement*> shows;
    for (const Statement& s : all) {
        if (is(s, "SERIES")) {
            if (series_statement != nullptr) return fail(p, step, s.checked, "a step has one SERIES statement");
            series_statement = &s;
        }
        if (is(s, "SHOW")) shows.push_back(&s);
    }
    // Dummies, periods and SHOW columns are made over the series.
    for (const Statement& s : all)
        if (series_statement == nullptr &&
            (is(s, "EVENTDU") || is(s, "DATEKEYCA") || is(s, "DATEKEYLI") || is(s, "DATEKEYP") ||
             is(s, "SHOW")))
            return fail(p, step, s.checked, upper(s.checked->word) + " needs a SERIES statement in its step");
    Series series;
    if (series_statement != nullptr)
        if (std::string why = setup_series(*series_statement, &series); !why.empty())
            return fail(p, step, series_statement->checked, "SERIES: " + why);

    if (std::string why; const Statement* s = unmade_group(step.host, all, &why)) return fail(p, step, s->checked, why);

    // A DATA IN= data set without _NAME_ holds no events: said as for an
    // EVENTDS data set, at its statement; so is one of an EVENT step that
    // holds only rows the step passes over.
    for (const Statement& s : all) {
        if (!is(s, "EVENTDA") && !is(s, "DATEKEYDA")) continue;
        const OptionValue* in = option_given(*s.node, kOptName);
        void* handle = in != nullptr ? option_pointer_value(*in) : nullptr;
        std::string why = no_events_problem(handle);
        if (why.empty() && !datekey) why = datekey_rows_only(handle);
        if (why.empty()) continue;
        handled = s.checked;
        xpsprn("%s", ("WARNING: " + why + ".").c_str());
        handled = nullptr;
    }

    // A LOCALE= no row of the EVENTDS data sets has, where their rows carry
    // locales.
    std::optional<RowLocales> row_locales;
    for (const Statement& s : all)
        for (const Setting& setting : s.checked->settings) {
            if (setting.spec == nullptr || setting.spec->word != "LOCALE" || !setting.value) continue;
            if (!step.host.eventds()) break;
            if (!row_locales) row_locales.emplace(*step.host.eventds());
            const std::string unknown = row_locales->unknown(setting.value->text);
            if (unknown.empty()) continue;
            handled = s.checked;
            xpsprn("%s", ("NOTE: LOCALE=" + shown_word(setting.value->text) + " of " + upper(s.checked->word) +
                          unknown + "; the predefined holidays do not depend on a locale")
                             .c_str());
            handled = nullptr;
        }

    // The list and everything it holds go at the end of the step, whatever
    // ends it.
    auto held = std::make_shared<Held>();
    step.on_end.push_back([held] { held->end(); });
    if (ParseAnchor* anchor = step.tree.anchor()) anchor->current = nullptr;
    refused_rows.emplace();
    reading_rows = true;
    const std::size_t walk_start = step.host.log().size();
    walking = true;
    EventList* list = datekey ? ZTSDKParse(nullptr, nullptr) : ZTSEVParse(nullptr, nullptr);
    walking = false;
    held->list = list;
    if (list == nullptr) return fail(p, step, nullptr, "the event list cannot be made");
    // A KEY or a GROUP's predefined name the engine did not recognise: the
    // closest keyword, event or group.
    tell_type_note();
    reading_rows = false;
    // The host's warnings of the rows draw on the list's budget, as the engine's do.
    WarningBudget budget;
    budget.follow(list);
    refused_rows->tell(&budget);
    said_by_rows = report_event_rows(list, &budget);
    for (const std::string& text : held_back)
        if (said_by_rows.count(undefined_datekey(text)) == 0 && !budget.spent()) xpsprn("%s", text.c_str());
    // Each word is looked up once, and only so many: a step with many
    // unknown names costs no more than a few look-ups over the list.
    constexpr std::size_t kMostLookedUp = 64;
    std::map<std::string, std::optional<std::string>, std::less<>> looked_up;  // kind letter + word
    const auto note = [&](const CheckedStatement* at, char kind, const std::string& word) {
        const std::string key = kind + upper(word);
        auto found = looked_up.find(key);
        if (found == looked_up.end()) {
            if (looked_up.size() >= kMostLookedUp) return;
            found = looked_up
                        .emplace(key, kind == 'g'   ? closest_group(word, list)
                                      : kind == 'd' ? closest_datekey(word, list, datekey)
                                                    : closest_keyword(word, list))
                        .first;
        }
        if (!found->second) return;
        handled = at;
        xpsprn("%s", ("NOTE: " + shown_word(word) + did_you_mean(std::string_view(*found->second))).c_str());
        handled = nullptr;
    };
    const std::size_t walk_end = step.host.log().size();
    for (std::size_t i = walk_start; i < walk_end; ++i) {
        const host::LogRecord& r = step.host.log()[i];
        const auto at = placed.find(i);
        if (at == placed.end()) continue;
        const std::string_view keyword = at->second->spec->keyword;
        const bool key = (is_record(r, messages::kEventKeywordUnknown) && keyword == "EVENTK") ||
                         (is_record(r, messages::kDatekeyEventUndefined) && keyword == "DATEKEYK");
        const bool group = is_record(r, messages::kGroupUnknown) && (keyword == "EVENTG" || keyword == "DATEKEYG");
        if (!key && !group) continue;
        if (group) note(at->second, 'g', group_word(*at->second));
        else note(at->second, 'k', key_word(*at->second));
    }
    reading_rows = true;
    creating = true;
    ZTSEVCreateEvents(list, nullptr);
    creating = false;
    reading_rows = false;
    refused_rows->tell(&budget);
    refused_rows.reset();
    // A DATEKEYS= name that is no datekey: the closest datekey, at each
    // DEFINE that names it.
    std::set<std::string> undefined;
    for (std::size_t i = walk_end; i < step.host.log().size(); ++i)
        if (const host::LogRecord& r = step.host.log()[i]; is_record(r, messages::kDatekeyEventUndefined))
            undefined.insert(undefined_datekey(r.text));
    for (const Define& d : defines) {
        if (undefined.empty()) break;
        for (const std::string& word : d.words)
            if (undefined.count(upper(word)) != 0) note(d.at, 'd', word);
    }
    // A DEFINE without dates whose datekeys all name nothing gives no event:
    // said at its (last) DEFINE, and SHOW tells why there is no column.
    std::map<std::string, std::string, std::less<>> left_out;
    for (std::size_t k = 0; k < defines.size(); ++k) {
        const Define& d = defines[k];
        const std::string name = upper(d.name);
        int32_t status = 0;
        if (d.name.empty() || left_out.count(name) != 0 || ZTSEVFindEvent(list, d.name.c_str(), &status) != nullptr ||
            std::any_of(defines.begin() + static_cast<std::ptrdiff_t>(k) + 1, defines.end(),
                        [&name](const Define& later) { return upper(later.name) == name; }))
            continue;
        std::string nothing;
        for (const std::string& word : d.words)
            if (undefined.count(upper(word)) != 0) nothing += (nothing.empty() ? "" : ", ") + shown_word(word);
        if (nothing.empty()) continue;
        const std::string why = "as it has no dates of its own and its datekeys name nothing (" + nothing + ")";
        handled = d.at;
        xpsprn("%s", ("WARNING: " + shown_word(d.name) + " is left out of the step, " + why + ".").c_str());
        handled = nullptr;
        left_out.emplace(name, why);
    }

    std::vector<std::string> items;
    int32_t shown = 0;
    for (const EventItem* i = list->first; i != nullptr; i = i->next, ++shown)
        if (shown < 12)
            items.push_back(shown_word(std::string_view(i->name, static_cast<std::size_t>(std::clamp<int16_t>(i->name_length, 0, 32)))) +
                            "(" + class_word(i->event_class) + ")");
    if (shown > 12) items.push_back("...");
    std::fprintf(p.out, "%s: %s: %s\n", datekey ? "DATEKEY" : "EVENT",
                 counted(shown, datekey ? "datekey" : "event").c_str(), items.empty() ? "none" : joined(items).c_str());

    // Every column of a dummy output must be one the data set can hold.
    for (const Statement& s : all) {
        if (!(is(s, "EVENTDU") || is(s, "DATEKEYCA") || is(s, "DATEKEYLI"))) continue;
        const OptionValue* summary = option_given(*s.node, kOptValue);
        const std::string summary_name = summary != nullptr ? option_text(*summary) : "";
        for (const EventItem* i = list->first; i != nullptr; i = i->next) {
            if (i->event_class == kEvClassComplex || i->event_class == kEvClassPredefComp) continue;
            const std::string_view name(i->name, static_cast<std::size_t>(std::clamp<int16_t>(i->name_length, 0, 32)));
            if (std::string why = column_clash(name, series, summary_name); !why.empty())
                return fail(p, step, s.checked,
                            upper(s.checked->word) + ": the event " + shown_word(name) +
                                " cannot have a dummy column: " + why);
        }
    }

    CopiedVariables copies{static_cast<int32_t>(series.copies.size()), 0,
                           series.copies.empty() ? nullptr : series.copies.data()};
    ZTSEVdsout(list, &series.time_id, &series.description, copies);
    for (DataSetNode* node = list->data_output_chain; node != nullptr; node = node->next) ZTSEVPutEVData(list, node);
    if (auto why = write_problem(step.host, list->data_output_chain)) return failed_write(p, step, *why);
    // What was written is named once the runner has put all of it in place.
    std::string written;
    const auto name_written = [&](const char* what, const std::vector<std::string>& names) {
        if (!names.empty()) written += std::string("  ") + what + ": " + joined(names) + "\n";
    };
    const auto announce = [&] {
        step.once_written = [out = p.out, written] { std::fputs(written.c_str(), out); };
    };
    const auto events = outputs(list->data_output_chain);
    if (series_statement == nullptr) {
        name_written("event data", events);
        announce();
        return 0;
    }

    const auto dummies = outputs(list->dummy_output_chain);
    const auto periods = outputs(list->periods_chain);
    std::string interval;  // set with the first group: a guessed interval is fixed by then
    for (int64_t group = 1;; ++group) {
        handled = series_statement->checked;
        Span span;
        if (std::string why = make_span(series, group, &span); !why.empty())
            return fail(p, step, series_statement->checked, "SERIES: " + why);
        series.description.last_time_id = span.last_input;
        series.time_id.current = missing();
        const char units = series.handle != nullptr ? shown_units(series.id.attributes, series.interval.units)
                                                    : series.interval.units;
        if (group == 1) {
            interval = interval_name(series.interval, "");
            for (const Statement& s : all) {
                if (!(is(s, "EVENTDE") || is(s, "DATEKEYDE"))) continue;
                if (const std::string why = bare_numbers_outside(*s.checked, span.span.observations); !why.empty()) {
                    handled = s.checked;
                    xpsprn("%s", ("WARNING: " + why + ".").c_str());
                }
            }
            handled = series_statement->checked;
        }
        std::fprintf(p.out, "  series %s%s: %s %s from %s to %s\n",
                     series.handle != nullptr ? series.data_set.c_str() : "_TIMEID_",
                     series.by.empty() ? "" : (" BY group " + std::to_string(group)).c_str(),
                     counted(span.rows, "observation").c_str(),
                     interval.c_str(), time_text(span.time_ids.front(), units).c_str(),
                     time_text(span.time_ids.back(), units).c_str());
        // Each item's column is made once for the series and kept while an
        // output or a SHOW still needs it.
        events::ColumnReuse reuse(list, span.span);
        expect_columns(reuse, list, span.span, shows);
        if (list->periods_output_wanted != 0) {
            ZTSDKPutDKPer(list, &series.time_id, nullptr, span.span);
            if (auto why = write_problem(step.host, list->periods_chain)) return failed_write(p, step, *why);
        }
        if (list->dummy_output_wanted != 0) {
            DummySeriesRecord record{};
            record.span = span.span;
            record.series = series.description;
            const uint64_t utility_failures = host::utility_failures();
            const std::size_t logged = step.host.log().size();
            writing.emplace(list->dummy_output_chain);
            ZTSEVPutEVDum(list, &series.time_id, nullptr, nullptr, nullptr, nullptr, record);
            writing.reset();
            if (auto why = write_problem(step.host, list->dummy_output_chain, utility_failures, logged))
                return failed_write(p, step, *why);
        }
        for (const Statement* s : shows) {
            handled = s->checked;
            std::vector<ShownColumn> columns;
            if (std::string why = show_columns(*s->node, list, span.span, *held, left_out, &columns); !why.empty())
                return fail(p, step, s->checked, "SHOW: " + why);
            if (!columns.empty())
                print_columns(p.out, columns, span.time_ids, units,
                              series.handle != nullptr ? series.id.name : std::string("_TIMEID_"));
        }
        handled = nullptr;
        if (series.by.empty() || !host::next_by_group(series.handle)) break;
    }
    name_written("event data", events);
    name_written("dummies", dummies);
    name_written("periods", periods);
    announce();
    return 0;
}

}  // namespace

GrammarAction event_grammar_action() { return &ZTSEVCustom; }

void add_event_procedures(Registry& registry, std::FILE* out, std::FILE* messages) {
    const Printer p{out, messages};
    registry.add(Procedure{&event_procedure_spec(), [p](StepContext& step) { return run_events(p, step, false); },
                           &ZTSEVCustom});
    registry.add(Procedure{&datekey_procedure_spec(), [p](StepContext& step) { return run_events(p, step, true); },
                           &ZTSEVCustom});
}

}  // namespace kalends::jobs
