// INTSHIFT(interval): the name of the interval's default shift interval.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kalends/interval_names.h"
#include "kalends/shell.h"

extern "C" int32_t qekintsh(ArgumentBlock* args, CharValue* result) {
    if (result->capacity > 0 && result->text != nullptr)
        std::memset(result->text, ' ', static_cast<size_t>(result->capacity));
    if (args->count < 1) return kStatusMissingArg;
    ArgumentSlot* slot = kalends::arg_slot(args, 0);
    auto* value = static_cast<CharValue*>(slot->value);

    // The name runs from the first to the last non-blank character.
    int64_t trimmed = 0, first = 0;
    if (value != nullptr && value->text != nullptr && value->length > 0)
        wzstjls(value->text, value->length, 'n', &trimmed, &first);
    IntervalDescriptor d;
    const int32_t length = static_cast<int32_t>(std::min<int64_t>(trimmed, 22));
    if (length == 0 || zintstr(value->text + first, length, &d) != 0) {
        slot->flags |= 1;
        return kStatusInvalidArg;
    }

    IntervalDescriptor shift;
    if (zintshft(&d, &shift) != 0) return kStatusOk;
    const int64_t n = std::clamp<int64_t>(shift.name_length, 0, std::max<int64_t>(result->capacity, 0));
    if (n > 0 && result->text != nullptr) std::memcpy(result->text, shift.name, static_cast<size_t>(n));
    result->length = n;
    return kStatusOk;
}
