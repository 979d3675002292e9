// INTFMT(interval, size): the default display format of an interval, long or
// short, as a format name with its width and a point, such as DATE9.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kalends/interval_names.h"
#include "kalends/plugin_args.h"
#include "kalends/shell.h"

namespace pa = kalends::plugin_args;

namespace {

bool known_format(const char* name, int16_t length) {
    void* handle = nullptr;
    return length > 0 && length <= kFormatNameRoom && xfrname(kalends::task_handle(), name, length, 70, nullptr, &handle) == 0;
}

}  // namespace

extern "C" int32_t qekintfm(ArgumentBlock* args, CharValue* result) {
    if (args->count < 2) return kStatusMissingArg;
    ArgumentSlot* name_slot = kalends::arg_slot(args, 0);
    IntervalDescriptor d;
    if (!pa::read_name(name_slot, &d)) return kStatusInvalidArg;

    ArgumentSlot* size_slot = kalends::arg_slot(args, 1);
    const auto* size = static_cast<const CharValue*>(size_slot->value);
    if (size == nullptr || size->text == nullptr || size->length <= 0 || size->text[0] == ' ') {
        pa::flag(size_slot);
        return kStatusInvalidArg;
    }

    char name[kFormatNameRoom];
    int16_t name_length = 0, long_width = 0, short_width = 0;
    zintfmt(&d, name, &name_length, &long_width, &short_width);
    // A custom interval whose BEGIN format is not found, or names a format the
    // host does not know, has no default format.
    if (d.code == kIntCustom && !known_format(name, name_length)) {
        pa::flag(name_slot);
        result->length = 0;
        return kStatusInvalidArg;
    }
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
