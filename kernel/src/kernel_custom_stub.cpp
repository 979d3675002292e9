// Custom intervals of the kernel build as they stand while no custom-interval
// manager is reached: no name is known, no table loads, every lookup fails.
#include "kalends/kernel/kernel_flavour.h"
#include "kalends/kernel_abi.h"

extern "C" {

double qvcustomINTNX(WideIntervalDescriptor*, double, double) { return kalends::missing(); }

double qvcustomINTNXE(WideIntervalDescriptor*, double, double) { return kalends::missing(); }

double qvcustomINTCK(WideIntervalDescriptor*, double, double) { return kalends::missing(); }

int32_t qvgetcustomname(CustomIntervalManager*, const char32_t*, int32_t) { return 0; }

int32_t qvzcustLoad(WideIntervalDescriptor*, CustomIntervalTable** table) {
    if (table != nullptr) *table = nullptr;
    return kalends::kernel::kStatusNoManager;
}

int32_t qvcustomINTFMT(WideIntervalDescriptor*, char32_t*, int16_t* name_length, int16_t* width,
                       int16_t* second_width) {
    if (name_length != nullptr) *name_length = 0;
    if (width != nullptr) *width = 0;
    if (second_width != nullptr) *second_width = 0;
    return -1;
}

}  // extern "C"
