// The writers of event, periods and dummy data sets, and the utility files
// that turn dummy columns into rows. A driver calls them in this order:
//   ZTSEVdsout(list, &time_id, &series, copies)   once: defines every output
//   ZTSEVPutEVData(list, node)                    per event data output
//   ZTSDKPutDKPer(list, &time_id, 0, span)        per series (periods outputs)
//   ZTSEVPutEVDum(list, &time_id, 0, 0, 0, 0, record)  per series (dummy outputs)
//   ztterm(list->utility.column_file, list->utility.row_file)  at the end
// and closes the nodes' data sets (xoclose) before deleting the list's pools.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kalends/datasets_abi.h"
#include "kalends/event_datasets.h"
#include "kalends/event_model.h"
#include "kalends/interval_types.h"

extern "C" {

// The host's description of the series' time-ID variable (fields the engine
// reads; the rest is the host's).
struct TimeIdDescription {
    double current;              // 0: time id of the current input row (moved there by the series transfer)
    int16_t name_length;         // 8: 0 when the series has none (_TIMEID_ is written)
    char name[32];               // 10
    char label[256];             // 42
    int16_t label_length;        // 298
    int16_t format_length;       // 300
    char format[50];             // 302
    int16_t format_width;        // 352
    uint8_t reserved354[2];
    uint32_t merge;              // 356: nonzero: dummy rows are matched to input rows by time id
    uint8_t reserved360[48];
    IntervalDescriptor interval; // 408: the series interval
    uint8_t reserved_interval[90 - sizeof(IntervalDescriptor)];
    char alignment[16];          // 498: alignment text when matching time ids
    uint8_t reserved514[14];
};

// The host's description of the input series data set (fields the engine
// reads; the rest is the host's).
struct SeriesDescription {
    uint8_t reserved0[168];
    ReaderBlock reader;          // 168: the input series (handle, transfer)
    uint8_t reserved232[600];
    double* copied_values;       // 832: copied variables of the current input row
    uint8_t reserved840[1396];
    int32_t missing_mode;        // 2236: kRowLeftOut, kRowFilled, else missing values
    double fill_value;           // 2240
    uint8_t reserved2248[968];
    uint32_t by_count;           // 3216
    uint8_t reserved3220[4];
    const int32_t* by_numbers;   // 3224: variable numbers in the input series
    uint8_t reserved3232[320];
    double last_time_id;         // 3552
};
enum : int32_t { kRowLeftOut = 11, kRowFilled = 100 };

// A variable copied from the input series into dummy data sets (352 bytes,
// the rest the host's).
struct CopiedVariable {
    int32_t number;              // in the input series data set
    uint8_t reserved[348];
};

// The copied variables, passed by value.
struct CopiedVariables {
    int32_t count;
    int32_t reserved;
    const CopiedVariable* variables;
};

// What ZTSEVPutEVDum receives by value for one series.
struct DummySeriesRecord {
    SeriesSpan span;             // its time-id array must be present
    uint8_t reserved[8];
    SeriesDescription series;
};

// ---- Event data outputs ----

// The item's effective type as text into the output buffer's _TYPE_.
KALENDS_EXPORT void ZTSEVType2Outbuf(EventList* list, const EventItem* item);
// The item's effective durations and slopes into the output buffer.
KALENDS_EXPORT void ZTSEVDurSlope2Outbuf(EventList* list, const EventItem* item);
// Defines the variables of every output of the list (event data, periods,
// dummies; the last opens the utility files). 0.
KALENDS_EXPORT int32_t ZTSEVdsout(EventList* list, TimeIdDescription* time_id, SeriesDescription* series,
                                  CopiedVariables copies);
KALENDS_EXPORT void ZTSEVdsoutdata(EventList* list);
KALENDS_EXPORT void ZTSEVoutevds(EventList* list, DataSetNode* node);
// The 25 drop flags (1: leave the variable out) of an output.
KALENDS_EXPORT void ZTSEVCheckMissDataOut(EventList* list, const DataSetNode* node, int32_t* drop);
// Writes the rows of one event data output.
KALENDS_EXPORT void ZTSEVPutEVData(EventList* list, DataSetNode* node);

// ---- Periods outputs ----

KALENDS_EXPORT void ZTSDKdsoutperiods(EventList* list, TimeIdDescription* time_id, SeriesDescription* series,
                                      CopiedVariables copies);
KALENDS_EXPORT void ZTSDKoutperds(EventList* list, DataSetNode* node, TimeIdDescription* time_id,
                                  SeriesDescription* series);
KALENDS_EXPORT void ZTSDKPutDKPer_init(void* reserved, DataSetNode* node, int32_t by_count, int32_t reserved2);
// Writes one row per item and observation where the item's dummy is not 0.
KALENDS_EXPORT void ZTSDKPutDKPer(EventList* list, TimeIdDescription* time_id, void* reserved, SeriesSpan span);

// ---- Dummy outputs ----

KALENDS_EXPORT void ZTSEVdsoutdummy(EventList* list, TimeIdDescription* time_id, SeriesDescription* series,
                                    CopiedVariables copies);
KALENDS_EXPORT void ZTSEVoutdumds(EventList* list, DataSetNode* node, TimeIdDescription* time_id,
                                  SeriesDescription* series, CopiedVariables copies);
KALENDS_EXPORT void ZTSEVPutEVDum_init(EventList* list, DataSetNode* node, int32_t by_count, int32_t copied_count);
// Writes the rows of every dummy output for one series.
KALENDS_EXPORT void ZTSEVPutEVDum(EventList* list, TimeIdDescription* time_id, void* r1, void* r2, void* r3,
                                  void* r4, DummySeriesRecord record);

// ---- Utility files ----

// Row callbacks of ztoutp and ztout: 0 write the record, above 1 stop, any
// other value pass over it.
typedef int32_t (*ZtRowCallback)(void* context, int64_t index, int64_t length, double* buffer, int32_t status);
typedef int32_t (*ZtRowCallbackPlain)(int64_t index, int64_t length, double* buffer, int32_t status);
// Observation callbacks of ztin and ztinp: 0 write, above 1 stop, else pass over.
typedef int32_t (*ZtInCallback)(int64_t written, int64_t length, double* buffer);
typedef int32_t (*ZtInCallbackValue)(void* value, int64_t written, int64_t length, double* buffer);

// 0, 1 a null argument, 2 a host failure (the first channel is closed again).
KALENDS_EXPORT int32_t ztinit(void** column_file, void** row_file);
// Closes both channels; the caller forgets the handles. 1 when either is
// null (the other is still closed), 2 a host failure.
KALENDS_EXPORT int32_t ztterm(void* column_file, void* row_file);
// m records of n doubles into n records of m doubles: 0, 2 too few
// records, 3 no memory, 4 input or output error, 5 bad arguments.
KALENDS_EXPORT int32_t zttrans(void* column_file, void* row_file, int64_t m, int64_t n);
// Every record of the channel into buffer, written as an observation when
// the callback says so: 0, 1 positioning or read failure, 2 a write failed.
KALENDS_EXPORT int32_t ztoutp(ReaderBlock* writer, void* transfer, void* channel, void* context, int64_t length,
                              double* buffer, ZtRowCallback callback);
KALENDS_EXPORT int32_t ztout(ReaderBlock* writer, void* transfer, void* channel, int64_t length, double* buffer,
                             ZtRowCallbackPlain callback);
// Every observation of an input as one record: the number written, or -1.
KALENDS_EXPORT int64_t ztin(ReaderBlock* reader, void* transfer, void* channel, int64_t length, double* buffer,
                            ZtInCallback callback);
KALENDS_EXPORT int64_t ztinp(void* value, ReaderBlock* reader, void* transfer, void* channel, int64_t length,
                             double* buffer, ZtInCallbackValue callback);
// One record (record number, or -1 for the next): 0, 1 positioning failed, 2 bad arguments or read failure.
KALENDS_EXPORT int32_t ztget(void* channel, int64_t record, int64_t length, double* buffer);
// One record: 0, 1 bad arguments, 2 write failure.
KALENDS_EXPORT int32_t ztput(void* channel, int64_t length, const double* buffer);
// Rewinds the channel for rewriting: 0, 1 a null channel, 2 a host failure.
KALENDS_EXPORT int32_t ztrset(void* channel, int64_t unused, int64_t count);
// destination[k * stride] = source[k] for k < count.
KALENDS_EXPORT void zvmovj1(double* destination, int64_t stride, const double* source, int64_t count);

}  // extern "C"

namespace kalends::events {

// Tells that the dummy column of an item (its name and length) is zero
// everywhere or constant (info as ZTSEVDummyInfo fills it), as a dummy
// output does: against the list's warning limit, the line saying the limit
// is reached taking the place of the warning that reaches it.
void tell_dummy_column(EventList* list, const char* name, int64_t name_length, const DummyInfo& info);

}  // namespace kalends::events

static_assert(offsetof(TimeIdDescription, name) == 10);
static_assert(offsetof(TimeIdDescription, label) == 42);
static_assert(offsetof(TimeIdDescription, label_length) == 298);
static_assert(offsetof(TimeIdDescription, format) == 302);
static_assert(offsetof(TimeIdDescription, format_width) == 352);
static_assert(offsetof(TimeIdDescription, merge) == 356);
static_assert(offsetof(TimeIdDescription, interval) == 408);
static_assert(offsetof(TimeIdDescription, alignment) == 498);
static_assert(offsetof(SeriesDescription, reader) == 168);
static_assert(offsetof(SeriesDescription, copied_values) == 832);
static_assert(offsetof(SeriesDescription, missing_mode) == 2236);
static_assert(offsetof(SeriesDescription, fill_value) == 2240);
static_assert(offsetof(SeriesDescription, by_count) == 3216);
static_assert(offsetof(SeriesDescription, by_numbers) == 3224);
static_assert(offsetof(SeriesDescription, last_time_id) == 3552);
static_assert(sizeof(CopiedVariable) == 352);
