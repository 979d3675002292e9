// Building descriptors from codes, canonical names, folding of retail and
// ISO-week multiples, and default shift intervals, generic over the flavour
// (see policies.h). Every descriptor is made by composing a name and parsing it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "kalends/interval/names.h"
#include "kalends/interval/policies.h"
#include "kalends/interval/units.h"
#include "kalends/interval_names.h"
#include "kalends/interval_types.h"

namespace kalends::interval::detail {

// Upper-case base name of a code; NONE for every code without one.
constexpr std::string_view base_name(int32_t code) {
    // Every code outside the listed cases, including kIntNone and kIntCustom, falls to the default
    // and yields NONE.
    switch (code) {
        case kIntObs: return "OBS";
        case kIntSecond: return "SECOND";
        case kIntMinute: return "MINUTE";
        case kIntHour: return "HOUR";
        case kIntDay: return "DAY";
        case kIntWeekday: return "WEEKDAY";
        case kIntWeek: return "WEEK";
        case kIntWeekV: return "WEEKV";
        case kIntTenday: return "TENDAY";
        case kIntSemimonth: return "SEMIMONTH";
        case kIntMonth: return "MONTH";
        case kIntR445Mon: return "R445MON";
        case kIntR454Mon: return "R454MON";
        case kIntR544Mon: return "R544MON";
        case kIntQtr: return "QTR";
        case kIntR445Qtr: return "R445QTR";
        case kIntR454Qtr: return "R454QTR";
        case kIntR544Qtr: return "R544QTR";
        case kIntSemiyear: return "SEMIYEAR";
        case kIntYear: return "YEAR";
        case kIntR445Yr: return "R445YR";
        case kIntR454Yr: return "R454YR";
        case kIntR544Yr: return "R544YR";
        case kIntYearV: return "YEARV";
        default: return "NONE";
    }
}

// Longest zintbase text: DT and SEMIMONTH.
constexpr int32_t kBaseRoom = 11;

// A bounded text under construction.
template <class C, int32_t N>
struct NameText {
    // The text is never NUL-terminated here; callers copy `length` characters and add their own
    // terminator.
    C text[N] = {};
    int32_t length = 0;
    // Set when a character is dropped for lack of room. Callers check it so they can reject the
    // whole name instead of using a silently truncated one.
    bool overflow = false;

    void add(C c) {
        if (length < N) text[length++] = c;
        else overflow = true;
    }
    void add(std::string_view s) {
        for (char c : s) add(C(c));
    }
    // Digits are produced least significant first into scratch space, then emitted in reverse. For
    // example, -305 gathers '5','0','3' and adds "-305". Twenty digits cover any 64-bit magnitude.
    void add_number(int64_t v) {
        char digits[24];
        int32_t n = 0;
        const bool negative = v < 0;
        // Negating in unsigned arithmetic keeps INT64_MIN representable, because 0 - 2^63 taken as
        // uint64_t is 2^63.
        uint64_t u = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (negative) add(C('-'));
        while (n > 0) add(C(digits[--n]));
    }
};

// Writes the base name without a terminator and stores its length. kBaseRoom of 11 fits exactly
// the longest result, "DT" plus "SEMIMONTH".
template <IntervalFlavour F>
int32_t zintbase(typename F::Char* out, int32_t* length, const typename F::Descriptor* d) {
    using C = typename F::Char;
    if (out == nullptr || length == nullptr || d == nullptr) return kNameNull;
    NameText<C, kBaseRoom> t;
    // Only codes numerically above kIntHour get the DT prefix when their units are seconds. For
    // example, DAY in seconds becomes "DTDAY" with length 5. SECOND, MINUTE and HOUR never get it.
    if (d->code > kIntHour && units_of(*d) == Units::kSeconds) t.add("DT");
    t.add(base_name(d->code));
    for (int32_t i = 0; i < t.length; ++i) out[i] = t.text[i];
    *length = t.length;
    return 0;
}

// True only when exactly entries 0 and 6 are nonzero. Any other weekend pattern returns false, as
// does 0 and 6 plus any extra day.
template <class D>
bool default_weekend(const D& d) {
    for (int i = 0; i < 7; ++i)
        if ((d.weekend[i] != 0) != (i == 0 || i == 6)) return false;
    return true;
}

// On entry *capacity_length is the buffer size. On success it becomes the name length, not
// counting the terminator.
template <IntervalFlavour F>
int32_t zinti2s(typename F::Char* buffer, int32_t* capacity_length, const typename F::Descriptor* d) {
    using C = typename F::Char;
    if (buffer == nullptr || capacity_length == nullptr || d == nullptr) return kNameNull;
    const int32_t capacity = *capacity_length;
    // The stored custom name is clamped to [0, kNameBuffer] and must be shorter than capacity so
    // the terminator fits. The whole buffer is blank-padded before the terminator is placed at n.
    if (d->code == kIntCustom) {
        int32_t n = d->name_length;
        if (n < 0) n = 0;
        if (n > kNameBuffer) n = kNameBuffer;
        if (n >= capacity) return kNameBadLength;
        for (int32_t i = 0; i < capacity; ++i) buffer[i] = i < n ? C(d->name[i]) : C(' ');
        buffer[n] = C(0);
        *capacity_length = n;
        return 0;
    }
    NameText<C, 64> t;
    int32_t bl = 0;
    C base[kBaseRoom];
    zintbase<F>(base, &bl, d);
    for (int32_t i = 0; i < bl; ++i) t.add(base[i]);
    // Each weekend day i is written as the digit '1'+i, followed by 'W'. For example, weekend
    // entries 5 and 6 give "WEEKDAY67W".
    if (d->code == kIntWeekday && !default_weekend(*d)) {
        for (int i = 0; i < 7; ++i)
            if (d->weekend[i] != 0) t.add(C('1' + i));
        t.add(C('W'));
    }
    // True only for plain WEEK. A datetime DTWEEK has a base length of 6, so it is excluded. For
    // WEEK the multiplier and dot are always written, so multiplier 1 with shift 0 gives "WEEK1.".
    const bool week = std::string_view("WEEK") == base_name(d->code) && bl == 4;
    if (d->multiplier != 1 || week) t.add_number(d->multiplier);
    if (d->multiplier != 1 || d->shift != 0 || week) t.add(C('.'));
    // The shift is stored zero-based and printed one-based. For example, MONTH with multiplier 2
    // and shift 1 gives "MONTH2.2".
    if (d->shift != 0) t.add_number(int64_t(d->shift) + 1);
    // One extra slot is needed for the terminator.
    if (t.overflow || t.length + 1 > capacity) return kNameBadLength;
    for (int32_t i = 0; i < t.length; ++i) buffer[i] = t.text[i];
    buffer[t.length] = C(0);
    *capacity_length = t.length;
    return 0;
}

// Lists kIntNone and every base-named code except the three retail year codes. For R445YR, R454YR
// and R544YR, zintic therefore returns 1.
constexpr bool has_plain_base(int32_t code) {
    switch (code) {
        case kIntNone: case kIntObs: case kIntSecond: case kIntMinute: case kIntHour: case kIntDay:
        case kIntWeekday: case kIntWeek: case kIntWeekV: case kIntTenday: case kIntSemimonth:
        case kIntMonth: case kIntR445Mon: case kIntR454Mon: case kIntR544Mon: case kIntQtr:
        case kIntR445Qtr: case kIntR454Qtr: case kIntR544Qtr: case kIntSemiyear: case kIntYear:
        case kIntYearV:
            return true;
        default:
            return false;
    }
}

// Builds the base name and lets zintstr parse it into *out, returning zintstr's result.
template <IntervalFlavour F>
int32_t zintic(int32_t code, typename F::Descriptor* out) {
    using C = typename F::Char;
    if (!has_plain_base(code)) return 1;
    NameText<C, kNameBuffer> t;
    t.add(code == kIntNone ? std::string_view("NONE") : base_name(code));
    return zintstr<F>(t.text, t.length, out);
}

// A multiplier of 0 adds no digits. Unlike zinti2s, the shift is written exactly as given, with no
// plus one.
template <IntervalFlavour F>
int32_t zinticms(int32_t code, int32_t multiplier, int32_t shift, typename F::Descriptor* out) {
    using C = typename F::Char;
    if (multiplier < 0) return kNameBadMultiplier;
    if (shift < 0) return kNameBadShift;
    typename F::Descriptor plain;
    // Zeroing first leaves no stale fields in the descriptor that zintic fills.
    std::memset(static_cast<void*>(&plain), 0, sizeof(plain));
    if (zintic<F>(code, &plain) != 0) return kNameUnknown;
    NameText<C, 40> t;
    for (int32_t i = 0; i < plain.name_length && i < kNameBuffer; ++i) t.add(C(plain.name[i]));
    if (multiplier != 0) t.add_number(multiplier);
    if (shift != 0) {
        t.add(C('.'));
        t.add_number(shift);
    }
    // An over-long or overflowed text is passed with length kMaxNameLength + 1 rather than its
    // true length.
    if (t.overflow || t.length > kMaxNameLength) return zintstr<F>(t.text, kMaxNameLength + 1, out);
    return zintstr<F>(t.text, t.length, out);
}

// Folds multiples of ISO weeks, retail months and retail quarters.
template <IntervalFlavour F>
int32_t zintrsimp(typename F::Descriptor* d) {
    using C = typename F::Char;
    // A null descriptor returns 2, while a family that cannot fold returns 1 below.
    if (d == nullptr) return 2;
    // Multipliers 0 and 1 both count as 1, so nothing folds for them.
    const int32_t m = d->multiplier < 2 ? 1 : d->multiplier;
    int32_t code = d->code;
    int32_t nm = m;
    switch (d->code) {
        case kIntWeekV:
            // Division by 52 is tried before 53. For example, WEEKV104 folds to YEARV2 and
            // WEEKV106 to YEARV2 through the 53 branch.
            if (m % 52 == 0) { code = kIntYearV; nm = m / 52; }
            else if (m % 53 == 0) { code = kIntYearV; nm = m / 53; }
            break;
        case kIntR445Mon: case kIntR454Mon: case kIntR544Mon:
            // The offsets assume the retail month, quarter and year constants run in parallel
            // order. For example, R445MON24 becomes R445YR2 and R445MON6 becomes R445QTR2.
            if (m % 12 == 0) { code = d->code + (kIntR445Yr - kIntR445Mon); nm = m / 12; }
            else if (m % 3 == 0) { code = d->code + (kIntR445Qtr - kIntR445Mon); nm = m / 3; }
            break;
        case kIntR445Qtr: case kIntR454Qtr: case kIntR544Qtr:
            if (m % 4 == 0) { code = d->code + (kIntR445Yr - kIntR445Qtr); nm = m / 4; }
            break;
        case kIntR445Yr: case kIntR454Yr: case kIntR544Yr: case kIntYearV:
            break;
        default:
            return 1;
    }
    // Codes that stay the same, including the year codes and unfoldable multiples, leave *d
    // untouched and still return 0.
    if (code == d->code) return 0;
    // The copy keeps the original shift and weekend fields; only the code, multiplier and name
    // change.
    typename F::Descriptor folded = *d;
    folded.code = static_cast<uint8_t>(code);
    folded.multiplier = nm;
    C name[kNameBuffer];
    int32_t length = kNameBuffer;
    // If the folded form cannot be named, *d is left unchanged and 0 is still returned.
    if (zinti2s<F>(name, &length, &folded) != 0) return 0;  // cannot be named: keep the original
    for (int32_t i = 0; i < kNameBuffer; ++i) folded.name[i] = i < length ? name[i] : C(0);
    folded.name_length = static_cast<int16_t>(length);
    *d = folded;
    return 0;
}

// Default shift interval.
template <IntervalFlavour F>
int32_t zintshft(const typename F::Descriptor* d, typename F::Descriptor* out) {
    using C = typename F::Char;
    // With a null out nothing can be cleared. Every other failure zeroes *out and returns 2.
    if (out == nullptr) return 2;
    auto clear = [&] {
        std::memset(static_cast<void*>(out), 0, sizeof(*out));
        return 2;
    };
    if (d == nullptr) return clear();
    const bool dt = units_of(*d) == Units::kSeconds;
    std::string_view base;
    switch (d->code) {
        case kIntNone: base = "NONE"; break;
        case kIntObs: base = "OBS"; break;
        case kIntSecond: base = "SECOND"; break;
        case kIntMinute: base = "MINUTE"; break;
        case kIntHour: base = "HOUR"; break;
        // Each family shifts by its finest natural unit. For example, QTR and YEAR shift by MONTH,
        // and YEARV by WEEKV.
        case kIntDay: case kIntWeek: case kIntWeekV: base = "DAY"; break;
        case kIntWeekday: base = "WEEKDAY"; break;
        case kIntTenday: base = "TENDAY"; break;
        case kIntSemimonth: base = "SEMIMONTH"; break;
        case kIntMonth: case kIntQtr: case kIntSemiyear: case kIntYear: base = "MONTH"; break;
        case kIntR445Mon: case kIntR445Qtr: case kIntR445Yr: base = "R445MON"; break;
        case kIntR454Mon: case kIntR454Qtr: case kIntR454Yr: base = "R454MON"; break;
        case kIntR544Mon: case kIntR544Qtr: case kIntR544Yr: base = "R544MON"; break;
        case kIntYearV: base = "WEEKV"; break;
        case kIntCustom: {
            int32_t n = d->name_length;
            // The custom name is parsed into *out first, so a failed shortening below still leaves
            // the full parse in place.
            if (n < 1 || n > kMaxNameLength) return clear();
            C name[kNameBuffer] = {};
            for (int32_t i = 0; i < n; ++i) name[i] = C(d->name[i]);
            if (zintstr<F>(name, n, out) != 0) return clear();
            typename F::Descriptor shorter;
            std::memset(static_cast<void*>(&shorter), 0, sizeof(shorter));
            int32_t k = n;
            // For a plain parse only trailing '1' and '.' characters are stripped. Otherwise all
            // trailing digits and dots go, so "FOO3.2" shortens to "FOO".
            if (out->multiplier == 1 && out->shift == 0) {
                while (k > 0 && (name[k - 1] == C('1') || name[k - 1] == C('.'))) --k;
            } else if (out->multiplier > 1 || out->shift > 0) {
                while (k > 0 && ((name[k - 1] >= C('0') && name[k - 1] <= C('9')) || name[k - 1] == C('.')))
                    --k;
            }
            // The shorter name is used only when it is non-empty, strictly shorter and parses.
            if (k > 0 && k < n && zintstr<F>(name, k, &shorter) == 0) *out = shorter;
            return 0;
        }
        default:
            return clear();
    }
    NameText<C, 40> t;
    // NONE and OBS never take the DT prefix.
    if (dt && d->code != kIntNone && d->code != kIntObs) t.add("DT");
    t.add(base);
    // The weekend suffix is added whenever the weekend differs from days 0 and 6 or working_days
    // is not 5.
    if (d->code == kIntWeekday && !(default_weekend(*d) && d->working_days == 5)) {
        for (int i = 0; i < 7; ++i)
            if (d->weekend[i] != 0) t.add(C('1' + i));
        t.add(C('W'));
    }
    if (t.overflow || zintstr<F>(t.text, t.length, out) != 0) return clear();
    return 0;
}

}  // namespace kalends::interval::detail
