// Season-aware stepping and counting for the host.
#include "kalends/interval/host_flavour.h"
#include "kalends/interval/season_step.h"
#include "kalends/interval_seasons.h"

using kalends::interval::HostFlavour;
namespace sea = kalends::interval::seasons;

extern "C" {

// Passes both records to the seasons template unchanged, and the first record is not const.
double zintnx_seas(ExtendedIntervalDescriptor* record, const ExtendedIntervalDescriptor* other, double start,
                   double n) {
    return sea::nx_seas<HostFlavour>(record, other, start, n);
}

// As zintnx_seas, counting between a and b through the seasons template.
double zintck_seas(ExtendedIntervalDescriptor* record, const ExtendedIntervalDescriptor* other, double a,
                   double b) {
    return sea::ck_seas<HostFlavour>(record, other, a, b);
}

}  // extern "C"
