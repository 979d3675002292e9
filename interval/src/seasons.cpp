// Seasonality for the host.
#include "kalends/interval/host_flavour.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/interval/season_step.h"
#include "kalends/interval_fit.h"
#include "kalends/interval_seasons.h"

using kalends::interval::HostFlavour;
namespace sea = kalends::interval::seasons;

extern "C" {

// Each of these entries passes its arguments to a seasons template and turns its result into a C
// status through to_c.
int32_t zintsea(const IntervalDescriptor* interval, IntervalDescriptor* season, int32_t* count, double date) {
    return sea::to_c(sea::zintsea<HostFlavour>(interval, season, count, date));
}

// As zintsea, on extended records.
int32_t zintsea2(const ExtendedIntervalDescriptor* record, ExtendedIntervalDescriptor* season, int32_t* count,
                 double date) {
    return sea::to_c(sea::zintsea2<HostFlavour>(record, season, count, date));
}

// Same call shape as zintsea2, with a non-const record.
int32_t zintsea_calc_nseasons(ExtendedIntervalDescriptor* record, ExtendedIntervalDescriptor* season,
                              int32_t* count, double date) {
    return sea::to_c(sea::zintsea_calc_nseasons<HostFlavour>(record, season, count, date));
}

// The requested values are read through a const pointer.
int32_t zintsea_set(ExtendedIntervalDescriptor* record, const ExtendedIntervalDescriptor* name_record,
                    const int32_t* requested, double date) {
    return sea::to_c(sea::zintsea_set<HostFlavour>(record, name_record, requested, date));
}

// Takes the multiplier k and flags as given, converted like the others through to_c.
int32_t zintmult(const ExtendedIntervalDescriptor* source, int32_t k, ExtendedIntervalDescriptor* target,
                 int32_t flags) {
    return sea::to_c(sea::zintmult<HostFlavour>(source, k, target, flags));
}

}  // extern "C"
