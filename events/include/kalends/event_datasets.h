// Event data sets: the EVENTDS option, the data-set nodes of a list, the
// event data-set row buffer and the readers of event and DATEKEY rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kalends/datasets_abi.h"
#include "kalends/event_model.h"
#include "kalends/messages.h"

extern "C" {

constexpr int32_t kEvLoadedListSlots = 5;

// One data set of a list's chains. The reader block comes first: its handle
// is the open data set, null for a node that is not usable.
struct DataSetNode {
    ReaderBlock reader;
    double attribute11;
    double attribute12;
    DataSetLabel label;
    uint8_t attribute81[kInfoArea81Size];
    uint32_t flavour;              // 2: made by the DATEKEY front end
    uint32_t drop_default_columns;
    uint32_t predefined_datekeys;
    uint32_t names_only;
    uint32_t summary;
    int16_t summary_name_length;   // 0 or less: _SUMMARY_
    char summary_name[32];
    uint32_t bound;                // input variables bound to the list's input buffer
    EventList* loaded_lists[kEvLoadedListSlots];
    DataSetNode* next;
    int32_t dummy_columns;         // item columns defined for a dummy output
};

// EVENTDS item codes.
enum : int32_t { kEvdsDefaults = 0, kEvdsNoDefaults = 1, kEvdsDataSet = 2, kEvdsEnd = -1, kEvdsUnset = -2 };

// Results of ZTSEVinevds.
enum : int32_t { kEvBindNoName = 6, kEvBindNoMemory = 7, kEvBindNoDataSet = 8 };

// Results of ZTSEVGetEventdataDates.
enum : int32_t {
    kEvDatesDatekeyRow = -4,
    kEvDatesNoPool = 1,
    kEvDatesNoMemory = 7,
    kEvDatesSeveralKinds = 11,
    kEvDatesNoInterval = 12,
    kEvDatesEndBeforeStart = 15,
    kEvDatesTooMany = 16,  // more dates than an event list takes (kMostEventValues)
};

// ---- Nodes and the option ----

// Stores the handle in the node and the host's attributes 11, 12, 14 and 81.
KALENDS_EXPORT void ZTSSetDataSetInfo(DataSetNode* node, void* handle);
// Opens the data sets named by EVENTDS and appends one input node per data
// set (a new event list when list is null). *status: the option reader's
// result, negative when the option is unset.
KALENDS_EXPORT EventList* ZTSDKEventdsOpt(EventList* list, MemoryPool* pool, int32_t* status);
// The next item of an option text from `from` (0-based): its code and first
// and last positions.
KALENDS_EXPORT int32_t ZTSDKEventdsOptParsNextItem(const char* text, int64_t length, int64_t from,
                                                   int64_t* start, int64_t* end);
// Opens the data set of an item: 0 and the handle, or -1 and null.
KALENDS_EXPORT int32_t ZTSDKEventdsOptGetFileID(const char* text, int64_t start, int64_t end, void** handle);
// Splits an item into libref and member: 0, or -1 for an empty item.
KALENDS_EXPORT int32_t ZTSDKEventdsOptParsFileref(const char* text, int64_t start, int64_t end,
                                                  HostName* libref, HostName* member);
// 1 when the option's items include NODEFAULTS, 0 when not (or empty), -1
// when the option had to be read and is unset. text null: the option is read.
KALENDS_EXPORT int32_t ZTSDKEventdsNoDefaultOpt(const char* text, int64_t length);

// ---- The row buffer ----

KALENDS_EXPORT void ZTSEVInitBuf(EventIOBuffer* buffer);
KALENDS_EXPORT double ZTSEVInitQualList(QualifierList* list);
KALENDS_EXPORT void ZTSEVLeftJustBuf(EventIOBuffer* buffer);
KALENDS_EXPORT double ZTSEVTypeStr2Flag(const char* text, int64_t length);
KALENDS_EXPORT int32_t ZTSEVId_CLASS_(const EventIOBuffer* buffer);
KALENDS_EXPORT double ZTSEVId_RULE_(const EventIOBuffer* buffer);
KALENDS_EXPORT void ZTSEVClearIOBUFDates(EventIOBuffer* buffer);
// Binds the input chain; a node without _NAME_ is closed and loses its handle.
KALENDS_EXPORT void ZTSEVdsin(EventList* list);
KALENDS_EXPORT void ZTSEVdsindata(EventList* list);
// 0 bound (or bound before), 6 no _NAME_, 7 out of memory, 8 no data set.
KALENDS_EXPORT int32_t ZTSEVinevds(EventList* list, DataSetNode* node);

// ---- Reading ----

// Reads the node's events into the list (once per list).
KALENDS_EXPORT void ZTSEVGetEVData(EventList* list, DataSetNode* node);
// 0 when the qualifiers of two rows agree, else 20.
KALENDS_EXPORT int32_t ZTSEVCompQualBuf(const EventIOBuffer* a, const EventIOBuffer* b);
// The date group of a row: a code of the table above, values from the pool.
KALENDS_EXPORT int32_t ZTSEVGetEventdataDates(const EventIOBuffer* buffer, int64_t* count, double** values,
                                              int32_t* kind, MemoryPool* pool);
// Time IDs from start to end by the interval with the alignment.
KALENDS_EXPORT double* ZTSEVMakeTimeids(const IntervalDescriptor* interval, const char* alignment,
                                        int64_t* count, MemoryPool* pool, int32_t* status, double start,
                                        double end);
// Reads the DATEKEY rows of the node into the list (once per list).
KALENDS_EXPORT void ZTSDKGetDKData(EventList* list, DataSetNode* node);
KALENDS_EXPORT void ZTSEVGetDSFilter(EventList* list, DataSetNode* node, const int32_t* classes,
                                     int32_t class_count, int32_t blank_class);
KALENDS_EXPORT int32_t ZTSDKGetDKRecord(EventList* list, DataSetNode* node, int32_t repeated);

}  // extern "C"

namespace kalends::events {

// A datekey list over the EVENTDS data sets with the given warning limit (-1:
// nothing but hard errors is logged, not even an item that does not open).
EventList* new_datekey_list(MemoryPool* pool, int64_t warning_limit);
// Closes every data set of the list's chains (the list stays).
void close_data_sets(EventList* list);

// The warnings of an event list and of its companion draw on one budget,
// counted by the companion (a list without one counts its own).
inline int64_t& warnings_issued(EventList* list) {
    return list->companion != nullptr ? list->companion->warnings_issued : list->warnings_issued;
}
// What one more warning of a list's budget of `limit` lines is given: said
// while fewer are said, the line saying the limit is reached in place of the
// one past them, nothing after that line.
enum class WarningTurn { kSay, kLimit, kNothing };
inline WarningTurn take_warning(EventList* list, int64_t limit) {
    int64_t& issued = warnings_issued(list);
    if (issued > limit) return WarningTurn::kNothing;
    return issued++ == limit ? WarningTurn::kLimit : WarningTurn::kSay;
}
// Logs a warning that counts against the list's warning budget of `limit`
// lines (take_warning): the one that would pass the limit is replaced by the
// note that no more are shown, later ones are not logged. Without a list
// every warning is logged.
template <class M, class... A>
void warn_within(EventList* list, int64_t limit, const M& message, A... args) {
    if (list == nullptr) {
        log_message(message, args...);
        return;
    }
    switch (take_warning(list, limit)) {
        case WarningTurn::kSay: log_message(message, args...); break;
        case WarningTurn::kLimit: log_message(messages::kWarningLimit); break;
        case WarningTurn::kNothing: break;
    }
}
// The limit of a warning that a quiet list (warning limit -1) gives too:
// the default limit there.
inline int64_t limit_even_quiet(const EventList* list) {
    return list == nullptr || list->warning_limit == -1 ? kEvDefaultWarningLimit : list->warning_limit;
}

// While one is alive on its thread, the dates each user event of the list
// that a datekey names expands to over one series span (the first asked
// for) are kept, as the event gives them before its own shift, and a later
// expansion that reaches the event takes them instead of walking its
// datekeys again. Only an expansion that logged nothing and met no
// unresolved name is kept. Without `counts` only what an event lends when
// each date counts once is kept. The dates go with the scope. The list's
// items must not change meanwhile.
class ReferenceReuse {
public:
    explicit ReferenceReuse(EventList* list, bool counts = true);
    ~ReferenceReuse();
    ReferenceReuse(const ReferenceReuse&) = delete;
    ReferenceReuse& operator=(const ReferenceReuse&) = delete;

    struct Memo;

private:
    Memo* memo_;
    Memo* outer_;
};

// While one is alive on its thread, the dummy column of each item of the
// list over one span is made once and taken by every request and every
// combination that needs it. The scope is told each request it will serve
// (expect), counts the uses of the columns below them (a combination's
// members, each combination once) and keeps a column from when it is made
// until its last use. A request it was not told of is still answered, the
// columns it needs made again unless kept. A scope opened while one for the
// same list and span is alive leaves the work and the counting to that one.
// The list's items must not change meanwhile.
class ColumnReuse {
public:
    ColumnReuse(EventList* list, const SeriesSpan& span);
    ~ColumnReuse();
    ColumnReuse(const ColumnReuse&) = delete;
    ColumnReuse& operator=(const ColumnReuse&) = delete;

    // One request that will ask for the item's column.
    void expect(const EventItem* item);

    struct Cache;

private:
    Cache* cache_;  // null when an outer scope serves
    Cache* outer_;
};
// Tells the scope the columns the list's dummy outputs write for a series.
void expect_dummy_columns(ColumnReuse& reuse, EventList* list);
// The dummy columns made on this thread so far; a column taken from a
// ColumnReuse scope is not made again.
int64_t columns_made();

// Appends to pools[0..count) the pools the list recorded that are not there
// yet (the list itself lives in the first), up to capacity; the new count.
// A null list adds nothing.
std::size_t add_recorded_pools(const EventList* list, MemoryPool** pools, std::size_t count, std::size_t capacity);
// Deletes every pool the list recorded, each once: the list is gone after.
void delete_list_pools(EventList* list);

}  // namespace kalends::events
