// INTTEST, INTSHIFT and INTFMT loaded and called as the host does.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kalends/loader.h"
#include "kalends/shell.h"
#include "kalends_test/plugin_fixture.h"

namespace {



// Each test loads the three plug-ins for INTTEST, INTSHIFT and INTFMT through the fixture's open
// before it runs, so every test starts from freshly opened modules.
class NameFunctionsTest : public kalends::test::PluginTest {
protected:
    void SetUp() override { open({KALENDS_INTTE, KALENDS_INTSH, KALENDS_INTFM}); }
};

TEST_F(NameFunctionsTest, FunctionItems) {
    // Each row names a module and its one function, two argument counts equal to the number of
    // listed types, a boolean that is true only for the two functions whose result is text, and
    // the argument types.
    expect_one_function_each({
        {"qebintte", "INTTEST", 1, 1, false, {kArgCharacter}},
        {"qebintsh", "INTSHIFT", 1, 1, true, {kArgCharacter}},
        {"qebintfm", "INTFMT", 2, 2, true, {kArgCharacter, kArgCharacter}},
    });
}

// INTTEST answers 1 for a name it accepts and 0 for anything else, and it never sets a status,
// flags an argument or writes to the log. This holds even for empty, blank, over-long or
// NUL-holding input.
TEST_F(NameFunctionsTest, IntTest) {
    struct Case {
        std::string name;
        double expected;
    };
    // The rows pin down these rules. Trailing blanks pass but a leading blank fails. Lower case
    // passes. Text after a blank is ignored ("MONTH xyz" is 1). The 8-byte "QTR\0junk" answers 1,
    // so the NUL ends the name. A 5000-byte name answers 0 rather than failing.
    const Case cases[] = {
        {"MONTH2.2", 1},  {"MONTH2.3", 0},   {"MONTH.2", 0},     {" MONTH", 0},    {"MONTH   ", 1},
        {"month", 1},     {".", 1},          {"", 0},            {"   ", 0},       {"DTWEEKDAY67W", 1},
        {"WEEKDAY0W", 0}, {"R446MON", 0},    {"5.2", 0},         {"0", 0},
        {std::string("QTR\0junk", 8), 1},    {"MONTH xyz", 1},
        {"SEMIMONTH123456789.12", 1},        {"SEMIMONTH123456789.123", 0},
        {std::string(5000, 'M'), 0},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the name to any failure message, because one loop covers every row.
        SCOPED_TRACE(c.name);
        const CallResult r = run("INTTEST", {c.name});
        // number reads the numeric result out of the CallResult that run built.
        EXPECT_EQ(number(r), c.expected);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(r.flags, std::vector<int>{0});
        EXPECT_TRUE(r.log.empty());
    }
}

// INTSHIFT folds the name to upper case and trims the blanks around it ("  qtr  " gives MONTH). It
// keeps a DT prefix and drops multiplier and shift ("WEEK2.3" gives DAY). WEEKDAY17W loses its
// suffix, while WEEKDAY67W comes back whole.
TEST_F(NameFunctionsTest, IntShift) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"  qtr  ", "MONTH"},         {"DTQTR", "DTMONTH"},        {"YEARV", "WEEKV"},
        {"WEEK2.3", "DAY"},           {"WEEKDAY67W", "WEEKDAY67W"}, {"WEEKDAY17W", "WEEKDAY"},
        {"R445YR", "R445MON"},        {"tenday", "TENDAY"},        {"HOUR", "DTHOUR"},
        {"OBS", "OBS"},               {"7", "OBS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CallResult r = run("INTSHIFT", {c.name});
        EXPECT_EQ(text(r), c.expected);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(r.flags, std::vector<int>{0});
    }
}

TEST_F(NameFunctionsTest, IntShiftCutsToTheCapacity) {
    // The third argument to run is the result capacity, so the seven bytes of DTMONTH are cut to
    // DTM.
    CallResult r = run("INTSHIFT", {"DTQTR"}, 3);
    EXPECT_EQ(text(r), "DTM");
    // With capacity 0 nothing is written, and the call still succeeds with status 0.
    r = run("INTSHIFT", {"DTQTR"}, 0);
    EXPECT_EQ(text(r), "");
    EXPECT_EQ(r.status, 0u);
}

TEST_F(NameFunctionsTest, IntShiftRefusesBadNames) {
    // The refused names include empty, all-blank, an unknown word, a blank inside the name, a name
    // with a shift, and a 40-byte name. Each one must set status kInvalid, flag the single
    // argument and leave the text empty.
    for (const std::string& name : std::vector<std::string>{"MONTH.2", "", "    ", "NOSUCH", "MON TH", std::string(40, 'Q')}) {
        SCOPED_TRACE(name);
        const CallResult r = run("INTSHIFT", {name});
        EXPECT_EQ(r.status, kInvalid);
        EXPECT_EQ(r.flags, std::vector<int>{1});
        EXPECT_EQ(text(r), "");
    }
}

// The size argument is read case-insensitively by its first letter: "L", "l" and "Long" all select
// the long format, and "S", "s" and "short" the short one. The name again ignores text after a
// blank ("QTR xyz").
TEST_F(NameFunctionsTest, IntFmt) {
    struct Case {
        const char* name;
        const char* size;
        const char* expected;
    };
    const Case cases[] = {
        {"MONTH", "L", "MONYY7."},       {"MONTH", "short", "MONYY5."},   {"WEEK", "L", "WEEKDATX17."},
        {"DTHOUR", "S", "DATETIME10."},  {"year", "l", "YEAR4."},         {"YEAR", "s", "YEAR2."},
        {"DTWEEK", "Long", "DTWKDATX17."}, {"OBS", "L", "F6."},           {"QTR xyz", "S", "YYQC4."},
        {"NONE", "L", "D9."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.size);
        const CallResult r = run("INTFMT", {std::string(c.name), std::string(c.size)});
        EXPECT_EQ(text(r), c.expected);
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(r.flags, (std::vector<int>{0, 0}));
    }
}

TEST_F(NameFunctionsTest, IntFmtWritesWithinTheResultCapacity) {
    // Cut to the capacity, never past it.
    CallResult r = run("INTFMT", {std::string("WEEK"), std::string("L")}, 4);
    EXPECT_EQ(text(r), "WEEK");
    r = run("INTFMT", {std::string("WEEK"), std::string("L")}, 11);
    EXPECT_EQ(text(r), "WEEKDATX17.");
    // With capacity 0 the text is empty and the status stays 0, so cutting is never an error.
    r = run("INTFMT", {std::string("WEEK"), std::string("L")}, 0);
    EXPECT_EQ(text(r), "");
    EXPECT_EQ(r.status, 0u);
}

TEST_F(NameFunctionsTest, IntFmtOtherSizesWriteNothing) {
    // A size whose first letter is neither L nor S is not refused. The call returns 0, flags
    // nothing and writes no text.
    for (const char* size : {"X", "1", "medium"}) {
        SCOPED_TRACE(size);
        const CallResult r = run("INTFMT", {std::string("MONTH"), std::string(size)});
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(text(r), "");
        EXPECT_EQ(r.flags, (std::vector<int>{0, 0}));
    }
}

TEST_F(NameFunctionsTest, IntFmtRefusals) {
    struct Case {
        std::string name;
        std::string size;
        std::vector<int> flags;
    };
    // The flags show which argument was refused. The name is judged first, so "NOSUCH" with an
    // empty size flags only the name; an empty size or a size with a leading blank flags only the
    // second argument.
    const Case cases[] = {
        {"MONTH.2", "L", {1, 0}}, {" MONTH", "L", {1, 0}}, {"", "L", {1, 0}},
        {"MONTH", "", {0, 1}},    {"MONTH", " L", {0, 1}}, {"NOSUCH", "", {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "/" + c.size);
        const CallResult r = run("INTFMT", {c.name, c.size});
        EXPECT_EQ(r.status, kInvalid);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(text(r), "");
    }
}

// An argument block of two character arguments, built by hand as a host may
// pass it.
class TwoTexts {
public:
    // The buffer holds 40 bytes plus 16 for each of two slots, the layout that arg_slot reads.
    // make_unique of an array value-initialises it, so the count, types and flags all start at
    // zero.
    TwoTexts(CharValue* first, CharValue* second) : bytes_(std::make_unique<std::byte[]>(40 + 16 * 2)) {
        block()->count = 2;
        kalends::arg_slot(block(), 0)->type = kArgCharacter;
        kalends::arg_slot(block(), 0)->value = first;
        kalends::arg_slot(block(), 1)->type = kArgCharacter;
        kalends::arg_slot(block(), 1)->value = second;
    }
    // The pointer aliases bytes_ and stays valid only as long as this TwoTexts lives.
    ArgumentBlock* block() { return reinterpret_cast<ArgumentBlock*>(bytes_.get()); }

private:
    std::unique_ptr<std::byte[]> bytes_;
};

// Texts whose pointer is null, built by hand as a host may pass them.
TEST_F(NameFunctionsTest, NullTextsAreRefused) {
    CharValue name{5, 5, const_cast<char*>("MONTH")};
    // Capacity 1 with length 0 and a null pointer: INTFMT must refuse it, flag only the second
    // slot and leave the result length at 0.
    CharValue size{1, 0, nullptr};
    TwoTexts args(&name, &size);
    ArgumentBlock* block = args.block();
    char buffer[16];
    std::memset(buffer, ' ', sizeof buffer);
    CharValue result{16, 0, buffer};
    // This calls the entry point straight from the descriptor, bypassing run, so the hand-built
    // block reaches the plug-in unchanged.
    auto intfmt = reinterpret_cast<CharacterImpl>(function("INTFMT").impl);
    EXPECT_EQ(static_cast<uint32_t>(intfmt(block, &result)), kInvalid);
    EXPECT_EQ(kalends::arg_slot(block, 0)->flags, 0);
    EXPECT_EQ(kalends::arg_slot(block, 1)->flags, 1);
    EXPECT_EQ(result.length, 0);

    // Only bit 0 of a flag byte is the plug-in's.
    CharValue empty{0, 0, nullptr};
    kalends::arg_slot(block, 0)->value = &empty;
    kalends::arg_slot(block, 0)->flags = 0x80;
    // Setting count to 1 makes the block a valid one-argument call for INTSHIFT.
    block->count = 1;
    auto intshift = reinterpret_cast<CharacterImpl>(function("INTSHIFT").impl);
    EXPECT_EQ(static_cast<uint32_t>(intshift(block, &result)), kInvalid);
    // 0x80 becomes 0x81: INTSHIFT ORs in bit 0 and keeps the host's other bits.
    EXPECT_EQ(kalends::arg_slot(block, 0)->flags, 0x81);

    // The number is preset to 7, so the check below proves INTTEST wrote 0 and did not leave the
    // preset in place.
    double number = 7;
    auto inttest = reinterpret_cast<NumericImpl>(function("INTTEST").impl);
    EXPECT_EQ(inttest(block, &number), 0);
    EXPECT_EQ(number, 0.0);
}

// Called with fewer arguments than declared (the host never does), each
// function answers 120833 like the other plug-ins.
TEST_F(NameFunctionsTest, FewerArgumentsThanDeclared) {
    CharValue name{5, 5, const_cast<char*>("MONTH")};
    CharValue size{1, 1, const_cast<char*>("L")};
    TwoTexts args(&name, &size);
    ArgumentBlock* block = args.block();
    char buffer[16];
    CharValue result{16, 0, buffer};
    double number = 7;
    // A count of 0 is below what every function needs. INTTEST must still overwrite its preset 7
    // with NaN.
    block->count = 0;
    auto inttest = reinterpret_cast<NumericImpl>(function("INTTEST").impl);
    EXPECT_EQ(static_cast<uint32_t>(inttest(block, &number)), kMissingArg);
    EXPECT_TRUE(std::isnan(number));
    auto intshift = reinterpret_cast<CharacterImpl>(function("INTSHIFT").impl);
    EXPECT_EQ(static_cast<uint32_t>(intshift(block, &result)), kMissingArg);
    // A count of 1 suffices for INTSHIFT, but INTFMT needs two, so it too answers kMissingArg.
    block->count = 1;
    auto intfmt = reinterpret_cast<CharacterImpl>(function("INTFMT").impl);
    EXPECT_EQ(static_cast<uint32_t>(intfmt(block, &result)), kMissingArg);
}

// The result holds the text and nothing else: the bytes after it stay as the
// host passed them (no NUL).
TEST_F(NameFunctionsTest, IntFmtLeavesTheRestOfTheResultAlone) {
    CharValue name{4, 4, const_cast<char*>("WEEK")};
    CharValue size{1, 1, const_cast<char*>("L")};
    TwoTexts args(&name, &size);
    ArgumentBlock* block = args.block();
    char buffer[20];
    // The 20-byte buffer is larger than the 16-byte capacity, and all of it starts as '*', so any
    // write past the text would show.
    std::memset(buffer, '*', sizeof buffer);
    CharValue result{16, 0, buffer};
    auto intfmt = reinterpret_cast<CharacterImpl>(function("INTFMT").impl);
    ASSERT_EQ(intfmt(block, &result), 0);
    EXPECT_EQ(result.length, 11);
    // Only bytes 0..10 change; bytes 11..15 lie inside the capacity yet keep their '*'.
    EXPECT_EQ(std::string(buffer, 20), "WEEKDATX17.*********");
}

// INTSHIFT blanks the whole result first; a failure keeps the length the host
// set, and INTFMT leaves the result as it was when it writes nothing.
TEST_F(NameFunctionsTest, ResultsAsTheHostPassedThem) {
    // The name is padded on both sides, and only its first slot is used while count is 1.
    CharValue name{12, 12, const_cast<char*>("  DTQTR     ")};
    CharValue size{1, 1, const_cast<char*>("X")};
    TwoTexts args(&name, &size);
    ArgumentBlock* block = args.block();
    char buffer[12];
    std::memset(buffer, '*', sizeof buffer);
    // Capacity 10 and length 4 lead to this: INTSHIFT blanks bytes 0..9, writes DTMONTH and sets
    // length 7. Bytes 10 and 11 lie past the capacity and stay '*'.
    CharValue result{10, 4, buffer};
    block->count = 1;
    auto intshift = reinterpret_cast<CharacterImpl>(function("INTSHIFT").impl);
    ASSERT_EQ(intshift(block, &result), 0);
    EXPECT_EQ(result.length, 7);
    EXPECT_EQ(std::string(buffer, 12), "DTMONTH   **");

    CharValue bad{7, 7, const_cast<char*>("MONTH.2")};
    kalends::arg_slot(block, 0)->value = &bad;
    std::memset(buffer, '*', sizeof buffer);
    result.length = 4;
    // On failure the blanking has already happened, so the ten blanks remain, but the host's
    // length of 4 is kept.
    EXPECT_EQ(static_cast<uint32_t>(intshift(block, &result)), kInvalid);
    EXPECT_EQ(kalends::arg_slot(block, 0)->flags, 1);
    EXPECT_EQ(result.length, 4);
    EXPECT_EQ(std::string(buffer, 12), "          **");

    kalends::arg_slot(block, 0)->value = &name;
    kalends::arg_slot(block, 0)->flags = 0;
    // Two arguments now, with size "X", whose first letter selects no format.
    block->count = 2;
    std::memset(buffer, '*', sizeof buffer);
    result.length = 4;
    auto intfmt = reinterpret_cast<CharacterImpl>(function("INTFMT").impl);
    EXPECT_EQ(static_cast<uint32_t>(intfmt(block, &result)), kInvalid);  // the token starts with a blank
    EXPECT_EQ(kalends::arg_slot(block, 0)->flags, 1);
    // Without leading blanks the name is accepted, and the size "X" then makes INTFMT write
    // nothing and return 0.
    CharValue plain{5, 5, const_cast<char*>("DTQTR")};
    kalends::arg_slot(block, 0)->value = &plain;
    kalends::arg_slot(block, 0)->flags = 0;
    EXPECT_EQ(intfmt(block, &result), 0);
    EXPECT_EQ(result.length, 4);
    // Neither the blanking nor the length changes, unlike INTSHIFT: the whole buffer is still '*'.
    EXPECT_EQ(std::string(buffer, 12), "************");
    EXPECT_EQ(kalends::arg_slot(block, 0)->flags, 0);
    EXPECT_EQ(kalends::arg_slot(block, 1)->flags, 0);
}

}  // namespace
