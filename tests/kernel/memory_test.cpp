// Memory and string primitives.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "fixture.h"

namespace kalends::test {
namespace {

// The status is compared as an unsigned 32-bit value, which pins its exact bits.
TEST(Memory, UnsupportedStatus) { EXPECT_EQ(static_cast<uint32_t>(rvUnsup()), 0x803FC004u); }

// Both length functions give 0 for null. The wide one counts 32-bit units, so U+10400 counts once.
// rvStrCpy takes the source first and copies through the terminator: dst[3] is NUL and dst[4]
// keeps '#'. A null source writes an empty text, and a null destination gets nothing written.
TEST(Memory, StringLengthsAndCopies) {
    EXPECT_EQ(rvStrLen(nullptr), 0);
    EXPECT_EQ(rvStrLen("abc"), 3);
    EXPECT_EQ(rvStrTLen(nullptr), 0);
    const uint32_t wide[] = {'a', 0x10400, 'c', 0};
    EXPECT_EQ(rvStrTLen(wide), 3);

    char dst[8];
    std::memset(dst, '#', sizeof dst);
    rvStrCpy("hey", dst);
    EXPECT_STREQ(dst, "hey");
    EXPECT_EQ(dst[4], '#');
    rvStrCpy(nullptr, dst);
    EXPECT_STREQ(dst, "");
    rvStrCpy("x", nullptr);

    // rvStrTCpy copies through the terminator: wdst[3] becomes 0 and wdst[4] keeps 9. A null
    // source leaves an empty text.
    uint32_t wdst[5] = {9, 9, 9, 9, 9};
    rvStrTCpy(wide, wdst);
    EXPECT_EQ(wdst[1], 0x10400u);
    EXPECT_EQ(wdst[3], 0u);
    EXPECT_EQ(wdst[4], 9u);
    rvStrTCpy(nullptr, wdst);
    EXPECT_EQ(wdst[0], 0u);
    rvStrTCpy(wide, nullptr);
}

// Only ASCII letters change; 0xE0 and 0xC0 stay as they are. The length bounds the change, so
// lowering seven bytes leaves the final 'Q', and a negative length changes nothing.
TEST(Memory, AsciiCaseChangesOnlyLetters) {
    char text[] = "aZ9\xE0\xC0-mQ";
    rvStrUp(text, 8);
    EXPECT_EQ(std::string(text, 8), std::string("AZ9\xE0\xC0-MQ", 8));
    rvStrLow(text, 7);
    EXPECT_EQ(std::string(text, 8), std::string("az9\xE0\xC0-mQ", 8));
    rvStrUp(text, -1);
    EXPECT_EQ(text[0], 'a');
}

// rvMemSet fills with the low byte, 0xAB from 0x1AB. rvMemNot returns 1 when all n bytes equal the
// value and 0 otherwise, and 1 for a zero count even with null. The T variants do the same over
// 32-bit words.
TEST(Memory, FillsAndAllEqualTests) {
    uint8_t bytes[6] = {};
    rvMemSet(bytes, 0x1AB, 5);  // the byte value
    EXPECT_EQ(bytes[4], 0xAB);
    EXPECT_EQ(bytes[5], 0);
    EXPECT_EQ(rvMemNot(0xAB, bytes, 5), 1);
    EXPECT_EQ(rvMemNot(0xAB, bytes, 6), 0);
    EXPECT_EQ(rvMemNot(1, bytes, 0), 1);
    EXPECT_EQ(rvMemNot(1, nullptr, 0), 1);

    uint32_t words[4] = {};
    rvMemTSet(words, 0x10FFFF, 3);
    EXPECT_EQ(words[2], 0x10FFFFu);
    EXPECT_EQ(words[3], 0u);
    EXPECT_EQ(rvMemTNot(0x10FFFF, words, 3), 1);
    EXPECT_EQ(rvMemTNot(0x10FFFF, words, 4), 0);
    EXPECT_EQ(rvMemTNot(7, words, 0), 1);
}

// rvMemCmp compares bytes as unsigned, so 0x80 is above 0x01.
TEST(Memory, Comparisons) {
    const uint8_t a[] = {1, 2, 0x80};
    const uint8_t b[] = {1, 2, 0x01};
    EXPECT_EQ(rvMemCmp(a, b, 2), 0);
    EXPECT_EQ(rvMemCmp(a, b, 3), 1);
    EXPECT_EQ(rvMemCmp(b, a, 3), -1);
    EXPECT_EQ(rvMemCmp(a, b, 0), 0);

    // The sign of the wrapped 32-bit difference decides.
    const uint32_t x[] = {5, 0x80000000u};
    const uint32_t y[] = {5, 1};
    EXPECT_EQ(rvWMemCmp(x, y, 1), 0);
    EXPECT_EQ(rvWMemCmp(x, y, 2), 1);  // 0x7FFFFFFF
    const uint32_t p[] = {1};
    const uint32_t q[] = {0x80000001u};
    EXPECT_EQ(rvWMemCmp(p, q, 1), -1);  // 0x80000000
    // For words 0x80000000 apart, the result keeps its sign when the operands are swapped.
    EXPECT_EQ(rvWMemCmp(q, p, 1), -1);  // 0x80000000 as well
    const uint32_t r[] = {2};
    EXPECT_EQ(rvWMemCmp(p, r, 1), -1);
    EXPECT_EQ(rvWMemCmp(r, p, 1), 1);
}

// rvMemSCpy(src, dst, n) returns dst and copies like a move. Shifting ten bytes one place right
// gives 0, 0, 1, ..., 9, with the last byte 11 untouched.
TEST(Memory, CopiesAndMoves) {
    uint8_t buf[12];
    for (int i = 0; i < 12; ++i) buf[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(rvMemSCpy(buf, buf + 1, 10), buf + 1);
    const uint8_t moved[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11};
    EXPECT_EQ(std::memcmp(buf, moved, 12), 0);

    uint8_t dst[4] = {};
    const uint8_t src[] = {7, 8, 9, 10};
    EXPECT_EQ(rvMemCpy(src, dst, 3), dst);
    EXPECT_EQ(dst[2], 9);
    EXPECT_EQ(dst[3], 0);
    // A negative count copies nothing and still returns dst.
    EXPECT_EQ(rvMemCpy(src, dst, -5), dst);
    // Overlap is handled like a move.
    rvMemCpy(buf + 2, buf, 8);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[7], 8);
}

// The scans return the index of the first element equal to the value (rvMemScan) or unequal to it
// (the NScan forms). They return -1 when none is found, when the length is zero, or when the
// pointer is null.
TEST(Memory, Scans) {
    const uint8_t bytes[] = {' ', ' ', 'x', ' '};
    EXPECT_EQ(rvMemScan(bytes, 4, 'x'), 2);
    EXPECT_EQ(rvMemScan(bytes, 2, 'x'), -1);
    EXPECT_EQ(rvMemScan(nullptr, 4, 'x'), -1);
    EXPECT_EQ(rvMemScan(bytes, 0, ' '), -1);
    EXPECT_EQ(rvMemNScan(bytes, 4, ' '), 2);
    EXPECT_EQ(rvMemNScan(bytes, 2, ' '), -1);
    EXPECT_EQ(rvMemNScan(nullptr, 4, ' '), -1);
    const uint32_t words[] = {32, 32, 0x3000};
    EXPECT_EQ(rvMemTNScan(words, 3, 32), 2);
    EXPECT_EQ(rvMemTNScan(words, 2, 32), -1);
    EXPECT_EQ(rvMemTNScan(nullptr, 3, 32), -1);
    EXPECT_EQ(rvMemTNScan(words, 0, 7), -1);
}

// rvMissArray returns 1 if any element is NaN. -0.0 and infinity are ordinary values, and a value
// made by rvMissVal also counts as missing.
TEST(Memory, MissingValuesInAnArray) {
    const double values[] = {1.0, -0.0, std::numeric_limits<double>::infinity(), std::nan("")};
    EXPECT_EQ(rvMissArray(values, 3), 0);
    EXPECT_EQ(rvMissArray(values, 4), 1);
    EXPECT_EQ(rvMissArray(values, 0), 0);
    const double special[] = {rvMissVal(5)};
    EXPECT_EQ(rvMissArray(special, 1), 1);
}

// A kernel pool object: word 3 allocates.
struct TestPool {
    void* words[4] = {};
    int64_t asked = -1;
    bool fail = false;
    std::vector<void*> blocks;
    ~TestPool() {
        for (void* b : blocks) std::free(b);
    }
    static void* allocate(KernelPool* pool, int64_t count, int32_t) {
        auto* self = reinterpret_cast<TestPool*>(pool);
        self->asked = count;
        if (self->fail) return nullptr;
        // A zero or negative count still gets a one-byte block, so malloc is never asked for zero
        // bytes.
        void* block = std::malloc(count > 0 ? static_cast<std::size_t>(count) : 1);
        self->blocks.push_back(block);
        return block;
    }
    TestPool() { words[kernel::kPoolAllocate] = reinterpret_cast<void*>(&allocate); }
    KernelPool* pool() { return reinterpret_cast<KernelPool*>(this); }
};

// rvMemDup asks the pool for exactly the given length, 8 here including the NUL. It returns null
// for a null source, a null pool or a failed allocation.
TEST(Memory, DuplicateFromAKernelPool) {
    TestPool pool;
    const char data[] = "kalends";
    auto* copy = static_cast<char*>(rvMemDup(data, 8, pool.pool()));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "kalends");
    EXPECT_EQ(pool.asked, 8);
    EXPECT_EQ(rvMemDup(nullptr, 8, pool.pool()), nullptr);
    EXPECT_EQ(rvMemDup(data, 8, nullptr), nullptr);
    pool.fail = true;
    EXPECT_EQ(rvMemDup(data, 8, pool.pool()), nullptr);
}

}  // namespace
}  // namespace kalends::test
