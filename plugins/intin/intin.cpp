// INTINDEX(interval, date [, seasons]): the 1-based seasonal index of the
// interval that holds a date.
#include <cstdint>

#include "kalends/interval.h"
#include "kalends/season_args.h"
#include "kalends/seasonal_index.h"
#include "kalends/shell.h"

namespace sa = kalends::seasonal;

extern "C" int32_t qekintin(ArgumentBlock* args, double* result) {
    *result = kalends::missing();
    if (args->count < 2) return kStatusMissingArg;
    ArgumentSlot* name_slot = kalends::arg_slot(args, 0);
    const sa::Token name = sa::name_token(name_slot, false);
    ExtendedIntervalDescriptor e{};
    if (name.text == nullptr || zintstr(name.text, name.length, &e.interval) != 0) {
        sa::flag(name_slot);
        return kStatusInvalidArg;
    }
    ArgumentSlot* date_slot = kalends::arg_slot(args, 1);
    const double date = sa::number(date_slot);
    if (kalends::is_missing(date)) {
        sa::flag(date_slot);
        return kStatusInvalidArg;
    }
    sa::SeasonRecord season;
    if (season.get() == nullptr) return kStatusOk;
    e.season = season.get();

    int32_t requested = 0;
    if (args->count >= 3) {
        ArgumentSlot* slot = kalends::arg_slot(args, 2);
        bool valid = true;
        if (sa::is_numeric(slot)) {
            requested = kalends::trunc32(sa::number(slot));
            valid = requested >= 1;
        } else {
            const sa::Token s = sa::name_token(slot, true);
            valid = s.text != nullptr && zintstr(s.text, s.length, &season.get()->interval) == 0;
        }
        if (!valid) {
            sa::flag(slot);
            return kStatusInvalidArg;
        }
    }

    sa::Positions cell(1);
    if (cell.get() == nullptr) return kStatusOk;
    int32_t b = zintsea_set(&e, season.get(), &requested, 0) == 0 ? e.nseasons : 1;
    const uint8_t season_code = season.get()->interval.code;
    int32_t rc = -1;
    switch (e.interval.code) {
        case kIntWeek:
            rc = zintscd(&e.interval, season_code == kIntYear ? 0 : kScdMultiplied, 1, cell.get(), &b, date);
            break;
        case kIntWeekV:
            rc = zintscd(&e.interval, season_code == kIntYearV ? b - 1 : kScdMultiplied, 1, cell.get(), &b, date);
            break;
        case kIntCustom: {
            int32_t own = -1;
            rc = zintscd(&e.interval, 0, 1, cell.get(), &own, date);
            break;
        }
        default:
            rc = zintscd2(&e, kScdUnwrapped, 1, cell.get(), &b, date);
            break;
    }
    if (rc != -1) *result = static_cast<double>(cell.get()[0]) + 1;
    sa::release(&e);
    return kStatusOk;
}
