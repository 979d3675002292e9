// The year check: host build.
#include "kalends/interval/host_flavour.h"
#include "kalends/interval/yearcheck.h"
#include "kalends/interval_names.h"

extern "C" int32_t zyrcheck(double* year, int32_t mode) {
    // The template's result is turned into a C status through to_c.
    return kalends::interval::detail::to_c(kalends::interval::detail::zyrcheck<kalends::interval::HostFlavour>(year, mode));
}
