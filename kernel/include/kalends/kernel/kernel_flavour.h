// KernelFlavour: the kernel build of the interval, holiday and datekey-name
// algorithms, composed of one policy per concern (see
// kalends/interval/policies.h for the contract): 4-byte characters, the wide
// descriptor, the kernel's own calendar primitives and year cutoff, the
// kernel's character classes and case, no trace. Out-of-line members are in
// kernel/src/kernel_flavour.cpp.
#pragma once

#include <cstdint>

#include "kalends/events/policies/names.h"
#include "kalends/interval/policies.h"
#include "kalends/kernel.h"
#include "kalends/kernel_interval.h"
#include "kalends/shell.h"

namespace kalends::kernel {

// The two-digit-year cutoff: the named value QV_NAME_YEARCUTOFF, asked anew on
// every call; kDefaultYearCutoff when the kernel has none.
int32_t year_cutoff();

// Journal status numbers of the holiday and interval texts.
constexpr uint32_t kHolidayJournalBase = 0x857FC000u;

// Calendar: the kernel's own primitives.
struct KernelCalendar {
    static double mdy(int32_t m, int32_t d, int32_t y) { return qvziddmdy(m, d, y); }
    static double mdy_real(double m, double d, double y) { return qvzmdy(m, d, y); }
    static int32_t split(double date, int32_t* m, int32_t* d, int32_t* y) { return qvzidmdyd(m, d, y, date); }
    static double weekday_of(double date) { return zwekday(date); }
    static double year_of(double date);
    static double month_of(double date) { return qvzmonth(date); }
    static double time_of_day(double datetime) { return ztimprt(datetime); }
    static int32_t year_cutoff() { return kernel::year_cutoff(); }
};

// Text: 4-byte characters with the kernel's Unicode classes and case.
struct KernelText {
    using Char = char32_t;
    // Multiplier and shift digits must be 0 to 9 even where other characters
    // are digits: any other digit is a syntax error.
    static constexpr bool kAsciiNumberDigits = true;

    static bool is_letter(Char c) { return qvnlsisalpha(static_cast<int32_t>(c)) != 0; }
    static bool is_digit(Char c) { return qvnlsisdigit(static_cast<int32_t>(c)) != 0; }
    static void upper_copy(const Char* src, Char* dst, int32_t n);
    static void upper(Char* text, int32_t n);
    static bool same_name(const Char* a, int32_t la, const Char* b, int32_t lb);
    // A whole number from text through the kernel's number converter.
    static bool to_whole(const Char* text, int32_t n, int64_t* value);
    static int32_t format_row_text(const char* row, int32_t n, Char* out, int32_t room);
};

// The copy of a descriptor the custom format routine works on.
struct WideExtended {
    WideIntervalDescriptor interval;
};

// Custom intervals: the kernel's custom-interval manager, on the wide
// descriptor, which keeps the table it was parsed with (its holder drops it).
struct KernelCustomIntervals {
    using Descriptor = WideIntervalDescriptor;
    using Extended = WideExtended;
    // A custom interval always asks its table for its format, whatever its units.
    static constexpr bool kCustomFormatFirst = true;

    // The table and manager of a custom record about to be parsed over: the
    // managers are asked for the name, and the table's reference is dropped
    // when the parse ends (the record then holds its own).
    class CustomMemo {
    public:
        explicit CustomMemo(const Descriptor& d);
        ~CustomMemo();
        CustomMemo(const CustomMemo&) = delete;
        CustomMemo& operator=(const CustomMemo&) = delete;
        CustomIntervalTable* table() const { return table_; }
        CustomIntervalManager* manager() const { return manager_; }

    private:
        CustomIntervalTable* table_ = nullptr;
        CustomIntervalManager* manager_ = nullptr;
    };
    // Asks the remembered table's manager, then the remembered manager; the
    // one that knows the name is kept in the record. No manager: 0.
    static int32_t custom_name(CustomMemo& memo, const char32_t* name, int32_t n, Descriptor* out);
    // Loads the table from the manager's cache and keeps it in the record
    // with its BEGIN format: 0, or 103 when no table can be had.
    static int32_t custom_prove(CustomMemo& memo, Descriptor* out);
    static int32_t custom_format(Extended* x, char32_t* name, int16_t* length, int16_t* w1, int16_t* w2) {
        return qvcustomINTFMT(&x->interval, name, length, w1, w2);
    }
    // The copy shares the caller's table reference: nothing to release.
    static void custom_release(Extended*) {}
    static double custom_step(const Descriptor& d, double start, double n, bool end);
    static double custom_count(const Descriptor& d, double a, double b);
};

// Entries: the kernel's own routines (qvzintck2 and the kernel zintshft).
struct KernelEntries {
    static double intck(const WideIntervalDescriptor* d, double a, double b) { return qvzintck2(d, a, b); }
    static int32_t shift_interval(const WideIntervalDescriptor& d, WideIntervalDescriptor* out);
};

// Names: the kernel journal "HOLIDAYJnl" and the kernel's format extension.
struct KernelNames {
    // Holiday years are used as given (kFirstYear..kLastYear), not expanded.
    static constexpr bool kHolidayYearExpands = false;
    // Outlier names may be up to 255 characters long.
    static constexpr int32_t kDatekeyNameRoom = 255;

    // Holiday names from the kernel journal "HOLIDAYJnl", open while the book lives.
    class NameBook {
    public:
        NameBook();
        ~NameBook();
        NameBook(const NameBook&) = delete;
        NameBook& operator=(const NameBook&) = delete;
        bool ok() const { return journal_ != nullptr; }
        // The text of holiday code 20..44 as the journal holds it (at most
        // room characters): its length, or -1 when there is none.
        int32_t holiday(int32_t code, char32_t* out, int32_t room) const;
        // The journal text of season k of an intInfo row (k 0: the interval's name), as holiday().
        int32_t season(int32_t row, int32_t k, char32_t* out, int32_t room) const;
        // The text of any status number of the journal, as holiday().
        int32_t text(uint32_t status, char32_t* out, int32_t room) const;

    private:
        MessageJournal* journal_ = nullptr;
    };

    // Reads the parts of outlier names: whole numbers through the number
    // converter, dates and datetimes with the informats of the format
    // extension "qvefmt" for the locale "en_US", both held while the reader lives.
    class OutlierReader {
    public:
        OutlierReader();
        ~OutlierReader();
        OutlierReader(const OutlierReader&) = delete;
        OutlierReader& operator=(const OutlierReader&) = delete;
        bool ok() const { return extension_ != nullptr && locale_ != nullptr; }
        // 0 with *value read (missing when the text does not read), or a
        // nonzero status with *value missing.
        int32_t read(events::detail::Read kind, const char32_t* text, int32_t n, double* value) const;

    private:
        KernelExtension* extension_ = nullptr;
        KernelLocale* locale_ = nullptr;
    };
};

struct KernelFlavour : KernelCalendar,
                       interval::policies::NoTrace,
                       KernelText,
                       KernelCustomIntervals,
                       KernelEntries,
                       KernelNames {};

static_assert(events::EventFlavour<KernelFlavour>);

}  // namespace kalends::kernel
