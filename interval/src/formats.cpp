// Default interval formats and the format catalogue: host build.
#include "kalends/interval/host_flavour.h"
#include "kalends/interval/formats.h"
#include "kalends/interval_names.h"
#include "kalends/interval_arith.h"

using kalends::interval::HostFlavour;
namespace detail = kalends::interval::detail;

extern "C" {

// These entries pass their arguments unchanged to the detail templates instantiated with
// HostFlavour, which fill the name, its length and both widths.
int32_t zintfmt(const IntervalDescriptor* d, char* name, int16_t* name_length, int16_t* long_width,
                int16_t* short_width) {
    return detail::zintfmt<HostFlavour>(d, name, name_length, long_width, short_width);
}

// As zintfmt, with one value x also handed to the template.
int32_t zintfmm(const IntervalDescriptor* d, char* name, int16_t* name_length, int16_t* long_width,
                int16_t* short_width, double x) {
    return detail::zintfmm<HostFlavour>(d, name, name_length, long_width, short_width, x);
}

// As zintfmt, with the pair a and b handed to the template.
int32_t zintfmp(const IntervalDescriptor* d, char* name, int16_t* name_length, int16_t* long_width,
                int16_t* short_width, double a, double b) {
    return detail::zintfmp<HostFlavour>(d, name, name_length, long_width, short_width, a, b);
}

// As zintfmt, forwarded to the detail zintfmd template.
int32_t zintfmd(const IntervalDescriptor* d, char* name, int16_t* name_length, int16_t* long_width,
                int16_t* short_width) {
    return detail::zintfmd<HostFlavour>(d, name, name_length, long_width, short_width);
}

// Both take a name with an explicit length, and the template's answer is returned as is.
int32_t zfmttype(const char* name, int32_t length) { return detail::zfmttype<HostFlavour>(name, length); }

int32_t zfmtunits(const char* name, int32_t length) { return detail::zfmtunits<HostFlavour>(name, length); }

}  // extern "C"
