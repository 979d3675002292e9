/*
 * Reads and writes the command's words and values. split_line cuts a writable line into
 * blank-separated words and double-quoted texts, decoding the quoted ones in place. read_numeric
 * tries, in order, a small integer, a missing value, a decimal and then an ISO date or datetime,
 * and explains in a problem text what it refuses. The append_ and format_ functions write numbers,
 * missing codes, dates, datetimes and JSON strings back out. The Word views from split_line and
 * command_word point into the caller's buffer, which must outlive them.
 */
#include "text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "kalends/date_hint.h"
#include "kalends/jobs/words.h"
#include "kalends/shell.h"
#include "kalends/shown_word.h"

namespace kalends::cli {

namespace {

// A lookup indexed by unsigned byte value that marks space, tab, CR and LF. Every byte of 0x80 and
// above is not blank.
constexpr auto kBlanks = [] {
    std::array<bool, 256> blank{};
    for (const unsigned char c : {' ', '\t', '\r', '\n'}) blank[c] = true;
    return blank;
}();

bool is_blank(char c) { return kBlanks[static_cast<unsigned char>(c)]; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits [from, from + count) of word as a number; nullopt when any is not a digit.
std::optional<int32_t> digits(std::string_view word, std::size_t from, std::size_t count) {
    // A range past the end is refused before any byte is read, so a short word gives nullopt
    // rather than reading out of bounds.
    if (from + count > word.size()) return std::nullopt;
    int32_t n = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (!is_digit(word[i])) return std::nullopt;
        n = n * 10 + (word[i] - '0');
    }
    return n;
}

// Decodes the inside of a quoted word in place (\" and \\ are escapes, other
// bytes stand); answers the decoded length.
std::size_t unescape(char* inner, std::size_t size) {
    // n never passes i, so each write lands on a byte already read. The 4 bytes a\"b become a"b
    // with length 3. A lone backslash, or one before any other byte, is kept.
    std::size_t n = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (inner[i] == '\\' && i + 1 < size && (inner[i + 1] == '"' || inner[i + 1] == '\\')) ++i;
        inner[n++] = inner[i];
    }
    return n;
}

// A finite decimal number (optional sign, digits, point, exponent) using all of word.
std::optional<double> read_decimal(std::string_view word, std::string* problem) {
    std::string_view body = word;
    // A leading '+' is dropped because from_chars does not take one. A '-' is kept for from_chars.
    // A sign must be followed by a digit or a point, so -inf and --1 are refused.
    if (!body.empty() && (body.front() == '+' || body.front() == '-') && body.size() > 1) {
        if (!(is_digit(body[1]) || body[1] == '.')) return std::nullopt;
        if (body.front() == '+') body.remove_prefix(1);
    }
    // The first byte must be a digit, a point or a minus, so words such as inf or nan that the
    // general format would accept are refused. A lone "+" also stops here.
    if (body.empty() || !(is_digit(body.front()) || body.front() == '.' || body.front() == '-'))
        return std::nullopt;
    double value = 0;
    const char* end = body.data() + body.size();
    auto [ptr, ec] = std::from_chars(body.data(), end, value, std::chars_format::general);
    if (ptr != end) return std::nullopt;
    // Only this failure leaves a problem, so read_numeric reports it instead of trying a date, as
    // with 1e999.
    if (ec == std::errc::result_out_of_range) {
        *problem = "is out of the range of numbers";
        return std::nullopt;
    }
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The number of digits from `from` on.
std::size_t digit_run(std::string_view word, std::size_t from) {
    std::size_t n = 0;
    while (from + n < word.size() && is_digit(word[from + n])) ++n;
    return n;
}

// Day count of yyyy-mm-dd (4 or 5 year digits) at the start of word; sets *length.
// nullopt with *problem set when it has the shape but is no day of the calendar.
std::optional<double> read_date_part(std::string_view word, std::size_t* length, std::string* problem) {
    // The year has 4 or 5 digits and the month and day have 1 or 2 digits each. Anything shorter
    // or longer is not a date shape, and nullopt comes back with no problem.
    const std::size_t year_digits = digit_run(word, 0);
    if ((year_digits != 4 && year_digits != 5) || year_digits >= word.size() || word[year_digits] != '-')
        return std::nullopt;
    const std::size_t month_digits = digit_run(word, year_digits + 1);
    const std::size_t dash = year_digits + 1 + month_digits;
    if (month_digits == 0 || month_digits > 2 || dash >= word.size() || word[dash] != '-') return std::nullopt;
    const std::size_t day_digits = digit_run(word, dash + 1);
    if (day_digits == 0 || day_digits > 2) return std::nullopt;
    auto year = digits(word, 0, year_digits);
    auto month = digits(word, year_digits + 1, month_digits);
    auto day = digits(word, dash + 1, day_digits);
    // The suggested date is the input padded to two digits, so 2026-3-2 suggests 2026-03-02. The
    // day is lowered, but not below 28, until ziddmdy no longer gives a missing value.
    if (month_digits == 1 || day_digits == 1) {
        // The example is a day of the calendar: the parts held to their ranges.
        const int32_t y = std::clamp<int32_t>(static_cast<int32_t>(*year), 1582, 20000);
        const int32_t m = std::clamp<int32_t>(static_cast<int32_t>(*month), 1, 12);
        int32_t d = std::max<int32_t>(static_cast<int32_t>(*day), 1);
        while (d > 28 && is_missing(ziddmdy(m, d, y))) --d;
        char padded[48];
        std::snprintf(padded, sizeof padded, "%d-%02d-%02d", static_cast<int>(y), static_cast<int>(m),
                      static_cast<int>(d));
        *problem = "has a one-digit month or day: write two digits, as in " + std::string(padded);
        return std::nullopt;
    }
    *length = year_digits + 6;
    const double days = ziddmdy(*month, *day, *year);
    if (is_missing(days)) {
        *problem = jobs::date_problem(*year, *month, *day);
        return std::nullopt;
    }
    return days;
}

// Seconds of hh:mm:ss[.fraction], all of word.
std::optional<double> read_time(std::string_view word) {
    // hh:mm:ss has fixed two-digit fields. A size of at least 8 guarantees sec has two bytes, and
    // a point must be followed by at least one digit.
    if (word.size() < 8 || word[2] != ':' || word[5] != ':') return std::nullopt;
    auto hours = digits(word, 0, 2);
    auto minutes = digits(word, 3, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    std::string_view sec = word.substr(6);
    if (!is_digit(sec[0]) || !is_digit(sec[1]) || (sec.size() > 2 && (sec[2] != '.' || sec.size() == 3)))
        return std::nullopt;
    double seconds = 0;
    const char* end = sec.data() + sec.size();
    auto [ptr, ec] = std::from_chars(sec.data(), end, seconds, std::chars_format::fixed);
    // A value of 60 or more is refused, and so is NaN. 10:30:05.25 gives 36000 + 1800 + 5.25 =
    // 37805.25.
    if (ec != std::errc() || ptr != end || !(seconds < 60)) return std::nullopt;
    return *hours * 3600.0 + *minutes * 60.0 + seconds;
}

}  // namespace

// Only ASCII a-z change. Every other byte, including UTF-8 sequences, is copied as it is.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Clears *words first. On an error, *words keeps the words read before it. Quoted texts are
// decoded in place, so the line changes, and "" gives an empty word marked quoted.
bool split_line(char* line, std::size_t size, std::vector<Word>* words, std::string* error) {
    words->clear();
    std::size_t i = 0;
    while (true) {
        while (i < size && is_blank(line[i])) ++i;
        if (i >= size) break;
        if (line[i] != '"') {
            const std::size_t start = i;
            while (i < size && !is_blank(line[i])) ++i;
            words->push_back({std::string_view(line + start, i - start), false});
            continue;
        }
        const std::size_t start = ++i;
        while (i < size && line[i] != '"') i += (line[i] == '\\' && i + 1 < size) ? 2 : 1;
        if (i >= size) {
            *error = "unclosed double quote";
            return false;
        }
        words->push_back({std::string_view(line + start, unescape(line + start, i - start)), true});
        ++i;
        // A closing quote must be followed by a blank or the end, so "ab"c is refused. A word that
        // does not start with a quote, such as ab"c", stays one plain word.
        if (i < size && !is_blank(line[i])) {
            *error = "text right after a closing double quote";
            return false;
        }
    }
    return true;
}

// An argument wrapped in quotes is decoded in place inside arg, and the view points into arg. A
// single '"' is too short and stays a plain word.
Word command_word(std::string& arg) {
    if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"')
        return {std::string_view(arg.data() + 1, unescape(arg.data() + 1, arg.size() - 2)), true};
    return {arg, false};
}

std::string quote_word(std::string_view word) { return "\"" + shown_word(word) + "\""; }

// A point alone, or a point and one letter or underscore, with lower-case letters folded to upper
// case. ".5" is not a missing value, so it goes on to the decimal reader.
std::optional<double> read_missing(std::string_view word) {
    if (word.empty() || word[0] != '.') return std::nullopt;
    if (word.size() == 1) return std::bit_cast<double>(kMissingBits);
    if (word.size() != 2) return std::nullopt;
    const char c = word[1];
    if (c == '_') return std::bit_cast<double>(kMissingUnderscoreBits);
    if (c >= 'A' && c <= 'Z') return std::bit_cast<double>(missing_bits(c));
    if (c >= 'a' && c <= 'z') return std::bit_cast<double>(missing_bits(static_cast<char>(c - 'a' + 'A')));
    return std::nullopt;
}

namespace {

// A whole number of at most 15 digits with an optional sign, all of word:
// the usual word, read exactly without the general reader.
std::optional<double> read_small_integer(std::string_view word) {
    // At most 15 digits keeps n below 10^15, under 2^53, so the double is exact and int64 cannot
    // overflow. "-0" gives -0.0.
    std::size_t i = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    if (word.size() == i || word.size() - i > 15) return std::nullopt;
    int64_t n = 0;
    for (; i < word.size(); ++i) {
        if (!is_digit(word[i])) return std::nullopt;
        n = n * 10 + (word[i] - '0');
    }
    const double x = static_cast<double>(n);
    return word[0] == '-' ? -x : x;
}

// A date whose year has fewer than four digits: 26-12-14, 26-12-14T10:30:00.
bool short_year_date(std::string_view word) {
    // Used only to add a hint to the problem text.
    const std::size_t year = digit_run(word, 0);
    if (year == 0 || year > 3 || year >= word.size() || word[year] != '-') return false;
    const std::size_t month = digit_run(word, year + 1);
    const std::size_t at = year + 1 + month;
    if (month == 0 || month > 2 || at >= word.size() || word[at] != '-') return false;
    const std::size_t day = digit_run(word, at + 1);
    const std::size_t end = at + 1 + day;
    return day > 0 && day <= 2 && (end == word.size() || word[end] == 'T');
}

}  // namespace

// 2026-12-14 fails the integer and missing-value readers, skips the decimal reader and comes back
// as a day count with literal 'd'. 2026-12-14T10:30:00 gives days * 86400 + 37800 with literal
// 's'.
NumericWord read_numeric(std::string_view word) {
    NumericWord out;
    if (auto number = read_small_integer(word)) {
        out.value = number;
        return out;
    }
    if (auto missing = read_missing(word)) {
        out.value = missing;
        return out;
    }
    // Four or five digits and a dash start no decimal number: a date.
    const std::size_t year_digits = digit_run(word, 0);
    const bool dated = (year_digits == 4 || year_digits == 5) && year_digits < word.size() && word[year_digits] == '-';
    if (!dated) {
        if (auto number = read_decimal(word, &out.problem)) {
            out.value = number;
            return out;
        }
        // The problem is set only for a number out of range, and then the reading stops there.
        if (!out.problem.empty()) return out;
    }
    std::size_t length = 0;
    if (auto days = read_date_part(word, &length, &out.problem)) {
        if (length == word.size()) {
            out.value = days;
            out.literal = 'd';
            return out;
        }
        if (word[length] == 'T') {
            if (auto seconds = read_time(word.substr(length + 1))) {
                out.value = *days * 86400.0 + *seconds;
                out.literal = 's';
                return out;
            }
        }
        // The date part read but what follows is no time, so the general message with its hint
        // takes the place of any earlier problem.
        out.problem.clear();
    }
    if (out.problem.empty()) {
        out.problem = "is not a number, date, datetime or missing value";
        // A date written another way: the form to write instead.
        if (const std::string hint = kalends::host::date_hint(word); !hint.empty()) out.problem += ": " + hint;
        else if (short_year_date(word)) out.problem += ": the year of a date has four digits (yyyy-mm-dd)";
    }
    return out;
}

std::optional<std::string> missing_code(double value) {
    if (!is_missing(value)) return std::nullopt;
    // The byte at bits 40 to 47 picks the code. 0xFF gives "._", 0xFD to 0xE4 give ".A" to ".Z"
    // (0xFD - 0xE4 = 25 gives Z), and any other value gives ".".
    const unsigned code = (std::bit_cast<uint64_t>(value) >> 40) & 0xFFu;
    if (code == 0xFF) return std::string("._");
    if (code <= 0xFD && code >= 0xE4) return std::string{'.', static_cast<char>('A' + (0xFD - code))};
    return std::string(".");
}

// to_chars with no format writes the shortest text that reads back to the same double.
void append_number(std::string& out, double value) {
    if (auto code = missing_code(value)) {
        out += *code;
        return;
    }
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) {
        out += '?';
        return;
    }
    out.append(buf, ptr);
}

std::string format_number(double value) {
    std::string out;
    append_number(out, value);
    return out;
}

namespace {

// Appends n as `width` digits at least.
void append_digits(std::string& out, int32_t n, int width) {
    // The digits are gathered in reverse, zeros are added up to the width, and the result is
    // written from the back. n = 7 with width 2 gives "07", and 20000 with width 4 gives "20000".
    char buf[16];
    int length = 0;
    do {
        buf[length++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && length < 15);
    while (length < width) buf[length++] = '0';
    while (length > 0) out += buf[--length];
}

}  // namespace

// A fractional day count is floored to its day. On failure nothing has been appended, because
// append_date returns before writing anything.
bool append_date(std::string& out, double days) {
    if (!std::isfinite(days)) return false;
    int32_t month = 0, mday = 0, year = 0;
    if (zidmdyd(&month, &mday, &year, std::floor(days)) != 0) return false;
    append_digits(out, year, 4);
    out += '-';
    append_digits(out, month, 2);
    out += '-';
    append_digits(out, mday, 2);
    return true;
}

bool append_datetime(std::string& out, double seconds) {
    if (!std::isfinite(seconds)) return false;
    // floor keeps a negative time inside the day before it: -1 second gives day -1 with 86399
    // seconds left over, which is 23:59:59.
    const double day = std::floor(seconds / 86400.0);
    if (!append_date(out, day)) return false;
    double rest = seconds - day * 86400.0;
    // Rounding in the subtraction can leave rest outside [0, 86400). It is held inside that range
    // so the hour never reaches 24.
    if (rest < 0) rest = 0;
    if (rest >= 86400.0) rest = std::nextafter(86400.0, 0.0);
    const int32_t whole = trunc32(rest);
    const double fraction = rest - whole;
    out += 'T';
    append_digits(out, whole / 3600, 2);
    out += ':';
    append_digits(out, whole / 60 % 60, 2);
    out += ':';
    append_digits(out, whole % 60, 2);
    if (fraction > 0) {
        char frac[64];
        // The fixed form of 0.25 is "0.25", and dropping its first byte leaves ".25" after the
        // seconds.
        auto [ptr, ec] = std::to_chars(frac, frac + sizeof frac, fraction, std::chars_format::fixed);
        if (ec == std::errc() && ptr - frac > 1) out.append(frac + 1, ptr);  // drop the leading 0
    }
    return true;
}

std::optional<std::string> format_date(double days) {
    std::string out;
    if (!append_date(out, days)) return std::nullopt;
    return out;
}

std::optional<std::string> format_datetime(double seconds) {
    std::string out;
    if (!append_datetime(out, seconds)) return std::nullopt;
    return out;
}

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

void append_json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (c < 0x80) {
            switch (c) {
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20 || c == 0x7F) {
                        char buf[8];
                        std::snprintf(buf, sizeof buf, "\\u%04x", c);
                        out += buf;
                    } else {
                        out.push_back(static_cast<char>(c));
                    }
            }
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence passes as it is; any other byte is \u00XX.
        std::size_t need = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c <= 0xDF ? 1 : 0;
        if (c >= 0xF5) need = 0;
        bool ok = need > 0;
        for (std::size_t k = 1; ok && k <= need; ++k)
            ok = i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (ok) {
            // Reject overlong forms and surrogates.
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            // E0 followed by a byte below A0, and F0 followed by one below 90, are overlong forms.
            // ED followed by A0 or more encodes a surrogate. F4 followed by 90 or more goes past
            // U+10FFFF.
            if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) ||
                (c == 0xF4 && c1 >= 0x90))
                ok = false;
        }
        if (ok) {
            out.append(text.substr(i, need + 1));
            i += need + 1;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            ++i;
        }
    }
    out.push_back('"');
}

}  // namespace kalends::cli
