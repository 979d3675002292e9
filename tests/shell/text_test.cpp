/*
 * Checks the blank-padded text helpers against worked cases: comparing with and without case
 * folding, moving with padding, justifying, stripping, searching, translating through tables,
 * integer formatting, filling doubles and reading the nth item of a host value-block chain. Each
 * test owns a FakeHost. Two tests install fake host routines that record their calls in globals,
 * switch the session to multibyte, and check that comparison and translation are handed to those
 * routines.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_host.h"

namespace {

using kalends::test::FakeHost;

class TextTest : public ::testing::Test {
protected:
    std::unique_ptr<FakeHost> host = std::make_unique<FakeHost>();
};

// A null a is passed with length 0, as the null cases below need; b must not be null.
int32_t com(const char* a, const char* b) {
    return wzstcom(a, a ? int64_t(std::strlen(a)) : 0, b, int64_t(std::strlen(b)));
}

TEST_F(TextTest, CompareBlankPadded) {
    struct Case {
        const char* a;
        const char* b;
        int32_t expected;
    };
    // A nonzero result is the 1-based position of the first difference, negative when a sorts
    // lower, with the shorter text read as blank-padded: "AB" against "ABC" meets blank against C
    // at 3, giving -3.
    const Case cases[] = {
        {"AB", "AB   ", 0}, {"AB   ", "AB", 0}, {"AB", "ABC", -3}, {"ABC", "AB", 3}, {"AB", "AA", 2},
        {nullptr, "   ", 0}, {nullptr, "A", -1}, {"", "", 0},      {"AB!", "AB", 3},
        {"AB\x01", "AB", -3},  // the shorter text counts as blank padded
        {"\xE9", "e", 1},      // bytes compare unsigned
    };
    for (const Case& c : cases) EXPECT_EQ(com(c.a, c.b), c.expected) << (c.a ? c.a : "(null)") << " vs " << c.b;
}

TEST_F(TextTest, CompareIgnoringCaseUsesTheFoldTable) {
    EXPECT_EQ(wzstcmn("abc", 3, "ABC  ", 5, 0), 0);
    EXPECT_EQ(wzstcmn("abc", 3, "ABD", 3, 0), -3);
    EXPECT_EQ(wzstcmn("ab", 2, "AB c", 4, 0), -4);
    EXPECT_EQ(wzbcup("Easter", "EASTER", 6), 0);
    // wzbcup answers the difference of the first unequal bytes after folding, here R against S.
    EXPECT_EQ(wzbcup("EastEr", "EASTES", 6), 'R' - 'S');
    EXPECT_EQ(wzbcup("x", "\0", 1), 'X' - 0);
}

int64_t cmn_args[5];
int32_t fake_wzsxcmn(const char* a, int64_t la, const char* b, int64_t lb, int64_t extra) {
    cmn_args[0] = reinterpret_cast<intptr_t>(a);
    cmn_args[1] = la;
    cmn_args[2] = reinterpret_cast<intptr_t>(b);
    cmn_args[3] = lb;
    cmn_args[4] = extra;
    return 42;
}

// With the session multibyte and a routine at (4, 65), wzstcmn hands over all five arguments
// unchanged, the extra 77 included, and returns that routine's 42.
TEST_F(TextTest, MultiByteSessionHandsComparisonToTheHost) {
    host->install(4, 65, &fake_wzsxcmn);
    host->set_multibyte(true);
    const char* a = "abc";
    const char* b = "xyz";
    EXPECT_EQ(wzstcmn(a, 3, b, 2, 77), 42);
    EXPECT_EQ(cmn_args[0], reinterpret_cast<intptr_t>(a));
    EXPECT_EQ(cmn_args[1], 3);
    EXPECT_EQ(cmn_args[2], reinterpret_cast<intptr_t>(b));
    EXPECT_EQ(cmn_args[3], 2);
    EXPECT_EQ(cmn_args[4], 77);
    EXPECT_EQ(host->bytes()[4], 0);
}

TEST_F(TextTest, MoveAndPad) {
    char out[8];
    std::memset(out, '#', sizeof out);
    // A positive target length copies at most that many bytes, blank-pads the rest and answers the
    // count copied; the # shows nothing past the target is written.
    EXPECT_EQ(wzstmov("ABCDE", 5, out, 3), 3);
    EXPECT_EQ(std::string(out, 4), "ABC#");
    EXPECT_EQ(wzstmov("AB", 2, out, 5), 2);
    EXPECT_EQ(std::string(out, 6), "AB   #");
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(wzstmov(nullptr, 2, out, 4), 0);
    EXPECT_EQ(std::string(out, 5), "    #");

    std::memset(out, '#', sizeof out);
    EXPECT_EQ(wzstmov("ABCDE", 5, out, -4), 3);  // room for 3 characters and a NUL
    EXPECT_EQ(std::string(out, 5), std::string("ABC\0#", 5));
    // A negative length -n means an n-byte buffer ending in NUL; a null source, or -1, leaves only
    // the NUL.
    EXPECT_EQ(wzstmov(nullptr, 5, out, -4), 0);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(wzstmov("AB", 2, out, -1), 0);
    EXPECT_EQ(out[0], '\0');

    // The copy acts as if through a temporary, so "abcd" lands at offset 2 and gives "ababcd".
    char overlap[] = "abcdef";
    EXPECT_EQ(wzstmov(overlap, 4, overlap + 2, 4), 4);
    EXPECT_STREQ(overlap, "ababcd");

    std::memset(out, '#', sizeof out);
    // vzmp pads like wzstmov without a result; a zero source length gives all blanks.
    vzmp("XYZ", 0, out, 3);
    EXPECT_EQ(std::string(out, 4), "   #");
    vzmp("XYZ", 3, out, 5);
    EXPECT_EQ(std::string(out, 6), "XYZ  #");
    vzmp("XYZW", 4, out, 2);
    EXPECT_EQ(std::string(out, 3), "XYZ");
}

TEST_F(TextTest, Justify) {
    struct Case {
        int32_t mode;
        const char* text;
        int64_t position;
    };
    // C and c centre, L and l move left, R moves right, other modes leave the text; trimmed is the
    // non-blank span's length, first its start afterwards.
    const Case cases[] = {
        {'C', "  AB  ", 2}, {'c', "  AB  ", 2}, {'L', "AB    ", 0}, {'l', "AB    ", 0},
        {'R', "    AB", 4}, {'n', "  AB  ", 2}, {'X', "  AB  ", 2},
    };
    for (const Case& c : cases) {
        char text[] = "  AB  ";
        int64_t trimmed = -1, first = -1;
        wzstjls(text, 6, c.mode, &trimmed, &first);
        EXPECT_STREQ(text, c.text) << char(c.mode);
        EXPECT_EQ(trimmed, 2) << char(c.mode);
        EXPECT_EQ(first, c.position) << char(c.mode);
    }
    char odd[] = " A B    ";
    int64_t trimmed = 0, first = 0;
    // Five blanks are shared around "A B": centring puts 2 before and 3 after, so first is 2.
    wzstjls(odd, 8, 'C', &trimmed, &first);
    EXPECT_STREQ(odd, "  A B   ");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(trimmed, 3);

    char blanks[] = "    ";
    trimmed = first = 9;
    wzstjls(blanks, 4, 'R', &trimmed, &first);
    EXPECT_EQ(trimmed, 0);
    EXPECT_EQ(first, 0);
    wzstjls(blanks, 4, 'L', nullptr, nullptr);  // outputs are optional
    EXPECT_STREQ(blanks, "    ");

    char name[33] = "      HOLIDAY                   ";
    // wzstjus answers the non-blank span's length, 7 here, and moves that span to the front.
    EXPECT_EQ(wzstjus(name, 32, 'l'), 7);
    EXPECT_EQ(std::string(name, 32), "HOLIDAY" + std::string(25, ' '));
}

// Every text sits in an allocation of exactly its length, so a read outside it is caught.
TEST_F(TextTest, StripReadsOnlyTheText) {
    for (int64_t length = 0; length <= 48; ++length) {
        // Length 5 with last 3 gives "x xx " and a result of 4: inner blanks do not end the strip.
        for (int64_t last = -1; last < length; ++last) {  // last non-blank position, -1 for none
            auto exact = std::make_unique<char[]>(size_t(length));
            for (int64_t i = 0; i < length; ++i) exact[size_t(i)] = i <= last ? 'x' : ' ';
            if (last > 0) exact[size_t(last / 2)] = ' ';  // an inner blank
            EXPECT_EQ(wzstrip(exact.get(), length), last + 1) << length << " " << last;
        }
    }
    EXPECT_EQ(wzstrip("abc", 0), 0);
    EXPECT_EQ(wzstrip("abc", -5), -5);
}

TEST_F(TextTest, StripOfLongTextsAtEveryAlignment) {
    std::string base = "some text" + std::string(40, ' ');
    for (size_t shift = 0; shift < 8; ++shift) {
        auto exact = std::make_unique<char[]>(base.size() + shift);
        std::memset(exact.get(), ' ', shift);
        std::memcpy(exact.get() + shift, base.data(), base.size());
        EXPECT_EQ(wzstrip(exact.get(), int64_t(base.size() + shift)), int64_t(9 + shift));
    }
}

TEST_F(TextTest, Search) {
    // wzstndx answers the 0-based offset of the first match, or -1 when there is none.
    EXPECT_EQ(wzstndx("HOLIDAY", 7, "DAY", 3), 4);
    EXPECT_EQ(wzstndx("HOLIDAY", 7, "DAY", -1), 4);  // NUL-terminated pattern
    EXPECT_EQ(wzstndx("HOLIDAY", 7, "DAYS", 4), -1);
    EXPECT_EQ(wzstndx("AB", 2, "ABC", 3), -1);  // pattern longer than the text
    EXPECT_EQ(wzstndx("AB", 2, "", 0), 0);
    EXPECT_EQ(wzstndx("AB", 2, nullptr, 3), 0);
    EXPECT_EQ(wzstndx("AB", 0, "A", 1), -1);
    EXPECT_EQ(wzstndx("ABAB", 4, "AB", 2), 0);
    // wzstpos answers the offset of one byte's first occurrence, or -1 when absent or the text is
    // null; 0xFF matches byte 0xFF.
    EXPECT_EQ(wzstpos("a.b.c", 5, '.'), 1);
    EXPECT_EQ(wzstpos("abc", 3, '.'), -1);
    EXPECT_EQ(wzstpos(nullptr, 3, '.'), -1);
    EXPECT_EQ(wzstpos("ab\xFF", 3, 0xFF), 2);
    EXPECT_EQ(wzstlen("hello"), 5);
}

TEST_F(TextTest, TranslateThroughTheHostTables) {
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(wztxxlt(2, "aZ1", out, 3), 0u);
    EXPECT_EQ(std::string(out, 4), "AZ1#");
    EXPECT_EQ(wztxxlt(3, "aZ1", out, 3), 0u);
    EXPECT_EQ(std::string(out, 3), "az1");
    EXPECT_EQ(wztxxlt(1, "\x01", out, 1), 0u);
    EXPECT_EQ(uint8_t(out[0]), 0xFE);
    char same[] = "mixed Case";
    EXPECT_EQ(wztxxlt(2, same, same, 10), 0u);  // in place
    EXPECT_STREQ(same, "MIXED CASE");
    std::memset(out, '#', 4);
    // Table numbers 5 and -1 answer 0x8000200A and leave out untouched.
    EXPECT_EQ(wztxxlt(5, "abc", out, 3), 0x8000200Au);
    EXPECT_EQ(wztxxlt(-1, "abc", out, 3), 0x8000200Au);
    EXPECT_EQ(std::string(out, 4), "####");
}

std::vector<std::string> mb_calls;
// Stands in for table 0's host routine, logging lengths, flag and whether the global control block
// arrived.
int64_t fake_wzsxcch(const char* src, int64_t sl, char* dst, int64_t dl, int32_t one, ControlBlock* cb) {
    mb_calls.push_back("cch " + std::to_string(sl) + " " + std::to_string(dl) + " " + std::to_string(one) +
                       (cb == v_global_gcb_anchor ? " cb" : " ?"));
    std::memcpy(dst, src, size_t(sl));
    return sl;
}
int64_t fake_wzsxrch(const char*, int64_t sl, char*, int64_t, int32_t, ControlBlock*) {
    mb_calls.push_back("rch " + std::to_string(sl));
    return sl;
}
void fake_wzstrup(char* buffer, int64_t length) {
    mb_calls.push_back("up " + std::string(buffer, size_t(length)));
}
void fake_wzstrlo(char* buffer, int64_t length) {
    mb_calls.push_back("lo " + std::string(buffer, size_t(length)));
}

// Multibyte: table 0 calls (4, 7) with both lengths, flag 1 and the control block, table 1 calls
// (4, 39), tables 2 and 3 call (0, 331) and (0, 330) on a buffer already holding the text, and
// table 4 calls nothing.
TEST_F(TextTest, TranslateInAMultiByteSession) {
    host->install(4, 7, &fake_wzsxcch);
    host->install(4, 39, &fake_wzsxrch);
    host->install(0, 331, &fake_wzstrup);
    host->install(0, 330, &fake_wzstrlo);
    host->set_multibyte(true);
    mb_calls.clear();
    char out[3];
    EXPECT_EQ(wztxxlt(0, "abc", out, 3), 0u);
    EXPECT_EQ(wztxxlt(1, "abc", out, 3), 0u);
    EXPECT_EQ(wztxxlt(2, "abc", out, 3), 0u);
    EXPECT_EQ(wztxxlt(3, "xyz", out, 3), 0u);
    EXPECT_EQ(wztxxlt(4, "q", out, 1), 0u);  // table 4 is still used
    EXPECT_EQ(out[0], 'q');
    const std::vector<std::string> expected = {"cch 3 3 1 cb", "rch 3", "up abc", "lo xyz"};
    EXPECT_EQ(mb_calls, expected);
}

TEST_F(TextTest, IntegerToText) {
    struct Case {
        int32_t value;
        const char* text;
    };
    const Case cases[] = {{0, "0"}, {7, "7"}, {-7, "-7"}, {1234567890, "1234567890"},
                          {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
    for (const Case& c : cases) {
        char out[12];
        std::memset(out, '#', sizeof out);
        // wzcichr writes decimal digits, with a minus when negative and no NUL, and answers the
        // count; INT32_MIN comes out whole.
        const int32_t n = wzcichr(c.value, out);
        EXPECT_EQ(std::string(out, size_t(n)), c.text);
        EXPECT_EQ(n, int32_t(std::strlen(c.text)));
        if (n < 12) {
            EXPECT_EQ(out[n], '#');
        }
    }
}

TEST_F(TextTest, FillDoubles) {
    double values[4] = {1, 2, 3, 4};
    // vzfdl sets the first n doubles; n of 0 or below writes nothing, so values[0] keeps -1.5.
    vzfdl(values, 3, -1.5);
    EXPECT_EQ(values[2], -1.5);
    EXPECT_EQ(values[3], 4);
    vzfdl(values, 0, 9);
    vzfdl(values, -3, 9);
    EXPECT_EQ(values[0], -1.5);
}

// A chain of host value blocks: {next, last index, items...}.
std::vector<uint8_t> value_block(const std::vector<std::string>& items, int64_t last, const void* next) {
    // A 32-byte header holds the next block at 8 and the chain index of this block's last item at
    // 24; items start at 32.
    std::vector<uint8_t> block(32);
    std::memcpy(block.data() + 8, &next, sizeof next);
    std::memcpy(block.data() + 24, &last, sizeof last);
    for (const std::string& item : items) {
        block.push_back(uint8_t(item.size()));
        block.insert(block.end(), item.begin(), item.end());
    }
    return block;
}

TEST_F(TextTest, NthItemOfAValueChain) {
    // The first block's last index 1 covers items 0 and 1, so items 2 to 4 come from the second
    // block.
    const auto second = value_block({"DEF", "", "GHIJ"}, 4, nullptr);
    const auto first = value_block({"A", "BC"}, 1, second.data());
    const std::vector<std::string> expected = {"A", "BC", "DEF", "", "GHIJ"};
    for (int64_t n = 0; n < 5; ++n) {
        const char* text = nullptr;
        int64_t length = -1;
        ASSERT_EQ(zgetnmr(first.data(), n, &text, &length), 0) << n;
        EXPECT_EQ(std::string(text, size_t(length)), expected[size_t(n)]);
    }
    const char* text = "untouched";
    int64_t length = 99;
    // Past the end, a negative n or a null chain answer 1 and leave text and length as they were.
    EXPECT_EQ(zgetnmr(first.data(), 5, &text, &length), 1);
    EXPECT_EQ(zgetnmr(first.data(), -1, &text, &length), 1);
    EXPECT_EQ(zgetnmr(nullptr, 0, &text, &length), 1);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(length, 99);
}

}  // namespace
