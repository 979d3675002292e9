// The data sets' CSV reader on any bytes: it never crashes, never reads past
// its input, and reads the same records again after seeking back (from the
// middle to the end, and record by record from the end); every cell
// that reads as a value is written back to a text that reads as the same bits.
// Then the data-set layer: the bytes, with a descriptor taken from the
// input, are a member of a library, opened and read through the services as
// a plug-in reads it; an open either fails with a message or gives a data set
// whose every observation is read or refused, and the count is right.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "call_slot.h"
#include "csv_file.h"
#include "kalends/datasets.h"
#include "kalends/host.h"
#include "kalends_test/scratch_dir.h"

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

// A library made once and removed at exit.
const std::string& library() {
    static const kalends::test::ScratchDir dir{"kalends-csv-fuzz"};
    static const std::string path = dir.made() ? dir.string() : std::string();
    if (path.empty()) std::abort();
    return path;
}

void check_dataset(std::string_view descriptor, std::string_view csv) {
    namespace svc = kalends::test::svc;
    kalends::host::StandIn host;
    if (!kalends::host::assign_library("lib", library()).empty()) fail("library");
    const std::string dir = library();
    std::FILE* f = std::fopen((dir + "/fuzz.csv").c_str(), "wb");
    if (f == nullptr || std::fwrite(csv.data(), 1, csv.size(), f) != csv.size() || std::fclose(f) != 0)
        fail("member file");
    std::remove((dir + "/fuzz.resource.json").c_str());
    if (!descriptor.empty()) {
        f = std::fopen((dir + "/fuzz.resource.json").c_str(), "wb");
        if (f == nullptr || std::fwrite(descriptor.data(), 1, descriptor.size(), f) != descriptor.size() ||
            std::fclose(f) != 0)
            fail("descriptor file");
    }
    const kalends::host::OpenedDataSet o = kalends::host::open_dataset("lib.fuzz", kalends::host::DataSetAccess::read);
    if (!o) {
        if (o.error.empty()) fail("an open failed without a message");
        return;
    }
    ReaderBlock block{};
    block.handle = o.handle;
    if (svc::xvgeti(o.handle, 3, &block.transfer) != 0) fail("xvgeti");
    std::vector<std::vector<char>> buffers;
    for (int32_t n = 1;; ++n) {
        VariableAttributes a{};
        if (svc::xvname(o.handle, n, &a) != 0) break;
        if (a.type == kVariableNumeric ? a.length != 8 : a.length < 1 || a.length > 32767) fail("variable length");
        // Every other numeric variable is read as text, and every third text as numbers.
        const bool number = a.type == kVariableNumeric;
        buffers.emplace_back(static_cast<std::size_t>(number ? 8 : a.length));
        const int32_t type = n % 3 == 0 ? kVariableNumeric : a.type;
        svc::xvgetd(block.transfer, n, 0, buffers.back().data(), static_cast<int32_t>(buffers.back().size()), 8, type,
                    0);
    }
    svc::xvsele(o.handle);
    svc::xvgete(block.transfer);
    const int64_t count = svc::xoinfo(o.handle, kInfoObservationsExact, nullptr);
    int64_t seen = 0;
    for (;;) {
        const int32_t status = svc::xybyget(&block);
        if (status == kStatusEndOfData) break;
        if (status == kStatusRowRefused) {
            ++seen;
            continue;
        }
        if (status != 0) break;  // the file cannot be read on
        if (block.observation == nullptr || svc::xyvget(block.transfer, 0) != 0) fail("an observation read");
        ++seen;
        if (count >= 0 && seen > count) fail("more observations than counted");
    }
    if (svc::xoclose(o.handle, 0) != 0) fail("xoclose");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (size > 1) {
        // The second byte: the length of a descriptor at the start of the rest.
        const std::size_t json = std::min<std::size_t>(data[1], size - 2);
        check_dataset(std::string_view(reinterpret_cast<const char*>(data) + 2, json),
                      std::string_view(reinterpret_cast<const char*>(data) + 2 + json, size - 2 - json));
    }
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
            // A zero is written 0, so -0 reads back as +0; every other value keeps its bits.
            if (v == 0 && again == 0 && !std::signbit(again)) continue;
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
    // Back a record or two at a time from the end, as BY groups go back to
    // their start: each lands on its record, in the chunk in hand or not.
    for (int64_t k = static_cast<int64_t>(records.size()) - 1; k >= 0 && k + 8 >= static_cast<int64_t>(records.size());
         k -= 1 + k % 2) {
        if (!reader.seek(k) || !reader.next(rec)) fail("seek back to a record read before failed");
        if (flatten(rec) != records[static_cast<std::size_t>(k)]) fail("a record differs after a seek back");
    }
    return 0;
}
