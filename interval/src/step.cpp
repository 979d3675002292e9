// Interval stepping for the host.
#include "kalends/interval/align.h"
#include "kalends/interval_arith.h"

namespace kalends::interval {

double HostFlavour::custom_step(const Descriptor& d, double start, double n, bool end) {
    Extended x{};
    x.interval = d;
    const double result = end ? customINTNXE(&x, start, n) : customINTNX(&x, start, n);
    custom_release(&x);
    return result;
}

}  // namespace kalends::interval

extern "C" double zintnx2(const IntervalDescriptor* d, double start, double n) {
    if (d == nullptr) return kalends::missing();
    return kalends::interval::step<kalends::interval::HostFlavour>(*d, start, n);
}
