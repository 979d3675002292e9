// INTINDEX(interval, date [, seasons]): the 1-based seasonal index of the
// interval that holds a date.
#include <cstdint>

#include "kalends/interval.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/season_args.h"
#include "kalends/seasonal_index.h"
#include "kalends/shell.h"

namespace pa = kalends::plugin_args;
namespace sa = kalends::seasonal;

// The result starts missing, so every early return below leaves the missing value.
extern "C" int32_t qekintin(ArgumentBlock* args, double* result) {
    *result = kalends::missing();
    if (args->count < 2) return kStatusMissingArg;
    ArgumentSlot* name_slot = kalends::arg_slot(args, 0);
    ExtendedIntervalDescriptor e{};
    if (!pa::read_name(name_slot, &e.interval)) return kStatusInvalidArg;
    double date = 0;
    if (!pa::read_number(kalends::arg_slot(args, 1), &date)) return kStatusInvalidArg;
    sa::SeasonRecord season;
    // Without a season record the call still returns OK, with the missing result.
    if (season.get() == nullptr) return kStatusOk;
    e.season = season.get();

    int32_t requested = 0;
    // A third argument sets either the requested count or the season interval; without one,
    // requested stays 0.
    if (args->count >= 3 && !sa::read_seasons(kalends::arg_slot(args, 2), &requested, &season.get()->interval))
        return kStatusInvalidArg;

    sa::Positions cell(1);
    if (cell.get() == nullptr) return kStatusOk;
    // b is e.nseasons when zintsea_set succeeds, else 1; the position routines may change it
    // through the pointer.
    int32_t b = zintsea_set(&e, season.get(), &requested, 0) == 0 ? e.nseasons : 1;
    const uint8_t season_code = season.get()->interval.code;
    int32_t rc = -1;
    switch (e.interval.code) {
        case kIntWeek:
            // Start code 0 gives a colliding 53rd week the same position as the first week, used
            // only when the season is YEAR.
            rc = zintscd(&e.interval, season_code == kIntYear ? 0 : kScdMultiplied, 1, cell.get(), &b, date);
            break;
        case kIntWeekV:
            // With YEARV seasons a colliding 53rd week takes the last position, b - 1; for example
            // 52 when b is 53.
            rc = zintscd(&e.interval, season_code == kIntYearV ? b - 1 : kScdMultiplied, 1, cell.get(), &b, date);
            break;
        case kIntCustom:
            // The SEASON of the interval holding date: missing outside the
            // table or without SEASON.
            *result = customINTINDEX(&e, date, 0);
            break;
        default:
            // kScdUnwrapped counts positions on from the first without reducing them modulo the
            // number of seasons.
            rc = zintscd2(&e, kScdUnwrapped, 1, cell.get(), &b, date);
            break;
    }
    // rc stays -1 for custom intervals, keeping their SEASON result; otherwise a 0-based position
    // of 2 gives an index of 3.
    if (rc != -1) *result = static_cast<double>(cell.get()[0]) + 1;
    // This drops the custom table held by e; the season record's own table is released by its
    // destructor.
    sa::release(&e);
    return kStatusOk;
}
