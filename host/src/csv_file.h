// CSV files of the stand-in's data sets: a streaming RFC 4180 reader over a
// file descriptor (libcsv does the parsing), field quoting for the writer,
// and the cell forms of numeric values (numbers, missing values, ISO dates
// and datetimes).
#pragma once

#include <csv.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalends::host::csv {

// One record: its fields as spans of one text. The text is the record's
// own, or, for a line the reader splits in place, the reader's chunk
// (`outside`), valid until the reader's next call.
struct Record {
    std::string text;
    const char* outside = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> spans;  // offset, length
    int64_t line = 0;                                  // line the record starts on (1-based)

    std::size_t size() const { return spans.size(); }
    std::string_view operator[](std::size_t i) const {
        return std::string_view((outside != nullptr ? outside : text.data()) + spans[i].first, spans[i].second);
    }
    void clear() {
        text.clear();
        outside = nullptr;
        spans.clear();
    }
};

// Reads records one at a time from a file, never holding more than one
// chunk and the records in hand. Fields follow RFC 4180 strictly: a quote
// inside an unquoted field or text after a closing quote is an error. A
// byte-order mark is skipped; CRLF and LF end records; blank lines are
// skipped unless kept; the last record may lack its line end. A record of
// more than 16 MiB (its text and one byte per field) is an error. Every
// kCheckpointEvery records the reader notes where the next record starts,
// so seek() goes back without reading from the start; and it knows where
// each record that starts in the chunk in hand starts, so a seek back to one
// of them reads nothing again.
class Reader {
public:
    static constexpr int64_t kCheckpointEvery = 1024;
    static constexpr std::size_t kMaxRecordBytes = std::size_t{16} << 20;

    // Takes ownership of fd (closed by the destructor).
    explicit Reader(int fd, std::size_t chunk_bytes = std::size_t{1} << 20);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The next record (index index() before the call); false at the end of
    // the file or on an error (then error() is not empty).
    bool next(Record& out);
    // Positions the reader so that next() returns record `index` (0 is the
    // first record of the file). False when the file has fewer records.
    bool seek(int64_t index);
    // Index of the record next() returns.
    int64_t index() const { return next_index_; }
    const std::string& error() const { return error_; }
    // Reads of the file so far (each fills the chunk).
    int64_t reads() const { return reads_; }
    // How often the field buffers of this thread's readers have grown.
    static int64_t field_buffer_growths();
    // From now on a blank line is a record of one empty field (a data set of
    // one variable, where it is a missing value) instead of no record.
    void keep_blank_lines() { keep_blank_from_ = next_index_; }

private:
    static void on_field(void* data, std::size_t length, void* self);
    static void on_record(int terminator, void* self);
    void reset_parser();
    void restart_at(int64_t offset, int64_t record, int64_t line);
    void forget_queued();
    void note_start(int64_t record, int64_t pos, int64_t line);
    bool fill();
    bool fail(std::string message);

    int fd_;
    csv_parser parser_{};
    std::unique_ptr<char[]> chunk_;
    std::size_t chunk_capacity_;
    std::size_t chunk_length_ = 0;
    std::size_t chunk_pos_ = 0;
    int64_t chunk_offset_ = 0;  // file offset of chunk_[0]
    bool at_end_ = false;       // the file is read and the parser finished
    int64_t keep_blank_from_ = -1;  // blank lines are records from this record on (-1: never)
    bool too_long_ = false;     // the record being built passed the limit
    int64_t completed_ = 0;     // records completed by the parser
    int64_t next_index_ = 0;    // records handed out
    int64_t line_ = 1;          // line of the next byte
    int64_t record_line_ = 1;   // line the record being built started on
    Record building_;
    Record* direct_ = nullptr;  // the caller's record, while next() waits for one
    std::deque<Record> ready_;
    std::vector<Record> spare_;
    struct Checkpoint {
        int64_t offset;
        int64_t line;
    };
    std::vector<Checkpoint> checkpoints_;  // record k * kCheckpointEvery starts here
    struct Start {
        std::size_t pos;  // in the chunk
        int64_t line;
    };
    std::vector<Start> starts_;     // record starts_first_ + k starts at starts_[k], in the chunk in hand
    int64_t starts_first_ = 0;
    int64_t start_pos_ = -1;        // where the record being built starts in the chunk (-1: unknown)
    int64_t start_line_ = 0;
    int64_t reads_ = 0;
    std::string error_;
};

// Appends one field: quoted (RFC 4180) when it holds a comma, a quote, a
// line break, or when it is empty and quoting is forced.
void append_field(std::string& out, std::string_view text, bool quote_empty = false);

// A 64-bit hash of a file's bytes, fed in pieces of any size: the same bytes
// give the same text however they were split. Not cryptographic: it tells one
// version of a member from another.
class ContentHash {
public:
    void add(const char* data, std::size_t n);
    // "mix64:" and 16 hex digits.
    std::string text() const;

private:
    uint64_t state_ = 0x6b616c656e647331ULL;
    uint64_t bytes_ = 0;
    unsigned char pending_[8] = {};
    std::size_t pending_n_ = 0;
};

// The hash text of everything fd holds, read with pread; "" on a read error.
std::string hash_of_file(int fd);

// ---- Cells of numeric variables ----

enum class CellKind { missing, number, date, datetime, other };

// What a cell holds, after blanks around it are dropped: a missing value
// (empty, ".", "._", ".A" to ".Z", any case), a finite number, an ISO date
// (YYYY-MM-DD, 1582..20000) or an ISO datetime (date, "T" or a blank,
// hh:mm[:ss[.f]]). value receives the host value (days or seconds since
// 1960 for dates and datetimes, the missing value's bits for missing ones).
CellKind read_cell(std::string_view cell, double& value);

// The shortest text that reads back to the same bits: a number, "" for the
// ordinary missing value, "._" or ".A".. ".Z" for the special ones.
// as_date / as_datetime write a whole value in range as an ISO date or
// datetime instead. Infinities, which no cell reads as, are written missing.
// Returns the length written into out (at least 40 bytes).
std::size_t write_number(double value, char* out, bool as_date, bool as_datetime);

}  // namespace kalends::host::csv
