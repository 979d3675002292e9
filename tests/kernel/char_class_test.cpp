// Character classes: the range tables, the ASCII table and the kernel path.
#include <span>

#include "fixture.h"
#include "kalends/kernel/access.h"
#include "kalends/kernel/tables.h"

namespace kalends::test {
namespace {

using namespace kalends::kernel;

using Predicate = int32_t (*)(int32_t);
// Pairs each predicate with the name that expected() switches on. The order of kPredicates is the
// p index of the answer arrays below, and its 11 entries match the literal 11 in those loops.
struct Named {
    const char* name;
    Predicate fn;
};
const Named kPredicates[] = {
    {"digit", qvnlsisdigit}, {"lower", qvnlsislower}, {"upper", qvnlsisupper},
    {"alpha", qvnlsisalpha}, {"space", qvnlsisspace}, {"alnum", qvnlsisalnum},
    {"print", qvnlsisprint}, {"xdigit", qvnlsisxdigit}, {"punct", qvnlsispunct},
    {"graph", qvnlsisgraph}, {"cntrl", qvnlsiscntrl},
};

// Deduces N from the array type, so each table's span carries its declared length, which
// PairCountsAndOrder then checks against a fixed count.
template <std::size_t N>
std::span<const CodeRange> table(const CodeRange (&t)[N]) {
    return {t, N};
}

TEST(CharClassTables, PairCountsAndOrder) {
    const std::pair<std::span<const CodeRange>, std::size_t> tables[] = {
        {table(digitranges), 54},  {table(lowerranges), 633}, {table(upperranges), 627},
        {table(alpharanges), 571}, {table(spaceranges), 11},  {table(printranges), 641},
        {table(graphranges), 641}, {table(xdigitranges), 58}, {table(punctranges), 168},
        {table(controlranges), 20},
    };
    // Each range must be non-empty and must end strictly before the next one begins, so every
    // table is sorted ascending with no overlap and no shared end point.
    for (const auto& [t, count] : tables) {
        EXPECT_EQ(t.size(), count);
        for (std::size_t i = 0; i < t.size(); ++i) {
            EXPECT_LE(t[i].first, t[i].last);
            if (i > 0) {
                EXPECT_LT(t[i - 1].last, t[i].first);
            }
        }
    }
    // The space table must list exactly the eleven ranges that expected() accepts for "space",
    // compared entry by entry.
    const CodeRange spaces[11] = {{0x09, 0x0D}, {0x20, 0x20}, {0x85, 0x85}, {0xA0, 0xA0},
                                  {0x1680, 0x1680}, {0x2000, 0x200A}, {0x2028, 0x2028},
                                  {0x2029, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F},
                                  {0x3000, 0x3000}};
    for (std::size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(spaceranges[i].first, spaces[i].first);
        EXPECT_EQ(spaceranges[i].last, spaces[i].last);
    }
}

// The general category of a code point, told by the stand-in kernel's
// Unicode database one category bit at a time.
class Categories {
public:
    explicit Categories(NlsService* nls) : nls_(nls) {}
    // Asks the service's classify operation whether code falls in any category bit of mask, and
    // counts a nonzero reply as membership.
    bool in(uint32_t code, uint32_t mask) const {
        return op<NlsClassifyFn>(nls_, kNlsClassify)(nls_, code, mask) != 0;
    }

private:
    NlsService* nls_;
};

// Holds the upper (0x1) and lower (0x2) bits that expected() uses for those predicates, plus three
// more category bits that alpha and alnum also accept.
constexpr uint32_t kLetters = 0x1 | 0x2 | 0x4 | 0x20000 | 0x40000;
constexpr uint32_t kAssignedVisible = 0x3FFE0FFF;  // L M N P S Z

// What each predicate answers without a language service, from the
// character database's categories and the documented additions.
bool expected(const char* name, uint32_t c, const Categories& db) {
    std::string n = name;
    bool hex_letter = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') ||
                      (c >= 0xFF21 && c <= 0xFF26) || (c >= 0xFF41 && c <= 0xFF46);
    if (n == "digit") return db.in(c, 0x40);
    if (n == "lower") return db.in(c, 0x2);
    if (n == "upper") return db.in(c, 0x1);
    if (n == "alpha") return db.in(c, kLetters);
    if (n == "alnum") return db.in(c, kLetters | 0x40);
    if (n == "print") return db.in(c, kAssignedVisible);
    // Graph drops the 0xE00 bits from the print mask and adds the private-use block
    // U+E000..U+F8FF. Per the documented cases below, U+00A0 prints but is not graph, while U+E000
    // is graph but does not print.
    if (n == "graph") return db.in(c, kAssignedVisible & ~0xE00u) || (c >= 0xE000 && c <= 0xF8FF);
    // Hex digits are every decimal digit, such as U+0661 below, plus A-F and a-f in their ASCII
    // and fullwidth forms; U+FF27, which follows fullwidth F, is left out.
    if (n == "xdigit") return db.in(c, 0x40) || hex_letter;
    if (n == "punct") return db.in(c, 0x3F80000);
    if (n == "cntrl") return db.in(c, 0x3C00);
    // Space comes from a fixed list rather than the database, the same list the range table was
    // checked against above.
    if (n == "space")
        return (c >= 9 && c <= 13) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
               (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
               c == 0x205F || c == 0x3000;
    // A name missing from this chain fails the test instead of quietly answering false.
    ADD_FAILURE() << "unknown predicate " << name;
    return false;
}

TEST(CharClass, EveryCodePointWithoutTheServiceFollowsTheDatabase) {
    // The predicates run without a language service, so the range tables give every answer that is
    // compared here.
    KernelFixture without(Mode::WithoutNls);
    // A second kernel, with a service, only to read the database.
    host::StandInKernel reference(without.host());
    Categories db(reference.nls());
    for (const Named& p : kPredicates) {
        int64_t members = 0;
        // Walks all 0x110000 code points for each of the 11 predicates; ASSERT_EQ stops at the
        // first mismatch rather than reporting a flood of them.
        for (uint32_t c = 0; c < 0x110000; ++c) {
            bool got = p.fn(static_cast<int32_t>(c)) != 0;
            members += got;
            ASSERT_EQ(got, expected(p.name, c, db)) << p.name << " U+" << std::hex << c;
        }
        // A predicate that is empty everywhere is refused even if the database agreed with it.
        EXPECT_GT(members, 0) << p.name;
        // Values past U+10FFFF and negative values, down to INT32_MIN, must all answer 0.
        for (int64_t c : {0x110000LL, 0x7FFFFFFFLL, -1LL, -2147483648LL})
            EXPECT_EQ(p.fn(static_cast<int32_t>(c)), 0) << p.name << " " << c;
    }
}

struct Expect {
    Predicate fn;
    uint32_t code;
    int32_t answer;
};

TEST(CharClass, DocumentedAnswersWithoutTheService) {
    KernelFixture fixture(Mode::WithoutNls);
    // These cases separate nearby predicates. For example, U+00AD neither prints nor is graph, and
    // U+001C is a control but not a space.
    const Expect cases[] = {
        {qvnlsisdigit, 0x0660, 1}, {qvnlsislower, 0x1C80, 1}, {qvnlsislower, 0x10D0, 0},
        {qvnlsisupper, 0x10D0, 0}, {qvnlsisalpha, 0x10D0, 1}, {qvnlsisalpha, 0x0860, 0},
        {qvnlsisprint, 0x00AD, 0}, {qvnlsisgraph, 0x00AD, 0}, {qvnlsisprint, 0x00A0, 1},
        {qvnlsisgraph, 0x00A0, 0}, {qvnlsisgraph, 0xE000, 1}, {qvnlsisprint, 0xE000, 0},
        {qvnlsisprint, 0x2028, 1}, {qvnlsisprint, 0x2029, 1}, {qvnlsiscntrl, 0x001C, 1},
        {qvnlsisspace, 0x001C, 0}, {qvnlsisspace, 0x0085, 1}, {qvnlsisspace, 0x3000, 1},
        {qvnlsisspace, 0x200B, 0}, {qvnlsisxdigit, 0xFF21, 1}, {qvnlsisxdigit, 0x0661, 1},
        {qvnlsisxdigit, 'G', 0},   {qvnlsispunct, 0x166D, 1}, {qvnlsispunct, 0x111C9, 1},
        {qvnlsisalnum, 0x0661, 1}, {qvnlsisalnum, '_', 0},    {qvnlsisgraph, 0xF0000, 0},
    };
    for (const Expect& e : cases)
        EXPECT_EQ(e.fn(static_cast<int32_t>(e.code)), e.answer) << std::hex << e.code;
}

TEST(CharClass, NoKernelAnswersLikeNoService) {
    const uint32_t codes[] = {0x41, 0x660, 0x2028, 0xF0000, 0x10D0, 0x3000, 0x1C80, 0xAD};
    // Indexed as [set-up][predicate][code]; mode == NoKernel gives index 0 for WithoutNls and 1
    // for NoKernel.
    bool answers[2][11][std::size(codes)];
    for (Mode mode : {Mode::WithoutNls, Mode::NoKernel}) {
        KernelFixture fixture(mode);
        for (std::size_t p = 0; p < 11; ++p)
            for (std::size_t i = 0; i < std::size(codes); ++i)
                answers[mode == Mode::NoKernel][p][i] =
                    kPredicates[p].fn(static_cast<int32_t>(codes[i])) != 0;
    }
    for (std::size_t p = 0; p < 11; ++p)
        for (std::size_t i = 0; i < std::size(codes); ++i)
            EXPECT_EQ(answers[0][p][i], answers[1][p][i]) << kPredicates[p].name << " " << codes[i];
}

TEST(CharClass, AsciiRowsAgreeWithTheRangeTables) {
    bool answers[2][11][128];
    for (Mode mode : {Mode::WithNls, Mode::WithoutNls}) {
        KernelFixture fixture(mode);
        for (std::size_t p = 0; p < 11; ++p)
            for (int32_t c = 0; c < 128; ++c)
                answers[mode == Mode::WithNls][p][c] = kPredicates[p].fn(c) != 0;
        // ASCII never reaches the kernel's database.
        if (mode == Mode::WithNls) {
            // All 128 ASCII queries made with a service present left the kernel with no
            // attachment, so none of them called it.
            EXPECT_EQ(fixture.kernel().attachments(), 0);
        }
    }
    for (std::size_t p = 0; p < 11; ++p)
        for (int32_t c = 0; c < 128; ++c)
            EXPECT_EQ(answers[0][p][c], answers[1][p][c]) << kPredicates[p].name << " " << c;
    // ansi_ccl is indexed by ASCII code; column 4 of 'a' holds 'A' and column 5 of 'Q' holds 'q'.
    EXPECT_EQ(ansi_ccl[unsigned('a')][1], 0x40000002u);
    EXPECT_EQ(ansi_ccl[unsigned('a')][4], uint32_t('A'));
    EXPECT_EQ(ansi_ccl[unsigned('Q')][5], uint32_t('q'));
    EXPECT_EQ(ansi_ccl[unsigned('\t')][1], 0x1800u);
    // Column 0 of every row holds that row's own code.
    for (uint32_t c = 0; c < 128; ++c) EXPECT_EQ(ansi_ccl[c][0], c);
}

TEST(CharClass, TheServiceAnswersAbove127WithItsMasks) {
    KernelFixture fixture(Mode::WithNls);
    // Reads the service object as an array of pointer-sized words, so the Unicode cache slot can
    // be watched directly.
    auto** words = reinterpret_cast<void**>(fixture.kernel().nls());
    EXPECT_EQ(words[kNlsUnicodeCache], nullptr);
    // The service's print mask leaves Zl and Zp out; its graph mask takes
    // every private-use code point.
    EXPECT_EQ(qvnlsisprint(0x2028), 0);
    // The first query above 127 fills the cache slot and counts one attachment.
    EXPECT_NE(words[kNlsUnicodeCache], nullptr);
    EXPECT_EQ(fixture.kernel().attachments(), 1);
    // Without the service U+F0000 is not graph, as the documented cases show, but the service's
    // graph mask takes it.
    EXPECT_EQ(qvnlsisgraph(0xF0000), 1);
    EXPECT_EQ(qvnlsisgraph(0xE000), 1);
    EXPECT_EQ(qvnlsisxdigit(0xFF21), 1);
    // U+FF27 follows fullwidth F, so it is not a hex digit.
    EXPECT_EQ(qvnlsisxdigit(0xFF27), 0);
    EXPECT_EQ(qvnlsisdigit(0x0660), 1);
    EXPECT_EQ(qvnlsisalpha(0x110000), 0);
    EXPECT_EQ(qvnlsisalpha(-1), 0);
    EXPECT_EQ(qvnlsisalnum(0x0661), 1);
    EXPECT_EQ(qvnlsiscntrl(0x2029), 1);
    // Attached once and kept.
    EXPECT_EQ(fixture.kernel().attachments(), 1);
    // Spaces never ask the kernel.
    EXPECT_EQ(qvnlsisspace(0x85), 1);
}

TEST(CharClass, AFailedAttachIsTriedAgain) {
    host::StandInKernel::Options options;
    options.unicode_extension = false;
    KernelFixture fixture(Mode::WithNls, options);
    auto** words = reinterpret_cast<void**>(fixture.kernel().nls());
    // The answer still comes back, yet the cache slot stays null and no attachment is counted
    // after each query, so no failed result is kept there.
    EXPECT_EQ(qvnlsisalpha(0x10D0), 1);
    EXPECT_EQ(words[kNlsUnicodeCache], nullptr);
    EXPECT_EQ(qvnlsislower(0x1C80), 1);
    EXPECT_EQ(words[kNlsUnicodeCache], nullptr);
    EXPECT_EQ(fixture.kernel().attachments(), 0);
}

}  // namespace
}  // namespace kalends::test
