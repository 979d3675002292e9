// The year check with the two-digit-year cutoff, generic over the flavour
// (see policies.h).
#pragma once

#include <cstdint>

#include "kalends/calendar_limits.h"
#include "kalends/interval_names.h"
#include "kalends/interval/policies.h"
#include "kalends/shell.h"

namespace kalends::interval::detail {

using kalends::kFirstYear;
using kalends::kLastYear;

// Results of the year check (kYear* at the C boundary).
enum class YearCheck : int32_t {
    kUsable = kYearUsable,
    kUnusable = kYearUnusable,
    kMissing = kYearMissing,
};
constexpr int32_t to_c(YearCheck r) { return static_cast<int32_t>(r); }

// Mode 0 rejects two-digit years; 1 expands them and writes the expanded year
// back; any other mode expands without writing.
template <IntervalFlavour F>
YearCheck zyrcheck(double* year, int32_t mode) {
    if (year == nullptr) return YearCheck::kUnusable;
    if (is_missing(*year)) return YearCheck::kMissing;
    if (*year < 0) return YearCheck::kUnusable;  // also -0.5: no two-digit year
    const int32_t y = trunc32(*year);
    if (y == std::numeric_limits<int32_t>::min()) return YearCheck::kUnusable;  // beyond any calendar
    int64_t expanded = y;
    if (y <= 99) {
        if (mode == 0) return YearCheck::kUnusable;
        expanded = expand_two_digit_year(y, F::year_cutoff());
        if (mode == 1) *year = static_cast<double>(expanded);
    }
    return (expanded < kFirstYear || expanded > kLastYear) ? YearCheck::kUnusable : YearCheck::kUsable;
}

}  // namespace kalends::interval::detail
