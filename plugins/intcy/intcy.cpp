// INTCYCLE(interval [, seasons]): the name of the seasonal-cycle interval,
// optionally for a requested number of seasons.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kalends/interval.h"
#include "kalends/season_args.h"
#include "kalends/shell.h"

namespace sa = kalends::seasonal;

extern "C" int32_t qekintcy(ArgumentBlock* args, CharValue* result) {
    if (args->count < 1) return kStatusMissingArg;
    ArgumentSlot* name_slot = kalends::arg_slot(args, 0);
    const sa::Token name = sa::name_token(name_slot, true);
    ExtendedIntervalDescriptor e{};
    const bool lone_point = name.after_blanks && name.length == 1 && name.text[0] == '.';
    if (name.text == nullptr || lone_point || zintstr(name.text, name.length, &e.interval) != 0) {
        sa::flag(name_slot);
        return kStatusInvalidArg;
    }
    sa::SeasonRecord season;
    if (season.get() == nullptr) return kStatusOk;
    e.season = season.get();

    int32_t requested = 0;
    if (args->count >= 2) {
        ArgumentSlot* slot = kalends::arg_slot(args, 1);
        const double v = sa::number(slot);
        requested = kalends::trunc32(v);
        if (kalends::is_missing(v) || requested < 1) {
            sa::flag(slot);
            return kStatusInvalidArg;
        }
    }
    const int32_t status = zintsea_set(&e, nullptr, &requested, 0);
    sa::release(&e);
    if (status != 0) return kStatusOk;
    const IntervalDescriptor& s = season.get()->interval;
    const int64_t produced = std::clamp<int64_t>(s.name_length, 0, sizeof(s.name));
    const int64_t n = std::clamp<int64_t>(produced, 0, std::max<int64_t>(result->capacity, 0));
    if (n > 0 && result->text != nullptr) std::memcpy(result->text, s.name, static_cast<size_t>(n));
    result->length = result->text != nullptr ? n : 0;
    return kStatusOk;
}
