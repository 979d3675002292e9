// Member-name chains, outlier names and datekey flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kalends/event_model.h"
#include "kalends/events_holidays.h"
#include "kalends/interval_names.h"
#include "kalends_test/event_lists.h"

namespace kalends::test {
namespace {

using Names = EventListTest;

TEST_F(Names, ChainsHoldEachNameOnce) {
    EventList* l = list();
    // "x" is defined first, so naming it can succeed. "X" then answers kEvAlreadyListed because
    // chain names compare case-insensitively.
    ZTSEVInitSimpleEvent(l, nullptr, "x", nullptr, 0, 0, datekey("EASTER"), 0);
    EventNameNode* chain = nullptr;
    EXPECT_EQ(ZTSEVAddEventName(l, &chain, "x", kEvAddNamed), 0);
    EXPECT_EQ(ZTSEVAddEventName(l, &chain, "X", kEvAddNamed), kEvAlreadyListed);
    EXPECT_EQ(names(chain), (std::vector<std::string>{"x"}));
    // Chain nodes are taken from the list's current pool.
    EXPECT_EQ(chain->pool, l->current_pool);
    // A name listed twice is refused and the chain goes on with the rest.
    EXPECT_EQ(ZTSEVAddEventName(l, &chain, "EASTER", kEvAddNamed), 0);
    EXPECT_EQ(names(chain), (std::vector<std::string>{"x", "EASTER"}));
    // A null list is refused.
    EXPECT_EQ(ZTSEVAddEventName(nullptr, &chain, "x", kEvAddNamed), kEvNoList);
}

TEST_F(Names, ModesDecideOnUnresolvedNames) {
    const struct {
        int32_t mode;
        int32_t status;
    } cases[] = {{6, 3}, {11, 3}, {14, 0}, {20, 0}, {25, 0}, {99, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EventList* l = list();
        EventNameNode* chain = nullptr;
        EXPECT_EQ(ZTSEVAddEventName(l, &chain, "NOSUCH", c.mode), c.status);
        EXPECT_EQ(names(chain).size(), c.status == 0 ? 1u : 0u);
        // The keyword "log" is accepted in every mode and becomes the list's only item. So an
        // unresolved name that is accepted creates no item.
        EXPECT_EQ(ZTSEVAddEventName(l, &chain, "log", c.mode), 0);  // a keyword event made on demand
        ASSERT_EQ(l->item_count, 1);
        EXPECT_EQ(name(l->first), "log");
        EXPECT_EQ(l->first->effective.type, kEvTypeLog);
    }
    // Mode 11 with WEASTER: no separate name, so no event; the name is listed.
    EventList* l = list();
    EventNameNode* chain = nullptr;
    EXPECT_EQ(ZTSEVAddEventName(l, &chain, "WEASTER", kEvAddKeyword), 0);
    EXPECT_EQ(l->item_count, 0);
    // In kEvAddNamed mode the unresolved WEASTER2 is refused with 3.
    EXPECT_EQ(ZTSEVAddEventName(l, &chain, "WEASTER2", kEvAddNamed), 3);
    EventNameNode* named = nullptr;
    // In kEvAddNamed mode the lowercase "weaster" creates an item of the predefined class.
    EXPECT_EQ(ZTSEVAddEventName(l, &named, "weaster", kEvAddNamed), 0);
    ASSERT_EQ(l->item_count, 1);
    EXPECT_EQ(l->first->event_class, kEvClassPredef);
}

TEST_F(Names, PerUseValuesOfRAndQ) {
    EventList* l = list();
    EventNameNode* chain = nullptr;
    // The R form stores its number in option1. Adding the same name again in another case is
    // reported as kEvAlreadyListed, yet option1 is updated to 9.
    EXPECT_EQ(ZTSEVAddEventNameR(l, &chain, "LOG", 7, kEvAddNamed), 0);
    EXPECT_EQ(chain->option1, 7);
    EXPECT_EQ(ZTSEVAddEventNameR(l, &chain, "log", 9, kEvAddNamed), kEvAlreadyListed);
    EXPECT_EQ(chain->option1, 9);
    // R and Q refuse unresolved names in every mode.
    EXPECT_EQ(ZTSEVAddEventNameR(l, &chain, "NOSUCH", 1, kEvAddKeywordTolerant), 3);

    // The Q form stores two options and three values, and a missing value2 stays missing.
    // Re-adding "quad" updates the options, value1 and value2, while value3 keeps 4.
    EXPECT_EQ(ZTSEVAddEventNameQ(l, &chain, "QUAD", 1, 2, nullptr, 3.5, missing(), 4, kEvAddNamed), 0);
    const EventNameNode* q = chain->next;
    EXPECT_EQ(q->option1, 1);
    EXPECT_EQ(q->option2, 2);
    EXPECT_EQ(q->value1, 3.5);
    EXPECT_TRUE(is_missing(q->value2));
    EXPECT_EQ(q->value3, 4);
    EXPECT_EQ(ZTSEVAddEventNameQ(l, &chain, "quad", 11, 12, nullptr, 13, 14, 15, kEvAddNamed), kEvAlreadyListed);
    EXPECT_EQ(q->option1, 11);
    EXPECT_EQ(q->option2, 12);
    EXPECT_EQ(q->value1, 13);
    EXPECT_EQ(q->value2, 14);
    EXPECT_EQ(q->value3, 4);  // kept
    EXPECT_EQ(ZTSEVAddEventNameQ(l, &chain, "NOSUCH", 1, 2, nullptr, 0, 0, 0, kEvAddKeywordTolerant), 3);
}

TEST_F(Names, DeleteCopyAndDestroy) {
    EventList* l = list();
    MemoryPool* pool = l->current_pool;
    // Looking up the keywords first makes their events exist before the baseline, so only chain
    // nodes are counted against it.
    for (const char* k : {"LINEAR", "QUAD", "CUBIC", "LOG"}) ZTSEVFindKeyword(l, l->companion, nullptr, k, nullptr);
    const auto events_only = host_.pool_stats(pool).live_blocks;
    EventNameNode* chain = nullptr;
    // An empty or null chain answers kEvEmptyChain. A second delete of a name already removed
    // answers kEvNotFound.
    EXPECT_EQ(ZTSEVDelEventName(&chain, "A"), kEvEmptyChain);
    EXPECT_EQ(ZTSEVDelEventName(nullptr, "A"), kEvEmptyChain);
    for (const char* n : {"LINEAR", "QUAD", "CUBIC"}) ZTSEVAddEventNameQ(l, &chain, n, 1, 2, nullptr, 3, 4, 5, 6);
    EXPECT_EQ(ZTSEVDelEventName(&chain, "quad"), 0);
    EXPECT_EQ(ZTSEVDelEventName(&chain, "quad"), kEvNotFound);
    EXPECT_EQ(names(chain), (std::vector<std::string>{"LINEAR", "CUBIC"}));

    EventNameNode* copy = nullptr;
    ZTSEVAddEventName(l, &copy, "LOG", kEvAddNamed);
    // The copy replaces the target's earlier LOG node and carries the per-use values across.
    // Copying a chain onto itself answers 0 and changes nothing.
    EXPECT_EQ(ZTSEVCopyEventNames(l, &chain, &copy), 0);
    EXPECT_EQ(names(copy), (std::vector<std::string>{"LINEAR", "CUBIC"}));
    EXPECT_EQ(copy->value3, 5);
    EXPECT_EQ(copy->value2, 4);
    EXPECT_NE(copy, chain);
    EXPECT_EQ(ZTSEVCopyEventNames(l, &chain, &chain), 0);  // onto itself: unchanged
    EXPECT_EQ(names(chain), (std::vector<std::string>{"LINEAR", "CUBIC"}));
    EXPECT_EQ(ZTSEVCopyEventNames(nullptr, &chain, &copy), kEvNoList);

    // A copy stops at the first name it cannot list.
    EventNameNode* odd = nullptr;
    // UNKNOWN is listed only because of the tolerant mode. Copying the chain fails with 3 and
    // leaves the target null.
    ZTSEVAddEventName(l, &odd, "UNKNOWN", kEvAddKeywordTolerant);
    EventNameNode* target = nullptr;
    EXPECT_EQ(ZTSEVCopyEventNames(l, &odd, &target), 3);
    EXPECT_EQ(target, nullptr);

    // Destroying a chain sets its head to null.
    EXPECT_EQ(ZTSEVDestroyEventNamelist(&chain), 0);
    EXPECT_EQ(chain, nullptr);
    ZTSEVDestroyEventNamelist(&copy);
    ZTSEVDestroyEventNamelist(&odd);
    EXPECT_EQ(host_.pool_stats(pool).live_blocks, events_only);  // every node given back
}

// Long chains (past the length from which a chain keeps an index) behave as
// short ones: order kept, a name in another case or added again taken once
// (its per-use values updated on the first node), a deleted name listed again
// at the end, a node linked on by hand found, copies apart from their source,
// and every block given back.
TEST_F(Names, LongChainsKeepOrderAndTakeEachNameOnce) {
    EventList* l = list();
    std::vector<std::string> events;
    for (int i = 0; i <= 100; ++i) events.push_back("n" + std::to_string(i));
    for (const char* n : {"byhand", "after"}) events.push_back(n);
    // 103 events exist: n0 to n100, plus "byhand" and "after".
    for (const std::string& n : events) ZTSEVInitSimpleEvent(l, nullptr, n.c_str(), nullptr, 0, 0, datekey("EASTER"), 0);
    MemoryPool* pool = l->current_pool;
    EventNameNode* chain = nullptr;
    // The failed look-up builds the lists' indexes, so they fall outside the baseline.
    EXPECT_EQ(ZTSEVAddEventName(l, &chain, "nosuch", kEvAddNamed), kEvNotFound);  // the lists' own indexes made
    const auto before = host_.pool_stats(pool).live_blocks;

    // The chain is first filled with the 100 names n0 to n99.
    std::vector<std::string> expected(events.begin(), events.begin() + 100);
    for (const std::string& n : expected) ASSERT_EQ(ZTSEVAddEventName(l, &chain, n.c_str(), kEvAddNamed), 0) << n;
    const struct {
        const char* name;
        int32_t status;
    } again[] = {{"N0", kEvAlreadyListed},   {"n15", kEvAlreadyListed}, {"N99", kEvAlreadyListed},
                 {"n16 ", kEvAlreadyListed}, {"nosuch", kEvNotFound},   {"n100", 0},
                 {"N100", kEvAlreadyListed}};
    // Names differing in case, or with a trailing blank as in "n16 ", are already listed. n100 is
    // new and appended, and N100 is then a duplicate.
    for (const auto& a : again) EXPECT_EQ(ZTSEVAddEventName(l, &chain, a.name, kEvAddNamed), a.status) << a.name;
    expected.push_back("n100");
    EXPECT_EQ(names(chain), expected);
    // The R form updates option1 on the existing n70 node instead of adding a node.
    EXPECT_EQ(ZTSEVAddEventNameR(l, &chain, "n70", 7, kEvAddNamed), kEvAlreadyListed);
    const EventNameNode* n70 = chain;
    while (name(n70) != "n70") n70 = n70->next;
    EXPECT_EQ(n70->option1, 7);

    // Deleting the first name and one in the middle; both come back at the end.
    EXPECT_EQ(ZTSEVDelEventName(&chain, "N0"), 0);
    EXPECT_EQ(ZTSEVDelEventName(&chain, "n50"), 0);
    // n1 is still listed and the second n50 is a duplicate, so only n50 and then n0 are appended.
    for (const char* n : {"n50", "n1", "n0", "n50"}) ZTSEVAddEventName(l, &chain, n, kEvAddNamed);
    // Index 50 is erased before index 0 so that the earlier erase does not shift n50's position.
    expected.erase(expected.begin() + 50);
    expected.erase(expected.begin());
    expected.push_back("n50");
    expected.push_back("n0");
    EXPECT_EQ(names(chain), expected);

    // A node linked at the end by hand is found like the rest.
    EventNameNode* tail = chain;
    while (tail->next != nullptr) tail = tail->next;
    // This add goes through the tail's next pointer, not the head. A later add through the head
    // must still see the node.
    ZTSEVAddEventName(l, &tail->next, "byhand", kEvAddNamed);
    EXPECT_EQ(ZTSEVAddEventName(l, &chain, "BYHAND", kEvAddNamed), kEvAlreadyListed);
    EXPECT_EQ(ZTSEVAddEventName(l, &chain, "after", kEvAddNamed), 0);
    expected.push_back("byhand");
    expected.push_back("after");
    EXPECT_EQ(names(chain), expected);

    // A copy outlives its source.
    EventNameNode* copy = nullptr;
    // After the source is destroyed, the copy still rejects n1 and n50, so its duplicate checks
    // stand on its own nodes.
    EXPECT_EQ(ZTSEVCopyEventNames(l, &chain, &copy), 0);
    ZTSEVDestroyEventNamelist(&chain);
    EXPECT_EQ(ZTSEVAddEventName(l, &copy, "n1", kEvAddNamed), kEvAlreadyListed);
    EXPECT_EQ(ZTSEVAddEventName(l, &copy, "n50", kEvAddNamed), kEvAlreadyListed);
    EXPECT_EQ(names(copy), expected);
    ZTSEVDestroyEventNamelist(&copy);
    // Nothing from either chain or its index outlives them.
    EXPECT_EQ(host_.pool_stats(pool).live_blocks, before);  // every node and index given back
}

SeriesSpan series(const char* interval, double first, int64_t n) {
    SeriesSpan span{};
    span.first_time_id = first;
    // zintstr is given length -1 for the NUL-terminated interval name. A failed parse fails the
    // test.
    EXPECT_EQ(zintstr(interval, -1, &span.interval.interval), 0) << interval;
    span.observations = n;
    return span;
}

// Exactly length bytes are taken, because a 32-character name has no NUL after it.
std::string text(const DatekeyName& d) { return std::string(d.text, static_cast<size_t>(d.length)); }

// Type 1 gives AO, 2 gives LS and 11 gives TLS. Kind 0 follows the series interval, while kinds 4,
// 8 and 10 force the OBS, date and datetime forms. For DTHOUR starting at 86400 seconds
// (02JAN1960), observation 2 is one hour later, hence h01m00s00.
TEST_F(Names, OutlierNamesOfObservations) {
    struct Case {
        int32_t type;
        int64_t observation;
        int32_t kind;
        const char* interval;
        double first;
        const char* name;
    } const cases[] = {
        {1, 1, 0, "DAY", 0, "AO01JAN1960D"},
        {2, 3, 0, "MONTH", 0, "LS01MAR1960D"},
        {1, 12, 0, "OBS", 1, "AO12OBS"},
        {1, 12, 8, "OBS", 1, "AO12OBS"},
        {1, 12, 4, "DAY", 0, "AO12OBS"},
        {2, 2, 0, "DTHOUR", 86400, "LS02JAN1960h01m00s00DT"},
        {1, 2, 8, "DTHOUR", 86400, "AO02JAN1960D"},
        {1, 2, 10, "DAY", 0, "AO02JAN1960h00m00s00DT"},
        {1, 1, 0, "DAY", 6589335, "AO31DEC20000D"},  // five-digit year, suffix after it
        {11, 5, 0, "OBS", 1, "TLS5OBS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeriesSpan span = series(c.interval, c.first, 100);
        DatekeyName out;
        EXPECT_EQ(ZTSEVCreateOutlierName(c.type, c.observation, c.kind, &span, nullptr, 0, &out), 0);
        EXPECT_EQ(text(out), c.name);
        // The terminating NUL is checked only where the record has room for it.
        if (out.length < 32) {
            EXPECT_EQ(out.text[out.length], '\0');
        }
        // Every name made here reads back as an outlier (TLS only with a duration).
        int32_t status = 0;
        if (c.type != 11) {
            EXPECT_NE(zoutlnchk(out.text, out.length, 0, nullptr, nullptr, nullptr, &status), 0);
            // The record as it is, NUL after the text, classifies as that outlier.
            EXPECT_EQ(ZTSEVDatekey2Flag(nullptr, out), c.type == 1 ? 101 : 102);
        }
    }
}

TEST_F(Names, OutlierNameDurationsAndRefusals) {
    const SeriesSpan daily = series("DAY", 0, 100);
    DatekeyName out;
    const int64_t three = 3;
    // A TLS name carries its duration after the date, so a duration of 3 gives a trailing 3.
    EXPECT_EQ(ZTSEVCreateOutlierName(11, 1, 0, &daily, &three, 0, &out), 0);
    EXPECT_EQ(text(out), "TLS01JAN1960D3");
    // A duration with AO is refused, and so are a nonzero last argument, type 3 and kind 9.
    EXPECT_EQ(ZTSEVCreateOutlierName(1, 1, 0, &daily, &three, 0, &out), kEvOutlierType);
    EXPECT_EQ(ZTSEVCreateOutlierName(1, 1, 0, &daily, nullptr, 1, &out), kEvOutlierType);
    EXPECT_EQ(ZTSEVCreateOutlierName(3, 1, 0, &daily, nullptr, 0, &out), kEvOutlierType);
    EXPECT_EQ(ZTSEVCreateOutlierName(1, 1, 9, &daily, nullptr, 0, &out), kEvOutlierType);
    const SeriesSpan secs = series("DTSECOND", 0, 100);
    const int64_t long_duration = 1234567890123;
    // Datetime text plus a 13-digit duration overflows the name, so kEvOutlierTooLong is returned.
    EXPECT_EQ(ZTSEVCreateOutlierName(11, 1, 10, &secs, &long_duration, 0, &out), kEvOutlierTooLong);
}

TEST_F(Names, OutliersAddedToAChain) {
    EventList* l = list();
    EventNameNode* chain = nullptr;
    char name[kEvNameBuffer + 1];
    // Filling the buffer with '#' shows that nothing is written at index kEvNameBuffer.
    std::memset(name, '#', sizeof name);
    // 21 digits: the name fits its buffer; INT does not read it back, so
    // there is no such outlier event to list.
    EXPECT_EQ(ZTSEVAddOutlier(1, kEvKindObs, name, l, &chain, 1e20), 3);
    EXPECT_EQ(std::string(name), "AO100000000000000000000OBS");
    EXPECT_EQ(name[kEvNameBuffer], '#');
    ZTSEVDestroyEventNamelist(&chain);
    // 14610 days after 01JAN1960 is 01JAN2000. Adding 3723 seconds, which is 1 h 2 min 3 s, gives
    // h01m02s03.
    EXPECT_EQ(ZTSEVAddOutlier(1, kEvKindDate, name, l, &chain, 14610), 0);
    EXPECT_EQ(std::string(name), "AO01JAN2000D");
    EXPECT_EQ(ZTSEVAddOutlier(2, kEvKindDatetime, name, l, &chain, 14610.0 * 86400 + 3723), 0);
    EXPECT_EQ(std::string(name), "LS01JAN2000h01m02s03DT");
    EXPECT_EQ(ZTSEVAddOutlier(2, kEvKindObs, name, l, &chain, 42), 0);
    EXPECT_EQ(std::string(name), "LS42OBS");
    // Type 3 is refused, and the chain keeps the three names listed before.
    EXPECT_EQ(ZTSEVAddOutlier(3, kEvKindObs, name, l, &chain, 42), kEvOutlierType);
    EXPECT_EQ(names(chain), (std::vector<std::string>{"AO01JAN2000D", "LS01JAN2000h01m02s03DT", "LS42OBS"}));
    // The LS event is found with H, M and S upper-cased. It holds the datetime as its date, with
    // the kind scaled by 256.
    const EventItem* ls = ZTSEVFindEvent(l, "LS01JAN2000H01M02S03DT", nullptr);
    ASSERT_NE(ls, nullptr);
    EXPECT_EQ(ls->effective.type, kEvTypeLs);
    EXPECT_EQ(ls->dates[0], 14610.0 * 86400 + 3723);
    EXPECT_EQ(ls->date_kinds[0], kEvKindDatetime * 256);
}

TEST_F(Names, DatekeyFlagsInTheirOrder) {
    EventList* d = datekey_list();
    // MYDAY and EASTER become user items of the datekey list.
    ZTSEVNewItem(d, nullptr, "MYDAY", kEvClassDatekey, nullptr);
    ZTSEVNewItem(d, nullptr, "EASTER", kEvClassDatekey, nullptr);
    struct Case {
        const char* name;
        int64_t flag;
        int64_t without_list;
    } const cases[] = {
        {"MARCH", 1203, 1203},   {"DTMONTH_3", 1203, 1203}, {"QTR_2", 402, 402},
        {"OBS_1", 101, 101},     {"EASTER", 20, 20},        {"christmas", 24, 24},
        {"X1W2JANYR", 9005, 9005}, {"AO01JAN2020D", 101, 101}, {"TLS12OBS4", 111, 111},
        {"myday", 19, 0},        {"OTHER", 0, 0},           {" ", 0, 0},
    };
    // Only MYDAY needs the list: with it the flag is 19, and without it 0. Unknown text and a
    // blank give 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZTSEVDatekey2Flag(d, datekey(c.name)), c.flag);
        EXPECT_EQ(ZTSEVDatekey2Flag(nullptr, datekey(c.name)), c.without_list);
    }
    // Only the text counts: its length is the text without trailing blanks.
    DatekeyName odd = datekey("QTR_2");
    // The stored length 1 is ignored; the length is taken from the text, so QTR_2 still gives 402.
    odd.length = 1;
    EXPECT_EQ(ZTSEVDatekey2Flag(d, odd), 402);
}

}  // namespace
}  // namespace kalends::test
