// The load-time globals and the task context they lead to.
#include "kalends/shell.h"

extern "C" {
ControlBlock* v_global_gcb_anchor = nullptr;
void* v_global_pidb_anchor = nullptr;
KernelHandle* Exported_QVHandle = nullptr;
}

namespace kalends {

TaskContext* task_context() {
    const ControlBlock* cb = v_global_gcb_anchor;
    if (cb == nullptr || cb->host_mode != 0) return nullptr;
    return cb->task_context;
}

TaskHandle* task_handle() {
    TaskContext* context = task_context();
    return context != nullptr ? context->task : nullptr;
}

}  // namespace kalends
