// The dummy exports of qebholid called through the loaded deliverable, and
// the ends of the host step when memory runs out.
#include <fstream>

#include "dummy_lists.h"

#ifdef KALENDS_HOLID
#include "kalends_test/holid_exports.h"
#endif

namespace kalends::test {
namespace {

#ifdef KALENDS_HOLID
// Opens the deliverable named by KALENDS_HOLID before each test, so fn() looks up its exports
// rather than the in-process engine.
class DummyExports : public HolidExportsTest {
protected:
    void SetUp() override { open(KALENDS_HOLID); }
};

// The count returned for the names in KALENDS_DUMMY_EXPORTS must be exactly 36.
TEST_F(DummyExports, EveryListedNameIsExported) { EXPECT_EQ(expect_exported(KALENDS_DUMMY_EXPORTS), 36); }

// A CHRISTMAS event's column and a group matrix made by the deliverable's
// own copy of the engine; every pool goes back.
TEST_F(DummyExports, DummiesThroughTheDeliverable) {
    // Each export is looked up by name and cast to the type of the declaration of the same name.
    auto* new_list = fn<decltype(ZTSEVNewEventList)>("ZTSEVNewEventList");
    auto* init_simple = fn<decltype(ZTSEVInitSimpleEvent)>("ZTSEVInitSimpleEvent");
    auto* create = fn<decltype(ZTSEVCreateEvents)>("ZTSEVCreateEvents");
    auto* find = fn<decltype(ZTSEVFindEvent)>("ZTSEVFindEvent");
    auto* make = fn<decltype(ZTSEVMakeDummy)>("ZTSEVMakeDummy");
    auto* group = fn<decltype(ZTSEVGetGroup)>("ZTSEVGetGroup");
    auto* step = fn<decltype(zintnx4)>("zintnx4");
    auto* parse_name = fn<decltype(zintstr)>("zintstr");
    // Every lookup must succeed before any of them is called.
    ASSERT_TRUE(new_list && init_simple && create && find && make && group && step && parse_name);
    IntervalDescriptor month{};
    ASSERT_EQ(parse_name("MONTH", 5, &month), 0);
    // The deliverable's stepping clamps 31 January plus one month to 28 February, as the
    // in-process engine does.
    EXPECT_EQ(step(&month, "S", day(2021, 1, 31), 1), day(2021, 2, 28));

    // Pool count before the list exists, so the two pools made below can be checked and then
    // checked as returned.
    const int64_t pools = host_.live_created_pools();
    EventList* l = new_list(nullptr);
    init_simple(l, nullptr, "XMAS", nullptr, 0, 0, datekey("CHRISTMAS"), 0);
    create(l, nullptr);
    SeriesSpan daily{};
    // Ten days from 20 December 2021: Christmas is the sixth day, index 5 of the column.
    daily.first_time_id = day(2021, 12, 20);
    ASSERT_EQ(parse_name("DAY", 3, &daily.interval.interval), 0);
    daily.observations = 10;
    MemoryPool* pool = xmpoolc(0, 1024, 2);
    double* column = nullptr;
    EXPECT_EQ(make(l, find(l, "XMAS", nullptr), &daily, &column, pool), 0);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(std::vector<double>(column, column + 10), (std::vector<double>{0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
    int32_t code = -1;
    RegMatrix* m = group("DAYS", l, &daily, &pool, nullptr, &code);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m->columns_filled, 7);
    // Two more pools are live: the one made here and the list's own pool, which is freed through
    // l->pools[0].
    EXPECT_EQ(host_.live_created_pools(), pools + 2);
    xmpoold(pool);
    xmpoold(l->pools[0]);
    EXPECT_EQ(host_.live_created_pools(), pools);
    // Deleting both pools must leave no error recorded by the host.
    EXPECT_TRUE(host_.pool_errors().empty());
}
#endif

// Memory that the pool cannot give ends the host step with code 1016.
using DummyMemory = DummyListTest;

TEST_F(DummyMemory, ExhaustedPoolEndsTheStep) {
    EventList* l = list();
    simple(l, "E", {day(2021, 1, 2)}, kEvKindDate);
    finish(l);
    EventItem* item = ZTSEVFindEvent(l, "E", nullptr);
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 10);
    MemoryPool* pool = pool_;
    // The block runs in a child process: the failed allocation must end it with the host's exit
    // status and "code 1016" on stderr, so "returned" would appear only if the call came back.
    EXPECT_EXIT(
        {
            host_.fail_next_allocation(pool);
            double* column = nullptr;
            ZTSEVMakeDummy(l, item, &daily, &column, pool);
            std::fprintf(stderr, "returned\n");
        },
        ::testing::ExitedWithCode(host::StandIn::kExitStatus), "code 1016");
    // The same exhaustion while expanding datekey flag 24 over the daily span must end the step
    // the same way.
    EXPECT_EXIT(
        {
            host_.fail_next_allocation(pool);
            int64_t count = 0;
            int32_t kind = 0;
            int32_t status = 0;
            ZTSEVDatekey2Dates(24, &item->effective, &daily, &count, &kind, pool, &status);
            std::fprintf(stderr, "returned\n");
        },
        ::testing::ExitedWithCode(host::StandIn::kExitStatus), "code 1016");
}

}  // namespace
}  // namespace kalends::test
