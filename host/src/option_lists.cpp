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
constexpr int32_t kLargestSlot = 64;

// Appends size bytes from value (zeros when null) and answers the slot's
// index. The array grows in the pool that holds it (the task pool for a list
// without one); a count lowered by the caller is appended to again.
int32_t zaddlst(void* list, int32_t size, void* value) {
    if (list == nullptr || size <= 0 || size > kLargestSlot) return kListRefused;
    auto* option = static_cast<uint8_t*>(list);
    int32_t count = 0;
    void* array = nullptr;
    std::memcpy(&count, option + 8, sizeof count);
    std::memcpy(&array, option + 16, sizeof array);
    if (count < 0 || count == std::numeric_limits<int32_t>::max()) return kListRefused;
    StandIn::Impl& impl = current_impl();
    Pool* pool = impl.task_pool;
    int64_t bytes = 0;
    if (array != nullptr) {
        pool = nullptr;
        for (Pool& p : impl.pools) {
            auto it = p.deleted ? p.live.end() : p.live.find(array);
            if (it != p.live.end()) {
                pool = &p;
                bytes = it->second;
                break;
            }
        }
        if (pool == nullptr) {
            impl.pool_error("zaddlst on a list whose array is not a live block");
            return kListRefused;
        }
    }
    const int64_t used = int64_t{count} * size;
    if (used + size > bytes) {
        const int64_t grown = std::max({used + size, 2 * bytes, int64_t{8} * size});
        void* fresh = impl.allocate(*pool, grown, kPoolZeroFilled);
        if (fresh == nullptr) return kListOutOfMemory;
        if (array != nullptr) {
            std::memcpy(fresh, array, static_cast<std::size_t>(std::min(used, bytes)));
            impl.release(*pool, array, bytes, 0);
        }
        array = fresh;
        std::memcpy(option + 16, &array, sizeof array);
    }
    auto* slot = static_cast<uint8_t*>(array) + used;
    if (value != nullptr) {
        std::memcpy(slot, value, static_cast<std::size_t>(size));
    } else {
        std::memset(slot, 0, static_cast<std::size_t>(size));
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
