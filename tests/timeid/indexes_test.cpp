// Time IDs to interval indexes, and slot marks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "timeid_fixture.h"

namespace {

using kalends::test::is_ordinary_missing;
using kalends::test::missing_value;
using kalends::test::show;
using kalends::test::special;
using kalends::test::TimeIdTest;

// The ordinary missing value. It serves as the "no base" default of map and as a missing time ID
// inside the arrays.
const double M = missing_value();

class Indexes : public TimeIdTest {
protected:
    struct Mapped {
        int32_t result;
        std::vector<int64_t> indexes;
        int64_t largest;
        double first, last;
    };
    // Runs zinttip2 once and keeps every output. indexes and largest are preset to -77 so an
    // expectation can tell a written value from an untouched one; first and last start at 0 from
    // value-initialisation.
    Mapped map(const IntervalDescriptor& d, std::vector<double> ids, double base = M, int32_t known = 0,
               const char* alignment = "B") {
        Mapped m{};
        m.indexes.assign(ids.size(), -77);
        m.largest = -77;
        m.result = api_.zinttip2(&d, alignment, ids.data(), int64_t(ids.size()), known, m.indexes.data(), base,
                                 &m.largest, &m.first, &m.last);
        return m;
    }
    Mapped map(const char* name, std::vector<double> ids, double base = M, int32_t known = 0,
               const char* alignment = "B") {
        return map(interval(name), std::move(ids), base, known, alignment);
    }
    // A custom interval descriptor. No table is registered for it in this fixture, so no time ID
    // lies in any interval of it.
    static IntervalDescriptor custom() {
        IntervalDescriptor d{};
        d.units = 'd';
        d.code = kIntCustom;
        d.multiplier = 1;
        std::memcpy(d.name, "RETAILWK", 8);
        d.name_length = 8;
        return d;
    }
};

// With no base the first month holds index 0. IDs 14, 50 and 62 lie in January, February and March
// 1960 and map to 0, 1, 2. first and last are the starts of the first and last month (days 0 and
// 60) with alignment "B", and their ends (days 30 and 90) with "E".
TEST_F(Indexes, CountsFromTheBase) {
    // 15 January, 20 February and 3 March 1960 by month from the first.
    Mapped m = map("MONTH", {14, 50, 62});
    EXPECT_EQ(m.result, kOrderIncreasing);
    EXPECT_EQ(m.indexes, (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(m.largest, 2);
    EXPECT_EQ(m.first, 0);
    EXPECT_EQ(m.last, 60);
    m = map("MONTH", {14, 50, 62}, 0, 0, "E");
    EXPECT_EQ(m.first, 30);
    EXPECT_EQ(m.last, 90);
    // A base after the time IDs gives negative indexes; the largest index is at least 0.
    m = map("MONTH", {14, 50, 62}, 100);
    EXPECT_EQ(m.indexes, (std::vector<int64_t>{-3, -2, -1}));
    EXPECT_EQ(m.largest, 0);
    // Without a base the smallest time ID has index 0 whatever the order.
    m = map("DAY", {5, 3, 9});
    EXPECT_EQ(m.indexes, (std::vector<int64_t>{2, 0, 6}));
    EXPECT_EQ(m.result, kOrderDecreases);
    // One time ID: 1 whatever the known order class.
    m = map("DAY", {5}, 2, 7);
    EXPECT_EQ(m.result, 1);
    EXPECT_EQ(m.indexes, std::vector<int64_t>{3});
}

// Equal neighbours give the non-decreasing class, and day 1.5 shares index 0 with day 1. A nonzero
// known class comes back as given, whatever the actual order.
TEST_F(Indexes, OrderClasses) {
    EXPECT_EQ(map("DAY", {1, 1, 2}).result, kOrderNonDecreasing);
    EXPECT_EQ(map("DAY", {1, 1.5, 2}).indexes, (std::vector<int64_t>{0, 0, 1}));
    EXPECT_EQ(map("DAY", {2, 1}).result, kOrderDecreases);
    EXPECT_EQ(map("DAY", {1, 1, 2}, M, 7).result, 7);
    EXPECT_EQ(map("DAY", {2, 1}, M, 7).result, 7);
}

// An empty array with null pointers gives 1 for every kind of interval. largest and first/last are
// preset to other values to show the call sets them to 0 and to missing.
TEST_F(Indexes, EmptyArrays) {
    for (const IntervalDescriptor& d : {interval("DAY"), interval("DTMONTH"), interval("OBS"), custom()}) {
        Mapped m{};
        m.largest = -1;
        m.first = m.last = 5;
        EXPECT_EQ(api_.zinttip2(&d, "B", nullptr, 0, 0, nullptr, M, &m.largest, &m.first, &m.last), 1);
        EXPECT_EQ(m.largest, 0);
        EXPECT_TRUE(is_ordinary_missing(m.first));
        EXPECT_TRUE(is_ordinary_missing(m.last));
    }
}

TEST_F(Indexes, MissingAndOutOfRangeTimeIds) {
    // The first bad entry in array order decides. A special value before an out-of-range ID gives
    // kIndexMissing, and an out-of-range ID before a missing one gives kIndexOutOfRange.
    EXPECT_EQ(map("DAY", {1, special('A'), 7000000}).result, kIndexMissing);
    EXPECT_EQ(map("DAY", {1, 7000000, M}).result, kIndexOutOfRange);
    // Day 6589336 is refused while 6589335.5 maps, so the upper limit lies between them. DTDAY
    // applies the same day limit to seconds, that is, days times 86400.
    EXPECT_EQ(map("DAY", {6589336}).result, kIndexOutOfRange);
    EXPECT_EQ(map("DAY", {-138062}).result, kIndexOutOfRange);
    EXPECT_EQ(map("DAY", {6589335.5}).result, 1);
    EXPECT_EQ(map("DTDAY", {6589336.0 * 86400}).result, kIndexOutOfRange);
    EXPECT_EQ(map("DTDAY", {6589335.0 * 86400}).result, 1);
    // Mapped starts first at 0, so finding it missing shows the failing call wrote missing there
    // itself.
    const Mapped m = map("DAY", {1, 2, M});
    EXPECT_EQ(m.result, kIndexMissing);
    EXPECT_TRUE(is_ordinary_missing(m.first)) << "nothing stored before the failure";
    // Observation numbers have no range; a count beyond 64 bits is no index.
    EXPECT_EQ(map("OBS", {0, 1e19}, 0).result, kIndexOverflow);
    EXPECT_EQ(map("OBS", {0, -1e19}, 0).result, kIndexOverflow);
    EXPECT_EQ(map("OBS", {0, 1e18}, 0).indexes, (std::vector<int64_t>{0, 1000000000000000000}));
}

TEST_F(Indexes, CustomIntervalsWithoutATable) {
    // No custom interval is registered: a time ID lies in no interval.
    EXPECT_EQ(map(custom(), {10, 20}).result, kIndexNoCustomInterval);
    // A missing first ID is reported ahead of the missing table, while special('M') still gives
    // kIndexNoCustomInterval.
    EXPECT_EQ(map(custom(), {M, 20}).result, kIndexMissing);
    EXPECT_EQ(map(custom(), {special('M'), 20}).result, kIndexNoCustomInterval);
    std::vector<double> ids = {10, 20};
    std::vector<int64_t> indexes(2);
    const IntervalDescriptor d = custom();
    // Null largest, first and last pointers are passed, and the time ID array must come back
    // unchanged even with alignment "E".
    api_.zinttip2(&d, "E", ids.data(), 2, 0, indexes.data(), M, nullptr, nullptr, nullptr);
    EXPECT_EQ(ids, (std::vector<double>{10, 20}));
}

TEST_F(Indexes, InvalidArguments) {
    const IntervalDescriptor d = interval("DAY");
    double ids[2] = {1, 2};
    int64_t indexes[2];
    EXPECT_EQ(api_.zinttip2(nullptr, "B", ids, 2, 0, indexes, M, nullptr, nullptr, nullptr), kTimeIdInvalid);
    EXPECT_EQ(api_.zinttip2(&d, nullptr, ids, 2, 0, indexes, M, nullptr, nullptr, nullptr), kTimeIdInvalid);
    EXPECT_EQ(api_.zinttip2(&d, "B", nullptr, 2, 0, indexes, M, nullptr, nullptr, nullptr), kTimeIdInvalid);
    EXPECT_EQ(api_.zinttip2(&d, "B", ids, 2, 0, nullptr, M, nullptr, nullptr, nullptr), kTimeIdInvalid);
}

TEST_F(Indexes, SlotMarks) {
    struct Case {
        std::vector<int64_t> indexes;
        int64_t slots;
        std::vector<uint8_t> marks;
        int64_t repeats, gaps;
        int32_t result;
    };
    // In the first case, indexes 2, 2, 5 over 8 slots mark slots 0-1 with 3 (before the first),
    // slot 2 with 2 (hit twice, one repeat), slots 3-4 with 0 (two gaps), slot 5 with 1 and slots
    // 6-7 with 4 (after the last). Repeats make the result -1, gaps alone make it 1, and neither
    // makes it 0. An index outside 0..slots-1 gives kTimeIdInvalid and keeps only the marks and
    // counts of the entries before it.
    const Case cases[] = {
        {{2, 2, 5}, 8, {3, 3, 2, 0, 0, 1, 4, 4}, 1, 2, -1},
        {{}, 4, {3, 4, 4, 4}, 0, 0, 0},
        {{0, 3}, 4, {1, 0, 0, 1}, 0, 2, 1},
        {{1, 2}, 3, {3, 1, 1}, 0, 0, 0},
        {{1, 1, 1}, 2, {3, 2}, 2, 0, -1},
        {{0, 4}, 4, {1, 0, 0, 0}, 0, 0, kTimeIdInvalid},
        {{-1}, 4, {0, 0, 0, 0}, 0, 0, kTimeIdInvalid},
        {{1, 1, 9}, 4, {0, 2, 0, 0}, 1, 0, kTimeIdInvalid},
    };
    for (const Case& c : cases) {
        // Marks start at 0, so a slot the call never writes shows 0. The counts start at -7, so a
        // count left unwritten fails the expectation.
        std::vector<uint8_t> marks(static_cast<size_t>(c.slots));
        int64_t repeats = -7, gaps = -7;
        EXPECT_EQ(api_.zinttic2(c.indexes.data(), int64_t(c.indexes.size()), c.slots, marks.data(), &repeats, &gaps),
                  c.result);
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(repeats, c.repeats);
        EXPECT_EQ(gaps, c.gaps);
    }
}

}  // namespace
