// Custom intervals over CSV data sets of a stand-in library, with the
// stand-in kernel's manager behind the registry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kalends/interval/custom_layer.h"
#include "kalends/interval/custom_model.h"
#include "kalends/interval_arith.h"
#include "kalends/interval_names.h"
#include "kalends_test/custom_intervals.h"
#include "kalends_test/engine_fixture.h"

namespace kalends {
namespace {

// The ordinary missing value, which EXPECT_SAME tells apart from special missing values because it
// compares bit patterns.
double M() { return missing(); }
// A special missing value tagged by the letter c. In these tests dot('M') is an open begin,
// dot('I') an open end, and dot('F') and dot('L') ask for the first and last interval.
double dot(char c) { return special_missing(c); }
// Reinterprets the double's bytes so that two missing values compare equal only when they are the
// same missing value; plain == on NaN payloads would always fail.
uint64_t bits(double x) { return __builtin_bit_cast(uint64_t, x); }
// Equal numbers, or the same missing value.
#define EXPECT_SAME(a, b) EXPECT_EQ(bits(a), bits(b)) << (a) << " vs " << (b)

// CSV contents by member name, written under library "t" (libref T in the option). T1 has BEGIN
// only, so each row ends one before the next BEGIN. T2 has END and SEASON, leaving gaps 6–10 and
// 16–20. T5 has five touching rows. NOBEGIN lacks BEGIN, EMPTY has no rows, and BADSEASON's second
// row has SEASON=0.
const std::vector<std::pair<std::string, std::string>> kTables = {
    {"t1", "BEGIN\n1\n11\n21\n"},
    {"t2", "BEGIN,END,SEASON\n1,5,1\n11,15,2\n21,25,3\n"},
    {"t5", "BEGIN,END\n1,10\n11,20\n21,30\n31,40\n41,50\n"},
    {"one", "BEGIN\n7\n"},
    {"nobegin", "START\n1\n2\n"},
    {"empty", "BEGIN\n"},
    {"badseason", "BEGIN,SEASON\n1,1\n11,0\n"},
};

// Gives each test a task with the custom-interval names of the option registered against the
// kernel's manager, so that reference and table counts can be checked.
class CustomTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        // Must follow the base SetUp, because the names are registered through host_. The option
        // mixes comma and blank separators, and GONE names a member that has no table.
        custom_.set_up(host_, "t", kTables,
                       "(ROWS=T.T1, ENDS=T.T2 FIVE=T.T5 ONE=T.ONE NOB=T.NOBEGIN EMPTY=T.EMPTY GONE=T.NONE)");
    }
    void TearDown() override {
        // Tears down in reverse order, before the engine fixture's own teardown.
        custom_.tear_down(host_);
        test::EngineTest::TearDown();
    }

    // A descriptor of a name the parser reads.
    ExtendedIntervalDescriptor parsed(const char* name) {
        ExtendedIntervalDescriptor x{};
        // The explicit length makes the parser read exactly the name's characters; a nonzero
        // result fails the test but still returns the zeroed descriptor.
        EXPECT_EQ(zintstr(name, static_cast<int32_t>(std::strlen(name)), &x.interval), 0) << name;
        return x;
    }
    // A custom descriptor written by hand (for names the parser refuses).
    static ExtendedIntervalDescriptor raw(const char* name, int32_t multiplier = 1, int32_t shift = 0) {
        // Bypasses the parser, so multiplier and shift are stored as given: shift here is the
        // stored value, one below what a name such as "FIVE2.2" writes.
        ExtendedIntervalDescriptor x{};
        x.interval.code = kIntCustom;
        x.interval.units = 'd';
        x.interval.multiplier = multiplier;
        x.interval.shift = shift;
        // Copies at most 21 characters into the name field; the names used in this file are
        // shorter.
        std::strncpy(x.interval.name, name, 21);
        x.interval.name_length = static_cast<int16_t>(std::strlen(name));
        return x;
    }
    // Drops what a routine left in the descriptor; no reference stays out.
    void release(ExtendedIntervalDescriptor& x) {
        // Routines may leave a table reference in custom_table. Releasing it and checking the
        // kernel count shows that nothing else is still held.
        zcintcReleaseRef(x.custom_table);
        x.custom_table = nullptr;
        EXPECT_EQ(custom_.kernel().custom_references(), 0);
    }

    test::CustomIntervals custom_;
};

// Results of one lookup. index is written by findIndexC and supplied by the caller for getIndexC.
struct Found {
    int32_t result;
    double index, begin, end, season;
};

Found find(ExtendedIntervalDescriptor& x, double v) {
    Found f{};
    f.result = findIndexC(&x, &f.index, &f.begin, &f.end, &f.season, v);
    return f;
}
Found get(ExtendedIntervalDescriptor& x, double k) {
    Found f{};
    f.index = k;
    f.result = getIndexC(&x, &f.begin, &f.end, &f.season, k);
    return f;
}
// On a failing result the outputs are left unchecked, since the routines give no promise about
// them then.
void expect(const Found& f, int32_t result, double index, double begin, double end, double season) {
    EXPECT_EQ(f.result, result);
    if (result != 0) return;
    EXPECT_SAME(f.index, index);
    EXPECT_SAME(f.begin, begin);
    EXPECT_SAME(f.end, end);
    EXPECT_SAME(f.season, season);
}

// Lookup ignores case ("ends" matches ENDS) and needs the whole name ("ROW" does not match ROWS).
// Built-in names are not custom.
TEST_F(CustomTest, NamesAreRegisteredFromTheOption) {
    EXPECT_EQ(getcustomname("ROWS", 4), kIntCustom);
    EXPECT_EQ(getcustomname("ends", 4), kIntCustom);
    EXPECT_EQ(getcustomname("ROW", 3), 0);
    EXPECT_EQ(getcustomname("MONTH", 5), 0);
    ExtendedIntervalDescriptor x = parsed("ROWS2.2");
    EXPECT_EQ(x.interval.code, kIntCustom);
    EXPECT_EQ(x.interval.multiplier, 2);
    // "ROWS2.2" stores shift 1: the written shift counts from 1, the stored one from 0.
    EXPECT_EQ(x.interval.shift, 1);
    // Tables that cannot load make names the parser refuses.
    for (const char* name : {"NOB", "EMPTY", "GONE"}) {
        IntervalDescriptor d{};
        EXPECT_NE(zintstr(name, static_cast<int32_t>(std::strlen(name)), &d), 0) << name;
    }
    EXPECT_EQ(custom_.kernel().custom_references(), 0);
}

// Later calls borrow the table found for the same name without a reference;
// a new task finds its own tables, never those of the task before.
TEST_F(CustomTest, TablesFoundBeforeAreBorrowedWithinTheirTask) {
    // Counts from 1 to 45. T1's intervals begin at 1, 11 and 21, so 45 lies in interval 3 and the
    // count is 3−1=2. T5 gives 5−1=4. T2 gives 4−1=3, since 26 and beyond is a fourth interval
    // after its last END.
    const struct {
        const char* option;
        double count;  // intervals from 1 to 45
    } cases[] = {{"(SWAP=T.T1)", 2}, {"(SWAP=T.T5)", 4}, {"(SWAP=T.T2)", 3}, {"(SWAP=T.T1)", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // Ending the task before each option makes each case a new task. The same name SWAP must
        // then find the new table, not the one cached for the task before.
        host_.end_task();
        host_.set_intervalds(c.option);
        ExtendedIntervalDescriptor x = parsed("SWAP");
        // Repeated calls through a copied plain descriptor must borrow the table: the reference
        // count stays at zero after each call.
        for (int call = 0; call < 3; ++call) {
            IntervalDescriptor d = x.interval;
            EXPECT_EQ(zintck2(&d, 1, 45), c.count);
            // Under all three tables, 12 lies in an interval beginning at 11.
            EXPECT_EQ(zintnx2(&d, 12, 0), 11);
            EXPECT_EQ(custom_.kernel().custom_references(), 0);
        }
        release(x);
    }
}

TEST_F(CustomTest, OneRegistryPerTask) {
    CustomIntervalRegistry* a = nullptr;
    CustomIntervalRegistry* b = nullptr;
    // Two initialisations in one task must hand back the same registry pointer.
    ASSERT_EQ(zcintcInit(&a), 0);
    ASSERT_EQ(zcintcInit(&b), 0);
    EXPECT_EQ(a, b);
}

TEST_F(CustomTest, IndexModelWithoutEnd) {
    ExtendedIntervalDescriptor x = parsed("ROWS");
    // Below the first BEGIN lies interval 0, whose begin is open (.M) and whose end is 0, one
    // before the first BEGIN. Without a SEASON column the season is the ordinary missing value.
    expect(find(x, 0), 0, 0, dot('M'), 0, M());
    expect(find(x, 1), 0, 1, 1, 10, M());
    expect(find(x, 10), 0, 1, 1, 10, M());
    // Without END the last row's interval has an open end (.I), so 21 and 100 both land in
    // interval 3.
    expect(find(x, 21), 0, 3, 21, dot('I'), M());
    expect(find(x, 100), 0, 3, 21, dot('I'), M());
    expect(find(x, dot('L')), 0, 3, 21, dot('I'), M());
    expect(find(x, dot('F')), 0, 1, 1, 10, M());
    // An open end (.I) and the ordinary missing value are not positions, so find fails on them,
    // while .L and .F are accepted.
    EXPECT_EQ(find(x, dot('I')).result, -1);
    EXPECT_EQ(find(x, M()).result, -1);
    expect(get(x, 0), 0, 0, dot('M'), 0, M());
    expect(get(x, 3), 0, 3, 21, dot('I'), M());
    // ROWS has intervals 0 to 3 only. Index 4, negative indexes and 1e300 fail rather than being
    // clamped.
    EXPECT_EQ(get(x, 4).result, -1);
    EXPECT_EQ(get(x, -1).result, -1);
    EXPECT_EQ(get(x, 1e300).result, -1);
    release(x);
}

TEST_F(CustomTest, IndexModelWithEndAndSeasons) {
    ExtendedIntervalDescriptor x = parsed("ENDS");
    // 7 lies between END 5 and BEGIN 11, which no interval covers.
    EXPECT_EQ(find(x, 7).result, -1);  // a gap
    expect(find(x, 25), 0, 3, 21, 25, 3);
    // After the last END (25) a further interval 4 starts at 26 with an open end and no season. .L
    // still names the last row, interval 3.
    expect(find(x, 26), 0, 4, 26, dot('I'), M());
    expect(find(x, dot('L')), 0, 3, 21, 25, 3);
    expect(get(x, 4), 0, 4, 26, dot('I'), M());
    EXPECT_EQ(get(x, 5).result, -1);
    release(x);
}

TEST_F(CustomTest, MultiplierAndShiftGroupRows) {
    ExtendedIntervalDescriptor x = parsed("FIVE2");
    // Multiplier 2 puts two rows in each interval: rows 1–2 span 1..20 and rows 3–4 span 21..40.
    // The leftover fifth row starts interval 3, whose end is open even though T5 gives row 5 an
    // END of 50.
    expect(get(x, 1), 0, 1, 1, 20, M());
    expect(get(x, 2), 0, 2, 21, 40, M());
    expect(get(x, 3), 0, 3, 41, dot('I'), M());
    expect(find(x, 35), 0, 2, 21, 40, M());
    release(x);
    ExtendedIntervalDescriptor y = parsed("FIVE2.2");
    // Stored shift 1 puts the first row alone in interval 0, with an open begin and its own END
    // 10. The pairs that follow span 11..30 and 31..50, and interval 3 starts at 51.
    expect(get(y, 0), 0, 0, dot('M'), 10, M());
    expect(get(y, 1), 0, 1, 11, 30, M());
    expect(get(y, 2), 0, 2, 31, 50, M());
    expect(get(y, 3), 0, 3, 51, dot('I'), M());
    release(y);
    // A shift not below the multiplier: every lookup fails.
    ExtendedIntervalDescriptor z = raw("FIVE", 2, 2);
    EXPECT_EQ(find(z, 5).result, -1);
    EXPECT_EQ(get(z, 1).result, -1);
    release(z);
    // One table per key: multiplier 2 with shifts 0, 1 and 2.
    EXPECT_EQ(custom_.kernel().custom_tables(), 3);
    ExtendedIntervalDescriptor again = parsed("FIVE2");
    EXPECT_EQ(get(again, 1).result, 0);
    release(again);
    EXPECT_EQ(custom_.kernel().custom_tables(), 3);
}

TEST_F(CustomTest, OneRowTable) {
    ExtendedIntervalDescriptor x = parsed("ONE");
    // With a single row and no END, find fails both at the row's BEGIN and beyond it, while get(1)
    // still reports the row with an open end.
    EXPECT_EQ(find(x, 7).result, -1);
    EXPECT_EQ(find(x, 100).result, -1);
    expect(get(x, 1), 0, 1, 7, dot('I'), M());
    release(x);
}

TEST_F(CustomTest, TablesThatCannotLoadFailEveryRoutine) {
    // NOTREG is not registered at all. The three others are registered but cannot load. Each
    // routine answers missing or −1, and none of them leaves a cached table.
    for (const char* name : {"NOB", "EMPTY", "GONE", "NOTREG"}) {
        SCOPED_TRACE(name);
        ExtendedIntervalDescriptor x = raw(name);
        EXPECT_EQ(find(x, 5).result, -1);
        EXPECT_SAME(customINTNX(&x, 5, 1), M());
        EXPECT_SAME(customINTCK(&x, 1, 5), M());
        EXPECT_SAME(customINTSEAS(&x), M());
        int64_t r = 0;
        EXPECT_SAME(customFindRawIndexC(&x, &r, nullptr, nullptr, nullptr, 5), M());
        release(x);
    }
    EXPECT_EQ(custom_.kernel().custom_tables(), 0);
}

TEST_F(CustomTest, SteppingAndCounting) {
    ExtendedIntervalDescriptor x = parsed("ROWS");
    // 12 lies in interval 2 (11..20). One step on begins interval 3 at 21. The end of the current
    // interval is 20, and the end of the next is the open .I.
    EXPECT_EQ(customINTNX(&x, 12, 1), 21);
    EXPECT_EQ(customINTNXE(&x, 12, 0), 20);
    EXPECT_SAME(customINTNXE(&x, 12, 1), dot('I'));
    // Interval 2 plus 2 would be interval 4, which ROWS lacks, so the step gives missing.
    EXPECT_SAME(customINTNX(&x, 12, 2), M());
    // .F stands for the first interval, so one step on is 11. .M with no step stays .M, the begin
    // of interval 0.
    EXPECT_EQ(customINTNX(&x, dot('F'), 1), 11);
    EXPECT_SAME(customINTNX(&x, dot('M'), 0), dot('M'));
    // .I falls in the last interval (3), so one step back is interval 2 at 11, and a step forward
    // has nowhere to go.
    EXPECT_EQ(customINTNX(&x, dot('I'), -1), 11);
    EXPECT_SAME(customINTNX(&x, dot('I'), 1), M());
    EXPECT_EQ(customINTCK(&x, 1, 25), 2);
    // Counting from interval 3 down to interval 0 gives −3. An open end as the start has no
    // interval, so the count is missing.
    EXPECT_EQ(customINTCK(&x, 25, 0), -3);
    EXPECT_SAME(customINTCK(&x, dot('I'), 0), M());
    double b = 0, e = 0, s = 0;
    // Fills the begin, end and season of the interval holding 12. With .M as input, begin comes
    // out as the ordinary missing value.
    customINTNXBES(&x, &b, &e, &s, 12);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(e, 10);
    customINTNXBES(&x, &b, &e, &s, dot('M'));
    EXPECT_SAME(b, M());
    release(x);
    // Through the engine's own routines.
    IntervalDescriptor d{};
    // The plain descriptor from zintstr is enough for the engine's stepping and counting to reach
    // the custom layer, and they hold no reference afterwards.
    ASSERT_EQ(zintstr("ENDS", 4, &d), 0);
    EXPECT_EQ(zintnx2(&d, 12, 1), 21);
    EXPECT_EQ(zintck2(&d, 1, 25), 2);
    EXPECT_EQ(custom_.kernel().custom_references(), 0);
}

TEST_F(CustomTest, SeasonsRawLookupAndFormats) {
    ExtendedIntervalDescriptor x = parsed("ENDS");
    // ENDS has three seasons, from its SEASON column.
    EXPECT_EQ(customINTSEAS(&x), 3);
    EXPECT_EQ(customINTINDEX(&x, 12, 1), 3);
    int64_t raw = 0;
    double b = 0, e = 0;
    // The raw lookup reports its row and bounds together with a special value: .H for a value in
    // the gap after row 1 (bounds 6..10), .B before the first row with row 0, and .A after the
    // last row with row 4. A value inside a row returns that row, here 2.
    EXPECT_SAME(customFindRawIndexC(&x, &raw, &b, &e, nullptr, 7), dot('H'));
    EXPECT_EQ(raw, 1);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(e, 10);
    EXPECT_SAME(customFindRawIndexC(&x, &raw, &b, &e, nullptr, 0), dot('B'));
    EXPECT_EQ(raw, 0);
    EXPECT_SAME(customFindRawIndexC(&x, &raw, &b, &e, nullptr, 30), dot('A'));
    EXPECT_EQ(raw, 4);
    EXPECT_EQ(customFindRawIndexC(&x, &raw, &b, &e, nullptr, 12), 2);
    char name[32] = {};
    int16_t n = 0, w1 = 0, w2 = 0;
    // The format name comes back with its length in n and two widths, here "DATE", 9 and 7.
    EXPECT_EQ(customINTFMT(&x, name, &n, &w1, &w2), 0);
    EXPECT_EQ(std::string(name, static_cast<std::size_t>(n)), "DATE");
    EXPECT_EQ(w1, 9);
    EXPECT_EQ(w2, 7);
    release(x);
    ExtendedIntervalDescriptor y = parsed("ENDS2");
    // Grouping two rows per interval leaves no season count, so INTSEAS gives missing.
    EXPECT_SAME(customINTSEAS(&y), M());
    release(y);
}

// A name the task's manager does not know (registered after the registry was
// made) answers from its data set, by the same rules, without a cached table.
TEST_F(CustomTest, UncachedNamesAnswerFromTheDataSet) {
    CustomIntervalRegistry* r = nullptr;
    // Creating the registry before the option names LATE and the rest means the manager never
    // loads their tables. Each call then reads the data set itself, and the table count recorded
    // below must stay unchanged.
    ASSERT_EQ(zcintcInit(&r), 0);
    host_.set_intervalds("(LATE=T.T2 LATEROWS=T.T1 LATEFIVE=T.T5 LATEBAD=T.BADSEASON)");
    const int64_t tables = custom_.kernel().custom_tables();
    ExtendedIntervalDescriptor x = raw("LATE");
    expect(find(x, 25), 0, 3, 21, 25, 3);
    expect(find(x, 26), 0, 4, 26, dot('I'), M());
    EXPECT_EQ(find(x, 7).result, -1);
    expect(get(x, 4), 0, 4, 26, dot('I'), M());
    double b = 0, e = 0, s = 0;
    // .L reads the last row of T2: 21..25 with season 3. One step on is the open interval from 26.
    EXPECT_EQ(customGetObsC(&x, &b, &e, &s, nullptr, dot('L')), 0);
    EXPECT_EQ(b, 21);
    EXPECT_EQ(e, 25);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(customINTNX(&x, dot('L'), 1), 26);
    EXPECT_EQ(customINTINDEX(&x, 12, 1), 3);
    EXPECT_EQ(customINTSEAS(&x), 3);
    // Only the index model reads the data set; bounds and the raw lookup need a table.
    EXPECT_EQ(customRange(&x, 0, &b, &e, nullptr), -1);
    int64_t row = 0;
    EXPECT_SAME(customFindRawIndexC(&x, &row, nullptr, nullptr, nullptr, 12), M());
    EXPECT_EQ(x.custom_table, nullptr);
    // The table rules where the row routines would differ: .L of a grouped
    // table is the interval holding the last row; interval 0 of a table
    // without END whose shift reaches its last row has an open end.
    ExtendedIntervalDescriptor five = raw("LATEFIVE2", 2, 0);
    // In the grouped table, get(.L) keeps .L as the index but reports the interval holding the
    // last row: row 5 alone, from 41 with an open end. find(.L) reports the same interval as index
    // 3.
    expect(get(five, dot('L')), 0, dot('L'), 41, dot('I'), M());
    expect(find(five, dot('L')), 0, 3, 41, dot('I'), M());
    EXPECT_SAME(customINTSEAS(&five), M());
    ExtendedIntervalDescriptor rows = raw("LATEROWS3.3", 3, 2);
    // Stored shift 2 with multiplier 3 puts rows 1–2 in interval 0, which ends at 20. With stored
    // shift 3 and multiplier 4, interval 0 reaches the last row and its end is open.
    expect(get(rows, 0), 0, 0, dot('M'), 20, M());
    ExtendedIntervalDescriptor rows4 = raw("LATEROWS4.4", 4, 3);
    expect(get(rows4, 0), 0, 0, dot('M'), dot('I'), M());
    ExtendedIntervalDescriptor late_rows = raw("LATEROWS");
    EXPECT_EQ(customINTCK(&late_rows, 1, 25), 2);
    std::vector<double> ids = {1, 12, 25};
    // A time-id request against the uncached name: 25 falls in absolute interval 3.
    CustomTimeIdRequest rq{};
    rq.base = 1;
    rq.interval = late_rows;
    rq.time_ids = ids.data();
    rq.count = 3;
    int64_t absolute[3] = {};
    EXPECT_EQ(zintctid(&rq, nullptr, 0, absolute, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr),
              0);
    EXPECT_EQ(absolute[2], 3);
    // A SEASON that is not a whole number from 1 refuses the rows, with a message.
    host_.clear_log();
    ExtendedIntervalDescriptor bad = raw("LATEBAD");
    EXPECT_SAME(customINTSEAS(&bad), M());
    EXPECT_SAME(customINTINDEX(&bad, 1, 0), M());
    ASSERT_EQ(host_.log().size(), 2u);
    EXPECT_EQ(host_.log()[0].text.rfind("data set T.BADSEASON, line 3: ERROR: The custom-interval data set T.BADSEASON has SEASON=0;", 0), 0u)
        << host_.log()[0].text;
    EXPECT_EQ(custom_.kernel().custom_tables(), tables);
    EXPECT_EQ(custom_.kernel().custom_references(), 0);
}

// A table whose BEGIN values do not increase, or whose BEGIN or END lies
// outside the calendar, answers nothing: the rows are refused with a message,
// whether the table loads into the manager or, for a name registered after
// the registry was made, is read from its data set for one call.
TEST_F(CustomTest, RowsOutOfOrderRefuseTheTable) {
    // Three tables, each refused for one reason: DOWN's BEGIN goes down, TWICE's repeats, and
    // HUGE's lies outside the calendar.
    std::ofstream(custom_.dir() / "down.csv") << "BEGIN\n2026-03-01\n2026-01-01\n2026-02-01\n";
    std::ofstream(custom_.dir() / "twice.csv") << "BEGIN\n2026-01-01\n2026-01-01\n2026-02-01\n";
    std::ofstream(custom_.dir() / "huge.csv") << "BEGIN\n2026-01-01\n1e300\n";
    host_.set_intervalds("(DOWN=T.DOWN TWICE=T.TWICE HUGE=T.HUGE)");
    // Day numbers from 1 January 1960. For example, 2026-01-15 is 66×365 + 17 leap days + 14 =
    // 24121, and the next two are 31 and 28 days later.
    const double jan15 = 24121, feb15 = 24152, mar15 = 24180;  // 2026
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"DOWN", "data set T.DOWN, line 3: ERROR: The custom-interval data set T.DOWN has BEGIN=2026-01-01, not after "
                 "the BEGIN=2026-03-01 before it;"},
        {"TWICE", "data set T.TWICE, line 3: ERROR: The custom-interval data set T.TWICE has BEGIN=2026-01-01, not after "
                  "the BEGIN=2026-01-01 before it;"},
        {"HUGE", "data set T.HUGE, line 3: ERROR: The custom-interval data set T.HUGE has BEGIN=1e+300, outside the "
                 "calendar"},
    };
    // Every routine, custom or engine, answers the ordinary missing value, and none leaves a table
    // pointer.
    auto answers_nothing = [&](const char* name) {
        ExtendedIntervalDescriptor x = raw(name);
        EXPECT_SAME(customINTNX(&x, jan15, 1), M());
        EXPECT_SAME(customINTNX(&x, feb15, 1), M());
        EXPECT_SAME(customINTNX(&x, feb15, 0), M());
        EXPECT_SAME(customINTCK(&x, jan15, mar15), M());
        EXPECT_SAME(zintnx2(&x.interval, jan15, 1), M());
        EXPECT_SAME(zintck2(&x.interval, jan15, mar15), M());
        EXPECT_EQ(x.custom_table, nullptr);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host_.clear_log();
        IntervalDescriptor d{};
        // A refused table makes the name one the parser rejects.
        EXPECT_NE(zintstr(c.name, static_cast<int32_t>(std::strlen(c.name)), &d), 0);
        answers_nothing(c.name);
        // Refused once in the task: one message.
        ASSERT_EQ(host_.log().size(), 1u);
        EXPECT_EQ(host_.log()[0].text.rfind(c.message, 0), 0u) << host_.log()[0].text;
    }
    EXPECT_EQ(custom_.kernel().custom_tables(), 0);
    // The LATE names are registered after the registry exists, so each call reads and refuses the
    // data set again. The log holds at least one message, each with the same text.
    host_.set_intervalds("(LATEDOWN=T.DOWN LATETWICE=T.TWICE LATEHUGE=T.HUGE)");
    for (const auto& c : cases) {
        const std::string late = std::string("LATE") + c.name;
        SCOPED_TRACE(late);
        host_.clear_log();
        answers_nothing(late.c_str());
        // Read anew for every call, and refused each time.
        ASSERT_FALSE(host_.log().empty());
        for (const auto& record : host_.log()) EXPECT_EQ(record.text.rfind(c.message, 0), 0u) << record.text;
    }
    // Neither path leaves a table or a reference behind.
    EXPECT_EQ(custom_.kernel().custom_tables(), 0);
    EXPECT_EQ(custom_.kernel().custom_references(), 0);
}

// Units come from BEGIN's format or, when it gives none, from the bounds;
// never from the name (TRADING is not the datetime form of RADING).
TEST_F(CustomTest, UnitsFromTheFormatOrTheBounds) {
    // Both TRADE and STAMPS get a resource descriptor giving BEGIN the format ROWNUMBER. T1 has
    // none, so TSTORE's units come from its bounds.
    const char* const descriptor =
        R"({"schema": {"fields": [{"name": "BEGIN", "type": "number", "formatName": "ROWNUMBER"}]}})";
    std::ofstream(custom_.dir() / "trade.csv") << "BEGIN\n1\n11\n21\n";
    std::ofstream(custom_.dir() / "trade.resource.json") << descriptor;
    std::ofstream(custom_.dir() / "stamps.csv") << "BEGIN\n0\n86400\n172800\n";
    std::ofstream(custom_.dir() / "stamps.resource.json") << descriptor;
    host_.set_intervalds("(TRADING=T.TRADE DTSTAMPS=T.STAMPS TSTORE=T.T1)");
    const struct {
        const char* name;
        char units;
    } cases[] = {{"TRADING", 'd'}, {"DTSTAMPS", 's'}, {"TSTORE", 'd'}, {"TRADING2", 'd'}};
    for (const auto& c : cases) {
        IntervalDescriptor d{};
        ASSERT_EQ(zintstr(c.name, static_cast<int32_t>(std::strlen(c.name)), &d), 0) << c.name;
        EXPECT_EQ(d.code, kIntCustom) << c.name;
        EXPECT_EQ(d.units, c.units) << c.name;
    }
    EXPECT_EQ(custom_.kernel().custom_references(), 0);
}

// A registered name is read whole before digits become its multiplier or
// shift: with R and R2 registered, R2 is the table T2 in every routine and
// R22 is R2 with multiplier 2.
TEST_F(CustomTest, OverlappingNamesAreReadWhole) {
    // R2 is both a registered name and R with multiplier 2.
    host_.set_intervalds("(R=T.T1 R2=T.T2)");
    const struct {
        const char* name;
        int32_t multiplier;
        double begin, end, count, seasons;
    } cases[] = {
        {"R2", 1, 11, 15, 2, 3},
        {"R22", 2, 1, 15, 1, M()},
        {"R3", 3, 1, M(), 0, M()},  // no END: the end of the last interval is not known
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtendedIntervalDescriptor x = parsed(c.name);
        EXPECT_EQ(x.interval.code, kIntCustom);
        EXPECT_EQ(x.interval.multiplier, c.multiplier);
        // Alignment "B" or "E" with no step gives the begin or end of the interval holding 12.
        EXPECT_SAME(zintnx3(&x.interval, "B", nullptr, 12, 0), c.begin);
        if (!is_missing(c.end)) {
            EXPECT_SAME(zintnx3(&x.interval, "E", nullptr, 12, 0), c.end);
        }
        EXPECT_SAME(zintck2(&x.interval, 1, 21), c.count);
        EXPECT_SAME(customINTSEAS(&x), c.seasons);
        release(x);
    }
}

// A BEGIN format name longer than the output's 32 characters is cut to them.
TEST_F(CustomTest, FormatNamesAreCutToTheirRoom) {
    const std::string format(40, 'F');
    std::ofstream(custom_.dir() / "wide.csv") << "BEGIN\n1\n11\n21\n";
    std::ofstream(custom_.dir() / "wide.resource.json")
        << R"({"schema": {"fields": [{"name": "BEGIN", "type": "number", "formatName": ")" + format + R"("}]}})";
    host_.set_intervalds("(WIDE=T.WIDE)");
    ExtendedIntervalDescriptor x = raw("WIDE");
    // The eight '#' bytes after the 32-character room must stay untouched, which shows that
    // nothing is written past it.
    struct {
        char name[32];
        char after[8];
    } out{};
    std::memset(out.after, '#', sizeof out.after);
    int16_t n = 0, w1 = 0, w2 = 0;
    ASSERT_EQ(customINTFMT(&x, out.name, &n, &w1, &w2), 0);
    // The 40-character format name comes back cut to 32, and its length says 32.
    EXPECT_EQ(n, 32);
    EXPECT_EQ(std::string(out.name, 32), format.substr(0, 32));
    EXPECT_EQ(std::string(out.after, sizeof out.after), std::string(8, '#'));
    release(x);
}

TEST_F(CustomTest, OptionEntries) {
    struct Case {
        const char* text;
        int count;
        const char* name;
        const char* libref;
        const char* member;
    };
    const Case cases[] = {
        {"(A=LIB.X)", 1, "A", "LIB", "X"},
        {"A LIB.X", 1, "A", "LIB", "X"},
        {"(A=)", 0, "", "", ""},
        {"(A)", 0, "", "", ""},
        {"(A=.X)", 1, "A", "", "X"},
        {"(A=X)", 1, "A", "", "X"},  // a one-level name: no libref text at all
        {"(A=L.B.C)", 1, "A", "L", "B.C"},
        {"(A=TOOLONGLIB.X B=L.Y)", 1, "B", "L", "Y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IntervalDsEntry e{};
        const char* cursor = nullptr;
        int count = 0;
        IntervalDsEntry first{};
        // parseIntervalDS returns 0 for each entry it reads, advancing cursor, and sets cursor to
        // null when the text is used up. Only the first entry is kept for comparison.
        while (parseIntervalDS(c.text, &e, &cursor) == 0) {
            if (count++ == 0) first = e;
        }
        EXPECT_EQ(cursor, nullptr);
        ASSERT_EQ(count, c.count);
        if (count == 0) continue;
        EXPECT_EQ(std::string(first.name, static_cast<std::size_t>(first.name_length)), c.name);
        EXPECT_EQ(std::string(first.libref, static_cast<std::size_t>(first.libref_length)), c.libref);
        EXPECT_EQ(std::string(first.member, static_cast<std::size_t>(first.member_length)), c.member);
    }
}

TEST_F(CustomTest, EntryOfADescriptor) {
    host_.set_intervalds("(myint=lib.x)");
    struct Case {
        const char* name;
        int32_t multiplier, shift;
        bool found;
    };
    // A registered name followed by digits or a dot matches its entry, whatever its case.
    // Multiplier and shift are reported as the descriptor's fields give them. MYINTX does not
    // match.
    const Case cases[] = {{"MYINT", 1, 0, true}, {"myint3", 3, 0, true}, {"MYINT3.2", 3, 1, true},
                          {"MYINT.1", 1, 0, true}, {"MYINT03.", 3, 0, true}, {"MYINTX", 1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExtendedIntervalDescriptor x = raw(c.name, c.multiplier, c.shift);
        IntervalDsEntry e{};
        int32_t m = 0, s = 0;
        getCustomIntervalDSRef(&e, &x.interval, &m, &s);
        EXPECT_EQ(std::string(x.interval.name), c.name);  // not changed
        if (!c.found) {
            // With no matching entry, the entry stays empty and the multiplier is −1.
            EXPECT_EQ(e.name_length, 0);
            EXPECT_EQ(m, -1);
            continue;
        }
        EXPECT_EQ(std::string(e.member, static_cast<std::size_t>(e.member_length)), "X");
        EXPECT_EQ(m, c.multiplier);
        EXPECT_EQ(s, c.shift);
    }
}

// The outputs of one zintctid call: per-id absolute and relative indexes and statuses, with order,
// bounds and the summary values beside them.
struct TimeIds {
    int32_t result;
    std::vector<int64_t> absolute, relative;
    std::vector<int32_t> statuses;
    int32_t order = 0, bounds = 0;
    int64_t after = 0, before = 0;
    double first = 0, last = 0;
};

TimeIds check(const ExtendedIntervalDescriptor& x, std::vector<double>& ids, const char* alignment, int64_t limit,
              double base = 1, int32_t (*fn)(CustomTimeIdRequest*, const char*, int64_t, int64_t*, int64_t*,
                                             int32_t*, int32_t*, int32_t*, int64_t*, int64_t*, double*,
                                             double*) = &zintctid) {
    CustomTimeIdRequest rq{};
    rq.base = base;
    rq.interval = x;
    rq.time_ids = ids.data();
    rq.count = static_cast<int64_t>(ids.size());
    TimeIds t;
    // Filling with 99 shows which slots the routine left unwritten.
    t.absolute.assign(ids.size(), 99);
    t.relative.assign(ids.size(), 99);
    t.statuses.assign(ids.size(), 99);
    t.result = fn(&rq, alignment, limit, t.absolute.data(), t.relative.data(), &t.order, &t.bounds,
                  t.statuses.data(), &t.after, &t.before, &t.first, &t.last);
    return t;
}

TEST_F(CustomTest, TimeIdsAgainstATable) {
    const ExtendedIntervalDescriptor x = parsed("ROWS");
    std::vector<double> ids = {1, 12, 25};
    // With alignment "B" the ids are rewritten to their intervals' begins 1, 11 and 21. Relative
    // indexes count from the interval of base 1. Status 4 and the bounds value mark the open last
    // interval.
    TimeIds t = check(x, ids, "B", 0);
    EXPECT_EQ(t.result, 0);
    EXPECT_EQ(t.absolute, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(t.relative, (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(t.statuses, (std::vector<int32_t>{0, 0, 4}));
    EXPECT_EQ(t.bounds, 4);
    EXPECT_EQ(ids, (std::vector<double>{1, 11, 21}));
    EXPECT_EQ(t.first, 1);
    EXPECT_EQ(t.last, 21);
    EXPECT_EQ(t.before, 0);
    EXPECT_EQ(t.after, -1);  // interval 2, the last before the open one, minus 3

    ids = {12, 12, 5};
    // Ids that repeat and go down (12, 12, 5) report order 3.
    t = check(x, ids, nullptr, 0);
    EXPECT_EQ(t.order, 3);
    EXPECT_EQ(t.absolute, (std::vector<int64_t>{2, 2, 1}));

    ids = {0};
    // Id 0 lies in interval 0. Aligning it to the middle of an interval with an open begin gives a
    // missing id, with status 1.
    t = check(x, ids, "M", 0);
    EXPECT_EQ(t.absolute[0], 0);
    EXPECT_EQ(t.statuses[0], 1);
    EXPECT_TRUE(is_missing(ids[0]));

    ids = {1, missing(), 12};
    t = check(x, ids, nullptr, 0);
    // An ordinary missing id gives result 128 and status 10 for that id. With limit 1 the pass
    // stops there: the later id's status keeps its 99 and its absolute index is −1.
    EXPECT_EQ(t.result, 128);
    EXPECT_EQ(t.statuses[1], 10);
    ids = {1, missing(), 12};
    t = check(x, ids, "B", 1);
    EXPECT_EQ(t.statuses[2], 99);  // the pass stopped at the missing one
    EXPECT_EQ(t.absolute[2], -1);

    ids = {dot('I')};
    // An open end as an id fails the call. zintctidL answers like zintctid. A non-custom interval
    // such as MONTH is refused, and an empty list gives 0x8000.
    EXPECT_EQ(check(x, ids, nullptr, 0).result, -1);
    ids = {12};
    EXPECT_EQ(check(x, ids, nullptr, 0, 1, &zintctidL).result, 0);
    ExtendedIntervalDescriptor month{};
    ASSERT_EQ(zintstr("MONTH", 5, &month.interval), 0);
    EXPECT_EQ(check(month, ids, nullptr, 0).result, -1);
    std::vector<double> none;
    EXPECT_EQ(check(x, none, nullptr, 0).result, 0x8000);
    EXPECT_EQ(custom_.kernel().custom_references(), 0);
}

// An allocator of IdAllocator's layout (word 3 allocates, word 4 frees)
// whose blocks come from the heap or, when failing, never.
struct ScratchAllocator {
    // Slots 3 and 4 hold the allocate and free functions, as the request's allocator expects. live
    // counts blocks handed out and not yet freed.
    void* words[5] = {};
    bool failing = false;
    int64_t live = 0;
    static void* allocate(void* self, int64_t bytes, uint32_t) {
        auto* a = static_cast<ScratchAllocator*>(self);
        // A failing allocator hands out no block and counts nothing, so the routine must manage
        // without scratch.
        if (a->failing) return nullptr;
        ++a->live;
        return std::malloc(static_cast<std::size_t>(bytes));
    }
    static void release(void* self, void* block) {
        --static_cast<ScratchAllocator*>(self)->live;
        std::free(block);
    }
    explicit ScratchAllocator(bool fail) : failing(fail) {
        words[3] = reinterpret_cast<void*>(&allocate);
        words[4] = reinterpret_cast<void*>(&release);
    }
};

// The relative indexes are the same whether the scratch array can be had or not.
TEST_F(CustomTest, TimeIdsWithoutScratch) {
    const ExtendedIntervalDescriptor x = parsed("ROWS");
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "no scratch" : "scratch");
        ScratchAllocator allocator(failing);
        // Unsorted ids with a repeat: 12 lies in interval 2, 1 in interval 1 and 25 in interval 3.
        // Relative indexes from base 1 are one less.
        std::vector<double> ids = {12, 1, 25, 12};
        CustomTimeIdRequest rq{};
        rq.base = 1;
        rq.interval = x;
        rq.time_ids = ids.data();
        rq.count = static_cast<int64_t>(ids.size());
        rq.allocator = &allocator;
        std::vector<int64_t> absolute(ids.size(), 99), relative(ids.size(), 99);
        EXPECT_EQ(zintctid(&rq, nullptr, 0, absolute.data(), relative.data(), nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr),
                  0);
        EXPECT_EQ(absolute, (std::vector<int64_t>{2, 1, 3, 2}));
        EXPECT_EQ(relative, (std::vector<int64_t>{1, 0, 2, 1}));
        // Every block allocated was freed before return.
        EXPECT_EQ(allocator.live, 0);
    }
    EXPECT_EQ(custom_.kernel().custom_references(), 0);
}

// Tables in order are bisected; the answers are those of the scan in row order.
TEST(CustomModel, BisectingAnswersAsScanning) {
    // A fixed seed keeps the random tables the same from run to run.
    std::mt19937 random(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // Every x finds the same interval in the sorted table by either way, with each grouping.
    auto same_answers = [&](const CustomIntervalTable& t, const std::vector<double>& xs, const std::string& what) {
        ASSERT_TRUE(interval::custom::rows_sorted(&t)) << what;
        // For group sizes 1 to 3, with a random shift below each, the unsorted view scans rows
        // while the sorted one bisects. Result, index and each bound must match bit for bit.
        for (int32_t g = 1; g <= 3; ++g) {
            interval::custom::View scan{&t, g, pick(0, g - 1), false};
            interval::custom::View bisect = scan;
            bisect.sorted = true;
            for (const double x : xs) {
                interval::custom::Bounds a, b;
                double ia = 0, ib = 0;
                const int32_t ra = interval::custom::find_index(scan, &ia, &a, x);
                ASSERT_EQ(ra, interval::custom::find_index(bisect, &ib, &b, x)) << what << " at " << x;
                EXPECT_EQ(bits(ia), bits(ib)) << what << " at " << x;
                EXPECT_EQ(bits(a.begin), bits(b.begin)) << what << " at " << x;
                EXPECT_EQ(bits(a.end), bits(b.end)) << what << " at " << x;
                EXPECT_EQ(bits(a.season), bits(b.season)) << what << " at " << x;
            }
        }
    };
    auto table = [](std::vector<double>& begin, std::vector<double>& end, std::vector<double>& season, bool with_end,
                    bool with_season) {
        CustomIntervalTable t{};
        t.rows = static_cast<int32_t>(begin.size());
        t.begin = begin.data();
        t.end = with_end ? end.data() : nullptr;
        t.season = with_season ? season.data() : nullptr;
        return t;
    };
    for (int round = 0; round < 230; ++round) {
        // Rounds alternate with and without END, and every third round has SEASON. Rows may have
        // zero or half-day lengths and quarter-day gaps.
        const bool with_end = round % 2 == 0, with_season = round % 3 == 0;
        // The last rounds: longer tables of nearly even rows (months), where
        // the search starts near a straight-line guess.
        const bool even = round >= 200;
        const int n = even ? pick(33, 300) : pick(1, 40);
        std::vector<double> begin, end, season;
        double at = pick(-50, 50);
        for (int r = 0; r < n; ++r) {
            begin.push_back(at);
            const double e = even ? at + pick(27, 30) : at + pick(0, 6) + (pick(0, 3) == 0 ? 0.5 : 0.0);
            end.push_back(e);
            season.push_back(pick(1, 12));
            // In the even rounds each row is 27–30 days long. With END there is a long gap about
            // one time in 21.
            if (even) at = (with_end ? e + 1 + (pick(0, 20) == 0 ? pick(1, 40) : 0) : at + pick(28, 31));
            else at = (with_end ? e : at) + 1 + pick(0, 3) * (with_end ? 1 : 0) + (pick(0, 4) == 0 ? 0.25 : 0.0);
        }
        // Infinities, huge values and the value just below the first BEGIN, then a grid stepping
        // from three before the first row to three past the last.
        std::vector<double> xs = {-HUGE_VAL, HUGE_VAL, -1e300, 1e300, std::nextafter(begin.front(), -HUGE_VAL)};
        for (double x = begin.front() - 3; x <= at + 3; x += even ? 1.75 : 0.25) xs.push_back(x);
        same_answers(table(begin, end, season, with_end, with_season), xs, std::to_string(round));
    }
    // Sizes about powers of two and about the few rows looked at first, with
    // rows of one day each either evenly spaced (the guess right), or after a
    // long gap every so often (the guess far off), or of lengths growing with
    // the row (the guess off by more and more); with END, gaps between rows.
    for (const int n : {31, 32, 33, 34, 35, 48, 63, 64, 65, 127, 128, 129, 255, 256, 257, 1023, 1024, 1025}) {
        // Shape 'e' gives one-day rows evenly spaced, 'g' adds a 1000-day gap after every 37th
        // row, and 'w' lengthens rows by one day every eight rows. With END, rows may be one day
        // apart.
        for (const char shape : {'e', 'g', 'w'}) {
            for (const bool with_end : {false, true}) {
                std::vector<double> begin, end, season;
                double at = pick(-500, 500);
                for (int r = 0; r < n; ++r) {
                    begin.push_back(at);
                    end.push_back(at + (shape == 'w' ? r / 8 : 0));
                    season.push_back(r % 7 + 1);
                    at = end.back() + 1 + (with_end ? pick(0, 1) : 0) + (shape == 'g' && r % 37 == 36 ? 1000 : 0);
                }
                std::vector<double> xs = {-HUGE_VAL, HUGE_VAL, begin.front() - 1, at, at + 1};
                // Each row's bounds and the halves about them: every row of
                // the smaller tables, some of the larger.
                for (int r = 0; r < n; ++r) {
                    // Tables above 300 rows check the first and last 40 rows fully and about one
                    // in ten of the others, keeping the run short.
                    if (n > 300 && r > 40 && r < n - 40 && pick(0, 9) != 0) continue;
                    for (const double x : {begin[r] - 0.5, begin[r], begin[r] + 0.5, end[r], end[r] + 0.5, end[r] + 1})
                        xs.push_back(x);
                }
                same_answers(table(begin, end, season, with_end, true), xs,
                             std::to_string(n) + " rows, " + shape + (with_end ? " with END" : ""));
            }
        }
    }
}

TEST(CustomModel, OnlyOrderedCompleteTablesCountAsSorted) {
    struct Case {
        std::vector<double> begin, end;
        bool sorted;
    };
    const double m = missing();
    // A table counts as sorted only if its BEGINs strictly increase and none is missing. With END,
    // each END must lie from its BEGIN up to before the next BEGIN. A single row is sorted, and no
    // rows is not.
    const Case cases[] = {
        {{1, 11, 21}, {}, true},
        {{1, 11, 11}, {}, false},             // two rows begin together
        {{1, m, 21}, {}, false},              // a BEGIN missing
        {{1, 11, 21}, {5, 15, 25}, true},
        {{1, 11, 21}, {5, 21, 25}, false},    // an END reaching the next BEGIN
        {{1, 11, 21}, {5, m, 25}, false},     // an END missing
        {{1, 11, 21}, {0, 15, 25}, false},    // an END before its BEGIN
        {{21, 1, 11}, {30, 10, 20}, false},
        {{7}, {}, true},
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        CustomIntervalTable t{};
        std::vector<double> b = c.begin, e = c.end;
        t.rows = static_cast<int32_t>(b.size());
        t.begin = b.data();
        t.end = e.empty() ? nullptr : e.data();
        EXPECT_EQ(interval::custom::rows_sorted(&t), c.sorted) << c.begin.size() << " rows, end " << !c.end.empty();
    }
}

TEST(CustomNoKernel, NoNameIsCustom) {
    host::StandIn host;
    test::anchor(&host);
    host.set_intervalds("(T1=T.T1)");
    // Without a kernel handle, name lookup and registry creation return the error code 0x803FC009,
    // and the parser accepts neither T1 nor T1X.
    Exported_QVHandle = nullptr;
    EXPECT_EQ(getcustomname("ROWS", 4), static_cast<int32_t>(0x803FC009u));
    CustomIntervalRegistry* r = nullptr;
    EXPECT_EQ(zcintcInit(&r), static_cast<int32_t>(0x803FC009u));
    IntervalDescriptor d{};
    EXPECT_NE(zintstr("T1", 2, &d), 0);
    EXPECT_NE(zintstr("T1X", 3, &d), 0);
    // Ending the task and unanchoring the host undo this test's setup, since it builds its own
    // host without the fixture.
    host.end_task();
    test::anchor(nullptr);
}

TEST(CustomNoManager, AttachFailureIsReported) {
    host::StandIn host;
    test::anchor(&host);
    host.set_intervalds("(T1=T.T1)");
    host::StandInKernel::Options o;
    // A kernel built without a custom manager makes the registry fail with a negative code,
    // leaving the pointer null, so no name is custom.
    o.custom_manager = false;
    host::StandInKernel kernel(host, o);
    Exported_QVHandle = kernel.handle();
    CustomIntervalRegistry* r = nullptr;
    EXPECT_LT(zcintcInit(&r), 0);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(getcustomname("ROWS", 4) == kIntCustom, false);
    // Clearing the handle leaves no pointer to the kernel that goes out of scope.
    Exported_QVHandle = nullptr;
    host.end_task();
    test::anchor(nullptr);
}

}  // namespace
}  // namespace kalends
