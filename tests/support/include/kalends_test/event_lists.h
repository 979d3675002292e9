// Event lists built in tests: made in pools of their own and given back by
// deleting every pool they recorded, with the stand-in checking that nothing
// was left behind or freed wrongly.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kalends/event_datasets.h"
#include "kalends/event_model.h"
#include "kalends/host.h"
#include "kalends/shell.h"
#include "kalends_test/engine_fixture.h"

namespace kalends::test {

using kalends::events::delete_list_pools;

// A datekey name record of a text.
inline DatekeyName datekey(const char* text) {
    DatekeyName d;
    const size_t n = std::strlen(text) < 32 ? std::strlen(text) : 32;
    d.length = static_cast<int16_t>(n);
    std::memset(d.text, ' ', sizeof d.text);
    std::memcpy(d.text, text, n);
    return d;
}

// The name of an item or node as a string.
inline std::string name(const EventItem* item) { return std::string(item->name, item->name_length); }
inline std::string name(const EventNameNode* node) { return std::string(node->name, node->name_length); }

// The names of a list's items, in chain order.
inline std::vector<std::string> names(const EventList* list) {
    std::vector<std::string> out;
    for (const EventItem* i = list->first; i != nullptr; i = i->next) out.push_back(name(i));
    return out;
}
inline std::vector<std::string> names(const EventNameNode* head) {
    std::vector<std::string> out;
    for (; head != nullptr; head = head->next) out.push_back(name(head));
    return out;
}

// Two sets of qualifiers are the same, field by field.
inline void expect_same_qualifiers(const EventQualifiers& x, const EventQualifiers& y) {
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(x.value, y.value);
    EXPECT_EQ(x.tc, y.tc);
    EXPECT_EQ(x.before, y.before);
    EXPECT_EQ(x.after, y.after);
    EXPECT_EQ(x.shift, y.shift);
    EXPECT_EQ(x.rule, y.rule);
    EXPECT_EQ(x.slope_before, y.slope_before);
    EXPECT_EQ(x.slope_after, y.slope_after);
    EXPECT_EQ(x.pulse.code, y.pulse.code);
    EXPECT_EQ(x.pulse.multiplier, y.pulse.multiplier);
    EXPECT_EQ(x.period.code, y.period.code);
}

// The stand-in in charge; lists made with list() are given back at the end
// and every pool the test created must be deleted by then.
class EventListTest : public EngineTest {
protected:
    EventList* list() {
        EventList* l = ZTSEVNewEventList(nullptr);
        lists_.push_back(l);
        return l;
    }
    // A datekey list used alone (kind 2), as the holiday functions use one.
    EventList* datekey_list() {
        EventList* l = ZTSDKNewDatekeyList(nullptr);
        l->kind = kEvListDatekeys;
        lists_.push_back(l);
        return l;
    }
    void TearDown() override {
        for (EventList* l : lists_) delete_list_pools(l);
        lists_.clear();
        EXPECT_EQ(host_.live_created_pools(), 0);
        EXPECT_TRUE(host_.pool_errors().empty()) << host_.pool_errors().front();
        EngineTest::TearDown();
    }
    // Log records of one catalogue-883 number.
    int64_t logged(int32_t number) const {
        int64_t n = 0;
        for (const host::LogRecord& r : host_.log()) n += r.catalogue == 883 && r.number == number;
        return n;
    }

    std::vector<EventList*> lists_;
};

}  // namespace kalends::test
