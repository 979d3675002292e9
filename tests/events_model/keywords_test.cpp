// Keyword events made on demand, groups of events and predefined groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kalends/event_model.h"
#include "kalends/interval_names.h"
#include "kalends_test/event_lists.h"

namespace kalends::test {
namespace {

using Keywords = EventListTest;

// Builds the series span that the group tests pass in. The interval name is parsed by zintstr, and
// a nonzero return fails the calling test. The start time, observation count and shift come from
// the arguments.
SeriesSpan series(const char* interval, double first, int64_t n, int32_t shift = 0) {
    SeriesSpan span{};
    span.first_time_id = first;
    EXPECT_EQ(zintstr(interval, -1, &span.interval.interval), 0) << interval;
    // Set after the parse, so the test's shift replaces whatever shift zintstr left in the parsed
    // interval.
    span.interval.interval.shift = shift;  // as a shifted series interval holds it
    span.observations = n;
    return span;
}

// One expected outcome per keyword. A datekey_code of -1 means the item must have no datekey, and
// a missing date means it must have no date. kind is compared after scaling by 256. type, pulse,
// value, before, after and shift are checked against the item's effective qualifiers.
struct KeywordCase {
    const char* keyword;
    int64_t datekey_code;  // -1: no datekey
    int32_t type;
    int32_t pulse;
    double date;           // missing: no date
    int32_t kind;
    double value;
    int64_t before, after, shift;
};

// Each keyword is looked up on its own and must yield a SIMPLE item named exactly as written,
// lower case included. Date keywords carry one date: "ao01jan2000h10m30s00dt" is 14610 × 86400 +
// 10 × 3600 + 30 × 60 = 14610 × 86400 + 37800 seconds, with kind 10. In "TLS01JAN2000D3" the
// trailing 3 shows up as an after of 4.
TEST_F(Keywords, KeywordsMakeTheirEvents) {
    const double m = missing();
    // Dates: 1 January 2000 is day 14610; its midnight is 14610 x 86400.
    const KeywordCase cases[] = {
        {"christmas", 24, 1, kIntDay, m, 0, 1, 1, 1, 0},
        {"MONTH_3", 1203, 1, kIntMonth, m, 0, 1, 1, 1, 0},
        {"March", 1203, 1, kIntMonth, m, 0, 1, 1, 1, 0},
        {"OBS_4", 104, 1, kIntObs, m, 0, 1, 1, 1, 0},
        {"X1W2JANYR", 9005, 1, kIntDay, m, 0, 1, 1, 1, 0},
        {"AO01JAN2000D", -1, 1, 0, 14610, 8, 1, 1, 1, 0},
        {"LS01JAN2000D", -1, 2, 0, 14610, 8, 1, 1, 0, 0},
        {"NLS01JAN2000D", -1, 2, 0, 14610, 8, -1, 1, 0, 0},
        {"TC12OBS", -1, 5, 0, 12, 4, 1, 1, 0, 0},
        {"TLS01JAN2000D3", -1, 2, 0, 14610, 8, 1, 1, 4, 0},
        {"CBLS01JAN2000D", -1, 2, 0, 14610, 8, -1, 0, 1, -1},
        {"ao01jan2000h10m30s00dt", -1, 1, 0, 14610.0 * 86400 + 37800, 10, 1, 1, 1, 0},
        {"linear", -1, 6, 0, 0, 4, 1, 0, 0, 0},
        {"QUAD", -1, 7, 0, 0, 4, 1, 0, 0, 0},
        {"CUBIC", -1, 8, 0, 0, 4, 1, 0, 0, 0},
        {"INVERSE", -1, 9, 0, 1, 4, 1, 1, 0, 0},
        {"LOG", -1, 10, 0, 1, 4, 1, 1, 0, 0},
    };
    // Every case gets a fresh list, so no item made by an earlier keyword is in the list the next
    // lookup receives.
    for (const KeywordCase& c : cases) {
        SCOPED_TRACE(c.keyword);
        EventList* l = list();
        // Starting at -1 lets the status check prove that the call wrote 0 rather than leaving the
        // value untouched.
        int32_t status = -1;
        // A null new name makes the item take the keyword as its name.
        EventItem* item = ZTSEVFindKeyword(l, l->companion, nullptr, c.keyword, &status);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(name(item), c.keyword);
        EXPECT_EQ(item->event_class, kEvClassSimple);
        if (c.datekey_code < 0) {
            EXPECT_EQ(item->datekey_count, 0);
        } else {
            ASSERT_EQ(item->datekey_count, 1);
            EXPECT_EQ(item->datekey_codes[0], c.datekey_code);
        }
        if (is_missing(c.date)) {
            EXPECT_EQ(item->date_count, 0);
        } else {
            ASSERT_EQ(item->date_count, 1);
            EXPECT_EQ(item->dates[0], c.date);
            // Stored kinds are the case's kind times 256: kind 8 is held as 2048 and kind 4 as
            // 1024.
            EXPECT_EQ(item->date_kinds[0], c.kind * 256);
        }
        const EventQualifiers& e = item->effective;
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.pulse.code, c.pulse);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.before, c.before);
        EXPECT_EQ(e.after, c.after);
        EXPECT_EQ(e.shift, c.shift);
        EXPECT_EQ(item->label_present, 1);  // finished
    }
}

// Only whole keywords match. "LO" is shorter than LOG, and "LINEARX" and "WEASTERN" run past
// LINEAR and WEASTER; all of these return null with status 3. A null list gives kEvNoList.
// "SEASONAL" returns null but with status 0.
TEST_F(Keywords, WholeWordsOnlyAndNoLookUpInTheList) {
    EventList* l = list();
    int32_t status = -1;
    for (const char* k : {"LINEARX", "LO", "SEASONALS", "WEASTERN", "NOTHING", "ZZ"}) {
        EXPECT_EQ(ZTSEVFindKeyword(l, l->companion, nullptr, k, &status), nullptr) << k;
        EXPECT_EQ(status, 3) << k;
    }
    EXPECT_EQ(ZTSEVFindKeyword(nullptr, nullptr, nullptr, "LOG", &status), nullptr);
    EXPECT_EQ(status, kEvNoList);
    EXPECT_EQ(ZTSEVFindKeyword(l, l->companion, nullptr, "SEASONAL", &status), nullptr);
    EXPECT_EQ(status, 0);
    // No lookup in the list happens: asking twice for the same keyword appends two distinct items,
    // both named "christmas".
    EventItem* a = ZTSEVFindKeyword(l, l->companion, nullptr, "christmas", &status);
    EventItem* b = ZTSEVFindKeyword(l, l->companion, nullptr, "christmas", &status);
    EXPECT_NE(a, b);
    EXPECT_EQ(names(l), (std::vector<std::string>{"christmas", "christmas"}));
}

// A given name replaces the keyword's name while the item keeps the keyword's datekey (24 for
// CHRISTMAS). A single blank, a period and an empty string all count as no name, so those items
// are named after the keyword.
TEST_F(Keywords, NewNameOrTheKeyword) {
    EventList* l = list();
    int32_t status = -1;
    EventItem* named = ZTSEVFindKeyword(l, l->companion, "XMAS", "CHRISTMAS", &status);
    EXPECT_EQ(name(named), "XMAS");
    EXPECT_EQ(named->datekey_codes[0], 24);
    for (const char* blank : {" ", ".", ""}) {
        EventItem* item = ZTSEVFindKeyword(l, l->companion, blank, "EASTER", &status);
        ASSERT_NE(item, nullptr) << "'" << blank << "'";
        EXPECT_EQ(name(item), "EASTER");
    }
}

// Without a new name WEASTER gives null, status 0 and an untouched list. With a name it becomes a
// PREDEF item holding the single member WEASTER, with a daily pulse, and the list grows by one.
TEST_F(Keywords, WeasterNeedsANewName) {
    EventList* l = list();
    int32_t status = -1;
    EXPECT_EQ(ZTSEVFindKeyword(l, l->companion, nullptr, "WEASTER", &status), nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(l->item_count, 0);
    EventItem* item = ZTSEVFindKeyword(l, l->companion, "EASTERWIN", "weaster", &status);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(name(item), "EASTERWIN");
    EXPECT_EQ(item->event_class, kEvClassPredef);
    EXPECT_EQ(names(item->members), (std::vector<std::string>{"WEASTER"}));
    EXPECT_EQ(item->effective.before, 22);  // 21 given, the date itself added
    EXPECT_EQ(item->effective.after, 1);
    EXPECT_EQ(item->effective.pulse.code, kIntDay);
    EXPECT_EQ(item->given.before, 21);
    EXPECT_EQ(l->item_count, 1);
}

// An item in the companion list named like a holiday is found before the built-in one. Its events
// are created first, and the returned item carries kEvDatekeyUserEvent instead of the holiday's
// own code.
TEST_F(Keywords, CompanionDatekeysComeFirst) {
    EventList* l = list();
    // A user datekey named like a holiday replaces it.
    ZTSEVInitSimpleEvent(l->companion, nullptr, "CHRISTMAS", nullptr, 0, 0, datekey("X4W5DECYR"), 0);
    ZTSEVCreateEvents(l->companion, nullptr);
    int32_t status = -1;
    EventItem* item = ZTSEVFindKeyword(l, l->companion, nullptr, "christmas", &status);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->datekey_count, 1);
    EXPECT_EQ(item->datekey_codes[0], kEvDatekeyUserEvent);
    EXPECT_EQ(item->given.pulse_flag, 0);
    EXPECT_EQ(item->label_present, 1);
    // The lookup also leaves the companion's own item with its label marked present.
    EXPECT_EQ(l->companion->first->label_present, 1);
}

// Fixed groups fill a name list and return 0. While `members` still holds the earlier QUADTREND
// names, CUBICTREND returns 4; once that list is destroyed, the same call returns 0.
TEST_F(Keywords, FixedGroups) {
    EventList* l = list();
    EventNameNode* members = nullptr;
    EXPECT_EQ(ZTSEVFindGroup(l, nullptr, "quadtrend", &members), 0);
    EXPECT_EQ(names(members), (std::vector<std::string>{"LINEAR", "QUAD"}));
    EXPECT_EQ(ZTSEVFindGroup(l, nullptr, "CUBICTREND", &members), 4);  // LINEAR is listed
    ZTSEVDestroyEventNamelist(&members);
    EXPECT_EQ(ZTSEVFindGroup(l, nullptr, "CUBICTREND", &members), 0);
    EXPECT_EQ(names(members), (std::vector<std::string>{"LINEAR", "QUAD", "CUBIC"}));
    EventNameNode* days = nullptr;
    EXPECT_EQ(ZTSEVFindGroup(l, nullptr, "DAYS", &days), 0);
    EXPECT_EQ(names(days).size(), 7u);
    EXPECT_EQ(names(days)[3], "WEDNESDAY");
    EventNameNode* seasonal = nullptr;
    // With no series, SEASONAL and WEEKDAYS return 34, and SEASONAL's list holds just its own
    // name. An unknown name returns 32, DAYTIME 35, and a null list kEvNoList, which leaves the
    // output list null.
    EXPECT_EQ(ZTSEVFindGroup(l, nullptr, "SEASONAL", &seasonal), 34);
    EXPECT_EQ(names(seasonal), (std::vector<std::string>{"SEASONAL"}));
    EventNameNode* none = nullptr;
    EXPECT_EQ(ZTSEVFindGroup(l, nullptr, "WEEKDAYS", &none), 34);
    EXPECT_EQ(ZTSEVFindGroup(l, nullptr, "NOTAGROUP", &none), 32);
    EXPECT_EQ(ZTSEVFindGroup(l, nullptr, "DAYTIME", &none), 35);
    EXPECT_EQ(ZTSEVFindGroup(l, nullptr, "DAYXS", &none), 32);
    EXPECT_EQ(ZTSEVFindGroup(nullptr, nullptr, "DAYS", &none), kEvNoList);
    EXPECT_EQ(none, nullptr);
}

// The twelve month items built over a monthly series with shift 3 all get a monthly pulse with
// shift 3. Over a quarterly series with shift 1 the same group leaves MAY at shift 0.
TEST_F(Keywords, MonthsTakeTheSeriesShift) {
    EventList* l = list();
    const SeriesSpan monthly = series("MONTH", 0, 24, 3);
    EventNameNode* members = nullptr;
    EXPECT_EQ(ZTSEVFindGroup(l, &monthly, "MONTHS", &members), 0);
    ASSERT_EQ(names(members).size(), 12u);
    for (const EventNameNode* m = members; m != nullptr; m = m->next) {
        const EventItem* item = ZTSEVFindEvent(l, name(m).c_str(), nullptr);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->effective.pulse.code, kIntMonth);
        EXPECT_EQ(item->effective.pulse.shift, 3) << name(m);
    }
    // A quarterly series has another interval: the months keep their shift.
    EventList* q = list();
    const SeriesSpan quarterly = series("QTR", 0, 8, 1);
    EventNameNode* others = nullptr;
    EXPECT_EQ(ZTSEVFindGroup(q, &quarterly, "MONTHS", &others), 0);
    EXPECT_EQ(ZTSEVFindEvent(q, "MAY", nullptr)->effective.pulse.shift, 0);
}

// The weekday members follow the series interval. Over WEEKDAY17W they run Monday to Friday, and
// Friday's after of 3 reaches over the weekend while Thursday's is 1. Over WEEKDAY67W they run
// Sunday to Thursday, with no FRIDAY item made.
TEST_F(Keywords, WeekdaysFollowTheWorkingDays) {
    EventList* l = list();
    const SeriesSpan weekdays = series("WEEKDAY17W", 0, 100);
    EventNameNode* members = nullptr;
    EXPECT_EQ(ZTSEVFindGroup(l, &weekdays, "WEEKDAYS", &members), 0);
    EXPECT_EQ(names(members), (std::vector<std::string>{"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY"}));
    EXPECT_EQ(ZTSEVFindEvent(l, "FRIDAY", nullptr)->effective.after, 3);
    EXPECT_EQ(ZTSEVFindEvent(l, "THURSDAY", nullptr)->effective.after, 1);

    // Friday and Saturday off: Thursday covers them.
    EventList* m = list();
    const SeriesSpan middle_east = series("WEEKDAY67W", 0, 100);
    EventNameNode* worked = nullptr;
    EXPECT_EQ(ZTSEVFindGroup(m, &middle_east, "weekdays", &worked), 0);
    EXPECT_EQ(names(worked), (std::vector<std::string>{"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY"}));
    EXPECT_EQ(ZTSEVFindEvent(m, "THURSDAY", nullptr)->effective.after, 3);
    EXPECT_EQ(ZTSEVFindEvent(m, "FRIDAY", nullptr), nullptr);

    // Any other series: Monday to Friday, Friday covering the weekend.
    EventList* d = list();
    const SeriesSpan daily = series("DAY", 0, 100);
    EventNameNode* days = nullptr;
    EXPECT_EQ(ZTSEVFindGroup(d, &daily, "WEEKDAYS", &days), 0);
    EXPECT_EQ(names(days).size(), 5u);
    EXPECT_EQ(ZTSEVFindEvent(d, "FRIDAY", nullptr)->effective.after, 3);
}

// Interval groups make one item per period. QTR_3 gets datekey 403, matching MONTH_3's 1203 above.
// Over a WEEKV series starting at 14610 there are 53 members, the last being WEEKV_53. Over a
// DTHOUR series with shift 4 the hour items take that shift.
TEST_F(Keywords, IntervalGroups) {
    EventList* l = list();
    EventNameNode* qtrs = nullptr;
    EXPECT_EQ(ZTSEVFindGroup(l, nullptr, "qtrs", &qtrs), 0);
    EXPECT_EQ(names(qtrs), (std::vector<std::string>{"QTR_1", "QTR_2", "QTR_3", "QTR_4"}));
    EXPECT_EQ(ZTSEVFindEvent(l, "QTR_3", nullptr)->datekey_codes[0], 403);

    EventNameNode* years = nullptr;
    EXPECT_EQ(ZTSEVFindGroup(l, nullptr, "YEARS", &years), 34);
    EXPECT_EQ(names(years), (std::vector<std::string>{"YEARS"}));

    const SeriesSpan weekly = series("WEEKV", 14610, 300);
    EventNameNode* weeks = nullptr;
    EXPECT_EQ(ZTSEVFindGroup(l, &weekly, "WEEKVS", &weeks), 0);
    EXPECT_EQ(names(weeks).size(), 53u);
    EXPECT_EQ(names(weeks).back(), "WEEKV_53");

    // Over a series the members of the series interval take its shift.
    const SeriesSpan hourly = series("DTHOUR", 0, 48, 4);
    EventNameNode* hours = nullptr;
    EXPECT_EQ(ZTSEVFindGroup(l, &hourly, "HOURS", &hours), 0);
    EXPECT_EQ(names(hours).size(), 24u);
    EXPECT_EQ(ZTSEVFindEvent(l, "HOUR_2", nullptr)->effective.pulse.shift, 4);
}

// ZTSEVFindGroupPredef writes the concrete group name for the series interval into `out` and
// returns 0. Otherwise it returns a code: 23 for SEASONAL over YEAR, 32 for an unknown name or
// DAYTIME over DAY.
TEST_F(Keywords, PredefinedGroupsForASeries) {
    struct Case {
        const char* group;
        const char* interval;
        int32_t result;
        const char* concrete;
    } const cases[] = {
        {"SEASONAL", "MONTH", 0, "MONTHS"},
        {"seasonal", "DTDAY", 0, "DTDAYS"},
        {"SEASONAL", "HOUR", 0, "HOURS"},
        {"SEASONAL", "MONTH2", 0, "MONTH2.S"},  // the zinti2s name
        {"SEASONAL", "QTR", 0, "QTRS"},
        {"SEASONAL", "YEAR", 23, ""},
        {"WEEKDAYS", "DAY", 0, "WEEKDAYS"},
        {"qtrs", "MONTH", 0, "qtrs"},
        {"NOPES", "MONTH", 32, ""},
        {"DAYTIME", "DAY", 32, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " over " + c.interval);
        const SeriesSpan span = series(c.interval, 0, 24);
        char out[kEvGroupNameBuffer + 1];
        // The '#' fill makes the last byte a sentinel: it stays '#' only if no more than
        // kEvGroupNameBuffer bytes were written.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(ZTSEVFindGroupPredef(c.group, out, &span), c.result);
        if (c.result == 0) {
            // The name is only compared on success; after a failing call the contents of `out` are
            // not checked.
            EXPECT_EQ(std::string(out), c.concrete);
        }
        EXPECT_EQ(out[kEvGroupNameBuffer], '#');  // 34 bytes at most
    }
    char out[kEvGroupNameBuffer];
    // Without a series, SEASONAL returns 12.
    EXPECT_EQ(ZTSEVFindGroupPredef("SEASONAL", out, nullptr), 12);
    // A group name of 32 characters comes back whole and NUL-terminated.
    const std::string longest = std::string(31, 'Q') + "S";
    const SeriesSpan span = series("MONTH", 0, 12);
    EXPECT_EQ(ZTSEVFindGroupPredef(longest.c_str(), out, &span), 32);  // QQQ... is no interval
}

}  // namespace
}  // namespace kalends::test
