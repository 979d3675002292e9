// What the list, creation, keyword and name-chain routines share: names
// blank-padded to 32 bytes and compared upper-cased, pool blocks whose
// failure ends the host step, and the engine's messages.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kalends/event_datasets.h"
#include "kalends/event_model.h"
#include "kalends/messages.h"
#include "kalends/shell.h"

namespace kalends::events::model {

constexpr int32_t kCatalogue = 883;
constexpr int32_t kOutOfMemory = 1016;

// Counts and shifts are held within +-kFarCount: a few of them add up without
// overflow, and a window that long already runs past any series.
constexpr int64_t kFarCount = int64_t{1} << 60;
inline int64_t far_bounded(int64_t v) { return v < -kFarCount ? -kFarCount : v > kFarCount ? kFarCount : v; }
// A count or shift given as a double, held within +-kFarCount (a value that
// is no number too).
inline int64_t far_bounded(double v) {
    return v >= static_cast<double>(kFarCount) ? kFarCount : far_bounded(trunc64(v));
}

// A name as the engine compares it: 32 bytes blank-padded, upper-cased over
// its length, with a NUL after the field.
struct Name {
    char text[kEvNameBuffer];
    int64_t length;

    // The name given to the engine: cut at its first NUL or blank, at most 32.
    static Name of(const char* name) { return of(name, ZTSEVlenQORname(name)); }
    // A field with its length.
    static Name of(const char* field, int64_t length) {
        Name n;
        n.length = length < 0 ? 0 : (length > kEvNameRoom ? kEvNameRoom : length);
        vzmp(field, n.length, n.text, kEvNameRoom);
        n.text[kEvNameRoom] = '\0';
        if (n.length > 0) wzstrup(n.text, n.length);
        return n;
    }
    bool same(const Name& other) const {
        return wzstcom(text, length, other.text, other.length) == 0;
    }
    // The text NUL-terminated after its length (for names handed on as C texts).
    const char* c_str() {
        text[length] = '\0';
        return text;
    }
};

inline Name name_of(const EventItem* item) { return Name::of(item->name, item->name_length); }
inline Name name_of(const EventNameNode* node) { return Name::of(node->name, node->name_length); }

// A name that stands for nothing: null, or a first byte of blank or '.'.
inline bool no_name(const char* name) { return name == nullptr || name[0] == ' ' || name[0] == '.'; }
inline bool no_datekey(const DatekeyName& d) { return d.text[0] == ' ' || d.text[0] == '.'; }

// Ends the host step for a failed allocation: xmemmsg with the byte count the
// host reports (or the request), then xexit(1016, detail).
inline void out_of_memory(int64_t bytes, int32_t detail) {
    const int64_t failed = xmemdef();
    xmemmsg(failed != 0 ? failed : bytes);
    xexit(kOutOfMemory, detail);
}

// Whether the host reports a failed allocation; when it does, xmemmsg with
// its byte count (the step goes on).
inline bool allocation_failed() {
    const int64_t bytes = xmemdef();
    if (bytes == 0) return false;
    xmemmsg(bytes);
    return true;
}

// A zero-filled block of the pool; the step ends when there is none.
inline void* allocate(MemoryPool* pool, int64_t bytes, int32_t detail = 0) {
    void* block = vmalcp_handler(pool, bytes, kPoolZeroFilled);
    if (block == nullptr) out_of_memory(bytes, detail);
    return block;
}
template <class T>
T* allocate_array(MemoryPool* pool, int64_t count, int32_t detail = 0) {
    return static_cast<T*>(allocate(pool, count * static_cast<int64_t>(sizeof(T)), detail));
}
// A copy of n elements in the pool (the step ends with detail 9 when there
// is no room).
template <class T>
T* copy_array(MemoryPool* pool, const T* from, int64_t n) {
    T* to = allocate_array<T>(pool, n, 9);
    std::memcpy(to, from, static_cast<size_t>(n) * sizeof(T));
    return to;
}

// Grows an array of the pool from old_count to new_count elements.
template <class T>
T* grow(MemoryPool* pool, T* array, int64_t old_count, int64_t new_count) {
    const auto size = static_cast<int64_t>(sizeof(T));
    void* block = xmrealc(pool, array, old_count * size, new_count * size, kPoolArrayA);
    if (block == nullptr) out_of_memory(new_count * size, 0);
    return static_cast<T*>(block);
}

// Frees a block of an item's arrays back to its pool.
inline void release(MemoryPool* pool, void* block) {
    if (block != nullptr) vmfree_handler(pool, block, -1, 4);
}

// Datekey name record of a text of a given length (blank-padded, upper-cased
// over its length).
inline DatekeyName datekey_of(const char* text, int64_t length) {
    const Name n = Name::of(text, length);
    DatekeyName d;
    d.length = static_cast<int16_t>(n.length);
    std::memcpy(d.text, n.text, kEvNameRoom);
    return d;
}
// A datekey name record as an item keeps it: its 32 bytes, upper-cased over
// its length.
inline DatekeyName datekey_copy(const DatekeyName& given) {
    DatekeyName d = given;
    d.length = static_cast<int16_t>(given.length < 0 ? 0 : (given.length > kEvNameRoom ? kEvNameRoom : given.length));
    if (d.length > 0) wzstrup(d.text, d.length);
    return d;
}

// One name of a name index: its 32-byte key, the first and the last item of
// that name in list order and their count (or, for a chain, its node).
struct NameSlot {
    uint64_t hash;  // 0: an empty slot
    char key[kEvNameRoom];
    EventItem* first;
    EventItem* last;
    int64_t count;
    EventNameNode* node;  // in a chain's index: the first node of that name
};

}  // namespace kalends::events::model

// Items by name in an open-addressing table of a pool. A list's index is
// valid while it follows the list; an unlinked or inserted item it cannot
// follow makes it invalid, and the next look-up builds it again.
struct EventNameIndex {
    MemoryPool* pool;
    kalends::events::model::NameSlot* slots;
    int64_t capacity;  // a power of two, or 0
    int64_t used;
    int32_t valid;
    int64_t values;    // the dates the list's data-set rows gave (take_values)
    int64_t rows;      // the rows whose dates were taken
};

namespace kalends::events::model {

// The slot of a 32-byte key; null when it has none and `add` is false.
NameSlot* name_slot(EventNameIndex& index, const char* key, bool add);
// Gives the table's block back to its pool.
void release_names(EventNameIndex& index);

// The list datekey names are resolved against: the list itself when it is a
// datekey list, else its companion.
inline EventList* resolution_list(EventList* list) {
    return list == nullptr ? nullptr : (list->kind == kEvListDatekeys ? list : list->companion);
}

constexpr double kSecondsPerDay = 86400;
// A datetime as a date (its day) for kind kEvKindDate, else a date as a
// datetime (its midnight).
inline double as_kind(double value, int32_t kind) {
    return kind == kEvKindDate ? std::floor(value / kSecondsPerDay) : value * kSecondsPerDay;
}

// A period of seconds would repeat the dates of an event of kind kEvKindDate
// (datekeys give dates too) once a second: it is finer than its dates.
inline bool period_finer_than_dates(const IntervalDescriptor& period, int32_t date_kind) {
    return period.units == 's' && date_kind == kEvKindDate;
}

// The kind (kEvKindObs, kEvKindDate or kEvKindDatetime) of date i of an
// item; a date when the item keeps no kinds.
inline int32_t stored_kind(const EventItem* item, int64_t i) {
    return item->date_kinds == nullptr ? kEvKindDate : trunc32(item->date_kinds[i]) / kEvKindScale;
}

// The most dates one range of an event data-set row gives, and the dates the
// rows of event data sets give one list before any row is taken: each row
// whose dates are taken lets the list hold kValuesPerRow more. A row whose
// range, or whose dates with those taken before, would pass its bound is
// skipped.
constexpr int64_t kMostEventValues = 1000000;
constexpr int64_t kValuesPerRow = 1000;
// The bound on the dates of the list's rows with one more row taken.
int64_t most_list_values(EventList* list);
// Takes a row of n more dates for the list; false (nothing taken) when they
// would pass most_list_values.
bool take_values(EventList* list, int64_t n);

// The most values of its period one date of an event may repeat into
// beyond its series: the window its pulse and counts add (or the whole
// calendar for a count running to the edge), in periods.
constexpr double kMostPeriodValues = static_cast<double>(kMostEventValues);

// The period values a window of before and after counts (effective: 0 runs
// to the edge of the calendar) of pulse intervals needs; 0 when that cannot
// be told.
double widening_values(const IntervalDescriptor& pulse, int64_t before, int64_t after,
                       const IntervalDescriptor& period);

// Whether the given period of an item needs more than kMostPeriodValues
// values for one date; without a pulse the window is counted in seconds,
// the finest pulse a series can give.
bool period_window_too_wide(const GivenQualifiers& given);

// A list whose warning limit is -1 logs nothing but hard errors.
inline bool quiet(const EventList* list) { return list != nullptr && list->warning_limit == -1; }

// Logs a warning that counts against the list's warning budget
// (warn_within), shared by an event list and its companion.
template <class M, class... A>
void warn(EventList* list, const M& message, A... args) {
    if (quiet(list)) return;
    warn_within(list, list != nullptr ? list->warning_limit : 0, message, args...);
}
// A warning a quiet list gives too, against the default limit there.
template <class M, class... A>
void warn_even_quiet(EventList* list, const M& message, A... args) {
    warn_within(list, limit_even_quiet(list), message, args...);
}

inline bool has_column(int32_t event_class) {
    return event_class != kEvClassComplex && event_class != kEvClassPredefComp;
}

// Appends a new item of a class, counted, to the list (to a new event list
// in pool when list is null); *owner receives the list.
EventItem* add_item(EventList* list, MemoryPool* pool, const char* name, int32_t event_class,
                    EventList** owner);

// Changes the class of an item of the list, keeping the list's dummy-column
// count.
void set_class(EventList* list, EventItem* item, int32_t event_class);

// Sets one given qualifier by its code (ZTSEVSetQualifier's codes); another
// code changes nothing.
void set_given(EventItem* item, int32_t code, double value);

// The effective before and after counts of given qualifiers.
void effective_counts(const GivenQualifiers& given, int64_t* before, int64_t* after);

// Effective qualifiers and the default label (the rule default follows the
// list kind).
void derive_qualifiers(const EventList* list, EventItem* item);

// The name of an outlier of type 1 AO, 2 LS or 11 TLS (no duration) at a
// date of a kind, NUL-terminated into name (kEvNameBuffer bytes): 0, 21 for
// a type or kind without a name, 15 when it would pass 32 characters.
int32_t outlier_name(int32_t type, int32_t kind, double date, char* name);

// The date text of an outlier name (kind 8 DATE, 10 DATETIME, 4 INT) into
// buffer, left-aligned and NUL-terminated: its real length; -1 when the kind
// has no text, the value does not format or the text and its NUL pass room
// (the bytes the buffer holds).
int32_t date2str(int32_t kind, char* buffer, double value, int32_t room);

}  // namespace kalends::events::model
