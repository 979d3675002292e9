// NWKDOM(n, weekday, month, year): the date of the n-th weekday of a month,
// n = 5 meaning the last one.
#include <cstdint>

#include "kalends/interval_names.h"
#include "kalends/kernel_interval.h"
#include "kalends/shell.h"

namespace {

double value_of(const ArgumentSlot* slot) {
    if (slot->value == nullptr) return kalends::missing();
    return *static_cast<const double*>(slot->value);
}

// Checks one bounded argument: 0 when it lies in [low, high], else the status
// with its flag set and a missing result.
uint32_t check_bounds(ArgumentSlot* slot, double low, double high, double* result) {
    const double v = value_of(slot);
    uint32_t status = kStatusOk;
    if (kalends::is_missing(v)) status = kStatusMissingArg;
    else if (!(v >= low && v <= high)) status = kStatusInvalidArg;
    if (status != kStatusOk) {
        slot->flags |= 1;
        *result = kalends::missing();
    }
    return status;
}

}  // namespace

extern "C" int32_t qeknwdom(ArgumentBlock* args, double* result) {
    if (args->count < 4) {
        *result = kalends::missing();
        return static_cast<int32_t>(kStatusMissingArg);
    }
    ArgumentSlot* n_slot = kalends::arg_slot(args, 0);
    ArgumentSlot* weekday_slot = kalends::arg_slot(args, 1);
    ArgumentSlot* month_slot = kalends::arg_slot(args, 2);
    ArgumentSlot* year_slot = kalends::arg_slot(args, 3);
    if (uint32_t s = check_bounds(n_slot, 1, 5, result)) return static_cast<int32_t>(s);
    if (uint32_t s = check_bounds(weekday_slot, 1, 7, result)) return static_cast<int32_t>(s);
    if (uint32_t s = check_bounds(month_slot, 1, 12, result)) return static_cast<int32_t>(s);

    double year = value_of(year_slot);
    switch (zyrcheck(&year, 1)) {
        case 0:
            break;
        case 2:
            year_slot->flags |= 1;
            return static_cast<int32_t>(kStatusMissingArg);
        default:
            year_slot->flags |= 1;
            return static_cast<int32_t>(kStatusInvalidArg);
    }
    const double n = kalends::trunc32(value_of(n_slot));
    const int32_t weekday = kalends::trunc32(value_of(weekday_slot));
    const double date = qvznwdomon(weekday, n, value_of(month_slot), year);
    if (kalends::is_missing(date)) {
        *result = kalends::missing();
        return static_cast<int32_t>(kStatusNwkdomMissing);
    }
    *result = date;
    return static_cast<int32_t>(kStatusOk);
}
