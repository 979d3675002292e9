// Custom-interval lookups of the host build: the table comes from the
// task's manager (loaded into the descriptor) or, failing that, from the
// data set; the index model answers over it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "custom_internal.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/interval/custom_model.h"
#include "kalends/shell.h"

namespace kalends::interval::custom {

// Fills the view from the first source that answers: a table this task found before for the same
// name, multiplier and shift; then a table loaded into the descriptor; then, if fallback is set,
// rows read from the data set. A null descriptor leaves the view with no table.
HostTable::HostTable(ExtendedIntervalDescriptor* d, bool fallback) {
    if (d == nullptr) return;
    view_.multiplier = d->interval.multiplier;
    view_.shift = d->interval.shift;
    Registry* registry = nullptr;
    if (d->custom_table == nullptr) {
        // A table found before for the same name, multiplier and shift.
        if (kept_view(d->interval, &view_)) return;
        const int32_t status = load(&d->interval, &d->custom_table, &registry);
        // A refused table returns before the data-set fallback, so rows that failed their checks
        // are not read again here. The view keeps its multiplier and shift but has no table.
        if (status == kStatusTableRefused) return;
        // Other failures are only logged. Control goes on to the fallback below, because
        // custom_table is still null.
        if (status < 0) xprrlog(0, static_cast<uint32_t>(status));
        if (d->custom_table != nullptr)
            keep_lookup(registry, d->interval, d->custom_table, known_sorted(registry, d->custom_table));
    } else if (init(&registry) != 0) {
        registry = nullptr;
    }
    if (d->custom_table != nullptr) {
        view_.table = d->custom_table;
        view_.sorted = known_sorted(registry, d->custom_table);
    } else if (fallback && read_data_set(d->interval)) {
        // Points into own_, so the view is valid only while this object lives. That is why the
        // class cannot be copied.
        view_.table = &own_->table;
        view_.sorted = rows_sorted(&own_->table);
    }
}

// Reads every row through RowCheck. The first unusable row fails the whole read, and rows with a
// missing BEGIN are left out. On success it sets the view's multiplier and shift from the matched
// INTERVALDS entry: 1 and 0 for an entry whose name is the whole name, else the descriptor's own
// values.
bool HostTable::read_data_set(const IntervalDescriptor& d) {
    IntervalDsEntry e;
    int32_t m = -1, s = -1;
    getCustomIntervalDSRef(&e, &d, &m, &s);
    DataSet data;
    // An entry with no member means no INTERVALDS entry matched the name.
    if (e.member_length <= 0 || data.open_entry(d) != 0) return false;
    try {
        auto own = std::make_unique<OwnRows>();
        RowCheck check(std::string_view(e.libref, static_cast<std::size_t>(e.libref_length)),
                       std::string_view(e.member, static_cast<std::size_t>(e.member_length)), data.begin_attributes);
        int32_t status = 0;
        while ((status = data.next()) == 0) {
            // Keeps the row count within int32_t, so the cast below cannot overflow.
            if (own->begin.size() >= 0x7FFFFFFF) return false;
            if (!check.usable(data.slots[0], data.has_end ? &data.slots[1] : nullptr, data.has_season ? &data.slots[2] : nullptr))
                return false;
            if (is_missing(data.slots[0])) continue;
            own->begin.push_back(data.slots[0]);
            if (data.has_end) own->end.push_back(data.slots[1]);
            if (data.has_season) own->season.push_back(data.slots[2]);
        }
        // next() gives a positive value at the end and a negative one on failure. Only a failure
        // drops the rows read so far.
        if (status < 0) return false;
        own->table.rows = static_cast<int32_t>(own->begin.size());
        // The pointers are taken only after the last push_back, so no later reallocation can leave
        // them dangling.
        own->table.begin = own->begin.data();
        own->table.end = data.has_end ? own->end.data() : nullptr;
        own->table.season = data.has_season ? own->season.data() : nullptr;
        // own_ is set only once every row has been read, so a failed read leaves nothing behind.
        own_ = std::move(own);
    } catch (const std::bad_alloc&) {
        return false;
    }
    view_.multiplier = m;
    view_.shift = s;
    return true;
}

}  // namespace kalends::interval::custom

using namespace kalends;
using namespace kalends::interval::custom;

extern "C" {

// Each entry point builds a HostTable for that one call. A borrowed table or the rows read from
// the data set live only until it returns, and Bounds::put copies the answer out first.
int32_t getIndexC(ExtendedIntervalDescriptor* d, double* begin, double* end, double* season, double k) {
    Bounds b;
    const HostTable t(d);
    const int32_t r = get_index(t.view(), &b, k);
    b.put(begin, end, season);
    return r;
}

int32_t findIndexC(ExtendedIntervalDescriptor* d, double* index, double* begin, double* end, double* season,
                   double x) {
    Bounds b;
    // The index starts as missing, so the caller gets missing whenever find_index leaves i unset.
    double i = missing();
    const HostTable t(d);
    const int32_t r = find_index(t.view(), &i, &b, x);
    if (index != nullptr) *index = i;
    b.put(begin, end, season);
    return r;
}

int32_t customGetObsC(ExtendedIntervalDescriptor* d, double* begin, double* end, double* season, void*, double r) {
    Bounds b;
    const HostTable t(d);
    const int32_t result = get_obs(t.view(), &b, r);
    b.put(begin, end, season);
    return result;
}

int32_t customRangeD(ExtendedIntervalDescriptor* d, int32_t mode, double* first, int64_t* first_row,
                     int32_t* first_source, double* last, int64_t* last_row, int32_t* last_source, void*) {
    // The range and raw-index queries pass fallback as false, so they answer only from a table the
    // manager has, never from rows read here.
    const HostTable t(d, false);
    return range(t.view(), mode, first, first_row, first_source, last, last_row, last_source);
}

int32_t customRange(ExtendedIntervalDescriptor* d, int32_t mode, double* first, double* last, void*) {
    const HostTable t(d, false);
    return range(t.view(), mode, first, nullptr, nullptr, last, nullptr, nullptr);
}

double customINTNX(ExtendedIntervalDescriptor* d, double start, double n) {
    Bounds b;
    const HostTable t(d);
    // On success this gives the begin of the interval n steps from start. The two functions below
    // give the end and the season of the same step, and each gives missing on failure.
    return step(t.view(), start, n, &b) == 0 ? b.begin : missing();
}
double customINTNXE(ExtendedIntervalDescriptor* d, double start, double n) {
    Bounds b;
    const HostTable t(d);
    return step(t.view(), start, n, &b) == 0 ? b.end : missing();
}
double customINTINDEX(ExtendedIntervalDescriptor* d, double start, double n) {
    Bounds b;
    const HostTable t(d);
    return step(t.view(), start, n, &b) == 0 ? b.season : missing();
}

void customINTNXBES(ExtendedIntervalDescriptor* d, double* begin, double* end, double* season, double value) {
    Bounds b;
    const HostTable t(d);
    // Steps -1 from value. On failure every output is reset to the default Bounds, not left partly
    // filled.
    if (step(t.view(), value, -1, &b) != 0) b = Bounds{};
    b.put(begin, end, season);
}

double customINTCK(ExtendedIntervalDescriptor* d, double a, double b) {
    const HostTable t(d);
    return count(t.view(), a, b);
}

double customINTSEAS(ExtendedIntervalDescriptor* d) {
    const HostTable t(d);
    return seasons(t.view());
}

double customFindRawIndexC(ExtendedIntervalDescriptor* d, int64_t* raw, double* begin, double* end, void*,
                           double v) {
    const HostTable t(d, false);
    return find_raw(t.view(), raw, begin, end, v);
}

int32_t customINTFMT(ExtendedIntervalDescriptor* d, char* name, int16_t* name_length, int16_t* width,
                     int16_t* second_width) {
    // dummy stands in for any output the caller passed as null, so every write below needs no null
    // check.
    int16_t dummy = 0;
    if (name_length == nullptr) name_length = &dummy;
    int16_t* w1 = width != nullptr ? width : &dummy;
    int16_t* w2 = second_width != nullptr ? second_width : &dummy;
    *name_length = *w1 = *w2 = 0;
    if (d == nullptr) return -1;
    DataSet data;
    if (data.open_entry(d->interval) != 0) return -1;
    auto put = [&](std::string_view text, int16_t a, int16_t b) {
        // The name is capped at 32 characters and is not NUL-terminated. Callers must use
        // name_length.
        const auto n = static_cast<int16_t>(std::min<std::size_t>(text.size(), 32));
        if (name != nullptr) std::memcpy(name, text.data(), static_cast<std::size_t>(n));
        *name_length = n;
        *w1 = a;
        *w2 = b;
    };
    const VariableAttributes& a = data.begin_attributes;
    if (a.format_length > 0) {
        const std::string_view format(a.format, static_cast<std::size_t>(std::min<int16_t>(a.format_length, 32)));
        int16_t w = a.format_width, v = a.format_width;
        // A width of 0 means the attributes give none, so one is asked of xfrname. Both widths are
        // then read as 16-bit values at byte offsets 2 and 4 of its result. If the call fails, the
        // zero width stays.
        if (w == 0) {
            unsigned char info[64] = {};
            void* handle = nullptr;
            if (xfrname(task_handle(), format.data(), static_cast<int64_t>(format.size()), 70, info, &handle) == 0) {
                std::memcpy(&w, info + 2, 2);
                std::memcpy(&v, info + 4, 2);
            }
        }
        put(format, w, v);
        return 0;
    }
    // BEGIN has no format, so the format is taken from the table's bounds. fallback is false, so a
    // descriptor with no manager table gives -1.
    const HostTable t(d, false);
    const char* text = nullptr;
    int16_t length = 0, w = 0, v = 0;
    if (bounds_format(t.view(), &text, &length, &w, &v) != 0) return -1;
    put(std::string_view(text, static_cast<std::size_t>(length)), w, v);
    return 0;
}

}  // extern "C"
