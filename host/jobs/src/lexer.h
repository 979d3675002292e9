// Tokens of a job file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kalends/jobs/job.h"

namespace kalends::jobs {

struct Token {
    enum class Kind : uint8_t { Word, Text, Number, Date, Datetime, Equals, Open, Close, Comma, End, StatementEnd };
    Kind kind = Kind::End;
    std::string text;  // Word as written, Text decoded, the lexeme otherwise
    double number = 0;
    Position at;
};

// The tokens of a text one at a time, statement comments dropped: what
// reading a job holds of them is the token in hand.
class Lexer {
public:
    explicit Lexer(std::string_view text);

    // The next token: End at the end of the text (and on every call after
    // it). False and *error (its file left empty) on a lexical error.
    bool next(Token* t, ReadError* error);

private:
    Position here() const { return {line_, column_}; }
    void advance(std::size_t n);
    bool skip_blanks_and_comments(ReadError* error);
    bool skip_statement_comment(ReadError* error);
    bool text(Token& t, ReadError* error);
    bool starts_number() const;
    bool number(Token& t, ReadError* error);
    // A text in single quotes, refused with the double-quoted form.
    bool single_quoted(Position at, ReadError* error);
    // A number the lexer read up to a '/' (from: its first byte): a date
    // written with slashes, refused with the form dates take.
    bool slashed_date(std::size_t from, Position at, ReadError* error);

    std::string_view s_;
    std::size_t i_ = 0;
    int32_t line_ = 1;
    int32_t column_ = 1;
    bool statement_start_ = true;
};

}  // namespace kalends::jobs
