// Batch calls: one call per line of a file or of standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "caller.h"
#include "options.h"
#include "text.h"

namespace kalends::cli {

// Reads lines from a file descriptor into one buffer kept from line to line.
// A line longer than the limit is skipped as it is read: memory stays bounded
// by the limit whatever the input.
class LineReader {
public:
    LineReader(int fd, std::size_t max_line);

    enum class Next { Line, TooLong, End, Failed };
    // Line: [*line, *line + *size) is the next line without its line break,
    // writable and valid until the next call. TooLong: the line had more than
    // max_line bytes and was skipped; *line holds its first bytes. Failed: the
    // input could not be read.
    Next next(char** line, std::size_t* size);
    long number() const { return number_; }  // of the line last returned
    std::size_t max_line() const { return max_line_; }

private:
    bool fill();
    Next skip_long_line(char** line, std::size_t* size);

    int fd_;
    std::size_t max_line_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;    // first byte not returned yet
    std::size_t scanned_ = 0;  // bytes before it hold no line break
    std::size_t end_ = 0;
    bool at_end_ = false;
    bool failed_ = false;
    long number_ = 0;
    std::string head_;  // the start of a line too long
};

// An input file opened for reading, "-" standard input; -1 and a message in
// *error when it cannot be opened or is a directory.
int open_input(const std::string& name, std::string* error);

// Appends what is left to read of fd to *text, up to most bytes; false when
// reading fails.
bool read_all(int fd, std::string* text, std::size_t most = SIZE_MAX);

// Takes the line's own options (--as VALUE or --as=VALUE, unquoted) out of
// *words; false and a reason in *error when one is wrong or another unquoted
// word begins with --.
bool take_line_options(std::vector<Word>* words, As* as, std::string* error);

// Calls every line; blank lines and lines whose first non-blank byte is #
// are skipped. Answers whether every line was called; *read_failed tells
// whether the input broke off.
bool run_batch(LineReader& in, Caller& caller, bool* read_failed);

}  // namespace kalends::cli
