// The grammar action: date kinds and group sizes recorded in the order the
// host calls it, and its errors, which end the step in the call that finds
// them while the anchor names the statement being parsed.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "kalends/host.h"
#include "statement_fixture.h"

namespace kalends::test {
namespace {

std::vector<double> list_of(const OptionValue& o) {
    int32_t n = 0;
    std::memcpy(&n, &o.value, sizeof n);
    const auto* p = static_cast<const double*>(o.pointer);
    return p == nullptr ? std::vector<double>{} : std::vector<double>(p, p + n);
}

using Action = StatementTest;

TEST_F(Action, RecordsAKindPerDateAndASizePerGroup) {
    auto s = statement("EVENTDE").names(kOptName, {"E"})
                 .dates({{{10, 8}, {20, 8}, {30, 8}}, {{86400, 10}}, {{1, 4}, {2, 4}}}, ZTSEVCustom);
    EXPECT_EQ(list_of(s.option(kOptDateKinds)), (std::vector<double>{2048, 2048, 2048, 2560, 1024, 1024}));
    EXPECT_EQ(list_of(s.option(kOptGroupSizes)), (std::vector<double>{3, 1, 2}));
    EXPECT_EQ(s.option(kOptDateKinds).kind, 3);
    EXPECT_EQ(s.option(kOptDateKinds).set, 1);
    EXPECT_EQ(s.option(kOptGroupSizes).kind, 3);
    EXPECT_EQ(tree().anchor()->kind_list, &s.option(kOptDateKinds));
    EXPECT_EQ(tree().anchor()->group_list, &s.option(kOptGroupSizes));
    EXPECT_EQ(tree().anchor()->pending_error, 0);
    // A second statement starts lists of its own.
    auto t = statement("EVENTDE").names(kOptName, {"F"}).dates({{{7, 4}}}, ZTSEVCustom);
    EXPECT_EQ(list_of(t.option(kOptDateKinds)), std::vector<double>{1024});
    EXPECT_EQ(list_of(t.option(kOptGroupSizes)), std::vector<double>{1});
    EXPECT_EQ(list_of(s.option(kOptGroupSizes)).size(), 3u);
}

TEST_F(Action, OtherActionKindsChangeNothing) {
    auto s = statement("EVENTDE");
    tree().anchor()->current = s.node();
    ActionToken token{};
    token.date_kind = 5;
    ActionRecord record{};
    record.kind = 40;
    record.step = 2;
    EXPECT_EQ(ZTSEVCustom(nullptr, &token, &record), 0);
    EXPECT_EQ(s.option(kOptDateKinds).kind, 0);
    EXPECT_EQ(tree().anchor()->pending_error, 0);
}

// Ends the step from inside the call `step`, printing the code, the pending
// error and whether the anchor still names the statement.
void expect_ends_in_call(host::StandIn& host, ParseTreeBuilder& tree, StatementNode* statement,
                         const std::function<void()>& step, const char* pattern) {
    const auto run = [&] {
        host.set_exit_handler([&](int32_t code) {
            const ParseAnchor* a = tree.anchor();
            std::fprintf(stderr, "ended %d pending %d %s\n", code, a->pending_error,
                         a->current == statement ? "at the statement" : "elsewhere");
        });
        step();
        std::fprintf(stderr, "the call returned\n");
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(host::StandIn::kExitStatus), pattern);
}

// A kind that is not a date kind (9 included) ends the step with a message
// in the call that meets it, not on the next.
TEST_F(Action, ABadKindEndsTheStepAtOnce) {
    for (const int16_t kind : {5, 9, 0}) {
        SCOPED_TRACE(kind);
        auto s = statement("EVENTDE").names(kOptName, {"E"});
        expect_ends_in_call(host_, tree(), s.node(), [&] {
            host_.set_log_echo(stderr);
            s.dates({{{1, 8}}, {{2, kind}}}, ZTSEVCustom);
        }, ("A date constant of kind " + std::to_string(kind) +
            " is not a date, a datetime or an observation number.*ended 3000 pending 3000 at the statement").c_str());
    }
}

TEST_F(Action, APendingErrorEndsTheNextCall) {
    auto s = statement("EVENTDE").names(kOptName, {"E"});
    tree().anchor()->pending_error = 1016;
    expect_ends_in_call(host_, tree(), s.node(), [&] { s.dates({{{1, 8}}}, ZTSEVCustom); },
                        "ended 1016 pending 1016 at the statement");
}

TEST_F(Action, NoRoomForTheListsEndsTheStep) {
    auto s = statement("EVENTDE").names(kOptName, {"E"});
    tree().anchor()->current = s.node();
    tree().anchor()->option_number = kOptSecond;
    ActionToken token{};
    token.date_kind = kEvKindDate;
    ActionRecord record{};
    record.kind = kDateAction;
    record.kind_option = kOptDateKinds;
    record.group_option = kOptGroupSizes;
    record.step = 1;
    EXPECT_EQ(ZTSEVCustom(nullptr, &token, &record), 0);
    record.step = 2;
    expect_ends_in_call(host_, tree(), s.node(), [&] {
        host_.fail_next_allocation(tree().pool());
        ZTSEVCustom(nullptr, &token, &record);
    }, "ended 1016 pending 1016 at the statement");
}

// Lists that cannot be kept: a kind option outside the block, a group end
// without its start.
TEST_F(Action, MalformedCallsEndTheStep) {
    auto s = statement("EVENTDE").names(kOptName, {"E"});
    tree().anchor()->current = s.node();
    tree().anchor()->option_number = kOptSecond;
    ActionToken token{};
    ActionRecord record{};
    record.kind = kDateAction;
    record.step = 1;
    record.kind_option = 40;
    record.group_option = kOptGroupSizes;
    expect_ends_in_call(host_, tree(), s.node(), [&] { ZTSEVCustom(nullptr, &token, &record); },
                        "ended 3000 pending 3000 at the statement");
    record.kind_option = kOptDateKinds;
    ZTSEVCustom(nullptr, &token, &record);
    record.step = 3;
    expect_ends_in_call(host_, tree(), s.node(), [&] { ZTSEVCustom(nullptr, &token, &record); },
                        "ended 3000 pending 3000 at the statement");
}

// Dates whose kinds and groups the action never recorded cannot be taken.
TEST_F(Action, DatesWithoutTheirKindsEndTheStep) {
    auto s = statement("EVENTDE").names(kOptName, {"E"}).dates({{{1, 8}, {2, 8}}}, nullptr);
    expect_ends_in_call(host_, tree(), s.node(), [&] {
        host_.set_log_echo(stderr);
        ZTSEVParse(nullptr, nullptr);
    }, "dates of the event E do not match(.|\n)*ended 3000 pending 0 at the statement");
}

}  // namespace
}  // namespace kalends::test
