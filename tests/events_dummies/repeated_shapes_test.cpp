// Periodic events of every shape but the pulses, under every rule: the
// column made from the repetitions at once against each repetition shaped
// one by one.
#include <random>
#include <string>

#include "dummy_lists.h"

namespace kalends::test {
namespace {

struct RepeatedCase {
    int32_t type, rule, period;
    int64_t before, after, shift;
    int32_t slope_before, slope_after;
    double value, tc;
    int32_t pulse = 0;  // none
};

std::string describe(const RepeatedCase& c) {
    return "type " + std::to_string(c.type) + " rule " + std::to_string(c.rule) + " period " +
           std::to_string(c.period) + " counts " + std::to_string(c.before) + " " + std::to_string(c.after) +
           " shift " + std::to_string(c.shift) + " slopes " + std::to_string(c.slope_before) + " " +
           std::to_string(c.slope_after) + " value " + std::to_string(c.value) + " tc " + std::to_string(c.tc) +
           " pulse " + std::to_string(c.pulse);
}

class RepeatedShapes : public DummyListTest {
protected:
    // The item's column against its repetitions shaped one by one through
    // its rule (an AND item's shapes are one operand, combined with 1s).
    void expect_as_one_by_one(const SeriesSpan& span, const RepeatedCase& c);
};

void RepeatedShapes::expect_as_one_by_one(const SeriesSpan& span, const RepeatedCase& c) {
    EventList* l = list();
    MemoryPool* pool = pool_;
    const double date = day(2026, 6, 1);
    ZTSEVInitSimpleEvent(l, nullptr, "P", &date, 1, kEvKindDate, datekey(" "), 0);
    ZTSEVSetQualifier(l, "P", kEvQualType, c.type);
    ZTSEVSetQualifier(l, "P", kEvQualPeriod, c.period);
    if (c.pulse != 0) ZTSEVSetQualifier(l, "P", kEvQualPulse, c.pulse);
    ZTSEVCreateEvents(l, nullptr);
    EventItem* p = ZTSEVFindEvent(l, "P", nullptr);
    ASSERT_NE(p, nullptr);
    EventQualifiers& q = p->effective;
    q.before = c.before, q.after = c.after, q.shift = c.shift;
    q.slope_before = c.slope_before, q.slope_after = c.slope_after;
    q.value = c.value, q.tc = c.tc, q.rule = c.rule;
    int64_t count = 0;
    int32_t kind = kEvKindDate, status = -1;
    double* repeated = ZTSEVMakePeriodicDates(&span, &q.period, &q, &count, &kind, pool, date, &status);
    if (status != 0 || count < 2) {  // used once, unrepeated: nothing to compare
        if (repeated != nullptr) vmfree_handler(pool, repeated, -1, 4);
        return;
    }
    int32_t code = -1;
    const std::vector<double> got = dummy(l, p, span, &code);
    // A repetition that cannot be placed (at the calendar's edge) stops the
    // column, which is then 0.
    std::vector<double> want = missing_column(span.observations);
    int32_t want_code = 0;
    for (int64_t r = 0; r < count && want_code == 0; ++r)
        if (ZTSEVDate2Shape(&repeated[r], kind, p, nullptr, &span, want.data()) == 15) want_code = 15;
    vmfree_handler(pool, repeated, -1, 4);
    EXPECT_EQ(code, want_code);
    if (want_code != 0) want.assign(want.size(), 0.0);
    if (c.rule == kEvRuleAnd) {
        std::vector<double> ones(want.size(), 1.0);
        ZTSEVCombDummyFromRule(want.data(), ones.data(), want.data(), span.observations, kEvRuleAnd);
    }
    for (double& v : want) v = is_missing(v) ? 0 : v;
    expect_column(got, want, 1e-9);
}

// Shapes to both edges of the calendar (one date every ten days: hundreds
// of thousands of repetitions; every month or year: fewer) under the rules
// that keep one value, and the observation functions under any rule.
TEST_F(RepeatedShapes, ToBothEdgesAgreeWithEachRepetitionShaped) {
    const SeriesSpan daily = span_of("DAY", day(2026, 5, 20), 45);
    constexpr int32_t g = kEvSlopeGrowth, d = kEvSlopeDecay;
    const RepeatedCase cases[] = {
        {kEvTypeTc, kEvRuleMax, kIntTenday, 0, 0, 0, g, d, 1, 0.5},
        {kEvTypeLinear, kEvRuleMax, kIntMonth, 0, 0, 0, g, g, 1, 0.5},
        {kEvTypeRamp, kEvRuleMax, kIntYear, 0, 0, 0, g, g, 1, 0.5},
        {kEvTypeLog, kEvRuleAdd, kIntYear, 0, 0, 0, g, g, 1, 0.5},
        {kEvTypeLog, kEvRuleMax, kIntYear, 0, 0, 0, g, g, 1, 0.5},
        {kEvTypeInverse, kEvRuleAdd, kIntMonth, 0, 0, 0, g, g, 1, 0.5},
        {kEvTypeInverse, kEvRuleMax, kIntYear, 0, 0, 0, g, g, 1, 0.5},
        {kEvTypeTc, kEvRuleMin, kIntMonth, 0, 0, 0, g, d, 1, 0.5},
        {kEvTypeTc, kEvRuleMinNz, kIntYear, 0, 0, 0, g, d, 1, 0.5},
        {kEvTypeLinear, kEvRuleMinMag, kIntMonth, 0, 0, 0, g, g, 1, 0.5},
        {kEvTypeTc, kEvRuleMult, kIntYear, 0, 0, 0, g, d, 1, 0.5},
        {kEvTypeLinear, kEvRuleMult, kIntMonth, 0, 0, 0, g, g, -1, 0.5},
        {kEvTypeTc, kEvRuleAnd, kIntYear, 0, 0, 0, g, d, 1, 0.5},
        {kEvTypeRamp, kEvRuleOr, kIntMonth, 0, 0, 0, g, g, 1, 0.5},
        {kEvTypeTc, kEvRuleMax, kIntYear, 1, 0, 0, g, d, 1, 0.5},
        {kEvTypeLog, kEvRuleAdd, kIntMonth, 3, 0, 2, g, g, 2, 0.5},
        // Windows of a pulse interval.
        {kEvTypeTc, kEvRuleMax, kIntTenday, 0, 0, 0, g, d, 1, 0.5, kIntDay},
        {kEvTypeLinear, kEvRuleMin, kIntYear, 0, 0, 0, g, g, 1, 0.5, kIntWeek},
        {kEvTypeInverse, kEvRuleMax, kIntMonth, 2, 0, 0, g, g, 1, 0.5, kIntWeek},
        {kEvTypeRamp, kEvRuleMax, kIntYear, 0, 0, 0, g, g, 1, 0.5, kIntMonth},
    };
    for (const RepeatedCase& c : cases) {
        SCOPED_TRACE(describe(c));
        expect_as_one_by_one(daily, c);
    }
}

// Random shapes, counts, slopes, values, decays, shifts, periods and rules
// over daily, weekly (several repetitions in one observation) and monthly
// series, with windows of observations or of a pulse interval.
TEST_F(RepeatedShapes, EveryRuleAgreesWithEachRepetitionShaped) {
    const SeriesSpan spans[] = {span_of("DAY", day(2026, 5, 20), 50), span_of("WEEK", day(2026, 5, 3), 30),
                                span_of("MONTH", day(2025, 1, 1), 24)};
    const int32_t types[] = {kEvTypeRamp,  kEvTypeTr,   kEvTypeTc,      kEvTypeLinear,
                             kEvTypeQuad,  kEvTypeCubic, kEvTypeInverse, kEvTypeLog};
    const int32_t bounded_periods[] = {kIntDay, kIntWeek, kIntTenday, kIntMonth, kIntYear};
    const int64_t counts[] = {0, 1, 1, 2, 3, 5, 8};
    const double values[] = {1, -2, 0.5, 3, 0};
    const double decays[] = {0.5, 0.9, 1, 1.5, 0, 0.25};
    const int32_t pulses[] = {0, 0, kIntDay, kIntWeek, kIntMonth};
    std::mt19937 random(20260601);
    const auto pick = [&random](const auto& options) {
        return options[std::uniform_int_distribution<size_t>(0, std::size(options) - 1)(random)];
    };
    for (int round = 0; round < 700; ++round) {
        RepeatedCase c{};
        c.type = pick(types);
        c.rule = std::uniform_int_distribution<int32_t>(kEvRuleAdd, kEvRuleOr)(random);
        c.before = pick(counts);
        c.after = pick(counts);
        // A window to an edge reaches the repetitions of the whole calendar.
        c.period = c.before == 0 || c.after == 0 ? (round % 25 == 0 ? kIntMonth : kIntYear) : pick(bounded_periods);
        c.shift = std::uniform_int_distribution<int64_t>(-4, 4)(random);
        c.slope_before = random() % 2 == 0 ? kEvSlopeGrowth : kEvSlopeDecay;
        c.slope_after = random() % 2 == 0 ? kEvSlopeGrowth : kEvSlopeDecay;
        c.value = pick(values);
        c.tc = pick(decays);
        c.pulse = pick(pulses);
        const SeriesSpan& span = spans[round % 3];
        SCOPED_TRACE("round " + std::to_string(round) + " span " + std::to_string(round % 3) + " " + describe(c));
        expect_as_one_by_one(span, c);
        if (HasFailure()) break;
    }
}


// Repetitions lent through a diamond of references (each date lent twice)
// to an item of another shape: the column of the lent dates listed one by
// one, each shaped with the event that lends it.
TEST_F(RepeatedShapes, LentRepetitionsAgreeWithTheirDatesShaped) {
    const SeriesSpan daily = span_of("DAY", day(2026, 5, 20), 40);
    const int32_t types[] = {kEvTypeTc, kEvTypeLinear, kEvTypeLog, kEvTypeRamp};
    const int32_t rules[] = {kEvRuleMax, kEvRuleAdd, kEvRuleAnd, kEvRuleMult, kEvRuleOr, kEvRuleMinNz};
    const int64_t counts[][2] = {{0, 0}, {1, 0}, {2, 3}};
    for (const int32_t type : types)
        for (const int32_t rule : rules)
            for (const auto& c : counts) {
                SCOPED_TRACE("type " + std::to_string(type) + " rule " + std::to_string(rule) + " counts " +
                             std::to_string(c[0]) + " " + std::to_string(c[1]));
                EventList* l = list();
                simple(l->companion, "P", {day(2026, 6, 1)}, kEvKindDate);
                set(l->companion, "P", kEvQualPeriod, kIntYear);
                simple(l->companion, "Q1", {}, 0, "P");
                simple(l->companion, "Q2", {}, 0, "P");
                simple(l->companion, "R", {}, 0, "Q1");
                const DatekeyName second = datekey("Q2");
                ZTSEVAddDatekeyToEvent(l->companion, "R", &second, 2);
                simple(l, "X", {}, 0, "R");
                finish(l);
                EventItem* p = ZTSEVFindEvent(l->companion, "P", nullptr);
                p->effective.before = p->effective.after = 0;  // to both edges of the calendar
                EventItem* x = ZTSEVFindEvent(l, "X", nullptr);
                EventQualifiers& q = x->effective;
                q.type = type, q.rule = rule, q.before = c[0], q.after = c[1], q.value = 1.5, q.tc = 0.5;
                int32_t code = -1;
                const std::vector<double> got = dummy(l, x, daily, &code);
                EXPECT_EQ(code, 0);
                EventItem* r = ZTSEVFindEvent(l->companion, "R", nullptr);
                std::vector<double> want;
                int64_t count = 0;
                ASSERT_EQ(shaped_one_by_one(x, r, l->companion, daily, &want, &count), 0);
                ASSERT_GT(count, 100);
                if (rule == kEvRuleAnd) {
                    std::vector<double> ones(want.size(), 1.0);
                    ZTSEVCombDummyFromRule(want.data(), ones.data(), want.data(), daily.observations, kEvRuleAnd);
                }
                for (double& v : want) v = is_missing(v) ? 0 : v;
                expect_column(got, want, 1e-9);
            }
}

}  // namespace
}  // namespace kalends::test
