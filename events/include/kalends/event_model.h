// The event engine's records and the operations on event lists, items, name
// chains and datekey names.
//
// Every record comes from a host memory pool: lists carry their pools and go
// with them. Names are at most 32 bytes, kept blank-padded in 32-byte fields
// with a separate length, and looked up case-insensitively and whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kalends/abi.h"
#include "kalends/interval_types.h"

extern "C" {

// ---- Codes ----

// List kind.
enum : uint32_t { kEvListEvents = 0, kEvListDatekeys = 2 };

// Event class.
enum : int32_t {
    kEvClassNone = 0,
    kEvClassSimple = 1,
    kEvClassComb = 3,
    kEvClassPredef = 4,
    kEvClassComplex = 5,      // a group: no dummy column
    kEvClassPredefComp = 6,   // a predefined group still to resolve: no dummy column
    kEvClassDatekey = 7,
};

// Event type.
enum : int32_t {
    kEvTypePoint = 1, kEvTypeLs = 2, kEvTypeRamp = 3, kEvTypeTr = 4, kEvTypeTc = 5,
    kEvTypeLinear = 6, kEvTypeQuad = 7, kEvTypeCubic = 8, kEvTypeInverse = 9, kEvTypeLog = 10,
};

// Combination rule.
enum : int32_t {
    kEvRuleAdd = 1, kEvRuleMax = 2, kEvRuleMin = 3, kEvRuleMinNz = 4, kEvRuleMinMag = 5,
    kEvRuleMult = 6, kEvRuleAnd = 7, kEvRuleOr = 8,
};

// Slope.
enum : int32_t { kEvSlopeDecay = 1, kEvSlopeGrowth = 2 };

// Qualifier codes of ZTSEVSetQualifier.
enum : int32_t {
    kEvQualValue = 3,
    kEvQualTcParm = 4,
    kEvQualPulse = 5,     // interval code
    kEvQualBefore = 6,
    kEvQualAfter = 7,
    kEvQualType = 8,
    kEvQualSlopeBefore = 9,
    kEvQualSlopeAfter = 10,
    kEvQualLabel = 11,    // sets the label flag only
    kEvQualPeriod = 12,   // interval code
    kEvQualRule = 14,
    kEvQualShift = 15,
};

// Date kinds; a stored kind is the kind x 256 (plus a sub-kind below 256).
enum : int32_t { kEvKindObs = 4, kEvKindDate = 8, kEvKindDatetime = 10 };
constexpr int32_t kEvKindScale = 256;

// Datekey flag of a name that is another user event of the list.
constexpr int64_t kEvDatekeyUserEvent = 19;

// Status codes of the list and item operations.
enum : int32_t {
    kEvOk = 0,
    kEvNoItemPool = 1,      // ZTSEVDelItem mode 7 on an item without an item pool
    kEvNoList = 2,
    kEvNotFound = 3,
    kEvAlreadyListed = 4,   // name chains: the name is in the chain already
    kEvEmptyChain = 5,      // ZTSEVDelEventName
    kEvNoItem = 6,          // ZTSEVDelItem without an item
    kEvUnknownDatekey = 13,
    kEvOutlierTooLong = 15,
    kEvOutlierType = 21,
};

// ZTSEVDelItem modes: 7 also frees the item, 8 (any other) only unlinks it.
enum : int32_t { kEvDelFree = 7, kEvDelUnlink = 8 };

// Add modes of ZTSEVAddEventName (any other value behaves like 6).
enum : int32_t {
    kEvAddNamed = 6,           // keyword events named after the name; unresolved refused
    kEvAddKeyword = 11,        // keyword's own name; unresolved refused
    kEvAddNamedTolerant = 14,  // named; unresolved added all the same
    kEvAddNamedTolerant2 = 20,
    kEvAddKeywordTolerant = 25,  // keyword's own name; unresolved added all the same
};

constexpr int32_t kEvNameRoom = 32;       // name fields
constexpr int32_t kEvNameBuffer = 33;     // a name NUL-terminated after 32 characters
constexpr int32_t kEvGroupNameBuffer = 34;  // group-name buffers
constexpr int32_t kEvLabelRoom = 256;
constexpr int32_t kEvLocaleRoom = 256;    // the list's locale
constexpr int32_t kEvPoolSlots = 20;
constexpr int64_t kEvDefaultWarningLimit = 25;

// ---- Records ----

struct EventItem;
struct EventList;
struct EventNameIndex;  // the engine's own
struct EventNameChain;  // the engine's own
struct DataSetNode;  // a data set of a list's chains

// A datekey name, passed by value: length, then 32 blank-padded bytes. A
// first text byte of blank or '.' stands for no datekey.
struct DatekeyName {
    int16_t length;
    char text[32];
};

// One member name of a combination, group or selection.
struct EventNameNode {
    int16_t name_length;
    char name[32];          // blank-padded, in the case of its source
    int32_t option1;        // in a selection: the "required" flag
    int32_t option2;
    double value1;
    double value2;          // missing when not given
    int32_t value3;
    EventNameNode* next;
    MemoryPool* pool;       // the node's pool
    // The engine's own: in the first node of a long chain, the chain's index
    // and a check of it (a copied node's check does not fit its address).
    EventNameChain* chain_index;
    uint64_t chain_check;
    uint8_t reserved[24];
};
constexpr int64_t kEvNameNodeBytes = 128;

// Given qualifiers of an item; each flag is 1 when the value after it was given.
struct GivenQualifiers {
    int32_t type_flag;
    int32_t type;
    int32_t value_flag;
    double value;
    int32_t pulse_flag;
    IntervalDescriptor pulse;
    int32_t duration_flag;          // set with either duration
    int32_t before_flag;
    int64_t before;
    int32_t after_flag;
    int64_t after;
    int32_t shift_flag;
    int64_t shift;
    int32_t tc_flag;
    double tc;
    int32_t slope_flag;             // set with either slope
    int32_t slope_before_flag;
    int64_t slope_before;
    int32_t slope_after_flag;
    int64_t slope_after;
    int32_t rule_flag;
    int32_t rule;
    int32_t locale_flag;            // statements only
    int16_t locale_length;
    char locale[32];
    int32_t label_flag;
    int32_t label_length;
    char* label_text;
    int32_t period_flag;
    IntervalDescriptor period;
};

// Effective qualifiers: the given ones with the defaults filled in. The
// before and after counts include the date itself (k covers k - 1 periods on
// that side); 0 runs the window to the edge of the series. An interval never
// given is all zero (code 0, NONE).
struct EventQualifiers {
    int32_t type;
    double value;
    IntervalDescriptor pulse;
    int64_t before;
    int64_t after;
    int64_t shift;
    double tc;
    int32_t rule;
    int32_t slope_before;
    int32_t slope_after;
    IntervalDescriptor period;
};

struct EventItem {
    CharValue name_value;   // capacity 32, the name's length, -> name
    int16_t name_length;
    char name[32];          // blank-padded, in the case of its source
    int16_t locale_length;
    char locale[32];
    int32_t label_present;
    int32_t label_length;
    char* label_text;       // the given label, or default_label
    char default_label[256];
    int32_t event_class;
    int64_t date_count;
    int64_t group_count;
    double* dates;
    double* date_kinds;     // kind x 256 per date
    int64_t* group_sizes;   // the groups partition the dates, in order
    MemoryPool* date_pool;
    int64_t datekey_count;
    int64_t* datekey_codes;       // DatekeyFlag of each datekey
    DatekeyName* datekey_names;   // upper-cased
    MemoryPool* datekey_pool;
    EventNameNode* members;       // COMB, PREDEF, COMPLEX, PREDEFCOMP
    GivenQualifiers given;
    EventQualifiers effective;
    EventItem* previous;
    EventItem* next;
    MemoryPool* item_pool;
    EventItem* previous_same;     // the items of the same name, in list order,
    EventItem* next_same;         // while the list's name index is kept
    // 1 once its window, lent to an event naming it, could not be placed in
    // the calendar; 2 once that is said.
    mutable int32_t window_unplaced;
};

// Two host utility-file channels: the column file and the row file.
struct UtilityFilePair {
    void* column_file;
    void* row_file;
};

// Texts of an event data set row: length, then blank-padded characters.
struct EventText32 {
    int16_t length;
    char text[32];
};
struct EventText256 {
    int16_t length;
    char text[256];
};

// One row of an event data set, plus the row buffers of the dummy and
// periods writers.
struct EventIOBuffer {
    EventText32 name;
    EventText32 locale;
    EventText256 label;
    EventText32 event_class;
    EventText32 keyname;
    double start_date;
    double end_date;
    EventText32 date_interval;
    double start_dt;
    double end_dt;
    EventText32 dt_interval;
    double start_obs;
    double end_obs;
    double obs_interval;
    EventText32 type;
    double value;
    EventText32 pulse;
    double shift;
    double dur_before;
    double dur_after;
    EventText32 slope_before;
    EventText32 slope_after;
    double tc_parm;
    EventText32 rule;
    EventText32 period;
    double time_id;
    double* dummy_row;
    double* copied_row;
    int32_t copied_count;
    int32_t dummy_capacity;     // doubles in the dummy row
    // Character copied variables: their lengths (0 for numeric ones, one per
    // copied variable), the texts written and the texts read from the input
    // series through a transfer of the engine's own.
    int32_t* copied_lengths;
    char* copied_text;
    char* copied_input_text;
    void* copied_transfer;
};

// A _NAME_ of which a row was skipped while reading (its dates refused or
// past the list's bound), with the status of its first skipped row.
struct SkippedRowName {
    SkippedRowName* next;
    int32_t status;
    int16_t name_length;
    char name[32];  // upper case, blank-padded
};

struct EventList {
    uint32_t kind;                  // kEvListEvents or kEvListDatekeys
    int32_t locale_given;
    int16_t locale_length;
    char locale[256];
    int32_t strict_locale;
    EventItem* first;
    EventItem* last;
    int32_t item_count;
    int32_t dummy_count;            // items whose class is neither COMPLEX nor PREDEFCOMP
    EventList* companion;           // the datekey list of an event list; null in a datekey list
    MemoryPool* creation_pool;
    MemoryPool* current_pool;
    MemoryPool* pools[kEvPoolSlots];  // slot 0: the creation pool
    uint64_t pools_in_use;
    int32_t data_seen;
    int32_t input_wanted;
    DataSetNode* input_chain;
    int32_t data_output_wanted;
    DataSetNode* data_output_chain;
    int32_t dummy_seen;
    int32_t dummy_input_wanted;
    DataSetNode* second_input_chain;
    int32_t dummy_output_wanted;
    UtilityFilePair utility;
    DataSetNode* dummy_output_chain;
    int32_t periods_seen;
    int32_t periods_output_wanted;
    DataSetNode* periods_chain;
    EventIOBuffer output_buffer;
    EventIOBuffer input_buffer;
    int64_t warning_limit;          // 25 after creation; -1 suppresses budgeted warnings
    int64_t warnings_issued;
    EventNameIndex* names;          // the items by name, made on the first look-up
    SkippedRowName* skipped_rows;   // newest first, in the creation pool
};

// Qualifiers by value, a missing value meaning not given. Interval codes
// become descriptors with zintic; integers are taken by truncation.
struct QualifierList {
    double type;
    double value;
    double pulse;        // interval code
    double before;
    double after;
    double tc;
    double rule;
    double slope_before;
    double slope_after;
    double shift;
    double period;       // interval code
};

// The caller's description of a series.
struct SeriesSpan {
    double first_time_id;   // missing: time_ids[0] is used
    ExtendedIntervalDescriptor interval;  // its nseasons is the series' number of seasons
    uint8_t reserved[8];
    double* time_ids;       // may be null
    int64_t observations;
};

// A group as a regression matrix: one column per member.
struct RegMatrix {
    int16_t name_length;
    char name[32];
    double* values;         // column j holds the n values of member j
    int32_t* all_zero;      // one per member
    int32_t* constant;      // one per member
    int64_t observations;
    int32_t columns_filled;
    MemoryPool* pool;
};

// One dummy column and its summary.
struct DummyInfo {
    double* values;
    int64_t count;
    int32_t all_zero;
    int32_t constant;
    double largest_magnitude;
    double smallest_nonzero_magnitude;
    MemoryPool* pool;
};

// ---- Names ----

// Length of a name: the bytes before the first NUL or blank, at most 32.
KALENDS_EXPORT int64_t ZTSEVlenQORname(const char* name);

// ---- Lists and items ----

// A new event list with its companion datekey list (created in pool, or in a
// new pool when null).
KALENDS_EXPORT EventList* ZTSEVNewEventList(MemoryPool* pool);
// A new list for the EVENTDS data sets; the caller marks it kind 2 when it
// uses it alone.
KALENDS_EXPORT EventList* ZTSDKNewDatekeyList(MemoryPool* pool);
// Resolves *pool: the caller's pool, else the list's current pool, else a new
// pool recorded in the list. 0, or 2 without a list.
KALENDS_EXPORT int32_t findpool(MemoryPool** pool, EventList* list);

// A new item appended to the list (a new list is made when list is null).
KALENDS_EXPORT EventItem* ZTSEVNewItem(EventList* list, MemoryPool* pool, const char* name,
                                       int32_t event_class, int32_t* status);
// Copies class, dates, datekeys and given qualifiers (not name, members or
// effective qualifiers).
KALENDS_EXPORT int32_t ZTSEVCopyItem(EventList* list, const EventItem* source, EventItem* target);
// Links item before `before` (null: at the end).
KALENDS_EXPORT int32_t ZTSEVInsItem(EventList* list, EventItem* item, EventItem* before);
// Unlinks item; mode 7 also frees it (1 when it has no item pool).
KALENDS_EXPORT int32_t ZTSEVDelItem(EventList* list, EventItem* item, int32_t mode);
// Frees an item's arrays, member chain and the item itself.
KALENDS_EXPORT int32_t ZTSEVDeleteEventP(EventItem* item);
// Stable sort by name, case-insensitive: 2 without a list, else one more than
// the number of comparisons.
KALENDS_EXPORT int64_t ZTSEVSortEvents(EventList* list);
// First item of a name; *status 0, 2 or 3.
KALENDS_EXPORT EventItem* ZTSEVFindEvent(EventList* list, const char* name, int32_t* status);
// The *occurrence-th item of a name (0 or less: the last); *occurrence
// receives the number of items of the name.
KALENDS_EXPORT EventItem* ZTSEVFindEventDup(EventList* list, const char* name, int32_t* occurrence,
                                            int32_t* status);
// Appends a group of dates (mode 2: to the last item of the name, else the first).
KALENDS_EXPORT int32_t ZTSEVAddDatesToEvent(EventList* list, MemoryPool* unused, const char* name,
                                            const double* dates, int64_t count, int32_t date_kind,
                                            int32_t mode);
// Appends a datekey (mode as above); 13 when the name is no datekey.
KALENDS_EXPORT int32_t ZTSEVAddDatekeyToEvent(EventList* list, const char* name,
                                              const DatekeyName* datekey, int32_t mode);
// Sets one given qualifier of the last item of a name.
KALENDS_EXPORT int32_t ZTSEVSetQualifier(EventList* list, const char* name, int32_t code, double value);
// Sets every qualifier of the list that is not missing, on the last item of a name.
KALENDS_EXPORT int32_t ZTSEVSetQualifierList(EventList* list, const char* name, QualifierList qualifiers);

// ---- Event creation ----

// Finishes a list and its companion: duplicates, datekey codes, effective
// qualifiers and labels.
KALENDS_EXPORT void ZTSEVCreateEvents(EventList* list, MemoryPool* pool);
// Effective qualifiers and label of an item; 3 when item is null.
KALENDS_EXPORT int32_t ZTSEVCreateQual(EventList* list, EventItem* item);
KALENDS_EXPORT int32_t ZTSEVCreateEvent(EventList* list, const char* name);
KALENDS_EXPORT int32_t ZTSEVCreateEventDup(EventList* list, const char* name, int32_t* occurrence);
// Builders appending a complete item of a class; 0.
KALENDS_EXPORT int32_t ZTSEVInitSimpleEvent(EventList* list, MemoryPool* pool, const char* name,
                                            const double* dates, int64_t count, int32_t date_kind,
                                            DatekeyName datekey, int32_t unused);
KALENDS_EXPORT int32_t ZTSEVInitPredefEvent(EventList* list, MemoryPool* pool, const char* name,
                                            int32_t unused, DatekeyName member);
KALENDS_EXPORT int32_t ZTSEVInitCompEvent(EventList* list, MemoryPool* pool, const char* name,
                                          int32_t unused, DatekeyName member);
KALENDS_EXPORT int32_t ZTSEVInitCombEvent(EventList* list, MemoryPool* pool, const char* name,
                                          int32_t unused, DatekeyName member);
// Resolves every PREDEFCOMP item of the list for the series; 0.
KALENDS_EXPORT int32_t ZTSEVCreateGroupEvents(EventList* list, const SeriesSpan* span, MemoryPool* pool);

// ---- Keywords and groups ----

// Recognises a keyword and makes its event in the list; *status 0 (the item,
// or null for SEASONAL and an unnamed WEASTER), 2 no list, 3 not a keyword.
KALENDS_EXPORT EventItem* ZTSEVFindKeyword(EventList* list, EventList* companion, const char* new_name,
                                           const char* keyword, int32_t* status);
// Fills *members with the members of a group (span may be null).
KALENDS_EXPORT int32_t ZTSEVFindGroup(EventList* list, const SeriesSpan* span, const char* group,
                                      EventNameNode** members);
// The concrete group of SEASONAL, WEEKDAYS or an interval group for a series,
// NUL-terminated into out (kEvGroupNameBuffer bytes).
KALENDS_EXPORT int32_t ZTSEVFindGroupPredef(const char* group, char* out, const SeriesSpan* span);

// ---- Name chains and outlier names ----

KALENDS_EXPORT int32_t ZTSEVAddEventName(EventList* list, EventNameNode** head, const char* name,
                                         int32_t mode);
KALENDS_EXPORT int32_t ZTSEVAddEventNameR(EventList* list, EventNameNode** head, const char* name,
                                          int32_t option1, int32_t mode);
KALENDS_EXPORT int32_t ZTSEVAddEventNameQ(EventList* list, EventNameNode** head, const char* name,
                                          int32_t option1, int32_t option2, void* ignored,
                                          double value1, double value2, int32_t value3, int32_t mode);
KALENDS_EXPORT int32_t ZTSEVDelEventName(EventNameNode** head, const char* name);
KALENDS_EXPORT int32_t ZTSEVCopyEventNames(EventList* list, EventNameNode** source, EventNameNode** target);
KALENDS_EXPORT int32_t ZTSEVDestroyEventNamelist(EventNameNode** head);
// Writes an AO (1) or LS (2) outlier name into name (kEvNameBuffer bytes) and
// adds it to the chain.
KALENDS_EXPORT int32_t ZTSEVAddOutlier(int32_t type, int32_t date_kind, char* name, EventList* list,
                                       EventNameNode** head, double date);
// The outlier name (AO 1, LS 2, TLS 11) of an observation of a series.
KALENDS_EXPORT int32_t ZTSEVCreateOutlierName(int32_t type, int64_t observation, int32_t date_kind,
                                              const SeriesSpan* span, const int64_t* duration,
                                              int64_t second, DatekeyName* out);

// ---- Datekey flags ----

// DatekeyFlag of a datekey name (0: not recognised); list may be null.
KALENDS_EXPORT int64_t ZTSEVDatekey2Flag(EventList* list, DatekeyName name);

}  // extern "C"

static_assert(sizeof(DatekeyName) == 34);
static_assert(sizeof(EventNameNode) == 128);
static_assert(sizeof(QualifierList) == 88);
