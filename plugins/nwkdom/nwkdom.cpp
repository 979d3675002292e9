// NWKDOM(n, weekday, month, year): the date of the n-th weekday of a month,
// n = 5 meaning the last one.
#include <cstdint>

#include "kalends/interval_names.h"
#include "kalends/kernel_interval.h"
#include "kalends/plugin_args.h"
#include "kalends/shell.h"

namespace {

namespace pa = kalends::plugin_args;

// The value of a bounded argument into *x: 0 when it lies in [low, high],
// else the status (missing or invalid) with the argument flagged.
uint32_t read_bounded(ArgumentSlot* slot, double low, double high, double* x) {
    if (!pa::read_number(slot, x)) return kStatusMissingArg;
    if (*x >= low && *x <= high) return kStatusOk;
    pa::flag(slot);
    return kStatusInvalidArg;
}

}  // namespace

extern "C" int32_t qeknwdom(ArgumentBlock* args, double* result) {
    if (args->count < 4) {
        *result = kalends::missing();
        return static_cast<int32_t>(kStatusMissingArg);
    }
    double n = 0, weekday = 0, month = 0;
    uint32_t status = read_bounded(kalends::arg_slot(args, 0), 1, 5, &n);
    if (status == kStatusOk) status = read_bounded(kalends::arg_slot(args, 1), 1, 7, &weekday);
    if (status == kStatusOk) status = read_bounded(kalends::arg_slot(args, 2), 1, 12, &month);
    if (status != kStatusOk) {
        *result = kalends::missing();
        return static_cast<int32_t>(status);
    }
    // A year that fails the check leaves the host's preset result.
    double year = 0;
    if (const int32_t year_status = pa::check_year(kalends::arg_slot(args, 3), &year)) return year_status;

    // Every argument that passes the checks has a date in the calendar.
    *result = qvznwdomon(kalends::trunc32(weekday), kalends::trunc32(n), month, year);
    return static_cast<int32_t>(kStatusOk);
}
