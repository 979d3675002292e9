// Aligned stepping for the host.
#include "kalends/interval/host_flavour.h"
#include "kalends/interval/align.h"
#include "kalends/interval_arith.h"
#include "kalends/interval_names.h"

// Dereferences d and hands alignment, shift_interval, start and n unchanged to step_aligned under
// HostFlavour.
extern "C" double zintnx3(const IntervalDescriptor* d, const char* alignment,
                          IntervalDescriptor* shift_interval, double start, double n) {
    // A null descriptor answers the ordinary missing value before *d is read.
    if (d == nullptr) return kalends::missing();
    return kalends::interval::step_aligned<kalends::interval::HostFlavour>(*d, alignment, shift_interval,
                                                                           start, n);
}
