// Memory pools: live-block accounting, zero fill, errors, created pools.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "call_slot.h"

namespace kalends {
namespace {

using host::PoolStats;
using host::StandIn;
namespace svc = test::svc;

void* allocate(MemoryPool* pool, int64_t bytes, int32_t flags) { return pool->allocate(pool, bytes, flags); }
void release(MemoryPool* pool, void* block, int64_t hint = -1, int32_t flags = 4) {
    pool->release(pool, block, hint, flags);
}

TEST(Pools, CountLiveBlocks) {
    StandIn host;
    MemoryPool* pool = host.task_pool();
    void* a = allocate(pool, 16, kPoolZeroFilled);
    void* b = allocate(pool, 100, kPoolArrayA);
    ASSERT_TRUE(a && b);
    PoolStats s = host.pool_stats(pool);
    EXPECT_EQ(s.live_blocks, 2);
    EXPECT_EQ(s.live_bytes, 116);
    EXPECT_EQ(s.allocations, 2);
    release(pool, a, -1);
    release(pool, b, 100);
    s = host.pool_stats(pool);
    EXPECT_EQ(s.live_blocks, 0);
    EXPECT_EQ(s.live_bytes, 0);
    EXPECT_EQ(s.frees, 2);
    EXPECT_TRUE(host.pool_errors().empty());
}

TEST(Pools, ZeroFillOnlyForRecordFlags) {
    StandIn host;
    MemoryPool* pool = host.module_table_pool();
    auto* zero = static_cast<unsigned char*>(allocate(pool, 64, kPoolZeroFilled));
    auto* array = static_cast<unsigned char*>(allocate(pool, 64, kPoolArrayB));
    ASSERT_TRUE(zero && array);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(zero[i], 0) << i;
        EXPECT_NE(array[i], 0) << i;  // nothing may rely on zeros here
    }
    release(pool, zero, 0);
    release(pool, array, 64);
}

TEST(Pools, DoubleFreeWrongPoolAndBadHintsAreReported) {
    StandIn host;
    MemoryPool* task = host.task_pool();
    MemoryPool* modules = host.module_table_pool();
    void* a = allocate(task, 8, kPoolZeroFilled);
    release(modules, a);  // wrong pool: nothing freed
    ASSERT_EQ(host.pool_errors().size(), 1u);
    EXPECT_NE(host.pool_errors()[0].find("belongs to task pool"), std::string::npos) << host.pool_errors()[0];
    EXPECT_EQ(host.pool_stats(task).live_blocks, 1);

    release(task, a, 16);  // freed, but the size hint is wrong
    EXPECT_EQ(host.pool_errors().size(), 2u);
    EXPECT_EQ(host.pool_stats(task).live_blocks, 0);

    release(task, a);  // double free: reported, nothing happens
    ASSERT_EQ(host.pool_errors().size(), 3u);
    EXPECT_NE(host.pool_errors()[2].find("double free"), std::string::npos);

    int local = 0;
    release(task, &local);  // not a pool block at all
    EXPECT_EQ(host.pool_errors().size(), 4u);
    release(task, nullptr);  // freeing null is harmless
    EXPECT_EQ(host.pool_errors().size(), 4u);
    EXPECT_EQ(allocate(task, -1, kPoolZeroFilled), nullptr);
    EXPECT_EQ(host.pool_errors().size(), 5u);
    host.clear_pool_errors();
    EXPECT_TRUE(host.pool_errors().empty());
}

TEST(Pools, FailedAllocationIsReportedByMemdef) {
    StandIn host;
    MemoryPool* pool = host.module_table_pool();
    EXPECT_EQ(svc::xmemdef(), 0);
    host.fail_next_allocation(pool);
    EXPECT_EQ(allocate(pool, 16, kPoolZeroFilled), nullptr);
    EXPECT_EQ(svc::xmemdef(), 16);
    void* ok = allocate(pool, 16, kPoolZeroFilled);  // only the next one fails
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(svc::xmemdef(), 0);
    release(pool, ok);
    EXPECT_EQ(allocate(pool, int64_t{1} << 50, kPoolArrayA), nullptr);  // exhaustion
    EXPECT_EQ(svc::xmemdef(), int64_t{1} << 50);
    svc::xmemmsg(int64_t{1} << 50);
    ASSERT_EQ(host.log().size(), 1u);
    EXPECT_NE(host.log()[0].text.find("1125899906842624 bytes"), std::string::npos);
}

TEST(Pools, CreatedPoolsAreDeletedWithTheirBlocks) {
    StandIn host;
    MemoryPool* pool = svc::xmpoolc(0, 1024, 6);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(host.live_created_pools(), 1);
    MemoryPool* second = nullptr;
    EXPECT_EQ(svc::wmrpc(&second, 0, 1024, 2, host.control_block()->task_context->task), 0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, pool);
    EXPECT_EQ(host.live_created_pools(), 2);

    void* a = allocate(pool, 10, kPoolZeroFilled);
    void* b = allocate(pool, 20, kPoolArrayA);
    ASSERT_TRUE(a && b);
    svc::xmpoold(pool);  // frees both blocks
    EXPECT_EQ(host.pool_stats(pool).live_blocks, 0);
    EXPECT_EQ(host.pool_stats(pool).frees, 2);
    EXPECT_EQ(host.live_created_pools(), 1);
    EXPECT_TRUE(host.pool_errors().empty());

    EXPECT_EQ(allocate(pool, 10, kPoolZeroFilled), nullptr);  // the pool is gone
    svc::xmpoold(pool);
    svc::xmpoold(host.task_pool());  // host pools cannot be deleted
    EXPECT_EQ(host.pool_errors().size(), 3u);
    EXPECT_EQ(host.pool_stats(host.task_pool()).live_blocks, 0);
    svc::xmpoold(second);
    EXPECT_EQ(host.live_created_pools(), 0);
}

// Made and deleted pool after pool, the stand-in keeps a bounded number of
// records: a deleted pool's record serves a new pool once 64 others were
// deleted after it, and until then misuse of the deleted pool is reported.
TEST(Pools, DeletedPoolsAreReleased) {
    constexpr int kKept = 64;
    StandIn host;
    std::set<MemoryPool*> records;
    for (int i = 0; i < 2000; ++i) {
        MemoryPool* pool = svc::xmpoolc(0, 1024, 6);
        ASSERT_NE(allocate(pool, 8, kPoolZeroFilled), nullptr);
        records.insert(pool);
        svc::xmpoold(pool);
    }
    EXPECT_LE(records.size(), static_cast<std::size_t>(kKept + 2));
    EXPECT_EQ(host.live_created_pools(), 0);
    ASSERT_TRUE(host.pool_errors().empty()) << host.pool_errors()[0];

    MemoryPool* gone = svc::xmpoolc(0, 1024, 6);
    ASSERT_NE(allocate(gone, 8, kPoolArrayA), nullptr);
    svc::xmpoold(gone);
    for (int i = 0; i + 1 < kKept; ++i) svc::xmpoold(svc::xmpoolc(0, 1024, 6));
    // 63 deleted after it: still known as deleted.
    EXPECT_EQ(allocate(gone, 8, kPoolZeroFilled), nullptr);
    svc::xmpoold(gone);
    ASSERT_EQ(host.pool_errors().size(), 2u);
    EXPECT_NE(host.pool_errors()[0].find("allocation from the deleted pool"), std::string::npos);
    EXPECT_NE(host.pool_errors()[1].find("second deletion"), std::string::npos);
    EXPECT_EQ(host.pool_stats(gone).frees, 1);
    const std::string gone_error = host.pool_errors()[1];
    host.clear_pool_errors();

    // One more deleted: its record is made over for the next pool, as a fresh one.
    svc::xmpoold(svc::xmpoolc(0, 1024, 6));
    MemoryPool* fresh = svc::xmpoolc(0, 1024, 6);
    EXPECT_EQ(fresh, gone);
    EXPECT_EQ(host.pool_stats(fresh).frees, 0);
    EXPECT_EQ(host.live_created_pools(), 1);
    void* block = allocate(fresh, 8, kPoolZeroFilled);
    ASSERT_NE(block, nullptr);
    release(fresh, block);
    svc::xmpoold(fresh);
    EXPECT_TRUE(host.pool_errors().empty());
    svc::xmpoold(fresh);
    ASSERT_EQ(host.pool_errors().size(), 1u);
    EXPECT_NE(host.pool_errors()[0], gone_error);  // a new name
    EXPECT_EQ(host.live_created_pools(), 0);
}

TEST(Pools, ReallocateKeepsTheContents) {
    StandIn host;
    MemoryPool* pool = svc::xmpoolc(0, 1024, 6);
    auto* a = static_cast<char*>(allocate(pool, 4, kPoolZeroFilled));
    std::memcpy(a, "abcd", 4);
    auto* b = static_cast<char*>(svc::xmrealc(pool, a, 4, 8, 4));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(b, 4), "abcd");
    EXPECT_EQ(host.pool_stats(pool).live_blocks, 1);
    EXPECT_EQ(host.pool_stats(pool).live_bytes, 8);
    host.fail_next_allocation(pool);
    EXPECT_EQ(svc::xmrealc(pool, b, 8, 16, 4), nullptr);  // the old block stays
    EXPECT_EQ(svc::xmemdef(), 16);
    EXPECT_EQ(host.pool_stats(pool).live_blocks, 1);
    auto* c = static_cast<char*>(svc::xmrealc(pool, b, 8, 2, 4));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(c, 2), "ab");

    // Grown step by step (in place where the allocator can): the contents
    // stay, the new bytes are zero or the fill pattern as the flags ask, and
    // the block is one live block of the last size.
    auto* d = static_cast<unsigned char*>(svc::xmrealc(pool, c, 2, 3, kPoolZeroFilled));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[2], 0);
    for (int64_t n = 4; n <= 4096; n *= 2) {
        d = static_cast<unsigned char*>(svc::xmrealc(pool, d, n / 2, n, 4));
        ASSERT_NE(d, nullptr);
        EXPECT_NE(d[n - 1], 0);
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 3), std::string("ab\0", 3));
    EXPECT_EQ(host.pool_stats(pool).live_blocks, 1);
    EXPECT_EQ(host.pool_stats(pool).live_bytes, 4096);
    release(pool, d, 4096);
    EXPECT_EQ(host.pool_stats(pool).live_blocks, 0);
    svc::xmpoold(pool);
    EXPECT_TRUE(host.pool_errors().empty());
}

}  // namespace
}  // namespace kalends
