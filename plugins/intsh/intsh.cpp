// INTSHIFT(interval): the name of the interval's default shift interval.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kalends/interval_names.h"
#include "kalends/plugin_args.h"
#include "kalends/shell.h"

namespace pa = kalends::plugin_args;

extern "C" int32_t qekintsh(ArgumentBlock* args, CharValue* result) {
    if (result->capacity > 0 && result->text != nullptr)
        std::memset(result->text, ' ', static_cast<size_t>(result->capacity));
    if (args->count < 1) return kStatusMissingArg;
    ArgumentSlot* slot = kalends::arg_slot(args, 0);

    // The name runs from the first to the last non-blank character.
    const pa::Text name = pa::trimmed(slot);
    IntervalDescriptor d;
    const int32_t length = static_cast<int32_t>(std::min<int64_t>(name.length, pa::kNameLimit));
    if (length <= 0 || zintstr(name.data, length, &d) != kNameOk) {
        pa::flag(slot);
        return kStatusInvalidArg;
    }

    IntervalDescriptor shift;
    if (zintshft(&d, &shift) != 0) return kStatusOk;
    pa::put_name(result, shift);
    return kStatusOk;
}
