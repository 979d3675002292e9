// Interval counting for the host.
#include "kalends/interval/host_flavour.h"
#include "kalends/interval/align.h"
#include "kalends/interval_arith.h"

extern "C" {

// Discrete count: a null descriptor answers missing before *d is read; otherwise the
// host-flavoured count decides.
double zintck2(const IntervalDescriptor* d, double a, double b) {
    if (d == nullptr) return kalends::missing();
    return kalends::interval::count<kalends::interval::HostFlavour>(*d, a, b);
}

// Continuous count measured from a, with the same null guard.
double zintck3(const IntervalDescriptor* d, double a, double b) {
    if (d == nullptr) return kalends::missing();
    return kalends::interval::count_continuous<kalends::interval::HostFlavour>(*d, a, b);
}

}  // extern "C"
