// Texts of the stand-in kernel and its DATE and DATETIME informats.
#include <array>
#include <cctype>

#include "kalends/calendar_limits.h"
#include "kernel_impl.h"

namespace kalends::host::kernel_impl {

namespace {

// A length of zero or less gives an empty text even for a null pointer; any character above 127
// fails the whole text.
template <class Char>
std::optional<std::string> narrow_text(const Char* text, int64_t length) {
    std::string out;
    if (length <= 0) return out;
    if (text == nullptr) return std::nullopt;
    out.reserve(static_cast<std::size_t>(length));
    for (int64_t i = 0; i < length; ++i) {
        if (text[i] > 127) return std::nullopt;
        out.push_back(static_cast<char>(text[i]));
    }
    return out;
}

}  // namespace

std::optional<std::string> narrow(const uint32_t* text, int64_t length) { return narrow_text(text, length); }
std::optional<std::string> narrow(const char32_t* text, int64_t length) { return narrow_text(text, length); }

// Truncates to capacity and writes no terminator; a null buffer or a capacity of zero or less
// writes nothing.
int64_t widen(std::string_view text, uint32_t* buffer, int64_t capacity) {
    if (buffer == nullptr || capacity <= 0) return 0;
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity));
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<unsigned char>(text[i]);
    return static_cast<int64_t>(n);
}

namespace {

constexpr std::array<std::string_view, 12> kMonthAbbrev = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Days before each month in a common year; the leap day is added for months after February.
constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kDaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};


std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Leading digits (at most max) as a number; nullopt when there are none.
std::optional<int64_t> digits(std::string_view& s, std::size_t max) {
    // Reads no more than max digits: "2020X" with max 2 gives 20 and leaves "20X".
    std::size_t n = 0;
    int64_t value = 0;
    while (n < s.size() && n < max && std::isdigit(static_cast<unsigned char>(s[n]))) {
        value = value * 10 + (s[n] - '0');
        ++n;
    }
    if (n == 0) return std::nullopt;
    s.remove_prefix(n);
    return value;
}

// ddMONyy or ddMONyyyy at the start of s; the rest stays in s.
std::optional<int64_t> date_part(std::string_view& s, int32_t cutoff) {
    // Parsing works on a copy, so s moves past the date only when the whole date reads.
    std::string_view rest = s;
    auto day = digits(rest, 2);
    if (!day || rest.size() < 3) return std::nullopt;
    std::string month(rest.substr(0, 3));
    for (char& c : month) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    rest.remove_prefix(3);
    int m = -1;
    for (int i = 0; i < 12; ++i)
        if (kMonthAbbrev[static_cast<std::size_t>(i)] == month) m = i;
    if (m < 0) return std::nullopt;
    std::size_t before = rest.size();
    // Years take 2, 4 or 5 digits, so "01JAN202" fails on its 3 digits.
    auto year = digits(rest, 5);
    std::size_t width = before - rest.size();
    if (!year || (width != 2 && width != 4 && width != 5)) return std::nullopt;
    int64_t y = *year;
    // A two-digit year falls in the 100 years starting at the cutoff: with 1920, 25 becomes 1925
    // and 15 becomes 2015.
    if (width == 2) {
        y += cutoff - cutoff % 100;
        if (*year < cutoff % 100) y += 100;
    }
    if (y < kFirstYear || y > kLastYear) return std::nullopt;
    int length = kDaysIn[m] + (m == 1 && is_leap_year(y) ? 1 : 0);
    // The day must exist in that month, so 29FEB is refused outside leap years.
    if (*day < 1 || *day > length) return std::nullopt;
    s = rest;
    return days_before_year(y) + kDaysBefore[m] + (m > 1 && is_leap_year(y) ? 1 : 0) + *day;
}

}  // namespace

std::optional<double> read_date(std::string_view text, int32_t cutoff) {
    std::string_view s = trim(text);
    auto date = date_part(s, cutoff);
    if (!date || !s.empty()) return std::nullopt;
    return static_cast<double>(*date);
}

std::optional<double> read_datetime(std::string_view text, int32_t cutoff) {
    std::string_view s = trim(text);
    auto date = date_part(s, cutoff);
    if (!date) return std::nullopt;
    int64_t parts[3] = {0, 0, 0};
    constexpr int64_t kLimits[3] = {23, 59, 59};
    // Up to three ":dd" parts follow, each optional from the end: "01JAN2020:10" reads as
    // 10:00:00. A third digit, as in ":100", fails because the next part then lacks its colon.
    for (int i = 0; i < 3 && !s.empty(); ++i) {
        if (s.front() != ':') return std::nullopt;
        s.remove_prefix(1);
        auto value = digits(s, 2);
        if (!value || *value > kLimits[i]) return std::nullopt;
        parts[i] = *value;
    }
    if (!s.empty()) return std::nullopt;
    // The date's day number times 86400, plus the time of day in seconds.
    return static_cast<double>(*date * 86400 + parts[0] * 3600 + parts[1] * 60 + parts[2]);
}

}  // namespace kalends::host::kernel_impl
