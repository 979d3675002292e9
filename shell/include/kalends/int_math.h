// Integer helpers shared by every calendar computation.
#pragma once

#include <cstdint>

namespace kalends {

// Floor division and non-negative remainder; the divisor must be positive.
constexpr int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b < 0) ? q - 1 : q;
}
constexpr int64_t floor_mod(int64_t a, int64_t b) {
    const int64_t r = a % b;
    return r < 0 ? r + b : r;
}

}  // namespace kalends
