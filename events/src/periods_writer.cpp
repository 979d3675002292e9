// Periods data sets: one row per datekey item and observation where the
// item's dummy is not 0, with the start of the series interval holding it.
#include <algorithm>
#include <cstring>
#include <limits>

#include "dataset_support.h"
#include "kalends/events/writers.h"
#include "kalends/events_dummies.h"
#include "kalends/interval_arith.h"

namespace kalends::events::datasets {

namespace {

// A periods row has _LOCALE_, the time ID, _NAME_ and one start variable besides its BY variables,
// and this sizes begin_output's capacity.
constexpr int32_t kPeriodsFixedVariables = 4;

// The start variable of a series by the units of its interval, or null.
struct StartVariable {
    const char* name;
    int32_t label;
    const char* format;
    int16_t width;
    // The output buffer member that receives the start value, so the row loop fills whichever
    // variable the units chose.
    double EventIOBuffer::*field;
};
const StartVariable* start_variable(char units) {
    static constexpr StartVariable kDates{"_STARTDATE_", 411, "DATE", 9, &EventIOBuffer::start_date};
    static constexpr StartVariable kDatetimes{"_STARTDT_", 414, "DATETIME", 0, &EventIOBuffer::start_dt};
    static constexpr StartVariable kObservations{"_STARTOBS_", 417, nullptr, 0, &EventIOBuffer::start_obs};
    // Units 'd', 's' and 'o' pick dates, datetimes and observation numbers; any other code gives
    // the data set no start variable.
    switch (units) {
        case 'd': return &kDates;
        case 's': return &kDatetimes;
        case 'o': return &kObservations;
        default: return nullptr;
    }
}

}  // namespace

// A described time ID keeps its name cut to kEvNameRoom, its format cut to 50 characters and its
// label length clamped to kEvLabelRoom; an empty format defines none. Without a description the
// variable is _TIMEID_ with catalogue label 440. Either way it is 8-byte numeric bound to buffer,
// and define_output's status is not checked.
void define_time_id(void* transfer, const TimeIdDescription* time_id, double* buffer) {
    if (time_id != nullptr && time_id->name_length > 0) {
        char name[kEvNameBuffer];
        const int64_t n = std::min<int64_t>(time_id->name_length, kEvNameRoom);
        std::memcpy(name, time_id->name, static_cast<size_t>(n));
        name[n] = '\0';
        char format[51];
        const int64_t f = std::clamp<int64_t>(time_id->format_length, 0, 50);
        std::memcpy(format, time_id->format, static_cast<size_t>(f));
        format[f] = '\0';
        const OutputVariable v{name, kVariableNumeric, 8, time_id->label,
                               std::clamp<int64_t>(time_id->label_length, 0, kEvLabelRoom), f > 0 ? format : nullptr,
                               time_id->format_width};
        define_output(transfer, v, buffer, 8);
        return;
    }
    const CatalogueText label = plain_catalogue_text(440);
    define_output(transfer, OutputVariable{"_TIMEID_", kVariableNumeric, 8, label.text, label.length, nullptr, 0},
                  buffer, 8);
}

// True when there are no BY variables. False when their numbers are missing or the count does not
// fit int32_t. Otherwise the result is whether xvputcv returned 0.
bool copy_by_variables(void* transfer, const SeriesDescription* series) {
    if (series == nullptr || series->by_count == 0) return true;
    if (series->by_numbers == nullptr || series->by_count > INT32_MAX) return false;
    return xvputcv(transfer, series->reader.handle, series->by_numbers, static_cast<int32_t>(series->by_count), 0) == 0;
}

}  // namespace kalends::events::datasets

using namespace kalends;
using namespace kalends::events::datasets;

extern "C" {

// Only data sets with an open reader get their variables defined, and nothing happens unless
// periods output is wanted.
void ZTSDKdsoutperiods(EventList* list, TimeIdDescription* time_id, SeriesDescription* series, CopiedVariables) {
    if (list == nullptr || list->periods_output_wanted == 0) return;
    for (DataSetNode* node = list->periods_chain; node != nullptr; node = node->next)
        if (node->reader.handle != nullptr) ZTSDKoutperds(list, node, time_id, series);
}

void ZTSDKPutDKPer_init(void*, DataSetNode* node, int32_t by_count, int32_t) {
    if (node == nullptr || node->reader.handle == nullptr) return;
    // A negative BY count counts as 0.
    begin_output(node, std::max(by_count, 0) + kPeriodsFixedVariables);
}

// Defines variables in a fixed order: BY variables copied from the series, _LOCALE_, the time ID,
// _NAME_, then the start variable chosen by the time ID's interval units. Each one is bound to its
// field in list->output_buffer, so ZTSDKPutDKPer writes rows by filling that buffer. A BY count
// above INT32_MAX opens the transfer without BY room.
void ZTSDKoutperds(EventList* list, DataSetNode* node, TimeIdDescription* time_id, SeriesDescription* series) {
    if (list == nullptr || node == nullptr || node->reader.handle == nullptr) return;
    const int32_t by_count = series != nullptr && series->by_count <= INT32_MAX ? static_cast<int32_t>(series->by_count) : 0;
    ZTSDKPutDKPer_init(nullptr, node, by_count, 0);
    void* transfer = node->reader.transfer;
    if (transfer == nullptr) return;
    EventIOBuffer& b = list->output_buffer;
    // A failed BY copy is logged, and the remaining variables are still defined.
    if (!copy_by_variables(transfer, series)) xprrlog(0, static_cast<uint32_t>(kStatusNoSuchVariable));
    const CatalogueText locale(434);
    define_output(transfer, OutputVariable{"_LOCALE_", kVariableCharacter, 32, locale.text, locale.length, nullptr, 0},
                  b.locale.text, 32);
    define_time_id(transfer, time_id, &b.time_id);
    const CatalogueText name(410);
    define_output(transfer, OutputVariable{"_NAME_", kVariableCharacter, 32, name.text, name.length, nullptr, 0},
                  b.name.text, 32);
    if (time_id != nullptr) {
        if (const StartVariable* s = start_variable(time_id->interval.units)) {
            const CatalogueText label(s->label);
            define_output(transfer, OutputVariable{s->name, kVariableNumeric, 8, label.text, label.length, s->format, s->width},
                          &(b.*(s->field)), 8);
        }
    }
    end_output(node);
}

// For each open periods data set, writes one row per item with a dummy column and per observation
// whose dummy is neither 0 nor missing. An item whose dummy is all zero writes nothing. Each row
// carries the item's locale, or "." when none was given, its name, the observation's time ID and
// that ID's start value.
void ZTSDKPutDKPer(EventList* list, TimeIdDescription* time_id, void*, SeriesSpan span) {
    if (list == nullptr || time_id == nullptr || span.observations < 1) return;
    double* made = nullptr;
    if (span.time_ids == nullptr) {
        // Only a first time id: the observations' time ids step from it.
        if (is_missing(span.first_time_id) || span.observations > std::numeric_limits<int64_t>::max() / 8) return;
        made = model::allocate_array<double>(list->current_pool, span.observations, 9);
        if (made == nullptr) return;
        for (int64_t i = 0; i < span.observations; ++i)
            made[i] = zintnx2(&span.interval.interval, span.first_time_id, static_cast<double>(i));
        span.time_ids = made;
    }
    EventIOBuffer& b = list->output_buffer;
    const StartVariable* start = start_variable(time_id->interval.units);
    for (DataSetNode* node = list->periods_chain; node != nullptr; node = node->next) {
        if (node->reader.handle == nullptr || node->reader.transfer == nullptr) continue;
        double* column = nullptr;
        for (EventItem* item = list->first; item != nullptr; item = item->next) {
            if (!model::has_column(item->event_class)) continue;
            ZTSEVMakeDummy(list, item, &span, &column, list->current_pool);
            if (column == nullptr) continue;
            DummyInfo info{column, span.observations, 0, 0, 0, 0, nullptr};
            ZTSEVDummyInfo(&info);
            if (info.all_zero != 0) continue;
            if (item->given.locale_flag != 0) set_text(b.locale, item->given.locale, item->given.locale_length);
            else set_text(b.locale, ".");
            set_text(b.name, item->name, item->name_length);
            ZTSEVClearIOBUFDates(&b);
            for (int64_t i = 0; i < span.observations; ++i) {
                if (column[i] == 0 || is_missing(column[i])) continue;
                b.time_id = span.time_ids[i];
                // zintnx2 with 0 steps gives the start value recorded for the observation's time
                // ID.
                if (start != nullptr) b.*(start->field) = zintnx2(&time_id->interval, span.time_ids[i], 0);
                put_row(node);
            }
        }
        // column is released once per data set, after every item has been written.
        model::release(list->current_pool, column);
    }
    model::release(list->current_pool, made);
}

}  // extern "C"
