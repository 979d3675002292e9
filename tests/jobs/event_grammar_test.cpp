// PROC EVENT and PROC DATEKEY statements as parse trees: the nodes, options
// and flags the engine's front ends read, the grammar action's calls in their
// order, and the statements the grammar refuses.
#include <gtest/gtest.h>

#include "fixture.h"
#include "kalends/interval_types.h"
#include "kalends/jobs/event_procedures.h"

namespace kalends::test {
namespace {

// What the anchor and the statement held at each call of the grammar action.
struct ActionCall {
    // Taken from the action record's word at offset 4: each test here sees only 1, 2 or 3.
    int step;
    int16_t kind;           // token date kind (steps 2 and 3)
    int16_t kind_option;    // action record
    int16_t group_option;
    const void* current;    // anchor+0x10
    int16_t option_number;  // anchor+0x50
    int32_t held;           // values the option being read held
};
// Global because the action is handed over as a plain function pointer, so it cannot capture a
// fixture; SetUp clears it, and the range test also clears it for each case.
std::vector<ActionCall> g_calls;

// Records one grammar-action call and returns 0 each time; the builds in these tests are expected
// to succeed with it.
int32_t recording_action(void*, const ActionToken* token, const ActionRecord* action) {
    const uint8_t* anchor = anchor_from_task();
    // The anchor gives the statement node being filled (at 0x10) and the number of the option
    // being read (at 0x50).
    const auto* current = at<const uint8_t*>(anchor, 0x10);
    const auto number = at<int16_t>(anchor, 0x50);
    // The braced values follow ActionCall's field order; `held` is the int at offset 8 of the
    // option being read, which counts the values stored so far.
    g_calls.push_back({at<int16_t>(action, 4), at<int16_t>(token, 0x10), action->kind_option, action->group_option,
                       current, number, at<int32_t>(option(current, number), 8)});
    // Every call is checked to carry 41 in the action record's first word and 0 in the token's
    // word at 0x12.
    EXPECT_EQ(at<int16_t>(action, 0), 41);
    EXPECT_EQ(at<int16_t>(token, 0x12), 0);
    return 0;
}

// Builds statement text into a StepTree against the fixture's services and reads back the raw node
// bytes the engine's front ends receive.
class EventGrammarTest : public JobTest {
protected:
    void SetUp() override {
        JobTest::SetUp();
        // Both specs get a null driver and the recording action, so a build runs only the grammar,
        // and every grammar-action call lands in g_calls.
        registry_.add(jobs::Procedure{&jobs::event_procedure_spec(), nullptr, &recording_action});
        registry_.add(jobs::Procedure{&jobs::datekey_procedure_spec(), nullptr, &recording_action});
        g_calls.clear();
    }
    void TearDown() override {
        // The tree, built with services_, is dropped before the base fixture's own teardown runs.
        tree_.reset();
        JobTest::TearDown();
    }

    // The step's nodes after building the last step of text.
    std::vector<const uint8_t*> build(const std::string& text) {
        // Each build starts from an empty job, so only this text's statements are read.
        job_ = {};
        const auto error = read(text);
        EXPECT_EQ(error, std::nullopt) << *error;
        // A read error has already failed the test; an empty list makes the node checks that
        // follow fail rather than read stale nodes.
        if (error) return {};
        jobs::BuildError why;
        // Only the last entry of the job is built, which is the step the text declares.
        tree_ = jobs::StepTree::build(job_.entries.back(), services_, &why);
        EXPECT_NE(tree_, nullptr) << why.text();
        return tree_ ? nodes_from_task() : std::vector<const uint8_t*>{};
    }
    // The message of a job that does not read or build.
    std::string refused(const std::string& text) {
        // Same path as build, but the error is the result: a read error's text, the build's
        // reason, or "(built)" when nothing was refused, so a wrongly accepted case shows up in
        // the failure's diff.
        job_ = {};
        if (auto error = read(text)) return *error;
        jobs::BuildError why;
        tree_ = jobs::StepTree::build(job_.entries.back(), services_, &why);
        return tree_ ? "(built)" : why.text();
    }

    std::unique_ptr<jobs::StepTree> tree_;
};

// The keyword is a NUL-terminated string stored inline at node offset 8.
std::string keyword(const uint8_t* node) { return std::string(reinterpret_cast<const char*>(node + 8)); }
uint8_t flags1(const uint8_t* node) { return at<uint8_t>(node, 0x28); }
uint8_t flags2(const uint8_t* node) { return at<uint8_t>(node, 0x29); }
// An option's first byte marks whether it was given.
bool present(const uint8_t* node, int k) { return at<uint8_t>(option(node, k), 0) != 0; }
double number(const uint8_t* node, int k) { return at<double>(option(node, k), 8); }
std::vector<std::string> name_list(const uint8_t* node, int k) {
    // A name list keeps its count at offset 8 and a pointer to the names at 16.
    return names(at<const void*>(option(node, k), 16), at<int32_t>(option(node, k), 8));
}
std::string text(const uint8_t* node, int k) {
    // A text keeps its length at offset 8 and its characters at 16, so the string is built from
    // the length and not from a terminator.
    return std::string(at<const char*>(option(node, k), 16), static_cast<std::size_t>(at<int32_t>(option(node, k), 8)));
}
// An interval option stores a descriptor pointer at offset 8, not a number.
const IntervalDescriptor* interval(const uint8_t* node, int k) { return at<const IntervalDescriptor*>(option(node, k), 8); }

TEST_F(EventGrammarTest, EveryEventStatementAsTheFrontEndReadsIt) {
    const auto nodes = build(
        "PROC EVENT;\n"
        "  DATA IN=ev.retail OUT=events DROPDEFAULTS;\n"
        "  DUMMY OUT=dummies SUMMARY=total;\n"
        "  DEFINE promo DATES=(2026-03-02 (2026-04-06 2026-04-13) 2026-05-04 TO 2026-05-18 BY WEEK)\n"
        "         DATEKEYS=(CHRISTMAS march mine) TYPE=RAMP VALUE=2.5 PULSE=WEEK BEFORE=1 AFTER=3\n"
        "         SLOPEBEFORE=DECAY SLOPEAFTER=GROWTH SHIFT=-2 TCPARM=0.3 RULE=MAX PERIOD=YEAR\n"
        "         LABEL=\"Spring promotion\" LOCALE=en;\n"
        "  KEY xmas FROM=CHRISTMAS BEFORE=2;\n"
        "  KEY easter;\n"
        "  SELECT (promo xmas) REQUIRED=YES;\n"
        "  SELECT ALL;\n"
        "  COMBINE both (promo xmas) RULE=MAX LABEL=\"Either\";\n"
        "  GROUP mine (promo xmas);\n"
        "  GROUP seas PREDEFINED=SEASONAL;\n"
        "  GROUP quadtrend;\n"
        "  SERIES DATA=ex.sales ID=date INTERVAL=DAY BY=store COPY=(sales units) START=2026-01-01\n"
        "         END=2026-12-31 FILL=0 SKIPGAPS;\n"
        "  SHOW DUMMIES=promo GROUPS=(mine) AO=(2026-03-01 12) LS=2026-01-01T10:00:00;\n");
    // PROC EVENT itself yields no node: the 13 nodes are one per statement after it, in text
    // order.
    ASSERT_EQ(nodes.size(), 13u);
    const char* keywords[] = {"EVENTDA", "EVENTDU", "EVENTDE", "EVENTK", "EVENTK",  "EVENTS", "EVENTS", "EVENTC",
                              "EVENTG",  "EVENTG",  "EVENTG",  "SERIES", "SHOW"};
    std::vector<std::string> got;
    for (const auto* n : nodes) got.push_back(keyword(n));
    EXPECT_EQ(got, std::vector<std::string>(std::begin(keywords), std::end(keywords)));

    // DATA: handles in options 1 and 2, flags input, output and drop defaults.
    const uint8_t* data = nodes[0];
    EXPECT_EQ(flags1(data), 0x40 | 0x20 | 0x10);
    // Data sets open in statement order: ev.retail, events, dummies, then ex.sales, which is
    // checked at opened[3] below.
    ASSERT_EQ(services_.opened.size(), 4u);
    EXPECT_EQ(at<void*>(option(data, 1), 8), services_.opened[0].handle);
    EXPECT_EQ(at<void*>(option(data, 2), 8), services_.opened[1].handle);
    EXPECT_EQ(services_.opened[0].mode, jobs::JobServices::Mode::Input);
    EXPECT_EQ(services_.opened[1].mode, jobs::JobServices::Mode::Output);

    // DUMMY: output, the summary name in option 3 (length at 0x50, text at 0x58).
    const uint8_t* dummy = nodes[1];
    EXPECT_EQ(flags1(dummy), 0x20);
    // The member is recorded in capitals, as written DUMMIES, although the job writes `dummies`.
    EXPECT_EQ(services_.opened[2].member, "DUMMIES");
    const uint8_t* block = at<const uint8_t*>(dummy, 0x50);
    // The SUMMARY block keeps a given-flag at 0x48; the length 5 at 0x50 is that of "total".
    EXPECT_NE(at<uint8_t>(block, 0x48), 0);
    EXPECT_EQ(at<int32_t>(block, 0x50), 5);
    EXPECT_STREQ(at<const char*>(block, 0x58), "total");

    // DEFINE.
    const uint8_t* def = nodes[2];
    EXPECT_EQ(flags1(def), 0x40);
    EXPECT_EQ(flags2(def), 0x08 | 0x04 | 0x02);
    EXPECT_EQ(name_list(def, 1), std::vector<std::string>{"promo"});
    const double d = 24167;  // 2026-03-02
    // The DATES list flattens to a single date, the group's two dates, then the weekly range: d+35
    // is 2026-04-06, d+42 is 2026-04-13, and d+63, d+70, d+77 are 2026-05-04, 05-11 and 05-18.
    EXPECT_EQ(doubles(option(def, 2)), (std::vector<double>{d, d + 35, d + 42, d + 63, d + 70, d + 77}));
    EXPECT_EQ(doubles(option(def, 15)), (std::vector<double>{24, 1203, 19}));  // CHRISTMAS, MARCH, a user name
    EXPECT_EQ(name_list(def, 16), std::vector<std::string>{"mine"});
    // TYPE=RAMP is stored as 3, RAMP being third in the TYPE list the refusal message below spells
    // out.
    EXPECT_EQ(number(def, 8), 3);
    EXPECT_EQ(number(def, 3), 2.5);
    EXPECT_EQ(interval(def, 5)->code, kIntWeek);
    EXPECT_EQ(number(def, 6), 1);
    EXPECT_EQ(number(def, 7), 3);
    // SLOPEBEFORE=DECAY is stored as 1 and SLOPEAFTER=GROWTH as 2.
    EXPECT_EQ(number(def, 9), 1);
    EXPECT_EQ(number(def, 10), 2);
    EXPECT_EQ(number(def, 13), -2);
    EXPECT_EQ(number(def, 4), 0.3);
    // RULE=MAX is stored as 2, as it is again for COMBINE below.
    EXPECT_EQ(number(def, 14), 2);
    EXPECT_EQ(interval(def, 12)->code, kIntYear);
    EXPECT_EQ(text(def, 11), "Spring promotion");
    EXPECT_EQ(text(def, 17), "en");
    // The locale text is also NUL-terminated after its two characters.
    EXPECT_EQ(at<const char*>(option(def, 17), 16)[2], '\0');

    // The grammar action: step 1 once, then steps 2 and 3 around each group,
    // with the statement and option 2 on the anchor and the group's values
    // appended between steps 2 and 3.
    ASSERT_EQ(g_calls.size(), 7u);
    const int expected_steps[] = {1, 2, 3, 2, 3, 2, 3};
    // `held` rises by each DATES item's size: 0 to 1 for the single date, 1 to 3 for the two-date
    // group, and 3 to 6 for the three-date range.
    const int32_t held[] = {0, 0, 1, 1, 3, 3, 6};
    for (std::size_t i = 0; i < g_calls.size(); ++i) {
        EXPECT_EQ(g_calls[i].step, expected_steps[i]) << i;
        EXPECT_EQ(g_calls[i].held, held[i]) << i;
        EXPECT_EQ(g_calls[i].current, def) << i;
        EXPECT_EQ(g_calls[i].option_number, 2) << i;
        EXPECT_EQ(g_calls[i].kind_option, 20) << i;
        EXPECT_EQ(g_calls[i].group_option, 21) << i;
        // Step 1 comes before any date token, so its kind is not checked; in these tests 8 goes
        // with dates, 10 with datetimes and 4 with observation numbers.
        if (i > 0) {
            EXPECT_EQ(g_calls[i].kind, 8) << i;
        }
    }

    // KEY: a key given sets option 2's flag and name; none leaves it absent.
    EXPECT_EQ(name_list(nodes[3], 1), std::vector<std::string>{"xmas"});
    // FROM= given makes option 2's count nonzero; KEY easter, without it, leaves the count at 0
    // and no flag set.
    EXPECT_NE(at<int32_t>(option(nodes[3], 2), 8), 0);
    EXPECT_EQ(name_list(nodes[3], 2), std::vector<std::string>{"CHRISTMAS"});
    EXPECT_EQ(flags2(nodes[3]), 0x08);
    EXPECT_EQ(at<int32_t>(option(nodes[4], 2), 8), 0);
    EXPECT_EQ(flags1(nodes[4]), 0);

    // SELECT: names with REQUIRED in option 12, or all events.
    EXPECT_EQ(name_list(nodes[5], 1), (std::vector<std::string>{"promo", "xmas"}));
    // REQUIRED=YES is stored as 1; SELECT ALL is marked by flag 0x40 instead of names.
    EXPECT_EQ(number(nodes[5], 12), 1);
    EXPECT_EQ(flags1(nodes[5]), 0);
    EXPECT_EQ(flags1(nodes[6]), 0x40);

    // COMBINE and GROUP: members in option 2.
    EXPECT_EQ(name_list(nodes[7], 2), (std::vector<std::string>{"promo", "xmas"}));
    EXPECT_EQ(flags2(nodes[7]), 0x02);
    EXPECT_EQ(number(nodes[7], 14), 2);
    EXPECT_EQ(text(nodes[7], 11), "Either");
    // Explicit members set 0x40, PREDEFINED= sets 0x20 with its name in option 2, and a bare GROUP
    // name sets neither.
    EXPECT_EQ(flags1(nodes[8]), 0x40);
    EXPECT_EQ(name_list(nodes[8], 2), (std::vector<std::string>{"promo", "xmas"}));
    EXPECT_EQ(flags1(nodes[9]), 0x20);
    EXPECT_EQ(name_list(nodes[9], 2), std::vector<std::string>{"SEASONAL"});
    EXPECT_EQ(flags1(nodes[10]), 0);
    EXPECT_FALSE(present(nodes[10], 2));

    // SERIES and SHOW.
    const uint8_t* series = nodes[11];
    EXPECT_EQ(at<void*>(option(series, 1), 8), services_.opened[3].handle);
    EXPECT_EQ(text(series, 2), "date");
    EXPECT_EQ(interval(series, 3)->code, kIntDay);
    EXPECT_EQ(name_list(series, 4), std::vector<std::string>{"store"});
    EXPECT_EQ(name_list(series, 5), (std::vector<std::string>{"sales", "units"}));
    // START=2026-01-01 is 24107 and END=2026-12-31 is 364 days later, 24471; FILL=0 is stored as
    // the number 0.
    EXPECT_EQ(number(series, 6), 24107);
    EXPECT_EQ(number(series, 7), 24471);
    EXPECT_EQ(number(series, 8), 0);
    // SKIPGAPS is the only flag bit the SERIES statement sets.
    EXPECT_EQ(flags1(series), jobs::kSeriesSkipGaps);
    const uint8_t* show = nodes[12];
    EXPECT_EQ(name_list(show, 1), std::vector<std::string>{"promo"});
    EXPECT_EQ(name_list(show, 2), std::vector<std::string>{"mine"});
    // AO= keeps a date (2026-03-01, one day before the DEFINE's base 24167) and an observation
    // number side by side, and option 4 records their kinds in the same order.
    EXPECT_EQ(doubles(option(show, 3)), (std::vector<double>{24166, 12}));
    EXPECT_EQ(doubles(option(show, 4)), (std::vector<double>{8, 4}));
    // A datetime is a day count times 86400 plus seconds: 10:00:00 adds 36000.
    EXPECT_EQ(doubles(option(show, 5)), std::vector<double>{24107 * 86400.0 + 36000});
    EXPECT_EQ(doubles(option(show, 6)), std::vector<double>{10});
}

TEST_F(EventGrammarTest, DatekeyStatements) {
    const auto nodes = build(
        "PROC DATEKEY LOCALE=fr STRICT;\n"
        "  DATA IN=dk.days OUT=names NAMESONLY NOPREDEFINED DROPDEFAULTS;\n"
        "  DUMMY OUT=calendar;\n"
        "  PERIODS OUT=periods;\n"
        "  DEFINE closing DATES=(100 TO 110 BY 5) LOCALE=fr;\n"
        "  KEY noel FROM=CHRISTMAS;\n"
        "  SELECT noel;\n"
        "  COMBINE days (closing noel);\n"
        "  GROUP all (closing noel);\n"
        "  LIST OUT=listed SUMMARY=total;\n");
    const char* keywords[] = {"DATEKEYDS", "DATEKEYDA", "DATEKEYCA", "DATEKEYP", "DATEKEYDE",
                              "DATEKEYK",  "DATEKEYS",  "DATEKEYCO", "DATEKEYG", "DATEKEYLI"};
    // Unlike PROC EVENT, the PROC DATEKEY line gives a node of its own, DATEKEYDS, holding LOCALE=
    // and its flag.
    ASSERT_EQ(nodes.size(), std::size(keywords));
    for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(keyword(nodes[i]), keywords[i]);
    EXPECT_EQ(flags1(nodes[0]), 0x40);
    EXPECT_EQ(text(nodes[0], 11), "fr");
    // DATA with IN, OUT, NAMESONLY, NOPREDEFINED and DROPDEFAULTS sets five bits, 0x40 down to
    // 0x04.
    EXPECT_EQ(flags1(nodes[1]), 0x40 | 0x20 | 0x10 | 0x08 | 0x04);
    EXPECT_EQ(flags1(nodes[2]), 0x20);
    // DUMMY without SUMMARY= leaves option 3 unset; LIST with SUMMARY=total sets it.
    EXPECT_FALSE(present(nodes[2], 3));
    EXPECT_EQ(flags1(nodes[3]), 0x20);
    EXPECT_TRUE(present(nodes[3], 2));
    // 100 TO 110 BY 5 steps to 100, 105 and 110, inclusive of the end.
    EXPECT_EQ(doubles(option(nodes[4], 2)), (std::vector<double>{100, 105, 110}));
    EXPECT_EQ(text(nodes[4], 17), "fr");
    EXPECT_EQ(flags1(nodes[9]), 0x20);
    EXPECT_TRUE(present(nodes[9], 3));
    // One DATES item gives step 1 plus a single step 2/3 pair; its token kind is 4 because the
    // values are observation numbers.
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[1].kind, 4);
}

TEST_F(EventGrammarTest, RangesStepByTheirInterval) {
    const struct {
        const char* dates;
        std::vector<double> values;
        int16_t kind;
    } cases[] = {
        // The same day of every month, cut at the month's end.
        {"(2026-01-31 TO 2026-04-30 BY MONTH)", {24137, 24165, 24196, 24226}, 8},
        {"(2026-01-01 TO 2026-01-03)", {24107, 24108, 24109}, 8},
        {"(2026-01-01 TO 2026-01-01)", {24107}, 8},
        // A datetime range by a date interval steps by its datetime form.
        {"(2026-01-01T06:00:00 TO 2026-03-01T06:00:00 BY MONTH)",
         {24107 * 86400.0 + 21600, 24138 * 86400.0 + 21600, 24166 * 86400.0 + 21600}, 10},
        {"(2026-01-01T00:00:00 TO 2026-01-01T02:00:00 BY HOUR)", {24107 * 86400.0, 24107 * 86400.0 + 3600, 24107 * 86400.0 + 7200}, 10},
        {"(3 TO 6)", {3, 4, 5, 6}, 4},
        {"(1 TO 10 BY 4)", {1, 5, 9}, 4},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        // Each DATES string holds one range, so every case should record exactly three action
        // calls.
        const auto nodes = build(std::string("PROC EVENT; DEFINE x DATES=") + c.dates + ";");
        ASSERT_EQ(nodes.size(), 1u) << c.dates;
        EXPECT_EQ(doubles(option(nodes[0], 2)), c.values) << c.dates;
        ASSERT_EQ(g_calls.size(), 3u) << c.dates;
        EXPECT_EQ(g_calls[1].kind, c.kind) << c.dates;
    }
}

TEST_F(EventGrammarTest, RefusedStatementsPointAtTheirPlace) {
    // The refused member is named in capitals, as the services record members; this makes only the
    // last case's lib.nosuch fail, and only when the step is built.
    services_.refused.insert("NOSUCH");
    const struct {
        const char* job;
        const char* error;
    } cases[] = {
        {"PROC EVENT;\nDEFINE x BEFORE=-1;", "job.kal:2:10: a duration is a whole number of periods from 0 to 1000000000, not '-1'"},
        {"PROC EVENT;\nKEY x AFTER=1.5;", "job.kal:2:7: a duration is a whole number of periods from 0 to 1000000000, not '1.5'"},
        {"PROC EVENT;\nDEFINE x SHIFT=0.5;", "job.kal:2:10: a shift is a whole number of periods from -1000000000 to 1000000000, not '0.5'"},
        {"PROC EVENT;\nDEFINE x DATES=((2026-01-01 2026-01-01T00:00:00));",
         "job.kal:2:29: a date group mixes kinds: it holds dates, not '2026-01-01T00:00:00'"},
        {"PROC EVENT;\nDEFINE x DATES=(2026-01-01 TO 5);", "job.kal:2:31: a range ends with a value of another kind: '5'"},
        {"PROC EVENT;\nDEFINE x DATES=(2026-02-01 TO 2026-01-01);",
         "job.kal:2:31: a range ends before it starts: '2026-01-01'"},
        {"PROC EVENT;\nDEFINE x DATES=(2026-01-01 TO);", "job.kal:2:28: a range needs its last value after 'TO'"},
        {"PROC EVENT;\nDEFINE x DATES=(2026-01-01 TO 2026-02-01 BY);",
         "job.kal:2:42: a range needs its step after 'BY'"},
        {"PROC EVENT;\nDEFINE x DATES=(1 TO 9 BY 0.5);",
         "job.kal:2:27: a range of observation numbers steps by a whole number from 1, not '0.5'"},
        {"PROC EVENT;\nDEFINE x DATES=(0);", "job.kal:2:17: an observation number is a whole number from 1, not '0'"},
        {"PROC EVENT;\nDEFINE x DATES=(1 TO 1000001);", "job.kal:2:22: a range holds more than 1000000 values: '1000001'"},
        {"PROC EVENT;\nDEFINE x DATES=(1 TO 1000000 BY 1 5 TO 2000007 BY 2);",
         "job.kal:2:40: a range holds more than 1000000 values: '2000007'"},
        {"PROC EVENT;\nDEFINE x DATES=(mon);",
         "job.kal:2:17: a date group holds dates, datetimes or observation numbers, not 'mon'"},
        {"PROC EVENT;\nDEFINE a_name_of_thirty_three_characters;",
         "job.kal:2:8: a name has 1 to 32 letters, digits or '_', not 'a_name_of_thirty_three_characters'"},
        {"PROC EVENT;\nCOMBINE c (a b.c);", "job.kal:2:11: a name has 1 to 32 letters, digits or '_', not 'b.c' in '('"},
        {"PROC EVENT;\nCOMBINE c;", "job.kal:2:1: COMBINE needs MEMBERS"},
        {"PROC EVENT;\nGROUP g (a) PREDEFINED=SEASONAL;", "job.kal:2:13: cannot be given with MEMBERS: 'PREDEFINED'"},
        {"PROC EVENT;\nDEFINE x TYPE=SPIKE;",
         "job.kal:2:10: TYPE takes one of POINT LS RAMP TR TEMPRAMP TC LINEAR QUAD CUBIC INVERSE LOG, not 'SPIKE'"},
        {"PROC EVENT;\nDUMMY;", "job.kal:2:1: DUMMY needs OUT="},
        {"PROC EVENT;\nDEFINE x PULSE=FORTNIGHT;", "job.kal:2:10: unknown interval name: 'FORTNIGHT'"
                                               " (a custom interval needs an INTERVALDS setting, and none is given: "
                                               "OPTIONS INTERVALDS=\"(FORTNIGHT=lib.member)\"; or --intervalds)"},
        {"PROC EVENT;\nSERIES START=2026-01-01 END=2026-03-01 INTERVAL=DTDAY;",
         "job.kal:2:8: START= is a date, but the interval counts seconds: write a datetime (2026-01-01T00:00:00), not '2026-01-01'"},
        {"PROC EVENT;\nSERIES START=2026-01-01 END=2026-03-01T12:00:00 INTERVAL=DAY;",
         "job.kal:2:25: END= is a datetime, but the interval counts days: write a date (2026-03-01), not '2026-03-01T12:00:00'"},
        {"PROC EVENT;\nSERIES START=2026-01-01 END=2026-03-01 INTERVL=DAY;",
         "job.kal:2:40: unknown option of SERIES: 'INTERVL' (did you mean INTERVAL=?)"},
        {"PROC EVENT;\nSELECT CHRISTMAS NEWYEAR;",
         "job.kal:2:18: unexpected value in SELECT: 'NEWYEAR'; several names go in parentheses: (CHRISTMAS NEWYEAR)"},
        {"PROC EVENT;\nDEFINED x;", "job.kal:2:1: not a statement of PROC EVENT: 'DEFINED' (did you mean DEFINE?)"},
        {"PROC EVENT;\nPERIODS OUT=p;", "job.kal:2:1: not a statement of PROC EVENT: 'PERIODS'"},
        {"PROC DATEKEY;\nDATA NAMESONLY IN=x NOSUCH;", "job.kal:2:21: unexpected value in DATA: 'NOSUCH'"},
        {"PROC EVENT;\nSHOW AO=(2026-01-01 x);",
         "job.kal:2:6: an outlier is at a date, a datetime or an observation number from 1, not 'x' in '('"},
        {"PROC EVENT;\nDEFINE x DATES=(2026-01-01 TO 2026-02-01 BY HOUR);",
         "job.kal:2:45: a range of dates cannot step by 'HOUR'"},
        {"PROC DATEKEY;\nDEFINE x DATES=(2026-01-01 TO 2026-02-01 BY NOSUCH);",
         "job.kal:2:45: unknown interval name: 'NOSUCH' (a custom interval needs an INTERVALDS setting, and none "
         "is given: OPTIONS INTERVALDS=\"(NOSUCH=lib.member)\"; or --intervalds)"},
        // A step writes each data set once; a variable is named once in a list.
        {"PROC EVENT;\nDATA OUT=l.m;\nDUMMY OUT=l.m;", "job.kal:3:7: L.M is already an output of this step (DATA OUT= at job.kal:2:6); a step writes each data set once"},
        {"PROC DATEKEY;\nDUMMY OUT=l.d;\nPERIODS OUT=L.D;", "job.kal:3:9: L.D is already an output of this step (DUMMY OUT= at job.kal:2:7); a step writes each data set once"},
        {"PROC EVENT;\nSERIES DATA=l.s ID=date COPY=(x y X);", "job.kal:2:35: X is named twice in COPY"},
        {"PROC EVENT;\nSERIES DATA=l.s ID=date BY=(store store) COPY=store;", "job.kal:2:35: store is named twice in BY"},
        {"PROC EVENT;\nSHOW DUMMIES=(a A);", "job.kal:2:17: A is named twice in DUMMIES"},
        {"PROC DATEKEY;\nSHOW GROUPS=(DAYS MONTHS days);", "job.kal:2:26: days is named twice in GROUPS"},
        // What a name, a text and a date look like.
        {"PROC EVENT;\nDEFINE 1st DATES=2026-12-24;",
         "job.kal:2:8: not a number, date or datetime, nor a name (a name begins with a letter or '_'): '1st'"},
        {"PROC EVENT;\nDEFINE x DATES=2026-12-24 LABEL='Eve';",
         "job.kal:2:33: a text goes in double quotes: write \"Eve\", not 'Eve'"},
        {"PROC EVENT;\nDEFINE x LABEL='Eve\n;",
         "job.kal:2:16: a text goes in double quotes (\"text\"), not single ones: '''"},
        {"PROC EVENT;\nDEFINE x DATES=12/24/2026;",
         "job.kal:2:16: a date is written year-month-day, as in 2026-12-24, not '12/24/2026'"},
        {"PROC EVENT;\nDEFINE x DATES=(24/12/2026 2026-12-31);",
         "job.kal:2:17: a date is written year-month-day, as in 2026-12-24, not '24/12/2026'"},
        {"PROC EVENT;\nDEFINE x DATES=7/4/2026;",
         "job.kal:2:16: a date is written year-month-day, as in 2026-07-04, not '7/4/2026'"},
        {"PROC EVENT;\nDEFINE x DATES=2/30/2026;",
         "job.kal:2:16: a date is written year-month-day, as in 2026-12-24, not '2/30/2026'"},
        // A statement word after a statement: its ';' is missing.
        {"PROC EVENT;\nKEY CHRISTMAS\nSERIES START=2026-01-01 END=2026-02-01 INTERVAL=DAY;", "job.kal:3:1: ';' is missing after the KEY statement before 'SERIES'"},
        {"PROC EVENT;\nDEFINE x DATES=2026-01-01\nSHOW DUMMIES=x;", "job.kal:3:1: ';' is missing after the DEFINE statement before 'SHOW'"},
        {"PROC EVENT\nDEFINE x;", "job.kal:2:1: ';' is missing after the PROC EVENT statement before 'DEFINE'"},
        // Refused when the step is built.
        {"PROC EVENT;\nDATA IN=lib.nosuch;", "job.kal:2:6: cannot open lib.nosuch: no such member"},
    };
    // refused() returns "(built)" when a case is accepted, so a missed refusal shows as a message
    // mismatch rather than a crash.
    for (const auto& c : cases) EXPECT_EQ(refused(c.job), c.error) << c.job;
    // No refusal, whether at read or at build, leaves a created pool behind.
    EXPECT_EQ(host_.live_created_pools(), 0);
}

TEST_F(EventGrammarTest, DatekeyNamesAreClassifiedForTheEngine) {
    const auto nodes = build("PROC EVENT; DEFINE x DATEKEYS=(easter NewYear thanksgiving January qtr_2 Monday "
                             "hour_3 obs_4 AO01JAN2020D myown);");
    ASSERT_EQ(nodes.size(), 1u);
    // Option 15 keeps one code per DATEKEYS name, in the order written.
    const std::vector<double> codes = doubles(option(nodes[0], 15));
    ASSERT_EQ(codes.size(), 10u);
    EXPECT_GE(codes[0], 20);  // predefined holidays
    EXPECT_LE(codes[2], 44);
    EXPECT_EQ(codes[3], 1201);  // seasons whose catalogue text names them
    EXPECT_EQ(codes[4], 402);
    EXPECT_EQ(codes[5], 702);
    EXPECT_EQ(codes[6], 2403);
    // Names the catalogue cannot give back stay names for the engine.
    EXPECT_EQ(codes[7], 19);
    EXPECT_EQ(codes[8], 19);
    EXPECT_EQ(codes[9], 19);
    // Option 16 keeps, in order and in their written case, only the names coded 19, the three the
    // catalogue did not give back.
    EXPECT_EQ(name_list(nodes[0], 16), (std::vector<std::string>{"obs_4", "AO01JAN2020D", "myown"}));
}

}  // namespace
}  // namespace kalends::test
