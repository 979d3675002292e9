// Missing values as the tests write and show them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kalends/shell.h"

namespace kalends::test {

inline uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }
inline bool is_ordinary_missing(double x) { return bits(x) == kMissingBits; }
inline double special(char c) { return std::bit_cast<double>(missing_bits(c)); }

// A result written as the host shows it: a number, "." for the ordinary
// missing value, ".X" for a special one.
inline std::string show(double x) {
    const uint64_t b = bits(x);
    if (b == kMissingBits) return ".";
    for (char c = 'A'; c <= 'Z'; ++c)
        if (b == missing_bits(c)) return std::string(".") + c;
    if (x != x) return "NaN";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    return buf;
}

}  // namespace kalends::test
