// INTFIT(a, b, type): the interval that takes a to b in one step; type d
// (dates), dt (datetimes) or obs (observation numbers).
#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// The token equals the start of word, ignoring case.
bool starts(const char* token, int64_t n, const char* word) {
    const auto length = static_cast<int64_t>(std::strlen(word));
    return n <= length && (n == 0 || wzbcup(token, word, n) == 0);
}

// Units letter of the type argument ('d', 's', 'o'), or 0 when it is none of them.
char units_of(const ArgumentSlot* slot) {
    const auto* value = static_cast<const CharValue*>(slot->value);
    int64_t n = 0;
    const char* text = "";
    if (value != nullptr && value->text != nullptr && value->length > 0) {
        text = value->text;
        while (n < value->length && (static_cast<uint8_t>(text[n]) & 0xDF) != 0) ++n;
    }
    if (starts(text, n, "d")) return 'd';
    if (starts(text, n, "dt")) return 's';
    if (starts(text, n, "obs")) return 'o';
    return 0;
}

// A value as the host's format renders it, cut after its last non-blank.
struct Rendered {
    char text[21] = {};
};

Rendered render(void* format, double value) {
    Rendered r;
    if (format != nullptr) {
        xpfs(-20, format, r.text, value);
    } else {
        char plain[32];
        const int n = std::snprintf(plain, sizeof plain, "%.15g", value);
        std::memcpy(r.text, plain, static_cast<size_t>(std::clamp(n, 0, 20)));
    }
    r.text[20] = '\0';
    int n = 20;
    while (n > 0 && (r.text[n - 1] == ' ' || r.text[n - 1] == '\0')) --n;
    r.text[n] = '\0';
    return r;
}

// Message 744/14: b does not lie at least one unit after a.
void log_not_after(char units, double a, double b) {
    const char* name = units == 's' ? "DATETIME" : units == 'o' ? "INT" : "DATE";
    void* format = nullptr;
    if (static_cast<int32_t>(xfrname(kalends::task_handle(), name, static_cast<int64_t>(std::strlen(name)), 70,
                                     nullptr, &format)) < 0)
        format = nullptr;
    const Rendered ta = render(format, a);
    const Rendered tb = render(format, b);
    xpmlog(744, 14, "INTFIT", ta.text, tb.text);
}

}  // namespace

extern "C" int32_t qekintfi(ArgumentBlock* args, CharValue* result) {
    if (args->count < 3) return kStatusMissingArg;
    ArgumentSlot* first = kalends::arg_slot(args, 0);
    ArgumentSlot* second = kalends::arg_slot(args, 1);
    ArgumentSlot* type = kalends::arg_slot(args, 2);
    const double a = number(first);
    if (kalends::is_missing(a)) {
        first->flags |= 1;
        return kStatusMissingArg;
    }
    const double b = number(second);
    if (kalends::is_missing(b)) {
        second->flags |= 1;
        return kStatusMissingArg;
    }
    const char units = units_of(type);
    if (units == 0) {
        type->flags |= 1;
        return kStatusInvalidArg;
    }

    int32_t r = kFitNone;
    {
        GuessRecord info;
        if (info.get() == nullptr) return kStatusInvalidArg;  // the host ended the step
        IntervalDescriptor d;
        std::memset(&d, 0, sizeof d);
        const char u[2] = {units, '\0'};
        r = zintfit(u, &d, info.get(), a, b);
        const int64_t name_length = std::clamp<int64_t>(d.name_length, 0, static_cast<int64_t>(sizeof d.name));
        const int64_t n = result->text == nullptr ? 0 : std::clamp<int64_t>(result->capacity, 0, name_length);
        if (n > 0) std::memcpy(result->text, d.name, static_cast<size_t>(n));
        result->length = n;
    }

    switch (r) {
        case kFitMissing:
            return kStatusMissingArg;
        case kFitNotRising:
            log_not_after(units, a, b);
            first->flags |= 1;
            second->flags |= 1;
            return kStatusInvalidArg;
        default:
            return kStatusOk;
    }
}
