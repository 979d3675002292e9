// Event lists built through the list routines, and dummies made from them
// with every call checked to give back the pools it made.
#pragma once

#include <initializer_list>
#include <vector>

#include "spans.h"

namespace kalends::test {

class DummyListTest : public EventListTest {
protected:
    void SetUp() override {
        EventListTest::SetUp();
        pool_ = xmpoolc(0, 1024, 2);
    }
    void TearDown() override {
        xmpoold(pool_);
        EventListTest::TearDown();
    }

    // A SIMPLE item with dates of one kind and a datekey (" " for none).
    static void simple(EventList* l, const char* name, std::initializer_list<double> dates, int32_t kind,
                       const char* key = " ") {
        const std::vector<double> d(dates);
        ZTSEVInitSimpleEvent(l, nullptr, name, d.empty() ? nullptr : d.data(), static_cast<int64_t>(d.size()),
                             kind, datekey(key), 0);
    }
    // A DATEKEY item of a datekey list with one datekey.
    static EventItem* datekey_item(EventList* d, const char* name, const char* key) {
        EventItem* item = ZTSEVNewItem(d, nullptr, name, kEvClassDatekey, nullptr);
        const DatekeyName k = datekey(key);
        ZTSEVAddDatekeyToEvent(d, name, &k, 2);
        return item;
    }
    static void set(EventList* l, const char* name, int32_t code, double value) {
        ZTSEVSetQualifier(l, name, code, value);
    }
    static void finish(EventList* l) { ZTSEVCreateEvents(l, nullptr); }

    // The column of an item, allocated in the test's pool and given back;
    // the call leaves no pool of its own and no block but the column.
    std::vector<double> dummy(EventList* l, EventItem* item, const SeriesSpan& span, int32_t* code) {
        const int64_t pools = host_.live_created_pools();
        const int64_t blocks = host_.pool_stats(pool_).live_blocks;
        double* column = nullptr;
        *code = ZTSEVMakeDummy(l, item, &span, &column, pool_);
        EXPECT_EQ(host_.live_created_pools(), pools);
        std::vector<double> out;
        if (column != nullptr) {
            out.assign(column, column + span.observations);
            vmfree_handler(pool_, column, -1, 4);
        }
        EXPECT_EQ(host_.pool_stats(pool_).live_blocks, blocks);
        EXPECT_TRUE(host_.pool_errors().empty());
        return out;
    }

    // The dates a user event of a datekey list gives, each shaped by the
    // item (the event lending its window) one by one into a column of
    // missing values: the status of the dates' call; *count: the dates.
    int32_t shaped_one_by_one(EventItem* item, EventItem* reference, EventList* datekeys, const SeriesSpan& span,
                              std::vector<double>* column, int64_t* count) {
        double* dates = nullptr;
        int32_t* kinds = nullptr;
        *count = 0;
        const int32_t status =
            ZTSEVDatesFromUserDatekey(reference, datekeys, &span, pool_, &dates, count, &kinds, 0, nullptr);
        *column = missing_column(span.observations);
        for (int64_t k = 0; k < *count; ++k)
            ZTSEVDate2Shape(&dates[k], kinds[k], item, reference, &span, column->data());
        if (dates != nullptr) vmfree_handler(pool_, dates, -1, 4);
        if (kinds != nullptr) vmfree_handler(pool_, kinds, -1, 4);
        return status;
    }

    MemoryPool* pool_ = nullptr;
};

}  // namespace kalends::test
