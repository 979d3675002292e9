// The year check with the two-digit-year cutoff, generic over the flavour
// (see policies.h).
#pragma once

#include <cstdint>

#include "kalends/calendar_limits.h"
#include "kalends/interval/policies.h"
#include "kalends/shell.h"

namespace kalends::interval::detail {

// 0 usable, 1 not, 2 missing. Mode 0 rejects two-digit years; 1 expands them
// and writes the expanded year back; any other mode expands without writing.
template <IntervalFlavour F>
int32_t zyrcheck(double* year, int32_t mode) {
    if (year == nullptr) return 1;
    if (is_missing(*year)) return 2;
    if (*year < 0) return 1;  // also -0.5: no two-digit year
    const int32_t y = trunc32(*year);
    if (y == std::numeric_limits<int32_t>::min()) return 1;  // beyond any calendar
    int64_t expanded = y;
    if (y <= 99) {
        if (mode == 0) return 1;
        expanded = expand_two_digit_year(y, F::year_cutoff());
        if (mode == 1) *year = static_cast<double>(expanded);
    }
    return (expanded < kFirstYear || expanded > kLastYear) ? 1 : 0;
}

}  // namespace kalends::interval::detail
