// INTGET(x1, x2, x3): the interval of three consecutive values.
#include <cstdint>
#include <cstring>

#include "kalends/interval_fit.h"
#include "kalends/plugin_args.h"
#include "kalends/shell.h"

namespace pa = kalends::plugin_args;

// Each of the first three slots is read in order, so a short count or an unreadable value returns
// the missing-argument status before the task record is taken.
extern "C" int32_t qekintge(ArgumentBlock* args, CharValue* result) {
    double x[3];
    for (uint64_t i = 0; i < 3; ++i) {
        if (i >= args->count) return kStatusMissingArg;
        if (!pa::read_number(kalends::arg_slot(args, i), &x[i])) return kStatusMissingArg;
    }

    pa::TaskRecord<IntervalGuessInfo> info;
    if (info.get() == nullptr) return kStatusInvalidArg;  // the host ended the step
    IntervalDescriptor d;
    std::memset(&d, 0, sizeof d);
    const int32_t r = zintget(&d, info.get(), x[0], x[1], x[2]);
    // The name is written into result whatever zintget returned, and only then is its code mapped
    // to a status.
    pa::put_name(result, d);

    // Unlike INTFIT, a falling run logs no message and flags no argument; codes other than these
    // two give OK.
    switch (r) {
        case kFitMissing: return kStatusMissingArg;
        case kFitNotRising: return kStatusInvalidArg;
        default: return kStatusOk;
    }
}
