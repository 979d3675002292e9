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

// Parses an interval name into *out.
template <IntervalFlavour F>
int32_t zintstr(const typename F::Char* name, int32_t length, typename F::Descriptor* out) {
    using C = typename F::Char;
    if (name == nullptr || out == nullptr) return kNameNull;
    if (length < 0) {
        int32_t n = 0;
        while (n <= kMaxNameLength && name[n] != C(0)) ++n;  // longer than 21 is refused anyway
        length = n;
    }
    if (length < 1 || length > kMaxNameLength) return kNameBadLength;

    std::memset(static_cast<void*>(out), 0, sizeof(*out));
    for (int32_t i = 0; i < length; ++i) out->name[i] = name[i];
    out->name_length = static_cast<int16_t>(length);
    out->multiplier = 1;

    C up[kNameBuffer] = {};
    F::upper_copy(name, up, length);

    // Retail base: R followed by 445, 454 or 544 and YR, QTR or MON.
    int32_t retail = -1;
    {
        int32_t p = find3(up, length, "445");
        if (p < 0) p = find3(up, length, "454");
        if (p < 0) p = find3(up, length, "544");
        if (p > 0 && up[p - 1] == C('R') &&
            (match_at(up, length, p + 3, "YR") || match_at(up, length, p + 3, "QTR") ||
             match_at(up, length, p + 3, "MON")))
            retail = p;
    }

    // Base letters (with the retail digits).
    C base[kNameBuffer] = {};
    int32_t e = 0;
    while (e < length) {
        if (e == retail) {
            base[e] = up[e];
            base[e + 1] = up[e + 1];
            base[e + 2] = up[e + 2];
            e += 3;
            continue;
        }
        if (!F::is_letter(up[e])) break;
        base[e] = up[e];
        ++e;
    }

    // The tail: digits, one W before any point, one point.
    int32_t point = -1, w = -1;
    bool other = false;
    for (int32_t i = e; i < length && !other; ++i) {
        const C c = up[i];
        if (c == C('W')) {
            if (w >= 0 || point >= 0) other = true;
            else w = i;
        } else if (c == C('.')) {
            if (point >= 0) return kNameSyntax;
            point = i;
        } else if (!F::is_digit(c)) {
            other = true;
        }
    }

    int32_t code = -1;
    int32_t tail = length;  // the tail runs from `tail` to the end
    bool to_custom = false;

    if (!other) {
        if (e == 0) {
            // Observation interval: multiplier digits, optional point, no shift.
            if (w >= 0) return kNameSyntax;
            if constexpr (F::kAsciiNumberDigits) {
                for (int32_t i = 0; i < length; ++i)
                    if (up[i] != C('.') && (up[i] < C('0') || up[i] > C('9'))) return kNameSyntax;
            }
            const int32_t mend = point >= 0 ? point : length;
            int64_t m = 1;
            Number r = read_number<F>(up, mend, &m);
            if (r == Number::kNone) m = 1;
            else if (r != Number::kValue) return kNameBadMultiplier;
            if (point >= 0 && point + 1 < length) return kNameBadShift;
            set_units(out, Units::kObservations);
            out->code = kIntObs;
            out->multiplier = static_cast<int32_t>(m);
            return kNameOk;
        }
        tail = e;
        const C* b = base;
        int32_t bl = e;
        bool prefix_ok = true;
        if (base[0] == C('D')) {
            if (e < 2) prefix_ok = false;
            else if (base[1] == C('T')) { set_units(out, Units::kSeconds); b = base + 2; bl = e - 2; }
        } else if (base[0] == C('T')) {
            if (e < 2) prefix_ok = false;
            else if (base[1] != C('E')) { set_units(out, Units::kSeconds); b = base + 1; bl = e - 1; }
        }
        if (prefix_ok && bl >= 2) code = getname<F>(b, bl);
        if (code < 0) to_custom = true;
    } else {
        // Taken apart from the right: [prefix][multiplier digits][.shift digits]
        point = -1;
        w = -1;
        for (int32_t i = length - 1; i >= 0; --i)
            if (up[i] == C('.')) { point = i; break; }
        int32_t prefix = length;
        if (point >= 0) {
            for (int32_t i = point + 1; i < length; ++i)
                if (!F::is_digit(up[i])) return kNameSyntax;
            prefix = point;
        }
        while (prefix > 0 && F::is_digit(up[prefix - 1])) --prefix;
        e = prefix;
        tail = e;
        to_custom = true;
    }

    if (to_custom) {
        int32_t r = e > 0 ? F::custom_name(name, e) : 0;
        if (r != kIntCustom) {
            r = F::custom_name(name, length);
            if (r != kIntCustom) return kNameUnknown;
            tail = length;
            point = -1;
            w = -1;
        }
        code = kIntCustom;
    }
    out->code = static_cast<uint8_t>(code);

    // Weekend days.
    if (w >= 0 && w >= tail) {
        if (code != kIntWeekday) return kNameSyntax;
        const int32_t count = w - tail;
        if (count < 1 || count > 6) return kNameSyntax;
        for (int32_t i = tail; i < w; ++i) {
            if (up[i] < C('1') || up[i] > C('7')) return kNameSyntax;
            out->weekend[up[i] - C('1')] = 1;
        }
        int32_t weekend = 0;
        for (uint8_t f : out->weekend) weekend += f;
        if (weekend == 7) return kNameSyntax;
        out->working_days = static_cast<uint8_t>(7 - weekend);
        tail = w + 1;
    } else if (code == kIntWeekday) {
        out->working_days = 5;
        out->weekend[0] = 1;
        out->weekend[6] = 1;
    }

    // Multiplier and shift.
    if (tail < length) {
        if (code == kIntNone) return kNameUnknown;
        const int32_t mend = (point >= tail) ? point : length;
        int64_t m = 1;
        Number r = read_number<F>(up + tail, mend - tail, &m);
        if (r == Number::kNotDigit) return kNameSyntax;
        if (r == Number::kOutOfRange) return kNameBadMultiplier;
        if (r == Number::kNone) m = 1;
        out->multiplier = static_cast<int32_t>(m);
        if (point >= tail && point + 1 < length) {
            int64_t s = 0;
            Number rs = read_number<F>(up + point + 1, length - point - 1, &s);
            if (rs == Number::kNotDigit) return kNameSyntax;
            if (rs != Number::kValue) return kNameBadShift;
            if (s > m * shift_bound(code)) return kNameBadShift;
            out->shift = static_cast<int32_t>(s - 1);
        }
    }

    // Units.
    if (code == kIntCustom) {
        C fmt[kFormatNameRoom] = {};
        int16_t fl = 0, w1 = 0, w2 = 0;
        zintfmt<F>(out, fmt, &fl, &w1, &w2);
        const int32_t u = zfmtunits<F>(fmt, fl);
        if (u != 0) out->units = static_cast<char>(u);
        if (F::custom_prove(*out) < 0) return kNameCustomUnusable;
        return kNameOk;
    }
    if (units_of(*out) != Units::kSeconds) {
        if (code == kIntNone) set_units(out, Units::kUndefined);
        else if (code == kIntObs) set_units(out, Units::kObservations);
        else if (code < kIntDay) set_units(out, Units::kSeconds);
        else set_units(out, Units::kDays);
    }
    return kNameOk;
}

}  // namespace kalends::interval::detail
