// Datekey name recognisers: kernel build over 4-byte characters, with the
// season and interval names from the kernel journal "HOLIDAYJnl" and outlier
// dates read through the kernel's format extension.
#include <array>

#include "kalends/events/datekey_names.h"
#include "kalends/kernel/kernel_flavour.h"
#include "kalends/kernel/access.h"
#include "kalends/kernel_interval.h"

using kalends::kernel::KernelFlavour;
namespace ev = kalends::events::detail;

extern "C" {

int32_t qvznwkdomnchk(const char32_t* name, int32_t length, int32_t* n, int32_t* weekday, int32_t* month) {
    return ev::nwkdomnchk<KernelFlavour>(name, length, n, weekday, month);
}

int32_t qvzseasnchk(const char32_t* name, int32_t length, int32_t* interval_code) {
    return ev::seasnchk<KernelFlavour>(name, length, interval_code);
}

int32_t qvzoutlnchk(const char32_t* name, int32_t length, int32_t upper_case, double* date, int32_t* date_kind,
                    int64_t* duration, int32_t* status) {
    return ev::outlnchk<KernelFlavour>(name, length, upper_case, date, date_kind, duration, status);
}

}  // extern "C"
