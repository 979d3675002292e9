// Writing event data sets: the output variables of an event data output,
// the columns that carry nothing, and the rows of every item.
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "dataset_support.h"
#include "kalends/events/writers.h"
#include "kalends/events_dummies.h"
#include "kalends/interval_fit.h"
#include "kalends/interval_names.h"
#include "kalends/timeid.h"

namespace kalends::events::datasets {

namespace {

// Equals the number of Var enumerators and kColumns rows. Drop arrays are sized and indexed by it.
constexpr int32_t kVariableCount = 25;
constexpr int32_t kIntervalRoom = 32;  // interval names as wide as their column

// The variables of an event data set in the order they are defined.
enum Var : int32_t {
    // These values index kColumns and the drop arrays, so their order must stay the same as the
    // rows of kColumns.
    kLocale, kName, kClass, kKeyname, kStartDate, kEndDate, kDateInterval, kStartDt, kEndDt, kDtInterval,
    kStartObs, kEndObs, kObsInterval, kType, kValue, kPulse, kDurBefore, kDurAfter, kSlopeBefore,
    kSlopeAfter, kShift, kTcParm, kRule, kPeriod, kLabel,
};

// One output variable. ZTSEVoutevds defines width 8 as numeric and any other width as character.
struct OutputColumn {
    const char* name;
    int32_t label;       // catalogue 883 number
    size_t offset;       // of the value (texts: their characters) in EventIOBuffer
    int32_t width;       // 8 numbers, 32 or 256 texts
    const char* format;
    int16_t format_width;
};
// Text columns point at the characters inside the EventText32 field, not at the field's start.
#define KALENDS_TEXT(var, label, field) {var, label, offsetof(EventIOBuffer, field) + offsetof(EventText32, text), 32, nullptr, 0}
#define KALENDS_NUMBER(var, label, field, format, width) {var, label, offsetof(EventIOBuffer, field), 8, format, width}
// _LABEL_ is written out by hand because its text field is the 256-wide EventText256.
const OutputColumn kColumns[kVariableCount] = {
    KALENDS_TEXT("_LOCALE_", 434, locale),
    KALENDS_TEXT("_NAME_", 410, name),
    KALENDS_TEXT("_CLASS_", 427, event_class),
    KALENDS_TEXT("_KEYNAME_", 428, keyname),
    KALENDS_NUMBER("_STARTDATE_", 411, start_date, "DATE", 9),
    KALENDS_NUMBER("_ENDDATE_", 412, end_date, "DATE", 9),
    KALENDS_TEXT("_DATEINTRVL_", 413, date_interval),
    KALENDS_NUMBER("_STARTDT_", 414, start_dt, "DATETIME", 0),
    KALENDS_NUMBER("_ENDDT_", 415, end_dt, "DATETIME", 0),
    KALENDS_TEXT("_DTINTRVL_", 416, dt_interval),
    KALENDS_NUMBER("_STARTOBS_", 417, start_obs, nullptr, 0),
    KALENDS_NUMBER("_ENDOBS_", 418, end_obs, nullptr, 0),
    KALENDS_NUMBER("_OBSINTRVL_", 419, obs_interval, nullptr, 0),
    KALENDS_TEXT("_TYPE_", 420, type),
    KALENDS_NUMBER("_VALUE_", 421, value, nullptr, 0),
    KALENDS_TEXT("_PULSE_", 422, pulse),
    KALENDS_NUMBER("_DUR_BEFORE_", 423, dur_before, nullptr, 0),
    KALENDS_NUMBER("_DUR_AFTER_", 424, dur_after, nullptr, 0),
    KALENDS_TEXT("_SLOPE_BEF_", 432, slope_before),
    KALENDS_TEXT("_SLOPE_AFT_", 433, slope_after),
    KALENDS_NUMBER("_SHIFT_", 430, shift, nullptr, 0),
    KALENDS_NUMBER("_TCPARM_", 425, tc_parm, nullptr, 0),
    KALENDS_TEXT("_RULE_", 426, rule),
    KALENDS_TEXT("_PERIOD_", 429, period),
    {"_LABEL_", 431, offsetof(EventIOBuffer, label) + offsetof(EventText256, text), 256, nullptr, 0},
};
#undef KALENDS_TEXT
#undef KALENDS_NUMBER

// ZTSEVType2Outbuf indexes this table with the type minus one for types from kEvTypePoint through
// kEvTypeLog, so the entries must follow that numbering.
constexpr const char* kTypeTexts[] = {"POINT", "LS",     "RAMP",  "TR",      "TC",
                                      "LINEAR", "QUAD", "CUBIC", "INVERSE", "LOG"};

// The classes whose rows carry no qualifier values. ZTSEVCheckMissDataOut ignores their qualifiers
// when it decides which columns to keep.
bool without_column(int32_t event_class) {
    return event_class == kEvClassComb || event_class == kEvClassComplex || event_class == kEvClassPredefComp;
}

int32_t group_kind(const EventItem* item, int64_t first) {
    // The kind is the value's date_kinds entry divided by kEvKindScale and floored. An entry of
    // 2.5 times the scale gives kind 2.
    return static_cast<int32_t>(std::floor(item->date_kinds[first] / kEvKindScale));
}

// The name of an interval into a text field ("." when it has none).
void put_interval(EventText32& field, const IntervalDescriptor& d) {
    char name[kIntervalRoom + 1];
    // The buffer holds one character more than the room. `room` goes in as the buffer size, and
    // after a successful zinti2s its new value is used as the text length.
    int32_t room = kIntervalRoom + 1;
    // A code of 0 means no interval, and a failed conversion is written the same way as ".".
    if (d.code == 0 || zinti2s(name, &room, &d) != 0) {
        set_text(field, ".");
        return;
    }
    set_text(field, name, room);
}

double zero_duration() {
    const ControlBlock* cb = v_global_gcb_anchor;
    if (cb == nullptr || cb->session == nullptr) return missing();
    double x = 0;
    // Copies the double out of the session bytes, which does not depend on how that offset is
    // aligned. Without an anchor or session the result is missing.
    std::memcpy(&x, cb->session + kSessionZeroDuration, sizeof x);
    return x;
}

const char* slope_text(int32_t code) {
    return code == kEvSlopeDecay ? "DECAY" : code == kEvSlopeGrowth ? "GROWTH" : ".";
}

// The interval a group of n values of a kind is written with: the interval
// fitted to them, as the reader parses its written form back, and only when
// stepping by it from the first value gives the group again.
bool regular_group(EventList* list, int32_t kind, const double* v, int64_t n, IntervalDescriptor* written) {
    const char* units = kind == kEvKindDate ? "d" : kind == kEvKindDatetime ? "s" : "o";
    IntervalDescriptor fitted{};
    IntervalGuessInfo info{};
    bool fits = false;
    // With more than two values the interval is guessed from the whole vector. With two values, or
    // when guessing fails, it is fitted from the first two values in the kind's units.
    if (n > 2) fits = zintdgv(v, n, &fitted, &info) == 0 && fitted.code != 0;
    if (!fits) fits = zintfit(units, &fitted, &info, v[0], v[1]) == 0 && fitted.code != 0;
    if (!fits) return false;
    *written = IntervalDescriptor{};
    if (kind == kEvKindObs) {
        char name[24];
        // Observation intervals are rebuilt from the multiplier, so a multiplier of 3 is parsed as
        // "OBS3". Other intervals go round trip through their written name, so the check below
        // uses what a reader would parse.
        const int k = std::snprintf(name, sizeof name, "OBS%d", fitted.multiplier);
        if (k <= 0 || zintstr(name, k, written) != 0) return false;
    } else {
        char name[kIntervalRoom + 1];
        int32_t room = kIntervalRoom + 1;
        if (zinti2s(name, &room, &fitted) != 0 || zintstr(name, room, written) != 0 || written->code == 0)
            return false;
    }
    int64_t count = 0;
    int32_t status = 0;
    // Regenerates the ids from the first to the last value with the written interval and compares
    // them exactly. Monthly dates with one month absent would regenerate n+1 ids, so the group is
    // not treated as regular.
    double* again = ZTSEVMakeTimeids(written, "S", &count, list->current_pool, &status, v[0], v[n - 1]);
    bool same = again != nullptr && count == n;
    for (int64_t i = 0; same && i < n; ++i) same = again[i] == v[i];
    // Released after the comparison whatever its result.
    model::release(list->current_pool, again);
    return same;
}

// The date fields of one value (n 1) or a regular range.
void put_dates(EventIOBuffer& b, int32_t kind, double first, double last, const IntervalDescriptor* interval) {
    // Clears every date field first, so dates of another kind from an earlier row do not carry
    // into this one.
    ZTSEVClearIOBUFDates(&b);
    double* start = kind == kEvKindDate ? &b.start_date : kind == kEvKindDatetime ? &b.start_dt : &b.start_obs;
    double* end = kind == kEvKindDate ? &b.end_date : kind == kEvKindDatetime ? &b.end_dt : &b.end_obs;
    *start = first;
    // A single value sets only its start field and leaves the end and interval empty.
    if (interval == nullptr) return;
    *end = last;
    if (kind == kEvKindDate) put_interval(b.date_interval, *interval);
    else if (kind == kEvKindDatetime) put_interval(b.dt_interval, *interval);
    else b.obs_interval = interval->multiplier;
}

// Rows of the date groups of an item: a regular group as one range, any
// other group as its individual values, so the rows read back as the same
// dates.
void put_date_rows(EventList* list, DataSetNode* node, const EventItem* item) {
    EventIOBuffer& b = list->output_buffer;
    // Clears any datekey name left in the shared buffer by the rows written just before.
    set_text(b.keyname, ".");
    int64_t first = 0;
    for (int64_t g = 0; g < item->group_count; ++g) {
        const int64_t n = item->group_sizes[g];
        // Stops at an empty group or at one that would read past date_count, so `dates` is never
        // indexed beyond its count.
        if (n <= 0 || first + n > item->date_count) break;
        const double* v = item->dates + first;
        const int32_t kind = group_kind(item, first);
        IntervalDescriptor interval{};
        // A regular group of three dates gives one row with start, end and interval. An irregular
        // one gives three rows, each row using the kind of its own value.
        if (n >= 2 && regular_group(list, kind, v, n, &interval)) {
            put_dates(b, kind, v[0], v[n - 1], &interval);
            put_row(node);
        } else {
            for (int64_t i = 0; i < n; ++i) {
                put_dates(b, group_kind(item, first + i), v[i], v[i], nullptr);
                put_row(node);
            }
        }
        first += n;
    }
}

// The qualifier fields of SIMPLE, DATEKEY and PREDEF rows.
void put_qualifiers(EventList* list, const EventItem* item) {
    EventIOBuffer& b = list->output_buffer;
    const EventQualifiers& e = item->effective;
    ZTSEVType2Outbuf(list, item);
    b.value = e.value;
    // The pulse is written only when it was given explicitly and has an interval code.
    if (item->given.pulse_flag != 0 && e.pulse.code != 0) put_interval(b.pulse, e.pulse);
    else set_text(b.pulse, ".");
    ZTSEVDurSlope2Outbuf(list, item);
    b.shift = static_cast<double>(e.shift);
    b.tc_parm = e.tc;
    // The rule characters are written straight into the field, and the returned count becomes its
    // length.
    b.rule.length = static_cast<int16_t>(ZTSEVRuleFlag2Char(e.rule, b.rule.text));
    if (item->given.period_flag != 0 && e.period.code != 0) put_interval(b.period, e.period);
    else set_text(b.period, ".");
    // Clears the dates set by earlier rows. put_date_rows sets the dates later for SIMPLE and
    // DATEKEY items.
    ZTSEVClearIOBUFDates(&b);
}

// The fields of a COMB, COMPLEX or PREDEFCOMP row.
void put_member_fields(EventList* list, const EventItem* item) {
    EventIOBuffer& b = list->output_buffer;
    // Combination rows carry no qualifiers: their texts are set to "." and their numbers to
    // missing.
    for (EventText32* t : {&b.type, &b.pulse, &b.period, &b.slope_before, &b.slope_after}) set_text(*t, ".");
    ZTSEVClearIOBUFDates(&b);
    const double m = missing();
    for (double* x : {&b.value, &b.shift, &b.dur_before, &b.dur_after, &b.tc_parm}) *x = m;
    // Of these classes only COMB writes its rule.
    if (item->event_class == kEvClassComb) b.rule.length = static_cast<int16_t>(ZTSEVRuleFlag2Char(item->effective.rule, b.rule.text));
    else set_text(b.rule, ".");
}

void put_class(EventIOBuffer& b, int32_t event_class) {
    switch (event_class) {
        case kEvClassSimple: set_text(b.event_class, "SIMPLE"); break;
        case kEvClassDatekey: set_text(b.event_class, "DATEKEY"); break;
        case kEvClassPredef: set_text(b.event_class, "PREDEF"); break;
        case kEvClassComb: set_text(b.event_class, "COMB"); break;
        case kEvClassComplex: set_text(b.event_class, "COMPLEX"); break;
        case kEvClassPredefComp: set_text(b.event_class, "PREDEFCOMP"); break;
        default: set_text(b.event_class, "."); break;
    }
}

// The names, locale and label of an item.
void put_identity(EventIOBuffer& b, const EventItem* item) {
    set_text(b.name, item->name, item->name_length);
    if (item->given.locale_flag != 0) set_text(b.locale, item->given.locale, item->given.locale_length);
    else set_text(b.locale, ".");
    // The label is written only when flagged and present, clipped to kEvLabelRoom characters.
    if (item->given.label_flag != 0 && item->given.label_text != nullptr)
        set_text(b.label, item->given.label_text, std::min<int64_t>(item->given.label_length, kEvLabelRoom));
    else set_text(b.label, ".");
}

// Writes one names-only row for each catalogue code from 20 through 44 that reads back a non-empty
// text. The row's label is the catalogue text at 8000 plus the code.
void put_predefined_holidays(EventList* list, DataSetNode* node) {
    EventIOBuffer& b = list->output_buffer;
    // The session locale stays the same for every row.
    LocaleRecord locale{};
    // The locale is read once and applied to every row, or "." when none is found.
    const bool has_locale = wztxgcli(task_handle(), &locale) >= 0 && locale.length > 0;
    for (int32_t code = 20; code <= 44; ++code) {
        const char* text = nullptr;
        int64_t length = 0;
        if (wkread(model::kCatalogue, code, &text, &length) != 0 || text == nullptr || length <= 0) continue;
        const model::Name name = model::Name::of(text, length);
        int32_t status = 0;
        const EventItem* item = ZTSEVFindEvent(list, name.text, &status);
        // A name that the list already holds as a DATEKEY item is skipped, because ZTSEVPutEVData
        // writes that item's own row afterwards.
        if (item != nullptr && item->event_class == kEvClassDatekey) continue;
        set_text(b.name, text, std::min<int64_t>(length, kEvNameRoom));
        const CatalogueText label(8000 + code);
        set_text(b.label, label.text, label.length);
        if (has_locale) set_text(b.locale, locale.name, std::min<int64_t>(locale.length, kEvNameRoom));
        else set_text(b.locale, ".");
        put_row(node);
    }
}

void report_skipped(const EventList* list, const DataSetNode* node, const EventItem* item, bool no_dates) {
    if (quiet(list)) return;
    const bool datekey_output = node->flavour == 2;
    // For items without dates the first text is chosen by the item's class. For items without
    // members it is chosen by the output flavour.
    const int32_t a_number = no_dates ? (item->event_class == kEvClassDatekey ? 478 : 477) : (datekey_output ? 478 : 477);
    const CatalogueText a(a_number);
    const CatalogueText b(datekey_output ? 476 : 475);
    const int64_t n = wzstrip(item->name, item->name_length);
    if (no_dates)
        log_message(messages::kSkippedNoDates, n, item->name, a.length, a.text, a.length, a.text, a.length, a.text,
                    b.length, b.text);
    else
        log_message(messages::kSkippedNoMembers, n, item->name, a.length, a.text, a.length, a.text, a.length, a.text,
                    a.length, a.text, a.length, a.text, b.length, b.text);
}

void put_item(EventList* list, DataSetNode* node, const EventItem* item) {
    EventIOBuffer& b = list->output_buffer;
    put_identity(b, item);
    // A names-only output writes one identity row per item and nothing else.
    if (node->names_only != 0) {
        put_row(node);
        return;
    }
    switch (item->event_class) {
        case kEvClassSimple:
        case kEvClassDatekey:
            // An item with neither dates nor datekey names writes no row and is only reported.
            if (item->date_count <= 0 && item->datekey_count <= 0) {
                report_skipped(list, node, item, true);
                return;
            }
            put_class(b, item->event_class);
            put_qualifiers(list, item);
            // Writes one row per datekey name, then the date rows. put_date_rows resets the key
            // name to "." before writing dates.
            for (int64_t k = 0; k < item->datekey_count; ++k) {
                const DatekeyName& d = item->datekey_names[k];
                set_text(b.keyname, d.text, std::clamp<int64_t>(d.length, 0, kEvNameRoom));
                put_row(node);
            }
            put_date_rows(list, node, item);
            return;
        case kEvClassPredef:
            put_class(b, item->event_class);
            put_qualifiers(list, item);
            // A PREDEF item without a member is written with _KEYNAME_ "." and reads back alike.
            if (item->members != nullptr) set_text(b.keyname, item->members->name, item->members->name_length);
            else set_text(b.keyname, ".");
            put_row(node);
            return;
        case kEvClassComb:
        case kEvClassComplex:
        case kEvClassPredefComp:
            if (item->members == nullptr) {
                report_skipped(list, node, item, false);
                return;
            }
            put_class(b, item->event_class);
            put_member_fields(list, item);
            // Writes one row per member, with that member's name in _KEYNAME_.
            for (const EventNameNode* m = item->members; m != nullptr; m = m->next) {
                set_text(b.keyname, m->name, m->name_length);
                put_row(node);
            }
            return;
        default:
            return;
    }
}

// Whether any item meets a condition.
template <class P>
bool any_item(const EventList* list, P predicate) {
    for (const EventItem* i = list->first; i != nullptr; i = i->next)
        if (predicate(*i)) return true;
    return false;
}

// Whether an item has a group of at least `least` values of a kind.
bool has_group(const EventItem& item, int32_t kind, int64_t least) {
    int64_t first = 0;
    // True when a group of at least `least` values contains a value of the kind. Passing 2 matches
    // the groups that put_date_rows can write as a range with an end and an interval.
    for (int64_t g = 0; g < item.group_count; ++g) {
        const int64_t n = item.group_sizes[g];
        if (n <= 0 || first + n > item.date_count) break;
        for (int64_t i = 0; i < n; ++i)
            if (group_kind(&item, first + i) == kind && n >= least) return true;
        first += n;
    }
    return false;
}

}  // namespace

}  // namespace kalends::events::datasets

using namespace kalends;
using namespace kalends::events::datasets;

extern "C" {

void ZTSEVType2Outbuf(EventList* list, const EventItem* item) {
    if (list == nullptr || item == nullptr) return;
    const int32_t t = item->effective.type;
    // A type outside the table's range is written as ".".
    set_text(list->output_buffer.type, t >= kEvTypePoint && t <= kEvTypeLog ? kTypeTexts[t - 1] : ".");
}

void ZTSEVDurSlope2Outbuf(EventList* list, const EventItem* item) {
    if (list == nullptr || item == nullptr) return;
    EventIOBuffer& b = list->output_buffer;
    const EventQualifiers& e = item->effective;
    // Durations are stored one higher than written: 0 writes the session's zero duration, and 4
    // writes 3.
    b.dur_before = e.before == 0 ? zero_duration() : static_cast<double>(e.before - 1);
    b.dur_after = e.after == 0 ? zero_duration() : static_cast<double>(e.after - 1);
    set_text(b.slope_before, slope_text(e.slope_before));
    set_text(b.slope_after, slope_text(e.slope_after));
}

// Data outputs are written first, then the periods and dummy outputs when they were asked for. The
// result is 0 in every case.
int32_t ZTSEVdsout(EventList* list, TimeIdDescription* time_id, SeriesDescription* series, CopiedVariables copies) {
    if (list == nullptr) return 0;
    ZTSEVdsoutdata(list);
    if (list->periods_output_wanted != 0) ZTSDKdsoutperiods(list, time_id, series, copies);
    if (list->dummy_output_wanted != 0) ZTSEVdsoutdummy(list, time_id, series, copies);
    return 0;
}

void ZTSEVdsoutdata(EventList* list) {
    if (list == nullptr) return;
    for (DataSetNode* node = list->data_output_chain; node != nullptr; node = node->next)
        if (node->reader.handle != nullptr) ZTSEVoutevds(list, node);
}

void ZTSEVCheckMissDataOut(EventList* list, const DataSetNode* node, int32_t* drop) {
    if (drop == nullptr) return;
    // Starts with every column dropped and _NAME_ kept. Each later keep restores a column as soon
    // as any item has a value other than the default for it. With a null list only _NAME_ stays.
    for (int32_t i = 0; i < kVariableCount; ++i) drop[i] = 1;
    drop[kName] = 0;
    if (list == nullptr) return;
    const bool datekey_output = node != nullptr && node->flavour == 2;
    auto keep = [&](Var v, auto predicate) {
        if (any_item(list, predicate)) drop[v] = 0;
    };
    keep(kLocale, [](const EventItem& i) { return i.given.locale_flag != 0; });
    keep(kClass, [](const EventItem& i) { return i.event_class != kEvClassSimple; });
    keep(kKeyname, [](const EventItem& i) {
        return i.event_class == kEvClassComb || i.event_class == kEvClassPredef || i.event_class == kEvClassComplex ||
               i.event_class == kEvClassPredefComp || i.datekey_count > 0;
    });
    const struct { Var start, end, interval; int32_t kind; } groups[] = {
        {kStartDate, kEndDate, kDateInterval, kEvKindDate},
        {kStartDt, kEndDt, kDtInterval, kEvKindDatetime},
        {kStartObs, kEndObs, kObsInterval, kEvKindObs},
    };
    for (const auto& g : groups) {
        keep(g.start, [&](const EventItem& i) { return has_group(i, g.kind, 1); });
        // The end and interval columns are kept only when some group has two or more values, since
        // only such groups can be written as a range.
        if (any_item(list, [&](const EventItem& i) { return has_group(i, g.kind, 2); })) drop[g.end] = drop[g.interval] = 0;
    }
    keep(kType, [](const EventItem& i) { return i.effective.type != kEvTypePoint; });
    // Wraps a qualifier test so that items of classes without qualifier values never keep the
    // column.
    const auto with = [](auto condition) {
        return [condition](const EventItem& i) { return !without_column(i.event_class) && condition(i.effective); };
    };
    keep(kValue, with([](const EventQualifiers& e) { return e.value != 1.0; }));
    keep(kPulse, [](const EventItem& i) { return i.given.pulse_flag != 0 && i.effective.pulse.code != 0; });
    keep(kDurBefore, with([](const EventQualifiers& e) { return e.before != 1; }));
    keep(kDurAfter, with([](const EventQualifiers& e) { return e.after != 1; }));
    keep(kSlopeBefore, with([](const EventQualifiers& e) { return e.slope_before != kEvSlopeGrowth; }));
    keep(kSlopeAfter, with([](const EventQualifiers& e) {
        // The default after-slope is DECAY for TC types and GROWTH for all others.
        return e.slope_after != (e.type == kEvTypeTc ? kEvSlopeDecay : kEvSlopeGrowth);
    }));
    keep(kShift, with([](const EventQualifiers& e) { return e.shift != 0; }));
    keep(kTcParm, with([](const EventQualifiers& e) { return e.tc != 0.5; }));
    // A datekey output drops _RULE_ only when every item is a DATEKEY item with rule OR. Other
    // outputs keep _RULE_ when any item outside COMPLEX and PREDEFCOMP has a rule other than ADD.
    if (datekey_output)
        keep(kRule, [](const EventItem& i) { return !(i.event_class == kEvClassDatekey && i.effective.rule == kEvRuleOr); });
    else
        keep(kRule, [](const EventItem& i) {
            return i.event_class != kEvClassComplex && i.event_class != kEvClassPredefComp && i.effective.rule != kEvRuleAdd;
        });
    keep(kPeriod, [](const EventItem& i) { return i.given.period_flag != 0 && i.effective.period.code != 0; });
    keep(kLabel, [](const EventItem& i) { return i.given.label_flag != 0; });
}

void ZTSEVoutevds(EventList* list, DataSetNode* node) {
    if (list == nullptr || node == nullptr || node->reader.handle == nullptr) return;
    int32_t drop[kVariableCount] = {};
    // Flavour 2 then drops the qualifier columns regardless. Names-only output keeps just
    // _LOCALE_, _NAME_ and _LABEL_, and _NAME_ is always kept.
    if (node->drop_default_columns != 0) ZTSEVCheckMissDataOut(list, node, drop);
    if (node->flavour == 2)
        for (Var v : {kType, kValue, kSlopeBefore, kSlopeAfter, kTcParm}) drop[v] = 1;
    if (node->names_only != 0)
        for (int32_t i = 0; i < kVariableCount; ++i) drop[i] = i == kLocale || i == kName || i == kLabel ? 0 : 1;
    drop[kName] = 0;
    int32_t kept = 0;
    for (int32_t d : drop) kept += d == 0;
    // begin_output needs the number of kept columns before any column is defined.
    if (!begin_output(node, kept)) return;
    // Each kept column is bound to a byte offset in the list's output buffer. Rows written later
    // store whatever the buffer holds at that moment.
    auto* buffer = reinterpret_cast<char*>(&list->output_buffer);
    ZTSEVInitBuf(&list->output_buffer);
    for (int32_t i = 0; i < kVariableCount; ++i) {
        if (drop[i] != 0) continue;
        const OutputColumn& c = kColumns[i];
        const CatalogueText label(c.label);
        OutputVariable v{c.name, c.width == 8 ? kVariableNumeric : kVariableCharacter, c.width, label.text,
                         label.length, c.format, c.format_width};
        define_output(node->reader.transfer, v, buffer + c.offset, c.width);
    }
    default_label(node, 300);
    end_output(node);
}

void ZTSEVPutEVData(EventList* list, DataSetNode* node) {
    if (list == nullptr || node == nullptr || node->reader.handle == nullptr || node->reader.transfer == nullptr) return;
    // The buffer is initialised once for the whole output. Fields persist from row to row, which
    // is why the put helpers reset the key name, the dates and the qualifiers themselves.
    ZTSEVInitBuf(&list->output_buffer);
    // The predefined holiday rows come before the rows of the list's items.
    if (node->names_only != 0 && node->predefined_datekeys != 0) put_predefined_holidays(list, node);
    for (const EventItem* item = list->first; item != nullptr; item = item->next) put_item(list, node, item);
}

}  // extern "C"
