// The custom-interval index model over one loaded table: row access,
// interval lookups, stepping, counting, seasons, bounds and the raw lookup.
// Both builds (host and kernel) get their table their own way and answer
// through these routines; a view without a table fails every lookup.
#pragma once

#include <cstdint>

#include "kalends/custom_abi.h"
#include "kalends/shell.h"

namespace kalends::interval::custom {

// The ordinary missing value, known when compiling.
constexpr double kMissing = __builtin_bit_cast(double, kMissingBits);

// BEGIN, END and SEASON of one row or interval (missing when unknown).
struct Bounds {
    double begin = kMissing, end = kMissing, season = kMissing;
    // Copies the three values to the outputs that are given.
    void put(double* b, double* e, double* s) const {
        if (b != nullptr) *b = begin;
        if (e != nullptr) *e = end;
        if (s != nullptr) *s = season;
    }
};

// A table with the multiplier and shift that group its rows. sorted: the
// rows are known to be in order (see rows_sorted), so lookups may bisect.
struct View {
    const CustomIntervalTable* table = nullptr;
    int32_t multiplier = 1;
    int32_t shift = 0;
    bool sorted = false;
};

// Whether every BEGIN (and END) is present and the rows follow one another:
// BEGIN increasing without END; BEGIN <= END < next BEGIN with END.
bool rows_sorted(const CustomIntervalTable* table);

// Interval k's bounds (k truncated; .L the interval of the last row): 0 or -1.
int32_t get_index(const View& v, Bounds* out, double k);
// Row r's bounds (r truncated; .L the last row): 0 or -1.
int32_t get_obs(const View& v, Bounds* out, double r);
// The interval holding x (or .F, .M, .L): 0 with its index, or -1.
int32_t find_index(const View& v, double* index, Bounds* out, double x);
// The interval n intervals from the one holding x (.F, .M, .L, .I accepted): 0 or -1.
int32_t step(const View& v, double x, double n, Bounds* out);
// Index of b's interval minus a's; missing on failure.
double count(const View& v, double a, double b);
// Largest SEASON; missing without SEASON, with a multiplier above 1 or a bad shift.
double seasons(const View& v);
// First (mode <= 0) and last (mode >= 0) bounds with their rows and columns
// (66 BEGIN, 69 END); every output may be null: 0 or -1.
int32_t range(const View& v, int32_t mode, double* first, int64_t* first_row, int32_t* first_source,
              double* last, int64_t* last_row, int32_t* last_source);
// The raw row holding x, or .B/.A/.H; missing on failure.
double find_raw(const View& v, int64_t* raw, double* begin, double* end, double x);
// "DATE" (widths 9, 7) or "DATETIME" (16, 16) by the table's bounds: 0 or -1.
int32_t bounds_format(const View& v, const char** name, int16_t* length, int16_t* width, int16_t* second_width);

// Units of a custom interval whose BEGIN format gives none: 's' when a bound
// is a datetime by the rule of bounds_format, else 'd'.
char units_by_bounds(const View& v);

// The time-ID check of zintctid (Precise: zintctidL) over a view, after its
// presets: count < 1 gives 0x8000; no time IDs, or an interval that is not
// custom, -1. The other arguments as zintctid takes them.
template <bool Precise>
int32_t check_time_ids(const View& v, bool custom, double base, double* time_ids, int64_t count, void* allocator,
                       const char* alignment, int64_t error_limit, int64_t* absolute, int64_t* relative,
                       int32_t* order_flags, int32_t* bound_flags, int32_t* statuses, int64_t* count_after,
                       int64_t* count_before, double* first, double* last);

}  // namespace kalends::interval::custom
