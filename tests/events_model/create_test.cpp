// Finishing lists: duplicates and the warning budget, datekey codes and
// references, effective qualifiers and labels; builders; predefined groups
// resolved for a series.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kalends/event_datasets.h"
#include "kalends/event_model.h"
#include "kalends/events_dummies.h"
#include "kalends/interval_names.h"
#include "kalends_test/event_lists.h"

namespace kalends::test {
namespace {

using Create = EventListTest;

const DatekeyName kNone = datekey(" ");

EventItem* simple(EventList* l, const char* n, const char* key = " ") {
    ZTSEVInitSimpleEvent(l, nullptr, n, nullptr, 0, 0, datekey(key), 0);
    int32_t occurrence = 0;
    return ZTSEVFindEventDup(l, n, &occurrence, nullptr);
}

struct QualCase {
    const char* what;
    std::vector<std::pair<int32_t, double>> given;
    uint32_t kind;
    int32_t type;
    int64_t before, after;
    int32_t slope_before, slope_after, rule;
    double value, tc;
};

TEST_F(Create, EffectiveQualifiersFollowTheDefaults) {
    const QualCase cases[] = {
        {"nothing given", {}, kEvListEvents, 1, 1, 1, 2, 2, 1, 1.0, 0.5},
        {"nothing, datekey list", {}, kEvListDatekeys, 1, 1, 1, 2, 2, 8, 1.0, 0.5},
        {"LINEAR", {{8, 6}}, kEvListEvents, 6, 0, 0, 2, 2, 1, 1.0, 0.5},
        {"LINEAR with a pulse", {{8, 6}, {5, 25}}, kEvListEvents, 6, 1, 1, 2, 2, 1, 1.0, 0.5},
        {"LINEAR after 3", {{8, 6}, {7, 3}}, kEvListEvents, 6, 1, 4, 2, 2, 1, 1.0, 0.5},
        {"LS", {{8, 2}}, kEvListEvents, 2, 1, 0, 2, 2, 1, 1.0, 0.5},
        {"CUBIC", {{8, 8}}, kEvListEvents, 8, 0, 0, 2, 2, 1, 1.0, 0.5},
        {"TC", {{8, 5}}, kEvListEvents, 5, 1, 0, 2, 1, 1, 1.0, 0.5},
        {"TC growing", {{8, 5}, {10, 2}}, kEvListEvents, 5, 1, 0, 2, 2, 1, 1.0, 0.5},
        {"RAMP before 2", {{8, 3}, {6, 2}, {9, 1}}, kEvListEvents, 3, 3, 1, 1, 2, 1, 1.0, 0.5},
        {"value, TC, rule", {{3, -2}, {4, 0.8}, {14, 6}}, kEvListDatekeys, 1, 1, 1, 2, 2, 6, -2.0, 0.8},
    };
    for (const QualCase& c : cases) {
        SCOPED_TRACE(c.what);
        EventList* l = c.kind == kEvListEvents ? list() : datekey_list();
        EventItem* item = simple(l, "E");
        for (const auto& [code, value] : c.given) ZTSEVSetQualifier(l, "E", code, value);
        EXPECT_EQ(ZTSEVCreateEvent(l, "E"), 0);
        const EventQualifiers& e = item->effective;
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.before, c.before);
        EXPECT_EQ(e.after, c.after);
        EXPECT_EQ(e.slope_before, c.slope_before);
        EXPECT_EQ(e.slope_after, c.slope_after);
        EXPECT_EQ(e.rule, c.rule);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.tc, c.tc);
        EXPECT_EQ(e.shift, 0);
    }
}

TEST_F(Create, IntervalsAreCopiedOnlyWhenGiven) {
    EventList* l = list();
    EventItem* item = simple(l, "E");
    ZTSEVCreateEvent(l, "E");
    EXPECT_EQ(item->effective.pulse.code, kIntNone);
    EXPECT_EQ(item->effective.period.code, kIntNone);
    ZTSEVSetQualifier(l, "E", kEvQualPeriod, kIntYear);
    ZTSEVSetQualifier(l, "E", kEvQualShift, 3);
    int32_t occurrence = 0;
    EXPECT_EQ(ZTSEVCreateEventDup(l, "E", &occurrence), 0);
    EXPECT_EQ(item->effective.period.code, kIntYear);
    EXPECT_EQ(item->effective.shift, 3);
    EXPECT_EQ(ZTSEVCreateQual(l, nullptr), kEvNotFound);
    EXPECT_EQ(ZTSEVCreateEvent(l, "none"), kEvNotFound);
    EXPECT_EQ(ZTSEVCreateEvent(nullptr, "E"), kEvNoList);
    occurrence = 2;
    EXPECT_EQ(ZTSEVCreateEventDup(l, "E", &occurrence), kEvNotFound);
}

TEST_F(Create, LabelIsGivenOrTheDefaultWithTheName) {
    EventList* l = list();
    EventItem* item = simple(l, "Spring");
    ZTSEVCreateEvent(l, "Spring");
    EXPECT_EQ(item->label_present, 1);
    EXPECT_EQ(item->label_text, item->default_label);
    EXPECT_EQ(std::string(item->label_text, static_cast<size_t>(item->label_length)), "Dummy variable for Spring");
    EXPECT_EQ(item->default_label[item->label_length], ' ');  // blank-filled after the text

    static char text[] = "A label of my own";
    item->given.label_flag = 1;
    item->given.label_text = text;
    item->given.label_length = 17;
    ZTSEVCreateEvent(l, "Spring");
    EXPECT_EQ(item->label_text, text);
    EXPECT_EQ(item->label_length, 17);
}

TEST_F(Create, LaterDefinitionReplacesEarlierOnes) {
    EventList* l = list();
    simple(l, "A");
    simple(l, "B");
    simple(l, "a");
    ZTSEVCreateEvents(l, nullptr);
    EXPECT_EQ(names(l), (std::vector<std::string>{"B", "a"}));
    EXPECT_EQ(l->item_count, 2);
    EXPECT_EQ(l->dummy_count, 2);
    EXPECT_EQ(logged(500), 1);
    EXPECT_NE(host_.log().front().text.find(" A "), std::string::npos) << host_.log().front().text;
}

// Duplicates are names equal under the host's case fold, which may fold
// more than ASCII letters (here 0xE9 to 0xC9); names that differ only in
// length or in a letter stay.
TEST_F(Create, DuplicatesAreNamesEqualUnderTheHostsCaseFold) {
    ControlBlock* cb = host_.control_block();
    uint8_t fold[256];
    for (int c = 0; c < 256; ++c) fold[c] = cb->case_fold[c];
    fold[0xE9] = 0xC9;
    const uint8_t* kept = cb->case_fold;
    cb->case_fold = fold;
    EventList* l = list();
    for (const char* n : {"caf\xE9", "CAF", "CAF\xC9", "cafe", "CAF\xC9S", "Caf\xC9", "CAFE"}) simple(l, n);
    ZTSEVCreateEvents(l, nullptr);
    cb->case_fold = kept;
    EXPECT_EQ(names(l), (std::vector<std::string>{"CAF", "CAF\xC9S", "Caf\xC9", "CAFE"}));
    EXPECT_EQ(logged(500), 3);
}

// 30 duplicate pairs: 25 warnings, then 883/3 once in place of the 26th; a
// later budgeted warning of the list stays silent.
TEST_F(Create, WarningBudgetStopsDuplicateWarnings) {
    EventList* l = list();
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 30; ++i) simple(l, ("E" + std::to_string(i)).c_str());
    ZTSEVCreateEvents(l, nullptr);
    EXPECT_EQ(l->item_count, 30);
    EXPECT_EQ(logged(500), 25);
    EXPECT_EQ(logged(3), 1);
    EXPECT_EQ(host_.log().back().number, 3);
    EXPECT_EQ(kalends::events::warnings_issued(l), 26);
    simple(l, "E0");
    ZTSEVCreateEvents(l, nullptr);
    EXPECT_EQ(logged(500), 25);
    EXPECT_EQ(logged(3), 1);

    // A quiet list (the holiday functions') says each replaced definition
    // too, against the default limit.
    EventList* quiet = list();
    quiet->warning_limit = -1;
    for (int i = 0; i < 4; ++i) simple(quiet, "SAME");
    ZTSEVCreateEvents(quiet, nullptr);
    EXPECT_EQ(quiet->item_count, 1);
    EXPECT_EQ(logged(500), 28);
}

TEST_F(Create, CompanionSharesTheBudget) {
    EventList* l = list();
    l->warning_limit = 2;
    for (int i = 0; i < 2; ++i) simple(l->companion, "DK");
    for (int i = 0; i < 3; ++i) simple(l, "EV");
    ZTSEVCreateEvents(l, nullptr);
    // DK costs one warning, EV's first duplicate the second and its second
    // the limit line in its place: one count, held by the companion.
    EXPECT_EQ(logged(500), 2);
    EXPECT_EQ(logged(3), 1);
    EXPECT_EQ(kalends::events::warnings_issued(l), 3);
    EXPECT_EQ(l->companion->warnings_issued, 3);
    // Rules: ADD in the event list, OR in its companion.
    EXPECT_EQ(l->first->effective.rule, kEvRuleAdd);
    EXPECT_EQ(l->companion->first->effective.rule, kEvRuleOr);
}

TEST_F(Create, DatekeyReferencesResolveAgainstTheDatekeyList) {
    EventList* d = datekey_list();
    EventItem* base = simple(d, "BASE", "CHRISTMAS");
    EventItem* uses = simple(d, "USES", "BASE");
    EventItem* dangling = simple(d, "DANGLING", "GONE");
    // GONE was a user datekey when the reference was made.
    dangling->datekey_codes[0] = kEvDatekeyUserEvent;
    ZTSEVCreateEvents(d, nullptr);
    EXPECT_EQ(base->datekey_codes[0], 24);
    EXPECT_EQ(uses->datekey_codes[0], kEvDatekeyUserEvent);
    EXPECT_EQ(names(d), (std::vector<std::string>{"BASE", "USES"}));
    EXPECT_EQ(logged(602), 1);
    EXPECT_NE(host_.log().back().text.find("GONE"), std::string::npos);
}

TEST_F(Create, UserDefinitionWinsOverAPredefinedName) {
    EventList* l = list();
    EventItem* event = simple(l, "PARTY", "CHRISTMAS");
    EXPECT_EQ(event->datekey_codes[0], 24);
    ZTSEVCreateEvents(l, nullptr);
    EXPECT_EQ(event->datekey_codes[0], 24);

    EventList* m = list();
    simple(m->companion, "CHRISTMAS", "25DEC");  // a user datekey of that name
    EventItem* other = simple(m, "PARTY", "CHRISTMAS");
    ZTSEVCreateEvents(m, nullptr);
    EXPECT_EQ(other->datekey_codes[0], kEvDatekeyUserEvent);
    // The user datekey itself names no user datekey: CHRISTMAS stays 24 there.
    EXPECT_EQ(logged(602), 1);  // 25DEC is nothing
}

// A datekey defined after the definition that names it (a repeated row) is
// resolved when the list is finished; one that is never defined is logged
// and gives no dates, and no code 0 is kept.
TEST_F(Create, DatekeysDefinedLaterAreResolvedAtTheFinish) {
    EventList* l = list();
    EventItem* event = simple(l, "EV");
    DatekeyName later = datekey("LATER");
    DatekeyName never = datekey("NEVER");
    DatekeyName easter = datekey("EASTER");
    ZTSEVAddDatekeyToEvent(l, "EV", &later, 2);
    ZTSEVAddDatekeyToEvent(l, "EV", &never, 2);
    ZTSEVAddDatekeyToEvent(l, "EV", &easter, 2);
    simple(l->companion, "LATER", "NEWYEAR");
    ZTSEVCreateEvents(l, nullptr);
    ASSERT_EQ(names(l), (std::vector<std::string>{"EV"}));
    ASSERT_EQ(event->datekey_count, 2);
    EXPECT_EQ(std::string(event->datekey_names[0].text, 5), "LATER");
    EXPECT_EQ(event->datekey_codes[0], kEvDatekeyUserEvent);
    EXPECT_EQ(event->datekey_codes[1], 20);
    EXPECT_EQ(logged(602), 1);
    EXPECT_NE(host_.log().back().text.find("NEVER"), std::string::npos);
}

// A datekey that names its own item, or a cycle of two, stays a reference:
// finishing neither loops nor drops it (the dummy reports it unresolved).
TEST_F(Create, SelfReferencesFinishWithoutLooping) {
    EventList* d = datekey_list();
    EventItem* a = simple(d, "A", "A");
    EventItem* b = simple(d, "B", "C");
    EventItem* c = simple(d, "C", "B");
    ZTSEVCreateEvents(d, nullptr);
    EXPECT_EQ(names(d), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(a->datekey_codes[0], kEvDatekeyUserEvent);
    EXPECT_EQ(b->datekey_codes[0], kEvDatekeyUserEvent);
    EXPECT_EQ(c->datekey_codes[0], kEvDatekeyUserEvent);
}

// ... and such a datekey gives an unresolved dummy, all zero, without an
// endless expansion; a datekey beside them still has its dates.
TEST_F(Create, SelfReferencesGiveUnresolvedDummies) {
    EventList* d = datekey_list();
    const char* const definitions[][2] = {{"A", "A"}, {"B", "C"}, {"C", "B"}, {"D", "CHRISTMAS"}};
    for (const auto& def : definitions) {
        ZTSEVNewItem(d, nullptr, def[0], kEvClassDatekey, nullptr);
        const DatekeyName key = datekey(def[1]);
        ZTSEVAddDatekeyToEvent(d, def[0], &key, 2);
    }
    ZTSEVCreateEvents(d, nullptr);
    SeriesSpan daily{};
    daily.first_time_id = 14610;  // 1 January 2000
    zintic(kIntDay, &daily.interval.interval);
    daily.observations = 366;
    for (const char* n : {"A", "B", "C", "D"}) {
        SCOPED_TRACE(n);
        double* column = nullptr;
        const int32_t code = ZTSEVMakeDummy(d, ZTSEVFindEvent(d, n, nullptr), &daily, &column, d->current_pool);
        ASSERT_NE(column, nullptr);
        double sum = 0;
        for (int i = 0; i < 366; ++i) sum += column[i];
        // Unresolved: reported as 13, or logged (883/603) with the column
        // left without dates.
        if (n[0] == 'D') {
            EXPECT_EQ(code, 0);
        } else {
            EXPECT_TRUE(code == 0 || code == 13) << code;
        }
        EXPECT_EQ(sum, n[0] == 'D' ? 1 : 0);
        if (n[0] == 'D') {
            EXPECT_EQ(column[359], 1);  // 25 December 2000
        }
    }
}

TEST_F(Create, BuildersAppendCompleteItems) {
    EventList* l = list();
    const double dates[] = {5, 6, 7};
    EXPECT_EQ(ZTSEVInitSimpleEvent(l, nullptr, "S", dates, 3, kEvKindObs, kNone, 99), 0);
    EXPECT_EQ(ZTSEVInitCompEvent(l, nullptr, "G", 0, datekey("CHRISTMAS")), 0);
    EXPECT_EQ(ZTSEVInitCombEvent(l, nullptr, "C", 0, datekey("NOSUCHEVENT")), 0);
    EXPECT_EQ(ZTSEVInitPredefEvent(l, nullptr, "P", 0, datekey(".")), 0);
    const EventItem* s = ZTSEVFindEvent(l, "S", nullptr);
    ASSERT_EQ(s->date_count, 3);
    EXPECT_EQ(s->group_count, 1);
    EXPECT_EQ(s->group_sizes[0], 3);
    EXPECT_EQ(s->date_kinds[2], 1024);
    EXPECT_EQ(s->datekey_count, 0);
    EXPECT_EQ(s->event_class, kEvClassSimple);
    // COMPLEX: a member made as a keyword event named after it (mode 6).
    const EventItem* g = ZTSEVFindEvent(l, "G", nullptr);
    EXPECT_EQ(g->event_class, kEvClassComplex);
    EXPECT_EQ(names(g->members), (std::vector<std::string>{"CHRISTMAS"}));
    // COMB: an unresolved member is added all the same (mode 25).
    const EventItem* c = ZTSEVFindEvent(l, "C", nullptr);
    EXPECT_EQ(names(c->members), (std::vector<std::string>{"NOSUCHEVENT"}));
    EXPECT_EQ(ZTSEVFindEvent(l, "P", nullptr)->members, nullptr);
    EXPECT_EQ(names(l), (std::vector<std::string>{"S", "G", "CHRISTMAS", "C", "P"}));
    EXPECT_EQ(l->item_count, 5);
    EXPECT_EQ(l->dummy_count, 4);
}

TEST_F(Create, BuilderWithoutAListMakesOne) {
    MemoryPool* pool = xmpoolc(0, 1024, 6);
    EXPECT_EQ(ZTSEVInitSimpleEvent(nullptr, pool, "LONE", nullptr, 0, 0, datekey("EASTER"), 0), 0);
    xmpoold(pool);
}

SeriesSpan series(int32_t code, double first, int64_t n) {
    SeriesSpan span{};
    span.first_time_id = first;
    zintic(code, &span.interval.interval);
    span.observations = n;
    return span;
}

TEST_F(Create, PredefinedGroupsAreResolvedForTheSeries) {
    EventList* l = list();
    EventItem* p = ZTSEVNewItem(l, nullptr, "MYSEASONS", kEvClassPredefComp, nullptr);
    ZTSEVAddEventName(l, &p->members, "SEASONAL", kEvAddNamed);
    const SeriesSpan monthly = series(kIntMonth, 0, 24);
    EXPECT_EQ(ZTSEVCreateGroupEvents(l, &monthly, nullptr), 0);
    const EventItem* months = ZTSEVFindEvent(l, "MONTHS", nullptr);
    ASSERT_NE(months, nullptr);
    EXPECT_EQ(months->event_class, kEvClassComplex);
    EXPECT_EQ(names(months->members).size(), 12u);
    EXPECT_EQ(names(months->members).front(), "JANUARY");
    EXPECT_EQ(ZTSEVFindEvent(l, "MYSEASONS", nullptr), p);
    // Resolving again finds MONTHS defined: nothing changes.
    const int32_t count = l->item_count;
    ZTSEVCreateGroupEvents(l, &monthly, nullptr);
    EXPECT_EQ(l->item_count, count);
}

// An item that is itself the concrete group is replaced by the resolved one.
TEST_F(Create, GroupNamedAsItsResolutionIsReplaced) {
    EventList* l = list();
    EventItem* p = ZTSEVNewItem(l, nullptr, "QTRS", kEvClassPredefComp, nullptr);
    ZTSEVAddEventName(l, &p->members, "QTRS", kEvAddNamedTolerant);
    const SeriesSpan quarterly = series(kIntQtr, 0, 8);
    EXPECT_EQ(ZTSEVCreateGroupEvents(l, &quarterly, nullptr), 0);
    const EventItem* g = ZTSEVFindEvent(l, "QTRS", nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g, p);
    EXPECT_EQ(g->event_class, kEvClassComplex);
    EXPECT_EQ(names(g->members), (std::vector<std::string>{"QTR_1", "QTR_2", "QTR_3", "QTR_4"}));
    int32_t occurrence = 0;
    ZTSEVFindEventDup(l, "QTRS", &occurrence, nullptr);
    EXPECT_EQ(occurrence, 1);
}

TEST_F(Create, UnresolvableGroupsAreLoggedAndStopTheCall) {
    EventList* l = list();
    for (const char* n : {"FIRST", "SECOND"}) {
        EventItem* p = ZTSEVNewItem(l, nullptr, n, kEvClassPredefComp, nullptr);
        ZTSEVAddEventName(l, &p->members, "SEASONAL", kEvAddNamed);
    }
    const SeriesSpan yearly = series(kIntYear, 0, 10);
    EXPECT_EQ(ZTSEVCreateGroupEvents(l, &yearly, nullptr), 0);
    EXPECT_EQ(logged(465), 1);  // once: the call stops at the first
    EXPECT_EQ(names(l), (std::vector<std::string>{"FIRST", "SECOND"}));

    EventList* m = list();
    EventItem* q = ZTSEVNewItem(m, nullptr, "ODD", kEvClassPredefComp, nullptr);
    ZTSEVAddEventName(m, &q->members, "NOGROUP", kEvAddNamedTolerant);
    ZTSEVCreateGroupEvents(m, &yearly, nullptr);
    EXPECT_EQ(logged(466), 1);
    EXPECT_NE(host_.log().back().text.find("NOGROUP"), std::string::npos);
}

}  // namespace
}  // namespace kalends::test
