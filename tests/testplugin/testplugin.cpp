// The two functions of qebtestx.
//
// TSTNUM(n [, text [, extra]]): n (a whole number >= 0) plus the length of the
//   stripped text plus extra (a number, or the stripped length of a text).
// TSTCHAR(text [, count]): the stripped text upper-cased, count times (0..100).
//
// Both keep the upper-cased text in a scratch block from the task pool,
// allocated through the task handle and freed through the control block.
#include "kalends/shell.h"

namespace {

using kalends::arg_slot;

// A scratch block of the task pool, freed on every path.
class Scratch {
public:
    explicit Scratch(int64_t bytes) {
        TaskHandle* task = kalends::task_handle();
        block_ = static_cast<char*>(vmalcp_handler(task->task_pool, bytes, kPoolArrayA));
        if (block_ == nullptr) {
            if (const int64_t failed = xmemdef(); failed != 0) xmemmsg(failed);
            xexit(1016, 0);
        }
    }
    ~Scratch() { vmfree_handler(v_global_gcb_anchor->task_pool, block_, -1, 4); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    char* get() const { return block_; }

private:
    char* block_ = nullptr;
};

int32_t flag(ArgumentSlot* slot, int32_t status) {
    slot->flags |= 1;
    return status;
}

bool numeric(const ArgumentSlot* slot) { return (slot->type & kArgTypeMask) == kArgNumeric; }
double number(const ArgumentSlot* slot) { return *static_cast<const double*>(slot->value); }
const CharValue& text(const ArgumentSlot* slot) { return *static_cast<const CharValue*>(slot->value); }
int64_t stripped(const CharValue& value) { return wzstrip(value.text, value.length > 0 ? value.length : 0); }

}  // namespace

extern "C" {

int32_t qektstnum(ArgumentBlock* args, double* result) {
    const uint64_t count = args->count;
    ArgumentSlot* first = arg_slot(args, 0);
    if (kalends::is_missing(number(first))) return flag(first, kStatusMissingArg);
    const int32_t n = kalends::trunc32(number(first));
    if (n < 0) return flag(first, kStatusInvalidArg);
    double total = n;
    if (count < 2) {
        *result = total;
        return kStatusOk;
    }
    ArgumentSlot* second = arg_slot(args, 1);
    const int64_t length = stripped(text(second));
    if (length == 0) return flag(second, kStatusInvalidArg);
    Scratch upper(length);
    wztxxlt(2, text(second).text, upper.get(), length);
    total += double(length);
    if (count >= 3) {
        ArgumentSlot* third = arg_slot(args, 2);
        if (numeric(third)) {
            if (kalends::is_missing(number(third))) return flag(third, kStatusMissingArg);
            total += number(third);
        } else {
            total += double(stripped(text(third)));
        }
    }
    *result = total;
    return kStatusOk;
}

int32_t qektstchr(ArgumentBlock* args, CharValue* result) {
    ArgumentSlot* first = arg_slot(args, 0);
    int32_t times = 1;
    if (args->count >= 2) {
        ArgumentSlot* second = arg_slot(args, 1);
        if (kalends::is_missing(number(second))) return flag(second, kStatusMissingArg);
        times = kalends::trunc32(number(second));
        if (times < 0 || times > 100) return flag(second, kStatusInvalidArg);
    }
    const CharValue& value = text(first);
    const int64_t length = stripped(value);
    const int64_t produced = length * times;
    Scratch work(produced > 0 ? produced : 1);
    for (int32_t i = 0; i < times; ++i) wztxxlt(2, value.text, work.get() + i * length, length);
    const int64_t room = result->capacity > 0 ? result->capacity : 0;
    result->length = wzstmov(work.get(), produced, result->text, produced < room ? produced : room);
    return kStatusOk;
}

}  // extern "C"
