// Event lists and items: names, pools, linking, sorting, look-up, and dates,
// datekeys and qualifiers added by name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kalends/event_model.h"
#include "kalends/interval_names.h"
#include "kalends_test/event_lists.h"

namespace kalends::test {
namespace {

using Lists = EventListTest;

// ZTSEVlenQORname counts characters up to the first blank or NUL and stops at 32. So "ab cd" gives
// 2 and forty x's give 32, while an empty string, a leading blank and a null pointer all give 0.
TEST_F(Lists, NameLengthStopsAtBlankNulOr32) {
    EXPECT_EQ(ZTSEVlenQORname("ab cd"), 2);
    EXPECT_EQ(ZTSEVlenQORname(std::string(40, 'x').c_str()), 32);
    EXPECT_EQ(ZTSEVlenQORname(""), 0);
    EXPECT_EQ(ZTSEVlenQORname(" abc"), 0);
    EXPECT_EQ(ZTSEVlenQORname(nullptr), 0);
}

// The fixture's list is an events list with a warning limit of 25. Its single pool slot holds the
// creation pool, which is also the current pool. Its datekeys companion shares that pool and has
// no companion of its own.
TEST_F(Lists, NewListHasItsCompanionAndOnePool) {
    EventList* l = list();
    EXPECT_EQ(l->kind, kEvListEvents);
    EXPECT_EQ(l->warning_limit, 25);
    EXPECT_EQ(l->pools_in_use, 1u);
    EXPECT_EQ(l->pools[0], l->creation_pool);
    EXPECT_EQ(l->current_pool, l->creation_pool);
    ASSERT_NE(l->companion, nullptr);
    EXPECT_EQ(l->companion->kind, kEvListDatekeys);
    EXPECT_EQ(l->companion->companion, nullptr);
    EXPECT_EQ(l->companion->creation_pool, l->creation_pool);
    EXPECT_EQ(l->item_count, 0);
    EXPECT_EQ(host_.live_created_pools(), 1);

    // In a pool of the caller's: nothing new is created.
    MemoryPool* pool = xmpoolc(0, 1024, 6);
    // The live count goes from 1 to 2 only because xmpoolc made the caller's pool;
    // ZTSEVNewEventList puts that pool in slot 0 and creates none itself.
    EventList* own = ZTSEVNewEventList(pool);
    EXPECT_EQ(own->pools[0], pool);
    EXPECT_EQ(host_.live_created_pools(), 2);
    delete_list_pools(own);
}

// findpool leaves a pool the caller already holds as it is. It answers kEvNoList for a null list
// and otherwise hands back the list's current pool, here the creation pool.
TEST_F(Lists, FindpoolPrefersCallerThenCurrentThenRecordsANewOne) {
    EventList* l = list();
    MemoryPool* mine = host_.task_pool();
    EXPECT_EQ(findpool(&mine, l), kEvOk);
    EXPECT_EQ(mine, host_.task_pool());
    MemoryPool* pool = nullptr;
    EXPECT_EQ(findpool(&pool, nullptr), kEvNoList);
    EXPECT_EQ(findpool(&pool, l), kEvOk);
    EXPECT_EQ(pool, l->creation_pool);

    // The driving procedure clears the current pool: a new one is recorded,
    // up to the twentieth slot; after that the last recorded pool serves.
    for (uint64_t k = 1; k < 25; ++k) {
        // Clearing current_pool before each call forces findpool to record a pool. pools_in_use
        // follows k + 1 until it reaches kEvPoolSlots and then stays there across the 24 rounds.
        l->current_pool = nullptr;
        pool = nullptr;
        EXPECT_EQ(findpool(&pool, l), kEvOk);
        EXPECT_EQ(pool, l->current_pool);
        EXPECT_EQ(l->pools_in_use, std::min<uint64_t>(k + 1, kEvPoolSlots));
    }
    // The live-pool count ends equal to the slot count, so the rounds past a full table made no
    // further pools.
    EXPECT_EQ(l->current_pool, l->pools[kEvPoolSlots - 1]);
    EXPECT_EQ(host_.live_created_pools(), kEvPoolSlots);
}

// dummy_count counts the items that get a column. The simple A and the combination C count, and
// the predefined composite G does not, so three items give 2.
TEST_F(Lists, ItemsCountAndColumnsFollowTheirClass) {
    EventList* l = list();
    int32_t status = -1;
    EventItem* a = ZTSEVNewItem(l, nullptr, "A", kEvClassSimple, &status);
    EXPECT_EQ(status, 0);
    EventItem* g = ZTSEVNewItem(l, nullptr, "G", kEvClassPredefComp, &status);
    EventItem* c = ZTSEVNewItem(l, nullptr, "C", kEvClassComb, &status);
    EXPECT_EQ(l->item_count, 3);
    EXPECT_EQ(l->dummy_count, 2);
    EXPECT_EQ(name(a), "A");
    // The name value points into the item's own name buffer, with capacity 32 and length 1 for
    // "A".
    EXPECT_EQ(a->name_value.capacity, 32);
    EXPECT_EQ(a->name_value.length, 1);
    EXPECT_EQ(a->name_value.text, a->name);
    EXPECT_EQ(a->item_pool, l->current_pool);

    EXPECT_EQ(ZTSEVDelItem(l, g, kEvDelUnlink), 0);  // a group: no column
    EXPECT_EQ(l->dummy_count, 2);
    // Inserting G before A moves the group to the front. dummy_count stays 2 because G never
    // counted.
    EXPECT_EQ(ZTSEVInsItem(l, g, a), 0);
    EXPECT_EQ(l->dummy_count, 2);
    EXPECT_EQ(names(l), (std::vector<std::string>{"G", "A", "C"}));
    // Unlinking C lowers both counts and makes A the last item. Inserting before nullptr then
    // appends C again, giving G, A, C.
    EXPECT_EQ(ZTSEVDelItem(l, c, kEvDelUnlink), 0);
    EXPECT_EQ(l->dummy_count, 1);
    EXPECT_EQ(l->item_count, 2);
    EXPECT_EQ(l->last, a);
    EXPECT_EQ(c->previous, a);  // its own links stay
    EXPECT_EQ(ZTSEVInsItem(l, c, nullptr), 0);
    EXPECT_EQ(names(l), (std::vector<std::string>{"G", "A", "C"}));

    // Mode 7 frees the item; without an item pool it answers 1 after unlinking.
    const auto before = host_.pool_stats(l->current_pool).live_blocks;
    // Freeing C gives exactly one block back to the current pool.
    EXPECT_EQ(ZTSEVDelItem(l, c, kEvDelFree), 0);
    EXPECT_EQ(host_.pool_stats(l->current_pool).live_blocks, before - 1);
    // With its item_pool cleared, the free of A answers kEvNoItemPool. A is still unlinked and
    // both counts still drop, which leaves only G.
    a->item_pool = nullptr;
    EXPECT_EQ(ZTSEVDelItem(l, a, kEvDelFree), kEvNoItemPool);
    EXPECT_EQ(names(l), (std::vector<std::string>{"G"}));
    EXPECT_EQ(l->item_count, 1);
    EXPECT_EQ(l->dummy_count, 0);

    // A null list or a null item is refused with its own status.
    EXPECT_EQ(ZTSEVDelItem(nullptr, g, kEvDelFree), kEvNoList);
    EXPECT_EQ(ZTSEVDelItem(l, nullptr, kEvDelFree), kEvNoItem);
    EXPECT_EQ(ZTSEVInsItem(nullptr, g, nullptr), kEvNoList);
}

TEST_F(Lists, NewItemWithoutAListMakesOne) {
    MemoryPool* pool = xmpoolc(0, 1024, 6);
    int32_t status = -1;
    // With no list, ZTSEVNewItem still returns an item, and that item's pool is the one passed in.
    // The test deletes that pool itself.
    EventItem* item = ZTSEVNewItem(nullptr, pool, "LONE", kEvClassSimple, &status);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(item->item_pool, pool);
    xmpoold(pool);
}

TEST_F(Lists, SortIsStableCaseInsensitiveAndCountsComparisons) {
    EventList* l = list();
    // The return is 1 for an empty list and 2 for a null list. Three items give 4, and the
    // case-insensitive order puts "A" before "b".
    EXPECT_EQ(ZTSEVSortEvents(l), 1);
    EXPECT_EQ(ZTSEVSortEvents(nullptr), 2);
    for (const char* n : {"b", "A", "c"}) ZTSEVNewItem(l, nullptr, n, kEvClassSimple, nullptr);
    EXPECT_EQ(ZTSEVSortEvents(l), 4);
    EXPECT_EQ(names(l), (std::vector<std::string>{"A", "b", "c"}));

    EventList* m = list();
    // The three x1 spellings compare equal. After sorting, the first one appended sits fourth, at
    // the head of the equal run, so the sort is stable.
    for (const char* n : {"x1", "B", "X1", "a", "x1", "C"}) ZTSEVNewItem(m, nullptr, n, kEvClassSimple, nullptr);
    EventItem* first_x = m->first;
    ZTSEVSortEvents(m);
    EXPECT_EQ(names(m), (std::vector<std::string>{"a", "B", "C", "x1", "X1", "x1"}));
    EXPECT_EQ(m->first->next->next->next, first_x);  // equal names keep their order
    // Both ends are terminated, and walking previous from last visits all six items, so the back
    // links are rebuilt as well as the forward ones.
    EXPECT_EQ(m->last->next, nullptr);
    EXPECT_EQ(m->first->previous, nullptr);
    int32_t count = 0;
    for (const EventItem* i = m->last; i != nullptr; i = i->previous) ++count;
    EXPECT_EQ(count, 6);
}

TEST_F(Lists, FindFirstLastAndNthOfAName) {
    EventList* l = list();
    EventItem* x1 = ZTSEVNewItem(l, nullptr, "X", kEvClassSimple, nullptr);
    ZTSEVNewItem(l, nullptr, "Y", kEvClassSimple, nullptr);
    EventItem* x2 = ZTSEVNewItem(l, nullptr, "x", kEvClassSimple, nullptr);
    int32_t status = -1;
    // The look-up is case-insensitive and returns the first match: X, not the later x.
    EXPECT_EQ(ZTSEVFindEvent(l, "x", &status), x1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ZTSEVFindEvent(l, "Z", &status), nullptr);
    EXPECT_EQ(status, kEvNotFound);
    EXPECT_EQ(ZTSEVFindEvent(nullptr, "X", &status), nullptr);
    EXPECT_EQ(status, kEvNoList);
    EXPECT_EQ(ZTSEVFindEvent(l, "X trailing words", &status), x1);  // cut at the blank

    // For occurrence 0 or a negative value the last match comes back. 1 and 2 give the first and
    // second matches, and 3, past the count, gives null with status still 0. In every case
    // occurrence is rewritten to the number of matches, here 2.
    const struct {
        int32_t occurrence;
        EventItem* item;
        int32_t count;
        int32_t status;
    } cases[] = {{0, x2, 2, 0}, {-3, x2, 2, 0}, {1, x1, 2, 0}, {2, x2, 2, 0}, {3, nullptr, 2, 0}};
    for (const auto& c : cases) {
        int32_t occurrence = c.occurrence;
        EXPECT_EQ(ZTSEVFindEventDup(l, "X", &occurrence, &status), c.item) << c.occurrence;
        EXPECT_EQ(occurrence, c.count);
        EXPECT_EQ(status, c.status);
    }
    // When no item matches, the count written back is 0 and the status is kEvNotFound, even though
    // occurrence 1 was asked for.
    int32_t occurrence = 1;
    EXPECT_EQ(ZTSEVFindEventDup(l, "none", &occurrence, &status), nullptr);
    EXPECT_EQ(occurrence, 0);
    EXPECT_EQ(status, kEvNotFound);
}

// The look-ups follow the list while items are appended, unlinked, freed,
// inserted before others, moved and sorted: after every change each name's
// first, last and n-th item and its count are those a walk of the chain
// finds.
TEST_F(Lists, LookUpsFollowTheListAsItChanges) {
    EventList* l = list();
    const std::vector<std::string> pool_names = {"A", "b", "B", "a", "Cc", "cC", "D"};
    // check walks the next links and uses wzstcmn as the oracle for each probe name.
    // ZTSEVFindEvent must return the walk's first match. ZTSEVFindEventDup must return the last
    // match for 0, the k-th for 1 to count, and null past it, always writing back the count.
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        // "CC" and "d" differ in case from every stored spelling, and "none" checks the empty
        // walk.
        for (const std::string& n : {std::string("A"), std::string("B"), std::string("CC"), std::string("d"),
                                     std::string("none")}) {
            std::vector<EventItem*> walk;
            for (EventItem* i = l->first; i != nullptr; i = i->next)
                if (wzstcmn(i->name, i->name_length, n.c_str(), static_cast<int64_t>(n.size()), 0) == 0)
                    walk.push_back(i);
            int32_t status = -1;
            EXPECT_EQ(ZTSEVFindEvent(l, n.c_str(), &status), walk.empty() ? nullptr : walk.front()) << n;
            EXPECT_EQ(status, walk.empty() ? kEvNotFound : kEvOk);
            // k runs to count + 1 so that the one-past-the-end occurrence is checked too.
            for (int32_t k = 0; k <= static_cast<int32_t>(walk.size()) + 1; ++k) {
                int32_t occurrence = k;
                EventItem* want = k == 0 ? (walk.empty() ? nullptr : walk.back())
                                         : (k <= static_cast<int32_t>(walk.size()) ? walk[static_cast<size_t>(k - 1)] : nullptr);
                EXPECT_EQ(ZTSEVFindEventDup(l, n.c_str(), &occurrence, &status), want) << n << " " << k;
                EXPECT_EQ(occurrence, static_cast<int32_t>(walk.size())) << n;
            }
        }
    };
    // Three rounds of seven names give 21 items. Index 0 is the first A, index 9 is the second
    // round's B (the fourth of six B matches) and index 20 is the last D.
    std::vector<EventItem*> items;
    for (int round = 0; round < 3; ++round)
        for (const std::string& n : pool_names) items.push_back(ZTSEVNewItem(l, nullptr, n.c_str(), kEvClassSimple, nullptr));
    check("appended");
    ZTSEVDelItem(l, items[0], kEvDelFree);   // the first A
    ZTSEVDelItem(l, items[9], kEvDelFree);   // a middle B
    ZTSEVDelItem(l, items[20], kEvDelFree);  // the last D
    check("first, middle and last of a name freed");
    // Indexes 4 and 5 are the first round's "Cc" and "cC", so each move changes which CC item is
    // first or last.
    ZTSEVDelItem(l, items[4], kEvDelUnlink);
    ZTSEVInsItem(l, items[4], nullptr);      // moved to the end
    check("moved to the end");
    ZTSEVDelItem(l, items[5], kEvDelUnlink);
    ZTSEVInsItem(l, items[5], l->first);     // moved to the front
    check("moved to the front");
    // A lowercase "a" appended after the moves must become the last A.
    ZTSEVNewItem(l, nullptr, "a", kEvClassSimple, nullptr);
    check("appended after a move");
    ZTSEVSortEvents(l);
    check("sorted");
    for (EventItem* i = l->first; i != nullptr;) {
        // next is read before the free, because the freed item's links cannot be read afterwards.
        EventItem* next = i->next;
        if (name(i) == "b" || name(i) == "B") ZTSEVDelItem(l, i, kEvDelFree);
        i = next;
    }
    check("every B freed");
    // With every B gone, the new B must be the only match, both first and last.
    ZTSEVNewItem(l, nullptr, "B", kEvClassSimple, nullptr);
    check("a B again");
}

// Both E items exist, and mode 2 sends the dates to the last one, matched case-insensitively ("e"
// works too). Each call that adds dates opens a group, so counts 3 and 2 give five dates in groups
// of 3 and 2. A call with count 0 adds no group.
TEST_F(Lists, DatesGoInGroupsWithTheirKinds) {
    EventList* l = list();
    EventItem* first = ZTSEVNewItem(l, nullptr, "E", kEvClassSimple, nullptr);
    EventItem* last = ZTSEVNewItem(l, nullptr, "E", kEvClassSimple, nullptr);
    const double three[] = {10, 20, 30};
    const double two[] = {86400, 172800};
    EXPECT_EQ(ZTSEVAddDatesToEvent(l, nullptr, "E", three, 3, kEvKindDate, 2), 0);
    EXPECT_EQ(ZTSEVAddDatesToEvent(l, nullptr, "e", two, 2, kEvKindDatetime, 2), 0);
    EXPECT_EQ(ZTSEVAddDatesToEvent(l, nullptr, "E", three, 0, kEvKindDate, 2), 0);  // nothing
    EXPECT_EQ(first->date_count, 0);
    ASSERT_EQ(last->date_count, 5);
    EXPECT_EQ(last->group_count, 2);
    EXPECT_EQ(last->group_sizes[0], 3);
    EXPECT_EQ(last->group_sizes[1], 2);
    // Each date keeps the kind of its call scaled by 256: 2048 for the kEvKindDate call and 2560
    // for the kEvKindDatetime call.
    const double kinds[] = {2048, 2048, 2048, 2560, 2560};
    const double dates[] = {10, 20, 30, 86400, 172800};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(last->dates[i], dates[i]);
        EXPECT_EQ(last->date_kinds[i], kinds[i]);
    }
    // No date pool was passed, so the dates were taken from the list's current pool.
    EXPECT_EQ(last->date_pool, l->current_pool);
    // The kEvKindObs date lands on the first E with kind 1024.
    EXPECT_EQ(ZTSEVAddDatesToEvent(l, nullptr, "E", three, 1, kEvKindObs, 1), 0);  // mode 1: the first
    EXPECT_EQ(first->date_count, 1);
    EXPECT_EQ(first->date_kinds[0], 1024);
    // An unknown name answers kEvNotFound, and a null list answers kEvNoList.
    EXPECT_EQ(ZTSEVAddDatesToEvent(l, nullptr, "nosuch", three, 1, kEvKindObs, 2), kEvNotFound);
    EXPECT_EQ(ZTSEVAddDatesToEvent(nullptr, nullptr, "E", three, 1, kEvKindObs, 2), kEvNoList);
}

TEST_F(Lists, DatekeysAreUpperCasedWithTheirCodes) {
    EventList* l = list();
    EventItem* item = ZTSEVNewItem(l, nullptr, "E", kEvClassSimple, nullptr);
    // The lowercase name is stored upper-cased. The two modes reach the same item because only one
    // E exists.
    DatekeyName christmas = datekey("christmas");
    EXPECT_EQ(ZTSEVAddDatekeyToEvent(l, "E", &christmas, 2), 0);
    DatekeyName month = datekey("MONTH_3");
    EXPECT_EQ(ZTSEVAddDatekeyToEvent(l, "E", &month, 1), 0);
    ASSERT_EQ(item->datekey_count, 2);
    EXPECT_EQ(std::string(item->datekey_names[0].text, 9), "CHRISTMAS");
    EXPECT_EQ(item->datekey_codes[0], 24);
    EXPECT_EQ(item->datekey_codes[1], 1203);
    EXPECT_EQ(item->datekey_pool, l->current_pool);

    // Blank and '.' stand for no datekey.
    DatekeyName none = datekey(".");
    // A refused datekey leaves the count at 2.
    EXPECT_EQ(ZTSEVAddDatekeyToEvent(l, "E", &none, 2), kEvUnknownDatekey);
    EXPECT_EQ(ZTSEVAddDatekeyToEvent(l, "E", nullptr, 2), kEvUnknownDatekey);
    EXPECT_EQ(item->datekey_count, 2);
    // An unknown event name answers kEvNotFound.
    EXPECT_EQ(ZTSEVAddDatekeyToEvent(l, "F", &month, 2), kEvNotFound);

    // In a datekey list the list itself holds the user datekeys.
    EventList* d = datekey_list();
    ZTSEVNewItem(d, nullptr, "MYDAY", kEvClassDatekey, nullptr);
    EventItem* user = ZTSEVNewItem(d, nullptr, "USES", kEvClassDatekey, nullptr);
    DatekeyName myday = datekey("MYDAY");
    // A datekey that names another item of the datekey list is recorded as kEvDatekeyUserEvent
    // rather than as a code of its own.
    EXPECT_EQ(ZTSEVAddDatekeyToEvent(d, "USES", &myday, 2), 0);
    EXPECT_EQ(user->datekey_codes[0], kEvDatekeyUserEvent);
}

// A name that is no datekey yet is kept (code 0) so that finishing the list
// can resolve it once the datekey it names has been defined.
TEST_F(Lists, UnknownDatekeyWaitsForTheFinish) {
    EventList* l = list();
    EventItem* item = ZTSEVNewItem(l, nullptr, "E", kEvClassSimple, nullptr);
    DatekeyName later = datekey("LATER");
    // The unresolved name is still added, with status 0, and counts as a datekey.
    EXPECT_EQ(ZTSEVAddDatekeyToEvent(l, "E", &later, 2), 0);
    ASSERT_EQ(item->datekey_count, 1);
    EXPECT_EQ(item->datekey_codes[0], 0);
}

TEST_F(Lists, QualifiersLandOnTheLastItemOfTheName) {
    EventList* l = list();
    EventItem* first = ZTSEVNewItem(l, nullptr, "Q", kEvClassSimple, nullptr);
    EventItem* last = ZTSEVNewItem(l, nullptr, "Q", kEvClassSimple, nullptr);
    // Qualifiers set by name land on the last Q, matched case-insensitively, and the first Q is
    // untouched. The fractions are dropped: 5.9 is stored as 5 and 2.7 as 2.
    EXPECT_EQ(ZTSEVSetQualifier(l, "q", kEvQualType, 5.9), 0);
    EXPECT_EQ(ZTSEVSetQualifier(l, "Q", kEvQualBefore, 2.7), 0);
    EXPECT_EQ(ZTSEVSetQualifier(l, "Q", kEvQualSlopeAfter, 1), 0);
    EXPECT_EQ(ZTSEVSetQualifier(l, "Q", kEvQualPulse, kIntMonth), 0);
    EXPECT_EQ(ZTSEVSetQualifier(l, "Q", kEvQualLabel, 123), 0);
    // An unknown code such as 13 still answers 0.
    EXPECT_EQ(ZTSEVSetQualifier(l, "Q", 13, 123), 0);  // no such code: nothing
    EXPECT_EQ(ZTSEVSetQualifier(l, "R", kEvQualType, 1), kEvNotFound);
    EXPECT_EQ(ZTSEVSetQualifier(nullptr, "Q", kEvQualType, 1), kEvNoList);
    EXPECT_EQ(first->given.type_flag, 0);
    const GivenQualifiers& g = last->given;
    EXPECT_EQ(g.type_flag, 1);
    EXPECT_EQ(g.type, 5);
    EXPECT_EQ(g.before_flag, 1);
    // Setting before also sets duration_flag, but after_flag stays 0.
    EXPECT_EQ(g.duration_flag, 1);
    EXPECT_EQ(g.before, 2);
    EXPECT_EQ(g.after_flag, 0);
    EXPECT_EQ(g.slope_flag, 1);
    EXPECT_EQ(g.slope_after, 1);
    EXPECT_EQ(g.pulse_flag, 1);
    EXPECT_EQ(g.pulse.code, kIntMonth);
    EXPECT_EQ(g.label_flag, 1);
    // The label qualifier sets only its flag. A number supplies no text, so label_text stays null.
    EXPECT_EQ(g.label_text, nullptr);

    // A missing value leaves the qualifier as it was; NaNs reach no integer.
    const double m = missing();
    // The missing entries leave type at 5 and before at 2. The given entries set value 2.5, after
    // 3, tc 0.25, rule 8, shift -1 and period kIntQtr, each with its flag where one is checked.
    QualifierList q = {m, 2.5, m, m, 3, 0.25, 8, m, m, -1, kIntQtr};
    EXPECT_EQ(ZTSEVSetQualifierList(l, "Q", q), 0);
    EXPECT_EQ(g.type, 5);
    EXPECT_EQ(g.value_flag, 1);
    EXPECT_EQ(g.value, 2.5);
    EXPECT_EQ(g.after, 3);
    EXPECT_EQ(g.tc, 0.25);
    EXPECT_EQ(g.rule, 8);
    EXPECT_EQ(g.shift_flag, 1);
    EXPECT_EQ(g.shift, -1);
    EXPECT_EQ(g.period_flag, 1);
    EXPECT_EQ(g.period.code, kIntQtr);
    EXPECT_EQ(g.before, 2);
    EXPECT_EQ(ZTSEVSetQualifierList(l, "none", q), kEvNotFound);
    // Counts and shifts beyond 2^60, and NaNs, are held at +-2^60 so that
    // no later sum of them overflows.
    const std::pair<double, int64_t> far[] = {
        {std::nan(""), -(int64_t{1} << 60)}, {1e19, int64_t{1} << 60}, {-1e19, -(int64_t{1} << 60)},
        {HUGE_VAL, int64_t{1} << 60},       {1e18, 1000000000000000000}};
    for (const auto& [given, held] : far) {
        EXPECT_EQ(ZTSEVSetQualifier(l, "Q", kEvQualBefore, given), 0);
        EXPECT_EQ(g.before, held) << given;
        EXPECT_EQ(ZTSEVSetQualifier(l, "Q", kEvQualShift, given), 0);
        EXPECT_EQ(g.shift, held) << given;
    }
}

TEST_F(Lists, CopyTakesDatesDatekeysAndGivenQualifiers) {
    EventList* l = list();
    const double dates[] = {1, 2};
    // SRC gets two dates, the datekey EASTER and a value qualifier. Its label fields are then
    // filled directly so the copy of both label pointers can be checked.
    ZTSEVInitSimpleEvent(l, nullptr, "SRC", dates, 2, kEvKindDate, datekey("EASTER"), 0);
    ZTSEVSetQualifier(l, "SRC", kEvQualValue, 7);
    EventItem* src = ZTSEVFindEvent(l, "SRC", nullptr);
    static char label[] = "my label";
    src->given.label_flag = 1;
    src->given.label_text = label;
    src->given.label_length = 8;
    src->label_present = 1;
    src->label_text = label;
    src->label_length = 8;
    // DST starts as a complex item and has no column, so dummy_count is 1.
    EventItem* dst = ZTSEVNewItem(l, nullptr, "DST", kEvClassComplex, nullptr);
    EXPECT_EQ(l->dummy_count, 1);
    // The copy turns DST into a simple item, which gains a column. Its dates are copied into new
    // storage, while the label text pointer is shared. DST keeps its own name.
    EXPECT_EQ(ZTSEVCopyItem(l, src, dst), 0);
    EXPECT_EQ(l->dummy_count, 2);  // the copy now has a column
    EXPECT_EQ(dst->event_class, kEvClassSimple);
    ASSERT_EQ(dst->date_count, 2);
    EXPECT_NE(dst->dates, src->dates);
    EXPECT_EQ(dst->dates[1], 2);
    EXPECT_EQ(dst->date_kinds[1], 2048);
    EXPECT_EQ(dst->group_sizes[0], 2);
    ASSERT_EQ(dst->datekey_count, 1);
    // 20 is the code ZTSEVDatekey2Flag also gives EASTER.
    EXPECT_EQ(dst->datekey_codes[0], 20);
    EXPECT_EQ(dst->given.value, 7);
    EXPECT_EQ(dst->label_text, label);
    EXPECT_EQ(name(dst), "DST");
    EXPECT_EQ(ZTSEVCopyItem(nullptr, src, dst), kEvNoList);
}

// A predefined event or group copied (a key statement) keeps its members.
TEST_F(Lists, CopyOfAPredefinedItemTakesItsMembers) {
    EventList* l = list();
    // A predefined event built from WEASTER holds WEASTER as its only member.
    ZTSEVInitPredefEvent(l, nullptr, "EW", 0, datekey("WEASTER"));
    EventItem* src = ZTSEVFindEvent(l, "EW", nullptr);
    ASSERT_EQ(names(src->members), (std::vector<std::string>{"WEASTER"}));
    EventItem* group = ZTSEVNewItem(l, nullptr, "S", kEvClassPredefComp, nullptr);
    ZTSEVAddEventName(l, &group->members, "SEASONAL", kEvAddNamed);
    EventItem* a = ZTSEVNewItem(l, nullptr, "A", kEvClassSimple, nullptr);
    EventItem* b = ZTSEVNewItem(l, nullptr, "B", kEvClassSimple, nullptr);
    const int32_t columns = l->dummy_count;
    EXPECT_EQ(ZTSEVCopyItem(l, src, a), 0);
    EXPECT_EQ(names(a->members), (std::vector<std::string>{"WEASTER"}));
    EXPECT_EQ(ZTSEVCopyItem(l, group, b), 0);
    EXPECT_EQ(names(b->members), (std::vector<std::string>{"SEASONAL"}));
    // After the two copies there is one column fewer. The recount confirms that dummy_count equals
    // the number of items that are neither complex nor predefined composite.
    EXPECT_EQ(l->dummy_count, columns - 1);
    int32_t counted = 0;
    for (const EventItem* i = l->first; i != nullptr; i = i->next)
        counted += i->event_class != kEvClassComplex && i->event_class != kEvClassPredefComp;
    EXPECT_EQ(counted, l->dummy_count);
    // Freeing the copy frees its own nodes.
    EXPECT_EQ(ZTSEVDelItem(l, b, kEvDelFree), 0);
    EXPECT_EQ(names(group->members), (std::vector<std::string>{"SEASONAL"}));
}

TEST_F(Lists, DeletingAnItemGivesBackEveryBlock) {
    EventList* l = list();
    MemoryPool* pool = l->current_pool;
    // The baseline is taken after the index exists, so the check counts only the item's own
    // blocks.
    ZTSEVFindEvent(l, "E", nullptr);  // the list's name index: the list's, not an item's
    const auto before = host_.pool_stats(pool).live_blocks;
    const double dates[] = {1, 2, 3};
    // E gains dates in two groups and two datekeys, and it is named in a combination's chain.
    // Freeing the combination and then E must bring the pool back to the baseline.
    ZTSEVInitSimpleEvent(l, nullptr, "E", dates, 3, kEvKindDate, datekey("CHRISTMAS"), 0);
    ZTSEVAddDatesToEvent(l, nullptr, "E", dates, 2, kEvKindDate, 2);
    DatekeyName easter = datekey("EASTER");
    ZTSEVAddDatekeyToEvent(l, "E", &easter, 2);
    EventItem* comb = ZTSEVNewItem(l, nullptr, "C", kEvClassComb, nullptr);
    ZTSEVAddEventName(l, &comb->members, "E", kEvAddNamed);
    EXPECT_EQ(ZTSEVDelItem(l, comb, kEvDelFree), 0);
    EXPECT_EQ(ZTSEVDelItem(l, ZTSEVFindEvent(l, "E", nullptr), kEvDelFree), 0);
    EXPECT_EQ(host_.pool_stats(pool).live_blocks, before);
    // A null argument answers 0.
    EXPECT_EQ(ZTSEVDeleteEventP(nullptr), 0);
}

}  // namespace
}  // namespace kalends::test
