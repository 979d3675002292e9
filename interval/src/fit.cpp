// Interval fitting: host build.
#include "kalends/interval/fit.h"
#include "kalends/interval/host_flavour.h"
#include "kalends/interval_fit.h"

// Forwards unchanged to the fit template built on the host policies.
extern "C" int32_t zintfit(const char* units, IntervalDescriptor* d, IntervalGuessInfo* info, double a, double b) {
    return kalends::interval::fit<kalends::interval::HostFlavour>(units, d, info, a, b);
}
