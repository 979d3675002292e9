// INTSEAS(interval [, seasons]): the number of intervals in the seasonal
// cycle, optionally for a requested number of seasons or season interval.
#include <cstdint>

#include "kalends/interval.h"
#include "kalends/season_args.h"
#include "kalends/shell.h"

namespace pa = kalends::plugin_args;
namespace sa = kalends::seasonal;

extern "C" int32_t qekintse(ArgumentBlock* args, double* result) {
    *result = kalends::missing();
    if (args->count < 1) return kStatusMissingArg;
    ArgumentSlot* name_slot = kalends::arg_slot(args, 0);
    ExtendedIntervalDescriptor e{};
    if (!pa::read_name(name_slot, &e.interval, true)) return kStatusInvalidArg;
    sa::SeasonRecord season;
    if (season.get() == nullptr) return kStatusOk;
    e.season = season.get();

    int32_t requested = 0;
    if (args->count >= 2 && !sa::read_seasons(kalends::arg_slot(args, 1), &requested, &season.get()->interval))
        return kStatusInvalidArg;
    if (zintsea_set(&e, season.get(), &requested, 0) == 0) *result = e.nseasons;
    sa::release(&e);
    return kStatusOk;
}
