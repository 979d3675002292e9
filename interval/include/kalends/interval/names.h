// Interval names: the base-name table and the name parser, generic over the
// flavour (see policies.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "kalends/interval/formats.h"
#include "kalends/interval/policies.h"
#include "kalends/interval/units.h"
#include "kalends/interval_names.h"
#include "kalends/interval_types.h"

namespace kalends::interval::detail {

constexpr int32_t kMaxNameLength = 21;
constexpr int32_t kNameBuffer = 22;

struct NameAlias {
    std::string_view name;
    uint8_t code;
};

// Every accepted base name and alias.
inline constexpr NameAlias kAliases[] = {
    {"NONE", kIntNone},
    {"OBS", kIntObs},
    {"SECOND", kIntSecond}, {"SECONDS", kIntSecond}, {"SEC", kIntSecond},
    {"MINUTE", kIntMinute}, {"MINUTES", kIntMinute}, {"MIN", kIntMinute},
    {"HOUR", kIntHour}, {"HOURLY", kIntHour}, {"HOURS", kIntHour}, {"HR", kIntHour},
    {"DAY", kIntDay}, {"DAILY", kIntDay}, {"DAYS", kIntDay},
    {"WEEKDAY", kIntWeekday}, {"WEEKDAYS", kIntWeekday},
    {"WEEK", kIntWeek}, {"WEEKLY", kIntWeek}, {"WEEKS", kIntWeek},
    {"WEEKV", kIntWeekV},
    {"TENDAY", kIntTenday},
    {"SEMIMONTH", kIntSemimonth}, {"SEMIMONTHLY", kIntSemimonth}, {"SEMIMONTHS", kIntSemimonth},
    {"SEMIMON", kIntSemimonth},
    {"MONTH", kIntMonth}, {"MONTHLY", kIntMonth}, {"MONTHS", kIntMonth}, {"MON", kIntMonth},
    {"R445MON", kIntR445Mon}, {"R454MON", kIntR454Mon}, {"R544MON", kIntR544Mon},
    {"QTR", kIntQtr}, {"QUARTER", kIntQtr}, {"QUARTERLY", kIntQtr}, {"QUARTERS", kIntQtr},
    {"QTRLY", kIntQtr}, {"QTRS", kIntQtr},
    {"R445QTR", kIntR445Qtr}, {"R454QTR", kIntR454Qtr}, {"R544QTR", kIntR544Qtr},
    {"SEMIYEAR", kIntSemiyear}, {"SEMIYEARLY", kIntSemiyear}, {"SEMIYEARS", kIntSemiyear},
    {"SEMIYR", kIntSemiyear}, {"SEMIANNUAL", kIntSemiyear}, {"SEMIANN", kIntSemiyear},
    {"YEAR", kIntYear}, {"YEARS", kIntYear}, {"YEARLY", kIntYear}, {"YR", kIntYear},
    {"ANNUAL", kIntYear}, {"ANNUALLY", kIntYear}, {"ANNUALS", kIntYear},
    {"R445YR", kIntR445Yr}, {"R454YR", kIntR454Yr}, {"R544YR", kIntR544Yr},
    {"YEARV", kIntYearV},
};

// The shift bound of a code: a shift s is accepted when 1 <= s <= multiplier x bound.
constexpr int64_t shift_bound(int32_t code) {
    switch (code) {
        case kIntWeek: case kIntWeekV: return 7;
        case kIntQtr: case kIntR445Qtr: case kIntR454Qtr: case kIntR544Qtr: return 3;
        case kIntSemiyear: return 6;
        case kIntYear: case kIntR445Yr: case kIntR454Yr: case kIntR544Yr: return 12;
        case kIntYearV: return 52;
        default: return 1;
    }
}

// Interval code of an upper-case base name (exact, whole), or -1.
template <IntervalFlavour F>
int32_t getname(const typename F::Char* name, int32_t length) {
    if (name == nullptr || length < 1) return -1;
    for (const NameAlias& a : kAliases) {
        if (static_cast<int32_t>(a.name.size()) != length) continue;
        bool same = true;
        for (int32_t i = 0; i < length && same; ++i)
            same = name[i] == static_cast<typename F::Char>(a.name[static_cast<size_t>(i)]);
        if (same) return a.code;
    }
    return -1;
}

// A run of characters read as a whole number from 1 to 2147483647.
enum class Number { kNone, kValue, kNotDigit, kOutOfRange };

template <IntervalFlavour F>
Number read_number(const typename F::Char* s, int32_t n, int64_t* value) {
    *value = 0;
    if (n <= 0) return Number::kNone;
    int64_t v = 0;
    bool big = false;
    for (int32_t i = 0; i < n; ++i) {
        if (!F::is_digit(s[i]) || s[i] < '0' || s[i] > '9') return Number::kNotDigit;
        if (!big) {
            v = v * 10 + (s[i] - '0');
            if (v > 2147483647) big = true;
        }
    }
    if (big || v == 0) return Number::kOutOfRange;
    *value = v;
    return Number::kValue;
}

// Position of the first occurrence of a three-character pattern, or -1.
template <class C>
int32_t find3(const C* s, int32_t n, const char* pattern) {
    for (int32_t i = 0; i + 3 <= n; ++i)
        if (s[i] == C(pattern[0]) && s[i + 1] == C(pattern[1]) && s[i + 2] == C(pattern[2])) return i;
    return -1;
}

template <class C>
bool match_at(const C* s, int32_t n, int32_t at, const char* pattern) {
    const int32_t len = static_cast<int32_t>(std::strlen(pattern));
    if (at < 0 || at + len > n) return false;
    for (int32_t i = 0; i < len; ++i)
        if (s[at + i] != C(pattern[i])) return false;
    return true;
}

namespace parse_detail {

// A name being taken apart: its upper-case copy, where its base letters end,
// and the W and point of its tail.
template <class C>
struct NameParts {
    C up[kNameBuffer] = {};
    int32_t length = 0;
    int32_t base_end = 0;  // the base letters (with any retail digits) are up[0 .. base_end)
    int32_t tail = 0;      // weekend digits, multiplier and shift run from here to the end
    int32_t point = -1;    // the point before the shift
    int32_t w = -1;        // the W after weekend digits
    bool other = false;    // the tail holds other characters: only a custom name can match
};

// Where the digits of a retail base (R followed by 445, 454 or 544 and YR,
// QTR or MON) begin, or -1.
template <class C>
int32_t retail_digits(const C* up, int32_t length) {
    int32_t p = find3(up, length, "445");
    if (p < 0) p = find3(up, length, "454");
    if (p < 0) p = find3(up, length, "544");
    if (p > 0 && up[p - 1] == C('R') &&
        (match_at(up, length, p + 3, "YR") || match_at(up, length, p + 3, "QTR") || match_at(up, length, p + 3, "MON")))
        return p;
    return -1;
}

// End of the base letters: the leading letters, with the digits of a retail base.
template <IntervalFlavour F>
int32_t base_end(const typename F::Char* up, int32_t length) {
    const int32_t retail = retail_digits(up, length);
    int32_t e = 0;
    while (e < length) {
        if (e == retail) {
            e += 3;
            continue;
        }
        if (!F::is_letter(up[e])) break;
        ++e;
    }
    return e;
}

// The tail after the base letters: digits, one W before any point, one
// point. A second point is a syntax error; anything else marks `other`.
template <IntervalFlavour F>
int32_t scan_tail(NameParts<typename F::Char>* p) {
    using C = typename F::Char;
    for (int32_t i = p->base_end; i < p->length && !p->other; ++i) {
        const C c = p->up[i];
        if (c == C('W')) {
            if (p->w >= 0 || p->point >= 0) p->other = true;
            else p->w = i;
        } else if (c == C('.')) {
            if (p->point >= 0) return kNameSyntax;
            p->point = i;
        } else if (!F::is_digit(c)) {
            p->other = true;
        }
    }
    return kNameOk;
}

// An observation interval: multiplier digits, an optional point, no shift.
template <IntervalFlavour F>
int32_t parse_observation(const NameParts<typename F::Char>& p, typename F::Descriptor* out) {
    using C = typename F::Char;
    if (p.w >= 0) return kNameSyntax;
    if constexpr (F::kAsciiNumberDigits) {
        for (int32_t i = 0; i < p.length; ++i)
            if (p.up[i] != C('.') && (p.up[i] < C('0') || p.up[i] > C('9'))) return kNameSyntax;
    }
    const int32_t mend = p.point >= 0 ? p.point : p.length;
    int64_t m = 1;
    Number r = read_number<F>(p.up, mend, &m);
    if (r == Number::kNone) m = 1;
    else if (r != Number::kValue) return kNameBadMultiplier;
    if (p.point >= 0 && p.point + 1 < p.length) return kNameBadShift;
    set_units(out, Units::kObservations);
    out->code = kIntObs;
    out->multiplier = static_cast<int32_t>(m);
    return kNameOk;
}

// Code of a predefined base name, or -1. A DT prefix (or T before anything
// but E) makes the interval a datetime one.
template <IntervalFlavour F>
int32_t predefined_code(const typename F::Char* up, int32_t e, typename F::Descriptor* out) {
    using C = typename F::Char;
    const C* b = up;
    int32_t bl = e;
    bool prefix_ok = true;
    if (up[0] == C('D')) {
        if (e < 2) prefix_ok = false;
        else if (up[1] == C('T')) { set_units(out, Units::kSeconds); b = up + 2; bl = e - 2; }
    } else if (up[0] == C('T')) {
        if (e < 2) prefix_ok = false;
        else if (up[1] != C('E')) { set_units(out, Units::kSeconds); b = up + 1; bl = e - 1; }
    }
    return prefix_ok && bl >= 2 ? getname<F>(b, bl) : -1;
}

// A name with other characters in its tail can only be a custom interval:
// taken apart from the right as [prefix][multiplier digits][.shift digits].
template <IntervalFlavour F>
int32_t split_from_right(NameParts<typename F::Char>* p) {
    using C = typename F::Char;
    p->point = -1;
    p->w = -1;
    for (int32_t i = p->length - 1; i >= 0; --i)
        if (p->up[i] == C('.')) { p->point = i; break; }
    int32_t prefix = p->length;
    if (p->point >= 0) {
        for (int32_t i = p->point + 1; i < p->length; ++i)
            if (!F::is_digit(p->up[i])) return kNameSyntax;
        prefix = p->point;
    }
    while (prefix > 0 && F::is_digit(p->up[prefix - 1])) --prefix;
    p->base_end = prefix;
    p->tail = prefix;
    return kNameOk;
}

// The longest registered custom name the name begins with, the rest read as
// multiplier digits and a shift: the whole name, then the name cut before its
// point, then cut digit by digit down to the base letters. A registered name
// is thus matched whole before a multiplier or shift is read from it.
template <IntervalFlavour F>
int32_t resolve_custom(typename F::CustomMemo& memo, const typename F::Char* name, NameParts<typename F::Char>* p,
                       typename F::Descriptor* out) {
    if (F::custom_name(memo, name, p->length, out) == kIntCustom) {
        p->tail = p->length;
        p->point = -1;
        p->w = -1;
        return kNameOk;
    }
    // Prefixes between the base letters and the point (or the end) whose
    // rest is digits, longest first; the base letters last.
    const int32_t cut = p->point >= p->base_end ? p->point : p->length;
    for (int32_t c = cut; c > p->base_end; --c) {
        if (c < p->length && F::custom_name(memo, name, c, out) == kIntCustom) {
            p->tail = c;
            return kNameOk;
        }
        if (!F::is_digit(p->up[c - 1])) break;
    }
    if (p->base_end > 0 && F::custom_name(memo, name, p->base_end, out) == kIntCustom) return kNameOk;
    return kNameUnknown;
}

// Weekend digits before the W (WEEKDAY only); the default weekend otherwise.
template <IntervalFlavour F>
int32_t read_weekend(NameParts<typename F::Char>* p, int32_t code, typename F::Descriptor* out) {
    using C = typename F::Char;
    if (p->w >= 0 && p->w >= p->tail) {
        if (code != kIntWeekday) return kNameSyntax;
        const int32_t count = p->w - p->tail;
        if (count < 1 || count > 6) return kNameSyntax;
        for (int32_t i = p->tail; i < p->w; ++i) {
            if (p->up[i] < C('1') || p->up[i] > C('7')) return kNameSyntax;
            out->weekend[p->up[i] - C('1')] = 1;
        }
        int32_t weekend = 0;
        for (uint8_t f : out->weekend) weekend += f;
        if (weekend == 7) return kNameSyntax;
        out->working_days = static_cast<uint8_t>(7 - weekend);
        p->tail = p->w + 1;
    } else if (code == kIntWeekday) {
        out->working_days = 5;
        out->weekend[0] = 1;
        out->weekend[6] = 1;
    }
    return kNameOk;
}

// Multiplier digits and the shift after the point; the shift within its bound.
template <IntervalFlavour F>
int32_t read_multiplier_and_shift(const NameParts<typename F::Char>& p, int32_t code, typename F::Descriptor* out) {
    if (p.tail >= p.length) return kNameOk;
    if (code == kIntNone) return kNameUnknown;
    const int32_t mend = (p.point >= p.tail) ? p.point : p.length;
    int64_t m = 1;
    Number r = read_number<F>(p.up + p.tail, mend - p.tail, &m);
    if (r == Number::kNotDigit) return kNameSyntax;
    if (r == Number::kOutOfRange) return kNameBadMultiplier;
    if (r == Number::kNone) m = 1;
    out->multiplier = static_cast<int32_t>(m);
    if (p.point >= p.tail && p.point + 1 < p.length) {
        int64_t s = 0;
        Number rs = read_number<F>(p.up + p.point + 1, p.length - p.point - 1, &s);
        if (rs == Number::kNotDigit) return kNameSyntax;
        if (rs != Number::kValue) return kNameBadShift;
        if (s > m * shift_bound(code)) return kNameBadShift;
        out->shift = static_cast<int32_t>(s - 1);
    }
    return kNameOk;
}

// Units of the parsed interval: a custom interval's from its format (and its
// table must load), the others' from the code unless DT set them.
template <IntervalFlavour F>
int32_t settle_units(typename F::CustomMemo& memo, int32_t code, typename F::Descriptor* out) {
    using C = typename F::Char;
    if (code == kIntCustom) {
        C fmt[kFormatNameRoom] = {};
        int16_t fl = 0, w1 = 0, w2 = 0;
        zintfmt<F>(out, fmt, &fl, &w1, &w2);
        // Units come from the BEGIN format, never from the letters of the
        // name; without them the table's bounds decide (custom_prove).
        out->units = static_cast<decltype(out->units)>(zfmtunits<F>(fmt, fl));
        return F::custom_prove(memo, out);
    }
    if (units_of(*out) != Units::kSeconds) {
        if (code == kIntNone) set_units(out, Units::kUndefined);
        else if (code == kIntObs) set_units(out, Units::kObservations);
        else if (code < kIntDay) set_units(out, Units::kSeconds);
        else set_units(out, Units::kDays);
    }
    return kNameOk;
}

}  // namespace parse_detail

// Parses an interval name into *out: [DT] base [weekend digits W]
// [multiplier] [.shift], or a registered custom interval.
template <IntervalFlavour F>
int32_t zintstr(const typename F::Char* name, int32_t length, typename F::Descriptor* out) {
    using C = typename F::Char;
    using namespace parse_detail;
    if (name == nullptr || out == nullptr) return kNameNull;
    if (length < 0) {
        int32_t n = 0;
        while (n <= kMaxNameLength && name[n] != C(0)) ++n;  // longer than 21 is refused anyway
        length = n;
    }
    if (length < 1 || length > kMaxNameLength) return kNameBadLength;

    typename F::CustomMemo memo(*out);
    std::memset(static_cast<void*>(out), 0, sizeof(*out));
    for (int32_t i = 0; i < length; ++i) out->name[i] = name[i];
    out->name_length = static_cast<int16_t>(length);
    out->multiplier = 1;

    NameParts<C> p;
    p.length = length;
    F::upper_copy(name, p.up, length);
    p.base_end = base_end<F>(p.up, length);
    if (const int32_t r = scan_tail<F>(&p); r != kNameOk) return r;

    int32_t code = -1;
    bool custom = false;
    p.tail = length;
    if (!p.other) {
        if (p.base_end == 0) return parse_observation<F>(p, out);
        p.tail = p.base_end;
        code = predefined_code<F>(p.up, p.base_end, out);
        custom = code < 0;
    } else {
        if (const int32_t r = split_from_right<F>(&p); r != kNameOk) return r;
        custom = true;
    }
    if (custom) {
        if (const int32_t r = resolve_custom<F>(memo, name, &p, out); r != kNameOk) return r;
        code = kIntCustom;
    }
    out->code = static_cast<uint8_t>(code);

    if (const int32_t r = read_weekend<F>(&p, code, out); r != kNameOk) return r;
    if (const int32_t r = read_multiplier_and_shift<F>(p, code, out); r != kNameOk) return r;
    return settle_units<F>(memo, code, out);
}

}  // namespace kalends::interval::detail
