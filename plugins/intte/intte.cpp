// INTTEST(interval): 1 when the interval name parses, else 0.
#include <algorithm>
#include <cstdint>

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

extern "C" int32_t qekintte(ArgumentBlock* args, double* result) {
    *result = kalends::missing();
    if (args->count < 1) return kStatusOk;
    const char* text = nullptr;
    const int32_t length = name_token(kalends::arg_slot(args, 0), &text);
    IntervalDescriptor d;
    *result = (text != nullptr && zintstr(text, length, &d) == 0) ? 1.0 : 0.0;
    return kStatusOk;
}
