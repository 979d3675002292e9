// Interval names, construction, default formats and the year check: kernel
// build of the interval algorithms over 4-byte characters.
#include <cstring>

#include "kalends/interval/construct.h"
#include "kalends/interval/formats.h"
#include "kalends/kernel/kernel_flavour.h"
#include "kalends/interval/names.h"
#include "kalends/interval/yearcheck.h"
#include "kalends/kernel/access.h"
#include "kalends/kernel_interval.h"

using kalends::kernel::KernelFlavour;
namespace detail = kalends::interval::detail;

extern "C" {

int32_t qvzintstr(const char32_t* name, int32_t length, WideIntervalDescriptor* out) {
    return detail::zintstr<KernelFlavour>(name, length, out);
}

// A null out returns kNameNull without calling zintic. Otherwise the whole descriptor is zeroed
// first, so any field zintic does not set reads as zero.
int32_t qvzintic(int32_t code, WideIntervalDescriptor* out) {
    if (out == nullptr) return kNameNull;
    std::memset(static_cast<void*>(out), 0, sizeof *out);
    return detail::zintic<KernelFlavour>(code, out);
}

// The four format entry points differ only in the extra arguments they pass through: none here, x
// for qvzintfmm, a and b for qvzintfmp, and none for qvzintfmd.
int32_t qvzintfmt(const WideIntervalDescriptor* d, char32_t* name, int16_t* name_length, int16_t* long_width,
                  int16_t* short_width) {
    return detail::zintfmt<KernelFlavour>(d, name, name_length, long_width, short_width);
}

int32_t qvzintfmm(const WideIntervalDescriptor* d, char32_t* name, int16_t* name_length, int16_t* long_width,
                  int16_t* short_width, double x) {
    return detail::zintfmm<KernelFlavour>(d, name, name_length, long_width, short_width, x);
}

int32_t qvzintfmp(const WideIntervalDescriptor* d, char32_t* name, int16_t* name_length, int16_t* long_width,
                  int16_t* short_width, double a, double b) {
    return detail::zintfmp<KernelFlavour>(d, name, name_length, long_width, short_width, a, b);
}

int32_t qvzintfmd(const WideIntervalDescriptor* d, char32_t* name, int16_t* name_length, int16_t* long_width,
                  int16_t* short_width) {
    return detail::zintfmd<KernelFlavour>(d, name, name_length, long_width, short_width);
}

// Returns a value only when the NLS service counts c as a digit and c is also an ASCII '0' to '9'.
// A digit from another script that the service accepts still gives -1.
int32_t qvzdigit(char32_t c) {
    if (qvnlsisdigit(static_cast<int32_t>(c)) == 0) return -1;
    return (c >= U'0' && c <= U'9') ? static_cast<int32_t>(c - U'0') : -1;
}

// year is passed by pointer so zyrcheck can change it in place. Its result is turned into the C
// status with to_c.
int32_t qvzyrcheck(double* year, int32_t mode) {
    return detail::to_c(detail::zyrcheck<KernelFlavour>(year, mode));
}

}  // extern "C"
