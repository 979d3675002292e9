// INTNEST(interval1, interval2): how interval 2 nests in interval 1.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kalends/interval_fit.h"
#include "kalends/interval_names.h"
#include "kalends/shell.h"

namespace {

// Parses the name token of a character argument (from its first byte up to
// the first blank or NUL); false when there is none or it does not parse.
bool parse_token(const ArgumentSlot* slot, IntervalDescriptor* d) {
    const auto* value = static_cast<const CharValue*>(slot->value);
    if (value == nullptr || value->text == nullptr || value->length <= 0) return false;
    const int64_t limit = std::min<int64_t>(value->length, 22);  // longer names are refused anyway
    int64_t n = 0;
    while (n < limit && (static_cast<uint8_t>(value->text[n]) & 0xDF) != 0) ++n;
    std::memset(d, 0, sizeof *d);
    return zintstr(value->text, static_cast<int32_t>(n), d) == kNameOk;
}

}  // namespace

extern "C" int32_t qekintne(ArgumentBlock* args, double* result) {
    IntervalDescriptor a, b;
    if (args->count < 1 || !parse_token(kalends::arg_slot(args, 0), &a)) {
        *result = rvMissVal('O');
    } else if (args->count < 2 || !parse_token(kalends::arg_slot(args, 1), &b)) {
        *result = rvMissVal('T');
    } else {
        *result = zintc(&a, &b);
    }
    return kStatusOk;
}
