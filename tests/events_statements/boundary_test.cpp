// The statement front ends and the grammar action of qebholid, called
// through the loaded deliverable over a parse tree this binary builds.
#include <gtest/gtest.h>

#ifdef KALENDS_HOLID
#include <optional>

#include "kalends/event_statements.h"
#include "kalends_test/event_lists.h"
#include "kalends_test/holid_exports.h"
#include "kalends_test/parse_trees.h"

namespace kalends::test {
namespace {

// Each test gets the deliverable named by KALENDS_HOLID opened first, then a fresh parse tree
// builder, so every statement a test adds is seen by that deliverable's walks.
class StatementExports : public HolidExportsTest {
protected:
    void SetUp() override {
        open(KALENDS_HOLID);
        tree_.emplace();
    }
    void TearDown() override {
        // The tree is reset before the base class's TearDown runs, so the tree is always destroyed
        // first.
        tree_.reset();
        HolidExportsTest::TearDown();
    }
    std::optional<ParseTreeBuilder> tree_;
};

// expect_exported returns how many of the listed names the deliverable exports; all 20 are
// expected.
TEST_F(StatementExports, EveryListedNameIsExported) { EXPECT_EQ(expect_exported(KALENDS_STATEMENT_EXPORTS), 20); }

// The host's sequence: the grammar action while the statements are built,
// then the walks.
TEST_F(StatementExports, ParseThroughTheDeliverable) {
    // Each entry point is looked up by name and is null when absent, which the assertion below
    // checks before any call.
    auto* action = fn<decltype(ZTSEVCustom)>("ZTSEVCustom");
    auto* parse = fn<decltype(ZTSEVParse)>("ZTSEVParse");
    auto* parse_datekeys = fn<decltype(ZTSDKParse)>("ZTSDKParse");
    auto* create = fn<decltype(ZTSEVCreateEvents)>("ZTSEVCreateEvents");
    ASSERT_TRUE(action && parse && parse_datekeys && create);
    // The live pool count is taken before parsing and compared after both lists are deleted, so
    // every pool the deliverable creates must be freed.
    const int64_t pools = host_.live_created_pools();
    // Two date groups, three dates and one date, give the four dates and two groups checked below;
    // flags2(kStmtAfter) is what makes the after option of 2 be read.
    tree_->statement("EVENTDE").names(kOptName, {"Promo"}).dates({{{100, 8}, {107, 8}, {114, 8}}, {{200, 8}}}, action)
        .flags2(kStmtAfter).number(kOptAfter, 2);
    tree_->statement("EVENTG").names(kOptName, {"quadtrend"});
    tree_->statement("DATEKEYDE").names(kOptName, {"Mine"}).dates({{{5, 4}}}, action);
    EventList* events = parse(nullptr, nullptr);
    ASSERT_NE(events, nullptr);
    create(events, nullptr);
    // The quadtrend group brings LINEAR and QUAD into the list after the named items.
    EXPECT_EQ(names(events), (std::vector<std::string>{"Promo", "quadtrend", "LINEAR", "QUAD"}));
    const EventItem* promo = events->first;
    ASSERT_EQ(promo->date_count, 4);
    EXPECT_EQ(promo->group_count, 2);
    EXPECT_EQ(promo->date_kinds[3], 2048);
    // The given after of 2 comes out as 3 once the list is finished.
    EXPECT_EQ(promo->effective.after, 3);
    // The DATEKEY walk over the same tree takes only the DATEKEYDE statement and leaves out the
    // two EVENT statements.
    EventList* datekeys = parse_datekeys(nullptr, nullptr);
    ASSERT_NE(datekeys, nullptr);
    EXPECT_EQ(names(datekeys), std::vector<std::string>{"Mine"});
    delete_list_pools(events);
    delete_list_pools(datekeys);
    EXPECT_EQ(host_.live_created_pools(), pools);
    tree_.reset();
    EXPECT_TRUE(host_.pool_errors().empty());
}

}  // namespace
}  // namespace kalends::test
#endif
