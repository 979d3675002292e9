// The data sets' CSV reader on any bytes: it never crashes, never reads past
// its input, and reads the same records again after seeking back; every cell
// that reads as a value is written back to a text that reads as the same bits.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "csv_file.h"

namespace {

using kalends::host::csv::CellKind;
using kalends::host::csv::Reader;
using kalends::host::csv::Record;

void fail(const char* what) {
    std::fprintf(stderr, "csv_fuzz: %s\n", what);
    std::abort();
}

std::vector<std::string> flatten(const Record& r) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < r.size(); ++i) out.emplace_back(r[i]);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the chunk size, so records cross chunk edges.
    const std::size_t chunk = 1 + data[0] % 64;
    ++data;
    --size;
    const int fd = ::memfd_create("csv_fuzz", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    Reader reader(fd, chunk);
    std::vector<std::vector<std::string>> records;
    Record rec;
    while (reader.next(rec)) {
        records.push_back(flatten(rec));
        for (std::size_t i = 0; i < rec.size(); ++i) {
            double v = 0;
            const CellKind kind = kalends::host::csv::read_cell(rec[i], v);
            if (kind == CellKind::other) continue;
            char text[48];
            const std::size_t n = kalends::host::csv::write_number(v, text, kind == CellKind::date,
                                                                   kind == CellKind::datetime);
            double again = 0;
            const CellKind back = kalends::host::csv::read_cell(std::string_view(text, n), again);
            if (back == CellKind::other) fail("a written value does not read back");
            if (std::memcmp(&v, &again, sizeof v) != 0) fail("a written value reads back to other bits");
        }
    }
    if (!reader.error().empty()) return 0;
    // Back to a record in the middle, and on to the end: the same records.
    const auto middle = static_cast<int64_t>(records.size() / 2);
    if (!reader.seek(middle)) fail("seek to a record read before failed");
    for (std::size_t i = static_cast<std::size_t>(middle); i < records.size(); ++i) {
        if (!reader.next(rec)) fail("a record is missing after a seek");
        if (flatten(rec) != records[i]) fail("a record differs after a seek");
    }
    if (reader.next(rec)) fail("a record appeared after a seek");
    return 0;
}
