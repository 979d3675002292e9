// Task-pool records shared by the seasonal plug-ins.
#pragma once

#include <cstdint>
#include <cstring>

#include "kalends/abi.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/interval_types.h"
#include "kalends/plugin_args.h"
#include "kalends/shell.h"

namespace kalends::seasonal {

// A zero-filled season record from the task pool; the custom table it may
// come to hold is released before the record goes back.
class SeasonRecord : public plugin_args::TaskRecord<ExtendedIntervalDescriptor> {
public:
    SeasonRecord() = default;
    ~SeasonRecord() {
        if (get() != nullptr && get()->custom_table != nullptr) zcintcReleaseRef(get()->custom_table);
    }
    SeasonRecord(const SeasonRecord&) = delete;
    SeasonRecord& operator=(const SeasonRecord&) = delete;
};

// An array of 32-bit positions from the task pool (through the control
// block), freed through the task handle's reference.
class Positions {
public:
    explicit Positions(int64_t count) {
        if (count < 1) return;
        cells_ = static_cast<int32_t*>(vmalcp_handler(v_global_gcb_anchor->task_pool,
                                                      count * static_cast<int64_t>(sizeof(int32_t)), kPoolArrayA));
        if (cells_ == nullptr) plugin_args::out_of_memory();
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

// The optional seasons argument of INTSEAS and INTINDEX: a count of at least
// 1 into *requested, or an interval name into *season. False, with the
// argument flagged, when it is neither.
inline bool read_seasons(ArgumentSlot* slot, int32_t* requested, IntervalDescriptor* season) {
    if (plugin_args::is_numeric(slot)) return plugin_args::read_count(slot, requested);
    return plugin_args::read_name(slot, season, true);
}

}  // namespace kalends::seasonal
