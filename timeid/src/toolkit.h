// Limits, missing-value tests and task-pool scratch arrays shared by the
// time-ID routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "kalends/shell.h"

namespace kalends::timeid {

// A value or running sum beyond this may not take part in a sum.
constexpr double kSumLimit = 8.988465674311578e307;
// A value beyond this may not be squared.
constexpr double kSquareLimit = 1.3407807929943e154;
// 2^63: counts at or beyond it in magnitude have no 64-bit index.
constexpr double kTwo63 = 9223372036854775808.0;
// The valid day range.
constexpr double kFirstDay = -138061.0;
constexpr double kPastLastDay = 6589336.0;

inline bool is_missing(double x) { return x != x; }

// Scratch arrays from the task pool, all returned when the holder goes.
// take() answers null for a failed allocation or a size that cannot be
// addressed; failed() also asks the host whether an allocation ran short.
class Scratch {
public:
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        for (int i = 0; i < count_; ++i) vmfree_handler(pool(), blocks_[i], 0, 4);
    }

    template <typename T>
    T* take(int64_t elements, int32_t flags = kPoolZeroFilled) {
        taken_ = true;
        if (elements < 1 || count_ == kMaxBlocks ||
            elements > std::numeric_limits<int64_t>::max() / static_cast<int64_t>(sizeof(T)) ||
            pool() == nullptr) {
            short_ = true;
            return nullptr;
        }
        void* block = vmalcp_handler(pool(), elements * static_cast<int64_t>(sizeof(T)), flags);
        if (block == nullptr) {
            short_ = true;
            return nullptr;
        }
        blocks_[count_++] = block;
        return static_cast<T*>(block);
    }

    // Whether an allocation failed or the host reports a shortage since.
    bool failed() const { return short_ || (taken_ && xmemdef() != 0); }

private:
    static MemoryPool* pool() {
        return v_global_gcb_anchor != nullptr ? v_global_gcb_anchor->task_pool : nullptr;
    }
    static constexpr int kMaxBlocks = 4;
    void* blocks_[kMaxBlocks] = {};
    int count_ = 0;
    bool taken_ = false;
    bool short_ = false;
};

}  // namespace kalends::timeid
