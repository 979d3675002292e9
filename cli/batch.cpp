/*
 * Reads batch input and turns each line into a call. open_input and read_all take a file or
 * standard input whole; LineReader hands out lines one at a time from a single buffer whose
 * offsets begin_, scanned_ and end_ fill and next move together. run_batch trims each line, drops
 * blanks and # comments, splits it, strips its --as and passes it to Caller::call, or to
 * Caller::refuse on any error.
 */
#include "batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "kalends/jobs/words.h"
#include "kalends/shown_word.h"

namespace kalends::cli {

namespace {

constexpr std::size_t kReadSize = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// \r counts as blank, so a line ending in CR LF loses the CR when trimmed.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

// Opening a directory read-only can succeed, so fstat turns it into an error here; when fstat
// itself fails the descriptor is returned as is.
int open_input(const std::string& name, std::string* error) {
    if (name == "-") return STDIN_FILENO;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + shown_word(name) + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = "cannot read " + shown_word(name) + ": it is a directory";
        ::close(fd);
        return -1;
    }
    return fd;
}

// Never asks for more than is left of most: with most = 100000 it reads 65536, then 34464, then
// stops without looking further. Reads interrupted by a signal are retried.
bool read_all(int fd, std::string* text, std::size_t most) {
    char chunk[kReadSize];
    for (std::size_t left = most; left > 0;) {
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, left));
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text->append(chunk, static_cast<std::size_t>(n));
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

LineReader::LineReader(int fd, std::size_t max_line) : fd_(fd), max_line_(max_line), buffer_(kReadSize) {}

// Moves the unreturned bytes to the front, shifting scanned_ with them, then grows a full buffer
// by doubling up to max_line + 2, never shrinking it: max_line 100000 turns 65536 into 100002.
bool LineReader::fill() {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        scanned_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(std::max(buffer_.size(), std::min(2 * buffer_.size(), max_line_ + 2)));
    while (true) {
        const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        (n == 0 ? at_end_ : failed_) = true;
        return false;
    }
}

// A break is looked for only after scanned_, so bytes already searched are not searched again
// after a refill; min(stop + 1, end_) keeps begin_ inside the buffer for a last line without a
// break.
LineReader::Next LineReader::next(char** line, std::size_t* size) {
    while (true) {
        char* base = buffer_.data();
        const auto* brk = static_cast<char*>(std::memchr(base + scanned_, '\n', end_ - scanned_));
        if (brk != nullptr || (at_end_ && begin_ < end_)) {
            const std::size_t stop = brk != nullptr ? static_cast<std::size_t>(brk - base) : end_;
            *line = base + begin_;
            *size = stop - begin_;
            ++number_;
            begin_ = scanned_ = std::min(stop + 1, end_);
            // A line that arrived whole but is over the limit is consumed; only its first 128
            // bytes, copied to head_, are handed back.
            if (*size <= max_line_) return Next::Line;
            head_.assign(*line, std::min<std::size_t>(*size, 128));
            *line = head_.data();
            *size = head_.size();
            return Next::TooLong;
        }
        scanned_ = end_;
        // No break yet and more than max_line unreturned bytes: with max_line 10, eleven such
        // bytes send the line to skip_long_line.
        if (end_ - begin_ > max_line_) return skip_long_line(line, size);
        if (failed_) return Next::Failed;
        if (at_end_) return Next::End;
        fill();
    }
}

// The line in the buffer has no break yet and is already too long: keeps its
// start and reads on to its end without keeping the rest.
LineReader::Next LineReader::skip_long_line(char** line, std::size_t* size) {
    // The buffer is emptied before each read, so memory stays at its size; bytes after the break
    // start the next line. If the input ends or fails first, the flag fill set makes the next call
    // answer End or Failed.
    head_.assign(buffer_.data() + begin_, std::min<std::size_t>(end_ - begin_, 128));
    ++number_;
    while (true) {
        begin_ = scanned_ = end_ = 0;
        if (!fill()) break;
        const auto* brk = static_cast<const char*>(std::memchr(buffer_.data(), '\n', end_));
        if (brk != nullptr) {
            begin_ = scanned_ = static_cast<std::size_t>(brk - buffer_.data()) + 1;
            break;
        }
    }
    *line = head_.data();
    *size = head_.size();
    return Next::TooLong;
}

// Options are looked for from the first unquoted word beginning with --; later words that are no
// options move down over them, so INTNX --as date MONTH 0 leaves INTNX MONTH 0 and date in *as.
bool take_line_options(std::vector<Word>* words, As* as, std::string* error) {
    const auto option = [](const Word& w) { return !w.quoted && w.text.starts_with("--"); };
    std::size_t kept = std::find_if(words->begin(), words->end(), option) - words->begin();
    bool given = false;
    for (std::size_t i = kept; i < words->size(); ++i) {
        const Word& word = (*words)[i];
        std::string_view value;
        if (!word.quoted && word.text == "--as") {
            if (i + 1 >= words->size()) {
                *error = "--as needs a value (date, datetime or number)";
                return false;
            }
            value = (*words)[++i].text;
        } else if (!word.quoted && word.text.starts_with("--as=")) {
            value = word.text.substr(5);
        } else if (option(word)) {
            *error = "unknown option of the line " + shown_word(word.text);
            const std::string_view name = std::string_view(word.text).substr(0, word.text.find('='));
            const std::string glued = glued_option(name, "--as");
            if (!glued.empty())
                *error += " (did you mean " + glued + "?)";
            else if (jobs::edit_distance(name, "--as") <= 2)
                *error += " (did you mean --as?)";
            else
                *error += " (a line takes only --as; quote a text that begins with --)";
            return false;
        } else {
            (*words)[kept++] = word;
            continue;
        }
        if (given) {
            *error = "--as is given twice; a line takes one";
            return false;
        }
        given = true;
        const auto read = read_as(value);
        if (!read) {
            *error = "--as takes date, datetime or number, not " + quote_word(value);
            return false;
        }
        *as = *read;
    }
    words->resize(kept);
    return true;
}

// in.number() counts every line read, blank, comment and too long ones included, so the numbers in
// messages match the input.
bool run_batch(LineReader& in, Caller& caller, bool* read_failed) {
    bool all = true;
    std::vector<Word> words;
    std::string echo;
    std::string error;
    char* line = nullptr;
    std::size_t size = 0;
    *read_failed = false;
    while (true) {
        const LineReader::Next got = in.next(&line, &size);
        if (got == LineReader::Next::End) break;
        if (got == LineReader::Next::Failed) {
            *read_failed = true;
            break;
        }
        if (got == LineReader::Next::TooLong) {
            all = false;
            const std::string_view start(line, size);
            echo = shown_word(start);
            if (!echo.ends_with("...")) echo += "...";
            caller.refuse(echo, "line " + std::to_string(in.number()) + ": longer than " +
                                    std::to_string(in.max_line()) + " bytes (--max-line sets the limit); it begins " +
                                    quote_word(start));
            continue;
        }
        // A byte-order mark before the first line is not part of it.
        if (in.number() == 1 && std::string_view(line, size).starts_with(kByteOrderMark)) {
            line += kByteOrderMark.size();
            size -= kByteOrderMark.size();
        }
        std::size_t first = 0;
        while (first < size && is_blank(line[first])) ++first;
        if (first == size || line[first] == '#') continue;
        std::size_t last = size;
        while (last > first && is_blank(line[last - 1])) --last;
        // echo is rebuilt only with echoing on; start_line ignores it otherwise.
        if (caller.settings().echo) echo.assign(line + first, last - first);
        // Each line starts from the command's --as, so one line's --as never carries to the next.
        As as = caller.settings().as;
        bool read = split_line(line + first, last - first, &words, &error) && take_line_options(&words, &as, &error);
        // A line of only options leaves no words, while Caller::call needs at least the function
        // name.
        if (read && words.empty()) {
            error = "no function name";
            read = false;
        }
        if (!read) {
            all = false;
            caller.refuse(echo, "line " + std::to_string(in.number()) + ": " + error);
            continue;
        }
        if (!caller.call(words, as, echo, in.number())) all = false;
    }
    return all;
}

}  // namespace kalends::cli
