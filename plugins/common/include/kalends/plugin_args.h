// How the plug-in functions read their arguments, write character results
// and hold task-pool blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kalends/abi.h"
#include "kalends/interval_names.h"
#include "kalends/interval_types.h"
#include "kalends/shell.h"

namespace kalends::plugin_args {

// ---- Arguments ----

inline bool is_numeric(const ArgumentSlot* slot) { return (slot->type & kArgTypeMask) == kArgNumeric; }

// Marks an argument as missing or invalid.
inline void flag(ArgumentSlot* slot) { slot->flags |= 1u; }

// Slot i (0-based) when the call passed it, else null.
inline ArgumentSlot* optional_slot(ArgumentBlock* args, uint64_t i) {
    return args->count > i ? arg_slot(args, i) : nullptr;
}

// The value of a numeric argument; missing when the slot does not hold one.
inline double number(const ArgumentSlot* slot) {
    if (slot == nullptr || slot->value == nullptr || !is_numeric(slot)) return missing();
    return *static_cast<const double*>(slot->value);
}

// The value of a numeric argument into *x; false, with the argument flagged,
// when it is missing.
inline bool read_number(ArgumentSlot* slot, double* x) {
    *x = number(slot);
    if (!is_missing(*x)) return true;
    flag(slot);
    return false;
}

// A count of at least 1 (the argument truncated) into *n; false, with the
// argument flagged, when there is none.
inline bool read_count(ArgumentSlot* slot, int32_t* n) {
    *n = trunc32(number(slot));
    if (*n >= 1) return true;
    flag(slot);
    return false;
}

// The year check with two-digit years expanded into *year: 0, or the status
// (missing or invalid) with the argument flagged.
inline int32_t check_year(ArgumentSlot* slot, double* year) {
    *year = number(slot);
    switch (zyrcheck(year, 1)) {
        case kYearUsable:
            return kStatusOk;
        case kYearMissing:
            flag(slot);
            return kStatusMissingArg;
        default:
            flag(slot);
            return kStatusInvalidArg;
    }
}

// A text with its length; not NUL-terminated.
struct Text {
    const char* data = nullptr;
    int64_t length = 0;
    bool empty() const { return length <= 0; }
};

// The text of a character argument, trimmed of leading and trailing blanks;
// empty when the slot does not hold a text.
inline Text trimmed(const ArgumentSlot* slot) {
    if (slot == nullptr || slot->value == nullptr || is_numeric(slot)) return {};
    const auto* value = static_cast<const CharValue*>(slot->value);
    if (value->text == nullptr || value->length <= 0) return {};
    int64_t kept = 0;
    int64_t first = 0;
    // Mode 0 only reports where the text lies; nothing is moved.
    wzstjls(value->text, value->length, 0, &kept, &first);
    if (kept <= 0) return {};
    return {value->text + first, kept};
}

constexpr int64_t kNameLimit = 22;  // longer names are refused by the parser anyway

// An interval-name token of a character argument: the bytes up to the first
// blank or NUL, optionally after leading blanks, never past the length.
struct Token {
    const char* text = nullptr;
    int32_t length = 0;
    bool after_blanks = false;
};

inline Token name_token(const ArgumentSlot* slot, bool skip_blanks = false) {
    Token t;
    const auto* value = static_cast<const CharValue*>(slot->value);
    if (value == nullptr || value->text == nullptr || value->length <= 0) return t;
    int64_t i = 0;
    if (skip_blanks)
        while (i < value->length && value->text[i] == ' ') ++i;
    t.after_blanks = i > 0;
    const int64_t limit = std::min<int64_t>(value->length - i, kNameLimit);
    int64_t n = 0;
    while (n < limit && (static_cast<uint8_t>(value->text[i + n]) & 0xDF) != 0) ++n;
    t.text = value->text + i;
    t.length = static_cast<int32_t>(n);
    return t;
}

// Parses a token into *d (cleared first); false when there is no token or it
// does not parse.
inline bool parse_name(const Token& t, IntervalDescriptor* d) {
    std::memset(d, 0, sizeof *d);
    return t.text != nullptr && zintstr(t.text, t.length, d) == kNameOk;
}

inline bool parse_name(const ArgumentSlot* slot, IntervalDescriptor* d, bool skip_blanks = false) {
    return parse_name(name_token(slot, skip_blanks), d);
}

// Parses the interval name of an argument into *d; false, with the argument
// flagged, when it does not parse.
inline bool read_name(ArgumentSlot* slot, IntervalDescriptor* d, bool skip_blanks = false) {
    if (parse_name(slot, d, skip_blanks)) return true;
    flag(slot);
    return false;
}

// ---- Character results ----

// Puts a text into a character result, cut to its capacity (a null text is
// empty).
inline void put_text(CharValue* result, const char* text, int64_t length) {
    const int64_t room = std::max<int64_t>(result->capacity, 0);
    const int64_t n = result->text == nullptr || text == nullptr ? 0 : std::clamp<int64_t>(length, 0, room);
    if (n > 0) std::memcpy(result->text, text, static_cast<size_t>(n));
    result->length = n;
}

// Puts the name of an interval into a character result, cut to its capacity.
inline void put_name(CharValue* result, const IntervalDescriptor& d) {
    put_text(result, d.name, std::clamp<int64_t>(d.name_length, 0, static_cast<int64_t>(sizeof d.name)));
}

// ---- Task-pool blocks ----

// Ends the host step after a failed pool allocation.
inline void out_of_memory() { end_step_out_of_memory(9); }

// A zero-filled record from the task pool (through the task handle), freed
// through the control block's reference to the same pool. get() is null when
// the allocation failed (the host has then been told to end the step).
template <class T>
class TaskRecord {
public:
    TaskRecord() {
        record_ = static_cast<T*>(vmalcp_handler(task_handle()->task_pool, sizeof(T), kPoolZeroFilled));
        if (record_ == nullptr) out_of_memory();
    }
    ~TaskRecord() {
        if (record_ != nullptr) vmfree_handler(v_global_gcb_anchor->task_pool, record_, 0, 4);
    }
    TaskRecord(const TaskRecord&) = delete;
    TaskRecord& operator=(const TaskRecord&) = delete;
    T* get() const { return record_; }

private:
    T* record_ = nullptr;
};

}  // namespace kalends::plugin_args
