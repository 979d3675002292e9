// The seasonal dummy row of one seasonal position.
#include <cstdint>

#include "kalends/interval.h"
#include "kalends/seasonal_index.h"
#include "kalends/shell.h"

extern "C" void zintscy(const IntervalDescriptor* d, int32_t j, int32_t s, int32_t c, double* row,
                        double* fraction, double x) {
    if (d == nullptr || row == nullptr) return;
    // For example, s = 12 seasons with an intercept (c = 1) gives 12 cells, without one 11.
    const int64_t width = static_cast<int64_t>(s) + c - 1;
    if (width < 1) return;
    for (int64_t i = 0; i < width; ++i) row[i] = 0;
    // For WEEK, position j == s is a week split between two years; q is its share after the year's
    // end.
    if (d->code == kIntWeek && j == s) {
        double q = fraction != nullptr ? *fraction : kalends::missing();
        if (kalends::is_missing(q)) {
            const bool dt = d->units == 's';
            IntervalDescriptor year{};
            zintstr(dt ? "DTYEAR" : "YEAR", -1, &year);
            const double y = zintnx2(&year, x, 1);
            // For example, if the next week starts 3 days after the next year begins, q = 3/7.
            q = (zintnx2(d, y, 1) - y) / (dt ? 604800.0 : 7.0);
        }
        if (fraction != nullptr) *fraction = q;
        row[0] = q;
        if (c != 0 && 51 < width) row[51] = 1 - q;
    } else if (j >= 0 && j < s - 1) {
        if (j < width) row[j] = 1;
    } else if (c != 0) {
        row[width - 1] = 1;
    }
}
