// Interval nesting: host build.
#include "kalends/interval/host_flavour.h"
#include "kalends/interval/nest.h"
#include "kalends/interval_fit.h"

extern "C" double zintc(const IntervalDescriptor* a, const IntervalDescriptor* b) {
    // A null descriptor on either side answers missing without calling nest.
    if (a == nullptr || b == nullptr) return kalends::missing();
    return kalends::interval::nest<kalends::interval::HostFlavour>(*a, *b);
}
