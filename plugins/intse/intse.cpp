// INTSEAS(interval [, seasons]): the number of intervals in the seasonal
// cycle, optionally for a requested number of seasons or season interval.
#include <cstdint>

#include "kalends/interval.h"
#include "kalends/season_args.h"
#include "kalends/shell.h"

namespace sa = kalends::seasonal;

extern "C" int32_t qekintse(ArgumentBlock* args, double* result) {
    *result = kalends::missing();
    if (args->count < 1) return kStatusMissingArg;
    ArgumentSlot* name_slot = kalends::arg_slot(args, 0);
    const sa::Token name = sa::name_token(name_slot, true);
    ExtendedIntervalDescriptor e{};
    if (name.text == nullptr || zintstr(name.text, name.length, &e.interval) != 0) {
        sa::flag(name_slot);
        return kStatusInvalidArg;
    }
    sa::SeasonRecord season;
    if (season.get() == nullptr) return kStatusOk;
    e.season = season.get();

    int32_t requested = 0;
    if (args->count >= 2) {
        ArgumentSlot* slot = kalends::arg_slot(args, 1);
        if (sa::is_numeric(slot)) {
            requested = kalends::trunc32(sa::number(slot));
            if (requested < 1) {
                sa::flag(slot);
                return kStatusInvalidArg;
            }
        } else {
            const sa::Token s = sa::name_token(slot, true);
            if (s.text == nullptr || zintstr(s.text, s.length, &season.get()->interval) != 0) {
                sa::flag(slot);
                return kStatusInvalidArg;
            }
        }
    }
    if (zintsea_set(&e, season.get(), &requested, 0) == 0) *result = e.nseasons;
    sa::release(&e);
    return kStatusOk;
}
