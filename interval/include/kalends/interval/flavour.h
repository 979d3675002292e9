// What differs between the two builds of the interval algorithms.
//
// Every interval algorithm is written once as a template over a flavour F and
// instantiated for HostFlavour here; the kernel build instantiates the same
// templates with its own flavour. A flavour supplies:
//   Char                  character type of names (char / char32_t)
//   Descriptor            interval record (same field names as IntervalDescriptor)
//   kTrace                whether internal inconsistencies go to the debug trace
//   mdy(m, d, y)          date from month, day, year; missing when invalid
//   split(date, &m,&d,&y) month, day, year of a date; nonzero when it cannot
//   year_cutoff()         the two-digit-year cutoff (1926 when unavailable)
//   trace(fmt, ...)       debug trace line (no effect on results)
//   is_letter(c), is_digit(c)              character classes for name parsing
//   upper_copy(src, dst, n)                upper-case copy of a name (translate table 2)
//   Extended              extended record (IntervalDescriptor `interval` first, `custom_table`)
//   custom_name(name, n)  65 when a custom interval is registered under the name, else 0 or < 0
//   custom_prove(d)       loads d's custom table once and releases it: 0, or a logged status < 0
//   custom_format(x, name, len, w1, w2)    BEGIN format of a custom interval: 0 or -1
//   custom_release(x)     drops the table reference x holds, if any
//   format_row_text(row, n, out, room)     a catalogue name as session text; its length
//   intck(d, a, b)        number of intervals from a to b
//   mdy_real, month_of, upper, same_name, to_whole, NameBook, OutlierReader,
//   kHolidayYearExpands, kDatekeyNameRoom: the holidays and datekey names
//   (events/include/kalends/events/holidays.h, datekey_names.h)
#pragma once

#include <cstdint>
#include <utility>

#include "kalends/calendar_limits.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/interval_types.h"
#include "kalends/shell.h"

namespace kalends::interval {

struct HostFlavour {
    using Char = char;
    using Descriptor = IntervalDescriptor;
    static constexpr bool kTrace = true;

    static double mdy(int32_t m, int32_t d, int32_t y) { return ziddmdy(m, d, y); }
    static int32_t split(double date, int32_t* m, int32_t* d, int32_t* y) {
        return zidmdyd(m, d, y, date);
    }
    static int32_t year_cutoff() {
        double value = 0;
        int32_t extra = 0;
        if (static_cast<int32_t>(xyrn6gf(4443, 0, &value, &extra, task_handle())) < 0) return kDefaultYearCutoff;
        int32_t c = trunc32(value);
        return c == std::numeric_limits<int32_t>::min() ? kDefaultYearCutoff : c;
    }
    template <class... A>
    static void trace(const char* fmt, A... args) {
        xebug(fmt, args...);
    }
    static bool is_letter(Char c) {
        return (v_global_gcb_anchor->char_class[static_cast<uint8_t>(c)] &
                (kClassLetterUpper | kClassLetterLower)) != 0;
    }
    static bool is_digit(Char c) {
        return (v_global_gcb_anchor->char_class[static_cast<uint8_t>(c)] & kClassDigit) != 0;
    }

    // ---- Interval arithmetic ----
    // Weekday of a date, 1 Sunday .. 7 Saturday; year of a date; seconds since
    // midnight of a datetime.
    static double weekday_of(double date) { return zwekday(date); }
    static double year_of(double date) { return zyear(date); }
    static double time_of_day(double datetime) { return ztimprt(datetime); }
    // Custom intervals: BEGIN (or END) of the interval n from the one holding
    // start, and the count from a to b; any table reference the layer loads is
    // released before these return.
    static double custom_step(const Descriptor& d, double start, double n, bool end);
    static double custom_count(const Descriptor& d, double a, double b);
    // Default shift interval of d into *out; 2 (out cleared) when there is none.
    static int32_t shift_interval(const Descriptor& d, Descriptor* out);
    static void upper_copy(const Char* src, Char* dst, int32_t n) { wztxxlt(2, src, dst, n); }

    using Extended = ExtendedIntervalDescriptor;
    static int32_t custom_name(const Char* name, int32_t n) { return getcustomname(name, n); }
    static int32_t custom_prove(const Descriptor& d) {
        CustomIntervalTable* table = nullptr;
        int32_t status = zcustLoad(&d, &table);
        if (status < 0) {
            xprrlog(0, static_cast<uint32_t>(status));
            return status;
        }
        zcintcReleaseRef(table);
        return 0;
    }
    static int32_t custom_format(Extended* x, Char* name, int16_t* length, int16_t* w1, int16_t* w2) {
        return customINTFMT(x, name, length, w1, w2);
    }
    static void custom_release(Extended* x) {
        if (x->custom_table != nullptr) {
            zcintcReleaseRef(x->custom_table);
            x->custom_table = nullptr;
        }
    }
    // Defined in interval/src/formats.cpp.
    static int32_t format_row_text(const char* row, int32_t n, Char* out, int32_t room);
    static double intck(const Descriptor* d, double a, double b);

    // ---- Predefined holidays and datekey names (events/) ----
    // A holiday year goes through the year check (two-digit years expand).
    static constexpr bool kHolidayYearExpands = true;
    // Longest datekey name the recognisers read.
    static constexpr int32_t kDatekeyNameRoom = 32;
    // Date from month, day, year given as numbers (each truncated); month of a date.
    static double mdy_real(double m, double d, double y) { return zmdy(m, d, y); }
    static double month_of(double date) { return zmonth(date); }
    static void upper(Char* text, int32_t n) { wzstrup(text, n); }
    // Equal lengths and equal texts but for case.
    static bool same_name(const Char* a, int32_t la, const Char* b, int32_t lb) {
        return la == lb && la >= 0 && (la == 0 || wzbcup(a, b, la) == 0);
    }
    // A whole number from text; false when the text is none.
    static bool to_whole(const Char* text, int32_t n, int64_t* value);
    // Holiday and season names; the informats that read outlier names.
    // Defined in events/src/host_events.h.
    struct NameBook;
    struct OutlierReader;
};

}  // namespace kalends::interval
