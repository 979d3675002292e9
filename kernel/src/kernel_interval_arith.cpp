// Interval stepping, counting, week dates and retail calendars: kernel build
// of the interval algorithms on the wide descriptor and the kernel's own
// calendar primitives.
#include "kalends/interval/align.h"
#include "kalends/interval/construct.h"
#include "kalends/kernel/kernel_flavour.h"
#include "kalends/kernel_interval.h"

using kalends::kernel::KernelFlavour;
namespace iv = kalends::interval;

extern "C" {

double qvzintnx2(const WideIntervalDescriptor* d, double start, double n) {
    if (d == nullptr) return kalends::missing();
    return iv::step<KernelFlavour>(*d, start, n);
}

double qvzintck2(const WideIntervalDescriptor* d, double a, double b) {
    if (d == nullptr) return kalends::missing();
    return iv::count<KernelFlavour>(*d, a, b);
}

double qvziddywd(int32_t year, int32_t week, int32_t weekday) {
    return iv::iso_date<KernelFlavour>(year, week, weekday);
}

double qvziddywds(int32_t year, int32_t week, int32_t weekday) {
    return iv::week_year_date<KernelFlavour>(year, week, weekday);
}

int32_t qvzidywdd(const char32_t* scheme, int32_t /*flag*/, double* year, double* week, double* weekday,
                  double date) {
    return iv::week_split<KernelFlavour>(scheme, year, week, weekday, date);
}

int32_t qvzidmdydf(int32_t* month, int32_t* day, int32_t* year, int32_t pattern, double date) {
    return iv::retail_split<KernelFlavour>(month, day, year, pattern, date);
}

}  // extern "C"
