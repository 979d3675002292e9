// INTCYCLE(interval [, seasons]): the name of the seasonal-cycle interval,
// optionally for a requested number of seasons.
#include <cstdint>

#include "kalends/interval.h"
#include "kalends/season_args.h"
#include "kalends/shell.h"

namespace pa = kalends::plugin_args;
namespace sa = kalends::seasonal;

// Writes the name of the seasonal-cycle interval for the first argument into result. It returns Ok
// without writing a name when allocation or the season lookup fails.
extern "C" int32_t qekintcy(ArgumentBlock* args, CharValue* result) {
    if (args->count < 1) return kStatusMissingArg;
    ArgumentSlot* name_slot = kalends::arg_slot(args, 0);
    const pa::Token name = pa::name_token(name_slot, true);
    ExtendedIntervalDescriptor e{};
    // A lone '.' that follows leading blanks is refused even though it might parse.
    const bool lone_point = name.after_blanks && name.length == 1 && name.text[0] == '.';
    if (lone_point || !pa::parse_name(name, &e.interval)) {
        pa::flag(name_slot);
        return kStatusInvalidArg;
    }
    sa::SeasonRecord season;
    // On allocation failure the host has already been told to end the step.
    if (season.get() == nullptr) return kStatusOk;
    e.season = season.get();

    int32_t requested = 0;
    // The optional second argument must truncate to at least 1. Without it, requested stays 0.
    if (args->count >= 2 && !pa::read_count(kalends::arg_slot(args, 1), &requested)) return kStatusInvalidArg;
    const int32_t status = zintsea_set(&e, nullptr, &requested, 0);
    // The extended descriptor is released before the status is checked, so both outcomes release
    // it.
    sa::release(&e);
    if (status != 0) return kStatusOk;
    pa::put_name(result, season.get()->interval);
    return kStatusOk;
}
