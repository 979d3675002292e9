// Byte and 32-bit memory and string primitives. Negative counts count as 0.
#include <cstring>

#include "kalends/kernel.h"

using namespace kalends::kernel;

namespace {
// Turns every negative count into an empty range, so the loops and memset below do nothing for it.
std::size_t span_of(int64_t count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }
}  // namespace

extern "C" {

int32_t rvUnsup(void) { return kStatusUnsupported; }

int64_t rvStrLen(const char* text) {
    return text == nullptr ? 0 : static_cast<int64_t>(std::strlen(text));
}

int64_t rvStrTLen(const uint32_t* text) {
    if (text == nullptr) return 0;
    int64_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// Copies through the terminator. Note the argument order, source first. A null dst does nothing,
// and a null src leaves dst as an empty string.
void rvStrCpy(const char* src, char* dst) {
    if (dst == nullptr) return;
    if (src == nullptr) {
        dst[0] = '\0';
        return;
    }
    std::memmove(dst, src, std::strlen(src) + 1);
}

void rvStrTCpy(const uint32_t* src, uint32_t* dst) {
    if (dst == nullptr) return;
    if (src == nullptr) {
        dst[0] = 0;
        return;
    }
    // The copy size is the length plus one unit for the zero terminator, times 4 bytes. For "ab"
    // that is 3 * 4 = 12 bytes.
    std::memmove(dst, src, (static_cast<std::size_t>(rvStrTLen(src)) + 1) * sizeof(uint32_t));
}

// Only ASCII letters change, by the fixed offset 32. For example 'q' (113) becomes 'Q' (81), and
// bytes above 127 are left alone.
void rvStrUp(char* bytes, int64_t count) {
    if (bytes == nullptr) return;
    for (std::size_t i = 0; i < span_of(count); ++i)
        if (bytes[i] >= 'a' && bytes[i] <= 'z') bytes[i] = static_cast<char>(bytes[i] - 32);
}

void rvStrLow(char* bytes, int64_t count) {
    if (bytes == nullptr) return;
    for (std::size_t i = 0; i < span_of(count); ++i)
        if (bytes[i] >= 'A' && bytes[i] <= 'Z') bytes[i] = static_cast<char>(bytes[i] + 32);
}

// Returns 1 when every byte equals the low byte of value, including when count is 0 or less. A
// null data counts as all-equal only when count is not positive.
int32_t rvMemNot(int32_t value, const void* data, int64_t count) {
    if (data == nullptr) return count > 0 ? 0 : 1;
    const auto* p = static_cast<const uint8_t*>(data);
    const auto v = static_cast<uint8_t>(value);
    for (std::size_t i = 0; i < span_of(count); ++i)
        if (p[i] != v) return 0;
    return 1;
}

int32_t rvMemTNot(uint32_t value, const uint32_t* data, int64_t count) {
    if (data == nullptr) return count > 0 ? 0 : 1;
    for (std::size_t i = 0; i < span_of(count); ++i)
        if (data[i] != value) return 0;
    return 1;
}

void rvMemSet(void* data, int32_t value, int64_t count) {
    if (data == nullptr) return;
    std::memset(data, static_cast<uint8_t>(value), span_of(count));
}

void rvMemTSet(uint32_t* data, uint32_t value, int64_t count) {
    if (data == nullptr) return;
    for (std::size_t i = 0; i < span_of(count); ++i) data[i] = value;
}

// Bytes compare as unsigned, so 0x80 sorts after 0x7F. Neither pointer is checked for null.
int32_t rvMemCmp(const void* a, const void* b, int64_t count) {
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    for (std::size_t i = 0; i < span_of(count); ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

int32_t rvWMemCmp(const uint32_t* a, const uint32_t* b, int64_t count) {
    for (std::size_t i = 0; i < span_of(count); ++i) {
        if (a[i] != b[i]) {
            // The sign of the 32-bit difference, wrapping as the machine does.
            return static_cast<int32_t>(a[i] - b[i]) < 0 ? -1 : 1;
        }
    }
    return 0;
}

void* rvMemCpy(const void* src, void* dst, int64_t count) {
    // A move: overlapping ranges stay correct rather than undefined.
    if (src != nullptr && dst != nullptr) std::memmove(dst, src, span_of(count));
    return dst;
}

// Behaves the same as rvMemCpy, including returning dst even when nothing was copied.
void* rvMemSCpy(const void* src, void* dst, int64_t count) {
    if (src != nullptr && dst != nullptr) std::memmove(dst, src, span_of(count));
    return dst;
}

// Allocates count bytes through the pool's allocate operation, then copies into the new block. A
// null data or pool, a negative count, or a failed allocation all give null.
void* rvMemDup(const void* data, int64_t count, KernelPool* pool) {
    if (data == nullptr || pool == nullptr || count < 0) return nullptr;
    void* block = op<PoolAllocFn>(pool, kPoolAllocate)(pool, count, 0);
    if (block == nullptr) return nullptr;
    std::memcpy(block, data, span_of(count));
    return block;
}

// Returns the 0-based index of the first byte equal to the low byte of value. It gives -1 when
// there is none or data is null.
int64_t rvMemScan(const void* data, int64_t count, int32_t value) {
    if (data == nullptr) return -1;
    const auto* p = static_cast<const uint8_t*>(data);
    const auto v = static_cast<uint8_t>(value);
    for (std::size_t i = 0; i < span_of(count); ++i)
        if (p[i] == v) return static_cast<int64_t>(i);
    return -1;
}

// The mirror of rvMemScan: the index of the first byte that differs from value, or -1.
int64_t rvMemNScan(const void* data, int64_t count, int32_t value) {
    if (data == nullptr) return -1;
    const auto* p = static_cast<const uint8_t*>(data);
    const auto v = static_cast<uint8_t>(value);
    for (std::size_t i = 0; i < span_of(count); ++i)
        if (p[i] != v) return static_cast<int64_t>(i);
    return -1;
}

int64_t rvMemTNScan(const uint32_t* data, int64_t count, uint32_t value) {
    if (data == nullptr) return -1;
    for (std::size_t i = 0; i < span_of(count); ++i)
        if (data[i] != value) return static_cast<int64_t>(i);
    return -1;
}

// Returns 1 as soon as any element is NaN, the only double that compares unequal to itself.
int32_t rvMissArray(const double* values, int64_t count) {
    if (values == nullptr) return 0;
    for (std::size_t i = 0; i < span_of(count); ++i)
        if (values[i] != values[i]) return 1;
    return 0;
}

}  // extern "C"
