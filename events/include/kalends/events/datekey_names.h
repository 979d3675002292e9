// The datekey name recognisers, generic over the flavour (an EventFlavour,
// policies/names.h): seasonal names, n-th weekday names and outlier names.
#pragma once

#include <cstdint>

#include "kalends/events/holidays.h"
#include "kalends/events_holidays.h"

namespace kalends::events::detail {

constexpr int32_t kSeasonRowCount = 17;
constexpr int32_t kSeasonNameRoom = 32;
constexpr int32_t kNotFound = 11;     // no date part or no duration
constexpr int32_t kNotOutlier = 3;    // zoutlnchk status for a name it does not accept

// Kernel journal numbers of the intInfo rows (offsets from 0x857FC000): the
// interval's name; season k is the number + k.
inline constexpr int32_t kSeasonJournal[kSeasonRowCount] = {
    1200, 400, 700, 1700, 1900, 1300, 1350, 1400, 370, 380, 390, 800, 600, 1600, 1000, 1500, 200};

// Date kinds of an outlier's date part.
enum : int32_t { kKindObs = 4, kKindDate = 8, kKindDatetime = 10 };

// What an OutlierReader reads.
enum class Read { kInt, kDate, kDatetime };

template <class C>
bool is_ascii_digit(C c) {
    return c >= C('0') && c <= C('9');
}

template <EventFlavour F>
bool digit(typename F::Char c) {
    return F::is_digit(c) && is_ascii_digit(c);
}

// Position of the first occurrence of an ASCII pattern, or -1.
template <class C>
int32_t find(const C* text, int32_t n, const char* pattern, int32_t plength) {
    for (int32_t i = 0; i + plength <= n; ++i) {
        int32_t j = 0;
        while (j < plength && text[i + j] == C(pattern[j])) ++j;
        if (j == plength) return i;
    }
    return -1;
}

// Row of intInfo for an interval code, or -1.
inline int32_t season_row(int32_t code) {
    for (int32_t r = 0; r < kSeasonRowCount; ++r)
        if (intInfo[r][2] == code) return r;
    return -1;
}

// A seasonal name: a catalogue season name, a catalogue interval name with an
// underscore and a season number, or an interval name with an underscore and
// a season number. Season numbers count from 1 to the interval's seasons.
template <EventFlavour F>
int32_t seasnchk(const typename F::Char* name, int32_t length, int32_t* interval_code) {
    using C = typename F::Char;
    if (name == nullptr || length < 1 || length > F::kDatekeyNameRoom) return 0;
    {
        typename F::NameBook book;
        for (int32_t r = 0; r < kSeasonRowCount && book.ok(); ++r) {
            const int32_t base = intInfo[r][0];
            const int32_t seasons = intInfo[r][1];
            C text[kSeasonNameRoom];
            int32_t first = 0;
            // The interval's name (when the book has one) with an underscore
            // and the season number.
            const int32_t n = book.season(r, 0, text, kSeasonNameRoom);
            const int32_t t = n < 0 ? 0 : strip(text, n, &first);
            if (t > 0 && length > t && F::same_name(name, t, text + first, t)) {
                if (name[t] != C('_')) continue;  // not of this row
                int64_t v = 0;
                bool digits = true;
                for (int32_t i = t + 1; i < length && digits; ++i) {
                    digits = digit<F>(name[i]);
                    if (digits && v <= seasons) v = v * 10 + (name[i] - C('0'));
                }
                if (digits && v >= 1 && v <= seasons) {
                    if (interval_code != nullptr) *interval_code = intInfo[r][2];
                    return base + static_cast<int32_t>(v);
                }
            }
            for (int32_t k = 1; k <= seasons; ++k) {
                const int32_t m = book.season(r, k, text, kSeasonNameRoom);
                if (m < 0) break;
                const int32_t kept = strip(text, m, &first);
                if (kept > 0 && F::same_name(text + first, kept, name, length)) {
                    if (interval_code != nullptr) *interval_code = intInfo[r][2];
                    return base + k;
                }
            }
        }
    }
    // Interval name, underscore, season number.
    const int32_t u = find(name, length, "_", 1);
    if (u < 1) return 0;
    // Digits only, as in the catalogue form above. The number is read before
    // the interval name, which may ask the task's custom intervals.
    for (int32_t i = u + 1; i < length; ++i)
        if (!digit<F>(name[i])) return 0;
    int64_t number = 0;
    if (!F::to_whole(name + u + 1, length - u - 1, &number) || number < 1) return 0;
    typename F::Descriptor d{};
    if (interval::detail::zintstr<F>(name, u, &d) != 0) return 0;
    const int32_t code = static_cast<uint8_t>(d.code);
    if (code > kIntCustom || (code >= 2 && code <= kIntHour)) return 0;
    const int32_t offset = datekeySeasOffset[code];
    if (offset < 0) return 0;
    if (code != kIntObs && code != kIntCustom) {
        const int32_t r = season_row(code);
        if (r < 0 || number > intInfo[r][1]) return 0;
    } else if (number > 2147483647 - offset) {
        return 0;
    }
    if (interval_code != nullptr) *interval_code = code;
    return offset + static_cast<int32_t>(number);
}

// N-th weekday names: character 1 n (1..5), 2 "W", 3 the weekday (1..7),
// 4..6 the month's abbreviation, 7..8 "YR".
template <EventFlavour F>
int32_t nwkdomnchk(const typename F::Char* name, int32_t length, int32_t* n, int32_t* weekday,
                   int32_t* month) {
    using C = typename F::Char;
    static constexpr char kMonths[12][4] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (name == nullptr || length < 1 || length > F::kDatekeyNameRoom) return 0;
    C copy[kSeasonNameRoom];
    for (int32_t i = 0; i < kSeasonNameRoom; ++i) copy[i] = i < length ? name[i] : C(' ');
    F::upper(copy, length < kSeasonNameRoom ? length : kSeasonNameRoom);
    if (copy[2] != C('W') || !digit<F>(copy[1]) || !digit<F>(copy[3])) return 0;
    if (copy[7] != C('Y') || copy[8] != C('R')) return 0;
    int32_t m = 0;
    for (int32_t i = 0; i < 12 && m == 0; ++i)
        if (find(copy + 4, 3, kMonths[i], 3) == 0) m = i + 1;
    if (m == 0) return 0;
    const int32_t nth = static_cast<int32_t>(copy[1] - C('0'));
    const int32_t wd = static_cast<int32_t>(copy[3] - C('0'));
    if (nth < 1 || nth > 5 || wd < 1 || wd > 7) return 0;
    if (n != nullptr) *n = nth;
    if (weekday != nullptr) *weekday = wd;
    if (month != nullptr) *month = m;
    return 8959 + nth + 5 * wd + 35 * m;
}

// The date part of an outlier name's rest: "<n>OBS", "<datetime>DT" with H,
// M, S at positions 9, 12, 15 standing for colons, or "<date>D<digits>".
template <EventFlavour F>
int32_t extract_date(typename F::OutlierReader& reader, const typename F::Char* text, int32_t n,
                     double* value, int32_t* kind) {
    using C = typename F::Char;
    *value = missing();
    if (text == nullptr || n < 0 || n > F::kDatekeyNameRoom) return kNotFound;
    const int32_t e = find(text, n, "OBS", 3);
    if (e >= 0) {
        *kind = kKindObs;
        return reader.read(Read::kInt, text, e, value);
    }
    const int32_t f = find(text, n, "DT", 2);
    if (f >= 0) {
        C copy[F::kDatekeyNameRoom];
        for (int32_t i = 0; i < F::kDatekeyNameRoom; ++i) copy[i] = i < n ? text[i] : C(' ');
        static constexpr struct {
            int32_t at;
            char letter;
        } kMarks[] = {{9, 'H'}, {12, 'M'}, {15, 'S'}};
        for (const auto& mark : kMarks) {
            if (mark.at >= F::kDatekeyNameRoom) continue;
            const C c = copy[mark.at];
            if (c == C(mark.letter) || c == C(mark.letter - 'A' + 'a')) copy[mark.at] = C(':');
        }
        *kind = kKindDatetime;
        return reader.read(Read::kDatetime, copy, f, value);
    }
    int32_t j = n;
    while (j > 0 && digit<F>(text[j - 1])) --j;
    if (j == 0 || text[j - 1] != C('D')) return kNotFound;
    *kind = kKindDate;
    return reader.read(Read::kDate, text, j - 1, value);
}

// The TLS duration after a date part of the given kind.
template <EventFlavour F>
int32_t extract_duration(typename F::OutlierReader& reader, const typename F::Char* text, int32_t n,
                         int32_t kind, double* value) {
    *value = missing();
    if (text == nullptr || n < 0 || n > F::kDatekeyNameRoom) return kNotFound;
    int32_t from = 0;
    if (kind == kKindObs) {
        const int32_t e = find(text, n, "OBS", 3);
        if (e < 0) return kNotFound;
        from = e + 3;
    } else if (kind == kKindDatetime) {
        const int32_t f = find(text, n, "DT", 2);
        if (f < 0) return kNotFound;
        from = f + 2;
    } else if (kind == kKindDate) {
        int32_t j = n;
        while (j > 0 && digit<F>(text[j - 1])) --j;
        if (j == n || j == 0 || text[j - 1] != typename F::Char('D')) return kNotFound;
        from = j;
    } else {
        return kNotFound;
    }
    return reader.read(Read::kInt, text + from, n - from, value);
}

template <EventFlavour F>
int32_t outlnchk(const typename F::Char* name, int32_t length, int32_t upper_case, double* date,
                 int32_t* date_kind, int64_t* duration, int32_t* status) {
    using C = typename F::Char;
    int32_t ignored = 0;
    if (status == nullptr) status = &ignored;
    *status = 0;
    if (date != nullptr) *date = missing();
    if (date_kind != nullptr) *date_kind = 0;
    if (duration != nullptr) *duration = 0;
    if (name == nullptr || length < 4 || length > F::kDatekeyNameRoom) {
        *status = kNotOutlier;
        return 0;
    }
    C copy[F::kDatekeyNameRoom];
    for (int32_t i = 0; i < F::kDatekeyNameRoom; ++i) copy[i] = i < length ? name[i] : C(' ');
    if (upper_case == 0) F::upper(copy, length);
    int32_t row = -1;
    for (int32_t r = 0; r < 6 && row < 0; ++r) {
        const int32_t p = outl_namel[r];
        int32_t j = 0;
        while (j < p && copy[j] == C(outl_name[r][j])) ++j;
        if (j == p) row = r;
    }
    if (row < 0) {
        *status = kNotOutlier;
        return 0;
    }
    typename F::OutlierReader reader;
    if (!reader.ok()) {
        *status = kNotOutlier;
        return 0;
    }
    const int32_t p = outl_namel[row];
    double value = missing();
    int32_t kind = 0;
    const int32_t found = extract_date<F>(reader, copy + p, length - p, &value, &kind);
    if (found == kNotFound || is_missing(value)) {
        *status = kNotOutlier;
        return 0;
    }
    *status = found;
    if (date != nullptr) *date = value;
    if (date_kind != nullptr) *date_kind = kind;
    if (outl_type[row] == 111) {  // TLS: a duration follows
        double span = missing();
        const int32_t read = extract_duration<F>(reader, copy + 3, length - 3, kind, &span);
        if (read == kNotFound || is_missing(span)) {
            *status = kNotOutlier;
            return 0;
        }
        *status = read;
        if (duration != nullptr) *duration = trunc64(span);
    }
    return outl_type[row];
}

}  // namespace kalends::events::detail
