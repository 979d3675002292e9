// The event-list exports of qebholid, called through the loaded deliverable,
// and the ends of the host step when memory runs out.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "kalends/event_model.h"
#include "kalends/host.h"
#include "kalends_test/event_lists.h"

#ifdef KALENDS_HOLID
#include "kalends_test/holid_exports.h"
#endif

namespace kalends::test {
namespace {

#ifdef KALENDS_HOLID
// Fixture whose tests reach the engine only through the deliverable opened from KALENDS_HOLID,
// looking each export up by name with fn.
class Exports : public HolidExportsTest {
protected:
    void SetUp() override { open(KALENDS_HOLID); }
};

// The result of checking the names in KALENDS_MODEL_EXPORTS must be 37, so adding or removing an
// export means changing both the list and this number.
TEST_F(Exports, EveryListedNameIsExported) { EXPECT_EQ(expect_exported(KALENDS_MODEL_EXPORTS), 37); }

// A list made, filled, finished and given back through the deliverable's
// own copy of the engine.
TEST_F(Exports, ListRoundTripThroughTheDeliverable) {
    auto* new_list = fn<decltype(ZTSEVNewEventList)>("ZTSEVNewEventList");
    auto* init_simple = fn<decltype(ZTSEVInitSimpleEvent)>("ZTSEVInitSimpleEvent");
    auto* create = fn<decltype(ZTSEVCreateEvents)>("ZTSEVCreateEvents");
    auto* find = fn<decltype(ZTSEVFindEvent)>("ZTSEVFindEvent");
    auto* flag = fn<decltype(ZTSEVDatekey2Flag)>("ZTSEVDatekey2Flag");
    ASSERT_TRUE(new_list && init_simple && create && find && flag);
    // The pool count taken here shows that new_list made exactly one pool and, after xmpoold, that
    // it was given back.
    const int64_t pools = host_.live_created_pools();
    EventList* l = new_list(nullptr);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(host_.live_created_pools(), pools + 1);
    init_simple(l, nullptr, "party", nullptr, 0, 0, datekey("christmas"), 0);
    // "PARTY" equals "party" under the case fold, so finishing keeps this later definition and
    // logs one warning 500, as the checks below expect; "Party" finds it the same way.
    init_simple(l, nullptr, "PARTY", nullptr, 0, 0, datekey("NEWYEAR"), 0);
    create(l, nullptr);
    int32_t status = -1;
    const EventItem* item = find(l, "Party", &status);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->datekey_codes[0], 31);
    EXPECT_EQ(std::string(item->label_text, static_cast<size_t>(item->label_length)), "Dummy variable for PARTY");
    EXPECT_EQ(flag(nullptr, datekey("QTR_2")), 402);
    ASSERT_EQ(host_.log().size(), 1u);
    EXPECT_EQ(host_.log()[0].number, 500);
    // Given back by deleting its pool, as the driving procedure does.
    xmpoold(l->pools[0]);
    EXPECT_EQ(host_.live_created_pools(), pools);
    EXPECT_TRUE(host_.pool_errors().empty());
}
#endif

using Exhaustion = EventListTest;

TEST_F(Exhaustion, NoRoomForAListEndsTheStep) {
    const auto run = [this] {
        // The log is echoed to stderr, where EXPECT_EXIT looks for the message text.
        host_.set_log_echo(stderr);
        MemoryPool* pool = xmpoolc(0, 1024, 6);
        host_.fail_next_allocation(pool);
        ZTSEVNewEventList(pool);
        // This line prints only if the host's exit returns, and then the exit-status check fails.
        std::fprintf(stderr, "xexit returned\n");
    };
    // Each EXPECT_EXIT runs run in its own child process, so the message and its code 1016 are
    // matched separately.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(host::StandIn::kExitStatus), "Out of memory while creating an event list");
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(host::StandIn::kExitStatus), "code 1016");
}

TEST_F(Exhaustion, NoRoomForAnItemOrItsDatesEndsTheStep) {
    EventList* l = list();
    EXPECT_EXIT(
        {
            host_.fail_next_allocation(l->current_pool);
            ZTSEVNewItem(l, nullptr, "E", kEvClassSimple, nullptr);
            std::fprintf(stderr, "xexit returned\n");
        },
        ::testing::ExitedWithCode(host::StandIn::kExitStatus), "code 1016");
    // The item made inside the first death test existed only in its child process, so it is made
    // again here before dates are added to it.
    ZTSEVNewItem(l, nullptr, "E", kEvClassSimple, nullptr);
    const double dates[] = {1, 2};
    EXPECT_EXIT(
        {
            host_.fail_next_allocation(l->current_pool);
            ZTSEVAddDatesToEvent(l, nullptr, "E", dates, 2, kEvKindDate, 2);
            std::fprintf(stderr, "xexit returned\n");
        },
        ::testing::ExitedWithCode(host::StandIn::kExitStatus), "code 1016");
}

}  // namespace
}  // namespace kalends::test
