// INTFIT(a, b, type): the interval that takes a to b in one step; type d
// (dates), dt (datetimes) or obs (observation numbers).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kalends/interval_fit.h"
#include "kalends/messages.h"
#include "kalends/plugin_args.h"
#include "kalends/shell.h"

namespace pa = kalends::plugin_args;

namespace {

// The token equals the start of word, ignoring case.
bool starts(const char* token, int64_t n, const char* word) {
    const auto length = static_cast<int64_t>(std::strlen(word));
    return n <= length && (n == 0 || wzbcup(token, word, n) == 0);
}

// Units letter of the type argument ('d', 's', 'o'), or 0 when it is none of them.
char units_of(const ArgumentSlot* slot) {
    const pa::Token token = pa::name_token(slot);
    const char* text = token.text != nullptr ? token.text : "";
    const int64_t n = token.length;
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
    kalends::messages::log_message(kalends::messages::kFitNotRising, "INTFIT", ta.text, tb.text);
}

}  // namespace

extern "C" int32_t qekintfi(ArgumentBlock* args, CharValue* result) {
    if (args->count < 3) return kStatusMissingArg;
    ArgumentSlot* first = kalends::arg_slot(args, 0);
    ArgumentSlot* second = kalends::arg_slot(args, 1);
    ArgumentSlot* type = kalends::arg_slot(args, 2);
    double a = 0, b = 0;
    if (!pa::read_number(first, &a) || !pa::read_number(second, &b)) return kStatusMissingArg;
    const char units = units_of(type);
    if (units == 0) {
        pa::flag(type);
        return kStatusInvalidArg;
    }

    int32_t r = kFitNone;
    {
        pa::TaskRecord<IntervalGuessInfo> info;
        if (info.get() == nullptr) return kStatusInvalidArg;  // the host ended the step
        IntervalDescriptor d;
        std::memset(&d, 0, sizeof d);
        const char u[2] = {units, '\0'};
        r = zintfit(u, &d, info.get(), a, b);
        pa::put_name(result, d);
    }

    switch (r) {
        case kFitMissing:
            return kStatusMissingArg;
        case kFitNotRising:
            log_not_after(units, a, b);
            pa::flag(first);
            pa::flag(second);
            return kStatusInvalidArg;
        default:
            return kStatusOk;
    }
}
