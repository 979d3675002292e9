// INTFMT(interval, size): the default display format of an interval, long or
// short, as a format name with its width and a point, such as DATE9.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kalends/interval_names.h"
#include "kalends/shell.h"

namespace {

// The name token of a character argument: from its first byte up to the first
// blank or NUL, never past its length.
int32_t name_token(const ArgumentSlot* slot, const char** text) {
    *text = nullptr;
    const auto* value = static_cast<const CharValue*>(slot->value);
    if (value == nullptr || value->text == nullptr || value->length <= 0) return 0;
    const int64_t limit = std::min<int64_t>(value->length, 22);  // longer names are refused anyway
    int64_t n = 0;
    while (n < limit && (static_cast<uint8_t>(value->text[n]) & 0xDF) != 0) ++n;
    *text = value->text;
    return static_cast<int32_t>(n);
}

}  // namespace

extern "C" int32_t qekintfm(ArgumentBlock* args, CharValue* result) {
    if (args->count < 2) return kStatusMissingArg;
    ArgumentSlot* name_slot = kalends::arg_slot(args, 0);
    const char* text = nullptr;
    const int32_t length = name_token(name_slot, &text);
    IntervalDescriptor d;
    if (text == nullptr || zintstr(text, length, &d) != 0) {
        name_slot->flags |= 1;
        return kStatusInvalidArg;
    }

    ArgumentSlot* size_slot = kalends::arg_slot(args, 1);
    const auto* size = static_cast<const CharValue*>(size_slot->value);
    if (size == nullptr || size->text == nullptr || size->length <= 0 || size->text[0] == ' ') {
        size_slot->flags |= 1;
        return kStatusInvalidArg;
    }

    char name[kFormatNameRoom];
    int16_t name_length = 0, long_width = 0, short_width = 0;
    zintfmt(&d, name, &name_length, &long_width, &short_width);
    int32_t width = 0;
    switch (size->text[0] & 0xDF) {
        case 'L': width = long_width; break;
        case 'S': width = short_width; break;
        default: return kStatusOk;
    }

    const int64_t capacity = std::max<int64_t>(result->capacity, 0);
    if (capacity == 0 || result->text == nullptr) {
        result->length = 0;
        return kStatusOk;
    }
    // The formatting service may end a short text with a NUL inside the
    // capacity; the result never holds one, so the bytes after the text are
    // put back as they were.
    char kept[kFormatNameRoom + 16];
    const int64_t watched = std::min<int64_t>(capacity, sizeof kept);
    std::memcpy(kept, result->text, static_cast<size_t>(watched));
    const int64_t written = xpsstr(result->text, capacity, "%.*s%d.",
                                   static_cast<int>(std::clamp<int16_t>(name_length, 0, kFormatNameRoom)),
                                   name, width);
    result->length = std::clamp<int64_t>(written, 0, capacity);
    for (int64_t i = result->length; i < watched; ++i) result->text[i] = kept[i];
    return kStatusOk;
}
