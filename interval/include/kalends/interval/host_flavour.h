// HostFlavour: the host build of the interval, holiday and datekey-name
// algorithms, composed of one policy per concern (see policies.h for the
// contract). Out-of-line members are in interval/src/host_flavour.cpp; the
// name book and outlier reader, which need the holiday tables, are in
// events/src/host_events.h.
#pragma once

#include <cstdint>
#include <limits>

#include "kalends/calendar_limits.h"
#include "kalends/interval/custom_layer.h"
#include "kalends/interval/custom_model.h"
#include "kalends/interval/policies.h"
#include "kalends/interval_names.h"
#include "kalends/interval_types.h"
#include "kalends/shell.h"

namespace kalends::interval {

// Calendar: the host's date services.
struct HostCalendar {
    static double mdy(int32_t m, int32_t d, int32_t y) { return ziddmdy(m, d, y); }
    static double mdy_real(double m, double d, double y) { return zmdy(m, d, y); }
    static int32_t split(double date, int32_t* m, int32_t* d, int32_t* y) { return zidmdyd(m, d, y, date); }
    static double weekday_of(double date) { return zwekday(date); }
    static double year_of(double date) { return zyear(date); }
    static double month_of(double date) { return zmonth(date); }
    static double time_of_day(double datetime) { return ztimprt(datetime); }
    // The host option of the cutoff, read anew on every call.
    static int32_t year_cutoff() {
        double value = 0;
        int32_t extra = 0;
        if (static_cast<int32_t>(xyrn6gf(4443, 0, &value, &extra, task_handle())) < 0) return kDefaultYearCutoff;
        int32_t c = trunc32(value);
        return c == std::numeric_limits<int32_t>::min() ? kDefaultYearCutoff : c;
    }
};

// Trace: the host's debug trace.
struct HostTrace {
    static constexpr bool kTrace = true;
    template <class... A>
    static void trace(const char* fmt, A... args) {
        xebug(fmt, args...);
    }
};

// Text: session text (1-byte characters) with the host's character classes
// and translate tables; any character the classes call a digit is one.
struct HostText {
    using Char = char;
    static constexpr bool kAsciiNumberDigits = false;

    static bool is_letter(Char c) {
        return (v_global_gcb_anchor->char_class[static_cast<uint8_t>(c)] &
                (kClassLetterUpper | kClassLetterLower)) != 0;
    }
    static bool is_digit(Char c) {
        return (v_global_gcb_anchor->char_class[static_cast<uint8_t>(c)] & kClassDigit) != 0;
    }
    static void upper_copy(const Char* src, Char* dst, int32_t n) { wztxxlt(2, src, dst, n); }
    static void upper(Char* text, int32_t n) { wzstrup(text, n); }
    static bool same_name(const Char* a, int32_t la, const Char* b, int32_t lb) {
        return la == lb && la >= 0 && (la == 0 || wzbcup(a, b, la) == 0);
    }
    static bool to_whole(const Char* text, int32_t n, int64_t* value);
    static int32_t format_row_text(const char* row, int32_t n, Char* out, int32_t room);
};

// Custom intervals: the interval engine's custom-interval layer, on an
// extended record that holds a table reference of its own.
struct HostCustomIntervals {
    using Descriptor = IntervalDescriptor;
    using Extended = ExtendedIntervalDescriptor;
    static constexpr bool kCustomFormatFirst = false;

    // Names are asked of the task's registry; nothing of the old record counts.
    struct CustomMemo {
        explicit CustomMemo(const Descriptor&) {}
    };
    static int32_t custom_name(CustomMemo&, const char* name, int32_t n, Descriptor*) {
        return getcustomname(name, n);
    }
    // Loads the table once and releases it; a failed load is logged and gives -1.
    static int32_t custom_prove(CustomMemo&, Descriptor* d) {
        CustomIntervalTable* table = nullptr;
        int32_t status = zcustLoad(d, &table);
        if (status < 0) {
            if (status != kCustomTableRefused) xprrlog(0, static_cast<uint32_t>(status));
            return kNameCustomUnusable;
        }
        if (d->units == 0) d->units = custom::units_by_bounds({table, d->multiplier, d->shift, false});
        zcintcReleaseRef(table);
        return 0;
    }
    static int32_t custom_format(Extended* x, char* name, int16_t* length, int16_t* w1, int16_t* w2) {
        return customINTFMT(x, name, length, w1, w2);
    }
    static void custom_release(Extended* x) {
        if (x->custom_table != nullptr) {
            zcintcReleaseRef(x->custom_table);
            x->custom_table = nullptr;
        }
    }
    // Any table reference the layer loads is released before these return.
    static double custom_step(const Descriptor& d, double start, double n, bool end);
    static double custom_count(const Descriptor& d, double a, double b);
};

// Entries: the exported C routines zintck2 and zintshft.
struct HostEntries {
    static double intck(const IntervalDescriptor* d, double a, double b);
    static int32_t shift_interval(const IntervalDescriptor& d, IntervalDescriptor* out);
};

// Seasonality: the custom-interval layer, INTFIT's fitting and INTNEST's nesting.
struct HostSeasonality {
    static double custom_seasons(const IntervalDescriptor& d);
    static int32_t custom_base(const IntervalDescriptor& d, char* out, int32_t room);
    static int32_t fit(char units, double a, double b, IntervalDescriptor* out, int16_t* width, char* name,
                       int16_t* name_length);
    static double nest(const IntervalDescriptor& a, const IntervalDescriptor& b);
};

// Names: the built-in holiday table, catalogue 883 and the host's informats
// (NameBook and OutlierReader are defined in events/src/host_events.h).
struct HostNames {
    static constexpr bool kHolidayYearExpands = true;
    static constexpr int32_t kDatekeyNameRoom = 32;
    struct NameBook;
    struct OutlierReader;
};

struct HostFlavour : HostCalendar,
                     HostTrace,
                     HostText,
                     HostCustomIntervals,
                     HostEntries,
                     HostSeasonality,
                     HostNames {};

static_assert(SeasonalFlavour<HostFlavour>);

}  // namespace kalends::interval
