// Interval construction and canonical names: host build.
#include "kalends/interval/construct.h"
#include "kalends/interval/host_flavour.h"

using kalends::interval::HostFlavour;
namespace detail = kalends::interval::detail;

extern "C" {

// Each entry below only forwards to the detail template instantiated with HostFlavour, so its
// results and result codes come from that template.
int32_t zintbase(char* out, int32_t* length, const IntervalDescriptor* d) {
    return detail::zintbase<HostFlavour>(out, length, d);
}

int32_t zinti2s(char* buffer, int32_t* capacity_length, const IntervalDescriptor* d) {
    return detail::zinti2s<HostFlavour>(buffer, capacity_length, d);
}

int32_t zintic(int32_t code, IntervalDescriptor* out) {
    return detail::zintic<HostFlavour>(code, out);
}

int32_t zinticms(int32_t code, int32_t multiplier, int32_t shift, IntervalDescriptor* out) {
    return detail::zinticms<HostFlavour>(code, multiplier, shift, out);
}

int32_t zintrsimp(ExtendedIntervalDescriptor* ext) {
    // The template works on the plain descriptor inside the extended record; a null record becomes
    // a null descriptor pointer instead of being dereferenced, leaving the null case to the
    // template.
    return detail::zintrsimp<HostFlavour>(ext == nullptr ? nullptr : &ext->interval);
}

int32_t zintshft(const IntervalDescriptor* d, IntervalDescriptor* out) {
    return detail::zintshft<HostFlavour>(d, out);
}

}  // extern "C"
