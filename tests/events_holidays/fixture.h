// The stand-in host in charge, and calendar helpers that lean only on the
// host's date services.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "kalends/events_holidays.h"
#include "kalends/host.h"
#include "kalends/shell.h"

namespace kalends::testing {

class HolidayTest : public ::testing::Test {
protected:
    void SetUp() override {
        v_global_gcb_anchor = host_.control_block();
        v_global_pidb_anchor = host_.pidb_anchor();
    }
    void TearDown() override { v_global_gcb_anchor = nullptr; }

    host::StandIn host_;
};

inline bool ordinary_missing(double x) { return std::bit_cast<uint64_t>(x) == kMissingBits; }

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
