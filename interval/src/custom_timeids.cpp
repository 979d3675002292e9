// Time IDs against a custom interval: their interval indexes, statuses,
// order and alignment in one pass.
#include <cmath>

#include "custom_internal.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/interval/custom_model.h"
#include "kalends/shell.h"

namespace kalends::interval::custom {

namespace {

// 2^63 and 2^53: an index at or above 2^63 in magnitude cannot become an int64_t, and above 2^53 a
// double no longer holds every whole number.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo53 = 9007199254740992.0;
// kNoTimeIds is returned when there are no ids at all, kMissingResult when an id or the base could
// not be used but every lookup succeeded, and kOverflow or kPrecision when an index or count
// exceeded its bound.
constexpr int32_t kNoTimeIds = 0x8000;
constexpr int32_t kMissingResult = 128;
constexpr int32_t kOverflow = -3;
constexpr int32_t kPrecision = -4;
// 10 is the 2 bit and the 8 bit together, the same status the loop gives an id whose interval has
// a plain missing begin and a plain missing end.
constexpr int32_t kStatusMissing = 10;

// True only for a missing value whose exact bit pattern is the special missing for the letter, so
// other missing values never match.
bool is(double x, char letter) {
    return is_missing(x) && __builtin_bit_cast(uint64_t, x) == missing_bits(letter);
}
// Ordinary values and the two special missing values 'M' and 'I' pass, and every other missing
// value is rejected before any lookup.
bool usable(double x) { return !is_missing(x) || is(x, 'M') || is(x, 'I'); }

using AllocateFn = void* (*)(void* allocator, int64_t bytes, uint32_t flags);
using FreeFn = void (*)(void* allocator, void* block);

// The scratch array of indexes, given back through the allocator.
class Scratch {
public:
    // Slot 3 of the allocator is called as the allocate function for count doubles. With no
    // allocator, or count outside 1..2^40, values_ stays null and callers fall back to other
    // routes.
    Scratch(void* allocator, int64_t count) : allocator_(allocator) {
        if (allocator_ == nullptr || count <= 0 || count > (int64_t{1} << 40)) return;
        void* block = reinterpret_cast<AllocateFn>(static_cast<void**>(allocator_)[3])(
            allocator_, count * static_cast<int64_t>(sizeof(double)), 0x80000000u);
        values_ = static_cast<double*>(block);
        // Every slot starts missing, so a position whose lookup failed still reads as missing when
        // the relative counts are made.
        for (int64_t i = 0; values_ != nullptr && i < count; ++i) values_[i] = missing();
    }
    // Frees through slot 4 only when a block was obtained, which can only happen with a non-null
    // allocator.
    ~Scratch() {
        if (values_ != nullptr) reinterpret_cast<FreeFn>(static_cast<void**>(allocator_)[4])(allocator_, values_);
    }
    // Copying is deleted so that one block is never freed twice.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    double* get() const { return values_; }

private:
    void* allocator_;
    double* values_ = nullptr;
};

}  // namespace

// Maps each time id to the index of its interval in the table behind v, then optionally makes
// counts relative to a base, counts before and after, and first and last aligned dates.
// Precise=true also rejects magnitudes above 2^53. Output pointers may be null, and each is then
// skipped.
template <bool Precise>
int32_t check_time_ids(const View& v, bool custom, double base, double* x, int64_t n, void* allocator,
                       const char* alignment, int64_t limit, int64_t* absolute, int64_t* relative,
                       int32_t* order_flags, int32_t* bound_flags, int32_t* statuses, int64_t* count_after,
                       int64_t* count_before, double* first, double* last) {
    // The summary outputs start at -1, so an early return leaves them at -1.
    if (order_flags != nullptr) *order_flags = -1;
    if (bound_flags != nullptr) *bound_flags = -1;
    if (count_after != nullptr) *count_after = -1;
    if (count_before != nullptr) *count_before = -1;
    // An empty request is answered before x or custom are checked. A null x or a non-custom
    // interval answers -1.
    if (n < 1) return kNoTimeIds;
    if (x == nullptr || !custom) return -1;
    // Absolute indexes go to absolute when given. Otherwise they go to relative, which the base
    // pass later overwrites in place.
    int64_t* indexes = absolute != nullptr ? absolute : relative;
    for (int64_t i = 0; indexes != nullptr && i < n; ++i) indexes[i] = -1;
    if (relative != nullptr && relative != indexes)
        for (int64_t i = 0; i < n; ++i) relative[i] = -1;
    // The raw double indexes are kept only when relative counts are wanted, so they can be
    // differenced before truncation.
    Scratch scratch(relative != nullptr ? allocator : nullptr, n);
    int32_t order = 0, bounds = 0;
    // Only the first character of alignment is read. 'B', 'E' and 'M' rewrite x, and anything else
    // leaves it as given.
    const char align = alignment != nullptr ? alignment[0] : 0;
    const double bound = Precise ? kTwo53 : kTwo63;

    bool last_failed = false, not_found = false, missing_seen = false, overflow = false, precision = false;
    int64_t errors = 0;
    bool stopped = false;
    // Counts one error and answers true to stop once limit is reached. With limit 2, the second
    // bad id stops the loop, and limit 0 never stops it.
    auto error = [&] { return ++errors, limit != 0 && errors >= limit; };
    // Both start missing so the first found index sets them.
    double smallest = missing(), largest = missing();
    // Holds the last index looked up, and -1 before the first, for the order bits.
    double idx = -1;
    for (int64_t i = 0; i < n && !stopped; ++i) {
        // An unusable id is counted as an error without a lookup and leaves idx unchanged.
        if (!usable(x[i])) {
            if (statuses != nullptr) statuses[i] = kStatusMissing;
            bounds |= kStatusMissing;
            missing_seen = true;
            stopped = error();
            continue;
        }
        const double previous = idx;
        Bounds found;
        const int32_t rc = find_index(v, &idx, &found, x[i]);
        const double b = found.begin, e = found.end;
        // Either a nonzero return or a missing index counts as not found.
        last_failed = rc != 0 || is_missing(idx);
        if (last_failed) {
            if (statuses != nullptr) statuses[i] = kStatusMissing;
            bounds |= kStatusMissing;
            not_found = true;
            stopped = error();
            continue;
        }
        if (scratch.get() != nullptr) scratch.get()[i] = idx;
        if (indexes != nullptr) {
            // An index beyond the bound gets -1 but is not counted as an error. It still sets the
            // flags, feeds the order bits and counts toward smallest and largest.
            if (std::fabs(idx) >= kTwo63) {
                indexes[i] = -1;
                overflow = true;
            } else if (Precise && std::fabs(idx) > kTwo53) {
                indexes[i] = -1;
                precision = true;
            } else {
                indexes[i] = trunc64(idx);
            }
        }
        // Bit 1 marks a repeated index and bit 2 a decrease. Indexes 3, 3, 2 give order 3.
        if (idx == previous) order |= 1;
        if (idx < previous) order |= 2;
        if (is_missing(smallest) || idx < smallest) smallest = idx;
        if (is_missing(largest) || idx > largest) largest = idx;
        // Status bits: 1 for a begin that is the special 'M', 2 for any other missing begin, 4 for
        // an end that is the special 'I', 8 for any other missing end. A begin 'M' with an
        // ordinary end gives 1.
        int32_t status = 0;
        if (is(b, 'M')) status += 1;
        else if (is_missing(b)) status += 2;
        if (is(e, 'I')) status += 4;
        else if (is_missing(e)) status += 8;
        if (statuses != nullptr) statuses[i] = status;
        bounds |= status;
        // x is rewritten in place. 'M' gives a midpoint only when both bounds are ordinary (status
        // 0), so begin 10 and end 20 give 15.
        if (align == 'B') x[i] = b;
        else if (align == 'E') x[i] = e;
        else if (align == 'M') x[i] = status == 0 ? (b + e) * 0.5 : missing();
    }

    // Relative counts are skipped entirely once the error limit stopped the loop.
    if (!stopped && relative != nullptr) {
        // An unusable base is replaced by the first usable x, which by now may already hold its
        // aligned value.
        if (!usable(base)) {
            base = missing();
            for (int64_t k = 0; k < n; ++k)
                if (usable(x[k])) {
                    base = x[k];
                    break;
                }
        }
        double e = missing();
        Bounds found;
        // With no usable base at all, the result becomes kMissingResult unless a lookup also
        // failed.
        if (!usable(base)) {
            missing_seen = true;
        } else if (find_index(v, &e, &found, base) != 0 || is_missing(e)) {
            last_failed = true;
            not_found = true;
        } else {
            last_failed = false;
            // Stores the truncated count, or -1 when it is out of range, raising overflow for a
            // magnitude of 2^63 or more and for a missing value, and precision otherwise. Answers
            // whether the error limit was reached.
            auto put = [&](int64_t k, double v) {
                // Counts at or beyond 2^63 in magnitude fail; precise ones beyond 2^53.
                if (!(Precise ? std::fabs(v) <= bound : std::fabs(v) < bound)) {
                    relative[k] = -1;
                    (std::fabs(v) >= kTwo63 || is_missing(v) ? overflow : precision) = true;
                    return error();
                }
                relative[k] = trunc64(v);
                return false;
            };
            // The first route subtracts the base index from each kept raw index and skips failed
            // positions, which stay -1. The second subtracts from the truncated indexes when
            // nothing was dropped. The last counts from base to each x through count().
            if (scratch.get() != nullptr) {
                for (int64_t k = 0; k < n && !stopped; ++k)
                    if (!is_missing(scratch.get()[k])) stopped = put(k, scratch.get()[k] - e);
            } else if (std::fabs(e) <= bound && !overflow && !precision) {
                for (int64_t k = 0; k < n; ++k) relative[k] = indexes[k] - trunc64(e);
            } else {
                for (int64_t k = 0; k < n && !stopped; ++k) stopped = put(k, count(v, base, x[k]));
            }
        }
    }

    if (!stopped) {
        // The index of the interval holding begin, minus from, truncated. Answers -1 when begin is
        // missing or its lookup fails.
        auto distance = [&](double begin, double from) -> int64_t {
            Bounds found;
            double index = missing();
            if (is_missing(begin) || find_index(v, &index, &found, begin) != 0 || is_missing(index)) return -1;
            return trunc64(index - from);
        };
        if (count_before != nullptr && !is_missing(smallest)) {
            Bounds b;
            *count_before = get_index(v, &b, static_cast<double>(v.shift) + 1) == 0 ? distance(b.begin, smallest) : -1;
        }
        if (count_after != nullptr && !is_missing(largest)) {
            Bounds b;
            // Steps -1 from the special 'I' value. A failed step falls back to a default Bounds
            // before the distance is taken from the largest index.
            if (step(v, special_missing('I'), -1, &b) != 0) b = Bounds{};
            *count_after = distance(b.begin, largest);
        }
        // Writes the end for 'E', a midpoint for 'M' when both bounds exist, and the begin
        // otherwise. A failed lookup sets last_failed, which turns the whole result into -1.
        auto aligned = [&](double k, double* out) {
            if (out == nullptr) return;
            *out = missing();
            if (is_missing(k)) return;
            Bounds b;
            last_failed = get_index(v, &b, k) != 0;
            if (last_failed) return;
            if (align == 'E') *out = b.end;
            else if (align == 'M') *out = !is_missing(b.begin) && !is_missing(b.end) ? (b.begin + b.end) * 0.5 : missing();
            else *out = b.begin;
        };
        aligned(smallest, first);
        aligned(largest, last);
    }
    // The flags are written even after a stop, so they reflect only the ids examined.
    if (order_flags != nullptr) *order_flags = order;
    if (bound_flags != nullptr) *bound_flags = bounds;
    // Outcomes are ranked: any lookup failure -1, then kMissingResult, then kOverflow, then
    // kPrecision for the precise form, then -1 for any counted error, otherwise 0. One unusable id
    // alone gives 128.
    if (last_failed || not_found) return -1;
    if (missing_seen) return kMissingResult;
    if (overflow) return kOverflow;
    if (Precise && precision) return kPrecision;
    return errors > 0 ? -1 : 0;
}

// Both bounds are instantiated here so other files can call either form.
template int32_t check_time_ids<false>(const View&, bool, double, double*, int64_t, void*, const char*, int64_t,
                                       int64_t*, int64_t*, int32_t*, int32_t*, int32_t*, int64_t*, int64_t*, double*,
                                       double*);
template int32_t check_time_ids<true>(const View&, bool, double, double*, int64_t, void*, const char*, int64_t,
                                      int64_t*, int64_t*, int32_t*, int32_t*, int32_t*, int64_t*, int64_t*, double*,
                                      double*);

namespace {

template <bool Precise>
int32_t check(CustomTimeIdRequest* rq, const char* alignment, int64_t limit, int64_t* absolute, int64_t* relative,
              int32_t* order_flags, int32_t* bound_flags, int32_t* statuses, int64_t* count_after,
              int64_t* count_before, double* first, double* last) {
    // A request with no ids, or with a null id array, still reaches check_time_ids with the custom
    // flag, and the count then decides between kNoTimeIds and -1.
    const bool usable_request = rq != nullptr && rq->count >= 1 && rq->time_ids != nullptr &&
                                rq->interval.interval.code == kIntCustom;
    // A working copy of the interval: its own table, dropped at the end.
    ExtendedIntervalDescriptor working{};
    if (usable_request) working.interval = rq->interval.interval;
    // The table is built over the working copy only for a usable request, and otherwise over
    // nothing.
    const HostTable table(usable_request ? &working : nullptr);
    const int32_t result = check_time_ids<Precise>(
        table.view(), rq != nullptr && rq->interval.interval.code == kIntCustom,
        rq != nullptr ? rq->base : missing(), rq != nullptr ? rq->time_ids : nullptr, rq != nullptr ? rq->count : 0,
        rq != nullptr ? rq->allocator : nullptr, alignment, limit, absolute, relative, order_flags, bound_flags,
        statuses, count_after, count_before, first, last);
    // The reference left in the working copy is released after the check whatever the result.
    zcintcReleaseRef(working.custom_table);
    return result;
}

}  // namespace

}  // namespace kalends::interval::custom

extern "C" {

// The int64 form: indexes and counts fail only at 2^63.
int32_t zintctid(CustomTimeIdRequest* request, const char* alignment, int64_t error_limit, int64_t* absolute,
                 int64_t* relative, int32_t* order_flags, int32_t* bound_flags, int32_t* statuses,
                 int64_t* count_after, int64_t* count_before, double* first, double* last) {
    return kalends::interval::custom::check<false>(request, alignment, error_limit, absolute, relative, order_flags,
                                                   bound_flags, statuses, count_after, count_before, first, last);
}

// The precise form: magnitudes above 2^53 are also rejected, and this form can answer kPrecision.
int32_t zintctidL(CustomTimeIdRequest* request, const char* alignment, int64_t error_limit, int64_t* absolute,
                  int64_t* relative, int32_t* order_flags, int32_t* bound_flags, int32_t* statuses,
                  int64_t* count_after, int64_t* count_before, double* first, double* last) {
    return kalends::interval::custom::check<true>(request, alignment, error_limit, absolute, relative, order_flags,
                                                  bound_flags, statuses, count_after, count_before, first, last);
}

}  // extern "C"
