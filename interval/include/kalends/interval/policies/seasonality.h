// Seasonality policy: what season setting and interval multiplication need
// beyond the interval arithmetic.
//
// Only the host build has seasonality (the kernel exports no seasonal
// routine), so only HostFlavour provides this policy; the seasonal templates
// require it and the kernel build never instantiates them.
#pragma once

#include <concepts>
#include <cstdint>

namespace kalends::interval::policies {

template <class P>
concept SeasonalityPolicy = requires(const typename P::Descriptor& d, typename P::Descriptor* out,
                                     typename P::Char* name, int16_t* w, int32_t n, double v, char units) {
    // Largest SEASON of a custom interval (missing: none).
    { P::custom_seasons(d) } -> std::same_as<double>;
    // Name of the custom interval's INTERVALDS entry (at most room characters): its length, 0 none.
    { P::custom_base(d, name, n) } -> std::same_as<int32_t>;
    // Fitted interval of two values and its default format: 0 or nonzero.
    { P::fit(units, v, v, out, w, name, w) } -> std::same_as<int32_t>;
    // Nesting relation of two intervals (0 equal).
    { P::nest(d, d) } -> std::same_as<double>;
};

}  // namespace kalends::interval::policies
