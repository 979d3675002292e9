// Groups as regression matrices, single dummies, outlier dummies and their
// summaries.
#include "dummy_lists.h"

namespace kalends::test {
namespace {

using Regressors = DummyListTest;

// Columns are stored one after another, each `observations` long. With 10 observations, column 2
// is values[20] up to values[29].
std::vector<double> values_of(const RegMatrix* m, int64_t j) {
    return std::vector<double>(m->values + j * m->observations, m->values + (j + 1) * m->observations);
}

// Three summaries of one DummyInfo. For {0, -2, 3}, the largest magnitude is 3 and the smallest
// nonzero magnitude is 2, so zeros are skipped and signs are ignored. An all-zero column counts as
// constant and reports 0 for both magnitudes. A count of 0 returns 10 but still sets all_zero.
TEST_F(Regressors, SummaryOfAColumn) {
    std::vector<double> v = {0, -2, 3};
    DummyInfo info{};
    info.values = v.data();
    info.count = 3;
    EXPECT_EQ(ZTSEVDummyInfo(&info), 0);
    EXPECT_EQ(info.all_zero, 0);
    EXPECT_EQ(info.constant, 0);
    EXPECT_EQ(info.largest_magnitude, 3);
    EXPECT_EQ(info.smallest_nonzero_magnitude, 2);
    std::vector<double> zeros(4, 0);
    info.values = zeros.data();
    info.count = 4;
    EXPECT_EQ(ZTSEVDummyInfo(&info), 0);
    EXPECT_EQ(info.all_zero, 1);
    EXPECT_EQ(info.constant, 1);
    EXPECT_EQ(info.largest_magnitude, 0);
    EXPECT_EQ(info.smallest_nonzero_magnitude, 0);
    info.count = 0;
    // An empty column fails with code 10, the same code GetRegMatrix gives for a span of no
    // observations.
    EXPECT_EQ(ZTSEVDummyInfo(&info), 10);
    EXPECT_EQ(info.all_zero, 1);
}

TEST_F(Regressors, SingleDummies) {
    const SeriesSpan daily = span_of("DAY", day(2021, 12, 20), 10);
    EventList* l = list();
    simple(l, "E", {day(2021, 12, 22)}, kEvKindDate);
    simple(l, "NEVER", {day(2030, 1, 1)}, kEvKindDate);
    ZTSEVInitCompEvent(l, nullptr, "G", 0, datekey("E"));
    finish(l);
    // The live block count is taken after the list is finished. Each dummy returned to
    // ZTSEVDeleteDummy, including the keyword event made on demand, must bring the pool back to
    // this count.
    const int64_t blocks = host_.pool_stats(pool_).live_blocks;
    MemoryPool* pool = pool_;
    // The code starts at -1 so that a call which fails to write it cannot pass as success.
    int32_t code = -1;
    DummyInfo* e = ZTSEVGetDummy("E", l, &daily, &pool, &code);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(e->count, 10);
    // The dummy records the pool it was allocated from, which is the fixture's own pool.
    EXPECT_EQ(e->pool, pool_);
    // The span starts on 20 December, so 22 December falls on index 2.
    expect_column(std::vector<double>(e->values, e->values + 10), {0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(e->all_zero, 0);
    EXPECT_EQ(e->largest_magnitude, 1);
    EXPECT_EQ(ZTSEVDeleteDummy(e), 0);
    // An event that never touches the series: all zero and constant.
    DummyInfo* never = ZTSEVGetDummy("NEVER", l, &daily, &pool, &code);
    ASSERT_NE(never, nullptr);
    EXPECT_EQ(never->all_zero, 1);
    EXPECT_EQ(never->constant, 1);
    EXPECT_EQ(never->largest_magnitude, 0);
    EXPECT_EQ(ZTSEVDeleteDummy(never), 0);
    // Keyword events are made on demand.
    DummyInfo* christmas = ZTSEVGetDummy("CHRISTMAS", l, &daily, &pool, &code);
    ASSERT_NE(christmas, nullptr);
    // 25 December is five days after 20 December, so it falls on index 5.
    EXPECT_EQ(christmas->values[5], 1);
    EXPECT_EQ(ZTSEVDeleteDummy(christmas), 0);
    // The keyword event looked up on demand stays in the list as an item afterwards.
    EXPECT_NE(ZTSEVFindEvent(l, "CHRISTMAS", nullptr), nullptr);
    EXPECT_EQ(host_.pool_stats(pool_).live_blocks, blocks);
    // Groups, unknown names, no list.
    EXPECT_EQ(ZTSEVGetDummy("G", l, &daily, &pool, &code), nullptr);
    EXPECT_EQ(code, 33);
    EXPECT_EQ(ZTSEVGetDummy("NOSUCHNAME", l, &daily, &pool, &code), nullptr);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(ZTSEVGetDummy("E", nullptr, &daily, &pool, &code), nullptr);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(ZTSEVDeleteDummy(nullptr), 0);
    // None of the failing calls leaves an allocated block behind.
    EXPECT_EQ(host_.pool_stats(pool_).live_blocks, blocks);
}

TEST_F(Regressors, DatekeyItemsHaveNoSingleDummy) {
    const SeriesSpan daily = span_of("DAY", day(2021, 12, 20), 10);
    EventList* d = datekey_list();
    ZTSEVNewItem(d, nullptr, "DK", kEvClassDatekey, nullptr);
    MemoryPool* pool = pool_;
    int32_t code = -1;
    // An item of the DATEKEY class has no single dummy and fails with code 31.
    EXPECT_EQ(ZTSEVGetDummy("DK", d, &daily, &pool, &code), nullptr);
    EXPECT_EQ(code, 31);
}

TEST_F(Regressors, OutlierDummies) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 10);
    EventList* l = list();
    MemoryPool* pool = pool_;
    char name[kEvNameBuffer];
    // The buffer is filled with '#' so the test can see whether a failing call wrote the name.
    std::memset(name, '#', sizeof name);
    int32_t code = -1;
    // This outlier call is rejected with code 21 and leaves name[0] untouched.
    EXPECT_EQ(ZTSEVGetOutlier(3, 8, name, l, &daily, &pool, day(2021, 1, 4), &code), nullptr);
    EXPECT_EQ(code, 21);
    EXPECT_EQ(name[0], '#');
    DummyInfo* ao = ZTSEVGetOutlier(1, 8, name, l, &daily, &pool, day(2021, 1, 4), &code);
    ASSERT_NE(ao, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_STREQ(name, "AO04JAN2021D");
    // 4 January is three days after 1 January, so the single 1 falls on index 3.
    expect_column(std::vector<double>(ao->values, ao->values + 10), {0, 0, 0, 1, 0, 0, 0, 0, 0, 0});
    ZTSEVDeleteDummy(ao);
    // Here the last argument is 4 and the kind is 4. The result is named LS4OBS and reads 0 before
    // index 3 and 1 from index 3 through the last index.
    DummyInfo* ls = ZTSEVGetOutlier(2, 4, name, l, &daily, &pool, 4, &code);
    ASSERT_NE(ls, nullptr);
    EXPECT_STREQ(name, "LS4OBS");
    EXPECT_EQ(ls->values[2], 0);
    EXPECT_EQ(ls->values[3], 1);
    EXPECT_EQ(ls->values[9], 1);
    ZTSEVDeleteDummy(ls);
}

// Columns follow the member order A, B, CHRISTMAS, and `members` returns those names in the same
// order. B's two dates share one column with two ones.
TEST_F(Regressors, GroupsAsMatrices) {
    const SeriesSpan daily = span_of("DAY", day(2021, 12, 20), 10);
    EventList* l = list();
    simple(l, "A", {day(2021, 12, 21)}, kEvKindDate);
    simple(l, "B", {day(2021, 12, 22), day(2021, 12, 23)}, kEvKindDate);
    ZTSEVInitCompEvent(l, nullptr, "G", 0, datekey("A"));
    EventItem* g = ZTSEVFindEvent(l, "G", nullptr);
    ZTSEVAddEventName(l, &g->members, "B", kEvAddNamedTolerant);
    ZTSEVAddEventName(l, &g->members, "CHRISTMAS", kEvAddNamed);
    finish(l);
    MemoryPool* pool = pool_;
    EventNameNode* members = nullptr;
    int32_t code = -1;
    RegMatrix* m = ZTSEVGetGroup("G", l, &daily, &pool, &members, &code);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(code, 0);
    // The matrix name is read with name_length rather than as a terminated string.
    EXPECT_EQ(std::string(m->name, static_cast<size_t>(m->name_length)), "G");
    EXPECT_EQ(m->columns_filled, 3);
    EXPECT_EQ(m->observations, 10);
    EXPECT_EQ(names(members), (std::vector<std::string>{"A", "B", "CHRISTMAS"}));
    expect_column(values_of(m, 0), {0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    expect_column(values_of(m, 1), {0, 0, 1, 1, 0, 0, 0, 0, 0, 0});
    expect_column(values_of(m, 2), {0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    EXPECT_EQ(m->all_zero[0], 0);
    // The CHRISTMAS column has a single 1, so it is not constant.
    EXPECT_EQ(m->constant[2], 0);
    EXPECT_EQ(ZTSEVDeleteRegmatrix(m), 0);
    EXPECT_EQ(ZTSEVDeleteRegmatrix(nullptr), 0);
}

// A group that fails partway still returns the columns built before the failing member, together
// with the failing member's code.
TEST_F(Regressors, GroupFailures) {
    const SeriesSpan daily = span_of("DAY", day(2021, 12, 20), 10);
    EventList* l = list();
    simple(l, "A", {day(2021, 12, 21)}, kEvKindDate);
    ZTSEVInitCompEvent(l, nullptr, "G", 0, datekey("A"));
    EventItem* g = ZTSEVFindEvent(l, "G", nullptr);
    ZTSEVAddEventName(l, &g->members, "NOSUCH", kEvAddNamedTolerant);
    ZTSEVInitCompEvent(l, nullptr, "H", 0, datekey("A"));
    EventItem* h = ZTSEVFindEvent(l, "H", nullptr);
    ZTSEVAddEventName(l, &h->members, "G", kEvAddNamedTolerant);
    finish(l);
    // The companion list receives the DATEKEY item and the datekey group further down.
    EventList* d = l->companion;
    MemoryPool* pool = pool_;
    int32_t code = -1;
    // The second member is unknown: the matrix of the first, code 3.
    RegMatrix* m = ZTSEVGetGroup("G", l, &daily, &pool, nullptr, &code);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(m->columns_filled, 1);
    ZTSEVDeleteRegmatrix(m);
    // A group member: 33 after the first column.
    m = ZTSEVGetGroup("H", l, &daily, &pool, nullptr, &code);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(code, 33);
    EXPECT_EQ(m->columns_filled, 1);
    ZTSEVDeleteRegmatrix(m);
    // A name that is neither a group item nor a known group: 32, no item left.
    const int32_t items = l->item_count;
    EXPECT_EQ(ZTSEVGetGroup("NOTAGROUP", l, &daily, &pool, nullptr, &code), nullptr);
    EXPECT_EQ(code, 32);
    EXPECT_EQ(l->item_count, items);
    EXPECT_EQ(ZTSEVFindEvent(l, "NOTAGROUP", nullptr), nullptr);
    // A SIMPLE item is no group; no list.
    EXPECT_EQ(ZTSEVGetGroup("A", l, &daily, &pool, nullptr, &code), nullptr);
    EXPECT_EQ(code, 31);
    EXPECT_EQ(ZTSEVGetGroup("G", nullptr, &daily, &pool, nullptr, &code), nullptr);
    EXPECT_EQ(code, 2);
    // A DATEKEY member: the matrix before it, code 31.
    ZTSEVNewItem(d, nullptr, "DK", kEvClassDatekey, nullptr);
    // The companion is marked as a datekey list before its items are made.
    d->kind = kEvListDatekeys;
    simple(d, "S", {day(2021, 12, 21)}, kEvKindDate);
    ZTSEVInitCompEvent(d, nullptr, "DG", 0, datekey("S"));
    EventItem* dg = ZTSEVFindEvent(d, "DG", nullptr);
    ZTSEVAddEventName(d, &dg->members, "DK", kEvAddNamedTolerant);
    finish(d);
    m = ZTSEVGetGroup("DG", d, &daily, &pool, nullptr, &code);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(code, 31);
    EXPECT_EQ(m->columns_filled, 1);
    ZTSEVDeleteRegmatrix(m);
    // Fewer than one observation.
    SeriesSpan none = daily;
    none.observations = 0;
    EventNameNode* members = g->members;
    // GetRegMatrix is called directly on G's member list, with the span cut to zero observations.
    EXPECT_EQ(ZTSEVGetRegMatrix(&members, l, &none, &pool, &code), nullptr);
    EXPECT_EQ(code, 10);
}

// SEASONAL resolves to the seasons of the series: one 0/1 column per season.
TEST_F(Regressors, PredefinedSeasonalGroup) {
    const SeriesSpan monthly = span_of("MONTH", day(2020, 1, 1), 24);
    EventList* l = list();
    MemoryPool* pool = pool_;
    EventNameNode* members = nullptr;
    int32_t code = -1;
    // SEASONAL is not defined in the list; it is resolved from the series frequency.
    RegMatrix* m = ZTSEVGetGroup("SEASONAL", l, &monthly, &pool, &members, &code);
    ASSERT_NE(m, nullptr) << code;
    EXPECT_EQ(code, 0);
    // Each season column must hold two ones 12 months apart across the 24 observations. The seen
    // counts make sure no two columns mark the same season.
    ASSERT_GE(m->columns_filled, 11);
    std::vector<int> seen(12, 0);
    for (int32_t j = 0; j < m->columns_filled; ++j) {
        const std::vector<double> c = values_of(m, j);
        std::vector<int> ones;
        for (int i = 0; i < 24; ++i) {
            EXPECT_TRUE(c[size_t(i)] == 0 || c[size_t(i)] == 1);
            if (c[size_t(i)] == 1) ones.push_back(i);
        }
        ASSERT_EQ(ones.size(), 2u) << j;
        EXPECT_EQ(ones[1], ones[0] + 12);
        seen[size_t(ones[0])] += 1;
    }
    for (int s = 0; s < 12; ++s) EXPECT_LE(seen[size_t(s)], 1) << s;
    ZTSEVDeleteRegmatrix(m);
}

}  // namespace
}  // namespace kalends::test
