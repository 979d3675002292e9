// The closest known word to a misspelt one, which every suggestion takes.
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kalends/jobs/words.h"

namespace {

TEST(ClosestWord, NeverTheWordTypedAndNamesAWordHolds) {
    const struct {
        std::string_view word;
        std::vector<std::string_view> candidates;
        std::optional<std::string_view> closest;
    } cases[] = {
        // The word typed is known but refused for another reason: no suggestion of itself.
        {"BACK", {"BACK"}, std::nullopt},
        {"back", {"BACK", "BLACK"}, "BLACK"},
        // A word holding a known name of at least half its length.
        {"MOTHERSDAY", {"CHRISTMAS", "MOTHERS"}, "MOTHERS"},
        {"MONTHLYSALES", {"MONTHLY"}, "MONTHLY"},
        {"UPDATEDAT", {"DATE"}, std::nullopt},
        {"XYZ", {"XY"}, "XY"},  // one edit
        // A closer spelling wins over a name the word holds.
        {"MOTHERSDAX", {"MOTHERS", "MOTHERSDAY"}, "MOTHERSDAY"},
        {"ALPH", {"ALPHA"}, "ALPHA"},
        {"FY2O26", {"FY2026"}, "FY2026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kalends::jobs::closest_word(c.word, c.candidates), c.closest) << c.word;
}

}  // namespace
