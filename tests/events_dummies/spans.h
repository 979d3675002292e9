// Series spans, hand-made items and columns for the dummy tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kalends/event_model.h"
#include "kalends/events_dummies.h"
#include "kalends/interval.h"
#include "kalends_test/dates.h"
#include "kalends_test/engine_fixture.h"
#include "kalends_test/event_lists.h"
#include "kalends_test/intervals.h"
#include "kalends_test/values.h"

namespace kalends::test {

// A span of n observations of an interval from a first time ID (the
// number of seasons as the interval engine gives it).
inline SeriesSpan span_of(const char* interval, double first, int64_t n) {
    SeriesSpan s;
    std::memset(&s, 0, sizeof s);
    s.first_time_id = first;
    s.interval.interval = parse(interval);
    IntervalDescriptor season{};
    int32_t count = 0;
    if (zintsea(&s.interval.interval, &season, &count, first) == 0) s.interval.nseasons = count;
    s.observations = n;
    return s;
}

// An item with effective qualifiers set by hand (everything else zero):
// value 1, rule ADD, slopes GROWTH, TC parameter 0.5.
struct Shaped {
    std::unique_ptr<EventItem> item = std::make_unique<EventItem>();

    Shaped(int32_t type, int64_t before, int64_t after) {
        EventItem& it = *item;
        it.event_class = kEvClassSimple;
        it.effective.type = type;
        it.effective.value = 1;
        it.effective.before = before;
        it.effective.after = after;
        it.effective.rule = kEvRuleAdd;
        it.effective.slope_before = kEvSlopeGrowth;
        it.effective.slope_after = type == kEvTypeTc ? kEvSlopeDecay : kEvSlopeGrowth;
        it.effective.tc = 0.5;
    }
    Shaped& value(double v) { item->effective.value = v; return *this; }
    Shaped& slopes(int32_t sb, int32_t sa) {
        item->effective.slope_before = sb;
        item->effective.slope_after = sa;
        return *this;
    }
    Shaped& shift(int64_t s) { item->effective.shift = s; return *this; }
    Shaped& tc(double phi) { item->effective.tc = phi; return *this; }
    Shaped& rule(int32_t r) { item->effective.rule = r; return *this; }
    Shaped& pulse(const char* name) {
        item->given.pulse_flag = 1;
        item->given.pulse = parse(name);
        item->effective.pulse = item->given.pulse;
        return *this;
    }
    EventItem* operator->() { return item.get(); }
    EventItem* get() { return item.get(); }
};

inline std::vector<double> missing_column(int64_t n) {
    return std::vector<double>(static_cast<size_t>(n), missing());
}

// Columns compared element by element, missing values as ".".
inline void expect_column(const std::vector<double>& got, const std::vector<double>& want,
                          double tolerance = 0) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        if (is_missing(want[i]) || is_missing(got[i]) || tolerance == 0) {
            EXPECT_EQ(show(got[i]), show(want[i])) << "at " << i;
        } else {
            EXPECT_NEAR(got[i], want[i], tolerance * std::max(1.0, std::fabs(want[i]))) << "at " << i;
        }
    }
}

// A column missing everywhere but on [lo, hi], where it holds v.
inline std::vector<double> block(int64_t n, int64_t lo, int64_t hi, double v) {
    std::vector<double> c = missing_column(n);
    for (int64_t i = lo < 0 ? 0 : lo; i <= hi && i < n; ++i) c[static_cast<size_t>(i)] = v;
    return c;
}

}  // namespace kalends::test
