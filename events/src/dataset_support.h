// What the event data-set routines share: the row buffer's texts, the
// observation reader of a node and the engine's quiet mode.
#pragma once

#include <cstdint>
#include <cstring>

#include "kalends/event_datasets.h"
#include "kalends/messages.h"
#include "model_support.h"

namespace kalends::events::datasets {

using model::Name;

// A list whose warning limit is -1 logs nothing but hard errors.
inline bool quiet(const EventList* list) { return list != nullptr && list->warning_limit == -1; }

template <class M, class... A>
void report(const EventList* list, const M& message, A... args) {
    if (!quiet(list)) log_message(message, args...);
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
template <size_t N>
bool equals(const char (&text)[N], const char* word) {
    return wzstcom(text, static_cast<int64_t>(N), word, static_cast<int64_t>(std::strlen(word))) == 0;
}
template <size_t N>
void set_text(int16_t& length, char (&text)[N], const char* value, int64_t n) {
    vzmp(value, n, text, static_cast<int64_t>(N));
    length = static_cast<int16_t>(wzstrip(text, static_cast<int64_t>(N)));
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

// Reads the next observation of the node into its bound buffers: false at
// the end of the data or on a failed read.
bool read_row(DataSetNode* node);
// Rewinds the node to its first observation.
void rewind(DataSetNode* node);
// Records the list as read from the node; false when it was read before.
bool first_read(DataSetNode* node, EventList* list, int32_t* slot);
void record_read(DataSetNode* node, EventList* list, int32_t slot);

// Sets the qualifiers of the last item of the row's name from the row
// (DATEKEY items report bad intervals with the datekey messages).
void set_row_qualifiers(EventList* list, const EventIOBuffer& row, const RowName& name, bool datekey);
// Reports a date-group code of a row that gives no values (15, 11, 12).
void report_dates(EventList* list, int32_t code, int32_t kind, const RowName& name);
// The row's dates as a new event (new) or a new group of the last event of
// the name. The row status.
int32_t add_row_dates(EventList* list, const EventIOBuffer& row, const RowName& name, bool repeated,
                      int32_t event_class);
// Compares two rows, reporting a difference unless the list is quiet.
int32_t compare_rows(const EventList* list, const EventIOBuffer& a, const EventIOBuffer& b);

}  // namespace kalends::events::datasets
