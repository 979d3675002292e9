// Dummies by event class, on event lists built through the list routines.
#include "dummy_lists.h"
#include "kalends/event_datasets.h"

namespace kalends::test {
namespace {

using Dummies = DummyListTest;

const double M = missing();

struct SeriesCase {
    const char* name;
    SeriesSpan span;
    double date;
    int32_t kind;
};

std::vector<SeriesCase> four_series() {
    return {
        {"daily", span_of("DAY", day(2021, 1, 1), 60), day(2021, 1, 20), kEvKindDate},
        {"weekly", span_of("WEEK", day(2021, 1, 3), 30), day(2021, 3, 10), kEvKindDate},
        {"monthly", span_of("MONTH", day(2020, 1, 1), 36), day(2021, 6, 15), kEvKindDate},
        {"observations", span_of("OBS", 1, 40), 12, kEvKindObs},
    };
}

// Every type of a SIMPLE item over each kind of series is the shape of its
// date with missing values made 0; the column comes from the pool.
TEST_F(Dummies, SimpleItemOfEachTypeOverEachSeries) {
    for (const SeriesCase& s : four_series()) {
        for (int32_t type = kEvTypePoint; type <= kEvTypeLog; ++type) {
            SCOPED_TRACE(std::string(s.name) + " type " + std::to_string(type));
            EventList* l = list();
            simple(l, "E", {s.date}, s.kind);
            set(l, "E", kEvQualType, type);
            set(l, "E", kEvQualValue, 2);
            if (type == kEvTypeRamp || type == kEvTypeTr) set(l, "E", kEvQualAfter, 3);
            finish(l);
            EventItem* item = ZTSEVFindEvent(l, "E", nullptr);
            int32_t code = -1;
            const std::vector<double> got = dummy(l, item, s.span, &code);
            EXPECT_EQ(code, 0);
            std::vector<double> want = missing_column(s.span.observations);
            ZTSEVDate2Shape(&s.date, s.kind, item, nullptr, &s.span, want.data());
            for (double& v : want) v = is_missing(v) ? 0 : v;
            expect_column(got, want);
            bool touched = false;
            for (double v : got) touched = touched || v != 0;
            EXPECT_TRUE(touched);
        }
    }
}

TEST_F(Dummies, ClassesWithoutAColumnOrDates) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 10);
    EventList* l = list();
    simple(l, "EMPTY", {}, 0);
    ZTSEVInitCompEvent(l, nullptr, "G", 0, datekey("CHRISTMAS"));
    finish(l);
    int32_t code = -1;
    expect_column(dummy(l, ZTSEVFindEvent(l, "EMPTY", nullptr), daily, &code), std::vector<double>(10, 0));
    EXPECT_EQ(code, 16);
    // A group has no column: it stays missing, code 0.
    expect_column(dummy(l, ZTSEVFindEvent(l, "G", nullptr), daily, &code), missing_column(10));
    EXPECT_EQ(code, 0);
    // No pool, no observations.
    double* column = nullptr;
    EventItem* empty = ZTSEVFindEvent(l, "EMPTY", nullptr);
    EXPECT_EQ(ZTSEVMakeDummy(l, empty, &daily, &column, nullptr), 1);
    SeriesSpan none = daily;
    none.observations = 0;
    EXPECT_EQ(ZTSEVMakeDummy(l, empty, &none, &column, pool_), 10);
    EXPECT_EQ(column, nullptr);
    EXPECT_EQ(ZTSEVMakeDummyFromDates(empty, nullptr, &daily, nullptr), 16);
    EXPECT_EQ(ZTSEVMakeSimpleDummy(ZTSEVFindEvent(l, "G", nullptr), nullptr, &daily, &column, pool_), 31);
}

TEST_F(Dummies, ReusedColumnIsRefilled) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 5);
    EventList* l = list();
    simple(l, "E", {day(2021, 1, 2)}, kEvKindDate);
    finish(l);
    std::vector<double> mine = {9, 9, 9, 9, 9};
    double* column = mine.data();
    EXPECT_EQ(ZTSEVMakeDummy(l, ZTSEVFindEvent(l, "E", nullptr), &daily, &column, pool_), 0);
    EXPECT_EQ(column, mine.data());
    expect_column(mine, {0, 1, 0, 0, 0});
}

// A DATEKEY item is 0/1 whatever its shape: its type is POINT while the
// column is made, and is restored on every path.
TEST_F(Dummies, DatekeyItemsAreZeroOrOne) {
    const SeriesSpan daily = span_of("DAY", day(2021, 12, 20), 10);
    EventList* d = datekey_list();
    EventItem* item = datekey_item(d, "XMAS", "CHRISTMAS");
    set(d, "XMAS", kEvQualType, kEvTypeRamp);
    set(d, "XMAS", kEvQualValue, -4);
    set(d, "XMAS", kEvQualBefore, 2);
    finish(d);
    ASSERT_EQ(item->effective.type, kEvTypeRamp);
    int32_t code = -1;
    expect_column(dummy(d, item, daily, &code), {0, 0, 0, 1, 1, 1, 0, 0, 0, 0});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(item->effective.type, kEvTypeRamp);
    double* column = nullptr;
    EXPECT_EQ(ZTSEVMakeSimpleDummy(item, d, &daily, &column, nullptr), 1);
    EXPECT_EQ(item->effective.type, kEvTypeRamp);
    SeriesSpan none = daily;
    none.observations = 0;
    EXPECT_EQ(ZTSEVMakeSimpleDummy(item, d, &none, &column, pool_), 10);
    EXPECT_EQ(item->effective.type, kEvTypeRamp);
}

TEST_F(Dummies, CombinationsByTheirRules) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 8);
    const struct {
        int32_t rule;
        std::vector<double> want;
    } cases[] = {
        {kEvRuleAdd, {0, 2, 2, 3, 1, 0, 0, 0}},
        {kEvRuleMult, {0, 0, 0, 2, 0, 0, 0, 0}},
        {kEvRuleMax, {0, 2, 2, 2, 1, 0, 0, 0}},
        {kEvRuleAnd, {0, 0, 0, 1, 0, 0, 0, 0}},
        {kEvRuleOr, {0, 1, 1, 1, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EventList* l = list();
        simple(l, "A", {day(2021, 1, 2), day(2021, 1, 3), day(2021, 1, 4)}, kEvKindDate);
        set(l, "A", kEvQualValue, 2);
        simple(l, "B", {day(2021, 1, 4), day(2021, 1, 5)}, kEvKindDate);
        ZTSEVInitCombEvent(l, nullptr, "C", 0, datekey("A"));
        EventItem* comb = ZTSEVFindEvent(l, "C", nullptr);
        ZTSEVAddEventName(l, &comb->members, "B", kEvAddNamedTolerant);
        set(l, "C", kEvQualRule, c.rule);
        finish(l);
        int32_t code = -1;
        expect_column(dummy(l, comb, daily, &code), c.want);
        EXPECT_EQ(code, 0);
    }
}

// A member that cannot be looked up is a failure: its code and a zeroed
// column, whatever was combined before it.
TEST_F(Dummies, CombinationMemberNotFoundFails) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 5);
    EventList* l = list();
    simple(l, "A", {day(2021, 1, 2)}, kEvKindDate);
    ZTSEVInitCombEvent(l, nullptr, "C", 0, datekey("A"));
    EventItem* comb = ZTSEVFindEvent(l, "C", nullptr);
    ZTSEVAddEventName(l, &comb->members, "NOSUCHEVENT", kEvAddNamedTolerant);
    finish(l);
    int32_t code = -1;
    expect_column(dummy(l, comb, daily, &code), std::vector<double>(5, 0));
    EXPECT_EQ(code, 3);
    // A combination that lists itself cannot be computed either.
    ZTSEVInitCombEvent(l, nullptr, "SELF", 0, datekey("A"));
    EventItem* self = ZTSEVFindEvent(l, "SELF", nullptr);
    ZTSEVAddEventName(l, &self->members, "SELF", kEvAddNamedTolerant);
    finish(l);
    self = ZTSEVFindEvent(l, "SELF", nullptr);
    expect_column(dummy(l, self, daily, &code), std::vector<double>(5, 0));
    EXPECT_NE(code, 0);
}

// Combinations that share members (diamonds) over one list: each level's
// two combinations name both of the level below, so the top reaches the
// bottom by 2^depth paths. The columns are what the rules give, a deep
// diamond included.
TEST_F(Dummies, DiamondsOfCombinations) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 4);
    // A combination of the given members by the rule.
    const auto comb = [](EventList* l, const std::string& name, const std::vector<std::string>& members,
                         int32_t rule) {
        ZTSEVInitCombEvent(l, nullptr, name.c_str(), 0, datekey(members[0].c_str()));
        EventItem* c = ZTSEVFindEvent(l, name.c_str(), nullptr);
        for (std::size_t i = 1; i < members.size(); ++i)
            ZTSEVAddEventName(l, &c->members, members[i].c_str(), kEvAddNamedTolerant);
        set(l, name.c_str(), kEvQualRule, rule);
    };
    const struct {
        const char* name;
        int depth;
        int32_t rule;
        const char* bottom;  // a member of C1 and B1 besides C0 and B0 ("" for none)
        std::vector<double> want;  // the column of C<depth>
        int32_t code;
    } cases[] = {
        {"ADD, depth 3", 3, kEvRuleAdd, "", {0, 4, 4, 0}, 0},
        {"MAX, depth 3", 3, kEvRuleMax, "", {0, 1, 1, 0}, 0},
        {"MULT, depth 3", 3, kEvRuleMult, "", {0, 0, 0, 0}, 0},
        {"OR, depth 3", 3, kEvRuleOr, "", {0, 1, 1, 0}, 0},
        // 2^40 paths: each member is made once, whatever the paths to it.
        {"ADD, depth 40", 40, kEvRuleAdd, "", {0, 549755813888.0, 549755813888.0, 0}, 0},
        // A third member of the first level, shared as C0 and B0 are.
        {"ADD, depth 3, a third member", 3, kEvRuleAdd, "E", {0, 4, 4, 4}, 0},
        // A ring below the diamond fails every combination that reaches it.
        {"ADD, depth 30, a ring below", 30, kEvRuleAdd, "R", {0, 0, 0, 0}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventList* l = list();
        simple(l, "C0", {day(2021, 1, 2)}, kEvKindDate);
        simple(l, "B0", {day(2021, 1, 3)}, kEvKindDate);
        simple(l, "E", {day(2021, 1, 4)}, kEvKindDate);
        if (std::string(c.bottom) == "R") {
            comb(l, "R", {"C0", "S"}, kEvRuleAdd);
            comb(l, "S", {"R"}, kEvRuleAdd);
        }
        for (int i = 1; i <= c.depth; ++i) {
            const std::string below = std::to_string(i - 1);
            std::vector<std::string> members{"C" + below, "B" + below};
            if (i == 1 && *c.bottom != '\0') members.push_back(c.bottom);
            comb(l, "C" + std::to_string(i), members, c.rule);
            comb(l, "B" + std::to_string(i), members, c.rule);
        }
        finish(l);
        const std::string top = "C" + std::to_string(c.depth);
        int32_t code = -1;
        expect_column(dummy(l, ZTSEVFindEvent(l, top.c_str(), nullptr), daily, &code), c.want);
        EXPECT_EQ(code, c.code);
        // A combination in the middle of the diamond gives the same column
        // whether asked for alone or through the top.
        if (c.depth >= 3 && c.code == 0) {
            const std::vector<double> middle = dummy(l, ZTSEVFindEvent(l, "B2", nullptr), daily, &code);
            EXPECT_EQ(code, 0);
            comb(l, "TOP", {"B2", "C3"}, kEvRuleMax);
            finish(l);
            const std::vector<double> both = dummy(l, ZTSEVFindEvent(l, "TOP", nullptr), daily, &code);
            EXPECT_EQ(code, 0);
            const std::vector<double> third = dummy(l, ZTSEVFindEvent(l, "C3", nullptr), daily, &code);
            ASSERT_EQ(both.size(), middle.size());
            ASSERT_EQ(third.size(), middle.size());
            for (std::size_t i = 0; i < both.size(); ++i) EXPECT_EQ(both[i], std::max(middle[i], third[i])) << "at " << i;
        }
    }
}

// Within a scope for one series, every column a set of requests needs is
// made once, whatever the requests and combinations that share it, and each
// column is what a call alone gives. The diamonds' levels are requested
// bottom up, top down, twice over, or with a ring or an undefined name
// below them.
TEST_F(Dummies, ColumnsAreMadeOncePerSeries) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 4);
    const auto comb = [](EventList* l, const std::string& name, const std::vector<std::string>& members) {
        ZTSEVInitCombEvent(l, nullptr, name.c_str(), 0, datekey(members[0].c_str()));
        EventItem* c = ZTSEVFindEvent(l, name.c_str(), nullptr);
        for (std::size_t i = 1; i < members.size(); ++i)
            ZTSEVAddEventName(l, &c->members, members[i].c_str(), kEvAddNamedTolerant);
    };
    const struct {
        const char* name;
        int depth;
        bool top_down;
        int rounds;         // times every column is requested
        const char* below;  // a third member of C1 and B1 ("" for none)
        int64_t made;       // columns made in the scope
    } cases[] = {
        {"bottom up, depth 60", 60, false, 1, "", 122},
        {"top down, depth 60", 60, true, 1, "", 122},
        {"twice, depth 60", 60, false, 2, "", 122},
        // R and S are made by the requests that reach them, each once.
        {"a ring below, depth 30", 30, false, 1, "R", 64},
        {"an undefined name below, depth 30", 30, true, 1, "X", 62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventList* l = list();
        simple(l, "C0", {day(2021, 1, 2)}, kEvKindDate);
        simple(l, "B0", {day(2021, 1, 3)}, kEvKindDate);
        if (std::string(c.below) == "R") {
            comb(l, "R", {"C0", "S"});
            comb(l, "S", {"R"});
        }
        std::vector<std::string> names{"C0", "B0"};
        for (int i = 1; i <= c.depth; ++i) {
            const std::string below = std::to_string(i - 1);
            std::vector<std::string> members{"C" + below, "B" + below};
            if (i == 1 && *c.below != '\0') members.push_back(c.below);
            for (const char* side : {"C", "B"}) {
                comb(l, side + std::to_string(i), members);
                names.push_back(side + std::to_string(i));
            }
        }
        finish(l);
        if (c.top_down) std::reverse(names.begin(), names.end());
        std::vector<std::vector<double>> alone;
        std::vector<int32_t> codes;
        for (const std::string& name : names) {
            int32_t code = -1;
            alone.push_back(dummy(l, ZTSEVFindEvent(l, name.c_str(), nullptr), daily, &code));
            codes.push_back(code);
        }
        const int64_t before = events::columns_made();
        {
            events::ColumnReuse reuse(l, daily);
            for (int round = 0; round < c.rounds; ++round)
                for (const std::string& name : names) reuse.expect(ZTSEVFindEvent(l, name.c_str(), nullptr));
            for (int round = 0; round < c.rounds; ++round) {
                for (std::size_t k = 0; k < names.size(); ++k) {
                    int32_t code = -1;
                    const std::vector<double> got = dummy(l, ZTSEVFindEvent(l, names[k].c_str(), nullptr), daily, &code);
                    EXPECT_EQ(code, codes[k]) << names[k];
                    EXPECT_EQ(got, alone[k]) << names[k];
                }
            }
        }
        EXPECT_EQ(events::columns_made() - before, c.made);
    }
}

TEST_F(Dummies, AndModeNeedsEveryOperand) {
    const SeriesSpan daily = span_of("DAY", day(2021, 12, 20), 12);
    EventList* l = list();
    // Windows of a day on each side: the explicit dates cover 22 .. 28
    // December, CHRISTMAS 24 .. 26 and BOXING 25 .. 27; 1 only where all
    // three are nonzero.
    simple(l, "E", {day(2021, 12, 23), day(2021, 12, 24), day(2021, 12, 25), day(2021, 12, 26), day(2021, 12, 27)},
           kEvKindDate, "CHRISTMAS");
    const DatekeyName boxing = datekey("BOXING");
    ZTSEVAddDatekeyToEvent(l, "E", &boxing, 2);
    set(l, "E", kEvQualRule, kEvRuleAnd);
    set(l, "E", kEvQualBefore, 1);
    set(l, "E", kEvQualAfter, 1);
    finish(l);
    int32_t code = -1;
    expect_column(dummy(l, ZTSEVFindEvent(l, "E", nullptr), daily, &code),
                  {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(code, 0);
}

// The column never depends on the order of the datekeys: an undefined user
// datekey gives no dates (883/602) and no code, first or last.
TEST_F(Dummies, UnresolvedDatekeyDoesNotZeroTheColumn) {
    const SeriesSpan daily = span_of("DAY", day(2021, 12, 20), 10);
    std::vector<double> columns[2];
    for (int order = 0; order < 2; ++order) {
        EventList* l = list();
        simple(l->companion, "GONE", {}, 0, "NEWYEAR");
        simple(l, "E", {}, 0, order == 0 ? "GONE" : "CHRISTMAS");
        const DatekeyName second = datekey(order == 0 ? "CHRISTMAS" : "GONE");
        ZTSEVAddDatekeyToEvent(l, "E", &second, 2);
        finish(l);
        EventItem* item = ZTSEVFindEvent(l, "E", nullptr);
        // GONE was a user event when the datekey was resolved; then it went.
        ZTSEVDelItem(l->companion, ZTSEVFindEvent(l->companion, "GONE", nullptr), kEvDelFree);
        const int64_t before = logged(602);
        int32_t code = -1;
        columns[order] = dummy(l, item, daily, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(logged(602), before + 1);
    }
    expect_column(columns[0], {0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    expect_column(columns[1], columns[0]);
}

// User events named by datekeys lend their dates and their windows; a chain
// of references that comes back to an event adds nothing there, with no
// word (no 883/603), never an endless recursion.
TEST_F(Dummies, UserEventsNamedByDatekeys) {
    const SeriesSpan daily = span_of("DAY", day(2021, 12, 20), 10);
    EventList* d = datekey_list();
    simple(d, "EVE", {day(2021, 12, 24)}, kEvKindDate);
    set(d, "EVE", kEvQualBefore, 1);  // with the day before
    simple(d, "USES", {}, 0, "EVE");
    simple(d, "SELF", {day(2021, 12, 21)}, kEvKindDate, "SELF");
    simple(d, "B", {day(2021, 12, 22)}, kEvKindDate, "C");
    simple(d, "C", {}, 0, "B");
    finish(d);
    int32_t code = -1;
    expect_column(dummy(d, ZTSEVFindEvent(d, "USES", nullptr), daily, &code), {0, 0, 0, 1, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(code, 0);
    const int64_t before = logged(603);
    expect_column(dummy(d, ZTSEVFindEvent(d, "SELF", nullptr), daily, &code), {0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(logged(603), before);
    expect_column(dummy(d, ZTSEVFindEvent(d, "C", nullptr), daily, &code), {0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(logged(603), before);
    // The dates of a user event with their kinds, appended in the caller's pool.
    double* dates = nullptr;
    int32_t* kinds = nullptr;
    int64_t count = 0;
    int32_t zero = 7;
    EXPECT_EQ(ZTSEVDatesFromUserDatekey(ZTSEVFindEvent(d, "B", nullptr), d, &daily, pool_, &dates, &count, &kinds,
                                        0, &zero), 0);
    EXPECT_EQ(zero, 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(dates[0], day(2021, 12, 22));
    EXPECT_EQ(kinds[0], kEvKindDate);
    vmfree_handler(pool_, dates, -1, 4);
    vmfree_handler(pool_, kinds, -1, 4);
}

// A datekey list where L0 has a date and each L<i> names L<i-1> twice.
void diamonds(EventList* d, int levels) {
    EventItem* first = ZTSEVNewItem(d, nullptr, "L0", kEvClassDatekey, nullptr);
    const double eve = day(2021, 12, 24);
    ZTSEVAddDatesToEvent(d, nullptr, "L0", &eve, 1, kEvKindDate, 2);
    ASSERT_NE(first, nullptr);
    for (int i = 1; i <= levels; ++i) {
        const std::string name = "L" + std::to_string(i), before = "L" + std::to_string(i - 1);
        ZTSEVNewItem(d, nullptr, name.c_str(), kEvClassDatekey, nullptr);
        const DatekeyName key = datekey(before.c_str());
        ZTSEVAddDatekeyToEvent(d, name.c_str(), &key, 2);
        ZTSEVAddDatekeyToEvent(d, name.c_str(), &key, 2);
    }
}

// A date lent along k paths of references counts k times, whatever the
// shape and rule: the column of an event naming a diamond of references is
// the shape of the date written k times over (12 paths), and 2^30 paths add
// up at once.
TEST_F(Dummies, DatesLentAlongManyPathsCountOncePerPath) {
    const SeriesSpan daily = span_of("DAY", day(2021, 12, 18), 14);
    const struct {
        int32_t type;
        int32_t rule;
        double value;
    } cases[] = {
        {kEvTypePoint, kEvRuleAdd, 1.5},  {kEvTypePoint, kEvRuleMult, 2},   {kEvTypePoint, kEvRuleMax, 3},
        {kEvTypePoint, kEvRuleOr, 5},     {kEvTypeLs, kEvRuleAdd, -0.1},    {kEvTypeRamp, kEvRuleAdd, 0.7},
        {kEvTypeRamp, kEvRuleMinMag, -2}, {kEvTypeTc, kEvRuleMult, 1.1},    {kEvTypeLinear, kEvRuleAdd, 0.3},
        {kEvTypeLog, kEvRuleMinNz, 2},    {kEvTypeInverse, kEvRuleAnd, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " rule " + std::to_string(c.rule));
        EventList* l = list();
        diamonds(l->companion, 2);
        // L3 names L2 three times: 12 paths to L0's date.
        ZTSEVNewItem(l->companion, nullptr, "L3", kEvClassDatekey, nullptr);
        const DatekeyName l2 = datekey("L2");
        for (int k = 0; k < 3; ++k) ZTSEVAddDatekeyToEvent(l->companion, "L3", &l2, 2);
        simple(l, "X", {}, 0, "L3");
        set(l, "X", kEvQualType, c.type);
        set(l, "X", kEvQualRule, c.rule);
        set(l, "X", kEvQualValue, c.value);
        set(l, "X", kEvQualBefore, 2);
        set(l, "X", kEvQualAfter, 3);
        finish(l);
        EventItem* x = ZTSEVFindEvent(l, "X", nullptr);
        EventItem* l3 = ZTSEVFindEvent(l->companion, "L3", nullptr);
        int32_t code = -1;
        const std::vector<double> got = dummy(l, x, daily, &code);
        EXPECT_EQ(code, 0);
        std::vector<double> want = missing_column(daily.observations);
        if (c.rule == kEvRuleAnd) std::fill(want.begin(), want.end(), 1.0);
        std::vector<double> operand = missing_column(daily.observations);
        const double eve = day(2021, 12, 24);
        for (int k = 0; k < 12; ++k) ZTSEVDate2Shape(&eve, kEvKindDate, x, l3, &daily, operand.data());
        if (c.rule == kEvRuleAnd) {
            ZTSEVCombDummyFromRule(operand.data(), want.data(), want.data(), daily.observations, kEvRuleAnd);
        } else {
            want = operand;
        }
        for (double& v : want) v = is_missing(v) ? 0 : v;
        expect_column(got, want);
    }

    EventList* l = list();
    diamonds(l->companion, 30);
    simple(l, "X", {}, 0, "L30");
    finish(l);
    int32_t code = -1;
    std::vector<double> want(14, 0);
    want[6] = 1073741824;
    expect_column(dummy(l, ZTSEVFindEvent(l, "X", nullptr), daily, &code), want);
    EXPECT_EQ(code, 0);
}

// The dates of a user event as a list hold each date once per path; past
// the list's bound (2^20 paths) they are refused, naming the event (883/603).
TEST_F(Dummies, DatesOfADiamondAsAListAreBounded) {
    const SeriesSpan daily = span_of("DAY", day(2021, 12, 18), 14);
    EventList* d = datekey_list();
    diamonds(d, 20);
    finish(d);
    double* dates = nullptr;
    int32_t* kinds = nullptr;
    int64_t count = 0;
    EXPECT_EQ(ZTSEVDatesFromUserDatekey(ZTSEVFindEvent(d, "L10", nullptr), d, &daily, pool_, &dates, &count, &kinds,
                                        0, nullptr), 0);
    ASSERT_EQ(count, 1024);
    EXPECT_EQ(dates[0], day(2021, 12, 24));
    EXPECT_EQ(dates[1023], day(2021, 12, 24));
    EXPECT_EQ(kinds[1023], kEvKindDate);
    vmfree_handler(pool_, dates, -1, 4);
    vmfree_handler(pool_, kinds, -1, 4);
    dates = nullptr;
    kinds = nullptr;
    count = 0;
    const int64_t before = logged(603);
    EXPECT_EQ(ZTSEVDatesFromUserDatekey(ZTSEVFindEvent(d, "L20", nullptr), d, &daily, pool_, &dates, &count, &kinds,
                                        0, nullptr), 13);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(dates, nullptr);
    EXPECT_EQ(logged(603), before + 1);
}

// Periodic dates shaped by POINT and LS pulses give the column of every
// repetition shaped one by one, whatever the counts (0 runs to the edge,
// where the repetitions reach the calendar's ends), the shift and the
// period.
TEST_F(Dummies, RepetitionsToTheEdgeAgreeWithEachRepetitionShaped) {
    const SeriesSpan daily = span_of("DAY", day(2026, 5, 20), 40);
    const struct {
        int32_t type;
        int32_t period;
        int64_t before, after, shift;
    } cases[] = {
        {kEvTypePoint, kIntTenday, 0, 0, 0}, {kEvTypePoint, kIntTenday, 1, 0, 0}, {kEvTypePoint, kIntWeek, 0, 1, 0},
        {kEvTypePoint, kIntMonth, 2, 3, 0},  {kEvTypeLs, kIntTenday, 1, 0, 5},    {kEvTypePoint, kIntWeek, 0, 2, -3},
        {kEvTypeLs, kIntYear, 0, 0, 2},      {kEvTypePoint, kIntDay, 3, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " period " + std::to_string(c.period) + " counts " +
                     std::to_string(c.before) + " " + std::to_string(c.after) + " shift " + std::to_string(c.shift));
        EventList* l = list();
        simple(l, "P", {day(2026, 6, 1)}, kEvKindDate);
        set(l, "P", kEvQualType, c.type);
        set(l, "P", kEvQualPeriod, c.period);
        finish(l);
        // Effective counts (with the date; 0 to the edge) and shift.
        EventItem* p = ZTSEVFindEvent(l, "P", nullptr);
        p->effective.before = c.before;
        p->effective.after = c.after;
        p->effective.shift = c.shift;
        int32_t code = -1;
        const std::vector<double> got = dummy(l, p, daily, &code);
        EXPECT_EQ(code, 0);
        int64_t count = 0;
        int32_t kind = kEvKindDate, status = -1;
        double* repeated = ZTSEVMakePeriodicDates(&daily, &p->effective.period, &p->effective, &count, &kind, pool_,
                                                  day(2026, 6, 1), &status);
        ASSERT_EQ(status, 0);
        ASSERT_GT(count, 1);
        std::vector<double> want = missing_column(daily.observations);
        for (int64_t r = 0; r < count; ++r) ZTSEVDate2Shape(&repeated[r], kind, p, nullptr, &daily, want.data());
        vmfree_handler(pool_, repeated, -1, 4);
        for (double& v : want) v = is_missing(v) ? 0 : v;
        expect_column(got, want);
    }
}

// Periodic dates of shapes that add up (ramps, trends, TC decays) give the
// column of every repetition shaped one by one, to the edge of the calendar
// or not, whatever the slopes, value, decay, shift and period.
TEST_F(Dummies, RepeatedShapesAgreeWithEachRepetitionShaped) {
    const SeriesSpan daily = span_of("DAY", day(2026, 5, 20), 60);
    constexpr int32_t g = kEvSlopeGrowth, d = kEvSlopeDecay;
    const struct {
        int32_t type;
        int32_t period;
        int64_t before, after, shift;
        int32_t slope_before, slope_after;
        double value, tc;
    } cases[] = {
        {kEvTypeRamp, kIntYear, 0, 0, 0, g, g, 1, 0.5},      {kEvTypeRamp, kIntMonth, 3, 5, 0, g, g, 2.5, 0.5},
        {kEvTypeRamp, kIntTenday, 0, 4, 2, g, d, -1, 0.5},   {kEvTypeRamp, kIntYear, 2, 0, 0, d, g, 1, 0.5},
        {kEvTypeRamp, kIntMonth, 1, 1, 0, g, g, 1, 0.5},     {kEvTypeRamp, kIntWeek, 6, 6, -3, d, d, 3, 0.5},
        {kEvTypeTr, kIntYear, 0, 0, 0, g, g, 1, 0.5},        {kEvTypeTr, kIntWeek, 3, 2, 1, g, d, -2, 0.5},
        {kEvTypeTr, kIntTenday, 4, 0, 0, d, g, 1, 0.5},      {kEvTypeLinear, kIntYear, 0, 0, 0, g, g, 1, 0.5},
        {kEvTypeLinear, kIntMonth, 4, 9, 0, g, g, -0.5, 0.5}, {kEvTypeQuad, kIntYear, 0, 0, 5, g, g, 1, 0.5},
        {kEvTypeQuad, kIntWeek, 2, 3, 0, g, g, 2, 0.5},      {kEvTypeCubic, kIntYear, 0, 0, 0, g, g, 1, 0.5},
        {kEvTypeCubic, kIntTenday, 5, 5, -2, g, g, -1, 0.5}, {kEvTypeTc, kIntYear, 0, 0, 0, g, d, 1, 0.5},
        {kEvTypeTc, kIntMonth, 0, 0, 0, g, g, 1, 0.9},        {kEvTypeTc, kIntTenday, 0, 0, 0, d, d, -3, 0.5},
        {kEvTypeTc, kIntMonth, 3, 8, 0, g, d, 2, 0.7},       {kEvTypeTc, kIntWeek, 2, 2, 1, d, g, 0.5, 0.8},
        {kEvTypeTc, kIntTenday, 4, 0, 0, g, g, 1, 1.5},      {kEvTypeTc, kIntYear, 0, 3, 0, d, d, 1, 1},
        {kEvTypeTc, kIntYear, 0, 0, 0, d, g, 0.25, 0.5},     {kEvTypeTc, kIntMonth, 0, 0, 0, g, d, 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " period " + std::to_string(c.period) + " counts " +
                     std::to_string(c.before) + " " + std::to_string(c.after) + " shift " + std::to_string(c.shift) +
                     " slopes " + std::to_string(c.slope_before) + " " + std::to_string(c.slope_after) + " value " +
                     std::to_string(c.value) + " tc " + std::to_string(c.tc));
        EventList* l = list();
        simple(l, "P", {day(2026, 6, 1)}, kEvKindDate);
        set(l, "P", kEvQualType, c.type);
        set(l, "P", kEvQualPeriod, c.period);
        finish(l);
        EventItem* p = ZTSEVFindEvent(l, "P", nullptr);
        EventQualifiers& q = p->effective;
        q.before = c.before, q.after = c.after, q.shift = c.shift;
        q.slope_before = c.slope_before, q.slope_after = c.slope_after;
        q.value = c.value, q.tc = c.tc, q.rule = kEvRuleAdd;
        int32_t code = -1;
        const std::vector<double> got = dummy(l, p, daily, &code);
        EXPECT_EQ(code, 0);
        int64_t count = 0;
        int32_t kind = kEvKindDate, status = -1;
        double* repeated = ZTSEVMakePeriodicDates(&daily, &q.period, &q, &count, &kind, pool_, day(2026, 6, 1), &status);
        ASSERT_EQ(status, 0);
        ASSERT_GT(count, 1);
        std::vector<double> want = missing_column(daily.observations);
        for (int64_t r = 0; r < count; ++r) ZTSEVDate2Shape(&repeated[r], kind, p, nullptr, &daily, want.data());
        vmfree_handler(pool_, repeated, -1, 4);
        for (double& v : want) v = is_missing(v) ? 0 : v;
        expect_column(got, want, 1e-9);
    }
}

// The repetitions a periodic event lends through another (moved by its
// shift) give the column of the dates listed one by one and each shaped.
TEST_F(Dummies, LentRepetitionsAgreeWithTheirDatesShaped) {
    const SeriesSpan daily = span_of("DAY", day(2026, 5, 20), 40);
    const struct {
        int32_t period;
        int64_t before, after, shift;  // the referenced event's, effective
        int64_t item_before, item_after;
    } cases[] = {
        {kIntTenday, 0, 0, 0, 1, 1}, {kIntMonth, 1, 1, 2, 1, 1}, {kIntWeek, 1, 1, -3, 2, 1},
        {kIntTenday, 1, 1, 0, 1, 0}, {kIntWeek, 2, 3, 0, 1, 1},  {kIntDay, 1, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("period " + std::to_string(c.period) + " shift " + std::to_string(c.shift));
        EventList* l = list();
        simple(l->companion, "P", {day(2026, 6, 1)}, kEvKindDate);
        set(l->companion, "P", kEvQualPeriod, c.period);
        simple(l->companion, "Q", {}, 0, "P");
        simple(l, "X", {}, 0, "Q");
        finish(l);
        EventItem* p = ZTSEVFindEvent(l->companion, "P", nullptr);
        p->effective.before = c.before;
        p->effective.after = c.after;
        p->effective.shift = c.shift;
        EventItem* x = ZTSEVFindEvent(l, "X", nullptr);
        x->effective.before = c.item_before;
        x->effective.after = c.item_after;
        int32_t code = -1;
        const std::vector<double> got = dummy(l, x, daily, &code);
        EXPECT_EQ(code, 0);
        EventItem* q = ZTSEVFindEvent(l->companion, "Q", nullptr);
        std::vector<double> want;
        int64_t count = 0;
        ASSERT_EQ(shaped_one_by_one(x, q, l->companion, daily, &want, &count), 0);
        ASSERT_GT(count, 1);
        for (double& v : want) v = is_missing(v) ? 0 : v;
        expect_column(got, want);
        EXPECT_LT(std::count(got.begin(), got.end(), 0.0), static_cast<std::ptrdiff_t>(got.size()));
    }
}

TEST_F(Dummies, PeriodicDatesAndPlacementFailures) {
    const SeriesSpan monthly = span_of("MONTH", day(2020, 1, 1), 24);
    EventList* l = list();
    simple(l, "YEARLY", {day(2015, 7, 4)}, kEvKindDate);
    set(l, "YEARLY", kEvQualPeriod, kIntYear);
    simple(l, "NINE", {day(2020, 3, 1)}, 9);  // kind 9 is no date kind
    finish(l);
    int32_t code = -1;
    std::vector<double> want(24, 0);
    want[6] = want[18] = 1;
    expect_column(dummy(l, ZTSEVFindEvent(l, "YEARLY", nullptr), monthly, &code), want);
    EXPECT_EQ(code, 0);
    expect_column(dummy(l, ZTSEVFindEvent(l, "NINE", nullptr), monthly, &code), std::vector<double>(24, 0));
    EXPECT_EQ(code, 15);
    // A datetime on an observation series is not placed: 0, not 15.
    SeriesSpan obs = span_of("OBS", 1, 6);
    simple(l, "DT", {day(2020, 3, 1) * 86400}, kEvKindDatetime);
    finish(l);
    expect_column(dummy(l, ZTSEVFindEvent(l, "DT", nullptr), obs, &code), std::vector<double>(6, 0));
    EXPECT_EQ(code, 0);
    // No base time ID: the dates lie outside the series.
    SeriesSpan none = monthly;
    none.first_time_id = missing();
    simple(l, "LS", {day(2020, 3, 1)}, kEvKindDate);
    set(l, "LS", kEvQualType, kEvTypeLs);
    finish(l);
    expect_column(dummy(l, ZTSEVFindEvent(l, "LS", nullptr), none, &code), std::vector<double>(24, 0));
    EXPECT_EQ(code, 0);
}

TEST_F(Dummies, ObservationSeasonsOnlyUpToTheSeriesSeasons) {
    SeriesSpan obs = span_of("OBS", 1, 12);
    obs.interval.nseasons = 4;
    EventList* l = list();
    simple(l, "S2", {}, 0, "OBS_2");
    simple(l, "S5", {}, 0, "OBS_5");
    // Outlier names share the codes of observation seasons (AO 101, LS 102)
    // but never stand for them.
    simple(l, "AO", {}, 0, "AO01JAN2020D");
    simple(l, "LS", {}, 0, "LS2OBS");
    finish(l);
    int32_t code = -1;
    expect_column(dummy(l, ZTSEVFindEvent(l, "S2", nullptr), obs, &code), {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0});
    EXPECT_EQ(code, 0);
    for (const char* name : {"S5", "AO", "LS"}) {
        SCOPED_TRACE(name);
        expect_column(dummy(l, ZTSEVFindEvent(l, name, nullptr), obs, &code), std::vector<double>(12, 0));
    }
}

// The routines that make a scratch pool give it back on their early returns.
TEST_F(Dummies, EarlyReturnsGiveBackTheirScratchPools) {
    const SeriesSpan daily = span_of("DAY", day(2021, 1, 1), 5);
    EventList* l = list();
    simple(l, "E", {day(2021, 1, 2)}, kEvKindDate);
    ZTSEVInitCombEvent(l, nullptr, "C", 0, datekey("E"));
    finish(l);
    EventItem* e = ZTSEVFindEvent(l, "E", nullptr);
    EventItem* c = ZTSEVFindEvent(l, "C", nullptr);
    const int64_t pools = host_.live_created_pools();
    std::vector<double> column(5);
    e->effective.type = 12;
    EXPECT_EQ(ZTSEVMakeDummyFromDates(e, l->companion, &daily, column.data()), 21);
    e->effective.type = kEvTypePoint;
    EXPECT_EQ(ZTSEVMakeDummyFromDates(c, l->companion, &daily, column.data()), 31);
    double* none = nullptr;
    EXPECT_EQ(ZTSEVMakePredefDummy(e, &daily, &none, pool_), 31);
    EXPECT_EQ(ZTSEVMakePredefDummy(c, &daily, &none, nullptr), 31);
    double* dates = nullptr;
    int32_t* kinds = nullptr;
    int64_t count = 0;
    EXPECT_EQ(ZTSEVDatesFromUserDatekey(e, l->companion, &daily, pool_, &dates, &count, &kinds, 0, nullptr), 0);
    EXPECT_EQ(count, 1);
    vmfree_handler(pool_, dates, -1, 4);
    vmfree_handler(pool_, kinds, -1, 4);
    EXPECT_EQ(host_.live_created_pools(), pools);
}

TEST_F(Dummies, PredefinedEaster) {
    const SeriesSpan daily = span_of("DAY", day(2021, 3, 1), 45);  // Easter 2021: 4 April
    EventList* l = list();
    int32_t status = -1;
    EventItem* weaster = ZTSEVFindKeyword(l, l->companion, "W", "WEASTER", &status);
    ASSERT_NE(weaster, nullptr);
    int32_t code = -1;
    const std::vector<double> got = dummy(l, weaster, daily, &code);
    EXPECT_EQ(code, 0);
    std::vector<double> want(45, 0);
    for (int i = 34 - 21; i <= 34; ++i) want[size_t(i)] = 1;  // Easter and the 21 days before
    expect_column(got, want);
    // A PREDEF item whose member is not WEASTER: 3 and a zeroed column.
    ZTSEVInitPredefEvent(l, nullptr, "P", 0, datekey("WEASTERX"));
    finish(l);
    EventItem* p = ZTSEVFindEvent(l, "P", nullptr);
    expect_column(dummy(l, p, daily, &code), std::vector<double>(45, 0));
    EXPECT_EQ(code, 3);
}

}  // namespace
}  // namespace kalends::test
