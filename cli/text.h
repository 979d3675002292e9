// Reading the words of a call and writing its answer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kalends/shown_word.h"

namespace kalends::cli {

std::string upper(std::string_view text);

// A word of a call: its text and whether it was written in double quotes.
// The text is a view into the line or argument it was read from.
struct Word {
    std::string_view text;
    bool quoted = false;
};

// Splits a line into words, in place. Words are separated by blanks and
// tabs; a word that starts with a double quote runs to the matching closing
// quote and may hold blanks; inside it \" stands for a quote and \\ for a
// backslash (any other backslash is kept), decoded in the line itself. A
// closing quote must end the word. *words is cleared first (its room is kept).
// Answers false and a reason in *error for an unclosed quote or text glued to
// a closing quote.
bool split_line(char* line, std::size_t size, std::vector<Word>* words, std::string* error);

// A word given on the command line: "..." (at least two bytes, quote at both
// ends) is a quoted text with the escapes of split_line, decoded in arg;
// anything else is taken as it stands.
Word command_word(std::string& arg);

// A word as a message shows it (shown_word: control bytes as \xHH, at most
// 80 bytes, "..." marking a cut) between double quotes.
std::string quote_word(std::string_view word);

// A word read as a numeric value.
struct NumericWord {
    std::optional<double> value;  // set when the word reads as a numeric value
    std::string problem;          // why not, when value is empty
    char literal = 0;             // 'd' an ISO date, 's' an ISO datetime, else 0
};

// Reads a word as a numeric value: a finite decimal number, an ISO date
// 2026-12-14 (days from 1960-01-01), an ISO datetime 2026-12-14T10:30:00 with
// optional fraction of a second (seconds from 1960-01-01T00:00:00), or a
// missing value . ._ .A to .Z (letters in either case). Dates follow the
// host's calendar (1582-01-01 to 20000-12-31, no 29 February in years
// divisible by 4000), so the host's date services must be bound.
NumericWord read_numeric(std::string_view word);

// The missing value a word names (. ._ .A-.Z, either case), if it is one.
std::optional<double> read_missing(std::string_view word);

// The code of a missing value: ".", "._", ".A" .. ".Z"; a NaN with another
// code byte is ".". nullopt for a number.
std::optional<std::string> missing_code(double value);

// Shortest text that reads back as the same double; missing values as their code.
std::string format_number(double value);
void append_number(std::string& out, double value);

// ISO date / datetime of a day or second count (floored to the day; seconds
// keep their fraction); nullopt (false, nothing appended) when it lies
// outside the calendar.
std::optional<std::string> format_date(double days);
std::optional<std::string> format_datetime(double seconds);
bool append_date(std::string& out, double days);
bool append_datetime(std::string& out, double seconds);

// A JSON string literal: quotes, backslashes and control bytes escaped; bytes
// that are not valid UTF-8 are written as \u00XX.
std::string json_string(std::string_view text);
void append_json_string(std::string& out, std::string_view text);

}  // namespace kalends::cli
