// The case-insensitive and translating helpers over the stand-in host's own tables.
#include <gtest/gtest.h>

#include <string>

#include "kalends/host.h"
#include "kalends/shell.h"
#include "kalends_test/engine_fixture.h"

namespace {

using StandInText = kalends::test::EngineTest;

// Case and trailing blanks are ignored; at position 7 the pad blank of "easter" sorts below N,
// giving -7.
TEST_F(StandInText, FoldAndTranslate) {
    EXPECT_EQ(wzstcmn("christmas", 9, "CHRISTMAS  ", 11, 0), 0);
    EXPECT_EQ(wzstcmn("easter", 6, "EASTERN", 7, 0), -7);
    EXPECT_EQ(wzbcup("Labor", "LABOR", 5), 0);
    char out[8];
    // Table 2 uppercases and table 3 lowercases, writing exactly the given length; 0 means
    // success.
    EXPECT_EQ(wztxxlt(2, "weekday", out, 7), 0u);
    EXPECT_EQ(std::string(out, 7), "WEEKDAY");
    EXPECT_EQ(wztxxlt(3, "DTMonth", out, 7), 0u);
    EXPECT_EQ(std::string(out, 7), "dtmonth");
}

}  // namespace
