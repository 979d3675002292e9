// Scratch pools of the dummy routines.
#include "dummy_support.h"

namespace kalends::events::dummy {

ScratchPool::ScratchPool() {
    const int32_t status = wmrpc(&pool_, 0, 1024, 2, task_handle());
    if (status != 0 || pool_ == nullptr) {
        xprrlog(0, static_cast<uint32_t>(status));
        xexit(9999, 9);
    }
}

ScratchPool::~ScratchPool() {
    if (pool_ != nullptr) xmpoold(pool_);
}

}  // namespace kalends::events::dummy
