// The wide text kit: blank-padded texts, case, comparisons and conversions.
#include <cmath>
#include <limits>

#include "fixture.h"

namespace kalends::test {
namespace {

using kalends::kernel::kStatusNoNls;

// Each TEST_P on this fixture runs once under every mode in the instantiation below (with the
// language service, without it, and without a kernel), so expectations that differ by mode branch
// on has_nls().
class Kit : public EachSetup {};
INSTANTIATE_TEST_SUITE_P(Setups, Kit,
                         testing::Values(Mode::WithNls, Mode::WithoutNls, Mode::NoKernel),
                         setup_name);

// One comparison case: the texts a and b and the result expected from comparing a with b.
struct Pair {
    std::u32string a;
    std::u32string b;
    int32_t expected;
};

// The expected values give ±1 when the texts differ only in case and ±2 when they differ
// otherwise, with trailing blanks ignored. A difference that ignores case outranks an earlier case
// difference, so "Ab" against "aC" gives -2 rather than -1. A leading blank counts, so "" against
// " x" gives -2, while "A " against "a" gives -1. The same values hold in every mode, including
// U+00C0 against U+00E0.
TEST_P(Kit, CaseInsensitiveCompareTellsCaseFromDifference) {
    const Pair cases[] = {
        {U"ab", U"AB", 1},    {U"AB", U"ab", -1},   {U"ab", U"ac", -2},   {U"ab", U"ab  ", 0},
        {U"ab", U"abc", -2},  {U"", U"   ", 0},     {U"abc", U"ab", 2},   {U"", U" x", -2},
        {U"aB", U"Ab", 1},    {U"Ab", U"aC", -2},   {U"x", U"", 2},       {U"", U"", 0},
        {U"\u00C0", U"\u00E0", -1},                 {U"A ", U"a", -1},
    };
    for (const Pair& c : cases) {
        Wide a = W(c.a), b = W(c.b);
        EXPECT_EQ(qvzsncmp(a.data(), len(a), b.data(), len(b)), c.expected)
            << "a=" << a.size() << " chars, b=" << b.size() << " chars";
    }
    // A negative length counts as an empty text.
    Wide blanks = W(U"  ");
    // With the negative length the null pointer stands for an empty text, which matches two blanks
    // and gives 0.
    EXPECT_EQ(qvzsncmp(nullptr, -5, blanks.data(), 2), 0);
}

// Only the sign is checked. The expected signs follow code-point order, so "a" is above "A". They
// also match padding the shorter text with blanks, so "AB" is below "ABC" but equal to "AB  ".
TEST_P(Kit, PlainCompareIgnoresTrailingBlanksOnly) {
    const Pair cases[] = {
        {U"AB", U"AB ", 0}, {U"AB", U"ABC", -1}, {U"ABC", U"AB", 1}, {U"AB", U"AC", -1},
        {U"b", U"a", 1},    {U"", U"", 0},       {U"a", U"A", 1},    {U"AB  ", U"AB", 0},
    };
    for (const Pair& c : cases) {
        Wide a = W(c.a), b = W(c.b);
        int32_t r = qv_zstrcom(a.data(), len(a), b.data(), len(b));
        // (r > 0) - (r < 0) folds any magnitude into -1, 0 or 1; for example r = -2 gives 0 - 1 =
        // -1, so the test does not pin how large the result is.
        EXPECT_EQ((r > 0) - (r < 0), c.expected);
    }
}

// Equality returns 1 or 0 and, unlike the comparisons, treats "ab" and "ab " as unequal. The same
// expectations hold in every mode: U+0130 does not match "i" and U+212A does not match "k", while
// U+00C0 matches U+00E0 and U+018E matches U+0258. So the language service does not change what
// counts as equal.
TEST_P(Kit, EqualityFoldsWithTheBuiltInTablesOnly) {
    const Pair cases[] = {
        {U"\u0130", U"i", 0}, {U"\u212A", U"k", 0}, {U"\u00C0", U"\u00E0", 1},
        {U"Christmas", U"CHRISTMAS", 1}, {U"ab", U"ab ", 0}, {U"\u018E", U"\u0258", 1},
    };
    for (const Pair& c : cases) {
        Wide a = W(c.a), b = W(c.b);
        EXPECT_EQ(qvzseqn(a.data(), len(a), b.data(), len(b)), c.expected);
    }
}

// Expected result of mapping one character: the tables field for modes without the language
// service, and the service field when has_nls() is true.
struct Mapping {
    char32_t from;
    char32_t tables;   // without a language service
    char32_t service;  // with the stand-in's service (Unicode 9.0)
};

// Each character is mapped alone, in place. The columns differ where the tables and the service
// disagree: U+0130 and U+212A stay put with the tables but become 'i' and 'k' with the service.
// U+018E maps to U+0258 or to U+01DD, and U+10400 is mapped only with the service. U+10FFFF is
// unchanged either way.
TEST_P(Kit, LowerCase) {
    const Mapping cases[] = {
        {U'A', U'a', U'a'},
        {0x0130, 0x0130, U'i'},
        {0x1E9E, 0x1E9E, 0x00DF},
        {0x018E, 0x0258, 0x01DD},
        {0x10A0, 0x10D0, 0x2D00},
        {0x1F88, 0x1F80, 0x1F80},
        {0x2160, 0x2170, 0x2170},
        {0x24B6, 0x24D0, 0x24D0},
        {0xFF21, 0xFF41, 0xFF41},
        {0x0400, 0x0400, 0x0450},
        {0x212A, 0x212A, U'k'},
        {0x0181, 0x0253, 0x0253},
        {0x10400, 0x10400, 0x10428},
        {0x10FFFF, 0x10FFFF, 0x10FFFF},
    };
    for (const Mapping& m : cases) {
        Wide t = {m.from};
        qvzstlo(t.data(), 1);
        EXPECT_EQ(t[0], has_nls() ? m.service : m.tables) << std::hex << uint32_t(m.from);
    }
}

// Same layout as LowerCase. U+10D0 goes to U+10A0 with the tables but stays U+10D0 with the
// service, while U+017F becomes 'S' in both.
TEST_P(Kit, UpperCase) {
    const Mapping cases[] = {
        {U'z', U'Z', U'Z'},
        {0x017F, U'S', U'S'},
        {0x00FF, 0x0178, 0x0178},
        {0x00B5, 0x00B5, 0x039C},
        {0x0131, 0x0131, U'I'},
        {0x1F80, 0x1F88, 0x1F88},
        {0x03D0, 0x0392, 0x0392},
        {0x03F0, 0x039A, 0x039A},
        {0x0253, 0x0181, 0x0181},
        {0x1F79, 0x1FF9, 0x1FF9},
        {0x10D0, 0x10A0, 0x10D0},
        {0x0561, 0x0531, 0x0531},
        {0x01F9, 0x01F9, 0x01F8},
        {0x10428, 0x10428, 0x10400},
    };
    for (const Mapping& m : cases) {
        Wide t = {m.from};
        qvzstup(t.data(), 1);
        EXPECT_EQ(t[0], has_nls() ? m.service : m.tables) << std::hex << uint32_t(m.from);
    }
}

// Only the first five characters are mapped: "Noël " becomes "NOËL " and "x|" keeps its case. A
// zero length, and a null text with length 3, leave everything as it was.
TEST_P(Kit, CaseMappingOfAWholeTextStaysInItsLength) {
    Wide t = W(U"Noël x|");
    qvzstup(t.data(), 5);
    EXPECT_EQ(t, W(U"NOËL x|"));
    qvzstlo(t.data(), 0);
    qvzstlo(nullptr, 3);
    EXPECT_EQ(t, W(U"NOËL x|"));
}

// qvzstmin replaces each character by the lowest code point of its case class, and qvzstmax by the
// highest. U+017F and 'k' become "SK", while "Sk" becomes U+017F and U+212A. U+0130 and 'i' fall
// in the class of 'I' and U+0131, and characters without case, such as '1', map to themselves.
TEST_P(Kit, MinAndMaxFormsSpanACaseClass) {
    Wide t = {0x017F, U'k'};
    qvzstmin(t.data(), 2);
    EXPECT_EQ(t, W(U"SK"));
    t = W(U"Sk");
    qvzstmax(t.data(), 2);
    EXPECT_EQ(t, (Wide{0x017F, 0x212A}));
    const std::pair<char32_t, std::pair<char32_t, char32_t>> classes[] = {
        {U'i', {U'I', 0x0131}},     {0x0130, {U'I', 0x0131}},   {0x00E5, {0x00C5, 0x212B}},
        {0x00B5, {0x00B5, 0x03BC}}, {0x03D1, {0x0398, 0x03F4}}, {0x1C80, {0x0412, 0x1C80}},
        {0x0860, {0x0860, 0x0860}}, {0x10400, {0x10400, 0x10400}}, {U'1', {U'1', U'1'}},
    };
    for (const auto& [c, forms] : classes) {
        Wide lo = {c}, hi = {c};
        qvzstmin(lo.data(), 1);
        qvzstmax(hi.data(), 1);
        EXPECT_EQ(lo[0], forms.first) << std::hex << uint32_t(c);
        EXPECT_EQ(hi[0], forms.second) << std::hex << uint32_t(c);
    }
}

// A plain TEST, so it runs once outside the mode fixture, over every code point below 0x10000. For
// each c it checks min ≤ c ≤ max, and that the min form of the max form equals the min form of c,
// so both forms stay in one class. ASSERT stops at the first break instead of flooding the log.
TEST(KitTables, MinAndMaxFormsAreConsistentForEveryCodePoint) {
    for (uint32_t c = 0; c < 0x10000; ++c) {
        uint32_t lo = c, hi = c, lo_of_hi = c;
        qvzstmin(&lo, 1);
        qvzstmax(&hi, 1);
        lo_of_hi = hi;
        qvzstmin(&lo_of_hi, 1);
        ASSERT_LE(lo, c);
        ASSERT_GE(hi, c);
        ASSERT_EQ(lo_of_hi, lo) << std::hex << c;
    }
}

// qvzsmov copies at most room characters, pads the rest of room with blanks and returns the count
// copied. "HELLO" into room 7 gives "HELLO  " with dst[7] untouched, and into room 3 gives "HEL".
// A null source copies nothing and fills the room with blanks.
TEST_P(Kit, MoveCopiesPadsAndBoundsItsDestination) {
    Wide src = W(U"HELLO");
    Wide dst(8, U'#');
    EXPECT_EQ(qvzsmov(src.data(), 5, dst.data(), 7), 5);
    EXPECT_EQ(dst, W(U"HELLO  #"));
    dst.assign(8, U'#');
    EXPECT_EQ(qvzsmov(src.data(), 5, dst.data(), 3), 3);
    EXPECT_EQ(dst, W(U"HEL#####"));
    dst.assign(8, U'#');
    EXPECT_EQ(qvzsmov(nullptr, 5, dst.data(), 4), 0);
    EXPECT_EQ(dst, W(U"    ####"));
    // Negative room: a NUL-terminated buffer with room for -room - 1 characters.
    dst.assign(8, U'#');
    // Room -4 leaves space for 3 characters, so "HEL" is copied and a NUL follows; nothing is
    // padded and the rest stays '#'.
    EXPECT_EQ(qvzsmov(src.data(), 5, dst.data(), -4), 3);
    EXPECT_EQ(dst, (Wide{U'H', U'E', U'L', 0, U'#', U'#', U'#', U'#'}));
    dst.assign(8, U'#');
    // A null source with negative room writes only the terminator, leaving dst[1] untouched.
    EXPECT_EQ(qvzsmov(nullptr, 5, dst.data(), -4), 0);
    EXPECT_EQ(dst[0], 0u);
    EXPECT_EQ(dst[1], U'#');
    dst.assign(8, U'#');
    // Room -1 leaves space for no characters, so only the NUL is written and 0 is returned.
    EXPECT_EQ(qvzsmov(src.data(), 2, dst.data(), -1), 0);
    EXPECT_EQ(dst[0], 0u);
    // Overlapping source and destination.
    Wide buf = W(U"ABCDEF");
    // The copy behaves like a move. Writing "ABCD" one place right over its own source still
    // yields "ABCD" at positions 1 to 4, and position 5 gets the padding blank.
    EXPECT_EQ(qvzsmov(buf.data(), 4, buf.data() + 1, 5), 4);
    EXPECT_EQ(buf, W(U"AABCD "));
}

// qvzsndx returns the zero-based position of the first match, or -1. "DAY" occurs at 4 and at 8,
// and 4 is returned. An empty pattern matches at 0 and an empty text matches nothing. Limiting the
// text to 6 characters ("HOLIDA") leaves no room for "DAY".
TEST_P(Kit, IndexFindsTheFirstOccurrence) {
    Wide text = W(U"HOLIDAY_DAY");
    Wide day = W(U"DAY");
    Wide nul = {U'D', U'A', 0};
    Wide longer = W(U"HOLIDAY_DAYS");
    EXPECT_EQ(qvzsndx(text.data(), len(text), day.data(), 3), 4);
    // Length -1 makes the pattern run up to its NUL, so "DA" is sought and found at 4.
    EXPECT_EQ(qvzsndx(text.data(), len(text), nul.data(), -1), 4);
    EXPECT_EQ(qvzsndx(text.data(), len(text), day.data(), 0), 0);
    // A null pattern with a negative length is empty and matches at 0.
    EXPECT_EQ(qvzsndx(text.data(), len(text), nullptr, -3), 0);
    EXPECT_EQ(qvzsndx(text.data(), 0, day.data(), 3), -1);
    EXPECT_EQ(qvzsndx(text.data(), len(text), longer.data(), len(longer)), -1);
    EXPECT_EQ(qvzsndx(text.data(), 6, day.data(), 3), -1);
    Wide x = W(U"X");
    EXPECT_EQ(qvzsndx(text.data(), len(text), x.data(), 1), -1);
}

// qvzsjls trims the blanks and places the text by mode: 'L' and 'l' at the left, 'R' and 'r' at
// the right, 'C' in the middle; 'n' gives the same result as 'C' for this input. trimmed receives
// the trimmed length, 2 here, and first receives the index where the text now begins, e.g. 6 - 2 =
// 4 for right justification.
TEST_P(Kit, JustifyMovesTheTrimmedText) {
    struct Case {
        int32_t mode;
        std::u32string result;
        int64_t first;
    };
    const Case cases[] = {{'C', U"  AB  ", 2}, {'l', U"AB    ", 0}, {'L', U"AB    ", 0},
                          {'R', U"    AB", 4}, {'r', U"    AB", 4}, {'n', U"  AB  ", 2}};
    for (const Case& c : cases) {
        Wide t = W(U"  AB  ");
        int64_t trimmed = -1, first = -1;
        qvzsjls(t.data(), 6, c.mode, &trimmed, &first);
        EXPECT_EQ(t, W(c.result)) << char(c.mode);
        EXPECT_EQ(trimmed, 2);
        EXPECT_EQ(first, c.first);
    }
    // An all-blank text gives trimmed 0 and first 0.
    Wide blanks = W(U"   ");
    int64_t trimmed = -1, first = -1;
    qvzsjls(blanks.data(), 3, 'L', &trimmed, &first);
    EXPECT_EQ(trimmed, 0);
    EXPECT_EQ(first, 0);
    Wide odd = W(U" A B ");
    // The output pointers may be null. " A B " keeps its inner blank and moves left to "A B  ".
    qvzsjls(odd.data(), 5, 'L', nullptr, nullptr);
    EXPECT_EQ(odd, W(U"A B  "));
    // A negative length yields trimmed 0.
    qvzsjls(odd.data(), -2, 'R', &trimmed, &first);
    EXPECT_EQ(trimmed, 0);
}

// ---- Number conversion ----

TEST_P(Kit, TextToNumberNeedsTheLanguageService) {
    // Without the language service every conversion returns kStatusNoNls and leaves the -7
    // sentinels alone. With it, "123" reads as 123 and a receives 3, the length of the text. Hex
    // reading accepts mixed case, so "7fFF" is 0x7FFF. The real-number reader skips surrounding
    // blanks and takes an exponent, so " 2.5e1 " is 25.
    Wide t = W(U"123");
    int64_t a = -7, lvalue = -7;
    int32_t ivalue = -7;
    double d = -7.0;
    if (!has_nls()) {
        EXPECT_EQ(qvzs2l(t.data(), 3, 0, &a, &lvalue), kStatusNoNls);
        EXPECT_EQ(qvzs2i(t.data(), 3, 1, &a, &ivalue), kStatusNoNls);
        EXPECT_EQ(qvzh2i(t.data(), 3, &a, &ivalue), kStatusNoNls);
        EXPECT_EQ(qvzs2d(t.data(), 3, &d, 0), kStatusNoNls);
        EXPECT_EQ(a, -7);
        EXPECT_EQ(lvalue, -7);
        EXPECT_EQ(ivalue, -7);
        EXPECT_EQ(d, -7.0);
        return;
    }
    EXPECT_EQ(qvzs2l(t.data(), 3, 0, &a, &lvalue), 0);
    EXPECT_EQ(lvalue, 123);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(qvzs2i(t.data(), 3, 1, &a, &ivalue), 0);
    EXPECT_EQ(ivalue, 123);
    Wide h = W(U"7fFF");
    EXPECT_EQ(qvzh2i(h.data(), 4, &a, &ivalue), 0);
    EXPECT_EQ(ivalue, 0x7FFF);
    Wide f = W(U" 2.5e1 ");
    EXPECT_EQ(qvzs2d(f.data(), len(f), &d, 0), 0);
    EXPECT_EQ(d, 25.0);
}

// Runs once, under Mode::WithNls; on a failure the output keeps its 77. Flag 1 accepts " -42 " and
// flag 0 rejects it, yet flag 0 takes "-2147483648", so in these cases the flag decides on
// surrounding blanks, not on the sign. Values past the int32 range, an empty text, a lone "-" and
// the digit U+0661 all fail.
TEST(KitConversion, IntegerTextsAreReadWholeAndInRange) {
    KernelFixture fixture(Mode::WithNls);
    struct Case {
        std::u32string text;
        int32_t flag;
        bool ok;
        int64_t value;
    };
    const Case cases[] = {
        {U"42", 1, true, 42},           {U" -42 ", 1, true, -42},   {U" -42 ", 0, false, 0},
        {U"4x", 1, false, 0},           {U"", 1, false, 0},         {U"-", 0, false, 0},
        {U"2147483647", 1, true, 2147483647}, {U"-2147483648", 0, true, -2147483648LL},
        {U"2147483648", 1, false, 0},   {U"99999999999999999999", 0, false, 0},
        {U"\u0661", 1, false, 0},
    };
    for (const Case& c : cases) {
        Wide t = W(c.text);
        int32_t value = 77;
        int64_t a = 0;
        int32_t rc = qvzs2i(t.data(), len(t), c.flag, &a, &value);
        EXPECT_EQ(rc == 0, c.ok) << t.size() << " rc " << std::hex << rc;
        EXPECT_EQ(value, c.ok ? c.value : 77);
    }
    // The 64-bit reader accepts the int64 minimum and rejects one past the maximum, leaving value
    // at 5.
    Wide big = W(U"-9223372036854775808");
    int64_t value = 0, a = 0;
    EXPECT_EQ(qvzs2l(big.data(), len(big), 1, &a, &value), 0);
    EXPECT_EQ(value, std::numeric_limits<int64_t>::min());
    Wide over = W(U"9223372036854775808");
    value = 5;
    EXPECT_NE(qvzs2l(over.data(), len(over), 0, &a, &value), 0);
    EXPECT_EQ(value, 5);
}

// Without the language service every writer returns kStatusNoNls and touches neither length nor
// buffer. With it, the capacity bounds the text exactly: "-2147483648" has 11 characters and fits
// capacity 11, and buf[11] stays '#', so no terminator or padding follows.
TEST_P(Kit, NumberToTextIsBoundedByTheCapacity) {
    Wide buf(24, U'#');
    int64_t length = -1;
    if (!has_nls()) {
        EXPECT_EQ(qvzi2s(5, buf.data(), 16, &length), kStatusNoNls);
        EXPECT_EQ(qvzi2h(5, buf.data(), 16, &length), kStatusNoNls);
        EXPECT_EQ(qvzl2s(5, buf.data(), 16, &length), kStatusNoNls);
        EXPECT_EQ(qvzd2s(2, buf.data(), 16, &length, 1.5), kStatusNoNls);
        EXPECT_EQ(length, -1);
        EXPECT_EQ(buf, Wide(24, U'#'));
        return;
    }
    // Copies the first n written characters for comparison.
    auto text = [&](int64_t n) { return Wide(buf.begin(), buf.begin() + n); };
    EXPECT_EQ(qvzi2s(std::numeric_limits<int32_t>::min(), buf.data(), 11, &length), 0);
    EXPECT_EQ(text(length), W(U"-2147483648"));
    EXPECT_EQ(buf[11], U'#');
    // The hex writer prints the 32-bit value in capitals, without a prefix.
    EXPECT_EQ(qvzi2h(0xDEADBEEFu, buf.data(), 16, &length), 0);
    EXPECT_EQ(text(length), W(U"DEADBEEF"));
    EXPECT_EQ(qvzl2s(std::numeric_limits<int64_t>::min(), buf.data(), 24, &length), 0);
    EXPECT_EQ(text(length), W(U"-9223372036854775808"));
    // A null length pointer is accepted.
    EXPECT_EQ(qvzl2s(7, buf.data(), 24, nullptr), 0);
    EXPECT_EQ(qvzl2s(-12345678901LL, buf.data(), 16, &length), 0);
    EXPECT_EQ(text(length), W(U"-12345678901"));
    // The first argument is the number of decimals, so 2 gives "3.14".
    EXPECT_EQ(qvzd2s(2, buf.data(), 16, &length, 3.14159), 0);
    EXPECT_EQ(text(length), W(U"3.14"));
    // With 0 decimals a NaN is written as "."; for infinity only the status is checked.
    EXPECT_EQ(qvzd2s(0, buf.data(), 16, &length, std::nan("")), 0);
    EXPECT_EQ(text(length), W(U"."));
    EXPECT_EQ(qvzd2s(2, buf.data(), 16, &length, std::numeric_limits<double>::infinity()), 0);
    // Too small a buffer: nothing written, length 0, a failure status.
    Wide small(6, U'#');
    length = -1;
    // "1234567" needs 7 characters but the capacity is 5.
    EXPECT_NE(qvzi2s(1234567, small.data(), 5, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(small, Wide(6, U'#'));
    EXPECT_NE(qvzd2s(2, small.data(), 3, &length, 1e300), 0);
    EXPECT_EQ(small, Wide(6, U'#'));
}

}  // namespace
}  // namespace kalends::test
