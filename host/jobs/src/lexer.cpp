#include "lexer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "kalends/jobs/words.h"
#include "kalends/shell.h"

namespace kalends::jobs {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// The dot keeps a qualified name such as "work.a" in one word.
bool in_word(char c) { return is_letter(c) || is_digit(c) || c == '.'; }
// Colons and signs let dates, datetimes and exponents stay one lexeme, for example
// "2026-12-24T10:00:00".
bool in_number(char c) { return in_word(c) || c == ':' || c == '+' || c == '-'; }

// The shown form of a byte in a message.
std::string shown_byte(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Printable ASCII other than space is shown as itself; anything else in hex, so a tab shows as
    // "0x09".
    if (u >= 0x21 && u < 0x7F) return std::string(1, c);
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", u);
    return buf;
}

// A lexical error: the message and the offending word, quoted.
bool fail(ReadError* error, Position at, const std::string& message, std::string_view word) {
    error->at = at;
    error->message = message + " " + quoted(word);
    return false;
}

bool read_decimal(Token& t) {
    std::string_view w = t.text;
    // A leading '+' is dropped because from_chars does not accept it. The whole text must parse to
    // a finite value, so "1e999" fails.
    if (!w.empty() && w.front() == '+') w.remove_prefix(1);
    double v = 0;
    const char* end = w.data() + w.size();
    const auto [ptr, ec] = std::from_chars(w.data(), end, v, std::chars_format::general);
    if (ptr != end || ec != std::errc() || !std::isfinite(v)) return false;
    t.kind = Token::Kind::Number;
    t.number = v;
    return true;
}

// n digits at w[*pos], as a number.
std::optional<int32_t> digits(std::string_view w, std::size_t* pos, std::size_t n) {
    // pos moves only on success, and n is at most 5, so the value cannot overflow.
    if (*pos + n > w.size()) return std::nullopt;
    int32_t v = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const char c = w[*pos + k];
        if (!is_digit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    *pos += n;
    return v;
}

bool expect(std::string_view w, std::size_t* pos, char c) {
    if (*pos >= w.size() || w[*pos] != c) return false;
    ++*pos;
    return true;
}

// yyyy-mm-dd or yyyyy-mm-dd, optionally Thh:mm:ss[.fff].
bool read_date(Token& t, std::string* problem) {
    const std::string_view w = t.text;
    std::size_t pos = 0;
    // Five year digits are read only when the text is longer than 5 and its fifth character is not
    // '-'. "12345-01-02" gives 5; "2026-01-02" gives 4.
    const std::size_t year_digits = w.size() > 5 && w[4] != '-' ? 5 : 4;
    const auto year = digits(w, &pos, year_digits);
    if (!year || !expect(w, &pos, '-')) return false;
    const auto month = digits(w, &pos, 2);
    if (!month || !expect(w, &pos, '-')) return false;
    const auto day = digits(w, &pos, 2);
    if (!day) return false;
    // A value of -1 marks that there is no time part.
    double seconds = -1;
    if (pos < w.size()) {
        if (!expect(w, &pos, 'T')) return false;
        const auto h = digits(w, &pos, 2);
        if (!h || !expect(w, &pos, ':')) return false;
        const auto m = digits(w, &pos, 2);
        if (!m || !expect(w, &pos, ':') || pos + 2 > w.size() || !is_digit(w[pos]) || !is_digit(w[pos + 1]))
            return false;
        // After two second digits, either the text ends or a '.' follows with at least one more
        // character, so "10:00:00." fails.
        if (pos + 2 < w.size() && (w[pos + 2] != '.' || pos + 3 == w.size())) return false;
        double s = 0;
        const char* end = w.data() + w.size();
        const auto [ptr, ec] = std::from_chars(w.data() + pos, end, s, std::chars_format::fixed);
        // Only out-of-range parts set problem. Shape errors return false with problem left empty,
        // which number relies on to pick its message.
        if (ptr != end || ec != std::errc() || *h > 23 || *m > 59 || !(s < 60)) {
            *problem = "not a time of day in " + quoted(t.text);
            return false;
        }
        // For T01:02:03.5 this gives 3600 + 120 + 3.5 = 3723.5.
        seconds = *h * 3600.0 + *m * 60.0 + s;
    }
    const double days = ziddmdy(*month, *day, *year);
    if (is_missing(days)) {
        *problem = quoted(t.text) + " " + date_problem(*year, *month, *day);
        return false;
    }
    t.kind = seconds < 0 ? Token::Kind::Date : Token::Kind::Datetime;
    // A datetime counts seconds, so day 1 at T00:00:01 gives 86401.
    t.number = seconds < 0 ? days : days * 86400.0 + seconds;
    return true;
}

}  // namespace

// A leading UTF-8 byte order mark is dropped, so the first token starts after it.
Lexer::Lexer(std::string_view text) : s_(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text) {}

bool Lexer::next(Token* out, ReadError* error) {
    // The loop repeats only after skipping a '*' comment statement. At end of input, a token is
    // returned with its kind left at the default.
    while (true) {
        if (!skip_blanks_and_comments(error)) return false;
        Token t;
        t.at = here();
        if (i_ >= s_.size()) {
            *out = std::move(t);
            return true;
        }
        const char c = s_[i_];
        // A '*' is a comment only at statement start. Anywhere else it reaches the final branch
        // and is reported as unexpected.
        if (statement_start_ && c == '*') {
            if (!skip_statement_comment(error)) return false;
            continue;
        }
        statement_start_ = false;
        if (c == ';' || c == '=' || c == '(' || c == ')' || c == ',') {
            t.kind = c == ';'   ? Token::Kind::StatementEnd
                     : c == '=' ? Token::Kind::Equals
                     : c == '(' ? Token::Kind::Open
                     : c == ')' ? Token::Kind::Close
                                : Token::Kind::Comma;
            t.text = std::string(1, c);
            advance(1);
            // Only ';' sets statement start again. Every other token clears it above.
            statement_start_ = c == ';';
        } else if (c == '"') {
            if (!text(t, error)) return false;
        } else if (is_letter(c)) {
            const std::size_t from = i_;
            while (i_ < s_.size() && in_word(s_[i_])) advance(1);
            t.kind = Token::Kind::Word;
            t.text = std::string(s_.substr(from, i_ - from));
        } else if (starts_number()) {
            if (!number(t, error)) return false;
        } else if (c == '\'') {
            return single_quoted(t.at, error);
        } else {
            return fail(error, t.at, "unexpected character", shown_byte(c));
        }
        *out = std::move(t);
        return true;
    }
}

void Lexer::advance(std::size_t n) {
    // This stops at the end of the text. A newline bumps the line and sets the column back to 1.
    for (; n > 0 && i_ < s_.size(); --n, ++i_) {
        if (s_[i_] == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
    }
}

bool Lexer::skip_blanks_and_comments(ReadError* error) {
    while (i_ < s_.size()) {
        if (is_space(s_[i_])) {
            advance(1);
        } else if (s_.substr(i_, 2) == "/*") {
            const Position at = here();
            const std::size_t end = s_.find("*/", i_ + 2);
            if (end == std::string_view::npos) return fail(error, at, "comment not closed", "/*");
            advance(end + 2 - i_);
        } else {
            break;
        }
    }
    return true;
}

bool Lexer::skip_statement_comment(ReadError* error) {
    const Position at = here();
    // The comment runs to the next ';' inclusive, across lines and quotes.
    const std::size_t end = s_.find(';', i_);
    if (end == std::string_view::npos) return fail(error, at, "comment statement not ended by ';'", "*");
    advance(end + 1 - i_);
    return true;
}

bool Lexer::text(Token& t, ReadError* error) {
    advance(1);
    t.kind = Token::Kind::Text;
    while (true) {
        if (i_ >= s_.size()) return fail(error, t.at, "text not closed", "\"");
        if (s_[i_] == '"') {
            // A doubled quote stands for one quote character, so "a""b" holds a"b.
            if (i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
                t.text.push_back('"');
                advance(2);
                continue;
            }
            advance(1);
            return true;
        }
        t.text.push_back(s_[i_]);
        // No data set keeps a NUL, so a step could not read back what it wrote.
        if (s_[i_] == '\0') return fail(error, here(), "a text cannot hold a NUL byte:", t.text);
        advance(1);
    }
}

bool Lexer::starts_number() const {
    std::size_t j = i_;
    // The caller ensures i_ is in range, since next returns at end of input first.
    if (s_[j] == '+' || s_[j] == '-') ++j;
    if (j < s_.size() && s_[j] == '.') ++j;
    return j < s_.size() && is_digit(s_[j]);
}

bool Lexer::number(Token& t, ReadError* error) {
    const std::size_t from = i_;
    // The first character is taken unconditionally, so a leading sign or dot is part of the
    // lexeme.
    advance(1);
    while (i_ < s_.size() && in_number(s_[i_])) {
        // A sign continues the lexeme only inside an exponent or a date.
        if ((s_[i_] == '+' || s_[i_] == '-') && !(s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E' || is_digit(s_[i_ - 1])))
            break;
        advance(1);
    }
    t.text = std::string(s_.substr(from, i_ - from));
    // A '/' straight after the lexeme means a slashed date, which is always rejected.
    if (i_ < s_.size() && s_[i_] == '/') return slashed_date(from, t.at, error);
    if (read_decimal(t)) return true;
    std::string problem;
    if (read_date(t, &problem)) return true;
    // Digits then letters, with nothing of a date or an exponent's sign:
    // meant as a name.
    const bool named = std::any_of(t.text.begin(), t.text.end(), is_letter) &&
                       t.text.find_first_of(":+-") == std::string::npos;
    if (problem.empty() && named)
        return fail(error, t.at, "not a number, date or datetime, nor a name (a name begins with a letter or '_'):",
                    t.text);
    if (problem.empty()) return fail(error, t.at, "not a number, date or datetime", t.text);
    error->at = t.at;
    // Messages from read_date, such as an impossible date, are used as they stand.
    error->message = problem;
    return false;
}

bool Lexer::single_quoted(Position at, ReadError* error) {
    // The closing quote is searched for on the same line only. When one is found, the message
    // repeats the content in double quotes.
    const std::size_t end = s_.find_first_of("'\n", i_ + 1);
    error->at = at;
    if (end == std::string_view::npos || s_[end] != '\'') {
        error->message = "a text goes in double quotes (\"text\"), not single ones:" + std::string(" ") + quoted("'");
        return false;
    }
    const std::string inside = shown_word(s_.substr(i_ + 1, end - i_ - 1));
    error->message = "a text goes in double quotes: write \"" + inside + "\", not '" + inside + "'";
    return false;
}

bool Lexer::slashed_date(std::size_t from, Position at, ReadError* error) {
    while (i_ < s_.size() && (is_digit(s_[i_]) || s_[i_] == '/')) advance(1);
    const std::string_view word = s_.substr(from, i_ - from);
    // m/d/yyyy, else d/m/yyyy, as the example of the form.
    std::string example = "2026-12-24";
    const std::vector<std::string_view> parts = words_of(word, "/");
    const bool digits_only = std::all_of(parts.begin(), parts.end(), [](std::string_view p) {
        return !p.empty() && std::all_of(p.begin(), p.end(), is_digit);
    });
    // "12/24/2026" is read as month 12, day 24. In "24/12/2026" the first part exceeds 12, so the
    // parts are swapped. Both give "2026-12-24"; a date that does not exist keeps the default
    // example.
    if (digits_only && parts.size() == 3 && parts[2].size() == 4 && parts[0].size() <= 2 && parts[1].size() <= 2) {
        const auto number = [](std::string_view p) {
            int32_t v = 0;
            for (const char c : p) v = v * 10 + (c - '0');
            return v;
        };
        int32_t month = number(parts[0]), day = number(parts[1]);
        if (month > 12) std::swap(month, day);
        const int32_t year = number(parts[2]);
        if (!is_missing(ziddmdy(month, day, year))) {
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(year), static_cast<int>(month),
                          static_cast<int>(day));
            example = text;
        }
    }
    return fail(error, at, "a date is written year-month-day, as in " + example + ", not", word);
}

}  // namespace kalends::jobs
