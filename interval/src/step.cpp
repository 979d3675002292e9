// Interval stepping for the host.
#include "kalends/interval/host_flavour.h"
#include "kalends/interval/align.h"
#include "kalends/interval_arith.h"

extern "C" double zintnx2(const IntervalDescriptor* d, double start, double n) {
    // A null descriptor answers missing before stepping.
    if (d == nullptr) return kalends::missing();
    return kalends::interval::step<kalends::interval::HostFlavour>(*d, start, n);
}
