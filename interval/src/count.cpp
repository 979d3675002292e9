// Interval counting for the host.
#include "kalends/interval/align.h"
#include "kalends/interval_arith.h"

namespace kalends::interval {

double HostFlavour::custom_count(const Descriptor& d, double a, double b) {
    Extended x{};
    x.interval = d;
    const double result = customINTCK(&x, a, b);
    custom_release(&x);
    return result;
}

}  // namespace kalends::interval

extern "C" {

double zintck2(const IntervalDescriptor* d, double a, double b) {
    if (d == nullptr) return kalends::missing();
    return kalends::interval::count<kalends::interval::HostFlavour>(*d, a, b);
}

double zintck3(const IntervalDescriptor* d, double a, double b) {
    if (d == nullptr) return kalends::missing();
    return kalends::interval::count_continuous<kalends::interval::HostFlavour>(*d, a, b);
}

}  // extern "C"
