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
//   is_letter(c), is_digit(c), upper(c)   character classes for name parsing
#pragma once

#include <cstdint>
#include <utility>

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
        if (static_cast<int32_t>(xyrn6gf(4443, 0, &value, &extra, task_handle())) < 0) return 1926;
        int32_t c = trunc32(value);
        return c == std::numeric_limits<int32_t>::min() ? 1926 : c;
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
};

}  // namespace kalends::interval
