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

// The tokens of text, ended by one End token; statement comments are dropped.
// nullopt and *error (its file left empty) on a lexical error.
std::optional<std::vector<Token>> tokenize(std::string_view text, ReadError* error);

}  // namespace kalends::jobs
