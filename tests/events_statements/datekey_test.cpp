// The DATEKEY walk: the procedure's locale and the definitions and keys of
// other locales, data, dummy and periods statements, and the handlers shared
// with the EVENT walk.
#include <gtest/gtest.h>

#include "kalends/datasets_abi.h"
#include "statement_fixture.h"

namespace kalends::test {
namespace {

using Datekeys = StatementTest;

// Labels are length-counted text, so the string is built from the pointer and the length.
std::string label_of(const DataSetNode* n) { return {n->label.text, static_cast<size_t>(n->label.length)}; }

// The list's locale comes from the last DATEKEYDS statement ("FR"). Definitions and keys of
// another locale ("EN", "en_US") are left out. A case-different locale ("fr", "Fr"), no locale,
// and "." are all kept.
TEST_F(Datekeys, DefinitionsAndKeysOfAnotherLocaleAreLeftOut) {
    statement("DATEKEYDS").text(kOptLabel, "en").flags1(kStmtInput);
    statement("DATEKEYDE").names(kOptName, {"inFR"}).dates({{{1, 4}}}, ZTSEVCustom).text(kOptLocale, "FR");
    statement("DATEKEYDS").text(kOptLabel, "FR");
    statement("DATEKEYDE").names(kOptName, {"inEN"}).dates({{{1, 4}}}, ZTSEVCustom).text(kOptLocale, "EN");
    statement("DATEKEYDE").names(kOptName, {"frLower"}).dates({{{2, 4}}}, ZTSEVCustom).text(kOptLocale, "fr");
    statement("DATEKEYDE").names(kOptName, {"anywhere"}).dates({{{3, 4}}}, ZTSEVCustom);
    statement("DATEKEYDE").names(kOptName, {"dot"}).dates({{{4, 4}}}, ZTSEVCustom).text(kOptLocale, ".");
    statement("DATEKEYK").names(kOptName, {"keyEN"}).names(kOptSecond, {"christmas"}).text(kOptLocale, "en_US");
    statement("DATEKEYK").names(kOptName, {"keyFR"}).names(kOptSecond, {"christmas"}).text(kOptLocale, "Fr");
    EventList* l = parse_datekeys();
    EXPECT_EQ(l->kind, kEvListDatekeys);
    EXPECT_EQ(l->locale_given, 1);
    EXPECT_EQ(std::string(l->locale, static_cast<size_t>(l->locale_length)), "FR");
    EXPECT_EQ(l->strict_locale, 0);  // the later DS statement holds
    EXPECT_EQ(names(l), (std::vector<std::string>{"inFR", "frLower", "anywhere", "dot", "keyFR"}));
    for (const EventItem* i = l->first; i != nullptr; i = i->next) EXPECT_EQ(i->event_class, kEvClassDatekey);
    // The item keeps the locale as written, in its own case.
    EXPECT_EQ(std::string(item(l, "frLower")->locale, 2), "fr");
}

// With no DATEKEYDS statement, locale_given stays 0 and no definition is filtered out.
TEST_F(Datekeys, AListWithoutALocaleTakesEveryDefinition) {
    statement("DATEKEYDE").names(kOptName, {"inEN"}).dates({{{1, 4}}}, ZTSEVCustom).text(kOptLocale, "EN");
    statement("DATEKEYDE").names(kOptName, {"inFR"}).dates({{{1, 4}}}, ZTSEVCustom).text(kOptLocale, "FR");
    EventList* l = parse_datekeys();
    EXPECT_EQ(names(l), (std::vector<std::string>{"inEN", "inFR"}));
    EXPECT_EQ(l->locale_given, 0);
}

// One row: the list's locale, the statement's locale, and the result expected from
// ZTSEVGetLocaleFld.
struct LocaleCase {
    const char* list;  // null: none
    const char* statement;
    int32_t result;
};

TEST_F(Datekeys, LocaleCheck) {
    // Traced: with no statement locale the result is kLocaleNone, and with "." it is kLocaleDot.
    // No list locale, or a list locale of ".", agrees with "EN". "fr" agrees with "FR" regardless
    // of case. "FRA" and "EN" differ, so they give kLocaleOther.
    const LocaleCase cases[] = {
        {"FR", nullptr, kLocaleNone}, {"FR", ".", kLocaleDot},      {nullptr, "EN", kLocaleAgrees},
        {".", "EN", kLocaleAgrees},   {"FR", "fr", kLocaleAgrees},  {"FR", "FRA", kLocaleOther},
        {"FR", "EN", kLocaleOther},
    };
    EventList* l = datekey_list();
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(std::string(c.list ? c.list : "-") + " " + (c.statement ? c.statement : "-"));
        // The list locale is a blank-padded buffer with a separate length, filled here the way a
        // DATEKEYDS statement would leave it.
        l->locale_length = static_cast<int16_t>(c.list ? std::strlen(c.list) : 0);
        std::memset(l->locale, ' ', sizeof l->locale);
        if (c.list) std::memcpy(l->locale, c.list, std::strlen(c.list));
        auto s = statement("DATEKEYDE");
        if (c.statement) s.text(kOptLocale, c.statement);
        LocaleField f{};
        // The statement's locale text is copied into f even when the result is kLocaleOther.
        EXPECT_EQ(ZTSEVGetLocaleFld(&s.option(kOptLocale), &f, l), c.result);
        if (c.statement) {
            EXPECT_EQ(std::string(f.text, static_cast<size_t>(f.length)), c.statement);
        }
    }
    // A locale longer than 32 is cut with 208/176 and compared cut.
    auto s = statement("DATEKEYDE").text(kOptLocale, std::string(40, 'q'));
    LocaleField f{};
    // With a null list the result is kLocaleAgrees, and the 40-character text is cut to 32 with a
    // single 208/176 message.
    EXPECT_EQ(ZTSEVGetLocaleFld(&s.option(kOptLocale), &f, nullptr), kLocaleAgrees);
    EXPECT_EQ(f.length, 32);
    EXPECT_EQ(texts(208, 176).size(), 1u);
}

// A definition of another locale is left out before its locale is reported;
// one of this locale reports its long locale once.
TEST_F(Datekeys, ALongLocaleIsReportedOnce) {
    // There is no DATEKEYDS statement, so the definition is kept and its 40-character locale is
    // cut to 32. The cut is reported only once across the whole walk.
    statement("DATEKEYDE").names(kOptName, {"E"}).dates({{{1, 4}}}, ZTSEVCustom).text(kOptLocale, std::string(40, 'q'));
    EventList* l = parse_datekeys();
    EXPECT_EQ(item(l, "E")->locale_length, 32);
    EXPECT_EQ(texts(208, 176).size(), 1u);
}

// One row: the DATEKEYDA flags, the host's EVENTDS setting (null leaves it unset), and the flags
// expected on the output node.
struct DataFlagsCase {
    uint8_t flags;
    const char* eventds;  // null: unset
    uint32_t names_only, predefined, drop;
};

TEST_F(Datekeys, DataStatementFlags) {
    // Traced from the rows: names_only follows kStmtNamesOnly. kStmtDropDefaults sets both
    // predefined and drop, and kStmtNoPredefined clears predefined. Without either flag,
    // "(DEFAULTS)" in EVENTDS gives predefined 1 and "(NODEFAULTS)" gives 0.
    const DataFlagsCase cases[] = {
        {kStmtOutput | kStmtNamesOnly | kStmtNoPredefined, nullptr, 1, 0, 0},
        {kStmtOutput | kStmtNamesOnly | kStmtDropDefaults, nullptr, 1, 1, 1},
        {kStmtOutput | kStmtNoPredefined, nullptr, 0, 0, 0},
        {kStmtOutput | kStmtNamesOnly, "(NODEFAULTS)", 1, 0, 0},
        {kStmtOutput | kStmtNamesOnly, "(DEFAULTS)", 1, 1, 0},
    };
    for (const DataFlagsCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        // A fresh tree for each row keeps exactly one DATEKEYDA statement, so the chain holds a
        // single node.
        tree_.emplace();
        host_.set_eventds(c.eventds ? std::optional<std::string>(c.eventds) : std::nullopt);
        statement("DATEKEYDA").flags1(c.flags);
        EventList* l = parse_datekeys();
        EXPECT_EQ(l->data_seen, 1);
        EXPECT_EQ(l->data_output_wanted, 1);
        const DataSetNode* n = l->data_output_chain;
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->next, nullptr);
        EXPECT_EQ(n->flavour, 2u);
        EXPECT_EQ(n->names_only, c.names_only);
        EXPECT_EQ(n->predefined_datekeys, c.predefined);
        EXPECT_EQ(n->drop_default_columns, c.drop);
        EXPECT_EQ(label_of(n), "Datekey definitions");
    }
}

TEST_F(Datekeys, DummyAndPeriodsStatements) {
    // DATEKEYCA with output and DATEKEYLI with input set the output and input wishes of the dummy
    // data.
    statement("DATEKEYCA").flags1(kStmtOutput).text(kOptValue, "ANY");
    statement("DATEKEYLI").flags1(kStmtInput);
    // Two periods statements still leave a single node in periods_chain.
    statement("DATEKEYP").flags1(kStmtOutput);
    statement("DATEKEYP");
    EventList* l = parse_datekeys();
    EXPECT_EQ(l->dummy_seen, 1);
    EXPECT_EQ(l->dummy_output_wanted, 1);
    EXPECT_EQ(l->dummy_input_wanted, 1);
    ASSERT_NE(l->dummy_output_chain, nullptr);
    EXPECT_EQ(l->dummy_output_chain->flavour, 2u);
    EXPECT_EQ(l->dummy_output_chain->summary, 1u);
    EXPECT_EQ(label_of(l->dummy_output_chain), "Datekey dummy variables");
    EXPECT_EQ(l->periods_seen, 1);
    EXPECT_EQ(l->periods_output_wanted, 1);
    ASSERT_NE(l->periods_chain, nullptr);
    EXPECT_EQ(l->periods_chain->next, nullptr);
    EXPECT_EQ(label_of(l->periods_chain), "Datekey periods");
    // The output node maker of the DATEKEY front end knows three kinds.
    uint8_t flags = kStmtNamesOnly;
    // After output nodes of kinds 4 and 3 are asked for, the periods chain gains a second node.
    ZTSDKGetOutputDsn(l, nullptr, &flags, 4, nullptr);
    ZTSDKGetOutputDsn(l, nullptr, &flags, 3, nullptr);
    EXPECT_NE(l->periods_chain->next, nullptr);
}

// Keys: keyword events become datekeys, no companion list is asked, an
// unknown key is reported with 602, SEASONAL is passed over.
TEST_F(Datekeys, KeyStatements) {
    statement("DATEKEYDE").names(kOptName, {"Base"}).dates({{{1, 4}}}, ZTSEVCustom);
    // The key names "base", which matches Base regardless of case; Copy keeps its own value of 3.
    statement("DATEKEYK").names(kOptName, {"Copy"}).names(kOptSecond, {"base"}).number(kOptValue, 3);
    statement("DATEKEYK").names(kOptName, {"Xmas"}).names(kOptSecond, {"CHRISTMAS"});
    statement("DATEKEYK").names(kOptName, {"Nope"}).names(kOptSecond, {"NOSUCHKEY"});
    // SEASONAL makes no item and no message; only NOSUCHKEY is reported.
    statement("DATEKEYK").names(kOptName, {"S"}).names(kOptSecond, {"SEASONAL"});
    EventList* l = parse_datekeys();
    EXPECT_EQ(names(l), (std::vector<std::string>{"Base", "Copy", "Xmas"}));
    EXPECT_EQ(item(l, "Copy")->event_class, kEvClassDatekey);
    EXPECT_EQ(item(l, "Copy")->given.value, 3);
    EXPECT_EQ(item(l, "Xmas")->event_class, kEvClassDatekey);
    // Three dummy columns: Base, Copy and Xmas.
    EXPECT_EQ(l->dummy_count, 3);
    EXPECT_EQ(texts(883, 602),
              std::vector<std::string>{"WARNING: NOSUCHKEY, named as a datekey, is no predefined holiday, season or datekey "
                                       "(of the EVENTDS data sets or of its own DATEKEY step; never an event), so it is left out."});
}

// Definitions: user datekeys keep code 19 (no outlier or n-th weekday
// recognition), so finishing drops one that names no item; no dates and no
// datekeys gives 608.
TEST_F(Datekeys, DefinitionStatements) {
    // In the DATEKEY procedure a code-19 name like AO01JAN2000D stays a datekey name, with no
    // outlier date made from it.
    statement("DATEKEYDE").names(kOptName, {"Out"}).numbers(kOptDatekeyCodes, {19}).names(kOptDatekeyNames, {"AO01JAN2000D"});
    statement("DATEKEYDE").names(kOptName, {"Empty"});
    EventList* l = parse_datekeys();
    const EventItem* out = item(l, "Out");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->datekey_codes[0], 19);
    EXPECT_EQ(texts(883, 608), std::vector<std::string>{"WARNING: The datekey Empty has no dates and no datekeys and is ignored."});
    // Finishing drops Out because its user datekey names no item, which leaves zero items and one
    // 602 message.
    ZTSEVCreateEvents(l, nullptr);
    EXPECT_EQ(l->item_count, 0);
    EXPECT_EQ(texts(883, 602).size(), 1u);
}

// Selections, combinations (CO) and groups (G) of the DATEKEY procedure;
// statements of the EVENT procedure and other letters are passed over.
TEST_F(Datekeys, SharedHandlers) {
    // Only the DE, CO and G statements make items. DATEKEYC, the DATEKEYS selection and EVENTDE do
    // not.
    statement("DATEKEYDE").names(kOptName, {"A"}).dates({{{1, 4}}}, ZTSEVCustom);
    statement("DATEKEYCO").names(kOptName, {"C"}).names(kOptSecond, {"A"});
    statement("DATEKEYC").names(kOptName, {"NOTCO"}).names(kOptSecond, {"A"});
    statement("DATEKEYG").flags1(kStmtInput).names(kOptName, {"G"}).names(kOptSecond, {"A"});
    statement("DATEKEYS").names(kOptName, {"A"}).number(kOptPeriod, 1);
    statement("EVENTDE").names(kOptName, {"EV"}).dates({{{1, 4}}}, ZTSEVCustom);
    EventList* l = parse_datekeys();
    EXPECT_EQ(names(l), (std::vector<std::string>{"A", "C", "G"}));
    EXPECT_EQ(item(l, "C")->event_class, kEvClassComb);
    EXPECT_EQ(item(l, "G")->event_class, kEvClassComplex);
    // Finished, the combination takes the datekey list's rule.
    ZTSEVCreateEvents(l, nullptr);
    EXPECT_EQ(item(l, "C")->effective.rule, kEvRuleOr);
    // The unnumbered messages are the printed current list, where the selection of A shows as
    // required.
    EXPECT_EQ(texts(0, 0), (std::vector<std::string>{"", " Current List:", "A required=1"}));
}

}  // namespace
}  // namespace kalends::test
