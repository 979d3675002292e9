// Argument reading and task-pool blocks shared by the seasonal plug-ins.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kalends/abi.h"
#include "kalends/custom_layer.h"
#include "kalends/interval_types.h"
#include "kalends/shell.h"

namespace kalends::seasonal {

constexpr int64_t kNameLimit = 22;  // longer names are refused by the parser anyway

// An interval-name token of a character argument: the bytes up to the first
// blank or NUL, optionally after leading blanks, never past the length.
struct Token {
    const char* text = nullptr;
    int32_t length = 0;
    bool after_blanks = false;
};

inline Token name_token(const ArgumentSlot* slot, bool skip_blanks) {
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

inline bool is_numeric(const ArgumentSlot* slot) { return (slot->type & 0xFB) == 1; }

inline double number(const ArgumentSlot* slot) {
    return slot->value == nullptr ? missing() : *static_cast<const double*>(slot->value);
}

inline void flag(ArgumentSlot* slot) { slot->flags |= 1; }

// Ends the host step after a failed pool allocation.
inline void out_of_memory() {
    const int64_t bytes = xmemdef();
    if (bytes != 0) xmemmsg(bytes);
    xexit(1016, 9);
}

// A zero-filled season record from the task pool (through the task handle),
// freed through the control block's reference to the same pool.
class SeasonRecord {
public:
    SeasonRecord() {
        record_ = static_cast<ExtendedIntervalDescriptor*>(
            vmalcp_handler(task_handle()->task_pool, sizeof(ExtendedIntervalDescriptor), kPoolZeroFilled));
        if (record_ == nullptr) out_of_memory();
    }
    ~SeasonRecord() {
        if (record_ == nullptr) return;
        if (record_->custom_table != nullptr) zcintcReleaseRef(record_->custom_table);
        vmfree_handler(v_global_gcb_anchor->task_pool, record_, 0, 4);
    }
    SeasonRecord(const SeasonRecord&) = delete;
    SeasonRecord& operator=(const SeasonRecord&) = delete;
    ExtendedIntervalDescriptor* get() const { return record_; }

private:
    ExtendedIntervalDescriptor* record_ = nullptr;
};

// An array of 32-bit positions from the task pool (through the control
// block), freed through the task handle's reference.
class Positions {
public:
    explicit Positions(int64_t count) {
        if (count < 1) return;
        cells_ = static_cast<int32_t*>(vmalcp_handler(v_global_gcb_anchor->task_pool,
                                                      count * static_cast<int64_t>(sizeof(int32_t)), kPoolArrayA));
        if (cells_ == nullptr) out_of_memory();
        else std::memset(cells_, 0, static_cast<size_t>(count) * sizeof(int32_t));
    }
    ~Positions() {
        if (cells_ != nullptr) vmfree_handler(task_handle()->task_pool, cells_, 0, 4);
    }
    Positions(const Positions&) = delete;
    Positions& operator=(const Positions&) = delete;
    int32_t* get() const { return cells_; }

private:
    int32_t* cells_ = nullptr;
};

// Releases the custom table reference a working record holds.
inline void release(ExtendedIntervalDescriptor* e) {
    if (e->custom_table != nullptr) {
        zcintcReleaseRef(e->custom_table);
        e->custom_table = nullptr;
    }
}

}  // namespace kalends::seasonal
