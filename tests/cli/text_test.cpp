// What kalends writes for values no test function returns, and the edges of
// its line and word reading.
#include "text.h"

#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch.h"
#include "kalends/host.h"
#include "kalends/shell.h"
#include "kalends_test/engine_fixture.h"

namespace kalends::cli {
namespace {

TEST(MissingCode, EveryCodeByteAndOtherNaNs) {
    EXPECT_EQ(missing_code(std::bit_cast<double>(kMissingBits)), ".");
    EXPECT_EQ(missing_code(std::bit_cast<double>(kMissingUnderscoreBits)), "._");
    for (char c = 'A'; c <= 'Z'; ++c) {
        const double x = std::bit_cast<double>(missing_bits(c));
        EXPECT_EQ(missing_code(x), std::string({'.', c}));
        EXPECT_EQ(format_number(x), std::string({'.', c}));
        // What is read back is the same value.
        ASSERT_TRUE(read_missing(std::string({'.', c})));
        EXPECT_EQ(std::bit_cast<uint64_t>(*read_missing(std::string({'.', c}))), std::bit_cast<uint64_t>(x));
    }
    // Code bytes outside the table, and the NaNs of arithmetic, are the ordinary missing value.
    EXPECT_EQ(missing_code(std::bit_cast<double>(0xFFFFE30000000000ull)), ".");
    EXPECT_EQ(missing_code(std::bit_cast<double>(0xFFFF000000000000ull)), ".");
    EXPECT_EQ(missing_code(std::numeric_limits<double>::quiet_NaN()), ".");
    EXPECT_EQ(missing_code(-std::numeric_limits<double>::quiet_NaN()), ".");
    EXPECT_FALSE(missing_code(0.0));
}

TEST(FormatNumber, ShortestRoundTrip) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}, {24454, "24454"}, {-0.5, "-0.5"},
        {1e21, "1e+21"}, {5e-324, "5e-324"}, {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_number(c.value), c.text);
}

TEST(JsonString, EscapesWhatJsonNeeds) {
    EXPECT_EQ(json_string(""), "\"\"");
    EXPECT_EQ(json_string("a\"b\\c/"), "\"a\\\"b\\\\c/\"");
    EXPECT_EQ(json_string(std::string("\n\r\t\x01\x1f\x7f", 6)), "\"\\n\\r\\t\\u0001\\u001f\\u007f\"");
    EXPECT_EQ(json_string(std::string("a\0b", 3)), "\"a\\u0000b\"");
    // Well-formed UTF-8 stays; anything else becomes \u00XX byte by byte.
    EXPECT_EQ(json_string("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"");
    EXPECT_EQ(json_string("\xc3"), "\"\\u00c3\"");                      // cut short
    EXPECT_EQ(json_string("\xc0\xaf"), "\"\\u00c0\\u00af\"");           // overlong
    EXPECT_EQ(json_string("\xed\xa0\x80"), "\"\\u00ed\\u00a0\\u0080\"");  // surrogate
    EXPECT_EQ(json_string("\xf4\x90\x80\x80"), "\"\\u00f4\\u0090\\u0080\\u0080\"");  // past U+10FFFF
}

// Splits text (quoted words are decoded in it).
std::optional<std::vector<Word>> split(std::string& text, std::string* error) {
    std::vector<Word> words;
    if (!split_line(text.data(), text.size(), &words, error)) return std::nullopt;
    return words;
}

TEST(SplitLine, WordsAndQuotes) {
    std::string error;
    std::string line = "  F a\t\"b c\" \"\" \"x\\\"y\\\\z\\n\"  ";
    auto words = split(line, &error);
    ASSERT_TRUE(words) << error;
    ASSERT_EQ(words->size(), 5u);
    EXPECT_EQ((*words)[1].text, "a");
    EXPECT_FALSE((*words)[1].quoted);
    EXPECT_EQ((*words)[2].text, "b c");
    EXPECT_TRUE((*words)[2].quoted);
    EXPECT_EQ((*words)[3].text, "");
    EXPECT_TRUE((*words)[3].quoted);
    EXPECT_EQ((*words)[4].text, "x\"y\\z\\n");
    line = "F \"a\\\"";
    EXPECT_FALSE(split(line, &error));  // the escaped quote does not close
    EXPECT_EQ(error, "unclosed double quote");
    line = "F \"a\"b";
    EXPECT_FALSE(split(line, &error));
    // A quote inside an unquoted word is an ordinary byte.
    line = "F a\"b";
    words = split(line, &error);
    ASSERT_TRUE(words);
    EXPECT_EQ((*words)[1].text, "a\"b");
}

TEST(QuoteWord, AtMost80Bytes) {
    EXPECT_EQ(quote_word("abc"), "\"abc\"");
    const std::string long_word(1000, 'x');
    EXPECT_EQ(quote_word(long_word), "\"" + std::string(77, 'x') + "...\"");
    // Not cut inside a character: the two-byte e-acute at bytes 77 and 78 goes whole.
    const std::string accented = std::string(76, 'x') + "\xc3\xa9" + std::string(10, 'y');
    EXPECT_EQ(quote_word(accented), "\"" + std::string(76, 'x') + "...\"");
}

// Lines up to the limit are read whole, across the reader's refills; longer
// ones are skipped and show their start; the last line needs no line break.
TEST(LineReader, LimitAndRefills) {
    const std::size_t limit = 100000;
    const std::vector<std::string> given{std::string(limit, 'a'), std::string(limit + 1, 'b'), "",
                                         std::string(70000, 'c'), std::string(3 * limit, 'd'), "end"};
    std::string input;
    for (const auto& line : given) input += line + "\n";
    input.pop_back();
    const int fd = memfd_create("lines", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    lseek(fd, 0, SEEK_SET);
    LineReader in(fd, limit);
    for (const auto& expected : given) {
        char* line = nullptr;
        std::size_t size = 0;
        const LineReader::Next got = in.next(&line, &size);
        if (expected.size() > limit) {
            EXPECT_EQ(got, LineReader::Next::TooLong);
            EXPECT_EQ(std::string(line, size), expected.substr(0, size));
            EXPECT_GE(size, 80u);
        } else {
            EXPECT_EQ(got, LineReader::Next::Line);
            EXPECT_EQ(std::string(line, size), expected);
        }
    }
    char* line = nullptr;
    std::size_t size = 0;
    EXPECT_EQ(in.next(&line, &size), LineReader::Next::End);
    EXPECT_EQ(in.number(), 6);
    close(fd);
}

// Dates read and written through the stand-in's date services.
using Dates = kalends::test::EngineTest;

TEST_F(Dates, ReadAndWriteAgree) {
    for (const char* date : {"1582-01-01", "1600-02-29", "1960-01-01", "2000-02-29", "8000-02-28", "20000-12-31"}) {
        const NumericWord w = read_numeric(date);
        ASSERT_TRUE(w.value) << date << " " << w.problem;
        EXPECT_EQ(format_date(*w.value), date);
    }
    for (const char* date : {"1900-02-29", "4000-02-29", "1581-12-31", "20001-01-01", "2026-00-10", "2026-04-31"})
        EXPECT_FALSE(read_numeric(date).value) << date;
    EXPECT_FALSE(format_date(-138062));
    EXPECT_FALSE(format_date(6589336));
    EXPECT_FALSE(format_date(std::bit_cast<double>(kMissingBits)));
    EXPECT_EQ(format_datetime(-0.25), "1959-12-31T23:59:59.75");
    EXPECT_EQ(format_datetime(6589335 * 86400.0 + 86399), "20000-12-31T23:59:59");
    EXPECT_FALSE(format_datetime(6589336 * 86400.0));
    for (double far : {1e300, -1e300, 2147483648.0 * 86400, -2147483649.0 * 86400}) {
        EXPECT_FALSE(format_date(far)) << far;
        EXPECT_FALSE(format_datetime(far)) << far;
    }
}

}  // namespace
}  // namespace kalends::cli
