// Entry policy: the interval routines an algorithm calls by their entry.
//
// Some algorithms call a sibling routine as a caller outside would (counting
// inside name construction, the default shift interval inside aligned
// stepping). The host build goes through its exported C entries (zintck2,
// zintshft), the kernel build through its own (qvzintck2, the kernel
// instantiation of zintshft), so each build stays within its own names.
#pragma once

#include <concepts>
#include <cstdint>

namespace kalends::interval::policies {

template <class P>
concept EntryPolicy = requires(const typename P::Descriptor& d, typename P::Descriptor* out, double v) {
    // Number of intervals from a to b.
    { P::intck(&d, v, v) } -> std::same_as<double>;
    // Default shift interval of d into *out; 2 (out cleared) when there is none.
    { P::shift_interval(d, out) } -> std::same_as<int32_t>;
};

}  // namespace kalends::interval::policies
