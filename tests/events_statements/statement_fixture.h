// A parse tree built for each test, with the stand-in in charge; lists made
// by the walks are given back at the end.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kalends/event_statements.h"
#include "kalends/interval_names.h"
#include "kalends_test/event_lists.h"
#include "kalends_test/parse_trees.h"

namespace kalends::test {

class StatementTest : public EventListTest {
protected:
    void SetUp() override {
        EventListTest::SetUp();
        tree_.emplace();
    }
    void TearDown() override {
        tree_.reset();
        EventListTest::TearDown();
    }
    ParseTreeBuilder& tree() { return *tree_; }
    ParseTreeBuilder::Statement statement(const char* keyword) { return tree_->statement(keyword); }

    EventList* parse_events() { return keep(ZTSEVParse(nullptr, nullptr)); }
    EventList* parse_datekeys() { return keep(ZTSDKParse(nullptr, nullptr)); }
    EventList* keep(EventList* l) {
        if (l != nullptr) lists_.push_back(l);
        return l;
    }

    // The item of a name (the first), failing the test when there is none.
    static EventItem* item(EventList* l, const char* name) {
        int32_t status = 0;
        EventItem* i = ZTSEVFindEvent(l, name, &status);
        EXPECT_NE(i, nullptr) << name;
        return i;
    }
    static IntervalDescriptor interval(const char* name) {
        IntervalDescriptor d{};
        EXPECT_EQ(zintstr(name, static_cast<int32_t>(std::strlen(name)), &d), 0) << name;
        return d;
    }
    // Log texts of one catalogue number (0: printed lines).
    std::vector<std::string> texts(int32_t catalogue, int32_t number) const {
        std::vector<std::string> out;
        for (const host::LogRecord& r : host_.log())
            if (r.catalogue == catalogue && r.number == number) out.push_back(r.text);
        return out;
    }

    std::optional<ParseTreeBuilder> tree_;
};

}  // namespace kalends::test
