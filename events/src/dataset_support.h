// What the event data-set routines share: the row buffer's texts, the
// observation reader of a node and the engine's quiet mode.
#pragma once

#include <cstdint>
#include <cstring>

#include "kalends/event_datasets.h"
#include "kalends/messages.h"
#include "model_support.h"

struct TimeIdDescription;
struct SeriesDescription;

namespace kalends::events::datasets {

namespace model = kalends::events::model;

using model::Name;
using model::allocation_failed;
using model::quiet;

template <class M, class... A>
void report(EventList* list, const M& message, A... args) {
    model::warn(list, message, args...);
}

// A text of the row buffer: its characters without trailing blanks.
template <size_t N>
int64_t trimmed_length(const char (&text)[N]) {
    return wzstrip(text, static_cast<int64_t>(N));
}
// "." alone: the text of not given.
template <size_t N>
bool is_dot(const char (&text)[N]) {
    return trimmed_length(text) == 1 && text[0] == '.';
}
// An interval text that names no interval of its kind: "." or, as a cell a
// CSV leaves empty, blank.
template <size_t N>
bool is_dot_or_empty(const char (&text)[N]) {
    return trimmed_length(text) == 0 || is_dot(text);
}
template <size_t N>
bool equals(const char (&text)[N], const char* word) {
    return wzstcom(text, static_cast<int64_t>(N), word, static_cast<int64_t>(std::strlen(word))) == 0;
}
template <size_t N>
void set_text(int16_t& length, char (&text)[N], const char* value, int64_t n) {
    vzmp(value, n, text, static_cast<int64_t>(N));
    length = static_cast<int16_t>(wzstrip(text, static_cast<int64_t>(N)));
}
template <class T>
void set_text(T& field, const char* value, int64_t n) {
    set_text(field.length, field.text, value, n);
}
template <class T>
void set_text(T& field, const char* value) {
    set_text(field.length, field.text, value, static_cast<int64_t>(std::strlen(value)));
}

// The row's _NAME_ as the engine takes a name: NUL-terminated, in its case.
struct RowName {
    char text[kEvNameBuffer] = {};
    int64_t length = 0;
    explicit RowName(const EventText32& name) {
        length = trimmed_length(name.text);
        std::memcpy(text, name.text, static_cast<size_t>(length));
        text[length] = '\0';
    }
    bool empty() const { return length == 0; }
};

// The row's _KEYNAME_ as a datekey name (blank or "." for none).
inline DatekeyName keyname_of(const EventText32& keyname) {
    DatekeyName d{};
    std::memcpy(d.text, keyname.text, sizeof d.text);
    d.length = static_cast<int16_t>(trimmed_length(keyname.text));
    if (d.length > 0) wzstrup(d.text, d.length);
    return d;
}

// Reads the next observation of a reader block into its bound buffers:
// false at the end of the data or on a failed read.
bool read_row(ReaderBlock& block);
inline bool read_row(DataSetNode* node) { return read_row(node->reader); }
// Writes one observation from the variables bound to the transfer, then
// through the data set's own writer when it has one; failures go to xofprc.
// The status (0 written).
int32_t put_row(ReaderBlock* block, void* transfer);
inline int32_t put_row(DataSetNode* node) { return put_row(&node->reader, node->reader.transfer); }

// Output variable definitions on a transfer made by xvputi.
struct OutputVariable {
    const char* name;        // NUL-terminated, at most 32 characters
    int32_t type;            // kVariableNumeric or kVariableCharacter
    int32_t length;          // 8 for numbers
    const char* label;       // NUL-terminated or null
    int64_t label_length;    // -1: up to the NUL
    const char* format;      // null: none
    int16_t format_width;
};
// Defines one variable bound to buffer (width bytes): 0 or the host's status.
int32_t define_output(void* transfer, const OutputVariable& v, void* buffer, int32_t width);
// A catalogue-883 text fetched with the task (labels, words) into 256 bytes.
struct CatalogueText {
    char text[kEvLabelRoom + 1] = {};
    int64_t length = 0;
    template <class... A>
    explicit CatalogueText(int32_t number, A... args) {
        length = xpmrstr(task_handle(), text, kEvLabelRoom, model::kCatalogue, number, args...);
        if (length < 0) length = 0;
        if (length > kEvLabelRoom) length = kEvLabelRoom;
        text[length] = '\0';
    }
};
// The same without the task context (xpmstr).
CatalogueText plain_catalogue_text(int32_t number);
// A zero-filled node of pool reading the data set handle (its attributes
// fetched when there is one).
DataSetNode* new_node(MemoryPool* pool, void* handle);
// Puts node at the end of chain.
void append(DataSetNode** chain, DataSetNode* node);
// Begins output definitions for capacity variables; false (and the host's
// note) when the host cannot.
bool begin_output(DataSetNode* node, int32_t capacity);
// Ends them; the host's note when it reports an allocation failure.
void end_output(DataSetNode* node);
// Sets the node's data-set label from 883/number when it has none (and the
// data set's, when the node has one).
void default_label(DataSetNode* node, int32_t number);
// The time-ID variable of a series (or _TIMEID_) bound to buffer.
void define_time_id(void* transfer, const TimeIdDescription* time_id, double* buffer);
// The BY variables of the series copied from its input; false on failure.
bool copy_by_variables(void* transfer, const SeriesDescription* series);
// Rewinds the node to its first observation.
void rewind(DataSetNode* node);
// Records the list as read from the node; false when it was read before.
bool first_read(DataSetNode* node, EventList* list, int32_t* slot);
void record_read(DataSetNode* node, EventList* list, int32_t slot);

// The class word (SIMPLE, COMB, ...) closest to a _CLASS_ text that names
// none; null when none is close.
const char* closest_class(const char* text, int64_t length);

// Sets the qualifiers of the last item of the row's name from the row
// (DATEKEY items report bad intervals with the datekey messages).
void set_row_qualifiers(EventList* list, const EventIOBuffer& row, const RowName& name, bool datekey);
// Reports a date-group code of a row that gives no values (15, 11, 12).
void report_dates(EventList* list, int32_t code, int32_t kind, const RowName& name);
// The row's dates as a new event (new) or a new group of the last event of
// the name. The row status.
int32_t add_row_dates(EventList* list, const EventIOBuffer& row, const RowName& name,
                      bool repeated, int32_t event_class);
// Compares two rows, reporting a difference unless the list is quiet.
int32_t compare_rows(EventList* list, const EventIOBuffer& a, const EventIOBuffer& b);

}  // namespace kalends::events::datasets
