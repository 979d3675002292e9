// The stand-in host in charge, and calendar helpers that lean only on the
// host's date services.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kalends/events_holidays.h"
#include "kalends/host.h"
#include "kalends/shell.h"
#include "kalends_test/engine_fixture.h"
#include "kalends_test/values.h"

namespace kalends::testing {

using HolidayTest = test::EngineTest;
using test::is_ordinary_missing;

// Date of a day of the host calendar (missing when there is none).
inline double ymd(int32_t y, int32_t m, int32_t d) { return ziddmdy(m, d, y); }

inline std::string show(double date) {
    if (is_missing(date)) return "missing";
    int32_t m = 0, d = 0, y = 0;
    if (zidmdyd(&m, &d, &y, date) != 0) return "?" + std::to_string(date);
    return std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d);
}

// The days of a month that fall on a weekday (1 Sunday), in order, found by
// walking the month.
inline std::vector<double> weekdays_in(int32_t y, int32_t m, int32_t weekday) {
    std::vector<double> days;
    for (int32_t d = 1; d <= 31; ++d) {
        const double date = ymd(y, m, d);
        if (!is_missing(date) && zwekday(date) == weekday) days.push_back(date);
    }
    return days;
}

}  // namespace kalends::testing
