// Definition, key, combination and group statements, and events made from
// statements compared with the same events built through the engine's own
// routines.
#include <gtest/gtest.h>

#include <string>

#include "kalends/host.h"
#include "kalends_test/dates.h"
#include "statement_fixture.h"

namespace kalends::test {
namespace {

// Each item array is pointer-plus-count, and these helpers copy it into a vector for comparison.
std::vector<double> dates_of(const EventItem* i) { return {i->dates, i->dates + i->date_count}; }
std::vector<double> kinds_of(const EventItem* i) { return {i->date_kinds, i->date_kinds + i->date_count}; }
std::vector<int64_t> groups_of(const EventItem* i) { return {i->group_sizes, i->group_sizes + i->group_count}; }
std::vector<int64_t> codes_of(const EventItem* i) { return {i->datekey_codes, i->datekey_codes + i->datekey_count}; }
// Datekey names are length-counted texts, read one by one up to datekey_count.
std::vector<std::string> datekeys_of(const EventItem* i) {
    std::vector<std::string> out;
    for (int64_t k = 0; k < i->datekey_count; ++k)
        out.emplace_back(i->datekey_names[k].text, static_cast<size_t>(i->datekey_names[k].length));
    return out;
}
std::string label_of(const EventItem* i) { return {i->label_text, static_cast<size_t>(i->label_length)}; }

// One row: the date groups given to the statement, then the flat dates and group sizes expected
// after parsing.
struct GroupCase {
    const char* what;
    std::vector<DateGroup> groups;
    std::vector<double> dates;
    std::vector<int64_t> sizes;
};

// A group of three or more dates stays a group when it is regular; an
// irregular one keeps every date as a single date.
TEST_F(StatementTest, DateGroupsAreRegularised) {
    const double d = day(2021, 3, 1);
    // Traced from the rows: gaps of 10 and 10 are equal, giving one group of 3. Gaps of 4 and 1
    // split into three singles. Two dates stay a group of 2 even when irregular. Gaps of 40, 1 and
    // 1 give four singles. Only the irregular middle group splits, so the result is five singles.
    const GroupCase cases[] = {
        {"1, 5, 6: irregular", {{{d + 1, 8}, {d + 5, 8}, {d + 6, 8}}}, {d + 1, d + 5, d + 6}, {1, 1, 1}},
        {"10, 20, 30: regular", {{{d + 10, 8}, {d + 20, 8}, {d + 30, 8}}}, {d + 10, d + 20, d + 30}, {3}},
        {"two dates are kept", {{{d + 1, 8}, {d + 9, 8}}}, {d + 1, d + 9}, {2}},
        {"observations", {{{1, 4}, {5, 4}, {6, 4}}}, {1, 5, 6}, {1, 1, 1}},
        {"four dates", {{{d, 8}, {d + 40, 8}, {d + 41, 8}, {d + 42, 8}}}, {d, d + 40, d + 41, d + 42}, {1, 1, 1, 1}},
        {"second group", {{{d, 8}}, {{d + 1, 8}, {d + 5, 8}, {d + 6, 8}}, {{d + 9, 8}}},
         {d, d + 1, d + 5, d + 6, d + 9}, {1, 1, 1, 1, 1}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each row leaves one statement, so item "E" is that row's event.
        tree_.emplace();
        statement("EVENTDE").names(kOptName, {"E"}).dates(c.groups, ZTSEVCustom);
        EventList* l = parse_events();
        const EventItem* e = item(l, "E");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(dates_of(e), c.dates);
        EXPECT_EQ(groups_of(e), c.sizes);
        // Every date keeps a kind of its own, so there is one kind per date.
        EXPECT_EQ(kinds_of(e).size(), c.dates.size());
    }
}

// Datekeys by code: the catalogue's text, user names in order; in an event
// definition an n-th weekday name takes its own code, and an outlier name
// stands for its date, added as a group of its own.
TEST_F(StatementTest, DatekeysOfADefinition) {
    // The code-19 entries take the user names in order. Code 24 reads as CHRISTMAS, "myEvent" is
    // upper-cased, and X1W2JANYR takes a code of 9000 or more. The outlier name leaves the
    // datekeys and becomes the date 1 January 2000.
    statement("EVENTDE").names(kOptName, {"E"}).numbers(kOptDatekeyCodes, {24, 19, 19, 19, 402})
        .names(kOptDatekeyNames, {"myEvent", "ao01jan2000d", "X1W2JANYR"});
    EventList* l = parse_events();
    const EventItem* e = item(l, "E");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(datekeys_of(e), (std::vector<std::string>{"CHRISTMAS", "MYEVENT", "X1W2JANYR", "SECONDQUARTER"}));
    const std::vector<int64_t> codes = codes_of(e);
    ASSERT_EQ(codes.size(), 4u);
    EXPECT_EQ(codes[0], 24);
    EXPECT_EQ(codes[1], 19);
    EXPECT_GE(codes[2], 9000);
    EXPECT_EQ(codes[3], 402);
    // The outlier's date is the event's only date, in a group of its own, with the date kind.
    ASSERT_EQ(e->date_count, 1);
    EXPECT_EQ(e->dates[0], day(2000, 1, 1));
    EXPECT_EQ(kinds_of(e), std::vector<double>{kEvKindDate * kEvKindScale});
    EXPECT_EQ(groups_of(e), std::vector<int64_t>{1});
}

TEST_F(StatementTest, ADefinitionWithoutDatesOrDatekeysIsDropped) {
    // Empty has neither dates nor datekeys, so it is dropped with message 308 and adds no dummy
    // column.
    statement("EVENTDE").names(kOptName, {"Empty"});
    statement("EVENTDE").names(kOptName, {"Kept"}).dates({{{2, kEvKindObs}}}, ZTSEVCustom);
    EventList* l = parse_events();
    EXPECT_EQ(names(l), std::vector<std::string>{"Kept"});
    EXPECT_EQ(l->item_count, 1);
    EXPECT_EQ(l->dummy_count, 1);
    EXPECT_EQ(texts(883, 308), std::vector<std::string>{"WARNING: The event Empty has no dates and no datekeys and is ignored."});
}

// Every qualifier of a statement, against the same event built with the
// engine's builders and qualifier setters: after finishing both lists the
// items agree.
TEST_F(StatementTest, StatementEventsEqualEngineEvents) {
    const double d = day(2022, 5, 2);
    // Both flag sets are switched on so that every option below is read.
    statement("EVENTDE").flags1(kStmtInput).flags2(kStmtBefore | kStmtAfter | kStmtRule)
        .names(kOptName, {"Sale"})
        .dates({{{d, 8}, {d + 7, 8}, {d + 14, 8}}, {{d + 60, 8}}}, ZTSEVCustom)
        .numbers(kOptDatekeyCodes, {24})
        .number(kOptType, kEvTypeTc).number(kOptValue, 2.5).number(kOptTcParm, 0.25)
        .number(kOptBefore, 2).number(kOptSlopeBefore, kEvSlopeDecay)
        .number(kOptAfter, 3).number(kOptSlopeAfter, kEvSlopeGrowth)
        .number(kOptShift, -1).number(kOptRule, kEvRuleMax)
        .interval(kOptPulse, interval("WEEK")).interval(kOptPeriod, interval("YEAR"))
        .text(kOptLabel, "Spring sale").text(kOptLocale, "en_GB");
    statement("EVENTDE").names(kOptName, {"Plain"}).dates({{{d, 8}}}, ZTSEVCustom);
    EventList* from_statements = parse_events();
    ZTSEVCreateEvents(from_statements, nullptr);

    // The same two events are built directly through the engine's builders, in a separate list.
    EventList* built = list();
    const double first[] = {d, d + 7, d + 14};
    const double second[] = {d + 60};
    ZTSEVInitSimpleEvent(built, nullptr, "Sale", first, 3, kEvKindDate, datekey("CHRISTMAS"), 0);
    ZTSEVAddDatesToEvent(built, nullptr, "Sale", second, 1, kEvKindDate, 2);
    const std::pair<int32_t, double> qualifiers[] = {
        {kEvQualType, kEvTypeTc}, {kEvQualValue, 2.5}, {kEvQualTcParm, 0.25}, {kEvQualBefore, 2},
        {kEvQualSlopeBefore, kEvSlopeDecay}, {kEvQualAfter, 3}, {kEvQualSlopeAfter, kEvSlopeGrowth},
        {kEvQualShift, -1}, {kEvQualRule, kEvRuleMax}, {kEvQualPulse, interval("WEEK").code},
        {kEvQualPeriod, interval("YEAR").code}};
    // Each qualifier setter returns 0 on success.
    for (const auto& [code, value] : qualifiers) EXPECT_EQ(ZTSEVSetQualifier(built, "Sale", code, value), 0);
    ZTSEVInitSimpleEvent(built, nullptr, "Plain", &d, 1, kEvKindDate, datekey(""), 0);
    ZTSEVCreateEvents(built, nullptr);

    for (const char* name : {"Sale", "Plain"}) {
        SCOPED_TRACE(name);
        const EventItem* a = item(from_statements, name);
        const EventItem* b = item(built, name);
        ASSERT_TRUE(a != nullptr && b != nullptr);
        EXPECT_EQ(a->event_class, b->event_class);
        EXPECT_EQ(dates_of(a), dates_of(b));
        EXPECT_EQ(kinds_of(a), kinds_of(b));
        EXPECT_EQ(groups_of(a), groups_of(b));
        EXPECT_EQ(codes_of(a), codes_of(b));
        EXPECT_EQ(datekeys_of(a), datekeys_of(b));
        kalends::test::expect_same_qualifiers(a->effective, b->effective);
    }
    const EventItem* sale = item(from_statements, "Sale");
    // Once the list is finished, the given before of 2 and after of 3 come out as 3 and 4.
    EXPECT_EQ(sale->effective.before, 3);
    EXPECT_EQ(sale->effective.after, 4);
    EXPECT_EQ(label_of(sale), "Spring sale");
    EXPECT_EQ(std::string(sale->locale, static_cast<size_t>(sale->locale_length)), "en_GB");
    // An event without a label is given "Dummy variable for" followed by its name.
    EXPECT_EQ(label_of(item(built, "Sale")), "Dummy variable for Sale");
    EXPECT_EQ(label_of(item(from_statements, "Plain")), "Dummy variable for Plain");
}

// Options that the statement's flags do not switch on are not read.
TEST_F(StatementTest, FlagsSelectTheOptionsRead) {
    // No flags are set, so the type, durations, rule and slope are all left unread and their given
    // flags stay 0.
    statement("EVENTDE").names(kOptName, {"E"}).dates({{{2, kEvKindObs}}}, ZTSEVCustom)
        .number(kOptType, kEvTypeLs).number(kOptBefore, 4).number(kOptAfter, 5).number(kOptRule, kEvRuleMin)
        .number(kOptSlopeBefore, kEvSlopeDecay);
    const EventItem* e = item(parse_events(), "E");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->given.type_flag, 0);
    EXPECT_EQ(e->given.duration_flag, 0);
    EXPECT_EQ(e->given.slope_flag, 0);
    EXPECT_EQ(e->given.rule_flag, 0);
}

// Texts too long are cut with message 208/176, which prints them within
// their lengths.
TEST_F(StatementTest, LongLabelsAndLocalesAreCut) {
    const std::string label(300, 'L');
    // The locale is 40 characters: 32 'x' and then "OVERFLOW".
    const std::string locale = std::string(32, 'x') + "OVERFLOW";
    statement("EVENTDE").names(kOptName, {"E"}).dates({{{2, kEvKindObs}}}, ZTSEVCustom)
        .text(kOptLabel, label).text(kOptLocale, locale);
    EventList* l = parse_events();
    ZTSEVCreateEvents(l, nullptr);
    const EventItem* e = item(l, "E");
    ASSERT_NE(e, nullptr);
    // The label is cut from 300 to 256 characters, and the locale from 40 to 32 in both the given
    // and the effective copies.
    EXPECT_EQ(label_of(e), std::string(256, 'L'));
    EXPECT_EQ(e->given.locale_length, 32);
    EXPECT_EQ(e->locale_length, 32);
    EXPECT_EQ(std::string(e->locale, 32), std::string(32, 'x'));
    EXPECT_EQ(std::string(e->given.locale, 32), std::string(32, 'x'));
    const std::vector<std::string> cut = texts(208, 176);
    ASSERT_EQ(cut.size(), 2u);
    // The message quotes the first 20 characters, then shows the label as 77 characters plus
    // "...". The locale is shown at its full 32 characters.
    EXPECT_EQ(cut[0], "WARNING: The label beginning \"" + std::string(20, 'L') +
                          "\" is too long and has been cut to \"" + std::string(77, 'L') + "...\".");
    EXPECT_EQ(cut[1], "WARNING: The locale beginning \"" + std::string(20, 'x') +
                          "\" is too long and has been cut to \"" + std::string(32, 'x') + "\".");
}

// A negative duration ends the step; the anchor names the statement at
// fault, so the host can point at its line.
TEST_F(StatementTest, NegativeDurationEndsTheStepAtItsStatement) {
    // A before of 0 is accepted; only the negative after of the second statement ends the step.
    statement("EVENTDE").names(kOptName, {"Good"}).dates({{{2, kEvKindObs}}}, ZTSEVCustom)
        .flags2(kStmtBefore).number(kOptBefore, 0);
    auto bad = statement("EVENTK").names(kOptName, {"christmas"}).flags2(kStmtAfter).number(kOptAfter, -2);
    // This runs in the death test's child. The log is echoed to stderr, and the exit handler
    // prints the statement the anchor is on, so the expected output can name it.
    const auto run = [&] {
        host_.set_log_echo(stderr);
        host_.set_exit_handler([&](int32_t code) {
            const ParseAnchor* a = tree().anchor();
            std::fprintf(stderr, "ended %d at %s %s\n", code, a->current->keyword,
                         a->current == bad.node() ? "(the statement)" : "(another)");
        });
        parse_events();
        std::fprintf(stderr, "went on\n");
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(host::StandIn::kExitStatus),
                "christmas is given a negative duration after its dates(.|\n)*ended 3000 at EVENTK \\(the statement\\)");
}

// Key statements: a copy of an existing event under a new name, an update in
// place, a keyword event, an unknown key and a key that makes no event.
TEST_F(StatementTest, KeyStatements) {
    statement("EVENTDE").names(kOptName, {"E"}).dates({{{2, kEvKindObs}}}, ZTSEVCustom).number(kOptValue, 4);
    // F copies the dates and class of E, matched regardless of case, and takes its own value of 9.
    statement("EVENTK").names(kOptName, {"F"}).names(kOptSecond, {"e"}).number(kOptValue, 9);
    statement("EVENTDE").names(kOptName, {"G"}).dates({{{3, kEvKindObs}}}, ZTSEVCustom);
    // With no second name, the key g updates G in place with value 7, and the item keeps the name
    // G.
    statement("EVENTK").names(kOptName, {"g"}).number(kOptValue, 7);
    statement("EVENTDE").names(kOptName, {"H"}).dates({{{3, kEvKindObs}}}, ZTSEVCustom);
    // H is replaced by h: the list holds h and no H, and the item count stays at 5.
    statement("EVENTK").names(kOptName, {"h"}).names(kOptSecond, {"H"});
    statement("EVENTK").names(kOptName, {"Xmas"}).names(kOptSecond, {"christmas"}).text(kOptLabel, "Holiday");
    statement("EVENTK").names(kOptName, {"What"}).names(kOptSecond, {"NOSUCHKEY"});
    statement("EVENTK").names(kOptName, {"S"}).names(kOptSecond, {"SEASONAL"});
    EventList* l = parse_events();
    EXPECT_EQ(names(l), (std::vector<std::string>{"E", "F", "G", "h", "Xmas"}));
    EXPECT_EQ(item(l, "E")->given.value, 4);
    const EventItem* f = item(l, "F");
    EXPECT_EQ(f->given.value, 9);
    EXPECT_EQ(dates_of(f), std::vector<double>{2});
    EXPECT_EQ(f->event_class, kEvClassSimple);
    EXPECT_EQ(item(l, "G")->given.value, 7);
    EXPECT_EQ(name(item(l, "G")), "G");
    const EventItem* x = item(l, "Xmas");
    EXPECT_EQ(datekeys_of(x), std::vector<std::string>{"CHRISTMAS"});
    // The label "Holiday" on the keyword event gives a given label length of 7.
    EXPECT_EQ(x->given.label_length, 7);
    EXPECT_EQ(l->item_count, 5);
    EXPECT_EQ(l->dummy_count, 5);
    EXPECT_EQ(texts(883, 302), std::vector<std::string>{"WARNING: NOSUCHKEY is not a recognised event keyword."});
}

// Combinations: members in order, unknown members reported, the rule; a
// combination that lists itself leaves nothing.
TEST_F(StatementTest, CombinationStatements) {
    statement("EVENTDE").names(kOptName, {"A"}).dates({{{2, kEvKindObs}}}, ZTSEVCustom);
    // kStmtRule makes the rule be read. NOPE is reported with 304 and dropped, and LINEAR is added
    // to the list as an item of its own.
    statement("EVENTC").flags2(kStmtRule).names(kOptName, {"C1"}).names(kOptSecond, {"A", "NOPE", "LINEAR"})
        .number(kOptRule, kEvRuleMult).text(kOptLabel, "both");
    // c2 names C2 regardless of case, so it is reported with 306 and no item is made.
    statement("EVENTC").names(kOptName, {"C2"}).names(kOptSecond, {"A", "c2"});
    EventList* l = parse_events();
    EXPECT_EQ(names(l), (std::vector<std::string>{"A", "C1", "LINEAR"}));
    const EventItem* c = item(l, "C1");
    EXPECT_EQ(c->event_class, kEvClassComb);
    EXPECT_EQ(names(c->members), (std::vector<std::string>{"A", "LINEAR"}));
    EXPECT_EQ(c->given.rule, kEvRuleMult);
    EXPECT_EQ(texts(883, 304), std::vector<std::string>{"WARNING: The event NOPE is not defined."});
    EXPECT_EQ(texts(883, 306), std::vector<std::string>{"WARNING: The combination c2 lists itself as a member."});
    // Three dummy columns, one for each of the three items A, C1 and LINEAR.
    EXPECT_EQ(l->dummy_count, 3);
}

TEST_F(StatementTest, CombinationRoutineResults) {
    EventList* l = list();
    auto self = statement("EVENTC").names(kOptName, {"C"}).names(kOptSecond, {"C"});
    auto unknown = statement("EVENTC").names(kOptName, {"D"}).names(kOptSecond, {"NOPE"});
    auto empty = statement("EVENTC").names(kOptName, {"E"});
    // Called directly: a self-listing combination gives kEvNamesItself and makes no item. An
    // unknown member gives kEvNotFound, yet D is still added. A null list gives kEvNoList.
    EXPECT_EQ(ZTSEVGetEventComb(self.node(), l, nullptr, nullptr), kEvNamesItself);
    EXPECT_EQ(ZTSEVGetEventComb(unknown.node(), l, nullptr, nullptr), kEvNotFound);
    EXPECT_EQ(ZTSEVGetEventComb(empty.node(), l, nullptr, nullptr), kEvOk);
    EXPECT_EQ(ZTSEVGetEventComb(empty.node(), nullptr, nullptr, nullptr), kEvNoList);
    EXPECT_EQ(names(l), (std::vector<std::string>{"D", "E"}));
}

// Groups: listed members, a predefined group by name or by the group's own
// name, an unknown group name, a group that lists itself.
TEST_F(StatementTest, GroupStatements) {
    statement("EVENTDE").names(kOptName, {"A"}).dates({{{2, kEvKindObs}}}, ZTSEVCustom);
    // An unknown member of a group is reported with the keyword message 302, where a combination
    // uses 304. QUAD is added as an item.
    statement("EVENTG").flags1(kStmtInput).names(kOptName, {"Listed"}).names(kOptSecond, {"A", "NOPE", "QUAD"});
    // quadtrend expands to LINEAR and QUAD; QUAD is already present, so only LINEAR is added after
    // Trends.
    statement("EVENTG").flags1(kStmtOutput).names(kOptName, {"Trends"}).names(kOptSecond, {"quadtrend"});
    // A group named after a predefined group, with no members, becomes a predefined complex item
    // with SEASONAL as its member.
    statement("EVENTG").names(kOptName, {"seasonal"});
    // An unknown group name keeps G as an item but gives it no members, with message 303.
    statement("EVENTG").names(kOptName, {"G"}).flags1(kStmtOutput).names(kOptSecond, {"NOSUCHGROUP"});
    // SELF names the group Self regardless of case, so message 307 is given and no Self item is
    // made.
    statement("EVENTG").flags1(kStmtInput).names(kOptName, {"Self"}).names(kOptSecond, {"A", "SELF"});
    EventList* l = parse_events();
    EXPECT_EQ(names(l), (std::vector<std::string>{"A", "Listed", "QUAD", "Trends", "LINEAR", "seasonal", "G"}));
    const EventItem* listed = item(l, "Listed");
    EXPECT_EQ(listed->event_class, kEvClassComplex);
    EXPECT_EQ(names(listed->members), (std::vector<std::string>{"A", "QUAD"}));
    EXPECT_EQ(names(item(l, "Trends")->members), (std::vector<std::string>{"LINEAR", "QUAD"}));
    const EventItem* seasonal = item(l, "seasonal");
    EXPECT_EQ(seasonal->event_class, kEvClassPredefComp);
    EXPECT_EQ(names(seasonal->members), std::vector<std::string>{"SEASONAL"});
    EXPECT_EQ(item(l, "G")->members, nullptr);
    EXPECT_EQ(texts(883, 302), std::vector<std::string>{"WARNING: NOPE is not a recognised event keyword."});
    EXPECT_EQ(texts(883, 303), std::vector<std::string>{"WARNING: The group NOSUCHGROUP is not recognised."});
    EXPECT_EQ(texts(883, 307), std::vector<std::string>{"WARNING: The group SELF lists itself as a member."});
    // Three items have columns: A, QUAD and LINEAR.
    EXPECT_EQ(l->dummy_count, 3);
    // Seven items in all, while only three of them have dummy columns.
    EXPECT_EQ(l->item_count, 7);
}

}  // namespace
}  // namespace kalends::test
