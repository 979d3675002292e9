// The kernel-flavour calendar and interval library: interval names, default
// formats and the year check over 4-byte characters, the kernel's own
// calendar primitives, interval stepping and counting, week dates, the
// predefined holidays and the datekey name recognisers.
//
// Dates are days from 1 January 1960 in doubles, datetimes seconds from its
// midnight; a value that cannot be given is the ordinary missing value.
// Two-digit years expand through the kernel named value QV_NAME_YEARCUTOFF
// (1926 when the kernel has none).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kalends/abi.h"
#include "kalends/interval_types.h"

extern "C" {

struct CustomIntervalManager;
struct CustomIntervalTable;

// The kernel's interval record: the fields of IntervalDescriptor with a wide
// name, plus the custom interval's table, manager and BEGIN format.
struct WideIntervalDescriptor {
    uint32_t units;                        // 'd', 's', 'o' or 'u'
    uint8_t code;
    int32_t multiplier;
    int32_t shift;                         // 0-based
    uint8_t working_days;                  // WEEKDAY only
    uint8_t weekend[7];                    // WEEKDAY only, Sunday first
    char32_t name[22];                     // as written, NUL padded
    int16_t name_length;                   // 1..21
    CustomIntervalTable* custom_table;     // kept while the record lives
    CustomIntervalManager* custom_manager;
    int16_t format_width;
    int16_t format_name_length;
    char32_t format_name[9];
    uint8_t reserved[8];
};

// ---- Interval names, default formats, the year check ----

// Parses a wide interval name (length < 0: NUL-terminated) into *out; the
// result codes of zintstr.
KALENDS_EXPORT int32_t qvzintstr(const char32_t* name, int32_t length, WideIntervalDescriptor* out);
// Descriptor of a plain interval code (the record is zeroed first); 1 for a
// code without a plain base name.
KALENDS_EXPORT int32_t qvzintic(int32_t code, WideIntervalDescriptor* out);
// Default display format: name (no NUL, at most 32 characters), its length in
// characters, long and short width.
KALENDS_EXPORT int32_t qvzintfmt(const WideIntervalDescriptor* d, char32_t* name, int16_t* name_length,
                                 int16_t* long_width, int16_t* short_width);
KALENDS_EXPORT int32_t qvzintfmm(const WideIntervalDescriptor* d, char32_t* name, int16_t* name_length,
                                 int16_t* long_width, int16_t* short_width, double x);
KALENDS_EXPORT int32_t qvzintfmp(const WideIntervalDescriptor* d, char32_t* name, int16_t* name_length,
                                 int16_t* long_width, int16_t* short_width, double a, double b);
KALENDS_EXPORT int32_t qvzintfmd(const WideIntervalDescriptor* d, char32_t* name, int16_t* name_length,
                                 int16_t* long_width, int16_t* short_width);
// Value 0..9 of a wide decimal digit 0 to 9; -1 for any other character.
KALENDS_EXPORT int32_t qvzdigit(char32_t c);
// Year check: 0 usable, 1 not, 2 missing. Mode 0 rejects two-digit years,
// 1 expands and writes back, others expand without writing back.
KALENDS_EXPORT int32_t qvzyrcheck(double* year, int32_t mode);

// ---- Calendar primitives ----
// Julian values are yyyyddd (year x 1000 + day of the year).

// Checked conversions (doubles): the ordinary missing value on failure.
KALENDS_EXPORT double qvfmtzjulymd(double year, double month, double day);
KALENDS_EXPORT double qvfmtzdatjul(double julian);
// Year, month and day of a Julian value; all three missing on failure. 0.
KALENDS_EXPORT int32_t qvfmtzymdjul(double* year, double* month, double* day, double julian);
KALENDS_EXPORT double qvfmtzjuldat(double date);
KALENDS_EXPORT double qvzmonth(double date);
KALENDS_EXPORT double qvzmdy(double month, double day, double year);

// Integer conversions. A month outside 1..12, a day outside 1..31, a
// negative year or a year outside 1582..20000 after expansion, and dates
// outside the valid range answer missing (dates), -1 (Julian values) or a
// nonzero status (outputs left alone).
KALENDS_EXPORT double qvziddmdy(int32_t month, int32_t day, int32_t year);
KALENDS_EXPORT int32_t qvzidmdyd(int32_t* month, int32_t* day, int32_t* year, double date);
KALENDS_EXPORT int32_t qvzidjymd(int32_t year, int32_t month, int32_t day);
KALENDS_EXPORT double qvziddjul(int32_t julian);
KALENDS_EXPORT int32_t qvzidymdj(int32_t* year, int32_t* month, int32_t* day, int32_t julian);
KALENDS_EXPORT int32_t qvzidjdt(double date);
// 0 valid, 1 missing, 2 outside 1 January 1582 .. 31 December 20000.
KALENDS_EXPORT int32_t qvziddtck(double date);

// ---- Interval arithmetic ----

KALENDS_EXPORT double qvzintnx2(const WideIntervalDescriptor* d, double start, double n);
KALENDS_EXPORT double qvzintck2(const WideIntervalDescriptor* d, double a, double b);
// Date of an ISO week date (weekday 1 Monday).
KALENDS_EXPORT double qvziddywd(int32_t year, int32_t week, int32_t weekday);
// Date of a Sunday-based week-year date (weekday 1 Sunday).
KALENDS_EXPORT double qvziddywds(int32_t year, int32_t week, int32_t weekday);
// Year, week and weekday of a date under scheme U, W or V (see zidywdd).
KALENDS_EXPORT int32_t qvzidywdd(const char32_t* scheme, int32_t flag, double* year, double* week,
                                 double* weekday, double date);
// Retail (445, 454, 544) or ordinary (0) month, day and year of a date.
KALENDS_EXPORT int32_t qvzidmdydf(int32_t* month, int32_t* day, int32_t* year, int32_t pattern,
                                  double date);

// ---- Predefined holidays ----

KALENDS_EXPORT double qvzeaster(double year);
// Date of holiday code 20..44 in a year 1582..20000 as given (no expansion).
KALENDS_EXPORT double qvzholidat(uint32_t code, double year);
// Date of a holiday by name; two-digit years expand.
KALENDS_EXPORT double qvzholiday(const char32_t* name, int32_t length, double year);
// Code 20..44 of a holiday name (the kernel journal's texts, any case), or 0.
KALENDS_EXPORT int32_t qvzholnchk(const char32_t* name, int32_t length);
// Name of a holiday code into buffer (at least 32 characters) with its length:
// 0; -1 when the journal cannot be opened; the journal's answer when it has no text.
KALENDS_EXPORT int32_t qvzholnget(uint32_t code, char32_t* buffer, int64_t* length);
// Date of the n-th weekday (1 Sunday .. 7 Saturday) of a month; n of 5 or more: the last.
KALENDS_EXPORT double qvznwdomon(int32_t weekday, double n, double month, double year);

// ---- Datekey names ----

// N-th weekday code 9000..9419 of a name such as X1W2JANYR, or 0; each
// non-null out-parameter receives its value on success only.
KALENDS_EXPORT int32_t qvznwkdomnchk(const char32_t* name, int32_t length, int32_t* n, int32_t* weekday,
                                     int32_t* month);
// Seasonal code of a name (journal season names, interval text with an
// underscore and a season number), or 0; *interval_code receives the interval's code.
KALENDS_EXPORT int32_t qvzseasnchk(const char32_t* name, int32_t length, int32_t* interval_code);
// Outlier code of a name (up to 255 characters), or 0 with *status 3.
// upper_case 0: the name may be in any case. date, date_kind and duration may be null.
KALENDS_EXPORT int32_t qvzoutlnchk(const char32_t* name, int32_t length, int32_t upper_case, double* date,
                                   int32_t* date_kind, int64_t* duration, int32_t* status);

// ---- Custom intervals ----
// Tables come only from the kernel's custom-interval manager (the
// descriptor's table, its manager, or the named value _QVECINTC_); a table
// that is not cached makes the lookup fail. A routine that loads a table into
// a descriptor leaves it there for the descriptor's holder to release.

// The cached table of d's interval: 0 with a new reference (null when not
// cached or not registered), 0x803FC009 without a manager, or makeKey's or
// findByKey's failure.
KALENDS_EXPORT int32_t qvzcustLoad(WideIntervalDescriptor* d, CustomIntervalTable** table);
// 65 when the manager knows the name, else 0 (always 0 without a manager).
KALENDS_EXPORT int32_t qvgetcustomname(CustomIntervalManager* manager, const char32_t* name, int32_t length);
// BEGIN, END and SEASON of the interval n from the one holding start; missing on failure.
KALENDS_EXPORT double qvcustomINTNX(WideIntervalDescriptor* d, double start, double n);
KALENDS_EXPORT double qvcustomINTNXE(WideIntervalDescriptor* d, double start, double n);
KALENDS_EXPORT double qvcustomINTINDEX(WideIntervalDescriptor* d, double start, double n);
// Index of b's interval minus a's; missing on failure.
KALENDS_EXPORT double qvcustomINTCK(WideIntervalDescriptor* d, double a, double b);
// Largest SEASON (the table loaded into d); missing when there is none.
KALENDS_EXPORT double qvcustomINTSEAS(WideIntervalDescriptor* d);
// BEGIN format of the table (or DATE/DATETIME by its bounds): 0 or -1.
KALENDS_EXPORT int32_t qvcustomINTFMT(WideIntervalDescriptor* d, char32_t* name, int16_t* name_length,
                                      int16_t* width, int16_t* second_width);
// First and last bounds of the table: 0 or -1 (rows and columns 66/69 with D).
KALENDS_EXPORT int32_t qvcustomRange(WideIntervalDescriptor* d, int32_t mode, double* first, double* last,
                                     void* row_context);
KALENDS_EXPORT int32_t qvcustomRangeD(WideIntervalDescriptor* d, int32_t mode, double* first, int64_t* first_row,
                                      int32_t* first_source, double* last, int64_t* last_row,
                                      int32_t* last_source, void* row_context);
// Row r (or .L) of the table: 0 or -1.
KALENDS_EXPORT int32_t qvcustomGetObsC(WideIntervalDescriptor* d, double* begin, double* end, double* season,
                                       void* row_context, double r);
// Raw row holding value, or .B/.A/.H; missing on failure.
KALENDS_EXPORT double qvcustomFindRawIndexC(WideIntervalDescriptor* d, int64_t* raw, double* begin, double* end,
                                            void* row_context, double value);

// What qvzintctid checks: as CustomTimeIdRequest with the wide descriptor.
struct WideCustomTimeIdRequest {
    double base;
    WideIntervalDescriptor interval;
    double* time_ids;
    int64_t count;
    void* allocator;
};
// Interval indexes of time IDs in a custom interval, with the results of zintctid / zintctidL.
KALENDS_EXPORT int32_t qvzintctid(WideCustomTimeIdRequest* request, const char* alignment, int64_t error_limit,
                                  int64_t* absolute, int64_t* relative, int32_t* order_flags, int32_t* bound_flags,
                                  int32_t* statuses, int64_t* count_after, int64_t* count_before, double* first,
                                  double* last);
KALENDS_EXPORT int32_t qvzintctidL(WideCustomTimeIdRequest* request, const char* alignment, int64_t error_limit,
                                   int64_t* absolute, int64_t* relative, int32_t* order_flags,
                                   int32_t* bound_flags, int32_t* statuses, int64_t* count_after,
                                   int64_t* count_before, double* first, double* last);

}  // extern "C"

static_assert(offsetof(WideIntervalDescriptor, code) == 4);
static_assert(offsetof(WideIntervalDescriptor, multiplier) == 8);
static_assert(offsetof(WideIntervalDescriptor, shift) == 12);
static_assert(offsetof(WideIntervalDescriptor, working_days) == 16);
static_assert(offsetof(WideIntervalDescriptor, name) == 24);
static_assert(offsetof(WideIntervalDescriptor, name_length) == 112);
static_assert(offsetof(WideIntervalDescriptor, custom_table) == 120);
static_assert(offsetof(WideIntervalDescriptor, format_width) == 136);
static_assert(offsetof(WideIntervalDescriptor, format_name) == 140);
