// Pool entries and the function-table builder of the module entries.
#include "kalends/shell.h"

extern "C" {

void* vmalcp_handler(MemoryPool* pool, int64_t bytes, int32_t flags) {
    if (pool == nullptr) return nullptr;
    return pool->allocate(pool, bytes, flags);
}

void* vmalloc_handler(MemoryPool* pool, int64_t bytes, int32_t flags) {
    return vmalcp_handler(pool, bytes, flags);
}

void vmfree_handler(MemoryPool* pool, void* block, int64_t size_hint, int32_t flags) {
    if (pool == nullptr || block == nullptr) return;
    pool->release(pool, block, size_hint, flags);
}

// Type 1: a FunctionTable (count, items); type 2: count + 1 words whose words
// 1..count are the implementations. Both come from the module-table pool and
// belong to the host. Running out of memory ends the host step.
void* xfmuent(int32_t type, int32_t count, const FunctionItem* items, void* const* impls) {
    if ((type != 1 && type != 2) || count < 0) return nullptr;
    if (type == 2 && count > 0 && impls == nullptr) return nullptr;
    const int64_t bytes = type == 1 ? int64_t{sizeof(FunctionTable)} : int64_t{count} * 8 + 8;
    void* block = vmalcp_handler(v_global_gcb_anchor->module_table_pool, bytes, kPoolZeroFilled);
    if (block == nullptr) {
        kalends::end_step_out_of_memory(0);
        return nullptr;
    }
    if (type == 1) {
        auto* table = static_cast<FunctionTable*>(block);
        table->count = static_cast<uint32_t>(count);
        table->items = items;
    } else {
        auto* words = static_cast<void**>(block);
        for (int32_t i = 0; i < count; ++i) words[i + 1] = impls[i];
    }
    return block;
}

}  // extern "C"
