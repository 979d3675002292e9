// INTGET(x1, x2, x3): the interval of three consecutive values.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kalends/interval_fit.h"
#include "kalends/shell.h"

namespace {

// The guess record, zero-filled from the task pool (through the task handle)
// and freed through the control block's reference to the same pool.
class GuessRecord {
public:
    GuessRecord() {
        info_ = static_cast<IntervalGuessInfo*>(
            vmalcp_handler(kalends::task_handle()->task_pool, sizeof(IntervalGuessInfo), kPoolZeroFilled));
        if (info_ == nullptr) {
            const int64_t bytes = xmemdef();
            if (bytes != 0) xmemmsg(bytes);
            xexit(1016, 9);
        }
    }
    ~GuessRecord() {
        if (info_ != nullptr) vmfree_handler(v_global_gcb_anchor->task_pool, info_, 0, 4);
    }
    GuessRecord(const GuessRecord&) = delete;
    GuessRecord& operator=(const GuessRecord&) = delete;
    IntervalGuessInfo* get() const { return info_; }

private:
    IntervalGuessInfo* info_ = nullptr;
};

double number(const ArgumentSlot* slot) {
    return slot->value == nullptr ? kalends::missing() : *static_cast<const double*>(slot->value);
}

}  // namespace

extern "C" int32_t qekintge(ArgumentBlock* args, CharValue* result) {
    double x[3];
    for (uint64_t i = 0; i < 3; ++i) {
        if (i >= args->count) return kStatusMissingArg;
        ArgumentSlot* slot = kalends::arg_slot(args, i);
        x[i] = number(slot);
        if (kalends::is_missing(x[i])) {
            slot->flags |= 1;
            return kStatusMissingArg;
        }
    }

    GuessRecord info;
    if (info.get() == nullptr) return kStatusInvalidArg;  // the host ended the step
    IntervalDescriptor d;
    std::memset(&d, 0, sizeof d);
    const int32_t r = zintget(&d, info.get(), x[0], x[1], x[2]);

    const int64_t name_length = std::clamp<int64_t>(d.name_length, 0, static_cast<int64_t>(sizeof d.name));
    const int64_t n = result->text == nullptr ? 0 : std::clamp<int64_t>(result->capacity, 0, name_length);
    if (n > 0) std::memcpy(result->text, d.name, static_cast<size_t>(n));
    result->length = n;

    switch (r) {
        case kFitMissing: return kStatusMissingArg;
        case kFitNotRising: return kStatusInvalidArg;
        default: return kStatusOk;
    }
}
