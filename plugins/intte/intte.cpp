// INTTEST(interval): 1 when the interval name parses, else 0.
#include <cstdint>

#include "kalends/interval_names.h"
#include "kalends/plugin_args.h"
#include "kalends/shell.h"

extern "C" int32_t qekintte(ArgumentBlock* args, double* result) {
    *result = kalends::missing();
    // With an argument the result becomes 1 or 0, and an unparsable name still returns OK.
    if (args->count < 1) return kStatusMissingArg;
    IntervalDescriptor d;
    *result = kalends::plugin_args::parse_name(kalends::arg_slot(args, 0), &d) ? 1.0 : 0.0;
    return kStatusOk;
}
