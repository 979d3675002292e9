// Entries naming one data set: it is read once for all of them, whatever
// their multipliers and shifts, and a table it refuses is said once.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "kalends/interval/custom_layer.h"
#include "kalends/interval_arith.h"
#include "kalends/interval_names.h"
#include "kalends_test/custom_intervals.h"
#include "kalends_test/engine_fixture.h"

namespace kalends {
namespace {

class SharedReadsTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        custom_.set_up(host_, "t", {{"rows", "BEGIN\n1\n11\n21\n31\n"}, {"bad", "BEGIN,SEASON\n1,1\n11,0\n"}},
                       "(A=T.ROWS B=t.rows C=T.ROWS X=T.BAD Y=T.BAD)");
    }
    void TearDown() override {
        custom_.tear_down(host_);
        test::EngineTest::TearDown();
    }
    IntervalDescriptor parsed(const char* name) {
        IntervalDescriptor d{};
        EXPECT_EQ(zintstr(name, static_cast<int32_t>(std::strlen(name)), &d), 0) << name;
        return d;
    }

    test::CustomIntervals custom_;
};

TEST_F(SharedReadsTest, ADataSetIsReadOnceForEveryEntryNamingIt) {
    const IntervalDescriptor a = parsed("A");
    EXPECT_EQ(zintnx2(&a, 1, 1), 11);
    // The data set goes: the other entries answer from the rows read.
    ASSERT_TRUE(std::filesystem::remove(custom_.dir() / "rows.csv"));
    host_.clear_log();
    const struct {
        const char* name;
        double from, next;
    } cases[] = {{"B", 11, 21}, {"C", 21, 31}, {"A2", 1, 21}, {"B2.2", 11, 31}};
    for (const auto& c : cases) {
        const IntervalDescriptor d = parsed(c.name);
        EXPECT_EQ(zintnx2(&d, c.from, 1), c.next) << c.name;
    }
    EXPECT_TRUE(host_.log().empty()) << host_.log().front().text;
    EXPECT_EQ(custom_.kernel().custom_references(), 0);
}

TEST_F(SharedReadsTest, ATableRefusedIsSaidOnceForEveryEntryNamingIt) {
    for (const char* name : {"X", "Y", "X2"}) {
        IntervalDescriptor d{};
        zintstr(name, static_cast<int32_t>(std::strlen(name)), &d);
        zintnx2(&d, 1, 1);
    }
    int said = 0;
    for (const host::LogRecord& r : host_.log()) said += r.text.find("has SEASON=0") != std::string::npos ? 1 : 0;
    EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace kalends
