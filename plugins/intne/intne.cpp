// INTNEST(interval1, interval2): how interval 2 nests in interval 1.
#include <cstdint>

#include "kalends/interval_fit.h"
#include "kalends/interval_names.h"
#include "kalends/plugin_args.h"
#include "kalends/shell.h"

namespace pa = kalends::plugin_args;

extern "C" int32_t qekintne(ArgumentBlock* args, double* result) {
    IntervalDescriptor a, b;
    // A missing or unparsable first name gives the missing value 'O', the second 'T'; only two
    // parsed names reach zintc.
    if (args->count < 1 || !pa::parse_name(kalends::arg_slot(args, 0), &a)) {
        *result = rvMissVal('O');
    } else if (args->count < 2 || !pa::parse_name(kalends::arg_slot(args, 1), &b)) {
        *result = rvMissVal('T');
    } else {
        *result = zintc(&a, &b);
    }
    // The status is OK on every path, so failures show only as special missing values.
    return kStatusOk;
}
