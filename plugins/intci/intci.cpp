// INTCINDEX(interval, date): the 1-based index of the date's seasonal cycle
// within the next larger cycle; for a custom interval, the cycles counted
// from the session's date base.
#include <cstdint>
#include <cstring>

#include "kalends/interval/custom_layer.h"
#include "kalends/interval.h"
#include "kalends/season_args.h"
#include "kalends/seasonal_index.h"
#include "kalends/shell.h"

namespace pa = kalends::plugin_args;
namespace sa = kalends::seasonal;

namespace {

double session_date_base() {
    double base = 0;
    const uint8_t* session = v_global_gcb_anchor->session;
    if (session != nullptr) std::memcpy(&base, session + kSessionDateBase, sizeof(base));
    return base;
}

// Custom intervals: 1 plus the cycles begun from the date base to the date.
double custom_cycle_index(const IntervalDescriptor& d, double date) {
    const double base = session_date_base();
    ExtendedIntervalDescriptor x{};
    x.interval = d;
    const double count = customINTCK(&x, base, date);
    sa::release(&x);
    if (kalends::is_missing(count)) return kalends::missing();
    const int32_t n = kalends::trunc32(count + 1);
    if (n < 1) return kalends::missing();  // a date before the date base has no cycle index
    sa::Positions positions(n);
    if (positions.get() == nullptr) return kalends::missing();
    int32_t seasons = -1;
    if (zintscd(&d, 0, n, positions.get(), &seasons, base) == -1) return kalends::missing();
    int64_t cycles = 1;
    for (int32_t i = 1; i < n; ++i)
        if (positions.get()[i] < positions.get()[i - 1]) ++cycles;
    return static_cast<double>(cycles);
}

double cycle_index(const IntervalDescriptor& d, double date) {
    sa::Positions position(1);
    if (position.get() == nullptr) return kalends::missing();
    IntervalDescriptor s1{}, s2{};
    int32_t k = 0;
    int32_t status = zintsea(&d, &s1, &k, 0);
    if (k >= 1) status = zintsea(&s1, &s2, &k, 0);
    if (status != 0) k = 1;
    if (zintscd(&s1, 0, 1, position.get(), &k, date) == -1) return kalends::missing();
    return static_cast<double>(position.get()[0]) + 1;
}

}  // namespace

extern "C" int32_t qekintci(ArgumentBlock* args, double* result) {
    *result = kalends::missing();
    if (args->count < 2) return kStatusMissingArg;
    ArgumentSlot* name_slot = kalends::arg_slot(args, 0);
    IntervalDescriptor d{};
    if (!pa::read_name(name_slot, &d)) return kStatusInvalidArg;
    double date = 0;
    if (!pa::read_number(kalends::arg_slot(args, 1), &date)) return kStatusMissingArg;
    *result = d.code == kIntCustom ? custom_cycle_index(d, date) : cycle_index(d, date);
    return kStatusOk;
}
