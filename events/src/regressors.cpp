// Regressors by name: groups as matrices, single dummies, outlier dummies,
// and the summaries of their columns.
#include <cmath>
#include <cstring>

#include "dummy_support.h"
#include "model_support.h"

namespace kalends::events::dummy {

namespace {

// kIsGroup is set when a name asked for as one column turns out to be a group. kPredefGroup is
// what ZTSEVFindGroup returns for a predefined group, which sends group_matrix on to
// concrete_group.
enum : int32_t { kUnknownGroup = 32, kIsGroup = 33, kPredefGroup = 34 };

// The list and the pool a request works in: false (with the code) when
// there is no list or no pool can be had.
bool resolve(EventList* list, MemoryPool**& pool, MemoryPool** local, int32_t* code) {
    if (list == nullptr) {
        *code = kEvNoList;
        return false;
    }
    if (pool == nullptr) pool = local;
    const int32_t found = findpool(pool, list);
    if (found != 0) *code = found;
    return found == 0;
}

// Only these classes yield one dummy column. Callers reject groups first with kIsGroup and then
// any other class with kWrongClass.
bool has_own_column(int32_t event_class) {
    return event_class == kEvClassSimple || event_class == kEvClassComb || event_class == kEvClassPredef;
}

// `info` only points at `values` and is not given a copy, so it is valid only while the column
// lives. In ZTSEVGetDummy it keeps the column; in ZTSEVGetRegMatrix it reads the scratch column,
// which is released after the loop.
void summarize(const double* values, int64_t n, DummyInfo* info) {
    info->values = const_cast<double*>(values);
    info->count = n;
    ZTSEVDummyInfo(info);
}

// Declared ahead because concrete_group and group_matrix call each other.
RegMatrix* group_matrix(const char* group, EventList* list, const SeriesSpan* span, MemoryPool** pool,
                        EventNameNode** members, int32_t* code);

// The matrix of a member chain, named after the group.
RegMatrix* members_matrix(const char* group, EventNameNode** chain, EventList* list, const SeriesSpan* span,
                          MemoryPool** pool, EventNameNode** members, int32_t* code) {
    RegMatrix* m = ZTSEVGetRegMatrix(chain, list, span, pool, code);
    if (m == nullptr) return nullptr;
    m->name_length = static_cast<int16_t>(ZTSEVlenQORname(group));
    // The name field is blank-filled first, so bytes past the copied length are blanks rather than
    // earlier contents.
    std::memset(m->name, ' ', sizeof m->name);
    std::memcpy(m->name, group, static_cast<size_t>(m->name_length));
    // The caller receives the head of the chain itself: the item's member list, or the chain found
    // in concrete_group.
    if (members != nullptr) *members = *chain;
    return m;
}

// The concrete group of a predefined group for the series, then its matrix.
// A concrete name equal to the group's own is resolved for the series here
// (its members depend on the series) and stops there.
RegMatrix* concrete_group(const char* group, EventList* list, const SeriesSpan* span, MemoryPool** pool,
                          EventNameNode** members, int32_t* code) {
    char concrete[kEvGroupNameBuffer] = {};
    const int32_t found = ZTSEVFindGroupPredef(group, concrete, span);
    if (found != 0) {
        *code = found;
        return nullptr;
    }
    // The last byte is forced to NUL even if ZTSEVFindGroupPredef filled the whole buffer.
    concrete[kEvGroupNameBuffer - 1] = '\0';
    // If this went through group_matrix with the same name, it would find the PREDEFCOMP item,
    // call back here, and never stop.
    if (!model::Name::of(concrete).same(model::Name::of(group)))
        return group_matrix(concrete, list, span, pool, members, code);
    EventNameNode* chain = nullptr;
    const int32_t r = ZTSEVFindGroup(list, span, concrete, &chain);
    if (r != 0) {
        *code = r;
        return nullptr;
    }
    *code = 0;
    return members_matrix(concrete, &chain, list, span, pool, members, code);
}

// The predefined group a PREDEFCOMP item stands for: its member's name, or
// its own name when it has none.
model::Name predefined_name(const EventItem* item) {
    if (item->members != nullptr) return model::name_of(item->members);
    return model::Name::of(item->name, item->name_length);
}

RegMatrix* group_matrix(const char* group, EventList* list, const SeriesSpan* span, MemoryPool** pool,
                        EventNameNode** members, int32_t* code) {
    MemoryPool* local = nullptr;
    if (!resolve(list, pool, &local, code)) return nullptr;
    int32_t status = 0;
    // A group is looked up as an item first. If none exists, a COMPLEX item is created and its
    // members filled by ZTSEVFindGroup, so later requests find it in the list.
    EventItem* item = ZTSEVFindEvent(list, group, &status);
    if (item == nullptr) {
        item = ZTSEVNewItem(list, nullptr, group, kEvClassComplex, &status);
        if (item == nullptr) {
            *code = status;
            return nullptr;
        }
        const int32_t r = ZTSEVFindGroup(list, span, group, &item->members);
        // The new item is reclassified as PREDEFCOMP and kept, so a later call goes through
        // predefined_name.
        if (r == kPredefGroup) {
            *code = kPredefGroup;
            item->event_class = kEvClassPredefComp;
            return concrete_group(group, list, span, pool, members, code);
        }
        if (r != 0) {
            // On any other failure the new item is deleted, so a failed lookup leaves no item
            // behind.
            ZTSEVDelItem(list, item, kEvDelFree);
            *code = r;
            return nullptr;
        }
    }
    *code = 0;
    if (item->event_class == kEvClassComplex)
        return members_matrix(group, &item->members, list, span, pool, members, code);
    if (item->event_class == kEvClassPredefComp) {
        model::Name name = predefined_name(item);
        return concrete_group(name.c_str(), list, span, pool, members, code);
    }
    *code = kWrongClass;
    return nullptr;
}

}  // namespace

}  // namespace kalends::events::dummy

using namespace kalends;
using namespace kalends::events;
using namespace kalends::events::dummy;

extern "C" {

RegMatrix* ZTSEVGetGroup(const char* group, EventList* list, const SeriesSpan* span, MemoryPool** pool,
                         EventNameNode** members, int32_t* code) {
    int32_t ignored = 0;
    if (code == nullptr) code = &ignored;
    if (group == nullptr) {
        *code = kEvNotFound;
        return nullptr;
    }
    return group_matrix(group, list, span, pool, members, code);
}

RegMatrix* ZTSEVGetRegMatrix(EventNameNode** members, EventList* list, const SeriesSpan* span,
                             MemoryPool** pool, int32_t* code) {
    int32_t ignored = 0;
    if (code == nullptr) code = &ignored;
    *code = 0;
    if (span == nullptr || span->observations < 1) {
        *code = kNoObservations;
        return nullptr;
    }
    MemoryPool* local = nullptr;
    if (!resolve(list, pool, &local, code)) return nullptr;
    const int64_t n = span->observations;
    // An empty member chain returns null with `code` still 0.
    if (members == nullptr || *members == nullptr) return nullptr;
    int64_t count = 0;
    // Members are counted first so the whole matrix can be allocated in one go.
    for (const EventNameNode* m = *members; m != nullptr; m = m->next) ++count;
    // One scratch column is reused for every member.
    double* column = model::allocate_array<double>(*pool, n);
    RegMatrix* matrix = nullptr;
    int64_t j = 0;
    for (const EventNameNode* m = *members; m != nullptr; m = m->next, ++j) {
        model::Name name = model::name_of(m);
        int32_t status = 0;
        EventItem* member = ZTSEVFindEvent(list, name.c_str(), &status);
        if (member == nullptr) {
            *code = status != 0 ? status : kEvNotFound;
            break;
        }
        if (member->event_class == kEvClassComplex || member->event_class == kEvClassPredefComp) {
            *code = kIsGroup;
            break;
        }
        if (!has_own_column(member->event_class)) {
            *code = kWrongClass;
            break;
        }
        // Refilled with missing values before each member, so every ZTSEVMakeDummy call starts
        // from the same column.
        fill(column, n, missing());
        const int32_t made = ZTSEVMakeDummy(list, member, span, &column, *pool);
        if (made != 0) {
            *code = made;
            break;
        }
        // The matrix is made only at the first good column, and the loop stops at the first
        // failure. If the first member fails, the result is null with the code. If the third of
        // three members is undefined, the result holds two columns, columns_filled is 2, and the
        // code is nonzero.
        if (matrix == nullptr) {
            matrix = model::allocate_array<RegMatrix>(*pool, 1);
            matrix->values = model::allocate_array<double>(*pool, count * n);
            matrix->all_zero = model::allocate_array<int32_t>(*pool, count);
            matrix->constant = model::allocate_array<int32_t>(*pool, count);
            matrix->observations = n;
            matrix->pool = *pool;
        }
        // Column j fills values[j*n] to values[j*n + n - 1]. With n = 100, column 2 starts at
        // offset 200.
        std::memcpy(matrix->values + j * n, column, static_cast<size_t>(n) * sizeof(double));
        DummyInfo info{};
        summarize(column, n, &info);
        matrix->all_zero[j] = info.all_zero;
        matrix->constant[j] = info.constant;
        matrix->columns_filled += 1;
    }
    // The matrix keeps its own copies, so the scratch column can go.
    model::release(*pool, column);
    return matrix;
}

int32_t ZTSEVDummyInfo(DummyInfo* info) {
    if (info == nullptr) return kNoObservations;
    // These defaults are set even when the function returns kNoObservations.
    info->all_zero = 1;
    info->constant = 1;
    info->largest_magnitude = 0;
    info->smallest_nonzero_magnitude = 0;
    if (info->count < 1 || info->values == nullptr) return kNoObservations;
    const double* v = info->values;
    double lo = v[0], hi = v[0], smallest = std::fabs(v[0]);
    for (int64_t i = 0; i < info->count; ++i) {
        lo = v[i] < lo ? v[i] : lo;
        hi = v[i] > hi ? v[i] : hi;
        const double m = std::fabs(v[i]);
        // `smallest` starts at |v[0]|, which may be 0; the first nonzero magnitude then replaces
        // it. For {0, -3, 2}: lo is -3, hi is 2, largest is 3, and smallest goes 0, 3, 2.
        if (m != 0 && (smallest == 0 || m < smallest)) smallest = m;
    }
    info->all_zero = lo == 0 && hi == 0;
    info->constant = lo == hi;
    info->largest_magnitude = std::fmax(std::fabs(lo), std::fabs(hi));
    info->smallest_nonzero_magnitude = smallest;
    return 0;
}

DummyInfo* ZTSEVGetDummy(const char* name, EventList* list, const SeriesSpan* span, MemoryPool** pool,
                         int32_t* code) {
    int32_t ignored = 0;
    if (code == nullptr) code = &ignored;
    *code = 0;
    MemoryPool* local = nullptr;
    if (!resolve(list, pool, &local, code)) return nullptr;
    if (name == nullptr) {
        *code = kEvNotFound;
        return nullptr;
    }
    int32_t status = 0;
    EventItem* item = ZTSEVFindEvent(list, name, &status);
    // A name that is not an event is tried as a keyword in the companion list.
    if (item == nullptr) item = ZTSEVFindKeyword(list, list->companion, name, name, &status);
    if (item == nullptr) {
        *code = kEvNotFound;
        return nullptr;
    }
    if (item->event_class == kEvClassComplex || item->event_class == kEvClassPredefComp) {
        *code = kIsGroup;
        return nullptr;
    }
    if (!has_own_column(item->event_class)) {
        *code = kWrongClass;
        return nullptr;
    }
    double* column = nullptr;
    // The column starts null; on failure, whatever it holds is released.
    const int32_t made = ZTSEVMakeDummy(list, item, span, &column, *pool);
    if (made != 0) {
        model::release(*pool, column);
        *code = made;
        return nullptr;
    }
    auto* info = model::allocate_array<DummyInfo>(*pool, 1);
    // The pool is recorded so ZTSEVDeleteDummy can free the column and the info with it.
    info->pool = *pool;
    summarize(column, span->observations, info);
    return info;
}

DummyInfo* ZTSEVGetOutlier(int32_t type, int32_t date_kind, char* name, EventList* list,
                           const SeriesSpan* span, MemoryPool** pool, double date, int32_t* code) {
    int32_t ignored = 0;
    if (code == nullptr) code = &ignored;
    if (type != 1 && type != 2) {
        *code = kBadType;
        return nullptr;
    }
    if (name == nullptr || list == nullptr) {
        *code = name == nullptr ? int32_t{kBadType} : int32_t{kEvNoList};
        return nullptr;
    }
    // The dummy's name is written into the caller's `name` buffer and then looked up like any
    // other dummy.
    const int32_t written = model::outlier_name(type, date_kind, date, name);
    if (written != 0) {
        *code = written;
        return nullptr;
    }
    DummyInfo* info = ZTSEVGetDummy(name, list, span, pool, code);
    // The info is returned only when `code` is 0.
    return *code == 0 ? info : nullptr;
}

int32_t ZTSEVDeleteDummy(DummyInfo* info) {
    if (info == nullptr) return 0;
    // The column is freed before the struct that holds its pointer, both from the recorded pool.
    if (info->values != nullptr) vmfree_handler(info->pool, info->values, -1, 4);
    vmfree_handler(info->pool, info, -1, 4);
    return 0;
}

int32_t ZTSEVDeleteRegmatrix(RegMatrix* matrix) {
    if (matrix == nullptr) return 0;
    // The values are freed first, then the matrix, both from matrix->pool.
    if (matrix->values != nullptr) vmfree_handler(matrix->pool, matrix->values, -1, 4);
    vmfree_handler(matrix->pool, matrix, -1, 4);
    return 0;
}

}  // extern "C"
