// Reading event data sets into event lists and DATEKEY rows into datekey
// lists: the date group of a row, its qualifiers and the passes over rows.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <limits>

#include "dataset_support.h"
#include "kalends/calendar_limits.h"
#include "kalends/events_dummies.h"
#include "kalends/interval_arith.h"
#include "kalends/interval_names.h"
#include "time_ids.h"

namespace kalends::events::datasets {

namespace {

// Status from compare_rows and ZTSEVCompQualBuf when two rows' qualifiers differ.
constexpr int32_t kDifferent = 20;
// Interval code that zintic sets up when a date row's interval text is given but does not parse.
constexpr int32_t kEvDayCode = 25;

// Two missing values count as equal. A missing value and a present one never do.
bool same_number(double a, double b) {
    if (is_missing(a) || is_missing(b)) return is_missing(a) && is_missing(b);
    return a == b;
}
template <size_t N>
bool same_text(const char (&a)[N], const char (&b)[N]) {
    // Compares the whole fixed-size fields, padding included, with both lengths N.
    return wzstcom(a, static_cast<int64_t>(N), b, static_cast<int64_t>(N)) == 0;
}

// An interval text of the row; false when it does not name an interval.
template <size_t N>
bool parse_interval(const char (&text)[N], IntervalDescriptor* out) {
    *out = IntervalDescriptor{};
    // Only the trimmed text is parsed. Empty text, a parse failure or a zero interval code all
    // leave out zeroed.
    const int64_t n = trimmed_length(text);
    if (n <= 0 || zintstr(text, static_cast<int32_t>(n), out) != 0 || out->code == 0) {
        *out = IntervalDescriptor{};
        return false;
    }
    return true;
}

double* allocate_values(MemoryPool* pool, int64_t count) {
    // Counts that are not positive, or whose byte size count*8 would overflow int64, give null
    // before any allocation.
    if (count <= 0 || count > std::numeric_limits<int64_t>::max() / 8) return nullptr;
    return static_cast<double*>(vmalcp_handler(pool, count * 8, kPoolArrayB));
}

// Dates of a row that make no definition: the row is skipped.
bool refused(int32_t status) {
    // kEvDatesDatekeyRow, kEvDatesNoMemory and kEvDatesNoPool are not in this set, so rows giving
    // those codes are not skipped through it.
    return status == kEvDatesEndBeforeStart || status == kEvDatesSeveralKinds || status == kEvDatesNoInterval ||
           status == kEvDatesTooMany;
}

// The date group of a row read into an array of the list's current pool,
// freed when it goes.
struct RowDates {
    // Reads the dates in the constructor and releases them in the destructor. Copying is deleted
    // because two copies would release the same array.
    EventList* list;
    int64_t count = 0;
    double* values = nullptr;
    int32_t kind = 0;
    int32_t code = 0;
    RowDates(EventList* l, const EventIOBuffer& row) : list(l) {
        // code is the status of ZTSEVGetEventdataDates. values stays null unless that call
        // allocated an array.
        code = ZTSEVGetEventdataDates(&row, &count, &values, &kind, list->current_pool);
    }
    ~RowDates() { model::release(list->current_pool, values); }
    RowDates(const RowDates&) = delete;
    RowDates& operator=(const RowDates&) = delete;
};

// A coded text that is given but names nothing is reported.
template <size_t N>
void report_unknown_text(EventList* list, const RowName& name, const char* variable, const char (&text)[N]) {
    // The trimmed length goes with the text, so the message shows the given text without its
    // trailing blanks.
    report(list, messages::kEventRowUnknownText, name.length, name.text, variable, trimmed_length(text), text);
}

// '.' or empty means not given, which is missing. DECAY and GROWTH map to their constants. Any
// other text is reported and also treated as not given.
double slope_of(EventList* list, const RowName& name, const char* variable, const EventText32& t) {
    if (is_dot_or_empty(t.text)) return missing();
    if (equals(t.text, "DECAY")) return kEvSlopeDecay;
    if (equals(t.text, "GROWTH")) return kEvSlopeGrowth;
    report_unknown_text(list, name, variable, t.text);
    return missing();
}

// The kind of a row's values; a row of datekeys gives dates.
int32_t kind_of(const EventIOBuffer& row) {
    // A start datetime wins. With neither a datetime nor an observation start, the row counts as
    // dates, which covers datekey rows that have no dates at all.
    if (!is_missing(row.start_dt)) return kEvKindDatetime;
    return is_missing(row.start_obs) ? kEvKindDate : kEvKindObs;
}

// The rows of a node, read into the list's input buffer. The date variables
// hold dates and the datetime variables datetimes whatever their columns'
// formats: a datetime-formatted value of _STARTDATE_ or _ENDDATE_ gives its
// day, a date-formatted value of _STARTDT_ or _ENDDT_ its midnight.
class Rows {
public:
    // Each date column's format kind is looked up once per Rows object, which means once per pass
    // over the data set.
    Rows(DataSetNode* node, EventIOBuffer& row) : node_(node), row_(row) {
        for (Column& c : columns_) c.format_kind = format_kind(c.name);
    }
    // The next row; a row the host refuses (it names the row's line) is
    // skipped by itself and reading goes on.
    bool next() {
        // Reading stops at the end of the data or on any reader status other than a refused row.
        while (!read_row(node_))
            if (node_->reader.status != kStatusRowRefused) return false;
        for (const Column& c : columns_) {
            // For example, a _STARTDATE_ column formatted as a datetime has its value turned into
            // a date by as_kind. A column whose format is neither date nor datetime is never
            // converted.
            double& x = row_.*c.field;
            if (is_missing(x) || c.format_kind == 0 || c.format_kind == c.kind) continue;
            x = model::as_kind(x, c.kind);
        }
        return true;
    }

private:
    struct Column {
        const char* name;
        double EventIOBuffer::*field;
        int32_t kind;
        int32_t format_kind;  // kEvKindDate, kEvKindDatetime or 0 for any other format
    };
    // The date kind of a variable's format.
    int32_t format_kind(const char* name) const {
        int32_t number = 0;
        VariableAttributes a{};
        // A variable that is absent, not numeric, or cannot be described counts as format kind 0,
        // so its values are left alone.
        if (xvfind(node_->reader.handle, name, static_cast<int64_t>(std::strlen(name)), &number, 0) != 0 ||
            number <= 0 || xvname(node_->reader.handle, number, &a) != 0 || a.type != kVariableNumeric)
            return 0;
        // The format length is clamped to the format field's size before zfmttype reads it.
        const int32_t kind = zfmttype(a.format, std::clamp<int32_t>(a.format_length, 0, sizeof a.format));
        return kind == kEvKindDate || kind == kEvKindDatetime ? kind : 0;
    }

    DataSetNode* node_;
    EventIOBuffer& row_;
    Column columns_[4] = {{"_STARTDATE_", &EventIOBuffer::start_date, kEvKindDate, 0},
                          {"_ENDDATE_", &EventIOBuffer::end_date, kEvKindDate, 0},
                          {"_STARTDT_", &EventIOBuffer::start_dt, kEvKindDatetime, 0},
                          {"_ENDDT_", &EventIOBuffer::end_dt, kEvKindDatetime, 0}};
};

// The row read before, whose name and locale tell whether a row adds to the
// same event.
struct PreviousRow {
    EventIOBuffer row{};
    RowName name{EventText32{}};
    // have stays false until the first keep, so the first row of a pass is never a repeat.
    bool have = false;
    void keep(const EventIOBuffer& r, const RowName& n) {
        row = r;
        name = n;
        have = true;
    }
    // Whether a row of name n continues the event of the row before.
    bool repeated_by(const EventIOBuffer& r, const RowName& n) const {
        // Names must match byte for byte over the name length, and locales over the whole field. A
        // row with the same name but another locale therefore starts a new event.
        return have && name.length == n.length &&
               std::memcmp(name.text, n.text, static_cast<size_t>(n.length)) == 0 &&
               std::memcmp(row.locale.text, r.locale.text, sizeof r.locale.text) == 0;
    }
};

// For example, missing becomes -1, meaning up to the edge, 3 stays 3, and -2 becomes missing,
// meaning not given.
double duration_of(double x) {
    if (is_missing(x)) return -1;  // to the edge
    return x >= 0 ? x : missing();
}

// A count or shift that is not a whole number is cut towards zero: said.
void report_not_whole(EventList* list, const RowName& name, const char* variable, double x) {
    // Only given, finite values that are not whole are reported. For example, 2.5 is reported as
    // cut to 2, and -0.5 as cut to 0.
    if (is_missing(x) || !std::isfinite(x) || std::trunc(x) == x) return;
    char given[32], cut[32];
    std::snprintf(given, sizeof given, "%.15g", x);
    std::snprintf(cut, sizeof cut, "%.15g", std::trunc(x) + 0.0);  // + 0.0: no -0
    report(list, messages::kEventRowNotWhole, variable, given, name.length, name.text, cut);
}

// A _CLASS_ that names no class: said with the closest class; its row is
// passed over.
void report_unknown_class(EventList* list, const EventIOBuffer& row, const RowName& name) {
    const int64_t n = trimmed_length(row.event_class.text);
    const char* near = closest_class(row.event_class.text, n);
    char suggestion[48] = "";
    // The suggestion is added only when closest_class finds a class. Otherwise the message gets an
    // empty text.
    if (near != nullptr) std::snprintf(suggestion, sizeof suggestion, " (did you mean %s?)", near);
    report(list, messages::kEventUnknownClass, name.length, name.text, n, row.event_class.text,
           static_cast<const char*>(suggestion));
}

}  // namespace

// Rows that continue one event must agree on every qualifier. Durations, value, shift and the tc
// parameter are compared as numbers, then the coded texts field by field. Any difference is
// reported and gives kDifferent. Dates, name and keyname are not compared.
int32_t compare_rows(EventList* list, const EventIOBuffer& a, const EventIOBuffer& b) {
    const bool numbers = same_number(a.dur_before, b.dur_before) && same_number(a.dur_after, b.dur_after) &&
                         same_number(a.value, b.value) && same_number(a.shift, b.shift) &&
                         same_number(a.tc_parm, b.tc_parm);
    // Texts are compared only when the numbers already agree.
    const bool texts = numbers && same_text(a.locale.text, b.locale.text) && same_text(a.label.text, b.label.text) &&
                       same_text(a.type.text, b.type.text) && same_text(a.event_class.text, b.event_class.text) &&
                       same_text(a.pulse.text, b.pulse.text) && same_text(a.rule.text, b.rule.text) &&
                       same_text(a.period.text, b.period.text) &&
                       same_text(a.slope_before.text, b.slope_before.text) &&
                       same_text(a.slope_after.text, b.slope_after.text);
    if (texts) return 0;
    report(list, messages::kEventRowQualifiersDiffer);
    return kDifferent;
}

// Only the end-before-start and conflicting-kind codes get a message here, worded by the row's
// kind of values. kEvDatesTooMany is logged by report_too_many, and other codes say nothing.
void report_dates(EventList* list, int32_t code, int32_t kind, const RowName& name) {
    if (code == kEvDatesEndBeforeStart) {
        if (kind == kEvKindDate) report(list, messages::kEventEndsBeforeStartDates, name.length, name.text);
        else if (kind == kEvKindDatetime) report(list, messages::kEventEndsBeforeStartDatetimes, name.length, name.text);
        else report(list, messages::kEventEndsBeforeStartObservations, name.length, name.text);
    } else if (code == kEvDatesSeveralKinds || code == kEvDatesNoInterval) {
        report(list, messages::kEventRowConflictingDates, name.length, name.text);
    }
}

// Logs, whatever the list's warning limit (as the host logs a row it
// cannot read), that the row just read is skipped: its dates would pass the
// bound `most`. The host names the row.
void report_too_many(const RowName& name, int64_t most) {
    // most is clamped to INT32_MAX for the message argument.
    log_message(messages::kEventRowTooManyValues, name.length, name.text,
                static_cast<int32_t>(std::min<int64_t>(most, INT32_MAX)));
}

namespace {

// Keeps the name of a skipped row and why, once for a run of rows of one
// name; when the pool has no room nothing is kept.
void keep_skipped(EventList* list, const RowName& name, int32_t status) {
    const Name key = Name::of(name.text, name.length);
    const SkippedRowName* newest = list->skipped_rows;
    // Only the newest entry is compared. For example, skips of A, A, B, A keep three entries: A,
    // then B, then A again.
    if (newest != nullptr && Name::of(newest->name, newest->name_length).same(key)) return;
    auto* node = static_cast<SkippedRowName*>(
        vmalcp_handler(list->creation_pool, sizeof(SkippedRowName), kPoolZeroFilled));
    if (node == nullptr) return;
    node->status = status;
    node->name_length = static_cast<int16_t>(key.length);
    vzmp(key.text, key.length, node->name, sizeof node->name);
    // New entries are pushed at the front, so skipped_rows runs newest first.
    node->next = list->skipped_rows;
    list->skipped_rows = node;
}

}  // namespace

// Adds the dates of one row. A first row creates the event with ZTSEVInitSimpleEvent. A repeated
// row adds its dates, or for a datekey row its datekey, to the event already made. Rows with too
// many values or refused dates are reported, kept with keep_skipped and give their status, and
// nothing is added for them.
int32_t add_row_dates(EventList* list, const EventIOBuffer& row, const RowName& name,
                      bool repeated, int32_t event_class) {
    const RowDates dates(list, row);
    // take_values counts the row's values against the list's budget. A row that passes either the
    // per-row bound or the list's bound is reported with the bound it broke.
    if (dates.code == kEvDatesTooMany || (dates.code == 0 && !model::take_values(list, dates.count))) {
        report_too_many(name, dates.code == kEvDatesTooMany ? model::kMostEventValues
                                                          : model::most_list_values(list));
        keep_skipped(list, name, kEvDatesTooMany);
        return kEvDatesTooMany;
    }
    if (refused(dates.code)) {
        // The row is skipped by itself.
        report_dates(list, dates.code, dates.kind, name);
        keep_skipped(list, name, dates.code);
        return dates.code;
    }
    const DatekeyName key = keyname_of(row.keyname);
    if (repeated) {
        if (dates.code == kEvDatesDatekeyRow) {
            // A repeated datekey row with no datekey adds nothing, and an unknown datekey is not
            // an error for it.
            if (model::no_datekey(key)) return 0;
            const int32_t status = ZTSEVAddDatekeyToEvent(list, name.text, &key, 2);
            return status == kEvUnknownDatekey ? 0 : status;
        }
        // Errors such as kEvDatesNoMemory pass through, and a repeated row with no values adds
        // nothing.
        if (dates.code != 0 || dates.count <= 0) return dates.code;
        return ZTSEVAddDatesToEvent(list, nullptr, name.text, dates.values, dates.count, dates.kind, 2);
    }
    // Only a successful read with values hands its array on. Otherwise the event is made without
    // dates, as for a datekey row. The array is released when dates goes out of scope, after the
    // call has returned.
    const bool with_values = dates.code == 0 && dates.count > 0 && dates.values != nullptr;
    const int32_t status =
        ZTSEVInitSimpleEvent(list, nullptr, name.text, with_values ? dates.values : nullptr,
                             with_values ? dates.count : 0, dates.kind, key, 0);
    // A datekey row's event gets its class set only after it has been made successfully.
    if (status == 0 && event_class == kEvClassDatekey) {
        int32_t occurrence = 0, found = 0;
        if (EventItem* item = ZTSEVFindEventDup(list, name.text, &occurrence, &found)) item->event_class = kEvClassDatekey;
    }
    return status;
}

// Applies the first row's qualifiers to the event just made. Numeric and coded qualifiers go
// through a QualifierList handed to ZTSEVSetQualifierList. Locale, label, pulse and period are
// written straight into the found item. Unknown codes and bad intervals are reported but do not
// stop the rest. datekey selects the datekey wording of the pulse and period messages.
void set_row_qualifiers(EventList* list, const EventIOBuffer& row, const RowName& name, bool datekey) {
    QualifierList q;
    ZTSEVInitQualList(&q);
    q.value = row.value;
    q.tc = row.tc_parm;
    q.shift = row.shift;
    // A coded text left empty, as a CSV leaves a cell, is not given, as ".".
    if (!is_dot_or_empty(row.type.text)) {
        q.type = ZTSEVTypeStr2Flag(row.type.text, trimmed_length(row.type.text));
        // An unknown type comes back missing and is reported. The missing value still goes into q.
        if (is_missing(q.type)) report_unknown_text(list, name, "_TYPE_", row.type.text);
    }
    q.before = duration_of(row.dur_before);
    q.after = duration_of(row.dur_after);
    report_not_whole(list, name, "_SHIFT_", row.shift);
    // A count below 0 is not given (said by the data set's row check).
    if (!is_missing(q.before)) report_not_whole(list, name, "_DUR_BEFORE_", row.dur_before);
    if (!is_missing(q.after)) report_not_whole(list, name, "_DUR_AFTER_", row.dur_after);
    q.slope_before = slope_of(list, name, "_SLOPE_BEF_", row.slope_before);
    q.slope_after = slope_of(list, name, "_SLOPE_AFT_", row.slope_after);
    if (!is_dot_or_empty(row.rule.text)) {
        q.rule = ZTSEVId_RULE_(&row);
        if (is_missing(q.rule)) report_unknown_text(list, name, "_RULE_", row.rule.text);
    }
    int32_t occurrence = 0, status = 0;
    EventItem* item = ZTSEVFindEventDup(list, name.text, &occurrence, &status);
    // A name that is not found returns here, before ZTSEVSetQualifierList, so none of the
    // qualifiers built above are applied.
    if (item == nullptr) return;
    // Only '.' means not given, so an empty locale is still copied, with length 0. The item's own
    // copy and its given record both take whole-field copies with the trimmed length.
    if (!is_dot(row.locale.text)) {
        const int64_t n = trimmed_length(row.locale.text);
        std::memcpy(item->locale, row.locale.text, sizeof item->locale);
        item->locale_length = static_cast<int16_t>(n);
        item->given.locale_flag = 1;
        item->given.locale_length = static_cast<int16_t>(n);
        std::memcpy(item->given.locale, row.locale.text, sizeof item->given.locale);
    }
    if (!is_dot(row.label.text)) {
        const int64_t n = trimmed_length(row.label.text);
        // The copy is one byte larger than kEvLabelRoom and comes from the item's pool. The item
        // and its given record share this one copy.
        auto* copy = static_cast<char*>(model::allocate(item->item_pool, kEvLabelRoom + 1));
        std::memcpy(copy, row.label.text, kEvLabelRoom);
        item->label_present = 1;
        item->given.label_flag = 1;
        item->given.label_length = static_cast<int32_t>(n);
        item->given.label_text = copy;
        item->label_length = static_cast<int32_t>(n);
        item->label_text = copy;
    }
    if (!is_dot(row.pulse.text)) {
        item->given.pulse_flag = 1;
        // The flag is set before parsing and cleared on failure, leaving the zeroed pulse in
        // place.
        if (!parse_interval(row.pulse.text, &item->given.pulse)) {
            item->given.pulse_flag = 0;
            if (datekey) report(list, messages::kDatekeyBadPulse, name.length, name.text);
            else report(list, messages::kEventBadPulse, name.length, name.text);
        }
    }
    // An empty _PERIOD_, as a CSV leaves a cell, is not given.
    const bool period_given = !is_dot_or_empty(row.period.text);
    bool bad_period = false;
    if (period_given) {
        item->given.period_flag = 1;
        // A period is also bad when it is finer than the row's values, judged by kind_of.
        bad_period = !parse_interval(row.period.text, &item->given.period) ||
                     model::period_finer_than_dates(item->given.period, kind_of(row));
    }
    ZTSEVSetQualifierList(list, name.text, q);
    // The width check on the given record runs only after the qualifiers have been set. A bad
    // period stays in given.period, but its flag is cleared.
    if (bad_period || (period_given && model::period_window_too_wide(item->given))) {
        item->given.period_flag = 0;
        if (datekey) report(list, messages::kDatekeyBadPeriod, name.length, name.text);
        else report(list, messages::kEventBadPeriod, name.length, name.text);
    }
}

}  // namespace kalends::events::datasets

using namespace kalends;
using namespace kalends::events::datasets;

extern "C" {

int32_t ZTSEVCompQualBuf(const EventIOBuffer* a, const EventIOBuffer* b) {
    // Two nulls are equal and a single null differs. No list is passed to compare_rows from here.
    if (a == nullptr || b == nullptr) return a == b ? 0 : kDifferent;
    return compare_rows(nullptr, *a, *b);
}

// Works out a row's kind of values and expands its range into time ids allocated in pool. Only one
// of dates, datetimes or observations may be given, with no interval text of another kind. A row
// with no start of any kind is a datekey row, and any other mix gives kEvDatesSeveralKinds. All
// outputs are reset before any return, and null output pointers are redirected to locals.
int32_t ZTSEVGetEventdataDates(const EventIOBuffer* row, int64_t* count, double** values, int32_t* kind,
                               MemoryPool* pool) {
    int64_t n_ignored = 0;
    double* v_ignored = nullptr;
    int32_t k_ignored = 0;
    if (count == nullptr) count = &n_ignored;
    if (values == nullptr) values = &v_ignored;
    if (kind == nullptr) kind = &k_ignored;
    *count = 0;
    *values = nullptr;
    *kind = 0;
    if (pool == nullptr || row == nullptr) return kEvDatesNoPool;
    const EventIOBuffer& r = *row;
    const bool no_dates = is_missing(r.start_date) && is_missing(r.end_date);
    const bool no_datetimes = is_missing(r.start_dt) && is_missing(r.end_dt);
    const bool no_obs = is_missing(r.start_obs) && is_missing(r.end_obs) && is_missing(r.obs_interval);
    double start = 0, end = 0;
    bool has_interval = false;
    IntervalDescriptor interval{};
    if (!is_missing(r.start_date) && no_datetimes && no_obs && is_dot_or_empty(r.dt_interval.text)) {
        *kind = kEvKindDate;
        start = r.start_date;
        end = r.end_date;
        // A '.' interval means none, so a date range with it is refused with kEvDatesNoInterval.
        // Any other text that does not parse falls back to the interval with code kEvDayCode.
        has_interval = !is_dot(r.date_interval.text);
        if (has_interval && !parse_interval(r.date_interval.text, &interval)) zintic(kEvDayCode, &interval);
    } else if (!is_missing(r.start_dt) && no_dates && no_obs && is_dot_or_empty(r.date_interval.text)) {
        *kind = kEvKindDatetime;
        start = r.start_dt;
        end = r.end_dt;
        has_interval = !is_dot(r.dt_interval.text);
        // Datetime rows fall back the same way, to DTDAY.
        if (has_interval && !parse_interval(r.dt_interval.text, &interval)) {
            const char dtday[] = "DTDAY";
            zintstr(dtday, 5, &interval);
        }
    } else if (!is_missing(r.start_obs) && no_dates && no_datetimes && is_dot_or_empty(r.date_interval.text) &&
               is_dot_or_empty(r.dt_interval.text)) {
        *kind = kEvKindObs;
        start = r.start_obs;
        end = r.end_obs;
        // A missing observation interval, or one below 1, means none. Otherwise it is named by
        // text, so for example 3 gives OBS3. A text the parser rejects also means none.
        has_interval = !is_missing(r.obs_interval) && r.obs_interval >= 1;
        if (has_interval) {
            char name[32];
            const int n = std::snprintf(name, sizeof name, "OBS%d", trunc32(r.obs_interval));
            if (n <= 0 || zintstr(name, n, &interval) != 0 || interval.code == 0) has_interval = false;
        }
    } else if (is_missing(r.start_date) && is_missing(r.start_dt) && is_missing(r.start_obs)) {
        return kEvDatesDatekeyRow;
    } else {
        return kEvDatesSeveralKinds;
    }
    // A missing end gives a single value, the start, with or without an interval.
    if (is_missing(end)) {
        double* one = allocate_values(pool, 1);
        if (one == nullptr) return kEvDatesNoMemory;
        one[0] = start;
        *values = one;
        *count = 1;
        return 0;
    }
    if (end < start) return kEvDatesEndBeforeStart;
    // A range needs an interval. It is expanded with alignment S.
    if (!has_interval) return kEvDatesNoInterval;
    int32_t status = 0;
    *values = ZTSEVMakeTimeids(&interval, "S", count, pool, &status, start, end);
    return status;
}

// Lists the time ids of interval from start to end. zintck2 counts the intervals between them,
// giving k + 1 slots. With alignment S, s or none, aligned_time_ids fills the array and may return
// fewer values. Other alignments step with zintnx4 and stop at the first missing value or the
// first one past end.
double* ZTSEVMakeTimeids(const IntervalDescriptor* interval, const char* alignment, int64_t* count,
                         MemoryPool* pool, int32_t* status, double start, double end) {
    int64_t n_ignored = 0;
    int32_t s_ignored = 0;
    if (count == nullptr) count = &n_ignored;
    if (status == nullptr) status = &s_ignored;
    *count = 0;
    *status = 0;
    if (pool == nullptr) {
        *status = kEvDatesNoPool;
        return nullptr;
    }
    // A null interval, or a missing or negative count, returns null with status 0.
    if (interval == nullptr) return nullptr;
    const bool same = alignment == nullptr || alignment[0] == 'S' || alignment[0] == 's';
    const double k = zintck2(interval, start, end);
    if (is_missing(k) || k < 0) return nullptr;
    // For example, k equal to kMostEventValues is refused, while k one less gives exactly
    // kMostEventValues values.
    if (k >= static_cast<double>(model::kMostEventValues)) {
        *status = kEvDatesTooMany;
        return nullptr;
    }
    int64_t n = trunc64(k) + 1;
    double* values = allocate_values(pool, n);
    if (values == nullptr) {
        *status = kEvDatesNoMemory;
        return nullptr;
    }
    if (same) {
        n = kalends::events::aligned_time_ids(*interval, start, end, values, n);
    } else {
        int64_t kept = 0;
        for (int64_t i = 0; i < n; ++i) {
            const double v = zintnx4(interval, alignment, start, static_cast<double>(i));
            if (is_missing(v) || v > end) break;
            values[kept++] = v;
        }
        n = kept;
    }
    *count = n;
    return values;
}

// Reads an event data set in three passes over its rows. Pass 1 makes simple, unclassed and
// predefined events, pass 2 combinations, and pass 3 complex events. Members added in later passes
// can then name events made in earlier ones. record_read runs only after all three passes, and
// nothing happens when first_read refuses the node.
void ZTSEVGetEVData(EventList* list, DataSetNode* node) {
    if (list == nullptr || node == nullptr || node->reader.handle == nullptr) return;
    int32_t slot = -1;
    if (!first_read(node, list, &slot)) return;
    EventIOBuffer& row = list->input_buffer;
    ZTSEVInitBuf(&row);
    for (int32_t pass = 1; pass <= 3; ++pass) {
        // Each pass rewinds and starts with no previous row, so repeats are judged within a pass.
        rewind(node);
        PreviousRow previous;
        Rows rows(node, row);
        while (rows.next()) {
            ZTSEVLeftJustBuf(&row);
            const int32_t event_class = ZTSEVId_CLASS_(&row);
            const RowName name(row.name);
            int32_t status = 0;
            if (name.empty()) {
                // Skipped, yet it ends the rows of the event before it.
                if (pass != 2) report(list, messages::kEventRowBlankName);
                previous.keep(row, name);
                continue;
            }
            // A row of unknown class is reported once, in pass 1, and no pass handles it.
            if (event_class == -1 && pass == 1) report_unknown_class(list, row, name);
            const bool handled = (pass == 1 && (event_class == kEvClassNone || event_class == kEvClassSimple ||
                                                event_class == kEvClassPredef || event_class == kEvClassPredefComp)) ||
                                 (pass == 2 && event_class == kEvClassComb) ||
                                 (pass == 3 && event_class == kEvClassComplex);
            if (handled) {
                const bool repeated = previous.repeated_by(row, name);
                const DatekeyName key = keyname_of(row.keyname);
                if (!repeated) {
                    switch (event_class) {
                        case kEvClassPredef:
                        case kEvClassPredefComp:
                            status = ZTSEVInitPredefEvent(list, nullptr, name.text, 0, key);
                            // A predefined composite event is made as predefined first, then its
                            // class is changed.
                            if (status == 0 && event_class == kEvClassPredefComp) {
                                int32_t occurrence = 0, found = 0;
                                if (EventItem* item = ZTSEVFindEventDup(list, name.text, &occurrence, &found))
                                    model::set_class(list, item, kEvClassPredefComp);
                            }
                            break;
                        case kEvClassComb:
                            status = ZTSEVInitCombEvent(list, nullptr, name.text, 0, key);
                            break;
                        case kEvClassComplex:
                            status = ZTSEVInitCompEvent(list, nullptr, name.text, 0, key);
                            break;
                        default:
                            status = add_row_dates(list, row, name, false, kEvClassSimple);
                            break;
                    }
                    // Qualifiers come only from the row that created the event, and only when
                    // creation succeeded.
                    if (status == 0) set_row_qualifiers(list, row, name, false);
                } else {
                    // For predefined classes this status stands. For the other classes it is
                    // replaced by the add below.
                    status = compare_rows(list, previous.row, row);
                    if (event_class == kEvClassNone || event_class == kEvClassSimple) {
                        status = add_row_dates(list, row, name, true, kEvClassSimple);
                    } else if (event_class == kEvClassComb || event_class == kEvClassComplex) {
                        int32_t occurrence = 0, found = 0;
                        EventItem* item = ZTSEVFindEventDup(list, name.text, &occurrence, &found);
                        const RowName member(row.keyname);
                        // A repeated combination or complex row names a member in its keyname. A
                        // blank or '.' keyname, or an event that cannot be found, leaves the
                        // compared status. Combination members use the tolerant keyword mode,
                        // while complex members must be known by name.
                        status = item == nullptr || member.empty() || is_dot(row.keyname.text)
                                     ? status
                                     : ZTSEVAddEventName(list, &item->members, member.text,
                                                         event_class == kEvClassComb ? kEvAddKeywordTolerant
                                                                                     : kEvAddNamed);
                    }
                }
            }
            // A row that failed does not become the previous row, so the next row with its name is
            // treated as a first row. Rows of classes that this pass does not handle keep status
            // 0, so they still become the previous row and end the run of the event before them.
            if (status == 0) previous.keep(row, name);
        }
    }
    record_read(node, list, slot);
}

// Reads a DATEKEY data set in one filtered pass. Only datekey rows and unclassed rows are taken,
// and an unclassed row is treated as a datekey.
void ZTSDKGetDKData(EventList* list, DataSetNode* node) {
    if (list == nullptr || node == nullptr || node->reader.handle == nullptr) return;
    int32_t slot = -1;
    if (!first_read(node, list, &slot)) return;
    const int32_t classes[] = {kEvClassDatekey, kEvClassNone};
    ZTSEVGetDSFilter(list, node, classes, 2, kEvClassDatekey);
    record_read(node, list, slot);
}

// One pass accepts rows of the listed classes and, when the list has a locale, only rows of that
// locale, or '.' rows unless strict_locale is set. Accepted rows whose class ends up as
// kEvClassDatekey are read by ZTSDKGetDKRecord. Other accepted classes are only tracked for
// repeats.
void ZTSEVGetDSFilter(EventList* list, DataSetNode* node, const int32_t* classes, int32_t class_count,
                      int32_t blank_class) {
    if (list == nullptr || node == nullptr || node->reader.handle == nullptr) return;
    EventIOBuffer& row = list->input_buffer;
    ZTSEVInitBuf(&row);
    rewind(node);
    // A locale of '.' or an empty one means no locale filter.
    const bool filter = list->locale_given != 0 && list->locale_length > 0 &&
                        !(list->locale_length == 1 && list->locale[0] == '.');
    PreviousRow previous;
    Rows rows(node, row);
    while (rows.next()) {
        ZTSEVLeftJustBuf(&row);
        const RowName name(row.name);
        if (name.empty()) {
            // Skipped, yet it ends the rows of the event before it.
            report(list, messages::kEventRowBlankName);
            previous.keep(row, name);
            continue;
        }
        int32_t event_class = ZTSEVId_CLASS_(&row);
        if (event_class == -1) report_unknown_class(list, row, name);
        bool accepted = false;
        for (int32_t i = 0; i < class_count && classes != nullptr; ++i) accepted |= classes[i] == event_class;
        if (accepted && filter) {
            const int64_t n = trimmed_length(row.locale.text);
            // The lengths must match exactly before n bytes are compared.
            const bool same_locale = n == list->locale_length && wzbcup(row.locale.text, list->locale, n) == 0;
            accepted = same_locale || (is_dot(row.locale.text) && list->strict_locale == 0);
        }
        int32_t compared = 0;
        if (accepted) {
            if (event_class == kEvClassNone) event_class = blank_class;
            const bool repeated = previous.repeated_by(row, name);
            if (repeated) compared = compare_rows(list, previous.row, row);
            // A row whose dates are refused is skipped by itself.
            if (event_class == kEvClassDatekey && refused(ZTSDKGetDKRecord(list, node, repeated ? 1 : 0))) continue;
            // A repeated datekey row whose qualifiers differ has already been added above, but it
            // does not become the previous row.
            if (compared != 0) continue;
        }
        // Rejected rows still become the previous row, which ends the run of the event before
        // them.
        previous.keep(row, name);
    }
}

// Adds the row in the list's input buffer as a datekey event through add_row_dates. Qualifiers are
// set only for a first row that succeeded. A blank name gives kEvNotFound.
int32_t ZTSDKGetDKRecord(EventList* list, DataSetNode* /*node*/, int32_t repeated) {
    if (list == nullptr) return kEvNoList;
    const EventIOBuffer& row = list->input_buffer;
    const RowName name(row.name);
    if (name.empty()) return kEvNotFound;
    const int32_t status = add_row_dates(list, row, name, repeated != 0, kEvClassDatekey);
    if (repeated == 0 && status == 0) set_row_qualifiers(list, row, name, true);
    return status;
}

}  // extern "C"
