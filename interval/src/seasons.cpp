// Seasonality for the host.
#include "kalends/interval/custom_layer.h"
#include "kalends/interval/season_step.h"
#include "kalends/interval_fit.h"
#include "kalends/interval_seasons.h"

namespace kalends::interval::seasons {

double Services<HostFlavour>::custom_seasons(const IntervalDescriptor& d) {
    ExtendedIntervalDescriptor x{};
    x.interval = d;
    const double s = customINTSEAS(&x);
    HostFlavour::custom_release(&x);
    return s;
}

int32_t Services<HostFlavour>::custom_base(const IntervalDescriptor& d, char* out, int32_t room) {
    const int32_t n = customIntervalBaseName(&d, out, room);
    return n > room ? 0 : n;
}

int32_t Services<HostFlavour>::fit(char units, double a, double b, IntervalDescriptor* out, int16_t* width,
                                   char* name, int16_t* name_length) {
    IntervalGuessInfo info{};
    const char u[2] = {units, 0};
    const int32_t r = zintfit(u, out, &info, a, b);
    if (r != 0) return r;
    *width = info.long_width;
    int16_t n = info.format_name_length;
    if (n < 0) n = 0;
    if (n > 9) n = 9;
    for (int16_t i = 0; i < n; ++i) name[i] = info.format_name[i];
    *name_length = n;
    return 0;
}

double Services<HostFlavour>::nest(const IntervalDescriptor& a, const IntervalDescriptor& b) {
    return zintc(&a, &b);
}

void Services<HostFlavour>::upper(char* name, int32_t n) {
    if (n > 0) wzstrup(name, n > kalends::interval::detail::kMaxNameLength ? kalends::interval::detail::kMaxNameLength : n);
}

}  // namespace kalends::interval::seasons

using kalends::interval::HostFlavour;
namespace sea = kalends::interval::seasons;

extern "C" {

int32_t zintsea(const IntervalDescriptor* interval, IntervalDescriptor* season, int32_t* count, double date) {
    return sea::zintsea<HostFlavour>(interval, season, count, date);
}

int32_t zintsea2(const ExtendedIntervalDescriptor* record, ExtendedIntervalDescriptor* season, int32_t* count,
                 double date) {
    return sea::zintsea2<HostFlavour>(record, season, count, date);
}

int32_t zintsea_calc_nseasons(ExtendedIntervalDescriptor* record, ExtendedIntervalDescriptor* season,
                              int32_t* count, double date) {
    return sea::zintsea_calc_nseasons<HostFlavour>(record, season, count, date);
}

int32_t zintsea_set(ExtendedIntervalDescriptor* record, const ExtendedIntervalDescriptor* name_record,
                    const int32_t* requested, double date) {
    return sea::zintsea_set<HostFlavour>(record, name_record, requested, date);
}

int32_t zintmult(const ExtendedIntervalDescriptor* source, int32_t k, ExtendedIntervalDescriptor* target,
                 int32_t flags) {
    return sea::zintmult<HostFlavour>(source, k, target, flags);
}

}  // extern "C"
