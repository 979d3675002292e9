// The ISO form of a date or datetime written another way (kalends/date_hint.h).
#include "kalends/date_hint.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "kalends/calendar_limits.h"
#include "kalends/shown_word.h"
#include "standin_impl.h"

namespace kalends::host {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads [from, from + n digits) where min <= n <= max; advances *at.
std::optional<int32_t> number(std::string_view word, std::size_t* at, std::size_t min, std::size_t max) {
    // Reads greedily up to max digits. If fewer than min were read, or another digit follows the
    // last one read, it fails and leaves *at where it was. So a run longer than max never splits
    // into two numbers: with min 1 and max 2, "123" fails instead of giving 12.
    std::size_t n = 0;
    int32_t value = 0;
    while (*at + n < word.size() && n < max && is_digit(word[*at + n])) value = value * 10 + (word[*at + n++] - '0');
    if (n < min || (*at + n < word.size() && is_digit(word[*at + n]))) return std::nullopt;
    *at += n;
    return value;
}

// Consumes one character when it is one of separators and reports whether it did; at the end of
// word, or on any other character, *at is left unchanged.
bool take(std::string_view word, std::size_t* at, std::string_view separators) {
    if (*at >= word.size() || separators.find(word[*at]) == std::string_view::npos) return false;
    ++*at;
    return true;
}

// Matches the three characters at *at against the English month abbreviations without regard to
// ASCII case, giving 1 for JAN to 12 for DEC and moving past them. Only three characters are
// compared, so any letters after them are left for the caller to reject.
std::optional<int32_t> month_name(std::string_view word, std::size_t* at) {
    static constexpr std::array<std::string_view, 12> kNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                                "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (*at + 3 > word.size()) return std::nullopt;
    char upper[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const char c = word[*at + i];
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    for (std::size_t m = 0; m < kNames.size(); ++m)
        if (kNames[m] == std::string_view(upper, 3)) {
            *at += 3;
            return static_cast<int32_t>(m + 1);
        }
    return std::nullopt;
}

// What read_date and read_time take from the word before any range check: month 13 or hour 25 can
// stand here, and date_hint decides what is out of range.
struct Parts {
    int32_t year = 0, month = 0, day = 0;
    int32_t other_month = 0, other_day = 0;  // the day-first reading, when there is one
    bool compact = false;  // yyyymmdd
    bool timed = false;
    int32_t hour = 0, minute = 0;
    // A view into the word passed to read_time, so it is valid only while that word is.
    std::string_view second;  // as written ("" when not given), fraction included
};

// The date at the start of word in one of the forms; *at is left behind it.
bool read_date(std::string_view word, std::size_t* at, Parts* p) {
    // Kept so the day-first forms can be read again from the start after the year-first form fails
    // part-way.
    const std::size_t start = *at;
    // yyyymmdd, alone (a whole number that is no such date gets no hint).
    if (word.size() == 8) {
        std::size_t i = 0;
        // Only a word of exactly eight digits gets past this, and i is local, so *at moves only on
        // success. For 20241301, with 2024 in range, this gives year 2024, month 13, day 1, which
        // date_hint turns into an empty result because the word is compact.
        if (auto all = number(word, &i, 8, 8)) {
            p->year = *all / 10000;
            p->month = *all / 100 % 100;
            p->day = *all % 100;
            p->compact = true;
            *at = 8;
            // An eight-digit number whose first four digits fall below kFirstYear is no date, and
            // no other form is tried for it.
            return p->year >= kFirstYear;
        }
    }
    // yyyy-mm-dd, yyyy/mm/dd, yyyy.mm.dd
    if (auto year = number(word, at, 4, 5)) {
        // The first separator's position, so the second separator must be the same character:
        // 2024-03/15 is rejected.
        const std::size_t sep = *at;
        if (take(word, at, "-/.")) {
            auto month = number(word, at, 1, 2);
            if (month && *at < word.size() && word[*at] == word[sep] && take(word, at, "-/.")) {
                // The fresh Parts assigned here clears any fields set by the eight-digit attempt;
                // whatever follows the day is left to read_time.
                if (auto day = number(word, at, 1, 2)) {
                    *p = Parts{*year, *month, *day};
                    return true;
                }
            }
        }
    }
    *at = start;
    // dd/mm/yyyy or mm/dd/yyyy (also with - or .), ddMONyyyy (also dd-MON-yyyy)
    auto first = number(word, at, 1, 2);
    // With neither a year-first form nor a one- or two-digit number at the start, the word is no
    // date.
    if (!first) return false;
    const std::size_t sep = *at;
    // The separator is optional only before a month name, as in 05MAR2024; the numeric forms need
    // one.
    const bool separated = take(word, at, "-/. ");
    if (auto month = month_name(word, at)) {
        // A separator before the name must be repeated after it, so 05-MAR-2024 is read but
        // 05-MAR/2024 and 05-MAR2024 are not.
        if (separated && !take(word, at, std::string_view(&word[sep], 1))) return false;
        auto year = number(word, at, 4, 5);
        if (!year) return false;
        *p = Parts{*year, *month, *first};
        return true;
    }
    if (!separated) return false;
    auto second = number(word, at, 1, 2);
    if (!second || !take(word, at, std::string_view(&word[sep], 1))) return false;
    auto year = number(word, at, 4, 5);
    if (!year) return false;
    // Month first unless the first part is no month.
    if (*first > 12 && *second <= 12) {
        *p = Parts{*year, *second, *first};
    } else {
        *p = Parts{*year, *first, *second};
        // When both parts could be months, the month-first reading is kept and the day-first one
        // recorded: 03/04/2024 gives month 3 day 4, with month 4 day 3 as the alternative.
        // 13/04/2024 is read day first with no alternative, and 03/03/2024 records none since both
        // readings agree.
        if (*first != *second && *second <= 12) {
            p->other_month = *second;
            p->other_day = *first;
        }
    }
    return true;
}

// hh:mm[:ss[.f]] after a T, a blank or a colon.
bool read_time(std::string_view word, std::size_t* at, Parts* p) {
    // A date alone is accepted, and Parts stays untimed.
    if (*at == word.size()) return true;
    // The colon allows the 05MAR2024:10:30 shape as well as a T or a blank.
    if (!take(word, at, "Tt :")) return false;
    auto hour = number(word, at, 1, 2);
    if (!hour || !take(word, at, ":")) return false;
    auto minute = number(word, at, 2, 2);
    if (!minute) return false;
    // Set before the seconds are read; a later failure makes the whole word no date anyway.
    p->timed = true;
    p->hour = *hour;
    p->minute = *minute;
    if (*at == word.size()) return true;
    if (!take(word, at, ":")) return false;
    const std::size_t from = *at;
    if (!number(word, at, 2, 2)) return false;
    // A dot must be followed by at least one character, and the final check rejects anything after
    // the digits, so 10:30:15. and 10:30:15.x are no times.
    if (*at < word.size() && word[*at] == '.') {
        ++*at;
        if (*at == word.size()) return false;
        while (*at < word.size() && is_digit(word[*at])) ++*at;
    }
    // The seconds keep their written text, fraction included, such as "15.250", for date_hint to
    // show as written.
    p->second = word.substr(from, *at - from);
    return *at == word.size();
}

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Writes the last two decimal digits of a non-negative n: 7 gives "07", 123 gives "23".
void append_two(std::string& out, int32_t n) {
    out += static_cast<char>('0' + n / 10 % 10);
    out += static_cast<char>('0' + n % 10);
}

// The year is written unpadded, followed by a two-digit month and day.
std::string iso_date(int32_t year, int32_t month, int32_t day) {
    std::string out = std::to_string(year) + '-';
    append_two(out, month);
    out += '-';
    append_two(out, day);
    return out;
}

}  // namespace

// Empty when the word is in none of the forms. Otherwise it is "write" and the ISO form, with
// placeholders and the reason for the first part out of range, or else a day-first alternative.
std::string date_hint(std::string_view word) {
    Parts p;
    std::size_t at = 0;
    if (!read_date(word, &at, &p) || !read_time(word, &at, &p)) return {};
    const bool year_ok = p.year >= kFirstYear && p.year <= kLastYear;
    const bool month_ok = p.month >= 1 && p.month <= 12;
    // With an unknown month or year the day is checked against 31 only, so just a day impossible
    // in every month is reported. For 31/04/2024 the bound is 30, giving "write 2024-04-DD; the
    // day 31 is not 01 to 30 (April 2024)".
    const int32_t days = month_ok ? (year_ok ? days_in_month(p.year, p.month) : 31) : 31;
    const bool day_ok = p.day >= 1 && p.day <= days;
    std::string form, why;
    // Each part as written when it is in its range, else its placeholder;
    // the first part out of its range is named.
    const auto part = [&](bool ok, int32_t value, const char* placeholder, const std::string& out_of_range) {
        if (ok) {
            append_two(form, value);
            return;
        }
        form += placeholder;
        if (why.empty()) why = out_of_range;
    };
    if (year_ok) {
        form = std::to_string(p.year);
    } else {
        form = "YYYY";
        why = "the year " + std::to_string(p.year) + " is not " + std::to_string(kFirstYear) + " to " +
              std::to_string(kLastYear);
    }
    form += '-';
    part(month_ok, p.month, "MM", "the month " + std::to_string(p.month) + " is not 01 to 12");
    form += '-';
    // The month name and year are added only when both are in range, which keeps the kMonthNames
    // index valid.
    part(day_ok, p.day, "DD",
         "the day " + std::to_string(p.day) + " is not 01 to " + std::to_string(days) +
             (month_ok && year_ok ? " (" + std::string(kMonthNames[p.month - 1]) + " " + std::to_string(p.year) + ")"
                                  : std::string()));
    if (p.timed) {
        form += 'T';
        // Hours and minutes come from digit runs and are never negative, so only the upper bound
        // is checked.
        part(p.hour <= 23, p.hour, "hh", "the hour " + std::to_string(p.hour) + " is not 00 to 23");
        form += ':';
        part(p.minute <= 59, p.minute, "mm", "the minute " + std::to_string(p.minute) + " is not 00 to 59");
        form += ':';
        // Missing seconds are written as 00. Otherwise the text is compared with "60", which works
        // because the seconds begin with exactly two digits: "59.9" sorts below "60", while "60"
        // and "60.5" do not.
        if (p.second.empty())
            form += "00";
        else if (p.second < "60")
            form += shown_word(p.second);  // a long fraction is cut, as words in messages are
        else
            part(false, 0, "ss", "the second " + shown_word(p.second) + " is not 00 to 59");
    }
    std::string hint = "write " + form;
    // A compact word with any part out of range gets no hint at all, so a plain eight-digit number
    // is not reported as a broken date.
    if (!why.empty()) return p.compact ? std::string() : hint + "; " + why;
    // The day-first alternative is offered only for an untimed date whose month-first reading is
    // wholly in range, since any reason has already returned above.
    if (p.other_month != 0 && !p.timed) {
        const int32_t other = p.other_day;
        if (other >= 1 && other <= days_in_month(p.year, p.other_month))
            hint += " (or " + iso_date(p.year, p.other_month, other) + ", day first)";
    }
    return hint;
}

}  // namespace kalends::host
