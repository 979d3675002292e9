// zaddlst: appends a slot to a list option of a statement parse tree (a
// 24-byte option value: 32-bit count at 8, array at 16).
#include <algorithm>
#include <cstring>
#include <limits>

#include "slots.h"
#include "standin_impl.h"

namespace kalends::host {

namespace {

constexpr int32_t kListOutOfMemory = -1;
constexpr int32_t kListRefused = -2;
constexpr int32_t kSlotSize = 8;

// The live block of a pool that holds address, and that pool.
Pool* holder(StandIn::Impl& impl, const void* address, void** block, int64_t* bytes) {
    const auto* a = static_cast<const uint8_t*>(address);
    for (Pool& p : impl.pools) {
        if (p.deleted) continue;
        auto it = p.live.upper_bound(const_cast<uint8_t*>(a));
        if (it == p.live.begin()) continue;
        --it;
        const auto* start = static_cast<const uint8_t*>(it->first);
        if (a >= start && a < start + std::max<int64_t>(it->second, 1)) {
            *block = it->first;
            *bytes = it->second;
            return &p;
        }
    }
    return nullptr;
}

// Appends the 8 bytes at value (zeros when null) and answers the slot's
// index. The array grows in the pool that holds it. A list without an array,
// or with one that is no pool block of its own (the caller's), gets a new
// array, with the values it holds, from the pool that holds the list itself
// (a parse tree's pool), else from the task pool. A count lowered by the
// caller is appended to again.
int32_t zaddlst(void* list, int32_t size, void* value) {
    if (list == nullptr || size != kSlotSize) return kListRefused;
    auto* option = static_cast<uint8_t*>(list);
    int32_t count = 0;
    void* array = nullptr;
    std::memcpy(&count, option + 8, sizeof count);
    std::memcpy(&array, option + 16, sizeof array);
    if (count < 0 || count == std::numeric_limits<int32_t>::max()) return kListRefused;
    StandIn::Impl& impl = current_impl();
    Pool* pool = nullptr;
    int64_t bytes = 0;
    void* block = nullptr;
    if (array != nullptr) pool = holder(impl, array, &block, &bytes);
    const bool own = pool != nullptr && block == array;
    if (!own) {
        int64_t unused = 0;
        pool = holder(impl, list, &block, &unused);
        if (pool == nullptr) pool = impl.task_pool;
        bytes = 0;
    }
    const int64_t used = int64_t{count} * size;
    if (used + size > bytes) {
        const int64_t grown = std::max({used + size, 2 * bytes, int64_t{8} * size});
        void* fresh = impl.allocate(*pool, grown, kPoolZeroFilled);
        if (fresh == nullptr) return kListOutOfMemory;
        if (array != nullptr) std::memcpy(fresh, array, static_cast<std::size_t>(own ? std::min(used, bytes) : used));
        if (own) impl.release(*pool, array, bytes, 0);
        array = fresh;
        std::memcpy(option + 16, &array, sizeof array);
    }
    auto* slot = static_cast<uint8_t*>(array) + used;
    if (value != nullptr) {
        std::memcpy(slot, value, kSlotSize);
    } else {
        std::memset(slot, 0, kSlotSize);
    }
    ++count;
    std::memcpy(option + 8, &count, sizeof count);
    return count - 1;
}

}  // namespace

void install_option_list_services(StandIn::Impl& impl) {
    KALENDS_INSTALL(impl, zaddlst, &zaddlst);
}

}  // namespace kalends::host
