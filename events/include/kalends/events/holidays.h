// Predefined holidays, Easter and the n-th weekday of a month, generic over
// the flavour (an EventFlavour, policies/names.h).
#pragma once

#include <array>
#include <optional>

#include <cstdint>

#include "kalends/calendar_limits.h"
#include "kalends/events/policies/names.h"
#include "kalends/interval/names.h"
#include "kalends/interval/step.h"
#include "kalends/interval/yearcheck.h"
#include "kalends/shell.h"

namespace kalends::events::detail {

using kalends::kFirstYear;
using kalends::kLastYear;

constexpr int32_t kFirstHoliday = 20;
constexpr int32_t kLastHoliday = 44;
constexpr int32_t kHolidayCount = kLastHoliday - kFirstHoliday + 1;
constexpr int32_t kHolidayNameRoom = 32;

// How a holiday's date is made.
enum class Rule : uint8_t {
    kEaster,      // Easter Sunday
    kNthWeekday,  // n-th weekday of a month (n 5: the last)
    kFixed,       // a fixed day
    kSundayNext,  // a fixed day; the next day when it is a Sunday
    kWeekendNear, // a fixed day; Sunday moves to Monday, Saturday to Friday
    kVictoria,    // the first Monday after 17 May
};

struct Holiday {
    Rule rule;
    int8_t month;
    int8_t day;      // fixed rules
    int8_t weekday;  // kNthWeekday
    int8_t n;        // kNthWeekday
};

// By code, 20..44.
inline constexpr Holiday kHolidays[kHolidayCount] = {
    {Rule::kEaster, 0, 0, 0, 0},            // 20 EASTER
    {Rule::kNthWeekday, 11, 0, 5, 4},       // 21 THANKSGIVING
    {Rule::kFixed, 12, 26, 0, 0},           // 22 BOXING
    {Rule::kFixed, 7, 1, 0, 0},             // 23 CANADA
    {Rule::kFixed, 12, 25, 0, 0},           // 24 CHRISTMAS
    {Rule::kNthWeekday, 6, 0, 1, 3},        // 25 FATHERS
    {Rule::kFixed, 10, 31, 0, 0},           // 26 HALLOWEEN
    {Rule::kFixed, 7, 4, 0, 0},             // 27 USINDEPENDENCE
    {Rule::kNthWeekday, 9, 0, 2, 1},        // 28 LABOR
    {Rule::kNthWeekday, 5, 0, 2, 5},        // 29 MEMORIAL
    {Rule::kNthWeekday, 5, 0, 1, 2},        // 30 MOTHERS
    {Rule::kFixed, 1, 1, 0, 0},             // 31 NEWYEAR
    {Rule::kNthWeekday, 10, 0, 2, 2},       // 32 THANKSGIVINGCANADA
    {Rule::kFixed, 2, 14, 0, 0},            // 33 VALENTINES
    {Rule::kVictoria, 5, 17, 0, 0},         // 34 VICTORIA
    {Rule::kSundayNext, 7, 1, 0, 0},        // 35 CANADAOBSERVED
    {Rule::kNthWeekday, 1, 0, 2, 3},        // 36 MLK
    {Rule::kNthWeekday, 2, 0, 2, 3},        // 37 USPRESIDENTS
    {Rule::kFixed, 11, 11, 0, 0},           // 38 VETERANS
    {Rule::kWeekendNear, 11, 11, 0, 0},     // 39 VETERANSUSG
    {Rule::kSundayNext, 11, 11, 0, 0},      // 40 VETERANSUSPS
    {Rule::kNthWeekday, 10, 0, 2, 2},       // 41 COLUMBUS
    {Rule::kFixed, 6, 19, 0, 0},            // 42 JUNETEENTH
    {Rule::kWeekendNear, 6, 19, 0, 0},      // 43 JUNETEENTHUSG
    {Rule::kSundayNext, 6, 19, 0, 0},       // 44 JUNETEENTHUSPS
};

// Parses "WEEK.<weekday>" (weeks starting on that weekday, 1..7).
template <EventFlavour F>
bool parse_week_from(int32_t weekday, typename F::Descriptor* out) {
    using C = typename F::Char;
    const C name[6] = {C('W'), C('E'), C('E'), C('K'), C('.'), C('0' + weekday)};
    *out = typename F::Descriptor{};
    return interval::detail::zintstr<F>(name, 6, out) == 0;
}

// The descriptor of "WEEK.<weekday>", parsed once per weekday on first use;
// a weekday whose parse failed then is parsed again on every call.
template <EventFlavour F>
bool week_from(int32_t weekday, typename F::Descriptor* out) {
    using D = typename F::Descriptor;
    static const std::array<std::optional<D>, 8> parsed = [] {
        std::array<std::optional<D>, 8> table{};
        for (int32_t w = 1; w <= 7; ++w) {
            D d{};
            if (parse_week_from<F>(w, &d)) table[static_cast<std::size_t>(w)] = d;
        }
        return table;
    }();
    if (weekday >= 1 && weekday <= 7 && parsed[static_cast<std::size_t>(weekday)]) {
        *out = *parsed[static_cast<std::size_t>(weekday)];
        return true;
    }
    return parse_week_from<F>(weekday, out);
}

// Easter Sunday by the anonymous Gregorian computus; the date is made from
// the year as passed.
template <EventFlavour F>
double zeaster(double year) {
    const int64_t y = trunc64(year);
    if (y < kFirstYear || y > kLastYear) return missing();
    const int64_t a = y % 19, b = y / 100, c = y % 100;
    const int64_t d = b / 4, e = b % 4;
    const int64_t f = (b + 8) / 25;
    const int64_t g = (b - f + 1) / 3;
    const int64_t h = (19 * a + b - d - g + 15) % 30;
    const int64_t i = c / 4, k = c % 4;
    const int64_t l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int64_t m = (a + 11 * h + 22 * l) / 451;
    const int64_t t = h + l - 7 * m + 114;
    return F::mdy_real(static_cast<double>(t / 31), static_cast<double>(t % 31 + 1), year);
}

// The n-th given weekday of a month; n of 5 or more gives the last one. A
// fractional month counts as its whole part.
template <EventFlavour F>
double znwdomon(int32_t weekday, double n, double month, double year) {
    if (weekday < 1 || weekday > 7) return missing();
    typename F::Descriptor week;
    if (!week_from<F>(weekday, &week)) return missing();
    if (is_missing(n)) return missing();
    const bool last = n >= 5;
    // The fifth is the fourth plus a week, so that the last weekday of
    // December 20000 is found although its fifth may lie beyond the range.
    const double steps = last ? 4 : n;
    const double first = F::mdy_real(month, 1, year);
    if (is_missing(first)) return missing();
    const bool on = F::weekday_of(first) == weekday;
    const double r = interval::step<F>(week, first, on ? steps - 1 : steps);
    if (is_missing(r)) return missing();
    if (!last) return r;
    const double fifth = r + 7;
    if (fifth <= static_cast<double>(kLastDay) && F::month_of(fifth) == static_cast<double>(trunc32(month)))
        return fifth;
    return r;
}

template <EventFlavour F>
double holiday_date(int32_t code, double year) {
    const Holiday& h = kHolidays[code - kFirstHoliday];
    switch (h.rule) {
        case Rule::kEaster:
            return zeaster<F>(year);
        case Rule::kNthWeekday:
            return znwdomon<F>(h.weekday, h.n, h.month, year);
        case Rule::kFixed:
            return F::mdy_real(h.month, h.day, year);
        case Rule::kSundayNext: {
            const double d = F::mdy_real(h.month, h.day, year);
            return F::weekday_of(d) == 1 ? d + 1 : d;
        }
        case Rule::kWeekendNear: {
            const double d = F::mdy_real(h.month, h.day, year);
            const double w = F::weekday_of(d);
            return w == 1 ? d + 1 : w == 7 ? d - 1 : d;
        }
        case Rule::kVictoria: {
            typename F::Descriptor week;
            if (!week_from<F>(2, &week)) return missing();
            return interval::step<F>(week, F::mdy_real(h.month, h.day, year), 1);
        }
    }
    return missing();
}

template <EventFlavour F>
double zholidat(uint32_t code, double year) {
    if constexpr (F::kHolidayYearExpands) {
        if (interval::detail::zyrcheck<F>(&year, 1) != interval::detail::YearCheck::kUsable) return missing();
    } else {
        if (!(year >= static_cast<double>(kFirstYear) && year <= static_cast<double>(kLastYear)))
            return missing();
    }
    if (code < static_cast<uint32_t>(kFirstHoliday) || code > static_cast<uint32_t>(kLastHoliday))
        return missing();
    const double r = holiday_date<F>(static_cast<int32_t>(code), year);
    return is_missing(r) ? missing() : r;
}

// Leading and trailing blanks of a text: its first kept position and length.
template <class C>
int32_t strip(const C* text, int32_t n, int32_t* first) {
    int32_t a = 0;
    while (a < n && text[a] == C(' ')) ++a;
    while (n > a && text[n - 1] == C(' ')) --n;
    *first = a;
    return n - a;
}

template <EventFlavour F>
int32_t zholnchk(const typename F::Char* text, int32_t length) {
    using C = typename F::Char;
    if (text == nullptr || length < 1) return 0;
    typename F::NameBook book;
    if (!book.ok()) return 0;
    for (int32_t code = kFirstHoliday; code <= kLastHoliday; ++code) {
        C name[kHolidayNameRoom];
        const int32_t n = book.holiday(code, name, kHolidayNameRoom);
        if (n < 0) continue;
        int32_t first = 0;
        const int32_t kept = strip(name, n, &first);
        if (kept > 0 && F::same_name(name + first, kept, text, length)) return code;
    }
    return 0;
}

template <EventFlavour F>
double zholiday(const typename F::Char* text, int32_t length, double year) {
    const int32_t code = zholnchk<F>(text, length);
    if (code == 0) return missing();
    if (interval::detail::zyrcheck<F>(&year, 1) != interval::detail::YearCheck::kUsable) return missing();
    return zholidat<F>(static_cast<uint32_t>(code), year);
}

}  // namespace kalends::events::detail
