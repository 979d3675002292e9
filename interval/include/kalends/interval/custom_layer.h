// The custom-interval layer: the entry points the interval routines call for
// interval code 65. Names are registered through the INTERVALDS option; their
// tables come from the kernel's custom-interval manager ("qvecintc").
#pragma once

#include <cstdint>

#include "kalends/abi.h"
#include "kalends/custom_abi.h"
#include "kalends/interval_types.h"

// The status of a table whose rows were refused when it loaded (the reason
// is logged then; callers log nothing more).
constexpr int32_t kCustomTableRefused = static_cast<int32_t>(0x8001C80Cu);

extern "C" {

// One parsed INTERVALDS entry (texts blank padded).
struct IntervalDsEntry {
    int16_t name_length;
    char name[32];
    int16_t libref_length;
    char libref[32];
    int16_t member_length;
    char member[32];
};

struct CustomIntervalRegistry;

// The task's registry (slot "_ZQVECINTC_"), created on first use: 0 or a status.
KALENDS_EXPORT int32_t zcintcInit(CustomIntervalRegistry** registry);
// Clean-up of the registry's tracked resource.
KALENDS_EXPORT void CleanMGR(TaskHandle* task, int32_t id);
// Next entry of an INTERVALDS text: 0 (cursor behind it) or 1 (cursor null).
KALENDS_EXPORT int32_t parseIntervalDS(const char* text, IntervalDsEntry* entry, const char** cursor);
// At most *count entries of the option; *count becomes the number parsed.
KALENDS_EXPORT void parseIntervalOptions(IntervalDsEntry* entries, int32_t* count);
// The entry of a custom interval descriptor with its multiplier and shift
// (-1 and a blank entry when none matches). The descriptor is not changed.
KALENDS_EXPORT IntervalDsEntry* getCustomIntervalDSRef(IntervalDsEntry* out, const IntervalDescriptor* d,
                                                      int32_t* multiplier, int32_t* shift);
// Row reader handed to the manager's loadTable.
KALENDS_EXPORT int32_t loadCustom(void* reader, const CustomTableLoadRequest* request,
                                  CustomIntervalTable* table);

// Index model: interval k's BEGIN, END, SEASON; the interval holding x.
KALENDS_EXPORT int32_t getIndexC(ExtendedIntervalDescriptor* d, double* begin, double* end, double* season,
                                 double k);
KALENDS_EXPORT int32_t findIndexC(ExtendedIntervalDescriptor* d, double* index, double* begin, double* end,
                                  double* season, double x);
// Row r (or .L) of the table: 0 or -1.
KALENDS_EXPORT int32_t customGetObsC(ExtendedIntervalDescriptor* d, double* begin, double* end,
                                     double* season, void* row_context, double r);
// First and last bounds of the table: 0 or -1.
KALENDS_EXPORT int32_t customRange(ExtendedIntervalDescriptor* d, int32_t mode, double* first, double* last,
                                   void* row_context);
KALENDS_EXPORT int32_t customRangeD(ExtendedIntervalDescriptor* d, int32_t mode, double* first,
                                    int64_t* first_row, int32_t* first_source, double* last,
                                    int64_t* last_row, int32_t* last_source, void* row_context);

// 65 when the name (session text) is a registered custom interval, 0 when not,
// a negative status when the registry cannot be had.
KALENDS_EXPORT int32_t getcustomname(const char* name, int32_t length);

// Loads (or finds cached) the table of d's custom interval: 0 with a new
// reference in *table (null when the name has no registered entry), or a
// status word with bit 31 set.
KALENDS_EXPORT int32_t zcustLoad(const IntervalDescriptor* d, CustomIntervalTable** table);
// Drops one reference to a table; null is ignored.
KALENDS_EXPORT void zcintcReleaseRef(CustomIntervalTable* table);

// Format of a custom interval's BEGIN values (name cut to 32 characters): 0 or -1.
KALENDS_EXPORT int32_t customINTFMT(ExtendedIntervalDescriptor* d, char* name, int16_t* name_length,
                                    int16_t* width, int16_t* second_width);

// Stepping: BEGIN, END and SEASON of the interval n intervals from the one
// holding start; missing on failure.
KALENDS_EXPORT double customINTNX(ExtendedIntervalDescriptor* d, double start, double n);
KALENDS_EXPORT double customINTNXE(ExtendedIntervalDescriptor* d, double start, double n);
KALENDS_EXPORT double customINTINDEX(ExtendedIntervalDescriptor* d, double start, double n);
// BEGIN, END and SEASON of the interval before the one holding value; all missing on failure.
KALENDS_EXPORT void customINTNXBES(ExtendedIntervalDescriptor* d, double* begin, double* end,
                                   double* season, double value);
// Index of b's interval minus index of a's; missing on failure.
KALENDS_EXPORT double customINTCK(ExtendedIntervalDescriptor* d, double a, double b);
// Largest SEASON value; missing when there is none.
KALENDS_EXPORT double customINTSEAS(ExtendedIntervalDescriptor* d);
// Raw row holding value, or .B/.A/.H; missing on failure.
KALENDS_EXPORT double customFindRawIndexC(ExtendedIntervalDescriptor* d, int64_t* raw, double* begin,
                                          double* end, void* row_context, double value);

// What the time-ID mapping hands to the custom-interval check.
struct CustomTimeIdRequest {
    double base;                          // missing: the first usable time ID
    ExtendedIntervalDescriptor interval;  // code 65, no table reference yet
    double* time_ids;                     // aligned in place for "B", "E", "M"
    int64_t count;
    void* allocator;                      // IdAllocator (word 3 allocate, word 4 free) or null
};

// Interval indexes of time IDs in a custom interval: 0, -1 (not custom, no
// array, or a value in no interval), 128 (a missing value), -3 (an index
// beyond 64 bits), 0x8000 (count < 1). Every output may be null.
KALENDS_EXPORT int32_t zintctid(CustomTimeIdRequest* request, const char* alignment, int64_t error_limit,
                                int64_t* absolute, int64_t* relative, int32_t* order_flags,
                                int32_t* bound_flags, int32_t* statuses, int64_t* count_after,
                                int64_t* count_before, double* first, double* last);
// The same, with -4 for an index beyond 2^53 in magnitude.
KALENDS_EXPORT int32_t zintctidL(CustomTimeIdRequest* request, const char* alignment, int64_t error_limit,
                                 int64_t* absolute, int64_t* relative, int32_t* order_flags,
                                 int32_t* bound_flags, int32_t* statuses, int64_t* count_after,
                                 int64_t* count_before, double* first, double* last);

}  // extern "C"

extern "C" {

// Name of the INTERVALDS entry that a custom interval descriptor refers to
// (the interval name without multiplier and shift), copied into out (at most
// room characters, no NUL): its length, or 0 when no entry matches.
KALENDS_EXPORT int32_t customIntervalBaseName(const IntervalDescriptor* d, char* out, int32_t room);

}  // extern "C"
