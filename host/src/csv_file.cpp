// The CSV reader, field quoting and numeric cell forms.
#include "csv_file.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "standin_impl.h"

namespace kalends::host::csv {

namespace {

// libcsv's parser states: between records, and inside a field.
constexpr int kRowNotBegun = 0;
constexpr int kFieldBegun = 2;

// The bytes that stop the split of a plain line: the comma, and a quote or a
// carriage return, which leave the line to the parser.
constexpr std::array<uint8_t, 256> kSplitStop = [] {
    std::array<uint8_t, 256> t{};
    t[','] = 1;
    t['"'] = 1;
    t['\r'] = 1;
    return t;
}();

// Fields keep their blanks: the writer writes leading blanks as they are.
int no_space(unsigned char) { return 0; }

thread_local int64_t growths_in_thread = 0;

// The parser's field buffer grows through here, counted.
void* grow_field_buffer(void* buffer, std::size_t bytes) {
    ++growths_in_thread;
    return std::realloc(buffer, bytes);
}

// The least the field buffer grows by.
constexpr std::size_t kMinGrowth = 128;

}  // namespace

Reader::Reader(int fd, std::size_t chunk_bytes)
    : fd_(fd), chunk_(new char[chunk_bytes]), chunk_capacity_(chunk_bytes) {
    reset_parser();
    checkpoints_.push_back(Checkpoint{0, 1});
}

Reader::~Reader() {
    csv_free(&parser_);
    if (fd_ >= 0) ::close(fd_);
}

void Reader::reset_parser() {
    csv_free(&parser_);
    csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_space_func(&parser_, &no_space);
    csv_set_realloc_func(&parser_, &grow_field_buffer);
}

int64_t Reader::field_buffer_growths() { return growths_in_thread; }

void Reader::on_field(void* data, std::size_t length, void* self) {
    auto* r = static_cast<Reader*>(self);
    Record& rec = r->building_;
    if (rec.spans.empty()) rec.line = r->record_line_;
    const auto offset = static_cast<uint32_t>(rec.text.size());
    if (length > 0) rec.text.append(static_cast<const char*>(data), length);
    rec.spans.emplace_back(offset, static_cast<uint32_t>(length));
    // Each field counts one byte (its separator) besides its text, so a line
    // of empty fields meets the limit too.
    if (rec.text.size() + rec.spans.size() > kMaxRecordBytes) r->too_long_ = true;
}

void Reader::on_record(int, void* self) {
    auto* r = static_cast<Reader*>(self);
    r->ready_.push_back(std::move(r->building_));
    if (!r->spare_.empty()) {
        r->building_ = std::move(r->spare_.back());
        r->spare_.pop_back();
    } else {
        r->building_ = Record{};
    }
    r->building_.clear();
    ++r->completed_;
}

bool Reader::fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    at_end_ = true;
    ready_.clear();
    return false;
}

// Parses up to the next line end (or the end of the chunk), reading a new
// chunk when the current one is used up. False at the end of the file.
bool Reader::fill() {
    if (chunk_pos_ == chunk_length_) {
        const int64_t offset = chunk_offset_ + static_cast<int64_t>(chunk_length_);
        ssize_t n = 0;
        do {
            n = ::pread(fd_, chunk_.get(), chunk_capacity_, offset);
            ++reads_;
        } while (n < 0 && errno == EINTR);
        if (n < 0) return fail(std::string("the file cannot be read: ") + std::strerror(errno));
        if (n == 0) {
            // The end: the chunk in hand stays, so a seek back into it reads nothing.
            const int64_t before = completed_;
            if ((parser_.pstate == kFieldBegun && parser_.quoted != 0) ||
                csv_fini(&parser_, &on_field, &on_record, this) != 0)
                return fail("line " + std::to_string(record_line_) + ": a quoted field is not closed");
            if (completed_ > before) note_start(before, start_pos_, start_line_);
            start_pos_ = -1;
            at_end_ = true;
            return false;
        }
        // The starts noted are in the chunk that goes, and so is the start of
        // a record that runs on into the next one.
        starts_.clear();
        start_pos_ = -1;
        chunk_offset_ = offset;
        chunk_pos_ = 0;
        chunk_length_ = static_cast<std::size_t>(n);
        if (chunk_offset_ == 0 && chunk_length_ >= 3 && std::memcmp(chunk_.get(), "\xEF\xBB\xBF", 3) == 0) {
            chunk_pos_ = 3;
            checkpoints_[0].offset = 3;
        }
    }
    const char* begin = chunk_.get() + chunk_pos_;
    const std::size_t left = chunk_length_ - chunk_pos_;
    const void* nl = std::memchr(begin, '\n', left);
    const std::size_t slice = nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - begin) + 1 : left;
    const bool at_record_start = parser_.pstate == kRowNotBegun && building_.spans.empty();
    if (at_record_start) {
        record_line_ = line_;
        start_pos_ = static_cast<int64_t>(chunk_pos_);
        start_line_ = line_;
    }
    const int64_t before = completed_;
    std::size_t body = nl != nullptr ? slice - 1 : 0;
    if (body > 0 && begin[body - 1] == '\r') --body;
    // A whole line without quotes or carriage returns inside: its fields are
    // what the parser would give, split at the commas; the record goes
    // straight to the caller of next() when it waits for one. A blank line
    // is no record, or, once blank lines are kept, a record of one empty field.
    bool plain = at_record_start && nl != nullptr;
    const bool blank_kept = keep_blank_from_ >= 0 && completed_ >= keep_blank_from_;
    if (plain && body > kMaxRecordBytes) {
        return fail("line " + std::to_string(record_line_) + ": a record is longer than 16 MiB");
    } else if (plain && (body > 0 || blank_kept)) {
        Record& rec = direct_ != nullptr && ready_.empty() ? *direct_ : building_;
        rec.spans.clear();
        uint32_t from = 0;
        const auto n = static_cast<uint32_t>(body);
        for (uint32_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(begin[i]);
            if (kSplitStop[c] == 0) continue;
            if (c != ',') {
                plain = false;
                break;
            }
            rec.spans.emplace_back(from, i - from);
            from = i + 1;
        }
        if (!plain) {
            rec.spans.clear();
        } else {
            rec.spans.emplace_back(from, n - from);
            rec.line = record_line_;
            rec.outside = begin;
            if (&rec == &building_) {
                on_record('\n', this);
            } else {
                direct_ = nullptr;
                ++completed_;
            }
        }
    }
    if (!plain) {
        // The field buffer grows by what it holds (and by the slice at
        // least), so a long field costs its length, not its length squared.
        csv_set_blk_size(&parser_, std::max({kMinGrowth, csv_get_buffer_size(&parser_), slice}));
        if (csv_parse(&parser_, begin, slice, &on_field, &on_record, this) != slice) {
            if (csv_error(&parser_) == CSV_EPARSE)
                return fail("line " + std::to_string(line_) +
                            ": a quote inside a field that is not quoted, or text after the quote that closes a field");
            return fail("line " + std::to_string(line_) + ": " + csv_strerror(csv_error(&parser_)));
        }
    }
    if (parser_.entry_pos + building_.text.size() + building_.spans.size() > kMaxRecordBytes || too_long_)
        return fail("line " + std::to_string(record_line_) + ": a record is longer than 16 MiB");
    // The first record completed here began where the last record start was
    // seen; any other one (after a lone carriage return) began inside the line.
    for (int64_t k = before; k < completed_; ++k) {
        note_start(k, k == before ? start_pos_ : -1, start_line_);
        start_pos_ = -1;
    }
    chunk_pos_ += slice;
    if (nl != nullptr) {
        ++line_;
        // A record ended in this line and nothing has begun after it: the next
        // record starts here.
        if (completed_ > before && parser_.pstate == kRowNotBegun && building_.spans.empty() &&
            completed_ % kCheckpointEvery == 0 &&
            static_cast<int64_t>(checkpoints_.size()) == completed_ / kCheckpointEvery) {
            checkpoints_.push_back(Checkpoint{chunk_offset_ + static_cast<int64_t>(chunk_pos_), line_});
        }
    }
    return true;
}

bool Reader::next(Record& out) {
    while (ready_.empty()) {
        if (at_end_ || !error_.empty()) return false;
        direct_ = &out;
        const bool more = fill();
        if (direct_ == nullptr) {  // fill() gave the record to out
            ++next_index_;
            return true;
        }
        direct_ = nullptr;
        if (!more && ready_.empty()) return false;
    }
    spare_.push_back(std::move(out));  // the caller's buffers are used again
    spare_.back().clear();
    out = std::move(ready_.front());
    ready_.pop_front();
    ++next_index_;
    return true;
}

void Reader::note_start(int64_t record, int64_t pos, int64_t line) {
    const int64_t end = starts_first_ + static_cast<int64_t>(starts_.size());
    if (pos < 0) {
        // Unknown: the starts noted stay good up to this record.
        if (record >= starts_first_ && record < end) starts_.resize(static_cast<std::size_t>(record - starts_first_));
        return;
    }
    const Start s{static_cast<std::size_t>(pos), line};
    if (record >= starts_first_ && record < end) {
        starts_[static_cast<std::size_t>(record - starts_first_)] = s;
    } else if (record == end && !starts_.empty()) {
        starts_.push_back(s);
    } else {
        starts_.assign(1, s);
        starts_first_ = record;
    }
}

void Reader::forget_queued() {
    reset_parser();
    for (Record& r : ready_) spare_.push_back(std::move(r));
    ready_.clear();
    building_.clear();
    start_pos_ = -1;
}

void Reader::restart_at(int64_t offset, int64_t record, int64_t line) {
    forget_queued();
    starts_.clear();
    chunk_offset_ = offset;
    chunk_length_ = 0;
    chunk_pos_ = 0;
    at_end_ = false;
    completed_ = record;
    next_index_ = record;
    line_ = line;
    record_line_ = line;
}

bool Reader::seek(int64_t index) {
    if (index < 0 || !error_.empty()) return false;
    if (index >= starts_first_ && index < starts_first_ + static_cast<int64_t>(starts_.size()) &&
        index != next_index_) {
        // The record starts in the chunk in hand: parse on from there.
        const Start s = starts_[static_cast<std::size_t>(index - starts_first_)];
        forget_queued();
        chunk_pos_ = s.pos;
        at_end_ = false;
        completed_ = index;
        next_index_ = index;
        line_ = s.line;
        record_line_ = s.line;
        return true;
    }
    const int64_t k = std::min<int64_t>(index / kCheckpointEvery, static_cast<int64_t>(checkpoints_.size()) - 1);
    const Checkpoint c = checkpoints_[static_cast<std::size_t>(k)];
    // Back from a checkpoint when going back, or when one lies ahead.
    if (index < next_index_ || k * kCheckpointEvery > next_index_) restart_at(c.offset, k * kCheckpointEvery, c.line);
    Record skip;
    while (next_index_ < index) {
        if (!next(skip)) return false;
    }
    return true;
}

namespace {

// One 8-byte word into the state: multiply and fold, so every input bit
// reaches every state bit within a few words.
uint64_t mix(uint64_t state, uint64_t word) {
    state = (state ^ word) * 0x9e3779b97f4a7c15ULL;
    return state ^ (state >> 29);
}

uint64_t word_of(const unsigned char* p) {
    uint64_t w = 0;
    for (int k = 7; k >= 0; --k) w = (w << 8) | p[k];
    return w;
}

}  // namespace

void ContentHash::add(const char* data, std::size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    bytes_ += n;
    while (n > 0 && pending_n_ > 0 && pending_n_ < 8) {
        pending_[pending_n_++] = *p++;
        --n;
        if (pending_n_ == 8) {
            state_ = mix(state_, word_of(pending_));
            pending_n_ = 0;
        }
    }
    for (; n >= 8; p += 8, n -= 8) state_ = mix(state_, word_of(p));
    for (; n > 0; --n) pending_[pending_n_++] = *p++;
}

std::string ContentHash::text() const {
    unsigned char last[8] = {};
    std::memcpy(last, pending_, pending_n_);
    const uint64_t h = mix(mix(state_, word_of(last)), bytes_);
    char out[32];
    std::snprintf(out, sizeof out, "mix64:%016llx", static_cast<unsigned long long>(h));
    return out;
}

std::string hash_of_file(int fd) {
    ContentHash hash;
    std::unique_ptr<char[]> buffer(new char[std::size_t{1} << 20]);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer.get(), std::size_t{1} << 20, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        if (n == 0) break;
        hash.add(buffer.get(), static_cast<std::size_t>(n));
        at += n;
    }
    return hash.text();
}

void append_field(std::string& out, std::string_view text, bool quote_empty) {
    const bool quote = (text.empty() && quote_empty) || text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (!quote) {
        out.append(text);
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + 2 * text.size() + 2);
    const std::size_t n = csv_write(out.data() + start, out.size() - start, text.data(), text.size());
    out.resize(start + n);
}

// ---- Numeric cells ----

namespace {

constexpr uint64_t kMissingBase = 0xFFFF000000000000ull;
constexpr uint64_t kMissingByteMask = 0x0000FF0000000000ull;

double missing_with_byte(unsigned byte) {
    return std::bit_cast<double>(kMissingBase | (static_cast<uint64_t>(byte) << 40));
}

// The byte of a host missing value (0xE4..0xFF), or 0 for any other value.
unsigned missing_byte(double v) {
    const auto bits = std::bit_cast<uint64_t>(v);
    if ((bits & ~kMissingByteMask) != kMissingBase) return 0;
    const auto byte = static_cast<unsigned>((bits & kMissingByteMask) >> 40);
    return byte >= 0xE4 ? byte : 0;
}

bool digits(std::string_view s, std::size_t at, std::size_t n, int32_t& out) {
    if (at + n > s.size()) return false;
    int32_t v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

// YYYY-MM-DD (or a five-digit year); the day count and the length read.
std::optional<int32_t> read_date(std::string_view s, std::size_t& used) {
    std::size_t year_digits = 0;
    while (year_digits < s.size() && year_digits < 6 && s[year_digits] >= '0' && s[year_digits] <= '9') ++year_digits;
    if (year_digits != 4 && year_digits != 5) return std::nullopt;
    int32_t y = 0, m = 0, d = 0;
    digits(s, 0, year_digits, y);
    const std::size_t p = year_digits;
    if (s.size() < p + 6 || s[p] != '-' || s[p + 3] != '-') return std::nullopt;
    if (!digits(s, p + 1, 2, m) || !digits(s, p + 4, 2, d)) return std::nullopt;
    used = p + 6;
    return day_from_civil(y, m, d);
}

}  // namespace

CellKind read_cell(std::string_view cell, double& value) {
    // Most cells are plain numbers.
    if (!cell.empty() && ((cell[0] >= '0' && cell[0] <= '9') || cell[0] == '-')) {
        double v = 0;
        const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
        if (ec == std::errc() && end == cell.data() + cell.size() && std::isfinite(v)) {
            value = v;
            return CellKind::number;
        }
    }
    while (!cell.empty() && (cell.front() == ' ' || cell.front() == '\t')) cell.remove_prefix(1);
    while (!cell.empty() && (cell.back() == ' ' || cell.back() == '\t')) cell.remove_suffix(1);
    if (cell.empty() || cell == ".") {
        value = missing_with_byte(0xFE);
        return CellKind::missing;
    }
    if (cell.size() == 2 && cell[0] == '.') {
        const char c = cell[1];
        if (c == '_') {
            value = missing_with_byte(0xFF);
            return CellKind::missing;
        }
        const char up = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (up >= 'A' && up <= 'Z') {
            value = missing_with_byte(static_cast<unsigned>(0xFD - (up - 'A')));
            return CellKind::missing;
        }
    }
    std::string_view number = cell;
    if (number.size() > 1 && number[0] == '+' && number[1] != '-' && number[1] != '+') number.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    if (ec == std::errc() && end == number.data() + number.size()) {
        if (!std::isfinite(v)) return CellKind::other;  // nan, inf, infinity
        value = v;
        return CellKind::number;
    }
    if (ec == std::errc::result_out_of_range && end == number.data() + number.size()) return CellKind::other;
    std::size_t used = 0;
    const std::optional<int32_t> day = read_date(cell, used);
    if (!day) return CellKind::other;
    if (used == cell.size()) {
        value = *day;
        return CellKind::date;
    }
    // A datetime: date, T or blank, hh:mm[:ss[.fraction]].
    std::string_view t = cell.substr(used);
    if (t.size() < 6 || (t[0] != 'T' && t[0] != ' ') || t[3] != ':') return CellKind::other;
    int32_t h = 0, mi = 0;
    if (!digits(t, 1, 2, h) || !digits(t, 4, 2, mi) || h > 23 || mi > 59) return CellKind::other;
    double seconds = 0;
    if (t.size() > 6) {
        if (t[6] != ':' || t.size() < 9) return CellKind::other;
        const std::string_view s = t.substr(7);
        if (s[0] < '0' || s[0] > '5' || s[1] < '0' || s[1] > '9') return CellKind::other;
        if (s.size() > 2 && (s[2] != '.' || s.size() == 3)) return CellKind::other;
        for (std::size_t i = 3; i < s.size(); ++i)
            if (s[i] < '0' || s[i] > '9') return CellKind::other;
        const auto [e, err] = std::from_chars(s.data(), s.data() + s.size(), seconds);
        if (err != std::errc() || e != s.data() + s.size()) return CellKind::other;
    }
    value = static_cast<double>(*day) * 86400.0 + h * 3600.0 + mi * 60.0 + seconds;
    return CellKind::datetime;
}

std::size_t write_number(double value, char* out, bool as_date, bool as_datetime) {
    if (std::isnan(value)) {
        const unsigned byte = missing_byte(value);
        if (byte == 0xFF) {
            std::memcpy(out, "._", 2);
            return 2;
        }
        if (byte >= 0xE4 && byte <= 0xFD) {
            out[0] = '.';
            out[1] = static_cast<char>('A' + (0xFD - byte));
            return 2;
        }
        return 0;  // the ordinary missing value (and any other NaN)
    }
    if (std::isinf(value)) return 0;  // no cell reads as infinity: written as missing
    if (value == 0) value = 0;        // a negative zero is written 0
    const bool whole = value == std::floor(value);
    if ((as_date || as_datetime) && whole) {
        const double day = as_datetime ? std::floor(value / 86400.0) : value;
        if (day >= kFirstDay && day <= kLastDay) {
            const auto d = static_cast<int64_t>(day);
            if (const std::optional<Civil> c = civil_from_day(d)) {
                int n = std::snprintf(out, 40, "%04d-%02d-%02d", c->year, c->month, c->day);
                if (as_datetime) {
                    const auto secs = static_cast<int64_t>(value - day * 86400.0);
                    n += std::snprintf(out + n, 40 - static_cast<std::size_t>(n), "T%02d:%02d:%02d",
                                       static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                                       static_cast<int>(secs % 60));
                }
                return static_cast<std::size_t>(n);
            }
        }
    }
    const auto r = std::to_chars(out, out + 40, value);
    return static_cast<std::size_t>(r.ptr - out);
}

}  // namespace kalends::host::csv
