// Interval guessing: host build.
#include "kalends/interval/host_flavour.h"
#include "kalends/interval/guess.h"
#include "kalends/interval_fit.h"

// Forwards the three values to the guess template with no units letter.
extern "C" int32_t zintget(IntervalDescriptor* d, IntervalGuessInfo* info, double x1, double x2, double x3) {
    return kalends::interval::guess<kalends::interval::HostFlavour>(d, info, x1, x2, x3);
}

namespace kalends::interval {

int32_t guess_of_kind(IntervalDescriptor* d, IntervalGuessInfo* info, double x1, double x2, double x3, char units) {
    // Only 'd' and 's' reach the guess, and any other letter becomes 0.
    return guess<HostFlavour>(d, info, x1, x2, x3, units == 'd' || units == 's' ? units : 0);
}

}  // namespace kalends::interval
