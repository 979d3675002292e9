// zqpsort and zqpsort_qornobs against std::nth_element and a sorted
// reference, on random, sorted, reversed, all-equal and adversarial inputs,
// weighted and unweighted, with records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "timeid_fixture.h"

namespace {

using kalends::test::TimeIdTest;

// Tests check the selection entry points zqpsort and zqpsort_qornobs, called through the fixture's
// api_, against answers computed here: unweighted_reference uses std::nth_element, and
// weighted_reference walks the values in ascending order, adding up weights. For each size, inputs
// builds the value patterns and rank_sets the rank lists. The fixture's select attaches a record
// array to each call, so the tests can also check that records move with their values. Selection
// holds the two result arrays: out has each rank's value and next has the value that follows it.
// Further tests pin hand-worked small cases, invalid arguments returning -1, weight sums returning
// -2, and odd inputs that must still return.
struct Selection {
    std::vector<double> out, next;
};

// Value and following value of 0-based rank r without weights: rank ceil(r)
// (rank 0 for -1 <= r < 0); the following value for a whole rank.
Selection unweighted_reference(std::vector<double> values, const std::vector<double>& ranks) {
    Selection s;
    const int64_t n = static_cast<int64_t>(values.size());
    for (double r : ranks) {
        // Ceiling sends a fractional rank to the higher index: r = 2.3 gives i = 3. Ranks from -1
        // up to 0 ceil to -1 or -0, and the max with 0 clamps them to index 0.
        const int64_t i = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(r)));
        // values is a by-value copy, so repeated partitioning across ranks never touches the
        // caller's input; each pass reselects index i from scratch.
        std::nth_element(values.begin(), values.begin() + i, values.end());
        const double v = values[i];
        double after = v;
        // A next value is taken only for a whole, non-negative rank that has a successor.
        // Fractional ranks and the last rank repeat v. Example: {1,2,3,4} with r = 1 gives v = 2
        // and after = 3.
        if (r == std::floor(r) && r >= 0 && i + 1 < n) {
            // After the first nth_element, every element in [i+1, n) is at least values[i], so
            // taking the smallest of that tail gives the next value in sorted order.
            std::nth_element(values.begin() + i + 1, values.begin() + i + 1, values.end());
            after = values[i + 1];
        }
        s.out.push_back(v);
        s.next.push_back(after);
    }
    return s;
}

// Weighted selection walked over the values in ascending order, with whole
// weights compared exactly: a target t lies in the stretch of the first value
// whose cumulative weight W satisfies t <= W * n / sum, on its end when equal.
Selection weighted_reference(const std::vector<double>& values, const std::vector<double>& weights,
                             const std::vector<double>& ranks) {
    const size_t n = values.size();
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
    // The tests use whole weights, so the long double sum and the running totals are exact and the
    // comparisons below have no rounding.
    const long double sum = std::accumulate(weights.begin(), weights.end(), 0.0L);
    Selection s;
    for (double r : ranks) {
        // t <= cumulative * n is the stated test t <= W*n/sum multiplied through by sum, which
        // avoids a division. Example: values {1,2,3}, weights {1,1,2}, r = 0.5: sum 4, t = 6;
        // cumulative*3 is 3, then 6, so the walk stops at value 2 on its end, and next is 3.
        const long double t = (static_cast<long double>(r) + 1) * sum;
        long double cumulative = 0;
        size_t i = 0;
        for (;; ++i) {
            cumulative += weights[order[i]];
            // Stopping at i + 1 == n makes any rank past the total weight land on the largest
            // value. For example, r = 5 with weights {1,1,1} gives 3 and next 3.
            if (i + 1 == n || t <= cumulative * n) break;
        }
        // Equality means the target falls exactly on the end of this value's stretch, so next
        // takes the following value when one exists.
        const bool end = t >= cumulative * n;
        s.out.push_back(values[order[i]]);
        s.next.push_back(end && i + 1 < n ? values[order[i + 1]] : values[order[i]]);
    }
    return s;
}

// A positive distinct draws whole numbers in [0, distinct), which gives many ties. With 0, values
// come from a normal distribution with standard deviation 1e3, where ties are unlikely.
std::vector<double> random_values(size_t n, std::mt19937_64& rng, int distinct) {
    std::vector<double> v(n);
    std::uniform_int_distribution<int> small(0, distinct - 1);
    std::normal_distribution<double> normal(0, 1e3);
    for (auto& x : v) x = distinct > 0 ? small(rng) : normal(rng);
    return v;
}

// Musser's median-of-3 killer for an even count.
std::vector<double> median_of_3_killer(size_t n) {
    // For odd n the final slot is never written and stays 0, because the indices only reach 2k -
    // 1. For n = 1 the result is {0}.
    std::vector<double> v(n);
    const size_t k = n / 2;
    for (size_t i = 1; i <= k; ++i) {
        if (i % 2 == 1) {
            v[i - 1] = static_cast<double>(i);
            v[i] = static_cast<double>(k + i);
        }
        v[k + i - 1] = static_cast<double>(2 * i);
    }
    return v;
}

// Organ pipe and sawtooth: ascending then descending, and repeated runs.
std::vector<double> organ_pipe(size_t n) {
    std::vector<double> v(n);
    // For n = 6 this gives 0,1,2,3,2,1: the rise stops at n/2 and the fall uses n - i.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<double>(i < n / 2 ? i : n - i);
    return v;
}
std::vector<double> sawtooth(size_t n) {
    std::vector<double> v(n);
    // A period of 17 gives repeated ascending runs 0..16, with many duplicates for larger n.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<double>(i % 17);
    return v;
}

struct Input {
    std::string name;
    std::vector<double> values;
};

std::vector<Input> inputs(size_t n) {
    // The seed depends on n, so each size gets its own data and every run reproduces it.
    std::mt19937_64 rng(12345 + n);
    std::vector<Input> in;
    in.push_back({"random", random_values(n, rng, 0)});
    in.push_back({"few distinct", random_values(n, rng, 5)});
    // The sorted and reversed inputs share one draw, separate from the random input.
    std::vector<double> sorted = random_values(n, rng, 0);
    std::sort(sorted.begin(), sorted.end());
    in.push_back({"sorted", sorted});
    in.push_back({"reversed", std::vector<double>(sorted.rbegin(), sorted.rend())});
    in.push_back({"all equal", std::vector<double>(n, 4.25)});
    in.push_back({"median-of-3 killer", median_of_3_killer(n)});
    in.push_back({"organ pipe", organ_pipe(n)});
    in.push_back({"sawtooth", sawtooth(n)});
    return in;
}

std::vector<std::vector<double>> rank_sets(size_t n, std::mt19937_64& rng) {
    // For n = 1, last is 0, so some listed ranks such as last - 1 or 1 fall outside 0..last or out
    // of order; the tests skip or tolerate those sets.
    const double last = static_cast<double>(n - 1);
    std::vector<std::vector<double>> sets = {
        {std::floor(last / 2)},
        {0},
        {last},
        {-1, 0, last},
        {-0.5, 1, 2, last - 1, last},
        {std::floor(last * 0.25), std::floor(last * 0.5), std::floor(last * 0.75)},
        {last * 0.1, last * 0.33, last * 0.5, last * 0.9},  // fractional
    };
    std::vector<double> many(99);
    // Flooring the percentiles gives a nondecreasing list in which small n repeats ranks.
    for (int q = 1; q <= 99; ++q) many[q - 1] = std::floor(last * q / 100.0);
    sets.push_back(many);
    std::uniform_real_distribution<double> any(0, last);
    std::vector<double> random(40);
    // Whole ranks, sorted so the list is nondecreasing, with duplicates allowed.
    for (auto& r : random) r = std::floor(any(rng));
    std::sort(random.begin(), random.end());
    sets.push_back(random);
    return sets;
}

// Passed as the record array with sizeof(Record), so each value, weight and original index can be
// checked to travel together.
struct Record {
    double value;
    double weight;
    int64_t id;
};

class Qpsort : public TimeIdTest {
protected:
    // Runs the selection with records attached and checks that every record
    // still belongs to the value and weight at its position.
    Selection select(std::vector<double> values, std::vector<double>* weights, const std::vector<double>& ranks,
                     bool large_limits = false) {
        const size_t n = values.size();
        std::vector<Record> records(n);
        // Each record stores its original index as id. The weight field is 0 when no weights are
        // passed.
        for (size_t i = 0; i < n; ++i) records[i] = {values[i], weights ? (*weights)[i] : 0.0, int64_t(i)};
        // One Record-sized object passed as the last argument of the call.
        Record scratch{};
        Selection s;
        // The -7 fill makes any result slot the call leaves unwritten show up in the comparisons.
        s.out.assign(ranks.size(), -7);
        s.next.assign(ranks.size(), -7);
        // Both entry points take the same arguments, so one call site tests either.
        auto fn = large_limits ? api_.zqpsort_qornobs : api_.zqpsort;
        const int32_t rc = fn(static_cast<int64_t>(n), values.data(), weights ? weights->data() : nullptr,
                              static_cast<int32_t>(ranks.size()), ranks.data(), s.out.data(), s.next.data(),
                              records.data(), sizeof(Record), &scratch);
        EXPECT_EQ(rc, 0);
        // seen ensures the ids form a permutation: each id is in range and appears once, so no
        // record was dropped or duplicated.
        std::vector<bool> seen(n);
        for (size_t i = 0; i < n; ++i) {
            // values has been reordered by the call, so each record must sit at the same position
            // as its value.
            EXPECT_EQ(records[i].value, values[i]) << i;
            if (weights) {
                EXPECT_EQ(records[i].weight, (*weights)[i]) << i;
            }
            const bool fresh = records[i].id >= 0 && records[i].id < int64_t(n) && !seen[records[i].id];
            EXPECT_TRUE(fresh) << i;
            if (fresh) seen[records[i].id] = true;
        }
        return s;
    }
};

TEST_F(Qpsort, UnweightedMatchesNthElement) {
    for (size_t n : {1u, 2u, 3u, 10u, 11u, 12u, 40u, 41u, 100u, 1000u, 20000u}) {
        std::mt19937_64 rng(n);
        for (const Input& input : inputs(n)) {
            for (const auto& ranks : rank_sets(n, rng)) {
                // The invalid-argument test shows zqpsort returns -1 for an unweighted rank of n
                // or above and for decreasing ranks, so such sets are skipped here.
                if (ranks.front() > static_cast<double>(n - 1) || ranks.back() > static_cast<double>(n - 1) ||
                    !std::is_sorted(ranks.begin(), ranks.end()))
                    continue;
                SCOPED_TRACE(input.name + " n=" + std::to_string(n) + " k=" + std::to_string(ranks.size()));
                const Selection want = unweighted_reference(input.values, ranks);
                // Both entry points must give the same answers as the one reference.
                for (bool large : {false, true}) {
                    const Selection got = select(input.values, nullptr, ranks, large);
                    EXPECT_EQ(got.out, want.out);
                    EXPECT_EQ(got.next, want.next);
                }
            }
        }
    }
}

TEST_F(Qpsort, WeightedMatchesAWalkInOrder) {
    for (size_t n : {1u, 5u, 11u, 41u, 300u, 5000u}) {
        std::mt19937_64 rng(n * 7);
        std::uniform_int_distribution<int> w(1, 4);
        for (const Input& input : inputs(n)) {
            std::vector<double> weights(n);
            // Whole weights 1..4 keep the reference exact, so exact equality can be required.
            for (auto& x : weights) x = w(rng);
            for (const auto& ranks : rank_sets(n, rng)) {
                // Weighted ranks are not limited to n - 1, so only their order is required.
                if (!std::is_sorted(ranks.begin(), ranks.end())) continue;
                SCOPED_TRACE(input.name + " n=" + std::to_string(n) + " k=" + std::to_string(ranks.size()));
                const Selection want = weighted_reference(input.values, weights, ranks);
                // A fresh copy for each call, because select checks the weights after the call
                // against the reordered values.
                std::vector<double> ws = weights;
                const Selection got = select(input.values, &ws, ranks);
                for (size_t j = 0; j < ranks.size(); ++j) {
                    EXPECT_EQ(got.out[j], want.out[j]) << "rank " << ranks[j];
                    EXPECT_EQ(got.next[j], want.next[j]) << "rank " << ranks[j];
                }
            }
        }
    }
}

TEST_F(Qpsort, EveryRankOfALargeArrayGivesItSorted) {
    // As many pending segments as ranks allow: the segment stack stays bounded.
    for (const Input& input : inputs(30000)) {
        SCOPED_TRACE(input.name);
        std::vector<double> ranks(input.values.size());
        std::iota(ranks.begin(), ranks.end(), 0.0);
        std::vector<double> values = input.values, out(ranks.size()), next(ranks.size());
        // With every rank 0..n-1, out[r] is the r-th smallest value, so out must equal the fully
        // sorted input. No records or scratch are passed.
        ASSERT_EQ(api_.zqpsort(int64_t(values.size()), values.data(), nullptr, int32_t(ranks.size()), ranks.data(),
                               out.data(), next.data(), nullptr, 0, nullptr),
                  0);
        std::vector<double> sorted = input.values;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(out, sorted);
    }
}

TEST_F(Qpsort, SmallCases) {
    struct Case {
        std::vector<double> values, weights, ranks, out, next;
    };
    // Worked cases: {5,5,5,1} at rank 1 sorts to 1,5,5,5, giving 5 and next 5. Ranks -1 and -0.25
    // both give the minimum, with next repeated. For {3,2,1} with weights {2,1,1}: sum 4, n 3.
    // Rank 0.5 has t = 6 and ends on value 2, so next is 3. Rank 1 has t = 8 and lands on 3.
    const Case cases[] = {
        {{3, 1, 2}, {}, {0, 1, 2}, {1, 2, 3}, {2, 3, 3}},
        {{7.5}, {}, {0}, {7.5}, {7.5}},
        {{5, 5, 5, 1}, {}, {1}, {5}, {5}},
        {{4, 2, 3, 1}, {}, {-1, -0.25}, {1, 1}, {1, 1}},
        {{1, 2, 3, 4}, {}, {1}, {2}, {3}},
        {{1, 2, 3}, {1, 1, 2}, {1}, {3}, {3}},
        {{1, 2, 3}, {1, 1, 2}, {0.5}, {2}, {3}},
        {{3, 2, 1}, {2, 1, 1}, {0.5, 1}, {2, 3}, {3, 3}},
        {{1, 2, 3}, {1, 1, 1}, {5}, {3}, {3}},  // weighted ranks are not held to n
    };
    for (const Case& c : cases) {
        std::vector<double> values = c.values, weights = c.weights;
        std::vector<double> out(c.ranks.size()), next(c.ranks.size());
        ASSERT_EQ(api_.zqpsort(int64_t(values.size()), values.data(), weights.empty() ? nullptr : weights.data(),
                               int32_t(c.ranks.size()), c.ranks.data(), out.data(), next.data(), nullptr, 0, nullptr),
                  0);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(next, c.next);
    }
}

TEST_F(Qpsort, InvalidArgumentsWriteNothing) {
    std::vector<double> values = {3, 1, 2};
    double out[2] = {-7, -7}, next[2] = {-7, -7};
    Record records[3] = {};
    struct Case {
        const char* what;
        int64_t n;
        int32_t k;
        std::vector<double> ranks;
        bool records;
        int32_t record_size;
    };
    // Each case changes one argument from a valid call. The last case passes records with a record
    // size of 0.
    const Case cases[] = {
        {"n 0", 0, 1, {0}, false, 0},
        {"k 0", 3, 0, {0}, false, 0},
        {"rank below -1", 3, 1, {-1.5}, false, 0},
        {"ranks going down", 3, 2, {2, 1}, false, 0},
        {"rank n", 3, 1, {3}, false, 0},
        {"NaN rank", 3, 1, {std::nan("")}, false, 0},
        {"records without a size", 3, 1, {0}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(api_.zqpsort(c.n, values.data(), nullptr, c.k, c.ranks.data(), out, next,
                               c.records ? records : nullptr, c.record_size, c.records ? records : nullptr),
                  -1);
        EXPECT_EQ(out[0], -7);
        EXPECT_EQ(next[0], -7);
        // The input is still in its original order, so rejection happens before any element is
        // moved.
        EXPECT_EQ(values, (std::vector<double>{3, 1, 2}));
    }
    const double ranks[2] = {0, 1};
    // A null values, ranks or out array is also rejected.
    EXPECT_EQ(api_.zqpsort(3, nullptr, nullptr, 2, ranks, out, next, nullptr, 0, nullptr), -1);
    EXPECT_EQ(api_.zqpsort(3, values.data(), nullptr, 2, nullptr, out, next, nullptr, 0, nullptr), -1);
    EXPECT_EQ(api_.zqpsort(3, values.data(), nullptr, 2, ranks, nullptr, next, nullptr, 0, nullptr), -1);
}

TEST_F(Qpsort, WeightsSummingToNothingLeaveTheTargets) {
    // The weights add up to only 1e-13, and the call returns -2.
    std::vector<double> values = {1, 2, 3}, weights = {1e-13, 0, 0};
    const double ranks[2] = {0, 1.5};
    double out[2] = {}, next[2] = {-7, -7};
    EXPECT_EQ(api_.zqpsort(3, values.data(), weights.data(), 2, ranks, out, next, nullptr, 0, nullptr), -2);
    // On -2, out[j] holds ranks[j] + 1 (0 gives 1 and 1.5 gives 2.5), and next is left unwritten.
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2.5);
    EXPECT_EQ(next[0], -7);
    // A NaN weight also gives -2.
    weights = {std::nan(""), 1, 1};
    EXPECT_EQ(api_.zqpsort(3, values.data(), weights.data(), 2, ranks, out, next, nullptr, 0, nullptr), -2);
}

TEST_F(Qpsort, InputsTheContractLeavesOpenEndTheCall) {
    // Negative weights, NaN among the values, a weighted rank beyond n: the
    // answers are open, but every call ends and stays inside its arrays.
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    for (size_t n : {1u, 7u, 50u, 3000u}) {
        std::vector<double> values(n), weights(n);
        for (size_t i = 0; i < n; ++i) {
            values[i] = i % 5 == 0 ? std::nan("") : u(rng);
            // u + 0.1 lies in [-0.9, 1.1), so some weights are negative.
            weights[i] = u(rng) + 0.1;
        }
        // The last rank, n * 3, is past the number of values.
        const double ranks[4] = {-1, 0, static_cast<double>(n) / 2, static_cast<double>(n) * 3};
        double out[4], next[4];
        const int32_t rc = api_.zqpsort(int64_t(n), values.data(), weights.data(), 4, ranks, out, next, nullptr, 0,
                                        nullptr);
        // Either result is accepted; the check is that the call returns with one of them.
        EXPECT_TRUE(rc == 0 || rc == -2);
        const double unweighted[3] = {-1, 0, static_cast<double>(n - 1)};
        // The unweighted call, made on values already reordered by the weighted one, must still
        // return 0 with NaN present.
        EXPECT_EQ(api_.zqpsort(int64_t(n), values.data(), nullptr, 3, unweighted, out, next, nullptr, 0, nullptr), 0);
    }
}

TEST_F(Qpsort, WeightsAreNotScaledInPlace) {
    std::vector<double> values = {5, 4, 3, 2, 1}, weights = {1, 2, 3, 4, 5};
    const double rank = 2;
    double out = 0, next = 0;
    ASSERT_EQ(api_.zqpsort(5, values.data(), weights.data(), 1, &rank, &out, &next, nullptr, 0, nullptr), 0);
    // Each weight started as 6 minus its value. The relation still holds at every position, so
    // weights were moved together with their values and not rescaled.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(weights[i], 6 - values[i]);
}

}  // namespace
