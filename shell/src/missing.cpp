// Missing values and the small integer helpers.
#include <bit>

#include "kalends/shell.h"

namespace {
// Builds each entry from its exact bit pattern at compile time, so every table value carries the
// precise NaN payload that is_special_missing compares against.
constexpr double bits(uint64_t pattern) { return std::bit_cast<double>(pattern); }
// Uses the same formula as kalends::missing_bits, so each table letter equals missing_bits of that
// letter bit for bit; each later letter lowers the byte at bit 40 by one.
constexpr double letter(char c) {
    return bits(0xFFFF000000000000ull | (uint64_t(0xFD - (c - 'A')) << 40));
}
}  // namespace

extern "C" {

// Index 3 + (letter - 'A') gives .A at 3 and .Z at 28, the last of the 29 entries.
const double rvmissv_struct[29] = {
    0.0,
    bits(kalends::kMissingUnderscoreBits),
    bits(kalends::kMissingBits),
    letter('A'), letter('B'), letter('C'), letter('D'), letter('E'), letter('F'), letter('G'),
    letter('H'), letter('I'), letter('J'), letter('K'), letter('L'), letter('M'), letter('N'),
    letter('O'), letter('P'), letter('Q'), letter('R'), letter('S'), letter('T'), letter('U'),
    letter('V'), letter('W'), letter('X'), letter('Y'), letter('Z'),
};

double rvMissVal(int32_t code) {
    if (code == '-' || code == '_') return rvmissv_struct[1];
    // Lower and upper case share an entry: 'c' and 'C' both read index 5, and '-' shares entry 1
    // with '_'. Any other code, including 0 or '.', gives the ordinary missing value.
    if (code >= 'A' && code <= 'Z') return rvmissv_struct[code - 'A' + 3];
    if (code >= 'a' && code <= 'z') return rvmissv_struct[code - 'a' + 3];
    return rvmissv_struct[2];
}

int32_t min(int32_t a, int32_t b) { return b < a ? b : a; }
int32_t max(int32_t a, int32_t b) { return b > a ? b : a; }
int64_t lmin(int64_t a, int64_t b) { return b < a ? b : a; }
int64_t lmax(int64_t a, int64_t b) { return b > a ? b : a; }

}  // extern "C"

namespace kalends {
double missing() { return rvmissv_struct[2]; }
// Going through unsigned char keeps bytes above 127 from becoming negative codes; they reach
// rvMissVal's fallback.
double special_missing(char c) { return rvMissVal(static_cast<unsigned char>(c)); }
}  // namespace kalends
