// Custom intervals of the kernel build: tables only from the kernel's
// custom-interval manager, answered by the interval engine's index model.
#include <algorithm>
#include <array>
#include <cstring>

#include "kalends/custom_abi.h"
#include "kalends/interval/custom_model.h"
#include "kalends/kernel/access.h"
#include "kalends/kernel/kernel_flavour.h"
#include "kalends/kernel_abi.h"

namespace kalends::kernel {

namespace {

using namespace kalends::custom;
using interval::custom::View;

// Name of the kernel named value that holds the manager object. kValueObject is the type code
// passed along with it.
constexpr std::array<uint32_t, 10> kManagerValue = {'_', 'Q', 'V', 'E', 'C', 'I', 'N', 'T', 'C', '_'};
constexpr int32_t kValueObject = 5;

// The manager of d: its table's owner, its own reference, or the kernel's.
CustomIntervalManager* manager_of(const WideIntervalDescriptor& d) {
    // Order of preference: the manager that owns the loaded table, then the record's own manager,
    // then the one fetched from the kernel named value. The result is null when none of these is
    // found.
    if (d.custom_table != nullptr && d.custom_table->manager != nullptr) return d.custom_table->manager;
    if (d.custom_manager != nullptr) return d.custom_manager;
    void* value = nullptr;
    if (named_value(kManagerValue, kValueObject, &value) != 0 || value == nullptr) return nullptr;
    return interface_op<GetManagerFn>(value, kValueGetManager)(value, 0);
}

void drop(CustomIntervalTable* table) {
    // The table is released through its own release function; null is ignored.
    if (table != nullptr) table->release(table);
}

// Whether the rows of d's table are in order, remembered in the record's
// reserved bytes as a stamp of that very table.
uint64_t order_stamp(const CustomIntervalTable* t, bool sorted) {
    // Integer mixer built from xor-shifts and one multiply, so that nearby addresses give
    // unrelated stamps.
    const auto mix = [](uint64_t x) {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        return x ^ (x >> 33);
    };
    // The stamp mixes the table address, its begin pointer, its row count and a sortedness tag. A
    // different table, or changed rows, matches neither tag and forces a fresh scan.
    return mix(reinterpret_cast<uintptr_t>(t) ^ mix(reinterpret_cast<uintptr_t>(t->begin)) ^
               (static_cast<uint64_t>(static_cast<uint32_t>(t->rows)) << 1) ^ (sorted ? 0x5A5Aull : 0xA5A5ull));
}

bool sorted_rows(WideIntervalDescriptor* d) {
    const CustomIntervalTable* t = d->custom_table;
    uint64_t kept = 0;
    // Reads the eight reserved bytes of the record. The table must be non-null, since order_stamp
    // dereferences it.
    std::memcpy(&kept, d->reserved, sizeof kept);
    if (kept == order_stamp(t, true)) return true;
    if (kept == order_stamp(t, false)) return false;
    const bool sorted = interval::custom::rows_sorted(t);
    // After a full scan the result is stored so that later calls on the same table skip the scan.
    kept = order_stamp(t, sorted);
    std::memcpy(d->reserved, &kept, sizeof kept);
    return sorted;
}

// The view of d's table, loaded into d when it holds none.
View view_of(WideIntervalDescriptor* d) {
    View v;
    // A null record gives a default View with no table.
    if (d == nullptr) return v;
    v.multiplier = d->multiplier;
    v.shift = d->shift;
    // A table loaded here stays attached to d, so whoever holds d must release it. A failed load
    // leaves the view without a table.
    if (d->custom_table == nullptr) {
        CustomIntervalTable* t = nullptr;
        if (qvzcustLoad(d, &t) != 0) t = nullptr;
        d->custom_table = t;
    }
    if (d->custom_table != nullptr) {
        v.table = d->custom_table;
        v.sorted = sorted_rows(d);
    }
    return v;
}

template <bool Precise>
int32_t check(WideCustomTimeIdRequest* rq, const char* alignment, int64_t limit, int64_t* absolute,
              int64_t* relative, int32_t* order_flags, int32_t* bound_flags, int32_t* statuses, int64_t* count_after,
              int64_t* count_before, double* first, double* last) {
    // The table view is built only for custom requests with at least one time id and a non-null id
    // array.
    const bool custom = rq != nullptr && rq->interval.code == kIntCustom;
    // A working copy: the request's table when it holds one, else its own.
    WideIntervalDescriptor working{};
    if (custom && rq->count >= 1 && rq->time_ids != nullptr) working = rq->interval;
    // own is true whenever the copy had no table, including non-custom requests. Then any table
    // that view_of loads is released after the check, while a table taken from the request is left
    // alone.
    const bool own = working.custom_table == nullptr;
    const View v = custom && rq->count >= 1 && rq->time_ids != nullptr ? view_of(&working) : View{};
    const int32_t result = interval::custom::check_time_ids<Precise>(
        v, custom, rq != nullptr ? rq->base : missing(), rq != nullptr ? rq->time_ids : nullptr,
        rq != nullptr ? rq->count : 0, rq != nullptr ? rq->allocator : nullptr, alignment, limit, absolute, relative,
        order_flags, bound_flags, statuses, count_after, count_before, first, last);
    if (own) drop(working.custom_table);
    return result;
}

}  // namespace

// ---- The flavour's custom-interval policy ----

KernelCustomIntervals::CustomMemo::CustomMemo(const Descriptor& d) {
    // Only custom records are remembered. The memo keeps the table reference, and its destructor
    // releases it.
    if (d.code != kIntCustom) return;
    table_ = d.custom_table;
    manager_ = d.custom_manager;
}

KernelCustomIntervals::CustomMemo::~CustomMemo() { drop(table_); }

int32_t KernelCustomIntervals::custom_name(CustomMemo& memo, const char32_t* name, int32_t n, Descriptor* out) {
    // The table's manager is tried first, then the memo's. A null manager yields 0 from
    // qvgetcustomname and is passed over.
    CustomIntervalManager* const managers[] = {memo.table() != nullptr ? memo.table()->manager : nullptr,
                                               memo.manager()};
    for (CustomIntervalManager* m : managers) {
        if (qvgetcustomname(m, name, n) == kIntCustom) {
            // The first manager that knows the name is recorded in the output record.
            out->custom_manager = m;
            return kIntCustom;
        }
    }
    return 0;
}

int32_t KernelCustomIntervals::custom_prove(CustomMemo&, Descriptor* out) {
    CustomIntervalTable* t = nullptr;
    // 103 is returned when no table loads, including a load that succeeds without a table.
    if (qvzcustLoad(out, &t) != 0 || t == nullptr) return 103;
    out->custom_table = t;
    out->custom_manager = t->manager;
    // At most nine format characters are copied; a missing format counts as length 0.
    const int32_t n = std::clamp<int32_t>(t->format != nullptr ? t->format_length : 0, 0, 9);
    for (int32_t i = 0; i < n; ++i) out->format_name[i] = t->format[i];
    out->format_name_length = static_cast<int16_t>(n);
    // The width is clamped to -1..0x7FFF so that it fits the int16 field.
    out->format_width = static_cast<int16_t>(std::clamp<int32_t>(t->format_width, -1, 0x7FFF));
    const bool sorted = sorted_rows(out);
    // Units are derived from the table's bounds only when the record has none set.
    if (out->units == 0)
        out->units = static_cast<uint32_t>(interval::custom::units_by_bounds({t, out->multiplier, out->shift, sorted}));
    return 0;
}

double KernelCustomIntervals::custom_step(const Descriptor& d, double start, double n, bool end) {
    // The work runs on a copy so that d keeps its table. A table that the step loads into the copy
    // is released here.
    Descriptor copy = d;
    const double r = end ? qvcustomINTNXE(&copy, start, n) : qvcustomINTNX(&copy, start, n);
    if (copy.custom_table != d.custom_table) drop(copy.custom_table);
    return r;
}

double KernelCustomIntervals::custom_count(const Descriptor& d, double a, double b) {
    Descriptor copy = d;
    const double r = qvcustomINTCK(&copy, a, b);
    if (copy.custom_table != d.custom_table) drop(copy.custom_table);
    return r;
}

}  // namespace kalends::kernel

using namespace kalends;
using namespace kalends::kernel;
using namespace kalends::custom;
namespace model = kalends::interval::custom;

extern "C" {

int32_t qvzcustLoad(WideIntervalDescriptor* d, CustomIntervalTable** table) {
    // The output is cleared first, so every failure leaves it null.
    if (table != nullptr) *table = nullptr;
    if (d == nullptr || table == nullptr) return kStatusNoManager;
    CustomIntervalManager* m = manager_of(*d);
    if (m == nullptr) return kStatusNoManager;
    char32_t key[kCustomKeyCapacity];
    CustomIntervalKey k{key, -1, 0, nullptr, 0, 0, nullptr, 0, 0};
    int32_t unused_a = 0, unused_b = 0;
    // The name is clamped to 0..21 characters before the key is made.
    const int32_t n = std::clamp<int32_t>(d->name_length, 0, 21);
    const int32_t status = interface_op<MakeKeyFn>(m, kMgrMakeKey)(m, d->name, n, d->multiplier, d->shift, &k,
                                                                   &unused_a, &unused_b);
    if (status != 0) return status;
    // A key length outside 1..capacity returns status 0 with no table. Callers such as
    // custom_prove treat a null table as a failure.
    if (k.key_length <= 0 || k.key_length > kCustomKeyCapacity) return 0;
    return interface_op<FindByKeyFn>(m, kMgrFindByKey)(m, key, k.key_length, table);
}

int32_t qvgetcustomname(CustomIntervalManager* manager, const char32_t* name, int32_t length) {
    if (manager == nullptr || name == nullptr || length <= 0) return 0;
    // Scratch record for the registration query, with the name capped at 128 characters. A status
    // of 0 means the name is registered.
    unsigned char record[48] = {};
    return interface_op<IsRegisteredFn>(manager, kMgrIsRegistered)(manager, name, std::min(length, 128), record) == 0
               ? kIntCustom
               : 0;
}

double qvcustomINTNX(WideIntervalDescriptor* d, double start, double n) {
    model::Bounds b;
    // The three steppers share model::step and differ only in which bound they return: begin, end
    // or season.
    return model::step(view_of(d), start, n, &b) == 0 ? b.begin : missing();
}

double qvcustomINTNXE(WideIntervalDescriptor* d, double start, double n) {
    model::Bounds b;
    return model::step(view_of(d), start, n, &b) == 0 ? b.end : missing();
}

double qvcustomINTINDEX(WideIntervalDescriptor* d, double start, double n) {
    model::Bounds b;
    return model::step(view_of(d), start, n, &b) == 0 ? b.season : missing();
}

double qvcustomINTCK(WideIntervalDescriptor* d, double a, double b) { return model::count(view_of(d), a, b); }

double qvcustomINTSEAS(WideIntervalDescriptor* d) { return model::seasons(view_of(d)); }

int32_t qvcustomINTFMT(WideIntervalDescriptor* d, char32_t* name, int16_t* name_length, int16_t* width,
                       int16_t* second_width) {
    // Null outputs are routed to dummy, so w1 and w2 may share it. All three are zeroed before any
    // check, and a failure leaves zeros.
    int16_t dummy = 0;
    int16_t* length = name_length != nullptr ? name_length : &dummy;
    int16_t* w1 = width != nullptr ? width : &dummy;
    int16_t* w2 = second_width != nullptr ? second_width : &dummy;
    *length = *w1 = *w2 = 0;
    if (d == nullptr) return -1;
    // The record's table, or one for this call alone.
    CustomIntervalTable* borrowed = nullptr;
    // A table borrowed for this call alone is released at the end; the record's own table is kept.
    const CustomIntervalTable* t = d->custom_table;
    if (t == nullptr) {
        if (qvzcustLoad(d, &borrowed) != 0) borrowed = nullptr;
        t = borrowed;
    }
    int32_t result = -1;
    if (t != nullptr && t->format != nullptr && t->format_length > 0) {
        // The name is copied up to 32 characters. A width of zero or less is reported as -1 in
        // both width outputs.
        const int32_t n = std::min<int32_t>(t->format_length, 32);
        if (name != nullptr) std::memcpy(name, t->format, static_cast<std::size_t>(n) * sizeof(char32_t));
        *length = static_cast<int16_t>(n);
        *w1 = *w2 = t->format_width > 0 ? static_cast<int16_t>(std::min<int32_t>(t->format_width, 0x7FFF)) : -1;
        result = 0;
    } else if (t != nullptr) {
        model::View v;
        v.table = t;
        v.multiplier = d->multiplier;
        v.shift = d->shift;
        const char* text = nullptr;
        // Without a stored format, one is built from the table's bounds, and its narrow characters
        // are widened into name.
        if (model::bounds_format(v, &text, length, w1, w2) == 0) {
            for (int16_t i = 0; name != nullptr && i < *length; ++i) name[i] = static_cast<char32_t>(text[i]);
            result = 0;
        }
    }
    drop(borrowed);
    return result;
}

int32_t qvcustomRange(WideIntervalDescriptor* d, int32_t mode, double* first, double* last, void*) {
    // The plain form passes null for the row and source outputs.
    return model::range(view_of(d), mode, first, nullptr, nullptr, last, nullptr, nullptr);
}

int32_t qvcustomRangeD(WideIntervalDescriptor* d, int32_t mode, double* first, int64_t* first_row,
                       int32_t* first_source, double* last, int64_t* last_row, int32_t* last_source, void*) {
    return model::range(view_of(d), mode, first, first_row, first_source, last, last_row, last_source);
}

int32_t qvcustomGetObsC(WideIntervalDescriptor* d, double* begin, double* end, double* season, void*, double r) {
    model::Bounds b;
    const int32_t result = model::get_obs(view_of(d), &b, r);
    // The bounds are written through put even when get_obs returns a failure.
    b.put(begin, end, season);
    return result;
}

double qvcustomFindRawIndexC(WideIntervalDescriptor* d, int64_t* raw, double* begin, double* end, void*,
                             double value) {
    return model::find_raw(view_of(d), raw, begin, end, value);
}

int32_t qvzintctid(WideCustomTimeIdRequest* request, const char* alignment, int64_t error_limit, int64_t* absolute,
                   int64_t* relative, int32_t* order_flags, int32_t* bound_flags, int32_t* statuses,
                   int64_t* count_after, int64_t* count_before, double* first, double* last) {
    // The two entry points differ only in the Precise template argument: false here, true for
    // qvzintctidL.
    return check<false>(request, alignment, error_limit, absolute, relative, order_flags, bound_flags, statuses,
                        count_after, count_before, first, last);
}

int32_t qvzintctidL(WideCustomTimeIdRequest* request, const char* alignment, int64_t error_limit,
                    int64_t* absolute, int64_t* relative, int32_t* order_flags, int32_t* bound_flags,
                    int32_t* statuses, int64_t* count_after, int64_t* count_before, double* first, double* last) {
    return check<true>(request, alignment, error_limit, absolute, relative, order_flags, bound_flags, statuses,
                       count_after, count_before, first, last);
}

}  // extern "C"
