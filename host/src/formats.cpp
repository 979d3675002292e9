// The stand-in's formats: DATE, DATETIME, INT and BEST.
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>

#include "standin_impl.h"

namespace kalends::host {

namespace {

// The kind that tells formats from informats in kFormats; find_format matches on it and
// read_informat accepts only the second.
constexpr int32_t kFormatKind = 70;
constexpr int32_t kInformatKind = 73;

// Formats and informats by name; the widths are the two default widths the
// format-information record reports.
constexpr std::array<Format, 7> kFormats = {{
    {"DATE", kFormatKind, 9, 7},
    {"DATETIME", kFormatKind, 16, 16},
    {"INT", kFormatKind, 12, 12},
    {"BEST", kFormatKind, 12, 12},
    {"DATE", kInformatKind, 9, 7},
    {"DATETIME", kInformatKind, 18, 18},
    {"INT", kInformatKind, 12, 12},
}};

// Upper-case, so same_name can match them in any case when reading, and they are printed as they
// stand.
constexpr const char* kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Only a is upper-cased, so b must already be upper-case, as every name passed here is.
bool same_name(std::string_view a, const char* b) {
    std::string_view bv(b);
    if (a.size() != bv.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != bv[i]) return false;
    }
    return true;
}

std::string stars(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

// Text wider than width is replaced by stars, never cut.
std::string right_align(const std::string& text, int width) {
    if (static_cast<int>(text.size()) > width) return stars(width);
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

// The text of a missing value: "." for the ordinary one, the letter or "_" for special ones.
std::string missing_text(double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    const auto code = static_cast<unsigned>((bits >> 40) & 0xFF);
    if ((bits >> 48) == 0xFFFF && (bits & 0xFFFFFFFFFFull) == 0) {
        if (code == 0xFF) return "_";
        if (code >= 0xE4 && code <= 0xFD) return std::string(1, static_cast<char>('A' + (0xFD - code)));
    }
    return ".";
}

std::string date_text(const Civil& c, int width) {
    char buf[32];
    // ddMONyyyy needs 9 columns, or 10 for a five-digit year. Widths from 7 up to that use a
    // two-digit year, and narrower ones just ddMON, so a five-digit year in width 9 shows two
    // digits.
    if (width >= 9 + (c.year > 9999 ? 1 : 0)) {
        std::snprintf(buf, sizeof buf, "%02d%s%d", c.day, kMonths[c.month - 1], c.year);
    } else if (width >= 7) {
        std::snprintf(buf, sizeof buf, "%02d%s%02d", c.day, kMonths[c.month - 1], c.year % 100);
    } else {
        std::snprintf(buf, sizeof buf, "%02d%s", c.day, kMonths[c.month - 1]);
    }
    return buf;
}

std::string render_date(double value, int width) {
    const double day = std::floor(value);
    // Days outside the range are mapped to the day before it, so civil_from_day reports them as
    // absent and stars are shown; this also keeps the int64 cast in range.
    const auto civil = civil_from_day(day >= kFirstDay && day <= kLastDay ? static_cast<int64_t>(day) : kFirstDay - 1);
    // ddMON, the shortest form, needs five columns.
    if (!civil || width < 5) return stars(width);
    return right_align(date_text(*civil, width), width);
}

std::string render_datetime(double value, int width) {
    const double seconds = std::floor(value);
    // Flooring the day keeps the time of day within 0 to 86399 for negative values too: -1 second
    // is day -1 at 23:59:59.
    const double day = std::floor(seconds / 86400.0);
    const auto civil = civil_from_day(day >= kFirstDay && day <= kLastDay ? static_cast<int64_t>(day) : kFirstDay - 1);
    if (!civil) return stars(width);
    const auto tod = static_cast<int32_t>(seconds - day * 86400.0);
    // From width 18 (19 for a five-digit year) the date part is given width 10, so date_text keeps
    // the full year in ddMONyyyy:hh:mm:ss. Below that the year has two digits, 16 columns in all,
    // and narrower widths get stars.
    const int date_width = width >= 18 + (civil->year > 9999 ? 1 : 0) ? 10 : 7;
    if (width < 16) return stars(width);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s:%02d:%02d:%02d", date_text(*civil, date_width).c_str(), tod / 3600,
                  tod / 60 % 60, tod % 60);
    return right_align(buf, width);
}

std::string render_int(double value, int width) {
    char buf[400];
    // 400 bytes hold any finite double printed without a fraction, up to 309 digits. Negative
    // values that round to zero print as "-0", which is turned into "0" here.
    std::snprintf(buf, sizeof buf, "%.0f", value);
    std::string text = buf;
    if (text == "-0") text = "0";
    return right_align(text, width);
}

std::string render_best(double value, int width) {
    char buf[400];
    // Tries 15 significant digits down to 1 and keeps the first text that fits: 1/3 in width 12
    // gives 0.3333333333, with 10 digits.
    for (int digits = 15; digits >= 1; --digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, value);
        if (static_cast<int>(std::string_view(buf).size()) <= width) return right_align(buf, width);
    }
    return stars(width);
}

std::string_view trim(std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
}

// Reads up to max_digits decimal digits at the front of t (at least one).
std::optional<int32_t> take_digits(std::string_view& t, std::size_t min_digits, std::size_t max_digits) {
    std::size_t n = 0;
    int32_t v = 0;
    while (n < t.size() && n < max_digits && t[n] >= '0' && t[n] <= '9') v = v * 10 + (t[n++] - '0');
    if (n < min_digits) return std::nullopt;
    t.remove_prefix(n);
    return v;
}

// ddMONyy or ddMONyyyy; two-digit years are expanded with the cutoff.
std::optional<double> read_date(std::string_view& t, int32_t cutoff) {
    const auto day = take_digits(t, 1, 2);
    if (!day || t.size() < 3) return std::nullopt;
    int32_t month = 0;
    for (int32_t m = 0; m < 12; ++m)
        if (same_name(t.substr(0, 3), kMonths[m])) month = m + 1;
    if (month == 0) return std::nullopt;
    t.remove_prefix(3);
    const std::size_t before = t.size();
    auto year = take_digits(t, 2, 5);
    if (!year) return std::nullopt;
    const std::size_t digits = before - t.size();
    // Three-digit years are refused; two digits go through the cutoff, and four or five stand as
    // written.
    if (digits == 3) return std::nullopt;
    if (digits == 2) {
        // Widened: the cutoff can be any option value.
        const int64_t e = cutoff % 100;
        // Two-digit years fall within the hundred years starting at the cutoff: with cutoff 1920,
        // 45 gives 1945 and 05 gives 2005.
        const int64_t full = int64_t{cutoff} - e + *year + (*year < e ? 100 : 0);
        if (full < kFirstYear || full > kLastYear) return std::nullopt;
        *year = static_cast<int32_t>(full);
    }
    // Rejects a day beyond its month, such as 31APR.
    const auto d = day_from_civil(*year, month, *day);
    if (!d) return std::nullopt;
    return static_cast<double>(*d);
}

std::optional<double> read_value(const Format& format, std::string_view t, int32_t cutoff) {
    const std::string_view name(format.name);
    if (name == "INT") {
        bool negative = false;
        if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
            negative = t[0] == '-';
            t.remove_prefix(1);
        }
        // At most nine digits, so the value fits int32_t; a sign alone or any trailing text is
        // refused.
        const auto v = take_digits(t, 1, 9);
        if (!v || !t.empty()) return std::nullopt;
        return negative ? -static_cast<double>(*v) : static_cast<double>(*v);
    }
    const auto date = read_date(t, cutoff);
    if (!date) return std::nullopt;
    if (name == "DATE") return t.empty() ? date : std::nullopt;
    // DATETIME: the date, then :hh:mm with optional :ss.
    int32_t parts[3] = {0, 0, 0};
    // Hours and minutes are each required after a colon, but the seconds may be left off, so
    // 05MAR2024:10:30 is read as 10:30:00.
    for (int i = 0; i < 3; ++i) {
        if (t.empty() && i == 2) break;
        if (t.empty() || t[0] != ':') return std::nullopt;
        t.remove_prefix(1);
        const auto v = take_digits(t, 1, 2);
        if (!v) return std::nullopt;
        parts[i] = *v;
    }
    if (!t.empty() || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    // Seconds from day 0, the same scale that render_datetime reads.
    return *date * 86400.0 + parts[0] * 3600.0 + parts[1] * 60.0 + parts[2];
}

}  // namespace

std::optional<double> read_informat(const Format& format, std::string_view text, int32_t cutoff) {
    // Formats cannot be used for reading, and the text is stripped of blanks at both ends first.
    if (format.kind != kInformatKind) return std::nullopt;
    return read_value(format, trim(text), cutoff);
}

// Trailing blanks are dropped and case is ignored. DATE, DATETIME and INT exist as both kinds, so
// kind picks the record.
const Format* find_format(std::string_view name, int32_t kind) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    for (const Format& f : kFormats)
        if (f.kind == kind && same_name(name, f.name)) return &f;
    return nullptr;
}

// Width, then missing values, then infinities are handled before the name is looked at; any name
// other than DATE, DATETIME and INT is shown as BEST.
std::string render_format(const Format& format, double value, int width) {
    if (width <= 0) return {};
    if (std::isnan(value)) return right_align(missing_text(value), width);
    if (std::isinf(value)) return stars(width);
    const std::string_view name(format.name);
    if (name == "DATE") return render_date(value, width);
    if (name == "DATETIME") return render_datetime(value, width);
    if (name == "INT") return render_int(value, width);
    return render_best(value, width);
}

}  // namespace kalends::host
