// Utility files: scratch channels of the host holding records of doubles,
// their transposition and the feeding of output data sets from them.
#include <algorithm>
#include <cstring>
#include <limits>

#include "dataset_support.h"
#include "kalends/events/writers.h"

namespace kalends::events::datasets {

namespace {

constexpr uint32_t kUtilityAttributes = 0x84000008u;
constexpr uint32_t kStatusMask = 0x803FFFFFu;
// Upper bound on the bytes one transposition pass gathers. A row larger than this still gets a
// pass of one row.
constexpr int64_t kPassBytes = 2097152;
constexpr int64_t kRewrite = -2;

// Only the bits inside kStatusMask are compared, so a status with end of data plus other bits
// outside the mask still counts as end of data.
bool end_of_data(int32_t status) {
    return (static_cast<uint32_t>(status) & kStatusMask) == static_cast<uint32_t>(kStatusEndOfData);
}

HostOpenBlock utility_block() {
    HostOpenBlock b{};
    std::memset(b.libref, ' ', sizeof b.libref);
    b.member_length = 0;
    std::memset(b.member, ' ', sizeof b.member);
    std::memcpy(b.type, "UTILITY ", sizeof b.type);
    b.attributes = kUtilityAttributes;
    return b;
}

// A host call whose failure is logged; true when it succeeded.
bool checked(int32_t status) {
    // Non-negative statuses, positive ones included, count as success. The read loops test xcread
    // results themselves, because there any nonzero status is either an error or end of data.
    if (status >= 0) return true;
    xprrlog(0, static_cast<uint32_t>(status));
    return false;
}

// Rewinds a channel and empties it for rewriting.
bool rewrite(void* channel) { return checked(xcpoint(channel, 0, 0)) && checked(xcpoint(channel, kRewrite, 0)); }

// A block of the task pool, freed when it goes.
class TaskBlock {
public:
    // When bytes is zero or negative, or the pool returns nothing, get() stays null and xmemmsg
    // reports the size. Callers must test get() before use.
    explicit TaskBlock(int64_t bytes) {
        if (bytes > 0) block_ = vmalcp_handler(task_pool(), bytes, kPoolArrayA);
        if (block_ == nullptr) xmemmsg(bytes);
    }
    ~TaskBlock() {
        if (block_ != nullptr) vmfree_handler(task_pool(), block_, -1, 4);
    }
    TaskBlock(const TaskBlock&) = delete;
    TaskBlock& operator=(const TaskBlock&) = delete;
    double* get() const { return static_cast<double*>(block_); }

private:
    static MemoryPool* task_pool() {
        const ControlBlock* cb = v_global_gcb_anchor;
        return cb != nullptr ? cb->task_pool : nullptr;
    }
    void* block_ = nullptr;
};

// Converts a record length in doubles to bytes, refusing zero, negative values and lengths whose
// product with 8 would overflow int64_t. A length of 3 gives 24.
bool record_bytes(int64_t length, int64_t* bytes) {
    if (length <= 0 || length > std::numeric_limits<int64_t>::max() / 8) return false;
    *bytes = length * 8;
    return true;
}

// Reads every record of a channel and writes those the decision admits:
// decide(index) 0 write, above 1 stop, else pass over.
template <class Decide>
int32_t feed(ReaderBlock* writer, void* transfer, void* channel, int64_t length, double* buffer, Decide decide) {
    int64_t bytes = 0;
    if (channel == nullptr || buffer == nullptr || !record_bytes(length, &bytes)) return 1;
    if (!checked(xcpoint(channel, 0, 0))) return 1;
    int32_t result = 0;
    for (int64_t index = 0;; ++index) {
        const int32_t status = xcread(channel, buffer, bytes);
        if (end_of_data(status)) break;
        if (status != 0) {
            xprrlog(0, static_cast<uint32_t>(status));
            return 1;
        }
        // The index counts skipped records too, so index 5 is the sixth record read even if
        // earlier ones were passed over.
        const int32_t d = decide(index, static_cast<int32_t>(static_cast<uint32_t>(status) & kStatusMask));
        if (d > 1) break;
        if (d != 0) continue;
        // A failed row write sets the result to 2 but does not stop the loop, so the remaining
        // admitted records are still written.
        if (put_row(writer, transfer) != 0) result = 2;
    }
    return result;
}

// Writes every observation of an input as one record of the channel:
// decide(written) 0 write, above 1 stop, else pass over.
template <class Decide>
int64_t collect(ReaderBlock* reader, void* channel, int64_t length, double* buffer, Decide decide) {
    int64_t bytes = 0;
    if (reader == nullptr || channel == nullptr || buffer == nullptr || !record_bytes(length, &bytes)) return -1;
    if (!rewrite(channel)) return -1;
    int64_t written = 0;
    while (read_row(*reader)) {
        // Unlike feed, decide gets the count of records written so far, not the number of rows
        // read, so skipped rows do not advance it.
        const int32_t d = decide(written);
        if (d > 1) break;
        if (d != 0) continue;
        if (!checked(xcwrite(channel, buffer, bytes))) return -1;
        ++written;
    }
    return written;
}

}  // namespace

}  // namespace kalends::events::datasets

using namespace kalends;
using namespace kalends::events::datasets;

extern "C" {

// Returns 1 for null output pointers, 2 when either open fails and 0 with both channels open. On
// any failure both outputs end up null, and the first channel is closed if only the second open
// failed.
int32_t ztinit(void** column_file, void** row_file) {
    if (column_file == nullptr || row_file == nullptr) return 1;
    *column_file = nullptr;
    *row_file = nullptr;
    HostOpenBlock block = utility_block();
    if (!checked(xcopen(column_file, &block))) {
        *column_file = nullptr;
        return 2;
    }
    block = utility_block();
    if (!checked(xcopen(row_file, &block))) {
        xcclose(*column_file, 1);
        *column_file = nullptr;
        *row_file = nullptr;
        return 2;
    }
    return 0;
}

int32_t ztterm(void* column_file, void* row_file) {
    // A null channel gives 1, but the other channel is still closed. A failed close gives 2, which
    // overrides 1.
    int32_t result = column_file == nullptr || row_file == nullptr ? 1 : 0;
    for (void* channel : {column_file, row_file}) {
        if (channel != nullptr && !checked(xcclose(channel, 1))) result = 2;
    }
    return result;
}

// Transposes a column file into a row file. The column file holds m columns of n doubles each,
// with column j starting at byte 8*j*n, and the row file gets n records of m doubles. Returns 5
// for bad arguments, 4 for a channel failure, 3 for no memory and 2 when the column file ends
// early.
int32_t zttrans(void* column_file, void* row_file, int64_t m, int64_t n) {
    if (m <= 0 || n <= 0 || column_file == nullptr || row_file == nullptr) return 5;
    // Guarantees 8*m*n fits in int64_t, so row_bytes and n*row_bytes below cannot overflow.
    if (m > std::numeric_limits<int64_t>::max() / 8 / n) return 5;
    if (!rewrite(row_file)) return 4;
    const int64_t row_bytes = 8 * m;
    // Rows per pass is as many whole rows as fit in kPassBytes, at least one and at most n. For
    // m=4 and n=100000, row_bytes is 32, so 2097152/32 gives 65536 rows, and two passes cover rows
    // 0..65535 and 65536..99999.
    const int64_t rows = std::min(std::min(n * row_bytes, std::max(kPassBytes, row_bytes)) / row_bytes, n);
    // A pass reads only its rows of each column: one pass over the file.
    const TaskBlock column(8 * rows);
    if (column.get() == nullptr) return 3;
    const TaskBlock block(rows * row_bytes);
    if (block.get() == nullptr) return 3;
    for (int64_t r0 = 0; r0 < n; r0 += rows) {
        const int64_t r1 = std::min(n, r0 + rows);
        for (int64_t j = 0; j < m; ++j) {
            if (!checked(xcpoint(column_file, 8 * (j * n + r0), 0))) return 4;
            const int32_t status = xcread(column_file, column.get(), 8 * (r1 - r0));
            if (end_of_data(status)) return 2;
            if (status != 0) {
                xprrlog(0, static_cast<uint32_t>(status));
                return 4;
            }
            // Scatters the column into every m-th double starting at j, so the value of row r0+k
            // lands at block[k*m+j], its place in the row-major block.
            zvmovj1(block.get() + j, m, column.get(), r1 - r0);
        }
        if (!checked(xcwrite(row_file, block.get(), (r1 - r0) * row_bytes))) return 4;
    }
    if (!checked(xcpoint(row_file, 0, 0)) || !rewrite(column_file)) return 4;
    return 0;
}

int32_t ztoutp(ReaderBlock* writer, void* transfer, void* channel, void* context, int64_t length, double* buffer,
               ZtRowCallback callback) {
    return feed(writer, transfer, channel, length, buffer, [&](int64_t index, int32_t status) {
        return callback != nullptr ? callback(context, index, length, buffer, status) : 0;
    });
}

int32_t ztout(ReaderBlock* writer, void* transfer, void* channel, int64_t length, double* buffer,
              ZtRowCallbackPlain callback) {
    return feed(writer, transfer, channel, length, buffer, [&](int64_t index, int32_t status) {
        return callback != nullptr ? callback(index, length, buffer, status) : 0;
    });
}

int64_t ztin(ReaderBlock* reader, void* transfer, void* channel, int64_t length, double* buffer, ZtInCallback callback) {
    // The transfer is attached only when both pointers are given. A null reader still makes
    // collect return -1.
    if (reader != nullptr && transfer != nullptr) reader->transfer = transfer;
    return collect(reader, channel, length, buffer, [&](int64_t written) {
        return callback != nullptr ? callback(written, length, buffer) : 0;
    });
}

int64_t ztinp(void* value, ReaderBlock* reader, void* transfer, void* channel, int64_t length, double* buffer,
              ZtInCallbackValue callback) {
    if (reader != nullptr && transfer != nullptr) reader->transfer = transfer;
    return collect(reader, channel, length, buffer, [&](int64_t written) {
        return callback != nullptr ? callback(value, written, length, buffer) : 0;
    });
}

// A negative record reads at the channel's current position. Otherwise the read seeks to
// record*bytes, so record 2 of length 3 starts at byte 48. Returns 1 if the seek fails or would
// overflow, and 2 on bad arguments or any nonzero read status, end of data included.
int32_t ztget(void* channel, int64_t record, int64_t length, double* buffer) {
    int64_t bytes = 0;
    if (channel == nullptr || buffer == nullptr || !record_bytes(length, &bytes)) return 2;
    if (record >= 0) {
        if (record > std::numeric_limits<int64_t>::max() / bytes) return 1;
        if (!checked(xcpoint(channel, record * bytes, 0))) return 1;
    }
    const int32_t status = xcread(channel, buffer, bytes);
    if (status != 0) {
        xprrlog(0, static_cast<uint32_t>(status));
        return 2;
    }
    return 0;
}

int32_t ztput(void* channel, int64_t length, const double* buffer) {
    int64_t bytes = 0;
    if (channel == nullptr || buffer == nullptr || !record_bytes(length, &bytes)) return 1;
    return checked(xcwrite(channel, buffer, bytes)) ? 0 : 2;
}

// Does the same rewind-then-empty pair as rewrite but passes count to both xcpoint calls. The
// second argument is ignored.
int32_t ztrset(void* channel, int64_t, int64_t count) {
    if (channel == nullptr) return 1;
    return checked(xcpoint(channel, 0, count)) && checked(xcpoint(channel, kRewrite, count)) ? 0 : 2;
}

// Strided copy, destination[k*stride] = source[k] for each k below count. A count of zero or less
// copies nothing.
void zvmovj1(double* destination, int64_t stride, const double* source, int64_t count) {
    if (destination == nullptr || source == nullptr) return;
    for (int64_t k = 0; k < count; ++k) destination[k * stride] = source[k];
}

}  // extern "C"
