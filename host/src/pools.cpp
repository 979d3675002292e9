// Memory pools: allocate and free operations with live-block accounting.
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "standin_impl.h"

namespace kalends::host {

namespace {

// Larger requests fail as exhaustion without reaching the C allocator.
constexpr int64_t kLargestBlock = int64_t{1} << 36;
// Byte written over every new block, and over the grown tail of a reallocated one, unless the
// caller asks for kPoolZeroFilled.
constexpr uint8_t kFillPattern = 0xA5;

std::string describe(const void* block) {
    std::ostringstream out;
    out << block;
    return out.str();
}

// Entry placed in each pool's ops by make_pool: the MemoryPool pointer is the address of a Pool's
// ops member, which find_pool maps back to its Pool; an unknown pointer is reported and yields
// null.
void* pool_allocate(MemoryPool* pool, int64_t bytes, int32_t flags) {
    StandIn::Impl& impl = current_impl();
    Pool* p = impl.find_pool(pool);
    if (p == nullptr) {
        impl.pool_error("allocation from an unknown pool " + describe(pool));
        return nullptr;
    }
    return impl.allocate(*p, bytes, flags);
}

// Same lookup as pool_allocate; the free itself, with all its checks, is done by release.
void pool_release(MemoryPool* pool, void* block, int64_t size_hint, int32_t flags) {
    StandIn::Impl& impl = current_impl();
    Pool* p = impl.find_pool(pool);
    if (p == nullptr) {
        impl.pool_error("free of " + describe(block) + " into an unknown pool " + describe(pool));
        return;
    }
    impl.release(*p, block, size_hint, flags);
}

}  // namespace

// A stale pointer to a record made over reaches the pool that now lives in it:
// the record is never freed, so the call stays harmless to the stand-in.
Pool* StandIn::Impl::make_pool(std::string name, bool created) {
    Pool* p = nullptr;
    // A deleted record is reused only once more than kKeptDeleted are queued, oldest first, so the
    // most recently deleted ones keep reporting use after deletion. A reused record keeps its
    // entry in pool_index, since its ops address does not change.
    if (deleted_pools.size() > kKeptDeleted) {
        p = deleted_pools.front();
        deleted_pools.pop_front();
        *p = Pool{};
    } else {
        p = &pools.emplace_back();
        pool_index.emplace(&p->ops, p);
    }
    p->ops.allocate = &pool_allocate;
    p->ops.release = &pool_release;
    p->owner = this;
    p->name = std::move(name);
    p->created = created;
    // Counted on both paths, so the names xmpoolc builds from pools_made keep growing.
    ++pools_made;
    return p;
}

Pool* StandIn::Impl::find_pool(const MemoryPool* pool) {
    const auto it = pool_index.find(pool);
    return it != pool_index.end() ? it->second : nullptr;
}

const Pool* StandIn::Impl::find_pool(const MemoryPool* pool) const {
    const auto it = pool_index.find(pool);
    return it != pool_index.end() ? it->second : nullptr;
}

// Errors are only recorded; each caller still picks its own result, usually null or no effect.
void StandIn::Impl::pool_error(std::string text) {
    pool_errors.push_back(std::move(text));
}

void* StandIn::Impl::allocate(Pool& pool, int64_t bytes, int32_t flags) {
    if (pool.deleted) {
        pool_error("allocation from the deleted pool " + pool.name);
        return nullptr;
    }
    if (bytes < 0) {
        pool_error("allocation of a negative byte count from " + pool.name);
        return nullptr;
    }
    void* block = nullptr;
    // fail_next makes exactly one allocation fail and then clears itself; like an oversized
    // request, it sets last_failed_bytes but records no pool error.
    if (pool.fail_next) {
        pool.fail_next = false;
    } else if (bytes <= kLargestBlock) {
        // A zero-byte request gets a one-byte block so the pointer is distinct and live, while the
        // live map and stats record the requested 0.
        block = std::malloc(static_cast<std::size_t>(bytes > 0 ? bytes : 1));
    }
    if (block == nullptr) {
        last_failed_bytes = bytes > 0 ? bytes : 1;
        return nullptr;
    }
    last_failed_bytes = 0;
    const bool zeroed = (flags & kPoolZeroFilled) == kPoolZeroFilled;
    std::memset(block, zeroed ? 0 : kFillPattern, static_cast<std::size_t>(bytes > 0 ? bytes : 1));
    pool.live.emplace(block, bytes);
    pool.stats.live_blocks += 1;
    pool.stats.live_bytes += bytes;
    pool.stats.allocations += 1;
    return block;
}

// Every failure returns null and leaves the old block live and unchanged. A success counts as one
// allocation plus one free, so live_blocks does not change.
void* StandIn::Impl::reallocate(Pool& pool, void* block, int64_t bytes, int32_t flags) {
    const auto held = pool.live.find(block);
    if (held == pool.live.end()) {
        pool_error("reallocation of a block that is not live in " + pool.name);
        return nullptr;
    }
    const int64_t old_bytes = held->second;
    // These fail (and are reported) as a fresh allocation would.
    if (pool.deleted || bytes < 0 || pool.fail_next || bytes > kLargestBlock) return allocate(pool, bytes, flags);
    // The C allocator extends the block in place where it can.
    const std::size_t size = static_cast<std::size_t>(bytes > 0 ? bytes : 1);
    void* grown = std::realloc(block, size);
    if (grown == nullptr) {
        last_failed_bytes = bytes > 0 ? bytes : 1;
        return nullptr;  // the old block stays as it was
    }
    last_failed_bytes = 0;
    // Only the bytes past the old recorded size are filled: growing from 16 to 40 bytes fills
    // bytes 16 to 39, and shrinking fills nothing.
    const std::size_t kept = static_cast<std::size_t>(old_bytes > 0 ? old_bytes : 0);
    if (size > kept) {
        const bool zeroed = (flags & kPoolZeroFilled) == kPoolZeroFilled;
        std::memset(static_cast<char*>(grown) + kept, zeroed ? 0 : kFillPattern, size - kept);
    }
    pool.live.erase(held);
    pool.live.emplace(grown, bytes);
    pool.stats.live_bytes += bytes - old_bytes;
    pool.stats.allocations += 1;
    pool.stats.frees += 1;
    return grown;
}

// The flags argument is ignored; a null block does nothing.
void StandIn::Impl::release(Pool& pool, void* block, int64_t size_hint, int32_t) {
    if (block == nullptr) return;
    if (pool.deleted) {
        pool_error("free of " + describe(block) + " into the deleted pool " + pool.name);
        return;
    }
    auto it = pool.live.find(block);
    if (it == pool.live.end()) {
        // A block live in another pool is reported as a cross-pool free and left alone rather than
        // freed.
        for (const Pool& other : pools) {
            if (&other != &pool && other.live.count(block) != 0) {
                pool_error("free of " + describe(block) + " into " + pool.name +
                           ", but it belongs to " + other.name);
                return;
            }
        }
        pool_error("free of " + describe(block) + " into " + pool.name +
                   ", which holds no such live block (double free or unknown block)");
        return;
    }
    const int64_t bytes = it->second;
    // Size hints -1 and 0 mean no hint; a wrong hint is reported but the block is still freed.
    if (size_hint != -1 && size_hint != 0 && size_hint != bytes) {
        pool_error("free of a block of " + std::to_string(bytes) + " bytes from " + pool.name +
                   " with the size hint " + std::to_string(size_hint));
    }
    std::free(block);
    pool.live.erase(it);
    pool.stats.live_blocks -= 1;
    pool.stats.live_bytes -= bytes;
    pool.stats.frees += 1;
}

// Only pools made with created set, as by xmpoolc, can be deleted. All their live blocks are
// freed, the record is marked deleted and queued for reuse by make_pool, and until then
// allocations and frees through it are reported as errors.
void StandIn::Impl::delete_pool(Pool& pool) {
    if (!pool.created) {
        pool_error("deletion of " + pool.name + ", which the host owns");
        return;
    }
    if (pool.deleted) {
        pool_error("second deletion of " + pool.name);
        return;
    }
    for (auto& [block, bytes] : pool.live) {
        std::free(block);
        pool.stats.frees += 1;
    }
    pool.live.clear();
    pool.stats.live_blocks = 0;
    pool.stats.live_bytes = 0;
    pool.deleted = true;
    deleted_pools.push_back(&pool);
}

}  // namespace kalends::host
