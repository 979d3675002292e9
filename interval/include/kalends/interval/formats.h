// Default interval formats and the format catalogue, generic over the flavour
// (see policies.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "kalends/interval/policies.h"
#include "kalends/interval/units.h"
#include "kalends/interval_names.h"
#include "kalends/interval_types.h"
#include "kalends/shell.h"

namespace kalends::interval::detail {

// Only kNum, kDate, kTime and kDatetime get a nonzero code from category_code; every other
// category gives 0.
enum class FormatCategory : uint8_t { kNum, kDate, kTime, kDatetime, kChar, kCurr, kBinary, kSmf, kStat };

// The name is stored as host text and goes through F::format_row_text before zfmttype compares it
// with a caller's name.
struct FormatRow {
    std::string_view name;
    FormatCategory category;
};

// The format catalogue: every format and informat name the host knows, with
// its category, sorted by name (src/format_table.cpp).
extern const std::span<const FormatRow> fmtinfox;

// zfmttype returns these codes and zfmtunits switches on the same numbers, so a change here must
// be made in both places.
constexpr int32_t category_code(FormatCategory c) {
    switch (c) {
        case FormatCategory::kNum: return 4;
        case FormatCategory::kDate: return 8;
        case FormatCategory::kTime: return 9;
        case FormatCategory::kDatetime: return 10;
        default: return 0;
    }
}

// Blank-padded equality: trailing blanks are insignificant.
template <class C>
bool padded_equal(const C* a, int32_t la, const C* b, int32_t lb) {
    // The shorter text is padded with blanks up to the longer length. For example, "DATE" (4)
    // equals "DATE  " (6), but "DATE" differs from "DATEX" at index 4.
    const int32_t n = la > lb ? la : lb;
    for (int32_t i = 0; i < n; ++i) {
        const C ca = i < la ? a[i] : C(' ');
        const C cb = i < lb ? b[i] : C(' ');
        if (ca != cb) return false;
    }
    return true;
}

// Category code of a format name: 4 num, 8 date, 9 time, 10 datetime, 0 other, -1 unknown.
template <IntervalFlavour F>
int32_t zfmttype(const typename F::Char* name, int32_t length) {
    using C = typename F::Char;
    // A null name or a negative length is treated as an empty name, which matches only a row whose
    // text is empty or all blanks.
    if (name == nullptr || length < 0) length = 0;
    // Rows are scanned in order and the first match wins; each row is first converted into a
    // buffer of kFormatNameRoom characters, and n is the length that conversion reports.
    for (const FormatRow& row : fmtinfox) {
        C text[kFormatNameRoom] = {};
        const int32_t n = F::format_row_text(row.name.data(), static_cast<int32_t>(row.name.size()),
                                             text, kFormatNameRoom);
        if (padded_equal<C>(text, n, name, length)) return category_code(row.category);
    }
    // No catalogue row matched, so the name is unknown.
    return -1;
}

// Maps the category to a units letter: numeric gives observations, date gives days, and time and
// datetime give seconds; other or unknown names give 0.
template <IntervalFlavour F>
int32_t zfmtunits(const typename F::Char* name, int32_t length) {
    switch (zfmttype<F>(name, length)) {
        case 4: return units_letter(Units::kObservations);
        case 8: return units_letter(Units::kDays);
        case 9:
        case 10: return units_letter(Units::kSeconds);
        default: return 0;
    }
}

// Writes text.size() characters into name with no terminator, so the caller's buffer must hold
// them; both widths are raised to at least 1.
template <class C>
void put_format(C* name, int16_t* name_length, int16_t* long_width, int16_t* short_width,
                std::string_view text, int32_t lw, int32_t sw) {
    for (size_t i = 0; i < text.size(); ++i) name[i] = C(text[i]);
    *name_length = static_cast<int16_t>(text.size());
    *long_width = static_cast<int16_t>(lw < 1 ? 1 : lw);
    *short_width = static_cast<int16_t>(sw < 1 ? 1 : sw);
}

// Default display format of an interval.
template <IntervalFlavour F>
int32_t zintfmt(const typename F::Descriptor* d, typename F::Char* name, int16_t* name_length,
                int16_t* long_width, int16_t* short_width) {
    using C = typename F::Char;
    auto put = [&](std::string_view text, int32_t lw, int32_t sw) {
        put_format<C>(name, name_length, long_width, short_width, text, lw, sw);
    };
    // A null descriptor, NONE, or a code beyond kIntCustom gets D 9/7 and is the only case that
    // returns 1.
    if (d == nullptr || d->code == kIntNone || d->code > kIntCustom) {
        put("D", 9, 7);
        return 1;
    }
    // Observation and undefined units get F 6/4, unless the flavour sets kCustomFormatFirst and
    // the code is custom, in which case the custom branch below decides instead.
    if ((units_of(*d) == Units::kObservations || units_of(*d) == Units::kUndefined) && !(F::kCustomFormatFirst && d->code == kIntCustom)) {
        put("F", 6, 4);
        return 0;
    }
    // Day units take the plain format names; any other units take the DT-prefixed forms.
    const bool dates = units_of(*d) == Units::kDays;
    const bool shifted = d->shift != 0;
    switch (d->code) {
        case kIntSecond: put("DATETIME", 16, 16); break;
        // A nonzero shift widens MINUTE from 13 to 16 and HOUR from 10 to 13.
        case kIntMinute: put("DATETIME", shifted ? 16 : 13, shifted ? 16 : 13); break;
        case kIntHour: put("DATETIME", shifted ? 13 : 10, shifted ? 13 : 10); break;
        case kIntDay: case kIntWeekday: case kIntTenday: case kIntSemimonth:
            put(dates ? "DATE" : "DTDATE", 9, 7);
            break;
        case kIntWeek: put(dates ? "WEEKDATX" : "DTWKDATX", 17, 15); break;
        case kIntWeekV:
        case kIntR445Mon: case kIntR454Mon: case kIntR544Mon:
        case kIntR445Qtr: case kIntR454Qtr: case kIntR544Qtr:
        case kIntR445Yr: case kIntR454Yr: case kIntR544Yr:
        case kIntYearV:
            put(dates ? "WEEKV" : "DTWEEKV", 9, 7);
            break;
        // An unshifted QTR shows year and quarter; a shifted QTR, like a shifted YEAR below, shows
        // month and year instead.
        case kIntQtr:
            if (!shifted) put(dates ? "YYQC" : "DTYYQC", 6, 4);
            else put(dates ? "MONYY" : "DTMONYY", 7, 5);
            break;
        case kIntMonth: case kIntSemiyear: put(dates ? "MONYY" : "DTMONYY", 7, 5); break;
        case kIntYear:
            if (!shifted) put(dates ? "YEAR" : "DTYEAR", 4, 2);
            else put(dates ? "MONYY" : "DTMONYY", 7, 5);
            break;
        // The outputs are zeroed first, so a custom_format call that fails leaves an empty name
        // and zero widths.
        case kIntCustom: {
            *name_length = 0;
            *long_width = 0;
            *short_width = 0;
            // The zeroed Extended record starts with no table reference, which custom_release
            // relies on.
            typename F::Extended x;
            std::memset(static_cast<void*>(&x), 0, sizeof(x));
            x.interval = *d;
            // On failure, trailing digits and dots are stripped from the name (at most 21
            // characters) and the call is retried with multiplier 1 and shift 0. For example,
            // "MYCAL3.2" becomes "MYCAL". No retry happens when nothing is stripped or the whole
            // name would be stripped.
            if (F::custom_format(&x, name, name_length, long_width, short_width) != 0) {
                // Once more without multiplier and shift.
                int32_t n = x.interval.name_length;
                if (n > 21) n = 21;
                if (n < 0) n = 0;
                int32_t k = n;
                while (k > 0 && ((x.interval.name[k - 1] >= C('0') && x.interval.name[k - 1] <= C('9')) ||
                                 x.interval.name[k - 1] == C('.')))
                    --k;
                if (k > 0 && k < n) {
                    for (int32_t i = k; i < n; ++i) x.interval.name[i] = C(0);
                    x.interval.name_length = static_cast<int16_t>(k);
                    x.interval.multiplier = 1;
                    x.interval.shift = 0;
                    F::custom_format(&x, name, name_length, long_width, short_width);
                }
            }
            // Releases whatever table reference either custom_format call left in x, whether or
            // not they succeeded.
            F::custom_release(&x);
            // The length reported by the custom layer is clamped to 0..kFormatNameRoom.
            if (*name_length < 0) *name_length = 0;
            if (*name_length > kFormatNameRoom) *name_length = kFormatNameRoom;
            break;
        }
        // Any other code falls back to DATE 9/7 for days or DATETIME 16/16.
        default: put(dates ? "DATE" : "DATETIME", dates ? 9 : 16, dates ? 7 : 16); break;
    }
    return 0;
}

constexpr bool is_time_code(int32_t code) {
    return code == kIntSecond || code == kIntMinute || code == kIntHour;
}

// Names starting with D or d skip the time-of-day refinements in zintfmp and zintfmd and go
// straight to zintfmt.
template <class D>
bool name_starts_with_d(const D& d) {
    return d.name_length > 0 && (d.name[0] == 'D' || d.name[0] == 'd');
}

// Time-of-day refinement by one value.
template <IntervalFlavour F>
int32_t zintfmm(const typename F::Descriptor* d, typename F::Char* name, int16_t* name_length,
                int16_t* long_width, int16_t* short_width, double x) {
    // TIME applies only while x lies within 0 to multiplier days plus shift. For example, HOUR
    // with multiplier 1 and no shift accepts 0..86400 and gets widths 10/8; with a shift the long
    // width is 13.
    if (d != nullptr && is_time_code(d->code) && units_of(*d) != Units::kObservations && units_of(*d) != Units::kUndefined && !is_missing(x) &&
        x >= 0 && x <= double(d->multiplier) * 86400.0 + double(d->shift)) {
        const int32_t lw = d->shift != 0 ? 13 : 10;
        put_format<typename F::Char>(name, name_length, long_width, short_width, "TIME", lw, 8);
        return 0;
    }
    return zintfmt<F>(d, name, name_length, long_width, short_width);
}

// Time-of-day refinement by a span of values.
template <IntervalFlavour F>
int32_t zintfmp(const typename F::Descriptor* d, typename F::Char* name, int16_t* name_length,
                int16_t* long_width, int16_t* short_width, double a, double b) {
    // The same exclusions as zintfmm apply, but only a is range-checked, against twice that bound.
    if (d == nullptr || !is_time_code(d->code) || units_of(*d) == Units::kObservations || units_of(*d) == Units::kUndefined ||
        name_starts_with_d(*d) || is_missing(a) || is_missing(b) || !(a >= 0) ||
        !(a <= 2.0 * (double(d->multiplier) * 86400.0 + double(d->shift))))
        return zintfmt<F>(d, name, name_length, long_width, short_width);
    // n is the number of intervals from a to b. s*n*m is the span in seconds, and dm and dh are
    // one less than the digit counts of its whole minutes and whole hours.
    const double n = F::intck(d, a, b);
    const double s = d->code == kIntHour ? 3600.0 : d->code == kIntMinute ? 60.0 : 1.0;
    const double m = double(d->multiplier);
    const double minutes = std::floor(s * n * m / 60.0);
    const double hours = std::floor(s * n * m / 3600.0);
    const int32_t dm = minutes > 0 ? trunc32(std::floor(std::log10(minutes))) : 0;
    const int32_t dh = hours > 0 ? trunc32(std::floor(std::log10(hours))) : 0;
    // few is true when n is at most 1000, and also when n is missing, since a NaN compare fails.
    const bool few = !(n > 1000);
    // Widths are capped at 20.
    auto cap = [](int32_t v) { return v > 20 ? 20 : v; };
    using C = typename F::Char;
    if (d->code == kIntHour) {
        // For HOUR, a short width of dh can be 0, which put_format raises to 1.
        if (few) put_format<C>(name, name_length, long_width, short_width, "HHMM", cap(dh + 3), cap(dh));
        else put_format<C>(name, name_length, long_width, short_width, "HOUR", cap(dh), cap(dh));
    } else if (d->code == kIntMinute) {
        // Trace: MINUTE, multiplier 1, n=120 gives 7200 seconds, so minutes=120 (dm=2) and hours=2
        // (dh=0); few holds and dh≤1, so w=5 and the result is HHMM 5/5.
        const int32_t w = (!few || dh > 1) ? dh + 3 : dm + 3;
        put_format<C>(name, name_length, long_width, short_width, "HHMM", cap(w), cap(w));
    } else if (!few || dh > 1) {
        put_format<C>(name, name_length, long_width, short_width, "TIME", cap(dh + 6), cap(dh + 6));
    } else {
        // MMSS is 5 wide unless there are at least 100 minutes (dm>1), in which case it is dm+3.
        const int32_t w = dm > 1 ? dm + 3 : 5;
        put_format<C>(name, name_length, long_width, short_width, "MMSS", cap(w), cap(w));
    }
    return 0;
}

// Time-of-day refinement by the multiplier.
template <IntervalFlavour F>
int32_t zintfmd(const typename F::Descriptor* d, typename F::Char* name, int16_t* name_length,
                int16_t* long_width, int16_t* short_width) {
    using C = typename F::Char;
    // The same exclusions as zintfmp apply, but here the width depends only on the multiplier,
    // with no values involved.
    if (d == nullptr || !is_time_code(d->code) || units_of(*d) == Units::kObservations || units_of(*d) == Units::kUndefined ||
        name_starts_with_d(*d))
        return zintfmt<F>(d, name, name_length, long_width, short_width);
    const int32_t m = d->multiplier;
    auto put = [&](std::string_view text, int32_t lw, int32_t sw) {
        put_format<C>(name, name_length, long_width, short_width, text, lw, sw);
        return 0;
    };
    // Thresholds: HOUR below 5 or up to 23; MINUTE below 16, up to 60, or below 1440; SECOND below
    // 6, below 16, or up to 86399. A multiplier past the last threshold falls through to zintfmt.
    switch (d->code) {
        case kIntHour:
            if (m < 5) return put("HHMM", 10, 8);
            if (m <= 23) return put("HHMM", 11, 8);
            break;
        case kIntMinute:
            if (m < 16) return put("HHMM", 6, 5);
            if (m <= 60) return put("HHMM", 7, 5);
            if (m < 1440) return put("HHMM", 7, 6);
            break;
        default:
            if (m < 6) return put("MMSS", 5, 5);
            if (m < 16) return put("MMSS", 6, 5);
            if (m <= 86399) return put("TIME", 8, 5);
            break;
    }
    return zintfmt<F>(d, name, name_length, long_width, short_width);
}

}  // namespace kalends::interval::detail
