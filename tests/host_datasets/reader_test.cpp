// The streaming CSV reader: records across chunk edges, seeks through checkpoints.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "csv_file.h"

namespace kalends::host::csv {
namespace {

int memory_file(const std::string& bytes) {
    const int fd = ::memfd_create("csv", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    return fd;
}

std::vector<std::vector<std::string>> all(Reader& r) {
    std::vector<std::vector<std::string>> out;
    Record rec;
    while (r.next(rec)) {
        std::vector<std::string> fields;
        for (std::size_t i = 0; i < rec.size(); ++i) fields.emplace_back(rec[i]);
        out.push_back(std::move(fields));
    }
    return out;
}

TEST(CsvReader, RecordsSurviveEveryChunkSize) {
    std::string file = "\xEF\xBB\xBFid,text\r\n";
    std::vector<std::vector<std::string>> want = {{"id", "text"}};
    for (int i = 0; i < 3000; ++i) {
        const std::string text = i % 7 == 0 ? "\"a,\r\n\"\"b\"\"\"" : "t" + std::to_string(i);
        const std::string plain = i % 7 == 0 ? "a,\r\n\"b\"" : text;
        file += std::to_string(i) + "," + text + (i % 3 == 0 ? "\r\n" : "\n");
        want.push_back({std::to_string(i), plain});
    }
    for (std::size_t chunk : {std::size_t{5}, std::size_t{64}, std::size_t{4096}, std::size_t{1} << 20}) {
        SCOPED_TRACE(chunk);
        Reader r(memory_file(file), chunk);
        EXPECT_EQ(all(r), want);
        EXPECT_TRUE(r.error().empty());
        // Seeks back and forth land on the right record.
        Record rec;
        for (int64_t k : {int64_t{2999}, int64_t{1}, int64_t{1024}, int64_t{1025}, int64_t{0}, int64_t{2048},
                          int64_t{3000}, int64_t{7}}) {
            ASSERT_TRUE(r.seek(k)) << k;
            ASSERT_TRUE(r.next(rec)) << k;
            EXPECT_EQ(std::string(rec[0]), want[static_cast<std::size_t>(k)][0]) << k;
            EXPECT_EQ(std::string(rec[1]), want[static_cast<std::size_t>(k)][1]) << k;
        }
        EXPECT_FALSE(r.seek(3002));
    }
}

// A seek back to a record that starts in the chunk in hand reads nothing
// again, as BY groups do at each group's start; records of every line form
// (CRLF, quoted fields over lines, a last line without its end) read the
// same after it.
TEST(CsvReader, RewindsInsideTheChunkReadNothing) {
    std::string file = "g,v\n";
    std::vector<std::string> values = {"v"};
    for (int i = 0; i < 30000; ++i) {
        std::string v = i % 11 == 0 ? "\"q\n" + std::to_string(i) + "\"" : std::to_string(i);
        file += std::to_string(i / 3) + "," + v + (i % 5 == 0 ? "\r\n" : "\n");
        values.push_back(i % 11 == 0 ? "q\n" + std::to_string(i) : v);
    }
    file.pop_back();  // no end to the last line
    const std::size_t chunk = std::size_t{1} << 16;
    Reader r(memory_file(file), chunk);
    Record rec;
    auto value_at = [&](int64_t k) {
        if (!r.seek(k) || !r.next(rec)) return std::string("(none)");
        return std::string(rec[1]);
    };
    // Each group: read on to the first record of the next, go back to it,
    // read the group, go back to its start and read it once more.
    int64_t start = 1;
    while (start < static_cast<int64_t>(values.size())) {
        const int64_t end = std::min<int64_t>(start + 3, static_cast<int64_t>(values.size()));
        for (int pass = 0; pass < 2; ++pass)
            for (int64_t k = start; k < end; ++k) ASSERT_EQ(value_at(k), values[static_cast<std::size_t>(k)]) << k;
        if (end < static_cast<int64_t>(values.size())) {
            ASSERT_EQ(value_at(end), values[static_cast<std::size_t>(end)]);
        }
        start = end;
    }
    EXPECT_FALSE(r.next(rec));
    EXPECT_TRUE(r.error().empty());
    // One read per chunk, one at the end, and one per record cut by a chunk's edge.
    const auto chunks = static_cast<int64_t>(file.size() / chunk) + 1;
    EXPECT_LE(r.reads(), 2 * chunks + 2) << file.size();
    // Back to the start of the last record, which has no line end, reads nothing more.
    const int64_t reads = r.reads();
    EXPECT_EQ(value_at(30000), values.back());
    EXPECT_EQ(value_at(29999), values[29999]);
    EXPECT_LE(r.reads(), reads + 1);
}

TEST(CsvReader, LinesAndErrors) {
    Reader r(memory_file("a\n\n\"x\ny\"\nlast"), 3);
    Record rec;
    ASSERT_TRUE(r.next(rec));
    EXPECT_EQ(rec.line, 1);
    ASSERT_TRUE(r.next(rec));  // blank line skipped
    EXPECT_EQ(rec.line, 3);
    EXPECT_EQ(std::string(rec[0]), "x\ny");
    ASSERT_TRUE(r.next(rec));  // no final line end
    EXPECT_EQ(std::string(rec[0]), "last");
    EXPECT_EQ(rec.line, 5);
    EXPECT_FALSE(r.next(rec));

    Reader open_quote(memory_file("a\n\"never closed\n"));
    EXPECT_TRUE(open_quote.next(rec));
    EXPECT_FALSE(open_quote.next(rec));
    EXPECT_NE(open_quote.error().find("not closed"), std::string::npos);
}

// The hash of a member is the same however its bytes were handed over (the
// writer's flushes end anywhere, the reader reads whole chunks), and tells
// texts apart that differ in one byte or in length only.
TEST(ContentHash, PiecesDoNotMatter) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += std::to_string(i * 7919 % 10007) + (i % 3 == 0 ? ",x\n" : ",\n");
    ContentHash whole;
    whole.add(text.data(), text.size());
    for (std::size_t piece : {1u, 3u, 7u, 8u, 9u, 1000u, 4099u}) {
        ContentHash pieces;
        for (std::size_t at = 0; at < text.size(); at += piece)
            pieces.add(text.data() + at, std::min(piece, text.size() - at));
        EXPECT_EQ(pieces.text(), whole.text()) << piece;
    }
    const int fd = memory_file(text);
    EXPECT_EQ(hash_of_file(fd), whole.text());
    ::close(fd);
    std::string other = text;
    other[text.size() / 2] ^= 1;
    const std::string shorter = text.substr(0, text.size() - 1), padded = text + std::string(1, '\0');
    for (const std::string& t : {other, shorter, padded}) {
        ContentHash h;
        h.add(t.data(), t.size());
        EXPECT_NE(h.text(), whole.text());
    }
    EXPECT_EQ(whole.text().rfind("mix64:", 0), 0u);
    EXPECT_EQ(whole.text().size(), 22u);
}

TEST(CsvReader, StrictFieldsAndTheRecordLimit) {
    // A quote inside an unquoted field, or text after a closing quote, is an
    // error at its line, not a field running on through the lines after it.
    for (const char* bad : {"a,b\n1,\"x\"y\n2,\"z\"\n", "a,b\n1,x\"y\n2,3\n"}) {
        Reader r(memory_file(bad), 4);
        Record rec;
        EXPECT_TRUE(r.next(rec));
        EXPECT_FALSE(r.next(rec));
        EXPECT_NE(r.error().find("line 2: a quote inside a field"), std::string::npos) << r.error();
    }
    // Empty fields count against the 16 MiB limit, whether or not the line fits a chunk.
    const std::string commas = "x\n" + std::string(Reader::kMaxRecordBytes + 1, ',') + "\n";
    for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{32} << 20}) {
        Reader r(memory_file(commas), chunk);
        Record rec;
        EXPECT_TRUE(r.next(rec));
        EXPECT_FALSE(r.next(rec));
        EXPECT_NE(r.error().find("line 2: a record is longer than 16 MiB"), std::string::npos) << r.error();
    }
}

// A field of several megabytes reads back whole, quoted (with commas,
// quotes and line breaks inside) or not, over chunks of any size; its
// buffer grows a few dozen times, not once per 128 bytes. A record just
// past the limit is still refused.
TEST(CsvReader, LongFieldsReadBack) {
    std::string plain(6 << 20, 'x');
    for (std::size_t i = 0; i < plain.size(); i += 97) plain[i] = static_cast<char>('a' + i % 26);
    std::string inside = plain;
    for (std::size_t i = 50; i < inside.size(); i += 4099) inside[i] = i % 3 == 0 ? ',' : i % 3 == 1 ? '\n' : '"';
    std::string quoted = "\"";
    for (char c : inside) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\"";
    const struct {
        const char* what;
        std::string cell;   // as written
        std::string value;  // as read
        std::size_t chunk;
    } cases[] = {
        {"unquoted", plain, plain, std::size_t{1} << 20},
        {"unquoted, small chunks", plain, plain, std::size_t{64} << 10},
        {"quoted", quoted, inside, std::size_t{1} << 20},
        {"quoted, small chunks", quoted, inside, std::size_t{64} << 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reader r(memory_file("a,b\n1," + c.cell + "\n2,short\n"), c.chunk);
        const int64_t growths = Reader::field_buffer_growths();
        Record rec;
        ASSERT_TRUE(r.next(rec));
        ASSERT_TRUE(r.next(rec)) << r.error();
        ASSERT_EQ(rec.size(), 2u);
        EXPECT_EQ(rec[0], "1");
        EXPECT_TRUE(rec[1] == c.value) << rec[1].size() << " bytes";
        ASSERT_TRUE(r.next(rec));
        EXPECT_EQ(rec[1], "short");
        EXPECT_FALSE(r.next(rec));
        EXPECT_TRUE(r.error().empty()) << r.error();
        EXPECT_LE(Reader::field_buffer_growths() - growths, 64);
    }
    // One field past the limit, quoted so the parser reads it.
    Reader over(memory_file("a\n\"" + std::string(Reader::kMaxRecordBytes, 'y') + "\"\n"));
    Record rec;
    EXPECT_TRUE(over.next(rec));
    EXPECT_FALSE(over.next(rec));
    EXPECT_NE(over.error().find("line 2: a record is longer than 16 MiB"), std::string::npos) << over.error();
}

TEST(CsvCells, NumericCellForms) {
    const struct {
        const char* cell;
        CellKind kind;
        double value;
    } cases[] = {{"1.5", CellKind::number, 1.5},        {" +2 ", CellKind::number, 2},
                 {"-1e-3", CellKind::number, -1e-3},     {".5", CellKind::number, 0.5},
                 {"1960-01-02", CellKind::date, 1},      {"1959-12-31", CellKind::date, -1},
                 {"20000-12-31", CellKind::date, 6589335},
                 {"1960-01-01T00:01:30", CellKind::datetime, 90},
                 {"1960-01-01 01:00", CellKind::datetime, 3600},
                 {"1960-01-01T00:00:01.25", CellKind::datetime, 1.25},
                 {"2023-02-29", CellKind::other, 0},     {"1581-12-31", CellKind::other, 0},
                 {"1960-01-01T24:00", CellKind::other, 0}, {"nan", CellKind::other, 0},
                 {"1,5", CellKind::other, 0},           {"++1", CellKind::other, 0},
                 {"1e999", CellKind::other, 0},         {"abc", CellKind::other, 0},
                 {"inf", CellKind::other, 0},           {"-inf", CellKind::other, 0},
                 {"+inf", CellKind::other, 0},          {" Infinity ", CellKind::other, 0},
                 {"-infinity", CellKind::other, 0}};
    for (const auto& c : cases) {
        double v = -99;
        EXPECT_EQ(read_cell(c.cell, v), c.kind) << c.cell;
        if (c.kind != CellKind::other) {
            EXPECT_EQ(v, c.value) << c.cell;
        }
    }
    for (const char* m : {"", ".", " . ", "._", ".a", ".Z"}) {
        double v = 0;
        EXPECT_EQ(read_cell(m, v), CellKind::missing) << m;
    }
}

}  // namespace
}  // namespace kalends::host::csv
